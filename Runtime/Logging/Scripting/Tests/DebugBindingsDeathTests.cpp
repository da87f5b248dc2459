/*
 * Runs the unhandled-exception internal call in a death-test child and expects SIGTRAP to kill it,
 * with a real managed string as the type and null for the other two texts.
 */
#include <csignal>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Logging/Scripting/Debug.bindings.h"

namespace
{
void ReportUnhandledExceptionOnTheMainThread()
{
    managed::InitializeRuntime();
    managed::Ref<managed::String> type = managed::String::Create("System.Exception");
    UnhandledExceptionHandler_iOSNativeUnhandledExceptionHandler(type.Get(), nullptr, nullptr);
}

TEST(DebugBindingsDeathTest, UnhandledExceptionOnTheMainThreadStopsTheProcessWithATrap)
{
    EXPECT_EXIT(ReportUnhandledExceptionOnTheMainThread(), ::testing::KilledBySignal(SIGTRAP), "");
}
} // namespace
