/*
 * Drives the log from record to output and checks both ends: the exact text handed to the console
 * hook and the records forwarded to listeners. Most tests use a fixture whose hook stores each
 * write, so a test emits, then takes the writes and compares them whole. Hook, stack trace
 * policies, command-line overrides and main thread are process-wide state, so tests reset or
 * restore what they change. Later tests swap in a stack trace provider, feed the policy tables and
 * exercise the capture helper and the check macro.
 */
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Every console write, one entry each, as the hook formatted it.
struct ConsoleCapture
{
    std::mutex mutex;
    std::vector<std::string> writes;
    // What the hook returns: true keeps the text from standard output, false lets it go there as
    // well.
    bool consume = true;

    // Empties the list while handing it over, so each check sees only the writes made since the
    // previous one.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> taken;
        taken.swap(writes);
        return taken;
    }
};

std::string FormatV(const char* format, va_list args)
{
    // Longer text would be cut here. The longest one tested is 3000 characters plus the 18 of
    // "Assertion failed: " and a line feed, 3019 in all.
    char buffer[4096];
    vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

// Takes the mutex because worker threads log through the same hook.
bool CaptureHook(void* userData, const char* format, va_list args)
{
    ConsoleCapture* capture = static_cast<ConsoleCapture*>(userData);
    std::lock_guard<std::mutex> lock(capture->mutex);
    capture->writes.push_back(FormatV(format, args));
    return capture->consume;
}

// Overrides from the command line win over policies set later, so they are cleared as well;
// otherwise one test's override would hide the policies of the next. With every policy at none, a
// plain record is written as its message and a line feed.
void ResetLogState()
{
    SetConsoleHook(nullptr, nullptr);
    ApplyStackTraceCommandLine(nullptr, nullptr, 0);
    for (int type = 0; type < kLogTypeCount; ++type)
        SetStackTraceLogType(type, kStackTraceLogNone);
}

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset removes any hook, so it has to come before the fixture installs its own.
        ResetLogState();
        SetConsoleHook(CaptureHook, &m_Console);
    }
    // The hook holds a pointer to m_Console, which dies with the fixture, so it must be gone by
    // then.
    void TearDown() override { ResetLogState(); }

    // The file and line show up in expected texts as "(Filename: Foo.cpp Line: 42)".
    LogRecord Record(const char* message, uint32_t mode)
    {
        LogRecord record;
        record.message = message;
        record.mode = mode;
        record.file = "Foo.cpp";
        record.line = 42;
        return record;
    }

    ConsoleCapture m_Console;
};

using Writes = std::vector<std::string>;

// Where flags of several classes are set, the strongest decides: 0x420100 holds 0x20000
// (exception) and 0x100 (error) and is an exception, 0x102 is an error although 0x2 alone is an
// assert, and 0x202 is an assert although 0x200 alone is a warning. Modes with no class flag, such
// as 0x0 or 0x4, are plain logs.
TEST(LogTypeForModeTest, ClassFollowsFlagsWithExceptionErrorAssertWarningPrecedence)
{
    struct Case
    {
        uint32_t mode;
        LogType type;
    };
    const Case cases[] = {
        {0x0, kLogTypeLog},         {0x1, kLogTypeError},       {0x2, kLogTypeAssert},         {0x4, kLogTypeLog},
        {0x10, kLogTypeError},      {0x40, kLogTypeError},      {0x80, kLogTypeWarning},       {0x100, kLogTypeError},
        {0x200, kLogTypeWarning},   {0x400, kLogTypeLog},       {0x800, kLogTypeError},        {0x1000, kLogTypeWarning},
        {0x2000, kLogTypeError},    {0x4000, kLogTypeLog},      {0x20000, kLogTypeException},  {0x40000, kLogTypeLog},
        {0x200000, kLogTypeAssert}, {0x400000, kLogTypeLog},    {0x11, kLogTypeError},         {0x8011, kLogTypeError},
        {0x40001, kLogTypeError},   {0x40200, kLogTypeWarning}, {0x420100, kLogTypeException}, {0x20201, kLogTypeException},
        {0x102, kLogTypeError},     {0x201, kLogTypeError},     {0x202, kLogTypeAssert},       {0x200080, kLogTypeAssert},
        {0x1004, kLogTypeWarning},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, LogTypeForMode(c.mode)) << "mode 0x" << std::hex << c.mode;
}

// The parts come in a fixed order: assert prefix, message, error number unless it is 0, file and
// line. Under the none policy 0x1 gets no file and line, while 0x100 and 0x200 do. For example,
// 0x1 with the script-only policy and error -3 gives "Broken (Error: -3) (Filename: Foo.cpp Line:
// 42)".
TEST_F(LogTest, ConsoleFormatFollowsPolicyScriptingFlagsAssertAndErrorNumber)
{
    struct Case
    {
        uint32_t mode;
        StackTraceLogType policy;
        int32_t errorNumber;
        const char* expected;
    };
    const Case cases[] = {
        {0x1, kStackTraceLogNone, 0, "Broken\n"},
        {0x4, kStackTraceLogNone, 0, "Broken\n"},
        {0x1, kStackTraceLogScriptOnly, 0, "Broken (Filename: Foo.cpp Line: 42)\n"},
        {0x4, kStackTraceLogScriptOnly, 0, "Broken (Filename: Foo.cpp Line: 42)\n"},
        {0x100, kStackTraceLogNone, 0, "Broken (Filename: Foo.cpp Line: 42)\n"},
        {0x200, kStackTraceLogNone, 0, "Broken (Filename: Foo.cpp Line: 42)\n"},
        {0x2, kStackTraceLogNone, 0, "Assertion failed: Broken\n"},
        {0x200000, kStackTraceLogNone, 0, "Assertion failed: Broken\n"},
        {0x1, kStackTraceLogNone, 5, "Broken (Error: 5)\n"},
        {0x2, kStackTraceLogNone, 7, "Assertion failed: Broken (Error: 7)\n"},
        {0x1, kStackTraceLogScriptOnly, -3, "Broken (Error: -3) (Filename: Foo.cpp Line: 42)\n"},
    };
    for (const Case& c : cases)
    {
        // The policy is kept per log type, so it must be set on the type this mode maps to.
        SetStackTraceLogType(LogTypeForMode(c.mode), c.policy);
        LogRecord record = Record("Broken", c.mode);
        record.errorNumber = c.errorNumber;
        EmitLogRecord(record);
        EXPECT_EQ(Writes{c.expected}, m_Console.Take()) << "mode 0x" << std::hex << c.mode;
        SetStackTraceLogType(LogTypeForMode(c.mode), kStackTraceLogNone);
    }
}

// The supplied trace has no final line feed, so one is added before the file line; a trace that
// already ends in one, as in the provider test below, gets no second. The space after the message
// stays, and line -1 is written as it is.
TEST_F(LogTest, SuppliedStackTraceSitsOnItsOwnLinesBeforeTheFileLine)
{
    SetStackTraceLogType(kLogTypeException, kStackTraceLogScriptOnly);
    LogRecord record = Record("NullReferenceException: gone", 0x420100);
    record.processedStackTrace = "Foo.Bar ()\nFoo.Baz ()";
    record.file = "currently not available on kovrun";
    record.line = -1;
    EmitLogRecord(record);
    EXPECT_EQ(Writes{"NullReferenceException: gone \nFoo.Bar ()\nFoo.Baz ()\n(Filename: currently not available on kovrun Line: -1)\n"},
              m_Console.Take());
}

// Native frames differ from run to run, so only the fixed start and end are compared.
TEST_F(LogTest, FullPolicyWritesNativeFramesBetweenMessageAndFileLine)
{
    SetStackTraceLogType(kLogTypeWarning, kStackTraceLogFull);
    EmitLogRecord(Record("Careful", 0x200));
    const Writes writes = m_Console.Take();
    ASSERT_EQ(1u, writes.size());
    const std::string& text = writes[0];
    EXPECT_EQ(0u, text.find("Careful \n"));
    const std::string tail = "\n(Filename: Foo.cpp Line: 42)\n";
    // Strictly longer than head and tail together: the two cannot overlap, and something must
    // stand between them.
    ASSERT_GT(text.size(), std::string("Careful \n").size() + tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
}

// The file is empty but its label stays, which leaves two spaces before "Line:". The line is 0
// because the test never sets it.
TEST_F(LogTest, NullTextsAreWrittenAsEmpty)
{
    SetStackTraceLogType(kLogTypeError, kStackTraceLogScriptOnly);
    LogRecord record;
    record.message = nullptr;
    record.file = nullptr;
    record.processedStackTrace = nullptr;
    record.mode = kLogModeError;
    EmitLogRecord(record);
    EXPECT_EQ(Writes{" (Filename:  Line: 0)\n"}, m_Console.Take());
}

TEST_F(LogTest, MessagesLongerThanTheInlineBufferAreWrittenWhole)
{
    const std::string message(3000, 'x');
    EmitLog(message.c_str(), kLogModeAssert, "Foo.cpp", 1);
    EXPECT_EQ(Writes{"Assertion failed: " + message + "\n"}, m_Console.Take());
}

struct NestingState
{
    ConsoleCapture console;
    int hookCalls = 0;
};

// Logs again from inside the console write, which would never end without the log's own nesting
// limit. The write is stored before the nested call, so the list runs from outer to inner. No
// mutex is taken, as everything happens on one thread.
bool LogAgainHook(void* userData, const char* format, va_list args)
{
    NestingState* state = static_cast<NestingState*>(userData);
    ++state->hookCalls;
    state->console.writes.push_back(FormatV(format, args));
    std::string next = "level " + std::to_string(state->hookCalls + 1);
    EmitLog(next.c_str(), kLogModeLog, "Foo.cpp", 1);
    return true;
}

// "level 1" and "level 2" reach the hook; the "level 3" emitted by the second call is dropped
// before it, so the count stops at 2.
TEST_F(LogTest, OnlyTwoNestedLogCallsProduceOutput)
{
    NestingState state;
    SetConsoleHook(LogAgainHook, &state);
    EmitLog("level 1", kLogModeLog, "Foo.cpp", 1);
    EXPECT_EQ(2, state.hookCalls);
    EXPECT_EQ((Writes{"level 1\n", "level 2\n"}), state.console.Take());

    // The depth unwinds: the next top-level call nests the same way again.
    EmitLog("level 1", kLogModeLog, "Foo.cpp", 1);
    EXPECT_EQ(4, state.hookCalls);
}

// The triple is message, mode and instance id. Logged triples stay remembered, so the texts carry
// the test's name to keep them apart from those of other tests.
TEST_F(LogTest, LogMessageOnceLogsEachTripleOnce)
{
    const char* message = "LogMessageOnceLogsEachTripleOnce: limit reached";
    LogMessageOnce(message, kLogModeScriptingWarning, 0);
    LogMessageOnce(message, kLogModeScriptingWarning, 0);
    EXPECT_EQ(1u, m_Console.Take().size());

    // Each of these three calls differs from the first in just one part of the triple, so each is
    // logged.
    LogMessageOnce(message, kLogModeScriptingError, 0);
    LogMessageOnce(message, kLogModeScriptingWarning, 7);
    LogMessageOnce("LogMessageOnceLogsEachTripleOnce: other text", kLogModeScriptingWarning, 0);
    EXPECT_EQ(3u, m_Console.Take().size());

    // Repeats stay silent even when other triples were logged in between.
    LogMessageOnce(message, kLogModeScriptingWarning, 0);
    LogMessageOnce(message, kLogModeScriptingError, 0);
    LogMessageOnce(message, kLogModeScriptingWarning, 7);
    EXPECT_TRUE(m_Console.Take().empty());
}

// Eight threads make 1600 calls with one triple. Looking it up and marking it as logged must be
// one atomic step, or two threads could both find it new.
TEST_F(LogTest, LogMessageOnceRacingThreadsLogOnce)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back(
            []
            {
                for (int i = 0; i < 200; ++i)
                    LogMessageOnce("LogMessageOnceRacingThreadsLogOnce", kLogModeScriptingError, 3);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(1u, m_Console.Take().size());
}

// Owns copies of the texts, so the checks can run after the record and its strings are gone.
struct ReceivedRecord
{
    std::string message;
    std::string processedStackTrace;
    std::string file;
    int32_t line;
    int32_t instanceID;
    LogType type;
    bool isMainThread;
};

// Takes no lock: the tests that register it join each worker before they log again, so calls never
// overlap. The record's texts must not be null, since strings are built from them.
void RecordingListener(void* userData, const LogRecord& record, LogType type, bool isMainThread)
{
    static_cast<std::vector<ReceivedRecord>*>(userData)->push_back(
        {record.message, record.processedStackTrace, record.file, record.line, record.instanceID, type, isMainThread});
}

TEST_F(LogTest, ForwardedRecordsReachListenersWithTypeAndMainThreadFlag)
{
    std::vector<ReceivedRecord> received;
    RegisterLogCallback(RecordingListener, &received);

    LogRecord warning = Record("Careful", 0x200);
    warning.instanceID = 12;
    EmitLogRecord(warning);
    LogRecord unforwarded = Record("Quiet", 0x1);
    unforwarded.forwardToListeners = false;
    EmitLogRecord(unforwarded);
    std::thread([] { EmitLog("From a worker", 0x20000, "Foo.cpp", 3); }).join();

    // The listener writes into a local vector, so it must be unregistered before that vector goes
    // away.
    UnregisterLogCallback(RecordingListener, &received);
    EmitLog("After unregistering", kLogModeError, "Foo.cpp", 4);

    ASSERT_EQ(2u, received.size());
    EXPECT_EQ("Careful", received[0].message);
    EXPECT_EQ(kLogTypeWarning, received[0].type);
    EXPECT_EQ(12, received[0].instanceID);
    EXPECT_TRUE(received[0].isMainThread);
    EXPECT_EQ("From a worker", received[1].message);
    EXPECT_EQ(kLogTypeException, received[1].type);
    EXPECT_FALSE(received[1].isMainThread);
    // All four records reach the console; the one with forwarding off and the one after
    // unregistering are merely missing from the listener's list.
    EXPECT_EQ(4u, m_Console.Take().size());
}

// The flag follows whichever thread last called SetLogMainThread, not the thread that started the
// process.
TEST_F(LogTest, SetLogMainThreadMovesTheMainThreadFlag)
{
    std::vector<ReceivedRecord> received;
    RegisterLogCallback(RecordingListener, &received);
    std::thread(
        []
        {
            SetLogMainThread();
            EmitLog("Worker is main now", kLogModeLog, "Foo.cpp", 1);
        })
        .join();
    EmitLog("Test thread is not", kLogModeLog, "Foo.cpp", 2);
    // Takes the role back, which also keeps later tests on this thread from being seen as running
    // on a worker.
    SetLogMainThread();
    EmitLog("Test thread is again", kLogModeLog, "Foo.cpp", 3);
    UnregisterLogCallback(RecordingListener, &received);

    ASSERT_EQ(3u, received.size());
    EXPECT_TRUE(received[0].isMainThread);
    EXPECT_FALSE(received[1].isMainThread);
    EXPECT_TRUE(received[2].isMainThread);
}

TEST_F(LogTest, ConsoleHookConsumesOutputElseStandardOutputGetsIt)
{
    testing::internal::CaptureStdout();
    PrintConsole("%d-%s\n", 3, "consumed");
    EmitLog("consumed record", kLogModeLog, "Foo.cpp", 1);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ((Writes{"3-consumed\n", "consumed record\n"}), m_Console.Take());

    // A hook that declines still sees the text, so the same writes appear both in the capture and
    // on standard output.
    m_Console.consume = false;
    testing::internal::CaptureStdout();
    PrintConsole("%d-%s\n", 4, "declined");
    EmitLog("declined record", kLogModeLog, "Foo.cpp", 1);
    EXPECT_EQ("4-declined\ndeclined record\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ((Writes{"4-declined\n", "declined record\n"}), m_Console.Take());

    // Without a hook function the user data is unused: the text goes to standard output and the
    // capture stays empty.
    SetConsoleHook(nullptr, &m_Console);
    testing::internal::CaptureStdout();
    PrintConsole("%s", "no hook");
    EXPECT_EQ("no hook", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(m_Console.Take().empty());
}

// Stands outside the fixture because LogCapture sets the console hook itself and clears it at the
// end, which would displace the fixture's hook.
TEST(LogCaptureTest, CollectsRecordsAndKeepsTheConsoleQuietUntilTheOutermostCaptureEnds)
{
    SetConsoleHook(nullptr, nullptr);
    testing::internal::CaptureStdout();
    {
        LogCapture outer;
        {
            LogCapture inner;
            EmitLog("Careful", kLogModeScriptingWarning, "Foo.cpp", 1);
            ASSERT_EQ(1u, inner.Records().size());
            EXPECT_EQ(uint32_t(kLogModeScriptingWarning), inner.Records()[0].mode);
            EXPECT_EQ(kLogTypeWarning, inner.Records()[0].type);
        }
        // The inner capture has ended, but the depth only fell from 2 to 1, so the console stays
        // silent and the outer capture goes on collecting.
        std::thread([] { ErrorString("Broken on a worker"); }).join();
        PrintConsole("%s", "still quiet");

        EXPECT_EQ((std::vector<std::string>{"Careful", "Broken on a worker"}), outer.Messages());
        EXPECT_EQ(1u, outer.Count(kLogTypeError));
        EXPECT_EQ(0u, outer.Count(kLogTypeLog));
        EXPECT_TRUE(outer.Contains("on a worker"));
        // PrintConsole writes text without making a record, so listeners never get it.
        EXPECT_FALSE(outer.Contains("still quiet"));
    }
    PrintConsole("%s", "heard");
    EXPECT_EQ("heard", testing::internal::GetCapturedStdout());
}

// Any run of carriage returns and line feeds counts as one break, so empty lines vanish and each
// line is written with a single line feed. Length -1 reads to the terminating null; a larger
// length than the text stops there too. With length 5, "abc\ndef" is cut after the "d" and gives
// "abc" and "d".
TEST_F(LogTest, PrintMultilineToConsoleWritesOneLineAtATime)
{
    const std::string longLine(2000, 'y');
    struct Case
    {
        std::string text;
        int length;
        Writes expected;
    };
    const Case cases[] = {
        {"one\ntwo\n", -1, {"one\n", "two\n"}},
        {"\r\n\nfirst\r\nsecond", -1, {"first\n", "second\n"}},
        {"a\n\n\r\rb", -1, {"a\n", "b\n"}},
        {"abc\ndef", 5, {"abc\n", "d\n"}},
        {"abc\ndef", 0, {}},
        {"abc", 10, {"abc\n"}},
        {"", -1, {}},
        {"\n\r\n", -1, {}},
        {longLine + "\nz", -1, {longLine + "\n", "z\n"}},
    };
    for (const Case& c : cases)
    {
        PrintMultilineToConsole(c.text.c_str(), c.length);
        EXPECT_EQ(c.expected, m_Console.Take()) << "text \"" << c.text.substr(0, 20) << "\" length " << c.length;
    }
    // Null text writes nothing, even with the length left open.
    PrintMultilineToConsole(nullptr, -1);
    EXPECT_TRUE(m_Console.Take().empty());
}

struct ProviderCall
{
    std::string message;
    int32_t errorNumber;
    std::string file;
    int32_t line;
    uint32_t mode;
    int32_t instanceID;
};

// The provider signature has no user data, so calls are kept in globals, and each test that reads
// them must clear them first.
std::vector<ProviderCall> s_ProviderCalls;
std::vector<ProviderCall> s_OtherProviderCalls;

void ScriptProvider(const char* message, std::string* processed, std::string* raw, int32_t errorNumber, std::string* file, int32_t* line,
                    uint32_t mode, int32_t instanceID)
{
    // File and line are both input and output, so they are recorded before being overwritten
    // below.
    s_ProviderCalls.push_back({message, errorNumber, *file, *line, mode, instanceID});
    *processed = "Game.Update ()\n";
    *raw = "raw frames";
    *file = "Game.cs";
    *line = 9;
}

// Leaves its outputs untouched, so the record keeps its own file and line and gets no trace.
void OtherProvider(const char* message, std::string*, std::string*, int32_t errorNumber, std::string* file, int32_t* line, uint32_t mode,
                   int32_t instanceID)
{
    s_OtherProviderCalls.push_back({message, errorNumber, *file, *line, mode, instanceID});
}

// The provider is handed the record's own Foo.cpp and 42, and what it fills in replaces them for
// the console and the listeners alike.
TEST_F(LogTest, ProviderFillsTheTraceOfScriptOnlyRecords)
{
    s_ProviderCalls.clear();
    Seam<ScriptingStackTraceServices>::ScopedOverride scriptingStackTraceServicesSeam(
        ScriptingStackTraceServices{.stackTrace = ScriptProvider});
    SetStackTraceLogType(kLogTypeError, kStackTraceLogScriptOnly);
    std::vector<ReceivedRecord> received;
    RegisterLogCallback(RecordingListener, &received);

    LogRecord record = Record("Script failed", kLogModeError | kLogModeNoFileLine);
    record.errorNumber = 4;
    record.instanceID = 77;
    EmitLogRecord(record);
    UnregisterLogCallback(RecordingListener, &received);

    ASSERT_EQ(1u, s_ProviderCalls.size());
    const ProviderCall& call = s_ProviderCalls[0];
    EXPECT_EQ("Script failed", call.message);
    EXPECT_EQ(4, call.errorNumber);
    EXPECT_EQ("Foo.cpp", call.file);
    EXPECT_EQ(42, call.line);
    EXPECT_EQ(uint32_t(kLogModeError | kLogModeNoFileLine), call.mode);
    EXPECT_EQ(77, call.instanceID);
    EXPECT_EQ(Writes{"Script failed (Error: 4) \nGame.Update ()\n(Filename: Game.cs Line: 9)\n"}, m_Console.Take());
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ("Game.Update ()\n", received[0].processedStackTrace);
    EXPECT_EQ("Game.cs", received[0].file);
    EXPECT_EQ(9, received[0].line);
}

// The provider is asked only under the script-only policy, and even then not when the mode says
// that a trace is supplied or unwanted.
TEST_F(LogTest, ProviderIsAskedOnlyForScriptOnlyRecordsWithoutSuppliedOrSuppressedTrace)
{
    struct Case
    {
        StackTraceLogType policy;
        uint32_t mode;
        bool asked;
    };
    const Case cases[] = {
        {kStackTraceLogScriptOnly, kLogModeError, true},
        {kStackTraceLogNone, kLogModeError, false},
        {kStackTraceLogNone, kLogModeScriptingError, false},
        {kStackTraceLogFull, kLogModeError, false},
        {kStackTraceLogScriptOnly, kLogModeError | kLogModeStackTraceSupplied, false},
        {kStackTraceLogScriptOnly, kLogModeError | kLogModeNoStackTrace, false},
    };
    Seam<ScriptingStackTraceServices>::ScopedOverride scriptingStackTraceServicesSeam(
        ScriptingStackTraceServices{.stackTrace = ScriptProvider});
    for (const Case& c : cases)
    {
        s_ProviderCalls.clear();
        SetStackTraceLogType(kLogTypeError, c.policy);
        EmitLogRecord(Record("Failure", c.mode));
        EXPECT_EQ(c.asked ? 1u : 0u, s_ProviderCalls.size()) << "policy " << c.policy << " mode 0x" << std::hex << c.mode;
    }
    m_Console.Take();
}

TEST_F(LogTest, LastProviderWinsAndNullRemovesIt)
{
    s_ProviderCalls.clear();
    s_OtherProviderCalls.clear();
    SetStackTraceLogType(kLogTypeLog, kStackTraceLogScriptOnly);
    Seam<ScriptingStackTraceServices>::ScopedOverride scriptingStackTraceServicesSeam(
        ScriptingStackTraceServices{.stackTrace = ScriptProvider});
    // Changes the services while the override is active: the provider is looked up for each
    // record, so "first" goes to the new one and "second" to none.
    scriptingStackTraceServicesSeam->stackTrace = OtherProvider;
    EmitLog("first", kLogModeLog, "Foo.cpp", 1);
    scriptingStackTraceServicesSeam->stackTrace = nullptr;
    EmitLog("second", kLogModeLog, "Foo.cpp", 2);
    EXPECT_EQ(0u, s_ProviderCalls.size());
    ASSERT_EQ(1u, s_OtherProviderCalls.size());
    EXPECT_EQ("first", s_OtherProviderCalls[0].message);
    EXPECT_EQ((Writes{"first (Filename: Foo.cpp Line: 1)\n", "second (Filename: Foo.cpp Line: 2)\n"}), m_Console.Take());
}

// Lists the effective policies by log type: error, assert, warning, log, exception, debug. Values
// are 0 none, 1 script only, 2 full.
std::vector<int> Policies()
{
    std::vector<int> policies;
    for (int type = 0; type < kLogTypeCount; ++type)
        policies.push_back(GetStackTraceLogType(type));
    return policies;
}

// Needs one entry for each log type, as the index is not checked.
void PushSettings(const std::vector<int>& settings)
{
    for (int type = 0; type < kLogTypeCount; ++type)
        SetStackTraceLogType(type, settings[type]);
}

TEST_F(LogTest, SettingsSetEffectivePoliciesWithoutOverrides)
{
    PushSettings({0, 0, 2, 1, 1, 1});
    EXPECT_EQ((std::vector<int>{0, 0, 2, 1, 1, 1}), Policies());

    // A type outside 0 to kLogTypeCount - 1 or a policy outside 0 to 2 is ignored and leaves the
    // table as it was.
    SetStackTraceLogType(-1, 2);
    SetStackTraceLogType(kLogTypeCount, 2);
    SetStackTraceLogType(kLogTypeError, 3);
    SetStackTraceLogType(kLogTypeError, -1);
    EXPECT_EQ((std::vector<int>{0, 0, 2, 1, 1, 1}), Policies());
}

// The general option sets every type, then the forced names set theirs to full, so "None" with
// "Log" gives 0 everywhere but 2 at index 3. One entry may name several types separated by commas,
// and unknown names change nothing. Each call replaces the overrides of the call before, as the
// last case shows by getting the plain settings back.
TEST_F(LogTest, CommandLineOverridesWinOverSettings)
{
    struct Case
    {
        const char* stackTraceLogType;
        std::vector<const char*> forceFull;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"Full", {}, {2, 2, 2, 2, 2, 2}},
        {"None", {}, {0, 0, 0, 0, 0, 0}},
        {"ScriptOnly", {}, {1, 1, 1, 1, 1, 1}},
        {nullptr, {"Warning"}, {0, 0, 2, 1, 1, 1}},
        {nullptr, {"Error,Exception"}, {2, 0, 2, 1, 2, 1}},
        {nullptr, {"Assert", "Debug"}, {0, 2, 2, 1, 1, 2}},
        {"None", {"Log"}, {0, 0, 0, 2, 0, 0}},
        {"Verbose", {"Nothing"}, {0, 0, 2, 1, 1, 1}},
        {nullptr, {}, {0, 0, 2, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        ApplyStackTraceCommandLine(c.stackTraceLogType, c.forceFull.data(), static_cast<int>(c.forceFull.size()));
        PushSettings({0, 0, 2, 1, 1, 1});
        EXPECT_EQ(c.expected, Policies()) << (c.stackTraceLogType ? c.stackTraceLogType : "(none)");
    }
}

// Here the settings come first and none follow, so applying the command line must itself change
// the effective policies: all go from 1 to 0, except the forced exception at 2.
TEST_F(LogTest, CommandLineOverridesTakeEffectBeforeSettingsArrive)
{
    PushSettings({1, 1, 1, 1, 1, 1});
    const char* forced[] = {"Exception"};
    ApplyStackTraceCommandLine("None", forced, 1);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 2, 0}), Policies());
}
} // namespace

namespace
{
// An odd value logs an error and returns -1 before the division is reached.
int HalfOf(int value)
{
    CheckOrReturnValue(value % 2 == 0, -1, "HalfOf needs an even value");
    return value / 2;
}
} // namespace

TEST(LogChecks, CheckOrReturnLogsAnErrorAndReturnsTheValue)
{
    LogCapture capture;
    EXPECT_EQ(HalfOf(8), 4);
    // A check that holds leaves no record.
    EXPECT_EQ(capture.Count(), 0u);
    // 7 % 2 is 1, so the check fails and -1 comes back, not the 3 that the division would give.
    EXPECT_EQ(HalfOf(7), -1);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_TRUE(capture.Contains("HalfOf needs an even value"));
    DebugAssert(HalfOf(8) == 4);
}
