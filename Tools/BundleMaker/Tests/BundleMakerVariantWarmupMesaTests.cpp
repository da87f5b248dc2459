/*
 * Compares readings of one counter taken around the warm-up. A GLES device subclass counts the GPU
 * programs it makes, and the fixture starts its session with that device before loading the made
 * folder, so loading, warm-up and drawing all go through the counter. The test reads the count
 * before and after the warm-up, then applies each shader's pass and warms up again, expecting the
 * second reading to hold. Tear-down drops the loaded objects and shaders before it stops the
 * device session.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/GeometryBuffers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tools/BundleMaker/Kinds/ShaderVariantCollectionKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// A made folder's preloaded variant collection warmed up by the graphics
// settings on the OpenGL ES device over Mesa's software driver: every listed
// variant's programs are made by the warm-up, none by the first draw after
// it.
namespace
{
// The OpenGL ES device, counting the GPU programs it makes.
class ProgramCountingGLESDevice final : public GfxDeviceGLES
{
public:
    using GfxDeviceGLES::GfxDeviceGLES;

    GpuProgram* CreateGpuProgram(int programType, const uint8_t* source, uint32_t sourceSize, GpuProgramCreationRecord* record) override
    {
        GpuProgram* program = GfxDeviceGLES::CreateGpuProgram(programType, source, sourceSize, record);
        // A failed creation returns null and isn't counted, so the total covers successful
        // creations only.
        programsMade += program != nullptr ? 1 : 0;
        return program;
    }

    int programsMade = 0;
};

// Factory handed to the session in SetUp. It returns either a fully initialised device or null,
// never one that is half set up.
GfxDevice* CreateProgramCountingGLESDevice()
{
    void* memory = AllocateMemory(sizeof(ProgramCountingGLESDevice), 64, kMemGfxDevice, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // Placement new must not be given a null address, so an allocation that failed ends here.
    if (memory == nullptr)
        return nullptr;
    ProgramCountingGLESDevice* device = new (memory) ProgramCountingGLESDevice(kMemGfxDevice);
    // The || stops at the first failure, so InitDevice isn't called on a device that did not
    // construct.
    if (!device->IsConstructed() || !device->InitDevice(GetRequestedGLContextLevel(kGfxRendererOpenGLES3x, 3)))
    {
        // The object sits in memory from AllocateMemory, so it is given up through DeleteGfxDevice
        // and not by a plain delete.
        DeleteGfxDevice(device);
        return nullptr;
    }
    return device;
}

class BundleMakerVariantWarmupMesaTest : public BundleMakerTest
{
    Seam<GraphicsSettingsServices>::ScopedOverride m_GraphicsSettingsServicesSeam;

protected:
    static void SetUpTestSuite() { s_HaveMesaContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }

    void SetUp() override
    {
        BundleMakerTest::SetUp();
        if (!s_HaveMesaContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        DataFolderDescription description = MakeCubeDataFolderDescription();
        // Two shaders with one variant each, which is where the test's expected count comes from:
        // 2 variants x 2 programs = 4. The name "Warm" is the one the test looks the collection up
        // by.
        description.assets.push_back({kShaderVariantCollectionKind, "Warm", 0,
                                      R"({"preload": true, "shaders": [
                                          {"shader": "Unlit/Color", "variants": [{"passType": 0}]},
                                          {"shader": "Unlit/Texture", "variants": [{"passType": 0}]}]})",
                                      ""});
        Make(description);
        DeclareWarmupVertexFormat();
        InstallDynamicGeometry();
        ASSERT_TRUE(m_Session.Start(&CreateProgramCountingGLESDevice));
        // The downcast holds because the session was started with the counting factory just above.
        m_Device = static_cast<ProgramCountingGLESDevice*>(m_Session.device);
        ResolveStaticVertexFormats();
        // A true result fails the assertion and leaves SetUp at once, so the steps below run only
        // when all three files loaded.
        for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources"})
            ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
        // Remembers whether the context is this fixture's own, so that TearDown leaves one that
        // was already there.
        m_OwnContext = GetGlobalShaderPassContext() == nullptr;
        if (m_OwnContext)
            CreateGlobalShaderPassContext();
        // The module's fill, as the player composes it.
        ModuleRegistration registration("VeltoShaderVariants");
        // Registering only collects the fills; the loop below is what runs them.
        RegisterShaderVariantsModule(registration);
        for (ModuleRegistration::Function fill : registration.GetSeamFills())
            fill();
    }
    void TearDown() override
    {
        if (!IsSkipped())
        {
            UnloadEverythingLoaded();
            Shader::CleanupClass();
            if (m_OwnContext)
                DestroyGlobalShaderPassContext();
            m_Session.Stop();
            UninstallDynamicGeometry();
        }
        // Runs for a skipped test too, since the base SetUp ran before the skip was decided.
        BundleMakerTest::TearDown();
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    // Static because the suite's set-up writes it before any fixture object exists; each SetUp
    // then reads it.
    static inline bool s_HaveMesaContext = false;
    MesaGLESDeviceSession m_Session;
    ProgramCountingGLESDevice* m_Device = nullptr;
    bool m_OwnContext = false;
};

TEST_F(BundleMakerVariantWarmupMesaTest, ThePreloadedCollectionsProgramsAreMadeByTheWarmUpAndNotByTheFirstDraw)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    GraphicsSettings* graphics = GetGraphicsSettings();
    ASSERT_NE(graphics, nullptr);
    ShaderVariantCollection* warm = FindLoaded<ShaderVariantCollection>("Warm");
    ASSERT_NE(warm, nullptr);

    // Programs made while setting up and loading are already in this reading, so the difference
    // leaves them out. With 3 before and 7 after, the warm-up made 4.
    const int before = m_Device->programsMade;
    graphics->WarmUpPreloadedShaders();
    const int after = m_Device->programsMade;
    EXPECT_TRUE(warm->IsWarmedUp());
    // A vertex and a fragment program for each of the two shaders' passes.
    EXPECT_EQ(after - before, 4) << console.text;
    std::printf("device programs before warm-up %d, after %d\n", before, after);

    // Drawing the passes with the variants' keywords makes no program.
    for (const char* name : {"Unlit/Color", "Unlit/Texture"})
    {
        Shader* shader = GetScriptMapper().FindShader(name);
        ASSERT_NE(shader, nullptr) << name;
        Prismal::IntShader* runtime = shader->GetParsedShader();
        ASSERT_NE(runtime, nullptr) << name;
        // Each shader gets a fresh copy of the global context, so applying its pass works on the
        // copy.
        ShaderPassContext context(kMemTempAlloc);
        context.CopyFrom(*GetGlobalShaderPassContext());
        Prismal::Pass& pass = runtime->GetSubShader(runtime->GetActiveSubShaderIndex()).GetPass(0);
        EXPECT_NE(pass.ApplyPass(0, runtime->GetDefaultProperties(), context, shader, 0, nullptr, nullptr, nullptr), -1) << name;
    }
    // Compared with the reading after the warm-up: a single program made late by either pass would
    // give after + 1 and fail.
    EXPECT_EQ(m_Device->programsMade, after);

    // Once in its life: the settings' second warm-up makes nothing.
    graphics->WarmUpPreloadedShaders();
    EXPECT_EQ(m_Device->programsMade, after);
}
} // namespace
