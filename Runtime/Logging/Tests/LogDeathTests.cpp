/*
 * Checks that fatal records and failed assertions end the process, each in a death-test child
 * whose last signal and standard error are matched. The child installs a hook that sends console
 * text to standard error and turns stack traces off, so the patterns see just the message. The
 * hook has to be in place before the record is emitted, because nothing after a fatal record runs.
 */
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Runtime/Logging/LogHooks.h"

namespace
{
// Death tests see the child's standard error only.
bool StderrHook(void*, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
    return true;
}

void LogFatal(uint32_t mode)
{
    SetConsoleHook(StderrHook, nullptr);
    SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
    EmitLog("Callback registration failed. Increase kMaxCallback.", mode, "Foo.cpp", 1);
}

TEST(LogDeathTest, FatalFlagRaisesTheTrapSignalAfterWriting)
{
    EXPECT_EXIT(LogFatal(0x11), testing::KilledBySignal(SIGTRAP), "Callback registration failed\\. Increase kMaxCallback\\.");
    EXPECT_EXIT(LogFatal(0x8011), testing::KilledBySignal(SIGTRAP), "Increase kMaxCallback");
}

TEST(LogDeathTest, FatalRecordEndsTheProcessEvenWithTheTrapSignalIgnored)
{
    // With SIGTRAP ignored, raising it no longer ends the child, so the record must fall back to
    // SIGABRT.
    EXPECT_EXIT(
        {
            signal(SIGTRAP, SIG_IGN);
            LogFatal(0x11);
        },
        testing::KilledBySignal(SIGABRT), "Increase kMaxCallback");
}

// Logs one level deeper from inside each write: "outer" emits "middle", and "middle" emits the
// fatal record as the third level.
bool NestFatalHook(void*, const char* format, va_list args)
{
    char text[256];
    vsnprintf(text, sizeof(text), format, args);
    fputs(text, stderr);
    const std::string written = text;
    if (written == "outer\n")
        EmitLog("middle", kLogModeLog, "Foo.cpp", 2);
    else if (written == "middle\n")
        EmitLog("too deep", kLogModeError | kLogModeFatal, "Foo.cpp", 3);
    return true;
}

TEST(LogDeathTest, FatalRecordBeyondTheNestingLimitStillStopsTheProcess)
{
    // The closing $ proves that neither "too deep" nor "carried on" was written: the text is
    // dropped, the trap is not.
    EXPECT_EXIT(
        {
            SetConsoleHook(NestFatalHook, nullptr);
            SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
            EmitLog("outer", kLogModeLog, "Foo.cpp", 1);
            fputs("carried on\n", stderr);
            _exit(0);
        },
        testing::KilledBySignal(SIGTRAP), "outer\nmiddle\n$");
}
} // namespace

#if VELTO_ASSERTIONS
TEST(LogDeathTest, FailedAssertionNamesTheConditionAndStopsTheProcess)
{
    EXPECT_EXIT(
        {
            SetConsoleHook(StderrHook, nullptr);
            SetStackTraceLogType(kLogTypeError, kStackTraceLogNone);
            const int count = 3;
            DebugAssertMsg(count == 4, "count of the test");
        },
        testing::KilledBySignal(SIGTRAP), "Assertion failed: count of the test \\(count == 4\\)");
}
#endif
