/*
 * Checks the call records a thread keeps while managed methods run, and the stack traces read from
 * them. Small script classes call one another through Invoke, CallMethodThunk and delegates; the
 * innermost method either returns a StackTrace's text, notes it in a static, or raises. The tests
 * compare that text exactly, so a frame left over from an earlier call would show up, and they
 * check that the call depth is back at 0 afterwards. The last test runs the same calls through
 * Invoke and through NoArgumentCaller and expects equal outcomes.
 */
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Host/ManagedRuntime/CallStack.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Invoke.h"
#include "Host/ManagedRuntime/StackTrace.h"
#include "Host/ManagedRuntime/Tests/ManagedTestSupport.h"

using namespace managed;

namespace managedtest
{
namespace
{
std::string StackText(const Ref<String>& text)
{
    // A missing trace reads "(null)", which keeps it apart from an empty one.
    return text ? String::ToUTF8(text.Get()).c_str() : "(null)";
}

// Two scripts: the caller reaches the callee through the runtime's call
// paths, as scripts do, and the callee reads the stack.
class StackCallee : public Object
{
    MANAGED_CLASS(StackCallee, Object)

public:
    // The arguments are not used. They are there so that the trace line has parameter types to
    // show: "Inner(Int32, String)".
    Ref<String> Inner(int32_t, String*) { return New<StackTrace>()->ToString(); }
    static void Fail() { RaiseInvalidOperationException("deep failure"); }
    static void ReadStack() { s_Read = StackText(New<StackTrace>()->ToString()); }
    // A C++ exception rather than a managed one, for the test that Invoke turns it into a managed
    // exception with a trace.
    static void FailNatively() { throw std::runtime_error("native failure"); }

    // ReadStack returns nothing, so its text travels through this static. Clear it before a call,
    // or an older text may pass for the new one.
    static inline std::string s_Read;
};

void StackCallee::Describe(ClassBuilder<StackCallee>& d)
{
    d.Name("ManagedTests", "StackCallee", kTestAssembly);
    // The names given here do not appear in a trace line, which lists the parameter types.
    d.Method<&StackCallee::Inner>("Inner").Params({"count", "label"});
    d.Method<&StackCallee::Fail>("Fail", kMethodPublic | kMethodStatic);
    d.Method<&StackCallee::ReadStack>("ReadStack", kMethodPublic | kMethodStatic);
    d.Method<&StackCallee::FailNatively>("FailNatively", kMethodPublic | kMethodStatic);
}
MANAGED_CLASS_DEFINE(StackCallee)

class StackCaller : public Object
{
    MANAGED_CLASS(StackCaller, Object)

public:
    Ref<String> CallThroughInvoke()
    {
        Ref<StackCallee> callee = New<StackCallee>();
        int32_t count = 3;
        Ref<String> label = String::Create("x");
        // The integer is passed by its address, the string as the object pointer itself. Both
        // locals must outlive the call.
        void* args[] = {&count, label.Get()};
        Ref<Exception> exception;
        Ref<Object> result = Invoke(StackCallee::StaticClass()->FindMethod("Inner"), callee.Get(), args, &exception);
        return Ref<String>::FromObject(result.Get());
    }
    void CallThroughDelegate()
    {
        Ref<Delegate> call = CreateStaticDelegate(Action<>::StaticClass(), StackCallee::StaticClass()->FindMethod("ReadStack"));
        // The cast relies on the delegate having been created with the class Action<> in the line
        // above.
        static_cast<Action<>*>(call.Get())->Invoke();
    }
    // Raised on the target's own frame.
    void FailOnTarget() { RaiseInvalidOperationException("failure on a target"); }
    // The callee's exception passes through this frame to the caller's Invoke.
    static void FailTwoDeep() { CallMethodThunk(StackCallee::StaticClass()->FindMethod("Fail"), nullptr, nullptr); }
};

void StackCaller::Describe(ClassBuilder<StackCaller>& d)
{
    d.Name("ManagedTests", "StackCaller", kTestAssembly);
    d.Method<&StackCaller::CallThroughInvoke>("CallThroughInvoke");
    d.Method<&StackCaller::CallThroughDelegate>("CallThroughDelegate");
    d.Method<&StackCaller::FailOnTarget>("FailOnTarget");
    // Static, so the tests invoke it without a target.
    d.Method<&StackCaller::FailTwoDeep>("FailTwoDeep", kMethodPublic | kMethodStatic);
}
MANAGED_CLASS_DEFINE(StackCaller)

// A script in the global namespace.
class GlobalScript : public Object
{
    MANAGED_CLASS(GlobalScript, Object)

public:
    static Ref<String> Run() { return New<StackTrace>()->ToString(); }
};

void GlobalScript::Describe(ClassBuilder<GlobalScript>& d)
{
    // With an empty namespace the trace line starts at the class name, without a leading dot:
    // "GlobalScript:Run()".
    d.Name("", "GlobalScript", kTestAssembly);
    d.Method<&GlobalScript::Run>("Run", kMethodPublic | kMethodStatic);
}
MANAGED_CLASS_DEFINE(GlobalScript)

// Calls itself through the runtime down to `remaining` 0, which notes what
// the thread's records hold there and, when asked, raises.
class Recursor : public Object
{
    MANAGED_CLASS(Recursor, Object)

public:
    static void Recurse(int32_t remaining)
    {
        // Starting at 2 makes three calls, with 2, 1 and 0, so n calls need a start of n - 1.
        if (remaining > 0)
        {
            // args holds the address of this local, which stays alive until the nested call has
            // returned.
            int32_t next = remaining - 1;
            void* args[] = {&next};
            CallMethodThunk(StaticClass()->FindMethod("Recurse"), nullptr, args);
            return;
        }
        // Taken in the deepest call, while all the others are still open. The depth counts every
        // call; the other two values stop at the recording limit.
        s_DeepestDepth = GetCallDepth();
        s_DeepestRecorded = GetRecordedFrameCount();
        s_DeepestTraceFrames = New<StackTrace>()->GetFrameCount();
        if (s_RaiseAtBottom)
            RaiseInvalidOperationException("bottom");
    }

    static inline uint32_t s_DeepestDepth = 0;
    static inline uint32_t s_DeepestRecorded = 0;
    static inline int32_t s_DeepestTraceFrames = 0;
    // Stays set between calls, so a test that turns it on must turn it off again.
    static inline bool s_RaiseAtBottom = false;
};

void Recursor::Describe(ClassBuilder<Recursor>& d)
{
    d.Name("ManagedTests", "Recursor", kTestAssembly);
    d.Method<&Recursor::Recurse>("Recurse", kMethodPublic | kMethodStatic).Params({"remaining"});
}
MANAGED_CLASS_DEFINE(Recursor)
} // namespace

class CallStackTest : public ManagedTest
{
};

TEST_F(CallStackTest, AScriptCallingAScriptGivesBothFramesInnermostFirst)
{
    // The exact trace texts below hold only when no frame is open at the start.
    ASSERT_EQ(0u, GetCallDepth());
    Ref<StackCaller> caller = New<StackCaller>();
    Ref<Exception> exception;
    Ref<Object> text = Invoke(StackCaller::StaticClass()->FindMethod("CallThroughInvoke"), caller.Get(), nullptr, &exception);
    ASSERT_FALSE(exception);
    // StackTrace::ToString ends each frame with a newline, the last one too. The trace text of an
    // exception, checked in a later test, has no newline at its end.
    EXPECT_EQ("ManagedTests.StackCallee:Inner(Int32, String)\nManagedTests.StackCaller:CallThroughInvoke()\n",
              StackText(Ref<String>::FromObject(text.Get())));

    // A delegate over a described method records its frame as well.
    StackCallee::s_Read.clear();
    Invoke(StackCaller::StaticClass()->FindMethod("CallThroughDelegate"), caller.Get(), nullptr, &exception);
    ASSERT_FALSE(exception);
    EXPECT_EQ("ManagedTests.StackCallee:ReadStack()\nManagedTests.StackCaller:CallThroughDelegate()\n", StackCallee::s_Read);

    // Every frame is gone once the calls returned; another thread has records of its own.
    EXPECT_EQ(0u, GetCallDepth());
    EXPECT_EQ(0, New<StackTrace>()->GetFrameCount());
    // Opens a frame on this thread without running the method, so that depth 1 here against 0 on
    // the other thread shows the records are separate.
    ManagedFrameScope frame(StackCaller::StaticClass()->FindMethod("CallThroughInvoke"));
    // A value the other thread must overwrite. If it never ran, 99 would fail the check below.
    uint32_t otherDepth = 99;
    std::thread other([&] { otherDepth = GetCallDepth(); });
    // The join comes before otherDepth is read, since the other thread writes it.
    other.join();
    EXPECT_EQ(0u, otherDepth);
    EXPECT_EQ(1u, GetCallDepth());
}

TEST_F(CallStackTest, AFrameViewNamesTheMethodAndItsDeclaringType)
{
    Ref<Exception> exception;
    Ref<Object> text = Invoke(GlobalScript::StaticClass()->FindMethod("Run"), nullptr, nullptr, &exception);
    EXPECT_EQ("GlobalScript:Run()\n", StackText(Ref<String>::FromObject(text.Get())));

    // Two frames opened by hand. The one opened last is the innermost and becomes frame 0 of the
    // trace.
    ManagedFrameScope outer(StackCaller::StaticClass()->FindMethod("CallThroughInvoke"));
    ManagedFrameScope inner(StackCallee::StaticClass()->FindMethod("Inner"));
    Ref<StackTrace> trace = New<StackTrace>();
    ASSERT_EQ(2, trace->GetFrameCount());
    EXPECT_EQ(StackCallee::StaticClass(), trace->GetFrame(0)->GetMethod()->GetClass());
    EXPECT_STREQ("CallThroughInvoke", trace->GetFrame(1)->GetMethod()->GetName());
    EXPECT_FALSE(trace->GetFrame(0)->GetFileName());
    // With two frames the valid indexes are 0 and 1; one past the end and a negative index both
    // give null instead of raising.
    EXPECT_FALSE(trace->GetFrame(2));
    EXPECT_FALSE(trace->GetFrame(-1));
    // Skipping frames drops the innermost ones; skipping more than there are leaves none.
    EXPECT_EQ("ManagedTests.StackCaller:CallThroughInvoke()\n", StackText(New<StackTrace>(1)->ToString()));
    EXPECT_EQ(0, New<StackTrace>(5)->GetFrameCount());
}

TEST_F(CallStackTest, AnExceptionRaisedTwoCallsDeepCarriesBothFrames)
{
    Ref<Exception> exception;
    Invoke(StackCaller::StaticClass()->FindMethod("FailTwoDeep"), nullptr, nullptr, &exception);
    ASSERT_TRUE(exception);
    EXPECT_EQ("ManagedTests.StackCallee:Fail()\nManagedTests.StackCaller:FailTwoDeep()", StackText(exception->GetStackTrace()));
    // The exception left through two open calls, and both frames were taken off on the way.
    EXPECT_EQ(0u, GetCallDepth());

    // A rethrow keeps the trace taken where the exception was first raised.
    EXPECT_EQ("System.InvalidOperationException: deep failure", CatchManaged([&] { Raise(exception); }));
    // No managed call is open during the rethrow, so a trace taken anew there would have lost both
    // lines.
    EXPECT_EQ("ManagedTests.StackCallee:Fail()\nManagedTests.StackCaller:FailTwoDeep()", StackText(exception->GetStackTrace()));

    // A native failure's exception names the call it came out of; a call
    // that never ran (an instance method without a target) records nothing.
    Invoke(StackCallee::StaticClass()->FindMethod("FailNatively"), nullptr, nullptr, &exception);
    ASSERT_TRUE(exception);
    EXPECT_EQ("ManagedTests.StackCallee:FailNatively()", StackText(exception->GetStackTrace()));
    // The arguments fit Inner's parameters, which leaves the missing target as the reason for the
    // exception.
    int32_t count = 1;
    void* args[] = {&count, nullptr};
    Invoke(StackCallee::StaticClass()->FindMethod("Inner"), nullptr, args, &exception);
    ASSERT_TRUE(exception);
    EXPECT_FALSE(exception->GetStackTrace());

    // Raised outside every managed call, an exception has no trace.
    Ref<Exception> outside = CreateException<Exception>("outside");
    CatchManaged([&] { Raise(outside); });
    EXPECT_FALSE(outside->GetStackTrace());
}

TEST_F(CallStackTest, CallsBeyondTheDepthLimitAreCountedButNotRecorded)
{
    // Twenty calls past the limit, so the total depth and the recorded count must differ.
    const int32_t calls = static_cast<int32_t>(kMaxRecordedFrames) + 20;
    // The bottom call, with remaining 0, is one of the calls, hence the - 1.
    int32_t remaining = calls - 1;
    void* args[] = {&remaining};
    Ref<Exception> exception;
    Recursor::s_RaiseAtBottom = false;
    Invoke(Recursor::StaticClass()->FindMethod("Recurse"), nullptr, args, &exception);
    ASSERT_FALSE(exception);
    EXPECT_EQ(static_cast<uint32_t>(calls), Recursor::s_DeepestDepth);
    EXPECT_EQ(kMaxRecordedFrames, Recursor::s_DeepestRecorded);
    EXPECT_EQ(static_cast<int32_t>(kMaxRecordedFrames), Recursor::s_DeepestTraceFrames);
    EXPECT_EQ(0u, GetCallDepth());

    // An exception from below the limit unwinds every frame and keeps the recorded ones.
    Recursor::s_RaiseAtBottom = true;
    remaining = calls - 1;
    Invoke(Recursor::StaticClass()->FindMethod("Recurse"), nullptr, args, &exception);
    // Reset before the assertions, because a failing ASSERT_TRUE leaves the test at once and the
    // flag would stay set.
    Recursor::s_RaiseAtBottom = false;
    ASSERT_TRUE(exception);
    const std::string trace = StackText(exception->GetStackTrace());
    // Starts at 1 because the last line of an exception's trace has no newline: three frames have
    // two newlines.
    size_t lines = 1;
    for (char c : trace)
        lines += c == '\n' ? 1 : 0;
    EXPECT_EQ(kMaxRecordedFrames, lines);
    // A find result of 0 means the trace begins with this line. The frames all name the same
    // method, so the test can count them but not tell which ones were kept.
    EXPECT_EQ(0u, trace.find("ManagedTests.Recursor:Recurse(Int32)\n"));
    EXPECT_EQ(0u, GetCallDepth());
}

// What one call gave: the result's text (a string result, or the trace a
// static reader noted), the exception with its trace, and the call depth
// after it.
struct CallOutcome
{
    std::string result;
    std::string exception;
    std::string trace;
    uint32_t depthAfter;

    // Compares all the members, so a new one is taken into account without a change here. PrintTo
    // has to be extended by hand.
    bool operator==(const CallOutcome&) const = default;
    // GoogleTest finds this function by its name and argument type and prints both outcomes with
    // it when a comparison fails.
    friend void PrintTo(const CallOutcome& outcome, std::ostream* os)
    {
        *os << "result \"" << outcome.result << "\", exception \"" << outcome.exception << "\", trace \"" << outcome.trace
            << "\", depth after " << outcome.depthAfter;
    }
};

// Runs one call and gathers what can be seen of it. The call gets the address of an exception slot
// and returns the result object or null.
template <class Call> CallOutcome Outcome(Call&& call)
{
    StackCallee::s_Read.clear();
    // The slot starts out filled. A call that succeeds without clearing it would show "left in the
    // slot" as its exception and differ from what is expected.
    Ref<Exception> exception = CreateException<Exception>("left in the slot");
    Ref<Object> result = call(&exception);
    CallOutcome outcome;
    // A string result is the text to compare. For a null or other result the text comes from
    // s_Read, which is empty unless ReadStack ran.
    if (result && result->GetClass() == String::StaticClass())
        outcome.result = StackText(Ref<String>::FromObject(result.Get()));
    else
        outcome.result = StackCallee::s_Read;
    if (exception)
    {
        outcome.exception = std::string(exception->GetClass()->GetFullName().c_str()) + ": " +
                            String::ToUTF8(exception->GetMessage().Get()).c_str();
        outcome.trace = StackText(exception->GetStackTrace());
    }
    outcome.depthAfter = GetCallDepth();
    return outcome;
}

// Takes Invoke's outcome as the expected one for each case and asks the forms of NoArgumentCaller
// for the same, first with a fresh caller per call and then with one reused.
TEST_F(CallStackTest, ANoArgumentCallerAnswersAndRecordsAsInvokeDoes)
{
    Ref<StackCaller> caller = New<StackCaller>();
    Ref<StackCallee> callee = New<StackCallee>();
    struct Case
    {
        const char* name;
        const Method* method;
        // A bare pointer; the two Refs at the top keep the targets alive while the table is in
        // use.
        Object* target;
        // The caller may take the checked-target path (a target of the method's class).
        bool checkedTarget;
    };
    // The case without a target is marked true as well: CallOnCheckedTarget is expected to answer
    // a null target as Invoke does. A target of another class is marked false, since that path is
    // for targets of the method's own class.
    const Case cases[] = {
        {"instance method reading a nested call's stack", StackCaller::StaticClass()->FindMethod("CallThroughInvoke"), caller.Get(), true},
        {"instance method reading the stack through a delegate", StackCaller::StaticClass()->FindMethod("CallThroughDelegate"),
         caller.Get(), true},
        {"instance method raising on its target", StackCaller::StaticClass()->FindMethod("FailOnTarget"), caller.Get(), true},
        {"static method reading the stack", StackCallee::StaticClass()->FindMethod("ReadStack"), nullptr, false},
        {"static method returning the stack", GlobalScript::StaticClass()->FindMethod("Run"), nullptr, false},
        {"managed exception two calls deep", StackCaller::StaticClass()->FindMethod("FailTwoDeep"), nullptr, false},
        {"native exception", StackCallee::StaticClass()->FindMethod("FailNatively"), nullptr, false},
        {"instance method without a target", StackCaller::StaticClass()->FindMethod("CallThroughInvoke"), nullptr, true},
        {"target of another class", StackCaller::StaticClass()->FindMethod("CallThroughInvoke"), callee.Get(), false},
        {"no method", nullptr, caller.Get(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0u, GetCallDepth());
        // The methods called here take no parameters, so the shared null argument array serves
        // them all. The cast is needed because Invoke takes a non-const array.
        const CallOutcome expected = Outcome([&](Ref<Exception>* exception) {
            return Invoke(c.method, c.target, const_cast<void**>(invoke_detail::g_NullArguments), exception);
        });
        // Two outcomes that are both empty would compare equal and prove nothing.
        EXPECT_FALSE(expected.result.empty() && expected.exception.empty()) << "each case shows something";
        EXPECT_EQ(expected, Outcome([&](Ref<Exception>* exception) { return NoArgumentCaller().Call(c.method, c.target, exception); }));
        if (c.checkedTarget)
        {
            EXPECT_EQ(expected, Outcome([&](Ref<Exception>* exception) {
                return NoArgumentCaller().CallOnCheckedTarget(c.method, c.target, exception);
            }));
        }
        // The dropping form serves a method with a checked-target thunk on a
        // target: what it shows is Invoke's, less the result it drops.
        if (c.checkedTarget && c.target != nullptr)
        {
            CallOutcome dropped = expected;
            // Called once more to learn whether the method returns an object. CallThroughInvoke
            // returns its text, so the expected text is cleared; CallThroughDelegate returns null
            // and its text came through s_Read, which the dropping form leaves in place.
            const bool resultNull = Invoke(c.method, c.target, const_cast<void**>(invoke_detail::g_NullArguments), nullptr) == nullptr;
            if (!resultNull)
                dropped.result.clear();
            EXPECT_EQ(dropped, Outcome([&](Ref<Exception>* exception) {
                // Another method's frame left where this call's goes: the call records its own.
                Invoke(GlobalScript::StaticClass()->FindMethod("Run"), nullptr, nullptr, nullptr);
                NoArgumentCaller().CallCheckedThunkDroppingResult(c.method, c.target, exception);
                // Nothing was returned, so Outcome falls back to s_Read. The call to Run above
                // does not write there.
                return Ref<Object>();
            }));
        }
    }
    // One caller serves a run of calls, each frame gone once its call returned.
    NoArgumentCaller reused;
    for (int i = 0; i < 3; ++i)
    {
        // Passes no exception slot: a caller may leave it out.
        Ref<Object> text = reused.Call(GlobalScript::StaticClass()->FindMethod("Run"), nullptr, nullptr);
        EXPECT_EQ("GlobalScript:Run()\n", StackText(Ref<String>::FromObject(text.Get())));
        EXPECT_EQ(0u, GetCallDepth());
    }
    // So does one dropping results, each call recorded where the first was,
    // a raising call among them.
    NoArgumentCaller run;
    // The raising call stands in the middle, so the third pass shows that the same caller still
    // records correctly after an exception.
    for (const char* name : {"CallThroughDelegate", "FailOnTarget", "CallThroughDelegate"})
    {
        SCOPED_TRACE(name);
        StackCallee::s_Read.clear();
        // A new slot per pass, so the exception of the second pass cannot be taken for one of the
        // third.
        Ref<Exception> exception;
        run.CallCheckedThunkDroppingResult(StackCaller::StaticClass()->FindMethod(name), caller.Get(), &exception);
        if (std::string(name) == "FailOnTarget")
        {
            ASSERT_TRUE(exception);
            EXPECT_EQ("ManagedTests.StackCaller:FailOnTarget()", StackText(exception->GetStackTrace()));
        }
        else
        {
            EXPECT_FALSE(exception);
            EXPECT_EQ("ManagedTests.StackCallee:ReadStack()\nManagedTests.StackCaller:CallThroughDelegate()\n", StackCallee::s_Read);
        }
        EXPECT_EQ(0u, GetCallDepth());
    }
    EXPECT_NE(nullptr, StackCaller::StaticClass()->FindMethod("CallThroughInvoke")->GetCheckedTargetThunk());
    EXPECT_EQ(nullptr, StackCallee::StaticClass()->FindMethod("ReadStack")->GetCheckedTargetThunk()) << "a static method has no target";
}

} // namespace managedtest
