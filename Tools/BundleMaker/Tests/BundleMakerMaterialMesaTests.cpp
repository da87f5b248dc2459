/*
 * Draws with shaders and materials that BundleMaker has made and loaded back, on an OpenGL ES
 * device, and checks pixels, pass results and console text. The fixture makes a data folder,
 * starts a session whose device counts requests for state objects, and only then loads the global
 * files. The tests find their objects by name and apply passes with SetPass, where 0xFFFFFFFF
 * stands for a pass that could not be applied. Teardown runs in the reverse direction, from loaded
 * objects to shaders to the device. Each test captures the console from its start and expects it
 * to be empty at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Camera/Shadows/ShadowKeywords.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tools/BundleMaker/Kinds/ShaderKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The made "Unlit/Color" material drawn by the OpenGL ES device on Mesa's
// software driver: the material's own pass, as the player loads it, colours
// a full-screen triangle.
namespace
{
constexpr int kMaterialMesaSize = 8;

// The OpenGL ES device, counting the state objects asked of it.
class StateCountingGLESDevice final : public GfxDeviceGLES
{
public:
    using GfxDeviceGLES::GfxDeviceGLES;

    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        // Each override counts before it forwards, so the number is of requests, whatever the base
        // class then returns.
        ++stateObjectsCreated;
        return GfxDeviceGLES::CreateBlendState(state);
    }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        ++stateObjectsCreated;
        return GfxDeviceGLES::CreateDepthState(state);
    }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        ++stateObjectsCreated;
        return GfxDeviceGLES::CreateStencilState(state);
    }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        ++stateObjectsCreated;
        return GfxDeviceGLES::CreateRasterState(state);
    }

    // Public so that a test can set it back to zero between passes and count only what the next
    // calls ask for.
    int stateObjectsCreated = 0;
};

// Passed to the session's Start as the way to make its device. It gives back either a device that
// has been constructed and initialised or null, never one that stopped halfway.
GfxDevice* CreateStateCountingGLESDevice()
{
    // Running out of memory comes back as null here, which the next check turns into a null
    // device.
    void* memory = AllocateMemory(sizeof(StateCountingGLESDevice), 64, kMemGfxDevice, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (memory == nullptr)
        return nullptr;
    // Placement new puts the device in memory from the engine's allocator, so it must be released
    // through DeleteGfxDevice and not with a plain delete.
    StateCountingGLESDevice* device = new (memory) StateCountingGLESDevice(kMemGfxDevice);
    // The order matters: InitDevice runs only on a device that reports itself constructed, and a
    // failure of either step releases it.
    if (!device->IsConstructed() || !device->InitDevice(GetRequestedGLContextLevel(kGfxRendererOpenGLES3x, 3)))
    {
        DeleteGfxDevice(device);
        return nullptr;
    }
    return device;
}

// Gives each test a freshly made data folder, a device of its own and the loaded global files. The
// Mesa context alone is shared by the whole suite.
class BundleMakerMaterialMesaTest : public BundleMakerTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    // The context is opened once for the suite. A failure is only remembered here, and SetUp then
    // skips each test instead of failing it.
    static void SetUpTestSuite() { s_HaveMesaContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }

    void SetUp() override
    {
        BundleMakerTest::SetUp();
        if (!s_HaveMesaContext)
            GTEST_SKIP() << "no EGL display";
        // The device makes GL calls as it starts, and these need a current context on this thread.
        ASSERT_TRUE(MakeMasterGLContextCurrent());
        // With the posing scenes' ground shader, made only on request.
        DataFolderDescription description = MakeCubeDataFolderDescription();
        description.assets.push_back(AssetDescription{kShaderAssetKind, "Posing/Ground", 0, ""});
        Make(description);
        // The device exists before the shaders load, as in the player: their
        // programs are made for it while they load.
        ASSERT_TRUE(m_Session.Start(&CreateStateCountingGLESDevice));
        // The cast holds only because Start was given the factory above, which makes no other
        // type.
        m_Device = static_cast<StateCountingGLESDevice*>(m_Session.device);
        // LoadFileCompletely gives a true value on failure, hence ASSERT_FALSE. A fatal failure
        // ends SetUp at the first file that does not load.
        for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets", "velto default resources"})
            ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;
    }
    // GoogleTest runs this even when SetUp skipped or failed, so it can run with no session
    // started and nothing loaded.
    void TearDown() override
    {
        // The shaders' programs go while their device still exists.
        UnloadEverythingLoaded();
        Shader::CleanupClass();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_Session.Stop();
        BundleMakerTest::TearDown();
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    // Draws one triangle over the whole target and reads back its first
    // pixel, after checking that every pixel holds the same bytes.
    std::vector<int> DrawFullScreenTriangle(VertexDeclaration* declaration, GfxBuffer* vertices)
    {
        // The stride is 12 bytes, three floats for each vertex, and must agree with the buffer and
        // the declaration that the caller passes.
        const VertexStreamSource stream{vertices, 3 * sizeof(float)};
        DrawBuffersRange range{};
        range.vertexCount = 3;
        m_Device->DrawBuffers(nullptr, 0, &stream, 1, &range, 1, declaration);
        // Four bytes for each pixel: 8 * 8 * 4 = 256.
        std::vector<uint8_t> pixels(kMaterialMesaSize * kMaterialMesaSize * 4, 0);
        EXPECT_TRUE(m_Device->ReadbackImage(0, 0, kMaterialMesaSize, kMaterialMesaSize, pixels.data()));
        // Starts at the second pixel and compares each byte with the same channel of the first.
        // Byte 9, for example, is channel 1 of pixel 2 and is compared with byte 1.
        for (size_t at = 4; at < pixels.size(); ++at)
            EXPECT_EQ(pixels[at], pixels[at % 4]) << "pixel " << at / 4 << " channel " << at % 4;
        // The bytes are widened to int so that they compare directly with ColorBytes and print as
        // numbers, not characters, when a check fails.
        return {pixels[0], pixels[1], pixels[2], pixels[3]};
    }

    // Turns a colour into the bytes expected in an 8-bit target. lround rounds halves away from
    // zero: 0.5 gives 127.5 and so 128, and 0.25 gives 63.75 and so 64. Nothing is clamped, so
    // channels must lie in 0 to 1.
    static std::vector<int> ColorBytes(const ColorRGBAf& color)
    {
        return {static_cast<int>(std::lround(color.r * 255.0f)), static_cast<int>(std::lround(color.g * 255.0f)),
                static_cast<int>(std::lround(color.b * 255.0f)), static_cast<int>(std::lround(color.a * 255.0f))};
    }

    // Static because SetUpTestSuite runs before any fixture object exists.
    static inline bool s_HaveMesaContext = false;
    MesaGLESDeviceSession m_Session;
    // Borrowed from m_Session. It is null until SetUp has started the session and must not be used
    // after the session stops.
    StateCountingGLESDevice* m_Device = nullptr;
};

// Applies the same pass three times with one context: first to draw the saved colour, then
// unchanged to show that no state objects are asked for, then after SetColor to draw the new
// colour.
TEST_F(BundleMakerMaterialMesaTest, TheMadeUnlitColorMaterialDrawsItsColourAndANewOneAfterSetColor)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    Material* material = FindLoaded<Material>("Unlit Color Material");
    ASSERT_NE(material, nullptr);
    Shader* shader = material->GetShader();
    ASSERT_NE(shader, nullptr);
    ASSERT_EQ(std::string(shader->GetNameString().c_str()), "Unlit/Color");
    ASSERT_TRUE(shader->IsSupported()) << console.text;

    RenderSurfaceBase* color =
        m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), kMaterialMesaSize, kMaterialMesaSize, 1, 1, kTexDim2D, kFormatRGBA8_UNorm, 0);
    RenderTargetSetup binding = MakeEmptyRenderTargetSetup();
    binding.color[0] = color;
    binding.colorCount = 1;
    m_Device->SetRenderTargets(binding);
    m_Device->SetViewport(RectInt(0, 0, kMaterialMesaSize, kMaterialMesaSize));
    // Cleared to zero in all channels, so a pixel the triangle missed would differ from both
    // expected colours, whose alpha is 255.
    m_Device->Clear(1, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // With all three matrices set to identity, the corner positions below reach clip space
    // unchanged.
    m_Device->SetProjectionMatrix(Matrix4x4f::identity);
    m_Device->SetViewMatrix(Matrix4x4f::identity);
    m_Device->SetWorldMatrix(Matrix4x4f::identity);

    // Clockwise in clip space, as the engine's front faces (the pass culls
    // back faces), past every edge of the target.
    const float corners[9] = {-1.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f, 3.0f, -1.0f, 0.0f};
    GfxBufferDesc vertexDesc;
    vertexDesc.size = sizeof(corners);
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.stride = 3 * sizeof(float);
    GfxBuffer* vertices = m_Device->CreateBuffer(vertexDesc);
    m_Device->UpdateBuffer(vertices, corners, 0);
    VertexChannelsInfo layout{};
    // Only channel 0 is described, with three components. It is the channel whose bit is tested in
    // the mask that SetPass returns.
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    VertexDeclaration* declaration = m_Device->GetVertexDeclaration(layout);
    ASSERT_NE(declaration, nullptr);

    ShaderPassContext context(kMemShader);
    const uint32_t channels = material->SetPass(0, context);
    // This has to come before the bit test, since the failure value has every bit set and would
    // pass it.
    ASSERT_NE(channels, 0xFFFFFFFFu) << console.text;
    EXPECT_NE(channels & 1u, 0u) << "the pass reads positions";
    // The counter has run since the device was made, so this also takes in requests made while the
    // shaders loaded.
    EXPECT_GT(m_Device->stateObjectsCreated, 0) << "the pass's state objects were made by this device";
    // The expected bytes are 255, 128, 64, 255.
    EXPECT_EQ(DrawFullScreenTriangle(declaration, vertices), ColorBytes(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f)));

    // From here the counter sees only what the later passes ask for.
    m_Device->stateObjectsCreated = 0;
    EXPECT_EQ(material->SetPass(0, context), channels);
    EXPECT_EQ(m_Device->stateObjectsCreated, 0) << "the same pass applied again made state objects";

    // These channels become 51, 102 and 153, all different from the first colour's bytes, so a
    // stale colour cannot pass.
    const ColorRGBAf changed(0.2f, 0.4f, 0.6f, 1.0f);
    material->SetColor(FastPropertyName("_Color"), changed);
    EXPECT_EQ(material->SetPass(0, context), channels);
    EXPECT_EQ(DrawFullScreenTriangle(declaration, vertices), ColorBytes(changed)) << "the new colour reaches the next draw";
    // The counter was not reset after the repeated pass, so zero here covers that pass, the colour
    // change and both draws that could follow it.
    EXPECT_EQ(m_Device->stateObjectsCreated, 0) << "a colour drives no state";
    EXPECT_EQ(console.text, "");

    // Released here because TearDown stops the device they were made on.
    m_Device->DeleteBuffer(vertices);
    m_Device->DestroyRenderSurface(color);
}
} // namespace

namespace
{
// The immediate-mode GUI's shaders are made, found by name and build their
// programs on the device.
TEST_F(BundleMakerMaterialMesaTest, TheGUIShadersAreMadeAndBuildOnTheDevice)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    for (const char* name : {"Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText", "Hidden/Internal-GUITextureBlit",
                             "Hidden/Internal-GUIRoundedRect", "Hidden/Internal-GUITexture"})
    {
        SCOPED_TRACE(name);
        Shader* shader = GetScriptMapper().FindShader(name);
        ASSERT_NE(shader, nullptr);
        ASSERT_TRUE(shader->IsSupported()) << console.text;
        Material* material = Material::CreateMaterial(shader, 0);
        ASSERT_NE(material, nullptr);
        // A new context for each shader, so that nothing set while applying one pass carries over
        // to the next.
        ShaderPassContext context(kMemShader);
        EXPECT_NE(material->SetPass(0, context), 0xFFFFFFFFu) << console.text;
        DestroyObjectImmediate(material);
    }
    EXPECT_EQ(console.text, "");
}
} // namespace

namespace
{
// The posing scenes' ground is drawn after the opaque objects that stand on
// it (a figure on "Standard"), so that where they cover it its fragments fail
// the depth test before they are shaded, and still among the opaque ones,
// which receive shadows; each of its base pass's variants builds.
TEST_F(BundleMakerMaterialMesaTest, TheGroundShaderQueuesAfterStandardAmongTheOpaqueShadersAndEveryVariantBuilds)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    Shader* ground = GetScriptMapper().FindShader("Posing/Ground");
    Shader* standard = GetScriptMapper().FindShader("Standard");
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(standard, nullptr);
    ASSERT_TRUE(ground->IsSupported()) << console.text;
    // Both parsed shaders are checked first because the queues below are read through these
    // pointers.
    ASSERT_NE(ground->GetParsedShader(), nullptr);
    ASSERT_NE(standard->GetParsedShader(), nullptr);
    const int32_t queue = ground->GetParsedShader()->GetRenderQueue();
    EXPECT_GT(queue, standard->GetParsedShader()->GetRenderQueue());
    // Both bounds are strict: the queue must lie above the one of "Standard" and be 2449 at most.
    EXPECT_LT(queue, 2450) << "the ground left the opaque queues";
    Material* material = Material::CreateMaterial(ground, 0);
    ASSERT_NE(material, nullptr);
    for (const std::vector<const char*>& keywords : std::vector<std::vector<const char*>>{
             {}, {"DIRECTIONAL"}, {"DIRECTIONAL", "SHADOWS_DEPTH"}, {"DIRECTIONAL", "SHADOWS_DEPTH", "SHADOWS_SOFT"}, {"DIRECTIONAL", "SHADOWS_SCREEN"}})
    {
        // Keywords are only ever enabled, so each set needs a context of its own. With a shared
        // one, the keywords of an earlier set would still be on.
        ShaderPassContext context(kMemShader);
        for (const char* keyword : keywords)
            context.keywords.Enable(ShaderKeyword::Find(keyword));
        EXPECT_NE(material->SetPass(0, context), 0xFFFFFFFFu) << keywords.size() << " keywords: " << console.text;
    }
    DestroyObjectImmediate(material);
    EXPECT_EQ(console.text, "");
}
} // namespace

namespace
{
// The made screen-space shadows shader carries the subshader each filter
// choice of the pass looks for, and every variant of each builds on the
// device.
TEST_F(BundleMakerMaterialMesaTest, TheScreenSpaceShadowsShaderHasEachFilterSubShaderAndEveryVariantBuilds)
{
    if (Stopped())
        return;
    GLESConsoleCapture console;
    Shader* shader = GetScriptMapper().FindShader("Hidden/Internal-ScreenSpaceShadows");
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported()) << console.text;
    // The two flags give four combinations, and each names the subshader index expected for it.
    // The filter is null for index 0, which is not looked up by tag.
    const struct
    {
        bool soft;
        bool customPerspective;
        int32_t subShader;
        const char* filter;
    } cases[] = {{false, false, 0, nullptr},
                 {true, false, 1, "PCF_SOFT"},
                 {true, true, 2, "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS"},
                 {false, true, 3, "HardShadow_FORCE_INV_PROJECTION_IN_PS"}};
    const ShaderTagID filterTag = GetShaderTagID("ShadowmapFilter");
    Material* material = Material::CreateMaterial(shader, 0);
    ASSERT_NE(material, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.subShader);
        EXPECT_EQ(FindScreenSpaceShadowSubShader(*shader, c.soft, c.customPerspective), c.subShader);
        if (c.filter != nullptr)
        {
            // The tag lookup must agree with the choice made from the flags: soft with a custom
            // perspective gives 2, and so does its filter name.
            EXPECT_EQ(shader->FindSubShaderWithTag(filterTag, GetShaderTagID(c.filter)), c.subShader);
        }
        // The pass draws with "SHADOWS_DEPTH" on, and the cascade keywords
        // as the light's set-up leaves them.
        for (const std::vector<const char*>& keywords : std::vector<std::vector<const char*>>{
                 {}, {"SHADOWS_SINGLE_CASCADE"}, {"SHADOWS_SPLIT_SPHERES"}, {"SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE"}})
        {
            ShaderPassContext context(kMemShader);
            context.keywords.Enable(kKeywordShadowsDepth);
            for (const char* keyword : keywords)
                context.keywords.Enable(ShaderKeyword::Find(keyword));
            // The subshader is passed by index, so all four are built whatever the device would
            // choose: four cases with four keyword sets make 16 passes.
            EXPECT_NE(material->SetPass(0, context, c.subShader), 0xFFFFFFFFu) << keywords.size() << "\n" << console.text;
        }
    }
    DestroyObjectImmediate(material);
    EXPECT_EQ(console.text, "");
}
} // namespace
