/*
 * Checks how pending GL errors are turned into reports, using a fake GL whose error queue the
 * tests fill by hand. The fixture loads the fake's entry points into its own GLApi, a test seeds
 * fake->errors, and CheckGLErrors drains that queue into a log capture that the test then reads.
 * The code-to-text table is checked apart from this, without any GL.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestSupport.h"

namespace
{
using fakegl::ScopedFakeGL;

class GLErrorsTest : public ::testing::Test
{
protected:
    // The fake is declared ahead of api, so it stands ready when the entry points are loaded and
    // is destroyed after api.
    GLErrorsTest() : fake(fakegl::MesaLlvmpipeES32()) { LoadGLEntryPoints(api, kGLContextLevelES30); }

    ScopedFakeGL fake;
    GLApi api;
};

TEST_F(GLErrorsTest, EmptyQueueIsNoError)
{
    GLESLogCapture log;
    EXPECT_TRUE(CheckGLErrors(api, nullptr, "File.cpp", 7));
    EXPECT_TRUE(log.entries.empty());
    // One call is enough: the first GL_NO_ERROR ends the loop.
    EXPECT_EQ(fake->Count("glGetError"), 1);
}

TEST_F(GLErrorsTest, WithoutGetErrorNothingIsPending)
{
    // With no entry point to ask, the check returns true even though the fake's queue holds an
    // error.
    api.glGetError = nullptr;
    fake->errors = {GL_OUT_OF_MEMORY};
    EXPECT_TRUE(CheckGLErrors(api, nullptr, "File.cpp", 7));
}

TEST_F(GLErrorsTest, OneErrorIsOneReportWithTheCallersPlaceAndTheAssertClass)
{
    fake->errors = {GL_OUT_OF_MEMORY};
    GLESLogCapture log;
    EXPECT_FALSE(CheckGLErrors(api, nullptr, "Caller.cpp", 42));
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].message, "GL_OUT_OF_MEMORY: Not enough memory left to execute command");
    EXPECT_EQ(log.entries[0].file, "Caller.cpp");
    EXPECT_EQ(log.entries[0].line, 42);
    EXPECT_EQ(log.entries[0].mode, 0x2u);
    EXPECT_EQ(log.entries[0].type, kLogTypeAssert);
}

TEST_F(GLErrorsTest, ContextTextStandsAheadOfTheErrorText)
{
    fake->errors = {GL_INVALID_ENUM, 0x9999};
    GLESLogCapture log;
    EXPECT_FALSE(GLES_CHECK_ERRORS(api, "OPENGL NATIVE PLUG-IN ERROR"));
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].message, "OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_ENUM: enum argument out of range");
    EXPECT_EQ(log.entries[1].message, "OPENGL NATIVE PLUG-IN ERROR: Unknown error");
    // The macro records the line it is expanded on, four above this one, so keep that distance
    // when editing in between.
    EXPECT_EQ(log.entries[0].line, __LINE__ - 4);
}

TEST_F(GLErrorsTest, ReportsStopAfterElevenAndTheRestStaysQueued)
{
    // Twelve errors go in and eleven are taken out and logged, which leaves 12 - 11 = 1 in the
    // queue.
    for (int index = 0; index < 12; ++index)
        fake->errors.push_back(GL_INVALID_VALUE);
    GLESLogCapture log;
    GLESConsoleCapture console;
    EXPECT_FALSE(CheckGLErrors(api, nullptr, "File.cpp", 1));
    EXPECT_EQ(log.entries.size(), 11u);
    EXPECT_NE(console.text.find("GLES: error count exceeds 10, stop reporting errors\n"), std::string::npos);
    EXPECT_EQ(fake->errors.size(), 1u);
}

TEST(GLErrorTextTest, EveryCodeHasItsText)
{
    EXPECT_STREQ(GetGLErrorText(0x0501), "GL_INVALID_VALUE: Numeric argument out of range");
    EXPECT_STREQ(GetGLErrorText(0x0502), "GL_INVALID_OPERATION: Operation illegal in current state");
    EXPECT_STREQ(GetGLErrorText(0x0503), "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow");
    EXPECT_STREQ(GetGLErrorText(0x0504), "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow");
    EXPECT_STREQ(GetGLErrorText(0x0506),
                 "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command");
    EXPECT_STREQ(GetGLErrorText(0x1234), "Unknown error");
}

} // namespace
