/*
 * Covers how script call stacks and exceptions are turned into text, from hand-built frames up to
 * messages arriving in the engine log. Two small managed classes supply real methods that frame
 * scopes push on the recorded stack, and log callbacks copy what arrives into vectors owned by the
 * tests. The project folder and the stack trace provider are global state, so the fixture and a
 * local scope object reset them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Mono/ScriptMethodCallByName.h"
#include "Runtime/Scripting/ScriptingStackTrace.h"
#include "ScriptingApi/Core/StackTraceUtility.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using managed::Ref;
using VeltoEngine::StackTraceUtility;

// A null reference becomes "(null)", so a text that was not written can be told from an empty one
// in a failed comparison.
std::string Utf8(const Ref<managed::String>& text)
{
    return text ? managed::String::ToUTF8(text.Get()).c_str() : "(null)";
}

// Builds an exception without throwing it. Its trace is set by hand, which makes the expected text
// independent of where the test runs; a null message is passed on as null and not as an empty
// string.
Ref<managed::Exception> Raised(const char* message, const char* trace, managed::Exception* inner = nullptr)
{
    Ref<managed::Exception> exception = managed::New<managed::InvalidOperationException>(
        message != nullptr ? managed::String::Create(message).Get() : nullptr, inner);
    exception->SetStackTrace(managed::String::Create(trace).Get());
    return exception;
}

class StackTraceUtilityTest : public apitest::ScriptingApiTest
{
protected:
    void TearDown() override
    {
        // The folder is static state of the utility, so it would otherwise shorten file paths in
        // later tests.
        StackTraceUtility::SetProjectFolder(nullptr);
        ScriptingApiTest::TearDown();
    }
};

TEST_F(StackTraceUtilityTest, FramesNameTypeMethodAndParametersAndFilesRelativeToTheProject)
{
    StackTraceUtility::SetProjectFolder(managed::String::Create("C:\\Work\\Poses\\").Get());
    // The folder is stored with forward slashes, the form the frames' files use, so that the
    // prefix can match.
    EXPECT_EQ(StackTraceUtility::GetProjectFolder(), "C:/Work/Poses/");
    StackTraceUtility::Frame global;
    global.typeName = "Walker";
    global.methodName = "Step";
    global.parameterTypes = {"System.Single", "System.Int32"};
    global.file = "C:/Work/Poses/Assets/Walker.cs";
    global.line = 12;
    StackTraceUtility::Frame logging;
    logging.typeNamespace = "VeltoEngine";
    logging.typeName = "Debug";
    logging.methodName = "Log";
    logging.parameterTypes = {"System.Object"};
    // This frame has a file inside the project but sets no line, and its expected text carries no
    // "(at ...)" part.
    logging.file = "C:/Work/Poses/Debug.cs";
    StackTraceUtility::Frame outside = global;
    outside.typeNamespace = "Game";
    outside.file = "/elsewhere/Walker.cs";
    StackTraceUtility::Frame noMethod;
    // A frame without a method yields no output at all, not even an empty line.
    noMethod.hasMethod = false;
    EXPECT_EQ(StackTraceUtility::ExtractFormattedStackTrace({logging, global, noMethod, outside}),
              "VeltoEngine.Debug:Log(System.Object)\n"
              "Walker:Step(System.Single, System.Int32) (at Assets/Walker.cs:12)\n"
              "Game.Walker:Step(System.Single, System.Int32) (at /elsewhere/Walker.cs:12)\n");
}

// Scripts whose methods stand on the recorded stack: one in the global
// namespace, one in a namespace.
class GlobalWalker final : public managed::Object
{
    MANAGED_CLASS(GlobalWalker, managed::Object)

public:
    static void Step(float, int32_t) {}
};

void GlobalWalker::Describe(managed::ClassBuilder<GlobalWalker>& d)
{
    d.Name("", "GlobalWalker", apitest::kApiTestAssembly);
    // The parameter names given here do not show up in a trace; the expected text lists the types.
    d.Method<&GlobalWalker::Step>("Step", managed::kMethodPublic | managed::kMethodStatic).Params({"length", "count"});
}
MANAGED_CLASS_DEFINE(GlobalWalker)

class PoseDirector final : public managed::Object
{
    MANAGED_CLASS(PoseDirector, managed::Object)

public:
    static void Direct() {}
};

void PoseDirector::Describe(managed::ClassBuilder<PoseDirector>& d)
{
    d.Name("Game", "PoseDirector", apitest::kApiTestAssembly);
    d.Method<&PoseDirector::Direct>("Direct", managed::kMethodPublic | managed::kMethodStatic);
}
MANAGED_CLASS_DEFINE(PoseDirector)

const managed::Method* UtilityMethod(const char* name)
{
    return StackTraceUtility::StaticClass()->FindMethod(name);
}

TEST_F(StackTraceUtilityTest, TheCurrentStackIsTheRecordedFramesWithoutTheUtilitysOwn)
{
    // Each scope records a frame until it is destroyed. The director is entered first, so it is
    // the outer caller and comes last in the expected text.
    managed::ManagedFrameScope director(PoseDirector::StaticClass()->FindMethod("Direct"));
    managed::ManagedFrameScope walker(GlobalWalker::StaticClass()->FindMethod("Step"));
    // Recorded frames show parameter types without their namespace, whereas the hand-built frames
    // above print the strings they were given, such as "System.Single".
    const std::string expected = "GlobalWalker:Step(Single, Int32)\nGame.PoseDirector:Direct()\n";

    // Called by the engine (its frame recorded) and straight from a script alike.
    Ref<managed::Exception> exception;
    Ref<managed::Object> called = managed::Invoke(UtilityMethod("ExtractStackTrace"), nullptr, nullptr, &exception);
    ASSERT_FALSE(exception);
    EXPECT_EQ(Utf8(Ref<managed::String>::FromObject(called.Get())), expected);
    EXPECT_EQ(Utf8(StackTraceUtility::ExtractStackTrace()), expected);
    // Skipping one frame drops the innermost one, GlobalWalker, and leaves the director alone.
    EXPECT_EQ(StackTraceUtility::ExtractFormattedStackTrace(*managed::New<managed::StackTrace>(1)), "Game.PoseDirector:Direct()\n");

    // The exception text ends with the same current stack.
    Ref<managed::Exception> raised = Raised("failed", "Game.A:Run()");
    Ref<managed::String> message;
    Ref<managed::String> trace;
    // The exception is passed as the object pointer itself, while the two output texts are passed
    // as the addresses of the references to be filled.
    void* args[] = {raised.Get(), &message, &trace};
    managed::Invoke(UtilityMethod("ExtractStringFromExceptionInternal"), nullptr, args, &exception);
    ASSERT_FALSE(exception);
    // The exception's own trace comes first, closed by a line break, and the two recorded frames
    // follow.
    EXPECT_EQ(Utf8(trace), "Game.A:Run()\n" + expected);
}

struct LoggedMessage
{
    std::string message;
    std::string stackTrace;
    std::string rawStackTrace;
};

// The user data is the vector given at registration. Other log types are ignored, so unrelated
// warnings or errors do not change the count a test expects.
void RecordMessage(void* userData, const LogRecord& record, LogType type, bool)
{
    if (type == kLogTypeLog)
        static_cast<std::vector<LoggedMessage>*>(userData)->push_back({record.message, record.processedStackTrace, record.rawStackTrace});
}

TEST_F(StackTraceUtilityTest, AScriptsLogMessageCarriesTheScriptsFrames)
{
    // The provider the script manager installs once the assemblies are loaded.
    struct ProviderScope
    {
        ProviderScope() { SetScriptingStackTraceProvider(&ProvideScriptingStackTrace); }
        ~ProviderScope() { SetScriptingStackTraceProvider(nullptr); }
    } provider;
    std::vector<LoggedMessage> logged;
    RegisterLogCallback(&RecordMessage, &logged);
    {
        // The inner block ends this frame before the second message is logged, which is what makes
        // that message come from outside managed code.
        managed::ManagedFrameScope director(PoseDirector::StaticClass()->FindMethod("Direct"));
        VeltoEngine::Debug::Log(managed::String::Create("posed").Get());
    }
    VeltoEngine::Debug::Log(managed::String::Create("outside").Get());
    // The callback holds a pointer to the local vector, so it has to be removed before the vector
    // goes out of scope.
    UnregisterLogCallback(&RecordMessage, &logged);

    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].message, "posed");
    EXPECT_EQ(logged[0].rawStackTrace, "Game.PoseDirector:Direct()\n");
    EXPECT_EQ(logged[0].stackTrace, "Game.PoseDirector:Direct()\n");
    // Outside every managed call there is no stack to show.
    EXPECT_EQ(logged[1].rawStackTrace, "");
    EXPECT_EQ(logged[1].stackTrace, "");
}

TEST_F(StackTraceUtilityTest, AnExceptionGivesItsTypeMessageAndTraceThenTheInnerWalk)
{
    Ref<managed::String> message;
    Ref<managed::String> trace;
    StackTraceUtility::ExtractStringFromExceptionInternal(Raised("", "Game.A:Run()").Get(), message, trace);
    // With an empty message the class name stands alone, without a trailing colon.
    EXPECT_EQ(Utf8(message), "System.InvalidOperationException");
    EXPECT_EQ(Utf8(trace), "Game.A:Run()\n");

    Ref<managed::Exception> innermost = Raised("deepest", "Game.C:Run()");
    Ref<managed::Exception> middle = Raised("middle", "Game.B:Run()", innermost.Get());
    Ref<managed::Exception> outer = Raised("outer", "Game.A:Run()", middle.Get());
    StackTraceUtility::ExtractStringFromExceptionInternal(outer.Get(), message, trace);
    // The reported message is that of the innermost exception. The outer ones appear in the trace
    // only: the walk prints the deepest trace first, then a "Rethrow as" line ahead of the trace
    // of each exception wrapped around it.
    EXPECT_EQ(Utf8(message), "System.InvalidOperationException: deepest");
    EXPECT_EQ(Utf8(trace), "Game.C:Run()\n"
                           "Rethrow as System.InvalidOperationException: middle\n"
                           "Game.B:Run()\n"
                           "Rethrow as System.InvalidOperationException: outer\n"
                           "Game.A:Run()\n");
}

TEST_F(StackTraceUtilityTest, NullAndNonExceptionsRaiseAndWriteNothing)
{
    Ref<managed::String> message;
    Ref<managed::String> trace;
    Ref<managed::String> notAnException = managed::String::Create("text");
    for (managed::Object* argument : {static_cast<managed::Object*>(nullptr), static_cast<managed::Object*>(notAnException.Get())})
    {
        const std::string raised = CallAndCatch([&] { StackTraceUtility::ExtractStringFromExceptionInternal(argument, message, trace); });
        // The first 24 characters are exactly the length of "System.ArgumentException". This pins
        // the class, since "System.ArgumentNullException" would differ within that range, and
        // leaves the rest of the message free.
        EXPECT_EQ(raised.substr(0, 24), "System.ArgumentException") << raised;
        EXPECT_FALSE(message);
        EXPECT_FALSE(trace);
    }
}

struct LoggedException
{
    std::string message;
    std::string exceptionClass;
    std::string stackTrace;
    std::string rawStackTrace;
    int32_t instanceID;
};

void RecordException(void* userData, const LogRecord& record, LogType type, bool)
{
    // For exceptions the record's second text is kept as the class name, next to the instance ID
    // of the object the log entry belongs to.
    if (type == kLogTypeException)
        static_cast<std::vector<LoggedException>*>(userData)->push_back(
            {record.message, record.secondText, record.processedStackTrace, record.rawStackTrace, record.instanceID});
}

TEST_F(StackTraceUtilityTest, AScriptsExceptionReachesTheLogWithTheUtilitysText)
{
    GameObject& gameObject = MakeGameObject("Poser");
    MonoBehaviour& behaviour = AddScript(gameObject, apitest::PoseScript::StaticClass());
    std::vector<LoggedException> logged;
    RegisterLogCallback(&RecordException, &logged);
    // The exception does not escape to the caller: it is logged and the call returns false.
    const bool called = CallMethodByName(behaviour, behaviour.GetInstance().Get(), "Pose");
    UnregisterLogCallback(&RecordException, &logged);

    EXPECT_FALSE(called) << "the call raised";
    ASSERT_EQ(logged.size(), 1u);
    // Message and class come from different exceptions: the message is that of the inner cause,
    // the class is that of the wrapper and has no namespace.
    EXPECT_EQ(logged[0].message, "System.ArgumentException: no such joint");
    EXPECT_EQ(logged[0].exceptionClass, "InvalidOperationException");
    // The cause was made, never raised: its trace is empty. The wrapper was
    // raised in the script's frame, which the engine's call recorded; the
    // current stack is empty once the utility's own frame is skipped (the
    // engine called it from outside every managed call), and the log drops
    // the empty lines.
    EXPECT_EQ(logged[0].rawStackTrace, "\nRethrow as System.InvalidOperationException: could not pose\nGame.PoseScript:Pose()\n");
    EXPECT_EQ(logged[0].stackTrace, "Rethrow as System.InvalidOperationException: could not pose\nGame.PoseScript:Pose()\n");
    EXPECT_EQ(logged[0].instanceID, behaviour.GetInstanceID());
}

TEST_F(StackTraceUtilityTest, TheClockHoldsTheUnixEpochAndReadsLocalTime)
{
    const managed::DateTime epoch = VeltoEngine::SystemClock::GetEpoch();
    // Ticks are 100-nanosecond steps from the start of year 1. The 719162 days up to 1 January
    // 1970, at 864000000000 ticks a day, give this number.
    EXPECT_EQ(epoch.get_Ticks(), 621355968000000000);
    EXPECT_EQ(epoch.get_Kind(), managed::DateTimeKind::Utc);
    const managed::DateTime now = VeltoEngine::SystemClock::get_now();
    EXPECT_EQ(now.get_Kind(), managed::DateTimeKind::Local);
    EXPECT_GT(now.get_Ticks(), epoch.get_Ticks());
}
} // namespace
