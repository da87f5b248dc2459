/*
 * Tests how coroutines of a script component start, wait, resume and stop, by the events their
 * steps record and by what is left in the behaviour's coroutine list and the delayed-call manager.
 * The fixture gives each test one game object, "Runner", with one coroutine script. Starting runs
 * the first step at once, so its events are there before any frame; later steps come from frames,
 * from single delayed-call passes run by hand, or from a fake asynchronous operation. Records
 * obtained through a managed handle are held by the fixture and released in its tear-down, which
 * stands in for the handles' finalizers.
 */
#include <string>
#include <vector>

#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptComponent/Coroutine.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentTestSupport.h"

using sctest::Events;
using Strings = std::vector<std::string>;

namespace
{
// The asynchronous operation behind the tests' module hooks.
struct FakeOperation
{
public:
    bool done = false;
    // The test's own count; a coroutine waiting for the operation adds one, which makes 2.
    int refs = 1;
    int (*callback)(Object*, void*) = nullptr;
    MonoBehaviour* behaviour = nullptr;
    void* record = nullptr;
    void (*cleanup)(void*) = nullptr;

    // Completes the operation as its owner would: the coroutine callback,
    // then its clean-up.
    void Complete()
    {
        // Set before the callback runs, so a resumed coroutine that asks whether the operation is
        // done gets true.
        done = true;
        if (callback == nullptr)
            return;
        auto run = callback;
        auto release = cleanup;
        void* data = record;
        // The slot is emptied before the call, so the operation counts as not awaited while the
        // coroutine runs, and a callback set during the run is not wiped afterwards.
        callback = nullptr;
        run(behaviour, data);
        // Last, because the callback and the clean-up get the same record and the clean-up may let
        // it go.
        release(data);
    }
};

// Holds only for operations whose managed wrapper stores the address of a FakeOperation as its
// native handle, as the asynchronous test arranges; any other operation would be read as the wrong
// type.
FakeOperation& Fake(AsyncOperation& operation)
{
    return reinterpret_cast<FakeOperation&>(operation);
}

class CoroutineTest : public sctest::ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_GameObject = MakeGameObject("Runner");
        m_Behaviour = AddScript(*m_GameObject, sctest::CoroutineScript::StaticClass());
        Events().clear();
    }
    void TearDown() override
    {
        // The base fixture goes first, so the records the handles own are still valid while it
        // takes the scene down.
        ScriptComponentTest::TearDown();
        for (Coroutine* record : m_Handles)
            ReleaseCoroutineFromManaged(record);
        m_Handles.clear();
    }

    // Starts by name; the record behind the managed handle (null without one)
    // is let go at the end of the test, as the handle's finalizer would.
    Coroutine* Start(const char* name, MonoBehaviour* behaviour = nullptr)
    {
        ScriptingObjectRef handle = StartCoroutineByName(behaviour != nullptr ? *behaviour : *m_Behaviour, name, nullptr);
        // Null means that the coroutine finished in its first step or was not started; either way
        // there is no record to release later.
        if (handle == nullptr)
            return nullptr;
        Coroutine* record = RecordOf(handle.Get());
        m_Handles.push_back(record);
        m_Wrappers.push_back(handle);
        return record;
    }
    static Coroutine* RecordOf(managed::Object* handle)
    {
        // Unchecked casts: the handle must be non-null and must be a coroutine wrapper.
        return static_cast<Coroutine*>(static_cast<sctest::CoroutineLike*>(handle)->m_NativeHandle);
    }
    sctest::CoroutineScript& Script() const { return *static_cast<sctest::CoroutineScript*>(m_Behaviour->GetInstance().Get()); }

    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
    std::vector<Coroutine*> m_Handles;
    std::vector<ScriptingObjectRef> m_Wrappers;
};

TEST_F(CoroutineTest, YieldNullResumesInTheNextFramesDynamicPassOnly)
{
    ASSERT_NE(Start("YieldNull"), nullptr);
    EXPECT_EQ(Events(), (Strings{"Runner.step 1"}));
    // A second dynamic pass without a time update stands for the rest of the frame that yielded,
    // so the waiting step must not run yet.
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_EQ(Events().size(), 1u) << "never in the frame that yielded";
    Frame();
    EXPECT_EQ(Events(), (Strings{"Runner.step 1", "Runner.step 2"})) << "one step although the dynamic pass runs twice";
    Frame();
    EXPECT_EQ(Events().back(), "Runner.step 3");
    // Step 3 ends the enumerator, which must leave neither a record in the list nor a delayed call
    // behind.
    EXPECT_TRUE(m_Behaviour->GetCoroutineList().empty());
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
}

// Neither coroutine records anything before its yield. The passes are run one at a time, dynamic,
// fixed, then end of frame, so a coroutine resumed in the wrong phase shows up as an event that
// comes too early.
TEST_F(CoroutineTest, YieldInstructionsChooseTheirPhase)
{
    Start("YieldFixed");
    Start("YieldEndOfFrame");
    m_Time->Update();
    m_Calls->Update(DelayedCallManager::kRunDynamicFrameRate);
    EXPECT_TRUE(Events().empty());
    m_Calls->Update(DelayedCallManager::kRunFixedFrameRate);
    EXPECT_EQ(Events(), (Strings{"Runner.after fixed"}));
    m_Calls->Update(DelayedCallManager::kAfterFrameComplete);
    EXPECT_EQ(Events(), (Strings{"Runner.after fixed", "Runner.after end of frame"})) << "end of the same frame (delay -1)";
}

TEST_F(CoroutineTest, WaitForSecondsWithNaNIsReportedOnceAndNeverResumes)
{
    LogCapture log;
    Start("YieldNaN");
    // Several frames, to show that the error belongs to the yield and is not repeated while the
    // coroutine waits.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(log.Count(kLogTypeError, "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."), 1u);
    EXPECT_TRUE(Events().empty());
}

TEST_F(CoroutineTest, ACoroutineFinishingInItsFirstStepGivesNullAndLeavesNoRecord)
{
    // The first step runs inside the start call, so the enumerator has already ended when it
    // returns and there is nothing left to hand out.
    EXPECT_EQ(Start("Finishes"), nullptr);
    EXPECT_EQ(Events(), (Strings{"Runner.finished at once"}));
    EXPECT_TRUE(m_Behaviour->GetCoroutineList().empty());
}

TEST_F(CoroutineTest, ANestedEnumeratorRunsAsAChildAndResumesItsParent)
{
    Start("Parent");
    EXPECT_EQ(Events(), (Strings{"Runner.parent start", "Runner.child start"}));
    // Parent and child have a record each. In the next frame the child ends and its parent goes on
    // in that same frame, which empties the list.
    EXPECT_EQ(m_Behaviour->GetCoroutineList().size_slow(), 2u);
    Frame();
    EXPECT_EQ(Events(), (Strings{"Runner.parent start", "Runner.child start", "Runner.child end", "Runner.parent end"}));
    EXPECT_TRUE(m_Behaviour->GetCoroutineList().empty());
}

// The parent waits for its child, and the child for the next frame. Stopping by the parent's name
// must reach the child too: otherwise its delayed call would remain and "child end" would appear
// in the frame that follows.
TEST_F(CoroutineTest, StoppingAParentCancelsItsNestedChildsContinuation)
{
    Start("Parent");
    StopCoroutineByName(*m_Behaviour, "Parent");
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    EXPECT_TRUE(m_Behaviour->GetCoroutineList().empty());
    Frame();
    EXPECT_EQ(Events(), (Strings{"Runner.parent start", "Runner.child start"}));
}

TEST_F(CoroutineTest, StoppingByNameIgnoresCoroutinesStartedFromAnEnumerator)
{
    // Started from the enumerator itself, so the record has no method name for the stop by name to
    // match, although the method is called YieldNull.
    ScriptingObjectRef handle = StartCoroutineFromEnumerator(*m_Behaviour, Script().YieldNull().GetObject());
    m_Handles.push_back(RecordOf(handle.Get()));
    StopCoroutineByName(*m_Behaviour, "YieldNull");
    Frame();
    EXPECT_EQ(Events(), (Strings{"Runner.step 1", "Runner.step 2"}));

    Events().clear();
    // The first coroutine stands at step 2 by now. The new one records step 1 and is stopped, so
    // the frame adds just the first one's step 3.
    Start("YieldNull");
    StopCoroutineByName(*m_Behaviour, "YieldNull");
    Frame();
    EXPECT_EQ(Events(), (Strings{"Runner.step 1", "Runner.step 3"})) << "only the one started by name stopped";
}

// Uses each way of stopping in turn. The expected events are first steps only: one "step 1" from
// each of the two YieldNull starts, nothing from YieldFixed, which yields before it records, and
// the two opening events of Parent and its child.
TEST_F(CoroutineTest, StoppingByEnumeratorOrRecordOrAllStopsThoseCoroutines)
{
    managed::Ref<managed::IEnumerator> enumerator = Script().YieldNull();
    ScriptingObjectRef handle = StartCoroutineFromEnumerator(*m_Behaviour, enumerator.GetObject());
    m_Handles.push_back(RecordOf(handle.Get()));
    StopCoroutineByEnumerator(*m_Behaviour, enumerator.GetObject());
    Coroutine* record = Start("YieldNull");
    StopCoroutineRecord(*m_Behaviour, record);
    Start("YieldFixed");
    Start("Parent");
    StopAllCoroutines(*m_Behaviour);
    EXPECT_TRUE(m_Behaviour->GetCoroutineList().empty());
    EXPECT_EQ(m_Calls->GetCallCount(), 0u);
    Frame();
    EXPECT_EQ(Events(), (Strings{"Runner.step 1", "Runner.step 1", "Runner.parent start", "Runner.child start"}));
}

TEST_F(CoroutineTest, StartingOnAnInactiveGameObjectIsRefused)
{
    LogCapture log;
    m_GameObject->SetActive(false);
    EXPECT_EQ(StartCoroutineByName(*m_Behaviour, "YieldNull", nullptr), nullptr);
    EXPECT_EQ(StartCoroutineFromEnumerator(*m_Behaviour, Script().YieldNull().GetObject()), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Coroutine 'YieldNull' couldn't be started because the the game object 'Runner' is inactive!"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "Coroutine couldn't be started because the the game object 'Runner' is inactive!"), 1u);
    // Active again, so that the next start fails because the method is missing and not because of
    // the inactive object.
    m_GameObject->SetActive(true);
    EXPECT_EQ(StartCoroutineByName(*m_Behaviour, "Missing", nullptr), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "Coroutine 'Missing' couldn't be started!"), 1u);
    EXPECT_TRUE(Events().empty());
}

TEST_F(CoroutineTest, OnlyOneCoroutineCanWaitForAnother)
{
    LogCapture log;
    Coroutine* awaited = Start("YieldNull");
    // WaitForHandle yields whatever s_Awaited holds, so it must be set before the waiters start.
    sctest::CoroutineScript::s_Awaited = WrapCoroutine(awaited);
    Start("WaitForHandle");
    Start("WaitForHandle");
    EXPECT_EQ(log.Count(kLogTypeLog, "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another "
                                     "coroutine!"),
              1u);
    // Two frames take the awaited coroutine through steps 2 and 3. Its end resumes the first
    // waiter in the same frame; the second waiter was refused when it yielded.
    Frame();
    Frame();
    EXPECT_EQ(Events(), (Strings{"Runner.step 1", "Runner.step 2", "Runner.step 3", "Runner.resumed after handle"}));
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Events().size(), 4u) << "the second waiter never resumes";
}

TEST_F(CoroutineTest, YieldingAFinishedCoroutineResumesInTheSameStep)
{
    Coroutine* finished = Start("YieldNull");
    Frame();
    Frame();
    ASSERT_EQ(Events().back(), "Runner.step 3");
    // The record can still be read after its coroutine finished because the managed handle owns it
    // until tear-down.
    ASSERT_TRUE(finished->m_Done);
    Events().clear();
    sctest::CoroutineScript::s_Awaited = WrapCoroutine(finished);
    // Null because the waiter does not wait at all: it yields a finished coroutine, goes on and
    // ends within the start call.
    EXPECT_EQ(Start("WaitForHandle"), nullptr);
    EXPECT_EQ(Events(), (Strings{"Runner.resumed after handle"}));
}

TEST_F(CoroutineTest, AnAsynchronousOperationResumesItsOneCoroutineWhenDone)
{
    Seam<ScriptComponentModules>::ScopedOverride scriptComponentModulesSeam;
    ScriptComponentModules& modules = *scriptComponentModulesSeam;
    modules.isAsyncOperationDone = [](AsyncOperation& operation) { return Fake(operation).done; };
    modules.hasCoroutineCallback = [](AsyncOperation& operation) { return Fake(operation).callback != nullptr; };
    modules.setCoroutineCallback = [](AsyncOperation& operation, int (*callback)(Object*, void*), MonoBehaviour* behaviour, void* record,
                                      void (*cleanup)(void*))
    {
        Fake(operation).callback = callback;
        Fake(operation).behaviour = behaviour;
        Fake(operation).record = record;
        Fake(operation).cleanup = cleanup;
    };
    modules.clearCoroutineCallback = [](AsyncOperation& operation) { Fake(operation).callback = nullptr; };
    modules.retainAsyncOperation = [](AsyncOperation& operation) { ++Fake(operation).refs; };
    modules.releaseAsyncOperation = [](AsyncOperation& operation) { --Fake(operation).refs; };

    // Lives on the stack and is reached by address through the managed wrapper, so it must outlast
    // the coroutines that wait for it.
    FakeOperation operation;
    managed::Ref<sctest::AsyncOperationLike> managedOperation = managed::New<sctest::AsyncOperationLike>();
    managedOperation->m_NativeHandle = &operation;
    sctest::CoroutineScript::s_Awaited = managedOperation;
    LogCapture log;
    Start("WaitForOperation");
    EXPECT_EQ(operation.refs, 2);
    // The callback slot is taken by the first coroutine, so this yield is refused with an error
    // and treated like a plain wait for the next frame.
    Start("WaitForOperation");
    EXPECT_EQ(log.Count(kLogTypeError, "This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can "
                                       "only be yielded once."),
              1u);
    Frame();
    EXPECT_EQ(Events(), (Strings{"Runner.resumed after operation"})) << "the refused one goes on in the next frame";
    operation.Complete();
    EXPECT_EQ(Events(), (Strings{"Runner.resumed after operation", "Runner.resumed after operation"}));
    EXPECT_EQ(operation.refs, 1) << "the finished coroutine let the operation go";
    EXPECT_TRUE(m_Behaviour->GetCoroutineList().empty());
}

TEST_F(CoroutineTest, TheManagedFinalizerUnlinksARecordStillInAListBeforeFreeingIt)
{
    LogCapture log;
    Coroutine* stray = new Coroutine();
    // Builds by hand a record that is owned by a managed object and still linked in a list, to
    // reach the finalizer's check directly.
    stray->m_OwnedByManagedObject = 1;
    m_Behaviour->GetCoroutineList().push_back(*stray);
    ReleaseCoroutineFromManaged(stray);
    EXPECT_EQ(log.Count(kLogTypeError, "coroutine->IsInList()"), 1u);
    EXPECT_TRUE(m_Behaviour->GetCoroutineList().empty()) << "the list never keeps a freed record";

    Coroutine* running = Start("YieldNull");
    // The record is released by hand next, so the fixture must forget it or tear-down would
    // release it a second time.
    m_Handles.clear();
    ReleaseCoroutineFromManaged(running);
    EXPECT_FALSE(running->m_OwnedByManagedObject) << "a running record is freed by its last release instead";
    Frame();
    Frame();
    EXPECT_EQ(Events().back(), "Runner.step 3");
}
} // namespace
