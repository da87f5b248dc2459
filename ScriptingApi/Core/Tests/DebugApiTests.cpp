/*
 * Drives the scripting log API and checks what reaches the native log, the console hook or the
 * caller. Most tests let a DebugRecordedLog listen while managed calls pass through Debug, its
 * default logger or the log handler, then compare the copied records. The default logger, the
 * assertion throw switch, the console hook and the console's writer outlive a single test, so
 * changes to them are undone in TearDown or in the test's own last lines.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/ClassLibrary/Console.h"
#include "Host/ManagedRuntime/ClassLibrary/Formattable.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Logging/Scripting/Debug.bindings.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"
#include "ScriptingApi/Core/VeltoException.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
namespace ve = VeltoEngine;

struct SeenRecord
{
    std::string message;
    std::string stackTrace;
    std::string file;
    int32_t line;
    uint32_t mode;
    int32_t instanceID;
    int32_t errorNumber;
    LogType type;
};

// Every record the log hands its listeners while it lives.
class DebugRecordedLog
{
public:
    DebugRecordedLog() { RegisterLogCallback(&Record, this); }
    ~DebugRecordedLog() { UnregisterLogCallback(&Record, this); }
    // The log holds this object's address. A copy would have no registration of its own, yet its
    // destructor would try to remove one.
    DebugRecordedLog(const DebugRecordedLog&) = delete;
    DebugRecordedLog& operator=(const DebugRecordedLog&) = delete;

    std::vector<SeenRecord> records;

private:
    static void Record(void* userData, const LogRecord& record, LogType type, bool)
    {
        // Fills SeenRecord by position, so this order must follow its field order. instanceID and
        // errorNumber share a type and would swap without a compile error.
        static_cast<DebugRecordedLog*>(userData)->records.push_back(
            {record.message, record.processedStackTrace, record.file, record.line, record.mode, record.instanceID, record.errorNumber, type});
    }
};

std::vector<std::string>& ConsoleWrites()
{
    static std::vector<std::string> s_Writes;
    return s_Writes;
}

bool CaptureConsoleWrite(void*, const char* format, va_list args)
{
    char buffer[512];
    // Expanding the format here makes the stored text show whether input came in as an argument or
    // as the format itself. Text beyond 511 characters is cut.
    vsnprintf(buffer, sizeof(buffer), format, args);
    ConsoleWrites().push_back(buffer);
    return true;
}

Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text);
}

// A message object that reports the provider it was formatted with.
class ProviderReporter final : public managed::Object, public managed::IFormattable
{
    MANAGED_CLASS(ProviderReporter, managed::Object)

public:
    Ref<managed::String> ToString(managed::String* format, managed::IFormatProvider* provider) override
    {
        // The provider's identity isn't compared: a null format with any non-null provider gives
        // the first text.
        return Text(format == nullptr && provider != nullptr ? "formattable, invariant" : "formattable, other");
    }
    Ref<managed::String> ToString() override { return Text("plain"); }
};

void ProviderReporter::Describe(managed::ClassBuilder<ProviderReporter>& d)
{
    d.Name("DebugApiTests", "ProviderReporter", "DebugApiTests.dll").Implements<managed::IFormattable>();
}
MANAGED_CLASS_DEFINE(ProviderReporter)

class DebugApiTest : public apitest::ScriptingApiTest
{
protected:
    // These settings are static state that later tests share. FiltersByClassAndSwitch ends with
    // the logger disabled and AssertionsLogOrRaise with throwing on; resetting here also covers a
    // test that stops at a failed ASSERT. The logger's handler isn't reset, so a test that
    // replaces it must restore it.
    void TearDown() override
    {
        Ref<ve::ScriptLogger> logger = managed::As<ve::ScriptLogger>(ve::Debug::get_defaultLogger().GetObject());
        logger->set_enabled(true);
        logger->set_filterType(ve::LogType::Log);
        ve::Assert::set_throwOnFailure(false);
        ScriptingApiTest::TearDown();
    }

    static Ref<ve::ScriptLogger> DefaultLogger() { return managed::As<ve::ScriptLogger>(ve::Debug::get_defaultLogger().GetObject()); }
};

TEST_F(DebugApiTest, LogTypesBecomeModeFlagsWithTheBindingsFileAndLine)
{
    // Each expected mode is 0x4000 plus bits for the type, for example 0x4000 + 0x200 = 0x4200 for
    // type 2. Types 1 and 7 give the same mode.
    const struct
    {
        int32_t logType;
        uint32_t mode;
    } cases[] = {{0, 0x4100}, {1, 0x204000}, {2, 0x4200}, {3, 0x4400}, {4, 0x24000}, {7, 0x204000}};
    for (const auto& c : cases)
    {
        DebugRecordedLog log;
        ve::DebugLogHandler::Internal_Log(static_cast<ve::LogType>(c.logType), Text("typed").Get(), nullptr);
        ASSERT_EQ(log.records.size(), 1u) << c.logType;
        EXPECT_EQ(log.records[0].mode, c.mode) << c.logType;
        EXPECT_EQ(log.records[0].file, "./Runtime/Export/Debug.bindings");
        EXPECT_EQ(log.records[0].line, 45);
        EXPECT_EQ(log.records[0].errorNumber, 0);
    }

    DebugRecordedLog log;
    ve::Debug::Log(Text("x").Get());
    // Null takes two routes. Debug::Log turns it into the logger's null text, while a null handed
    // straight to Internal_Log arrives as an empty message, so the substitution happens before the
    // handler.
    ve::Debug::Log(nullptr);
    ve::DebugLogHandler::Internal_Log(ve::LogType::Log, nullptr, nullptr);
    ASSERT_EQ(log.records.size(), 3u);
    EXPECT_EQ(log.records[0].message, "x");
    EXPECT_EQ(log.records[0].type, kLogTypeLog);
    EXPECT_EQ(log.records[1].message, ve::ScriptLogger::kNullMessageText);
    EXPECT_EQ(log.records[2].message, "");
}

TEST_F(DebugApiTest, ContextInstanceIDOnlyOnTheMainThreadWhileTheObjectLives)
{
    GameObject& gameObject = MakeGameObject("Context");
    Ref<ve::Object> shell = ShellOf(&gameObject);
    DebugRecordedLog log;
    ve::Debug::LogWarningWithContext(Text("main").Get(), shell.Get());
    // Joined at once because the recorder's vector has no lock and the object must still live
    // during the call. The zero instance ID is then due to the thread, not to destruction.
    std::thread(
        [&]
        {
            managed::ThreadAttachScope attach;
            ve::Debug::LogErrorWithContext(Text("worker").Get(), shell.Get());
        })
        .join();
    // The managed shell outlives its native object, so the next call passes a non-null context
    // whose object is gone. The message is still logged, with instance ID 0.
    DestroyObjectImmediate(&gameObject);
    ve::Debug::LogErrorWithContext(Text("destroyed").Get(), shell.Get());

    ASSERT_EQ(log.records.size(), 3u);
    EXPECT_NE(log.records[0].instanceID, 0);
    EXPECT_EQ(log.records[1].message, "worker");
    EXPECT_EQ(log.records[1].instanceID, 0);
    EXPECT_EQ(log.records[2].instanceID, 0);
}

TEST_F(DebugApiTest, FiltersByClassAndSwitch)
{
    Ref<ve::ScriptLogger> logger = DefaultLogger();
    Ref<managed::Exception> exception = managed::CreateException<managed::InvalidOperationException>("boom");
    auto logEveryKind = [&]
    {
        DebugRecordedLog log;
        ve::Debug::Log(Text("log").Get());
        ve::Debug::LogWarning(Text("warning").Get());
        ve::Debug::LogError(Text("error").Get());
        ve::Debug::LogAssertion(Text("assert").Get());
        logger->Log(ve::LogType::Exception, Text("exception").Get());
        ve::Debug::LogException(exception.Get());
        std::string seen;
        // An exception record that contains "boom" is shortened to "thrown". The plain "exception"
        // text has the same type but lacks that word, so the two routes stay apart in the result.
        for (const SeenRecord& record : log.records)
            seen += (seen.empty() ? "" : ",") + (record.type == kLogTypeException && record.message.find("boom") != std::string::npos
                                                     ? std::string("thrown")
                                                     : record.message);
        return seen;
    };
    EXPECT_EQ(logEveryKind(), "log,warning,error,assert,exception,thrown");
    logger->set_filterType(ve::LogType::Warning);
    EXPECT_EQ(logEveryKind(), "warning,error,assert,exception,thrown");
    logger->set_filterType(ve::LogType::Exception);
    EXPECT_EQ(logEveryKind(), "exception,thrown");
    // The filter is opened again first, so the empty result below comes from the switch alone.
    logger->set_filterType(ve::LogType::Log);
    logger->set_enabled(false);
    EXPECT_EQ(logEveryKind(), "");
}

TEST_F(DebugApiTest, MessagesFormatInTheInvariantCulture)
{
    DebugRecordedLog log;
    ve::Debug::Log(managed::Box(1.5f).Get());
    ve::Debug::Log(managed::New<ProviderReporter>().Get());
    ASSERT_EQ(log.records.size(), 2u);
    EXPECT_EQ(log.records[0].message, "1.5");
    EXPECT_EQ(log.records[1].message, "formattable, invariant");

    // rfind from position 0 can match only at the start, so a result of 0 means "begins with". The
    // rest of the exception's text is left unchecked.
    EXPECT_EQ(CallAndCatch([] { managed::New<ve::DebugLogHandler>()->LogException(nullptr, nullptr); }).rfind("System.ArgumentNullException", 0), 0u);
    DefaultLogger()->set_handler(nullptr);
    EXPECT_EQ(CallAndCatch([] { ve::Debug::Log(Text("lost").Get()); }).rfind("System.NullReferenceException", 0), 0u);
    // TearDown leaves the handler alone, so a fresh one goes in here. The EXPECT above lets the
    // test get this far even when it fails.
    DefaultLogger()->set_handler(managed::New<ve::DebugLogHandler>().Get());
}

TEST_F(DebugApiTest, AssertionsLogOrRaise)
{
    {
        DebugRecordedLog log;
        ve::Assert::Fail(Text("failed").Get(), nullptr);
        // A null message is replaced by the default failure text, and the user's own text goes on
        // the line above it.
        ve::Assert::Fail(nullptr, Text("mine").Get());
        ve::Assert::AreEqualInt(3, 3);
        ve::Assert::AreEqualInt(3, 4);
        ASSERT_EQ(log.records.size(), 3u);
        for (const SeenRecord& record : log.records)
            EXPECT_EQ(record.type, kLogTypeAssert);
        EXPECT_EQ(log.records[0].message, "failed");
        EXPECT_EQ(log.records[1].message, std::string("mine\n") + ve::Assert::kDefaultFailureText);
        // The second argument is printed first: AreEqualInt(3, 4) reads "4 == 3".
        EXPECT_NE(log.records[2].message.find("4 == 3"), std::string::npos) << log.records[2].message;
    }

    ve::Assert::set_throwOnFailure(true);
    DebugRecordedLog log;
    // A raised failure puts its own text first and the user's message second, the reverse of the
    // logged order, and leaves no record.
    EXPECT_EQ(CallAndCatch([] { ve::Assert::Fail(Text("failed").Get(), Text("mine").Get()); }), "VeltoEngine.AssertionFailedException: failed\nmine");
    EXPECT_TRUE(log.records.empty());

    Ref<ve::VeltoException> engineError = managed::New<ve::VeltoException>();
    // The constant is too large for a signed 32-bit value, so the cast yields the negative number
    // to compare, -2147467261.
    EXPECT_EQ(engineError->GetHResult(), static_cast<int32_t>(0x80004003));
    EXPECT_EQ(managed::String::ToUTF8(engineError->GetMessage().Get()), ve::VeltoException::kDefaultMessage);
}

TEST_F(DebugApiTest, ConsoleWritesReachTheEngineConsoleAsWritten)
{
    Ref<managed::TextWriter> original = managed::Console::GetOut();
    ConsoleWrites().clear();
    SetConsoleHook(&CaptureConsoleWrite, nullptr);
    // Used as the format, a bare "%s" would make the hook's vsnprintf read an argument that isn't
    // there. Its unchanged arrival shows that the text travels as an argument.
    VeltoLogWriter_WriteStringToVeltoLogImpl(Text("%s").Get());
    ve::ClassLibraryInitializer::Init();
    managed::Console::Write(Text("written").Get());
    // The null write leaves no entry, so five writes give four captured texts. WriteLine's text
    // and line break arrive together as one.
    managed::Console::Write(static_cast<managed::String*>(nullptr));
    managed::Console::GetOut()->Write(u'c');
    managed::Console::WriteLine(Text("line").Get());
    SetConsoleHook(nullptr, nullptr);
    managed::Console::SetOut(original.Get());
    EXPECT_EQ(ConsoleWrites(), (std::vector<std::string>{"%s", "written", "c", "line\n"}));
}

TEST_F(DebugApiTest, UnhandledExceptionChainLogsOutermostFirst)
{
    Ref<managed::Exception> innermost = managed::New<managed::Exception>(Text("innermost").Get());
    Ref<managed::Exception> middle = managed::New<managed::Exception>(Text("middle").Get(), innermost.Get());
    Ref<managed::Exception> outer = managed::New<managed::Exception>(Text("outer").Get(), middle.Get());
    DebugRecordedLog log;
    ve::UnhandledExceptionHandler::PrintException(nullptr, outer.Get());
    // One record per link, outermost first: each names the innermost
    // exception's message and, under it, a rethrow line for every link from
    // its own outwards.
    ASSERT_EQ(log.records.size(), 3u);
    const char* order[] = {"outer", "middle", "innermost"};
    for (int i = 0; i < 3; ++i)
    {
        const SeenRecord& record = log.records[i];
        EXPECT_EQ(record.type, kLogTypeException);
        EXPECT_EQ(record.message, "System.Exception: innermost");
        // Looks for the rethrow lines of outer and middle. With link >= i, record 0 must have
        // both, record 1 the one for middle alone, and record 2 neither.
        for (int link = 0; link < 2; ++link)
            EXPECT_EQ(record.stackTrace.find(std::string("Rethrow as System.Exception: ") + order[link]) != std::string::npos, link >= i)
                << i << ": " << record.stackTrace;
    }

    // Off the main thread the native side returns.
    std::thread(
        []
        {
            managed::ThreadAttachScope attach;
            // No expectation follows: the check is that this call returns and the join completes.
            ve::UnhandledExceptionHandler::iOSNativeUnhandledExceptionHandler(Text("T").Get(), nullptr, nullptr);
        })
        .join();
}

TEST_F(DebugApiTest, ApiMessagesAndPrintReachTheLog)
{
    GameObject& gameObject = MakeGameObject("Context");
    Ref<ve::Object> shell = ShellOf(&gameObject);
    DebugRecordedLog log;
    ve::LogFromApi(ve::ApiLogKind::Warning, "api warning", shell.Get());
    ve::LogFromApi(ve::ApiLogKind::Error, "api error", nullptr);
    ve::MonoBehaviour::PrintToLog(managed::Box(7).Get());
    ASSERT_EQ(log.records.size(), 3u);
    // The API kinds and print share modes with log types 2, 0 and 3 of the first test's table.
    EXPECT_EQ(log.records[0].mode, 0x4200u);
    EXPECT_EQ(log.records[0].instanceID, gameObject.GetInstanceID());
    EXPECT_EQ(log.records[1].mode, 0x4100u);
    EXPECT_EQ(log.records[2].message, "7");
    EXPECT_EQ(log.records[2].mode, 0x4400u);
}
} // namespace
