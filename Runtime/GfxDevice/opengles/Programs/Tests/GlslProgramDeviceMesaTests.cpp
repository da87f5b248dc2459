/*
 * Takes one GLSL program through a full device: start the device, install the factory, create the
 * program, hand it to the device and tear both down. The order matters, because creating the
 * program registers its uniform block with the active device. The fixture redirects device
 * creation to OpenGL ES and afterwards restores the global factory.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/opengles/Tests/Context/GLTestContext.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Programs/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// GLSL programs made through the registered factory on the OpenGL ES device
// (Mesa's software driver, surfaceless): uniform blocks become device constant
// buffers and the device asks the current program for its stages.
namespace
{
class GlslProgramDeviceMesaTest : public GLContextSuite<GlslProgramDeviceMesaTest>
{
    Seam<GLProgramServices>::ScopedOverride m_GLProgramServicesSeam;
    Seam<GfxDeviceSetupServices>::ScopedOverride m_GfxDeviceSetupServicesSeam;
    Seam<GlslProgramDeviceServices>::ScopedOverride m_GlslProgramDeviceServicesSeam;

protected:
    void SetUp() override
    {
        GLContextSuite::SetUp();
        if (Stopped())
            return;
        GfxDeviceSetupServices& setup = *m_GfxDeviceSetupServicesSeam;
        setup.selectedRenderingAPI = &ShellAPI3;
        setup.createGfxDeviceGLES = &CreateGfxDeviceGLESForSelectedAPI;
        InitializeShaderPropertyNames();
    }
    void TearDown() override
    {
        SetGpuProgramFactory(kGpuProgramBackendGLES, m_SavedFactory);
        gActiveGLApi = nullptr;
    }
    static int ShellAPI3() { return 3; }

    // Read when the fixture is constructed, before the test installs the GLSL factory, so TearDown
    // can put the earlier one back even if an assertion ends the test early.
    GpuProgramFactory m_SavedFactory = GetGpuProgramFactory(kGpuProgramBackendGLES);
};

TEST_F(GlslProgramDeviceMesaTest, FactoryProgramsRegisterConstantBuffersAndAnswerTheDevice)
{
    GLESConsoleCapture console;
    ASSERT_NE(InitializeGfxDevice(), nullptr);
    GfxDeviceGLES* device = GetActiveGfxDeviceGLES();
    ASSERT_NE(device, nullptr);
    InstallGlslGpuPrograms();
    ASSERT_EQ(GetGpuProgramFactory(kGpuProgramBackendGLES), &CreateGlslGpuProgram);

    const char text[] = "#version 300 es\n"
                        "#ifdef VERTEX\nlayout(std140) uniform Props { vec4 offset; vec4 scale; };\nin vec4 in_POSITION0;\n"
                        "void main() { gl_Position = in_POSITION0 * scale + offset; }\n#endif\n"
                        "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    GpuProgramCreationRecord record;
    record.shaderName = "Device/Program";
    // sizeof counts the closing zero too, so the bytes passed form a complete C string.
    GpuProgram* program = CreateGlslGpuProgram(3, reinterpret_cast<const uint8_t*>(text), sizeof(text), record);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported()) << console.text;
    ASSERT_NE(record.outParameters, nullptr);
    delete record.outParameters;
    // Under std140 two vec4 members take 2 * 16 = 32 bytes. The key joins that size with the index
    // of the block's name, so both must match for the buffer to be found.
    const uint64_t key = GLConstantBufferList::MakeKey(static_cast<uint32_t>(FastPropertyName("Props").index), 32);
    EXPECT_GE(device->GetConstantBuffers().FindIndex(key), 0);

    GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    // The program fills slot 1 only. Stage 2 still counts as active below, because one GLSL
    // program holds both the vertex and the fragment stage and the device asks it.
    GpuProgram* programs[6] = {nullptr, program, nullptr, nullptr, nullptr, nullptr};
    GpuProgramParameters* parameters[6] = {};
    const uint8_t* values[6] = {};
    device->SetShadersThreadable(programs, parameters, values);
    EXPECT_TRUE(device->IsShaderStageActive(1));
    EXPECT_TRUE(device->IsShaderStageActive(2));
    EXPECT_FALSE(device->IsShaderStageActive(3));
    // Setting the shaders leaves one bind pending. Taking it also clears it, so the second call
    // gives false.
    EXPECT_TRUE(glsl->TakeBindBeforeNextDraw());
    EXPECT_FALSE(glsl->TakeBindBeforeNextDraw());

    // The program's GL objects live in the device's context, so it is deleted while the device
    // still exists.
    delete program;
    DestroyGfxDevice();
}
} // namespace
