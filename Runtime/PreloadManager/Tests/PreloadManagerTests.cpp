/*
 * Drives a PreloadManager from the test thread through single steps, whole updates, the wait for
 * everything and Stop, and checks when operations perform and complete. A scripted operation takes
 * the place of real loading: its flags hold Perform back, refuse activation or demand completion,
 * and it writes what ran to the test's log. Perform runs on the manager's thread, so the tests
 * wait for an atomic or for the operation's state before they assert. A test owns one reference to
 * an operation it makes and drops it with Release, while the queue holds another.
 */
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/Tests/LoadingTestClasses.h"

namespace
{
// Waits for the condition for at most a minute and answers whether it came:
// a state the test missed fails it instead of holding it for ever.
template <class Condition>
bool WaitFor(Condition condition)
{
    // The steady clock does not jump when the system time is set, so the limit stays a minute.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition())
    {
        // The deadline is looked at only after the condition failed, so a state that came during
        // the last sleep still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        Thread::Sleep(0.001);
    }
    return true;
}

// An operation whose steps the test drives and records.
class ScriptedOperation : public PreloadManagerOperation
{
public:
    // Both pointers are kept as given. The log must outlive the operation, which is why tests
    // declare it before the manager.
    ScriptedOperation(MemLabelId label, std::vector<std::string>* log, const char* name)
        : PreloadManagerOperation(label), m_Log(log), m_Name(name)
    {
    }
    ~ScriptedOperation() override { s_Destroyed.fetch_add(1); }

    void Perform() override
    {
        // Set before the hold, so a test can tell a Perform that is being held from one that never
        // began.
        entered.store(true);
        EXPECT_TRUE(WaitFor([this] { return !holdPerform.load(); })) << "Perform held for a minute";
        performed.store(true);
        // Perform writes from the manager's thread and the final step from the main thread, into
        // the same vector.
        std::lock_guard<std::mutex> lock(s_LogMutex);
        m_Log->push_back(std::string("perform ") + m_Name);
    }
    bool IntegrateTimeSliced(int) override
    {
        ++integrateCalls;
        // A Perform that ends while this step integrates.
        if (waitForPerformWhileIntegrating)
        {
            // The hold is dropped here and not by the test, so that Perform ends after the running
            // step has already looked at the state.
            holdPerform.store(false);
            EXPECT_TRUE(WaitFor([this] { return GetState() == kPerformed; })) << "Perform never ended";
        }
        return integrated;
    }
    void IntegrateMainThread() override
    {
        std::lock_guard<std::mutex> lock(s_LogMutex);
        m_Log->push_back(std::string("complete ") + m_Name);
    }
    bool MustCompleteNextFrame() override { return mustComplete; }
    bool GetAllowSceneActivation() const override { return allowActivation; }

    std::atomic<bool> entered{false};
    std::atomic<bool> holdPerform{false};
    std::atomic<bool> performed{false};
    // The tests write these fields on their own thread. The atomics above are the ones Perform
    // touches on the manager's thread.
    bool waitForPerformWhileIntegrating = false;
    bool integrated = true;
    bool mustComplete = false;
    bool allowActivation = true;
    int integrateCalls = 0;

    // Counts over the whole process, so a test compares it with a value read beforehand.
    static inline std::atomic<int> s_Destroyed{0};
    // One mutex for all operations, because several of them share a log.
    static inline std::mutex s_LogMutex;

private:
    std::vector<std::string>* m_Log;
    const char* m_Name;
};

ScriptedOperation* NewScripted(std::vector<std::string>& log, const char* name)
{
    return NewAsyncOperation<ScriptedOperation>(kMemDefault, &log, name);
}

// Performed and not yet integrated.
bool WaitUntilPerformed(ScriptedOperation& operation)
{
    // Polls the state and not the performed flag: the flag is set inside Perform, before the
    // manager has moved the state on.
    return WaitFor([&operation] { return operation.GetState() == PreloadManagerOperation::kPerformed; });
}

TEST(PreloadManager, ThreadSettingsAndBudgets)
{
    PreloadManager manager;
    EXPECT_STREQ(manager.GetThread().GetName(), "VeltoPreload");
    EXPECT_EQ(manager.GetThread().GetPriority(), kBelowNormalPriority);
    EXPECT_EQ(manager.GetThread().GetTempAllocatorSize(), 0x40000u);
    // Indexed by priority: 0, 2 and 4 give 2, 10 and 50 ms, while 1, 3 and 5 to 7 give 4 ms.
    const int expected[] = {2, 4, 10, 4, 50, 4, 4, 4};
    for (int priority = 0; priority < 8; ++priority)
        EXPECT_EQ(PreloadManager::GetIntegrationBudgetMs(priority), expected[priority]) << priority;
}

// Below the floor the stack is raised to it, with one warning for the
// process; the system's default (0 or less) and larger sizes stay.
TEST(PreloadManager, AThreadStackBelowTheFloorIsRaisedWithOneWarning)
{
    LogCapture log;
    EXPECT_EQ(PreloadThreadStackSize(0), 0);
    EXPECT_EQ(PreloadThreadStackSize(-5), -5);
    // The floor itself passes unchanged and without a warning, so only smaller positive sizes are
    // raised.
    EXPECT_EQ(PreloadThreadStackSize(kMinimumPreloadThreadStackSize), kMinimumPreloadThreadStackSize);
    EXPECT_EQ(PreloadThreadStackSize(1 << 20), 1 << 20);
    EXPECT_EQ(log.Count(kLogTypeWarning), 0u);
    EXPECT_EQ(PreloadThreadStackSize(1), kMinimumPreloadThreadStackSize);
    EXPECT_EQ(PreloadThreadStackSize(16383), kMinimumPreloadThreadStackSize);
    EXPECT_LE(log.Count(kLogTypeWarning), 1u);
}

TEST(PreloadManager, HigherPriorityStartsFirstAndEqualsKeepQueueOrder)
{
    std::vector<std::string> log;
    PreloadManager manager;
    ScriptedOperation* low = NewScripted(log, "low");
    ScriptedOperation* high = NewScripted(log, "high");
    ScriptedOperation* alsoHigh = NewScripted(log, "alsoHigh");
    // The priorities are set before the operations are queued, so the order is settled by the time
    // the manager picks one.
    high->SetPriority(5);
    alsoHigh->SetPriority(5);
    // The lowest priority goes in first, so its running last shows that priority outweighs
    // arrival. Between the two equals, arrival decides.
    for (ScriptedOperation* operation : {low, high, alsoHigh})
        manager.AddToQueue(operation);
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    ASSERT_GE(log.size(), 3u);
    // Only the performs are compared. The complete lines fall between them at places that depend
    // on how the two threads run.
    std::vector<std::string> performs;
    for (const std::string& line : log)
        if (line.rfind("perform", 0) == 0)
            performs.push_back(line);
    EXPECT_EQ(performs, (std::vector<std::string>{"perform high", "perform alsoHigh", "perform low"}));
    for (ScriptedOperation* operation : {low, high, alsoHigh})
    {
        EXPECT_TRUE(operation->IsDone());
        // The queue has dropped its reference by now and the test's own is left, so the Release
        // below is the last one.
        EXPECT_EQ(operation->GetRefCount(), 1);
        operation->Release();
    }
}

TEST(PreloadManager, CompletesAtTheEarliestInTheStepAfterPerformFinished)
{
    std::vector<std::string> log;
    PreloadManager manager;
    ScriptedOperation* operation = NewScripted(log, "a");
    // Without the hold, Perform could end before the first step reads the state, and that step
    // would complete the operation.
    operation->holdPerform = true;
    manager.AddToQueue(operation);
    EXPECT_FALSE(manager.UpdatePreloadingSingleStep(0, 4)); // starts the thread
    ASSERT_TRUE(WaitFor([operation] { return operation->entered.load(); })) << "Perform never began";
    // This step reads the state before Perform ends, inside its integration.
    operation->waitForPerformWhileIntegrating = true;
    // The state is kPerformed when this step returns, yet the step answers false: it acts on what
    // it read at its start and leaves completion to the next one.
    EXPECT_FALSE(manager.UpdatePreloadingSingleStep(0, 4));
    EXPECT_EQ(operation->GetState(), PreloadManagerOperation::kPerformed);
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    operation->waitForPerformWhileIntegrating = false;
    EXPECT_TRUE(manager.UpdatePreloadingSingleStep(0, 4));
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    operation->Release();
}

// Refused activation keeps a performed operation queued through ordinary updates, but not through
// the wait for everything.
TEST(PreloadManager, HeldActivationWaitsUntilFinishingEverything)
{
    std::vector<std::string> log;
    PreloadManager manager;
    ScriptedOperation* operation = NewScripted(log, "scene");
    operation->allowActivation = false;
    manager.AddToQueue(operation);
    manager.UpdatePreloadingSingleStep(0, 4);
    ASSERT_TRUE(WaitUntilPerformed(*operation));
    // Perform is over by now, so the refusal alone keeps the operation open during these updates.
    for (int frame = 0; frame < 3; ++frame)
        manager.UpdatePreloading();
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(manager.IsLoadingOrQueued());
    operation->allowActivation = true;
    manager.UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());

    ScriptedOperation* held = NewScripted(log, "held");
    held->allowActivation = false;
    manager.AddToQueue(held);
    // Activation is still refused here. The wait completes the operation all the same, as it could
    // not return otherwise.
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(held->IsDone());
    operation->Release();
    held->Release();
}

// A single urgent operation makes one update finish the whole queue, including the operation ahead
// of it that asked for nothing.
TEST(PreloadManager, MustCompleteNextFrameFinishesEveryOperation)
{
    std::vector<std::string> log;
    PreloadManager manager;
    ScriptedOperation* first = NewScripted(log, "first");
    ScriptedOperation* urgent = NewScripted(log, "urgent");
    urgent->mustComplete = true;
    manager.AddToQueue(first);
    manager.AddToQueue(urgent);
    // There is no wait for Perform beforehand: this one call has to last until both operations
    // have performed and completed.
    manager.UpdatePreloading();
    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(manager.IsLoadingOrQueued());
    first->Release();
    urgent->Release();
}

// The thread's waits (for work, for the main thread's integration) are
// native stretches: a collection the main thread runs while it integrates
// need not wait for the thread that waits for it.
std::atomic<int> s_WaitsInside{0};
// This count only grows and tells how many waits there were, while the one above falls again and
// tells whether a wait is open now.
std::atomic<int> s_WaitsBegun{0};

TEST(PreloadManager, TheThreadWaitsForItsWorkAndForTheIntegrationOutsideTheManagedWorld)
{
    // Static, so that the hooks outlive the override and the manager's thread that calls them.
    static const PreloadManagerServices hooks = []
    {
        PreloadManagerServices made;
        made.beginNativeWait = [] { s_WaitsInside.fetch_add(1), s_WaitsBegun.fetch_add(1); };
        made.endNativeWait = [] { s_WaitsInside.fetch_sub(1); };
        return made;
    }();
    s_WaitsInside.store(0);
    s_WaitsBegun.store(0);
    std::vector<std::string> log;
    {
        // Declared before the manager, so it is in place when the thread starts and is removed
        // only after the manager is destroyed.
        Seam<PreloadManagerServices>::ScopedOverride seam(hooks);
        PreloadManager manager;
        ScriptedOperation* operation = NewScripted(log, "a");
        // Held until the first step is over: a Perform that ends before the
        // step reads the state is integrated by that step.
        operation->holdPerform = true;
        manager.AddToQueue(operation);
        EXPECT_FALSE(manager.UpdatePreloadingSingleStep(0, 4)); // starts the thread
        operation->holdPerform = false;
        ASSERT_TRUE(WaitUntilPerformed(*operation));
        // Performed, not yet integrated: the thread waits for the main thread.
        ASSERT_TRUE(WaitFor([] { return s_WaitsInside.load() == 1; })) << "the thread never waited for the integration";
        // The count can be exact: the wait for work ended when the operation arrived, and the wait
        // for the integration is still open until the next step.
        EXPECT_EQ(s_WaitsBegun.load(), 2) << "the wait for work, then the wait for the integration";
        EXPECT_TRUE(manager.UpdatePreloadingSingleStep(0, 4));
        operation->Release();
        // After the integration the thread may wait for work again. Stop ends that wait too, so
        // the count below has to be back at zero.
        manager.Stop();
    }
    EXPECT_EQ(s_WaitsInside.load(), 0);
}

TEST(PreloadManager, StopReleasesNeverStartedOperationsWithoutCompletion)
{
    std::vector<std::string> log;
    const int destroyedBefore = ScriptedOperation::s_Destroyed.load();
    int completions = 0;
    int cancellations = 0;
    // Kept outside the inner scope, so the target can be found and deleted after the manager is
    // gone.
    InstanceID targetID = kInstanceIDNone;
    {
        PreloadManager manager;
        ScriptedOperation* operation = NewScripted(log, "never");
        // The callback captures nothing and its user pointer already carries the cancellation
        // counter, so the completion counter is reached through a static.
        static int* s_Completions;
        s_Completions = &completions;
        // The waiter's target: any live object.
        PersistentTestObject* target = CreateObjectFromCode<PersistentTestObject>();
        targetID = target->GetInstanceID();
        operation->SetCompletionCallback(
            [](Object*, void*)
            {
                ++*s_Completions;
                return 0;
            },
            target, &cancellations, [](void* count) { ++*static_cast<int*>(count); });
        manager.AddToQueue(operation);
        // From here the pointer must not be used after Stop, which drops the queue's reference and
        // so destroys the operation.
        operation->Release(); // the queue's reference is the last
        manager.Stop();
        EXPECT_FALSE(manager.IsLoadingOrQueued());
    }
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(cancellations, 1) << "the waiter's clean-up alone";
    Object::DeleteInstance(InstanceIDToObjectIfLoaded(targetID));
    EXPECT_EQ(ScriptedOperation::s_Destroyed.load(), destroyedBefore + 1);
    // An empty log shows that neither Perform nor the final step ran.
    EXPECT_TRUE(log.empty());
}

// The counterpart of the test before: once an operation has started, Stop completes it and does
// not drop it, even while activation is refused.
TEST(PreloadManager, StopCompletesStartedOperationsRegardlessOfActivation)
{
    std::vector<std::string> log;
    PreloadManager manager;
    ScriptedOperation* operation = NewScripted(log, "started");
    operation->allowActivation = false;
    manager.AddToQueue(operation);
    manager.UpdatePreloadingSingleStep(0, 4);
    ASSERT_TRUE(WaitUntilPerformed(*operation));
    manager.Stop();
    EXPECT_TRUE(operation->IsDone());
    operation->Release();
}

// An operation that must not overlap integration: the thread waits after its
// Perform until the main thread ran its final step.
class NonOverlappingOperation : public ScriptedOperation
{
public:
    using ScriptedOperation::ScriptedOperation;
    // Answering false is the only difference from the base class, so what the test below sees
    // comes from this answer.
    bool CanPerformWhileIntegrating() override { return false; }
};

TEST(PreloadManager, NonOverlappingOperationHoldsTheThreadUntilItsFinalStep)
{
    std::vector<std::string> log;
    PreloadManager manager;
    ScriptedOperation* blocker = NewAsyncOperation<NonOverlappingOperation>(kMemDefault, &log, "unload");
    ScriptedOperation* next = NewScripted(log, "next");
    // Held until the first step is over, which then cannot integrate it.
    blocker->holdPerform = true;
    manager.AddToQueue(blocker);
    manager.AddToQueue(next);
    manager.UpdatePreloadingSingleStep(0, 4);
    blocker->holdPerform = false;
    ASSERT_TRUE(WaitUntilPerformed(*blocker));
    // Gives the thread time to begin the next operation wrongly. A slow machine could hide such an
    // error here but cannot make a correct manager fail.
    Thread::Sleep(0.02);
    EXPECT_FALSE(next->performed.load());
    // This step runs the blocker's final part, which lets the thread go on to the next operation.
    EXPECT_TRUE(manager.UpdatePreloadingSingleStep(0, 4));
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(next->IsDone());
    EXPECT_EQ(log.back(), "complete next");
    blocker->Release();
    next->Release();
}
} // namespace
