/*
 * Checks how parsed arguments become flags, session state and stack trace settings, through the
 * global state that ParseCommandLine fills. Each test builds a local argv array, parses it and
 * reads the result back through the query functions. The parser keeps the array it was given, so
 * the fixture parses an empty command line after each test, before the next one starts.
 */
#include <gtest/gtest.h>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Misc/CommandLine.h"

namespace
{
class CommandLineTest : public testing::Test
{
protected:
    // Drops the pointer to the test's local argv array and the flags read from it; otherwise the
    // next test would start with this one's options.
    void TearDown() override { ParseCommandLine(0, nullptr); }
};
} // namespace

TEST_F(CommandLineTest, BatchModeFlagIgnoresCase)
{
    const char* argv[] = {"player", "-BatchMode", "-logFile"};
    ParseCommandLine(3, argv);

    EXPECT_TRUE(GetCommandLineFlags().batchMode);
    EXPECT_TRUE(IsBatchMode());
    EXPECT_TRUE(HasCommandLineArgument("batchmode"));
    EXPECT_TRUE(HasCommandLineArgument("LOGFILE"));
    // Names are matched whole: "batch" is only a prefix of "batchmode". "player" fails next
    // because it carries no dash.
    EXPECT_FALSE(HasCommandLineArgument("batch"));
    EXPECT_FALSE(HasCommandLineArgument("player"));
    EXPECT_EQ(GetCommandLineArgc(), 3);
    // Compares pointers, not text: the caller's array itself is handed back, so it has to outlive
    // its use.
    EXPECT_EQ(GetCommandLineArgv(), argv);

    // The frame entry owns the flag from now on; the session stays non-interactive.
    SetIsBatchMode(false);
    EXPECT_FALSE(IsBatchMode());
    EXPECT_FALSE(IsInteractiveSession());
}

TEST_F(CommandLineTest, OnlyDashedArgumentsAreFlags)
{
    // Three near misses after the program slot: no dash, two dashes, and one letter too many. None
    // may count as the flag.
    const char* argv[] = {"-batchmode", "batchmode", "--batchmode", "-batchmodex"};
    ParseCommandLine(4, argv); // argv[0] is the program
    EXPECT_FALSE(IsBatchMode());
    EXPECT_TRUE(IsInteractiveSession());
}

TEST_F(CommandLineTest, InteractiveSessionByFlags)
{
    struct Case
    {
        const char* flag;
        bool interactive;
    };
    // Four flags end interactivity. Running headless or without graphics does not, nor does an
    // unknown flag.
    const Case cases[] = {
        {"-batchmode", false}, {"-automated", false}, {"-runTests", false}, {"-runEditorTests", false},
        {"-headless", true},   {"-nographics", true}, {"-something", true},
    };
    for (const Case& c : cases)
    {
        const char* argv[] = {"player", c.flag};
        // Each parse must start from cleared flags: "-headless" comes after four non-interactive
        // cases and still has to answer true.
        ParseCommandLine(2, argv);
        EXPECT_EQ(IsInteractiveSession(), c.interactive) << c.flag;
    }

    const char* argv[] = {"player", "-HEADLESS", "-noGraphics"};
    ParseCommandLine(3, argv);
    EXPECT_TRUE(GetCommandLineFlags().headless);
    EXPECT_TRUE(GetCommandLineFlags().noGraphics);
    EXPECT_FALSE(GetCommandLineFlags().runTests);
}

TEST_F(CommandLineTest, KeepsTheStackTraceLogTypeValue)
{
    // The value is the argument right after the option. If that begins with a dash, as
    // "-batchmode" does below, or the option comes last, the value stays null.
    const char* withValue[] = {"player", "-stackTraceLogType", "Full"};
    ParseCommandLine(3, withValue);
    EXPECT_STREQ(GetCommandLineFlags().stackTraceLogType, "Full");

    const char* followedByOption[] = {"player", "-stacktracelogtype", "-batchmode"};
    ParseCommandLine(3, followedByOption);
    EXPECT_EQ(GetCommandLineFlags().stackTraceLogType, nullptr);

    const char* last[] = {"player", "-stackTraceLogType"};
    ParseCommandLine(2, last);
    EXPECT_EQ(GetCommandLineFlags().stackTraceLogType, nullptr);
}

TEST_F(CommandLineTest, StackTraceOptionsOverrideThePlayerSettings)
{
    // Here the option names one log type, so Warning reads back as Full although None was set,
    // while Log keeps its None.
    const char* argv[] = {"player", "-forceFullStacktrace", "Warning"};
    ParseCommandLine(3, argv);
    SetStackTraceLogType(kLogTypeWarning, kStackTraceLogNone);
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeWarning), kStackTraceLogFull);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogNone);

    // This option names no log type, so even Log, untouched by the previous command line, now
    // answers Full.
    const char* all[] = {"player", "-stackTraceLogType", "Full"};
    ParseCommandLine(3, all);
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogFull);

    // With the options gone a set value counts again; both types are rewritten so that neither
    // keeps the None stored above.
    ParseCommandLine(0, nullptr);
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogScriptOnly);
    SetStackTraceLogType(kLogTypeWarning, kStackTraceLogScriptOnly);
    EXPECT_EQ(GetStackTraceLogType(kLogTypeLog), kStackTraceLogScriptOnly);
}
