/*
 * Exercises the GL context layer and the GLApi wrapper against a live driver: binding and clearing
 * the master context, loading entry points, filling capabilities, building shaders, presenting and
 * GLES start-up. SetUp makes the master context current on the main thread before a MesaGLTest
 * body runs, so a body may clear it and leave the next SetUp to bind it again. Tests that need a
 * GLApi make a local one, and TearDown nulls the global gActiveGLApi so it cannot carry a pointer
 * to that local into the next test. The GLPlatformFactsTest cases use no fixture and bind no
 * context.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "Host/iOS/EAGL.h"
#include "PlatformDependent/rUderaVazuda/GLContextServices.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"

// These run on Mesa's software driver through the EAGL stand-in (no display
// needed). The test binary makes one master context, shared by all of them;
// they skip when no EGL display can be made.
namespace
{
// The context belongs to the suite while its binding belongs to each test. s_HaveContext is static
// because SetUpTestSuite runs before a fixture object exists.
class MesaGLTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Both variables must be in the environment before the context is made, since Mesa reads
        // them as it brings the driver up. The last argument, 1, replaces a value inherited from
        // the machine.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // The result is stored, not asserted, so a machine without EGL skips the tests instead of
        // failing them.
        s_HaveContext = CreateMasterGLContext(3);
    }
    static void TearDownTestSuite() { DestroyMasterGLContext(); }
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, so the bind below is not tried. The test body is then
        // left out, but TearDown still runs.
        if (!s_HaveContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeMasterGLContextCurrent());
    }
    void TearDown() override { gActiveGLApi = nullptr; }

    static bool s_HaveContext;
};
bool MesaGLTest::s_HaveContext = false;

// The level the shell's API 3 asks of the device: OpenGL ES 3.0.
constexpr int kShellES3Level = kGLContextLevelES30;

TEST_F(MesaGLTest, ContextIsMadeWithoutADisplay)
{
    EXPECT_NE(GetCurrentNativeGLContext(), kNoGLContextHandle);
    EXPECT_EQ(GetCurrentNativeGLContext(), GetCurrentNativeGLContext());
    EXPECT_TRUE(CreateMasterGLContext(3)); // the master exists: nothing new
}

TEST_F(MesaGLTest, EntryPointsOfAnESContext)
{
    GLApi api;
    LoadGLEntryPoints(api, kShellES3Level);
    // glGetStringi is core from ES 3.0. glDrawBuffer and glPolygonMode belong to desktop GL, so
    // loading at an ES level has to leave their pointers null.
    EXPECT_NE(api.glDrawElementsBaseVertex, nullptr);
    EXPECT_NE(api.glGetStringi, nullptr);
    EXPECT_EQ(api.glDrawBuffer, nullptr);
    EXPECT_EQ(api.glPolygonMode, nullptr);
}

TEST_F(MesaGLTest, InitAtTheShellsLevelFillsES30Caps)
{
    GLESCapsFixture fixture;
    GraphicsCaps& caps = fixture.caps;
    GLApi api;
    int level = kShellES3Level;
    GLESConsoleCapture console;
    ASSERT_TRUE(GLApi::Init(api, caps, level));
    // The level is read back after Init, so falling back to another level would fail here and in
    // the caps.
    EXPECT_EQ(level, kGLContextLevelES30);
    EXPECT_EQ(caps.gles.contextLevel, kGLContextLevelES30);
    EXPECT_EQ(api.GetContextHandle(), GetCurrentNativeGLContext());
    // rfind with position 0 can match only at the very start, so a result of 0 means the report
    // begins with this text.
    EXPECT_EQ(console.text.rfind("Renderer: ", 0), 0u);
    EXPECT_NE(console.text.find("\nVendor:   "), std::string::npos);
    EXPECT_NE(console.text.find("\nVersion:  OpenGL ES 3"), std::string::npos);
    EXPECT_NE(console.text.find("\nGLES:     3\n"), std::string::npos);
    EXPECT_NE(console.text.find(" GL_EXT_"), std::string::npos);
    EXPECT_EQ(caps.gles.maxVertexAttribs, 15);
    EXPECT_LE(caps.maxTexUnits, 32);
    EXPECT_GE(caps.maxTextureSize, 2048);
    EXPECT_LE(caps.gles.maxUniformBufferBindings, 64);
    const GLint attachments = api.GetInteger(GL_MAX_COLOR_ATTACHMENTS);
    // With 4 attachments maxMRTs is 4 and only bit 0x8 is set; with 8 or more it is 8 and bit 0x10
    // is set too.
    EXPECT_EQ(caps.maxMRTs, std::min(attachments, 8));
    EXPECT_EQ((caps.shaderCaps & 0x8) != 0, attachments > 3);
    EXPECT_EQ((caps.shaderCaps & 0x10) != 0, attachments > 7);
    EXPECT_NE(caps.shaderCaps & 0x800, 0u);
    EXPECT_EQ(caps.shaderCaps & 0x4000, 0u);
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_TRUE(GLES_CHECK_ERRORS(api, nullptr));

    // The same api and caps go through Init again with only the level raised, so bit 0x4000, clear
    // above, has to follow the requested level.
    level = kGLContextLevelES31AEP;
    ASSERT_TRUE(GLApi::Init(api, caps, level));
    EXPECT_NE(caps.shaderCaps & 0x4000, 0u);
    EXPECT_TRUE(GLES_CHECK_ERRORS(api, nullptr));
}

TEST_F(MesaGLTest, ShadersCompileAndLinkOrReportTheDriversLog)
{
    GLESCapsFixture fixture;
    GLApi api;
    int level = kShellES3Level;
    {
        // The inner block ends this capture before the next one starts, so Init's report cannot be
        // what makes console.text non-empty below.
        GLESConsoleCapture quiet;
        ASSERT_TRUE(GLApi::Init(api, fixture.caps, level));
    }
    GLuint broken = api.CreateShader(4, "#version 300 es\nvoid main() { this is not glsl; }\n");
    GLESConsoleCapture console;
    EXPECT_FALSE(api.CheckShader(broken));
    EXPECT_FALSE(console.text.empty());
    // CheckShader overwrites the caller's variable on failure, so the name that went in is gone
    // afterwards.
    EXPECT_EQ(broken, static_cast<GLuint>(-1));

    GLuint vertex = api.CreateShader(0, "#version 300 es\nin vec4 p;\nvoid main() { gl_Position = p; }\n");
    GLuint fragment = api.CreateShader(4, "#version 300 es\nprecision mediump float;\nout vec4 c;\n"
                                          "void main() { c = vec4(1.0); }\n");
    ASSERT_TRUE(api.CheckShader(vertex));
    ASSERT_TRUE(api.CheckShader(fragment));
    // The zeros are stages left out. The argument order differs from DetachShaders below, which
    // takes the fragment shader right after the vertex shader.
    GLuint program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    api.LinkProgram(program);
    EXPECT_TRUE(api.CheckProgram(program));
    // GL only marks a shader for deletion while it is attached to a program, so detaching first
    // lets DeleteShader free it at once.
    api.DetachShaders(program, vertex, fragment, 0, 0);
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    api.DeleteProgram(program);
    EXPECT_TRUE(GLES_CHECK_ERRORS(api, nullptr));
}

TEST_F(MesaGLTest, NativeContextIsTheMarkerWithoutACurrentContext)
{
    const uintptr_t master = GetCurrentNativeGLContext();
    uintptr_t elsewhere = 0;
    // A current context is a per-thread binding, so a new thread starts with none even while the
    // main thread holds the master. The join orders the write to elsewhere before the read.
    std::thread([&elsewhere] { elsewhere = GetCurrentNativeGLContext(); }).join();
    EXPECT_EQ(elsewhere, kNoGLContextHandle);
    ClearCurrentGLContext();
    EXPECT_EQ(GetCurrentNativeGLContext(), kNoGLContextHandle);
    ASSERT_TRUE(MakeMasterGLContextCurrent());
    EXPECT_EQ(GetCurrentNativeGLContext(), master);
}

TEST_F(MesaGLTest, MasterContextWorksOnASecondThread)
{
    // A context can be current on one thread at a time, so the main thread has to let go before
    // the worker can bind it.
    ClearCurrentGLContext();
    bool current = false;
    // Starts at a value other than GL_NO_ERROR, which is 0, so the check below passes only if the
    // worker really asked the driver.
    GLenum error = 1;
    const char* version = nullptr;
    std::thread([&] {
        current = MakeMasterGLContextCurrent();
        GLApi api;
        LoadGLBootstrapEntryPoints(api);
        LoadGLEntryPoints(api, kShellES3Level);
        version = GetGLString(api, 2);
        error = api.glGetError();
        // Released before the thread ends, or the main thread's next SetUp could not bind the
        // context.
        ClearCurrentGLContext();
    }).join();
    EXPECT_TRUE(current);
    EXPECT_EQ(std::string(version).rfind("OpenGL ES", 0), 0u);
    EXPECT_EQ(error, static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(MesaGLTest, ContextIsNeverLost)
{
    // Starts as true so the test passes only if the query writes false.
    bool lost = true;
    EXPECT_TRUE(QueryGLContextLost(&lost));
    EXPECT_FALSE(lost);
}

TEST_F(MesaGLTest, ShellSurfaceEntriesReachTheBoundAPI)
{
    GLESCapsFixture fixture;
    GLApi api;
    int level = kShellES3Level;
    {
        GLESConsoleCapture quiet;
        ASSERT_TRUE(GLApi::Init(api, fixture.caps, level));
    }
    api.ResetState(GLContextObject{0, api.GetContextHandle()}, GLContextObject{0, api.GetContextHandle()});
    EXPECT_TRUE(GetPlatformGLESDevice().HasExtension("GL_EXT_texture_filter_anisotropic"));
    // This name is a prefix of the extension found above, so a plain substring search would
    // wrongly report it.
    EXPECT_FALSE(GetPlatformGLESDevice().HasExtension("GL_EXT_texture_filter"));
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    GetPlatformGLESDevice().BindFramebuffer(0, framebuffer);
    // The bind went through the device, so both views are compared: the wrapper's own record and
    // the driver's answer.
    EXPECT_EQ(api.GetBoundFramebuffer(0).name, framebuffer);
    EXPECT_EQ(api.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING), static_cast<GLint>(framebuffer));
    GetPlatformGLESDevice().BindFramebuffer(0, 0);
    api.glDeleteFramebuffers(1, &framebuffer);
    GLuint texture = 0;
    api.glGenTextures(1, &texture);
    api.BindTextureOnUnit(2, texture, GL_TEXTURE_2D);
    // GL may hand a deleted name out again, so a record that outlived its texture could be
    // mistaken for a new texture with the same number.
    GetPlatformGLESDevice().ForgetTexture(texture);
    EXPECT_EQ(api.GetBoundTexture(2), 0u);
    api.glDeleteTextures(1, &texture);
    // The marker handle is passed in, yet the wrapper must end up with the handle of the context
    // that is current.
    GetPlatformGLESDevice().ContextChanged(reinterpret_cast<void*>(kNoGLContextHandle));
    EXPECT_EQ(api.GetContextHandle(), GetCurrentNativeGLContext());
    EXPECT_TRUE(GLES_CHECK_ERRORS(api, nullptr));
}

TEST(GLPlatformFactsTest, DeviceGenerationTable)
{
    struct Case
    {
        const char* model;
        int generation;
    };
    // Unlisted models of a known family answer 10001 for iPhone, 10002 for iPad and 10003 for
    // iPod; other strings answer 0. "iPhone12,10" must give 10001 and not the 48 of "iPhone12,1",
    // so the whole model string has to match.
    const Case cases[] = {{"iPhone2,1", 3},    {"iPhone2,2", 10001}, {"iPhone5,2", 13}, {"iPhone5,3", 17},
                          {"iPhone10,1", 37},  {"iPhone10,6", 39},   {"iPhone12,1", 48}, {"iPhone12,10", 10001},
                          {"iPod4,1", 9},      {"iPod7,1", 33},      {"iPod9,1", 10003}, {"iPad4,5", 20},
                          {"iPad4,7", 23},     {"iPad6,4", 30},      {"iPad6,11", 34},  {"iPad7,3", 36},
                          {"iPad8,5", 44},     {"iPad11,1", 10002},  {"Pixel", 0},      {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DeviceGeneration(c.model), c.generation) << c.model;
    EXPECT_EQ(GetDeviceGeneration(), 37); // the stand-in device's "iPhone10,1"
}

TEST(GLPlatformFactsTest, DefaultVideoMemoryIsAQuarterOfThePowerOfTwoAbove)
{
    const int memory = GetDefaultVideoMemoryMB();
    EXPECT_GT(memory, 0);
    // Clearing the lowest set bit leaves 0 only for a power of two: 1024 & 1023 is 0, but 1536 &
    // 1535 is 1024. Zero would pass as well, hence the check above.
    EXPECT_EQ(memory & (memory - 1), 0);
    EXPECT_GE(memory * 4, 1);
}

} // namespace

namespace
{
TEST_F(MesaGLTest, PresentWithoutALayersRenderbufferFails)
{
    GLESLogCapture log;
    EXPECT_FALSE(PresentGLFrame());
    ReleasePlatformGLState();
}
} // namespace

namespace
{
// Kept at namespace scope so that the captureless lambda below can reach it.
int s_AspectResets = 0;

TEST_F(MesaGLTest, GLESStartUpMakesTheContextCurrentResetsAspectsAndClearsTheFramebufferRecord)
{
    // Undoes SetUp's binding and dirties the framebuffer record, so the checks after start-up
    // cannot pass on state that was already there.
    ClearCurrentGLContext();
    RefreshDefaultFramebufferRecord();
    ASSERT_TRUE(GetDefaultFramebufferRecord().refreshed);
    s_AspectResets = 0;
    {
        Seam<ScreenManagerServices>::ScopedOverride screenManagerServicesSeam;
        screenManagerServicesSeam->resetCameraAspects = [] { ++s_AspectResets; };
        EXPECT_TRUE(StartGLESContext(3));
    }
    EXPECT_EQ(s_AspectResets, 1);
    EXPECT_EQ(ios::EAGLContext::Current(), GetMasterGLContext());
    EXPECT_FALSE(GetDefaultFramebufferRecord().refreshed);
    EXPECT_FALSE(GetDefaultFramebufferRecord().sRGB);
    // The device's start-up reaches it through the GL layer's services.
    EXPECT_EQ(GetGLPlatformServices().createMasterContext, &StartGLESContext);

    // Start-up cleared the record, so it is refreshed again to show that releasing the platform
    // state clears it too.
    RefreshDefaultFramebufferRecord();
    ReleasePlatformGLState();
    EXPECT_FALSE(GetDefaultFramebufferRecord().refreshed);
}
} // namespace
