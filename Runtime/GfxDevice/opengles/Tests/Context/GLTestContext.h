#pragma once

#include <gtest/gtest.h>

#include <cstdint>

// A real OpenGL ES context for the tests of every module on the OpenGL ES
// device: Mesa's software driver on the surfaceless EGL display of the iOS
// stand-in (no window, no X server), with the shader cache off. While it is
// open, the GL layer's platform services (ApiGLES.h) answer from it, so the
// device is made on it as the player makes it on the platform layer's
// context: the master context is this one, present counts the frame, and
// nothing is ever lost. What only the platform layer has (display surfaces,
// the shell's present, the default framebuffer record) is tested there
// (docs/decisions/runtime-gfxdevice-opengles.md#real-driver-tests-draw-on-the).

// Opens the master context of the API (3, or 2 for OpenGL ES 2) and makes it
// current, installing the services; false when no EGL display can be made.
// Opening it again while it is open makes it current again; asking for the
// other API then replaces it.
bool OpenGLTestContext(int api = 3);
// Destroys the context and puts back the services found when it was opened.
void CloseGLTestContext();
bool MakeGLTestContextCurrent();
// Frames the device presented through the services since the process began.
uint64_t GetPresentedGLTestFrameCount();

// A test suite on the master context: the context lives for the suite, and
// every test is skipped when no EGL display can be made. A derived SetUp
// calls this one first and returns when the test was skipped or failed.
template <class Suite> class GLContextSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_HaveContext = OpenGLTestContext(); }
    static void TearDownTestSuite() { CloseGLTestContext(); }
    void SetUp() override
    {
        if (!s_HaveContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeGLTestContextCurrent());
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    static inline bool s_HaveContext = false;
};
