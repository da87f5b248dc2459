/*
 * Checks the block that carries a managed method and its arguments, and the scope that attaches a
 * thread to the managed runtime. Calls go to methods of one stub class; a test adds arguments in
 * order, invokes, and reads the typed result, the exception handed back or the captured log. A
 * method that throws gives null or false to the caller, not a C++ exception. A thread stays
 * attached after its scope ends, while the temporary memory ends with the scope.
 */
#include <atomic>
#include <thread>

#include "Host/ManagedRuntime/Box.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

namespace scriptingtest
{
namespace
{
using ScriptingMethodCallTest = ScriptingTest;

// -1 takes the method whatever its parameter count. A missing name only marks the test failed and
// still returns null.
ScriptingMethod CallsMethod(const char* name)
{
    ScriptingMethod method = FindScriptingMethodByArgCount(Calls::StaticClass(), name, -1);
    EXPECT_NE(method, nullptr) << name;
    return method;
}

TEST_F(ScriptingMethodCallTest, AThrowingMethodYieldsNullAndLogsOneExceptionRecord)
{
    LogCapture log;
    ScriptingMethodCall call(CallsMethod("Fail"));
    call.instanceID = 1234;
    ScriptingExceptionRef exception;
    EXPECT_FALSE(call.Invoke(&exception));
    ASSERT_TRUE(exception);
    EXPECT_STREQ(GetScriptingClassName(exception->GetClass()), "InvalidOperationException");
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_EQ(log.entries[0].mode, 0x420100u);
    EXPECT_EQ(log.entries[0].file, "currently not available on kovrun");
    EXPECT_EQ(log.entries[0].line, -1);
    EXPECT_EQ(log.entries[0].instanceID, 1234);
    EXPECT_EQ(log.entries[0].secondText, "InvalidOperationException");

    // Turning logging off silences the record only; the exception is still handed back, and the
    // count stays at 1.
    call.logExceptions = 0;
    EXPECT_FALSE(call.Invoke(&exception));
    EXPECT_TRUE(exception);
    EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(ScriptingMethodCallTest, TypedInvokesReadTheirResultsAndFailSafely)
{
    LogCapture log;
    ScriptingMethodCall yes(CallsMethod("Yes"));
    EXPECT_TRUE(yes.InvokeBool());
    ScriptingMethodCall failBool(CallsMethod("FailBool"));
    EXPECT_FALSE(failBool.InvokeBool());

    ScriptingMethodCall add(CallsMethod("Add3"));
    // Each argument fills its own decimal place, so a lost or repeated one would show in the sum
    // 321.
    add.AddInt(1);
    add.AddInt(20);
    add.AddInt(300);
    EXPECT_EQ(add.InvokeInt(), 321);

    ScriptingMethodCall echo(CallsMethod("Echo"));
    echo.AddStringUTF8("hello");
    EXPECT_EQ(Utf8(echo.InvokeString().Get()), "hello");
}

TEST_F(ScriptingMethodCallTest, HasValidMethodReportsANullMethodOnEveryCall)
{
    LogCapture log;
    ScriptingMethodCall call;
    call.InitForClassMethodByName(Calls::StaticClass(), "NoSuchMethod");
    EXPECT_FALSE(call.HasValidMethod());
    // InvokeIfValid makes the check again for itself, hence two records for one missing method.
    EXPECT_FALSE(call.InvokeIfValid());
    ASSERT_EQ(log.entries.size(), 2u);
    for (const LogCapture::Entry& entry : log.entries)
    {
        EXPECT_EQ(entry.message, "Failed to call function because it was null");
        EXPECT_EQ(entry.line, 87);
        EXPECT_EQ(entry.mode, 0x1u);
        EXPECT_EQ(entry.file, "");
    }

    ScriptingMethodCall counted(CallsMethod("Subtract"));
    counted.AddInt(5);
    // One argument for a two-parameter method is not valid. After two more there is one too many;
    // the trim drops the 99, and 5 - 2 gives 3.
    EXPECT_FALSE(counted.HasValidMethod());
    counted.AddInt(2);
    counted.AddInt(99);
    counted.TrimArgumentsToParameters();
    EXPECT_TRUE(counted.HasValidMethod());
    EXPECT_EQ(managed::Unbox<int32_t>(counted.InvokeIfValid().Get()), 3);
}

TEST_F(ScriptingMethodCallTest, ACopiedBlockPassesItsOwnValues)
{
    ScriptingMethodCall original(CallsMethod("Subtract"));
    original.AddInt(10);
    original.AddInt(4);
    ScriptingMethodCall copy(original);
    // If the copy still pointed into the original, it would compute 100 - 4 = 96 instead of 6.
    original.values[0] = 100;
    EXPECT_EQ(copy.InvokeInt(), 6);
    EXPECT_EQ(copy.arguments[0], static_cast<void*>(&copy.values[0]));

    ScriptingMethodCall assigned(CallsMethod("Subtract"));
    assigned = copy;
    copy.values[1] = 0;
    EXPECT_EQ(assigned.InvokeInt(), 6);
    // Assigned to itself through a second name.
    const ScriptingMethodCall& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.InvokeInt(), 6);
}

TEST_F(ScriptingMethodCallTest, AThirteenthArgumentIsRefusedAndTheCountStaysAtTwelve)
{
#if VELTO_ASSERTIONS
    GTEST_SKIP() << "debug builds assert instead (ScriptingMethodCallDeathTests)";
#else
    LogCapture log;
    ScriptingArguments arguments;
    for (int i = 0; i < kMaxScriptingArguments; ++i)
        arguments.AddInt(i);
    // Both kinds of add are refused at the limit, and each logs once.
    arguments.AddInt(12);
    arguments.AddStringUTF8("thirteen");
    EXPECT_EQ(arguments.count, kMaxScriptingArguments);
    EXPECT_EQ(log.entries.size(), 2u);
#endif
}

TEST_F(ScriptingMethodCallTest, AForeignThreadIsAttachedOnceAndStaysAttached)
{
    {
        ScriptingThreadAttachScope scope(GetScriptingDomain());
        EXPECT_TRUE(IsScriptingThreadAttached());
        EXPECT_NE(ManagedTempMemScope::GetCurrent(), nullptr) << "managed calls get temporary memory";
    }
    EXPECT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
    // Filled in on the foreign thread and checked after the join.
    bool attachedInside = false;
    bool attachedAfterSecond = false;
    bool scopedInside = false;
    std::thread foreign(
        [&]
        {
            {
                ScriptingThreadAttachScope first(GetScriptingDomain());
                attachedInside = IsScriptingThreadAttached();
                scopedInside = ManagedTempMemScope::GetCurrent() != nullptr;
            }
            {
                ScriptingThreadAttachScope second(GetScriptingDomain());
            }
            attachedAfterSecond = IsScriptingThreadAttached();
            // Neither scope detaches the thread, so it is done by hand before the thread ends.
            managed::DetachThread();
        });
    foreign.join();
    EXPECT_TRUE(attachedInside);
    EXPECT_TRUE(scopedInside);
    EXPECT_TRUE(attachedAfterSecond);
}
} // namespace
} // namespace scriptingtest
