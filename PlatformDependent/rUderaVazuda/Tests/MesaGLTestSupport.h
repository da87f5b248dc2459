#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "PlatformDependent/rUderaVazuda/GLContextServices.h"

// Opens the master context of Mesa's software driver, surfaceless (no
// display) and with the shader cache off; false when no EGL display can be
// made. CloseMesaGLContext destroys it.
inline bool OpenMesaGLContext()
{
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    InstallGLPlatformServices();
    return CreateMasterGLContext(3);
}

inline void CloseMesaGLContext()
{
    DestroyMasterGLContext();
}

// A test suite on the master context: the context lives for the suite, and
// every test is skipped when no EGL display can be made. A derived SetUp
// calls this one first and returns when the test was skipped or failed.
template <class Suite> class MesaGLSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_HaveContext = OpenMesaGLContext(); }
    static void TearDownTestSuite() { CloseMesaGLContext(); }
    void SetUp() override
    {
        if (!s_HaveContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeMasterGLContextCurrent());
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    static inline bool s_HaveContext = false;
};
