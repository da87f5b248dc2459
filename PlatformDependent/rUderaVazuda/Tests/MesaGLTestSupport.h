#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "PlatformDependent/rUderaVazuda/GLContextServices.h"

// A test suite on the master context of Mesa's software driver, surfaceless
// (no display): the context lives for the suite, and every test is skipped
// when no EGL display can be made. A derived SetUp calls this one first and
// returns when the test was skipped or failed.
template <class Suite> class MesaGLSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        InstallGLPlatformServices();
        s_HaveContext = CreateMasterGLContext(3);
    }
    static void TearDownTestSuite() { DestroyMasterGLContext(); }
    void SetUp() override
    {
        if (!s_HaveContext)
            GTEST_SKIP() << "no EGL display";
        ASSERT_TRUE(MakeMasterGLContextCurrent());
    }
    bool Stopped() const { return IsSkipped() || HasFatalFailure(); }

    static inline bool s_HaveContext = false;
};
