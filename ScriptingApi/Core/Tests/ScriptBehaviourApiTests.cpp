/*
 * Drives a TickScript through the managed script API: delayed invokes, coroutines, wait objects,
 * asynchronous operations, user authorization and the entry points the engine calls. The script's
 * methods write to a static event list, and most tests judge the outcome by that list or by
 * reference counts. Time moves only as a test says: Frame advances the game clock by 0.1 s, while
 * the realtime clock reads s_Now. Raised exceptions come back from CallAndCatch as text, of which
 * KindOf keeps the type. Static state outlives a test, so the fixture or the test itself has to
 * reset it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Misc/Scripting/UserAuthorization.h"
#include "Runtime/PreloadManager/AsyncOperation.h"
#include "Runtime/SceneManager/Scripting/AsyncOperation.bindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Tests/ApiTestClasses.h"
#include "ScriptingApi/Core/Tests/ScriptingApiTestSupport.h"

namespace
{
using apitest::CallAndCatch;
using apitest::TickScript;
using managed::Ref;
namespace ve = VeltoEngine;

// Cuts the text at the first colon, so "System.ArgumentException: text" gives
// "System.ArgumentException". Without a colon, find returns npos and the whole text comes back, so
// a call that raised nothing can't match a type name.
std::string KindOf(const std::string& raised)
{
    return raised.substr(0, raised.find(':'));
}

class ScriptBehaviourApiTest : public apitest::ScriptingApiTest
{
protected:
    void SetUp() override
    {
        ScriptingApiTest::SetUp();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        // Fixes the step of each Update at 0.1 s, however long the test really takes.
        m_Time->SetCaptureFrameRate(10);
        TickScript::Events().clear();
        s_Now = 0.0f;
        // The clock reads s_Now on each call, so an assignment in a test takes effect at once. The
        // variable is static because the lambda captures nothing.
        m_Time->SetRealtimeClock([] { return static_cast<double>(s_Now); });
    }
    void TearDown() override
    {
        // This static reference would otherwise keep its managed object beyond the test.
        TickScript::SharedRealtimeWait() = nullptr;
        ScriptingApiTest::TearDown();
        // Deleted last, so the time manager still exists while the base fixture is torn down.
        Object::DeleteInstance(m_Time);
    }

    // One frame of the player loop's delayed calls (0.1 s each).
    void Frame()
    {
        // Time moves first. Then the fixed-rate calls run once for each fixed step that is due,
        // which may be none, and the dynamic calls follow once.
        m_Time->Update();
        while (m_Time->StepFixedTime() == 1)
            m_Calls->Update(DelayedCallManager::kRunFixedFrameRate);
        m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    }

    Ref<TickScript> MakeScript()
    {
        MonoBehaviour& behaviour = AddScript(MakeGameObject("Scripted"), TickScript::StaticClass());
        return managed::As<TickScript>(behaviour.GetInstance().Get());
    }

    // The returned reference owns the string, so Text(...).Get() may be used only within the same
    // full expression. A test that needs the string longer keeps the reference in a variable.
    static Ref<managed::String> Text(const char* text) { return managed::String::Create(text); }
    static size_t Count(const char* event) { return std::count(TickScript::Events().begin(), TickScript::Events().end(), event); }

    static float s_Now;
    TimeManager* m_Time = nullptr;
};

float ScriptBehaviourApiTest::s_Now = 0.0f;

// The repeat rate has three ranges: zero means a single call, anything above 0.00001 repeats, and
// negative rates and the band up to and including 0.00001 are refused.
TEST_F(ScriptBehaviourApiTest, InvokeRepeatingRefusesTheTinyRateBand)
{
    Ref<TickScript> script = MakeScript();
    Ref<managed::String> tick = Text("Tick");
    for (float refused : {0.00001f, -1.0f})
        EXPECT_EQ(KindOf(CallAndCatch([&] { script->InvokeWithRepeat(tick.Get(), 0.0f, refused); })), "VeltoEngine.VeltoException");
    // A refused call must not leave an invoke scheduled.
    EXPECT_FALSE(script->IsInvokingAny());

    // With rate 0, three frames give one Tick, after which the invoke is gone without being
    // cancelled.
    script->InvokeWithRepeat(tick.Get(), 0.0f, 0.0f);
    EXPECT_TRUE(script->IsInvoking(tick.Get()));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Count("Tick"), 1u);
    EXPECT_FALSE(script->IsInvokingAny());

    // Just above the refused band. One Tick is already in the list, so three or more means that at
    // least two came from these three frames; the exact number isn't tested.
    script->InvokeWithRepeat(tick.Get(), 0.0f, 0.0000101f);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_GE(Count("Tick"), 3u);
    script->CancelInvoke(tick.Get());
    EXPECT_FALSE(script->IsInvoking(tick.Get()));

    // Five seconds are fifty frames and none is run, so only the cancel can end this invoke.
    script->InvokeOnce(tick.Get(), 5.0f);
    EXPECT_TRUE(script->IsInvokingAny());
    script->CancelAllInvokes();
    EXPECT_FALSE(script->IsInvokingAny());
}

TEST_F(ScriptBehaviourApiTest, CoroutineStartsCheckTheArgumentBeforeTheReceiver)
{
    Ref<TickScript> script = MakeScript();
    const std::string nullReference = "System.NullReferenceException";
    // An empty method name counts as missing and raises the same exception as null.
    EXPECT_EQ(KindOf(CallAndCatch([&] { script->StartCoroutineByName(Text("").Get()); })), nullReference);
    EXPECT_EQ(KindOf(CallAndCatch([&] { script->StartCoroutineByName(nullptr); })), nullReference);
    EXPECT_EQ(KindOf(CallAndCatch([&] { script->StartCoroutine(nullptr); })), nullReference);
    EXPECT_EQ(KindOf(CallAndCatch([&] { script->StopCoroutineByHandle(nullptr); })), nullReference);

    // A script shell on an engine object that is no script component.
    TestBehaviour& engine = AddTestComponent<TestBehaviour>(MakeGameObject("Engine"));
    Ref<TickScript> stray = managed::New<TickScript>();
    BindScriptingWrapper(stray.Get(), &engine);
    // With a valid name the wrong receiver is reported. The next call has both faults and reports
    // the name, which shows that the argument is checked first.
    EXPECT_EQ(KindOf(CallAndCatch([&] { stray->StartCoroutineByName(Text("Forever").Get()); })), "System.ArgumentException");
    EXPECT_EQ(KindOf(CallAndCatch([&] { stray->StartCoroutineByName(Text("").Get()); })), nullReference);
    Ref<managed::IEnumerator> routine = script->Forever();
    EXPECT_EQ(KindOf(CallAndCatch([&] { stray->StopCoroutineByEnumerator(routine.Get()); })), "System.ArgumentException");
    // Stopping by name differs from the other calls on this receiver: the name is valid, yet the
    // result is a null reference with an empty message, so the whole text is compared.
    EXPECT_EQ(CallAndCatch([&] { stray->StopCoroutine(Text("Forever").Get()); }), "System.NullReferenceException: ");
    // No routine body has run. Forever() only makes the enumerator; its first step is taken when
    // something moves it.
    EXPECT_TRUE(TickScript::Events().empty());
}

TEST_F(ScriptBehaviourApiTest, CoroutinesRunAndStopThroughTheManagedHandles)
{
    Ref<TickScript> script = MakeScript();
    Ref<ve::Coroutine> waiting = script->StartCoroutineByName(Text("WaitSeconds").Get());
    EXPECT_TRUE(waiting);
    Frame();
    // The routine is still inside its wait after one frame; two more frames take it past the end.
    EXPECT_EQ(TickScript::Events(), std::vector<std::string>{"waiting"});
    Frame();
    Frame();
    EXPECT_EQ(TickScript::Events(), (std::vector<std::string>{"waiting", "waited"}));

    TickScript::Events().clear();
    // The same routine is started in three ways, by enumerator twice and by name once, so that
    // each way of stopping has exactly one to end.
    Ref<ve::Coroutine> forever = script->StartCoroutine(script->Forever().Get());
    Ref<managed::IEnumerator> second = script->Forever();
    script->StartCoroutine(second.Get());
    script->StartCoroutineByName(Text("Forever").Get());
    // No frame has run yet: a start runs the routine up to its first yield, so three starts give
    // three steps.
    EXPECT_EQ(Count("step"), 3u);
    // Each stop must end one routine and spare the rest. Two are left after the handle (3 + 2 =
    // 5), one after the enumerator (5 + 1 = 6) and none after the name (still 6).
    script->StopCoroutineByHandle(forever.Get());
    Frame();
    EXPECT_EQ(Count("step"), 5u);
    script->StopCoroutineByEnumerator(second.Get());
    Frame();
    EXPECT_EQ(Count("step"), 6u);
    script->StopCoroutine(Text("Forever").Get());
    Frame();
    EXPECT_EQ(Count("step"), 6u);

    // The start itself adds the seventh step; the frame after StopAllCoroutines adds none.
    script->StartCoroutine(script->Forever().Get());
    script->StopAllCoroutines();
    Frame();
    EXPECT_EQ(Count("step"), 7u);
}

TEST_F(ScriptBehaviourApiTest, ARealtimeWaitYieldedTwiceWaitsItsFullTimeEachTime)
{
    Ref<ve::WaitForRealtimeSeconds> wait = managed::New<ve::WaitForRealtimeSeconds>(1.0f);
    // The first MoveNext starts the wait at time 0, so it ends at 1.0. At 0.99 it still holds, and
    // at exactly 1.0 it is over.
    EXPECT_TRUE(wait->MoveNext());
    s_Now = 0.99f;
    EXPECT_TRUE(wait->get_keepWaiting());
    s_Now = 1.0f;
    EXPECT_FALSE(wait->get_keepWaiting());
    EXPECT_FALSE(wait->GetCurrent());

    // Made while the clock shows 1.0 but first yielded at 10.0, so a wait counted from its
    // construction would end at once.
    TickScript::SharedRealtimeWait() = managed::New<ve::WaitForRealtimeSeconds>(1.0f);
    Ref<TickScript> script = MakeScript();
    s_Now = 10.0f;
    script->StartCoroutineByName(Text("WaitRealtimeTwice").Get());
    // The first wait runs from 10.0 to 11.0. The same object is then yielded again and has to
    // start anew, from 11.0 to 12.0; 11.5 and 11.9 show that the old end time isn't used again.
    const struct
    {
        float now;
        size_t events;
    } frames[] = {{10.5f, 0}, {11.0f, 1}, {11.5f, 1}, {11.9f, 1}, {12.0f, 2}};
    for (const auto& frame : frames)
    {
        s_Now = frame.now;
        Frame();
        EXPECT_EQ(TickScript::Events().size(), frame.events) << "at " << frame.now;
    }
}

TEST_F(ScriptBehaviourApiTest, AConditionWaitAsksItsPredicate)
{
    bool ready = false;
    // The predicate captures ready by reference, so the change below is seen. MoveNext gives the
    // opposite of the predicate: true means keep waiting.
    Ref<ve::WaitForCondition> wait =
        managed::New<ve::WaitForCondition>(ve::WaitForCondition::Condition::Create([&] { return ready; }).Get());
    EXPECT_TRUE(wait->MoveNext());
    ready = true;
    EXPECT_FALSE(wait->MoveNext());
    // A wait without a predicate can be made; it raises only when it is asked.
    Ref<ve::WaitForCondition> empty = managed::New<ve::WaitForCondition>();
    EXPECT_EQ(KindOf(CallAndCatch([&] { empty->get_keepWaiting(); })), "System.NullReferenceException");
}

// An operation that is never done, counting its references.
class PendingOperation final : public AsyncOperation
{
public:
    explicit PendingOperation(MemLabelId label) : AsyncOperation(label) {}
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.0f; }
};

TEST_F(ScriptBehaviourApiTest, ACompletionCallbackRunsAtMostOnceAndOperationsAreReleasedOnce)
{
    PendingOperation* operation = NewAsyncOperation<PendingOperation>(kMemDefault);
    // The test's own reference keeps the operation alive, so its count can still be read after the
    // managed object is gone.
    operation->Retain();
    Ref<ve::AsyncOperation> managedOperation = managed::As<ve::AsyncOperation>(WrapAsyncOperation(operation).Get());
    ASSERT_TRUE(managedOperation);
    EXPECT_EQ(managedOperation->GetNativeHandle(), reinterpret_cast<intptr_t>(operation));

    int calls = 0;
    managedOperation->add_completed(ve::AsyncOperation::CompletionCallback::Create([&](Ref<ve::AsyncOperation>) { ++calls; }).Get());
    // Completion is raised three times, twice from the engine side and once from the managed side,
    // but the callback is dropped after its first run.
    operation->InvokeCompletion();
    operation->InvokeCompletion();
    managedOperation->InvokeCompletionEvent();
    EXPECT_EQ(calls, 1);
    // A callback added after completion is kept until the event is raised again, and then it runs
    // once as well.
    managedOperation->add_completed(ve::AsyncOperation::CompletionCallback::Create([&](Ref<ve::AsyncOperation>) { ++calls; }).Get());
    managedOperation->InvokeCompletionEvent();
    EXPECT_EQ(calls, 2);

    // One reference belongs to the test and one to the managed object; the latter is given back as
    // soon as the object is dropped.
    EXPECT_EQ(operation->GetRefCount(), 2);
    managedOperation = nullptr;
    EXPECT_EQ(operation->GetRefCount(), 1);
    // A release without an operation has to be accepted.
    ReleaseAsyncOperation(nullptr);
    operation->Release();
}

// A pending operation that counts its destructions.
class CountedOperation final : public AsyncOperation
{
public:
    explicit CountedOperation(MemLabelId label) : AsyncOperation(label) {}
    ~CountedOperation() override { ++s_Destroyed; }
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.0f; }

    // Static because the count is read after the object itself has been destroyed.
    static inline int s_Destroyed = 0;
    bool done = false;
};

// Both release orders have to end in exactly one destruction, and in both the callback must run
// although the script no longer holds the managed object.
TEST_F(ScriptBehaviourApiTest, TheLastReleaseFreesTheOperationWhicheverSideReleasesLast)
{
    for (const bool managedFirst : {true, false})
    {
        CountedOperation::s_Destroyed = 0;
        CountedOperation* operation = NewAsyncOperation<CountedOperation>(kMemDefault);
        operation->Retain(); // the engine's own reference
        Ref<ve::AsyncOperation> managedOperation = managed::As<ve::AsyncOperation>(WrapAsyncOperation(operation).Get());
        ASSERT_TRUE(managedOperation);
        EXPECT_TRUE(operation->HasScriptingObject());
        int calls = 0;
        managedOperation->add_completed(ve::AsyncOperation::CompletionCallback::Create([&](Ref<ve::AsyncOperation>) { ++calls; }).Get());
        managedOperation = nullptr;
        EXPECT_TRUE(operation->HasScriptingObject()) << "held until its event is raised";
        // In this order the managed object holds the last reference, so completion frees the
        // operation. The pointer must not be used after InvokeCompletion.
        if (!managedFirst)
            operation->Release();
        operation->InvokeCompletion();
        EXPECT_EQ(calls, 1) << "a script that dropped the object still hears its event";
        // Completion has let the managed object go, so only the engine's reference is left. It
        // keeps the pointer valid for the count check and for the final release.
        if (managedFirst)
        {
            EXPECT_EQ(CountedOperation::s_Destroyed, 0);
            EXPECT_EQ(operation->GetRefCount(), 1);
            operation->Release();
        }
        EXPECT_EQ(CountedOperation::s_Destroyed, 1) << (managedFirst ? "engine released last" : "managed side released last");
    }
}

TEST_F(ScriptBehaviourApiTest, ACoroutineYieldingAnOperationResumesWhenItCompletes)
{
    CountedOperation* operation = NewAsyncOperation<CountedOperation>(kMemDefault);
    operation->Retain();
    // A static slot hands the operation to the script's routine and keeps its managed object alive
    // until it is cleared below.
    TickScript::AwaitedOperation() = managed::As<ve::AsyncOperation>(WrapAsyncOperation(operation).Get());
    Ref<TickScript> script = MakeScript();
    script->StartCoroutineByName(Text("WaitForOperation").Get());
    EXPECT_TRUE(operation->HasCompletionCallback());
    EXPECT_EQ(operation->GetRefCount(), 3) << "the engine, the managed object and the waiting coroutine";
    Frame();
    EXPECT_TRUE(TickScript::Events().empty());
    operation->done = true;
    // The routine goes on inside this call; no further frame is needed for its event.
    operation->InvokeCompletion();
    EXPECT_EQ(TickScript::Events(), std::vector<std::string>{"operation done"});
    EXPECT_FALSE(operation->HasCompletionCallback());
    TickScript::AwaitedOperation() = nullptr;
    EXPECT_EQ(operation->GetRefCount(), 1) << "the coroutine and the managed object let it go";
    operation->Release();
}

// Leaves the permission open and never answers a request, so a request stays pending until the
// test reports the answer itself.
class AskingAuthorizationDevices final : public IUserAuthorizationDevices
{
public:
    UserAuthorizationStatus GetStatus(UserAuthorizationMode) override { return kUserAuthorizationNotDetermined; }
    void RequestAccess(UserAuthorizationMode) override {}
};

TEST_F(ScriptBehaviourApiTest, ASecondAuthorizationRequestWhilePendingGivesNoManagedOperation)
{
    // Declared before the seam that points to it, so it is destroyed after the seam.
    AskingAuthorizationDevices devices;
    Seam<IUserAuthorizationDevices>::ScopedOverride devicesSeam(&devices);
    apitest::LoggedMessages log;
    Ref<ve::AsyncOperation> first = managed::As<ve::AsyncOperation>(Application_RequestUserAuthorization(kUserAuthorizationWebCam).Get());
    ASSERT_TRUE(first);
    // The second request raises no exception: it returns null and logs a message, and the first
    // one stays pending.
    EXPECT_FALSE(Application_RequestUserAuthorization(kUserAuthorizationWebCam));
    EXPECT_EQ(log.messages, (std::vector<std::string>{"A RequestUserAuthorization is already pending."}));
    int calls = 0;
    first->add_completed(ve::AsyncOperation::CompletionCallback::Create([&](Ref<ve::AsyncOperation>) { ++calls; }).Get());
    // The answer is only recorded here. The callback runs in CompleteAnsweredUserAuthorization,
    // which returns true because an answered request was waiting.
    OnAuthorizationAnswered();
    EXPECT_EQ(calls, 0) << "completion waits for the main thread's pump";
    EXPECT_TRUE(CompleteAnsweredUserAuthorization());
    EXPECT_EQ(calls, 1);
}

TEST_F(ScriptBehaviourApiTest, EngineEntryPointsCheckTheirPointers)
{
    EXPECT_EQ(KindOf(CallAndCatch([] { ve::BootConfigData::WrapBootConfigData(0); })), "System.ArgumentException");
    // Any nonzero address will do for this check, so a plain int takes the place of the data.
    int config = 0;
    EXPECT_TRUE(ve::BootConfigData::WrapBootConfigData(reinterpret_cast<intptr_t>(&config)));

    Ref<TickScript> script = MakeScript();
    Ref<managed::IEnumerator> routine = script->Forever();
    // The second argument is the address the result is written to. Zero is refused before the
    // routine moves, which is why the event list below has only one "step".
    EXPECT_EQ(KindOf(CallAndCatch([&] { ve::SetupCoroutine::InvokeMoveNext(routine.Get(), 0); })), "System.ArgumentException");
    bool moved = false;
    ve::SetupCoroutine::InvokeMoveNext(routine.Get(), reinterpret_cast<intptr_t>(&moved));
    EXPECT_TRUE(moved);

    // A method without a return value gives null.
    EXPECT_FALSE(ve::SetupCoroutine::InvokeMember(script.Get(), Text("Tick").Get(), nullptr));
    ve::SetupCoroutine::InvokeMember(script.Get(), Text("Take").Get(), Text("hello").Get());
    // Calling a routine this way returns its enumerator without starting it, so "waiting" is
    // absent from the events below.
    EXPECT_TRUE(managed::IsInstanceOf<managed::IEnumerator>(
        ve::SetupCoroutine::InvokeMember(script.Get(), Text("WaitSeconds").Get(), nullptr).Get()));
    EXPECT_EQ(TickScript::Events(), (std::vector<std::string>{"step", "Tick", "Take hello"}));
    EXPECT_EQ(KindOf(CallAndCatch([&] { ve::SetupCoroutine::InvokeMember(script.Get(), Text("Missing").Get(), nullptr); })),
              "System.MissingMethodException");
}
} // namespace
