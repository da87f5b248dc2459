#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Logging/LogHooks.h"

// The thread rule is asserted at safe points: a thread that touches a managed
// object while detached, or inside a native stretch, stops the process in
// builds with assertions.

namespace
{
// Death tests see the child's standard error only.
bool ThreadRuleStderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

managed::Ref<managed::String> StartRuntimeWithAString()
{
    SetConsoleHook(ThreadRuleStderrHook, nullptr);
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
    managed::InitializeRuntime();
    return managed::String::Create("held");
}

void CopyARefOnADetachedThread()
{
    managed::Ref<managed::String> text = StartRuntimeWithAString();
    std::thread([&text] { managed::Ref<managed::String> copy = text; }).join();
}

void CopyARefInsideANativeStretch()
{
    managed::Ref<managed::String> text = StartRuntimeWithAString();
    managed::NativeCodeScope native;
    managed::Ref<managed::String> copy = text;
}

void CopyARefAfterDetaching()
{
    managed::Ref<managed::String> text = StartRuntimeWithAString();
    std::thread(
        [&text]
        {
            {
                managed::ThreadAttachScope attach;
                managed::Ref<managed::String> copy = text;
            }
            managed::Ref<managed::String> copy = text;
        })
        .join();
}

TEST(ThreadRuleDeathTest, TouchingObjectsOutsideTheRuleStopsTheProcess)
{
    if (!VELTO_ASSERTIONS)
        GTEST_SKIP() << "the thread rule is asserted only in builds with assertions";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* const kFailure = "Assertion failed: a thread touches managed objects while not attached, or inside a NativeCodeScope";
    EXPECT_DEATH(CopyARefOnADetachedThread(), kFailure);
    EXPECT_DEATH(CopyARefInsideANativeStretch(), kFailure);
    EXPECT_DEATH(CopyARefAfterDetaching(), kFailure);
}
} // namespace
