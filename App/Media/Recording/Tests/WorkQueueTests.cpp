/*
 * Checks the work queue and its shared dispatch helper one frame end at a time. Actions write
 * their names into a common list, and a test enqueues, calls EndFrame and compares that list with
 * what should have run. The helper outlives a single test, so each test releases its queues, ends
 * a frame to let them unsubscribe, and removes the handlers it added itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "App/Media/Recording/RecordingNames.h"
#include "App/Media/Recording/Tests/RecordingTestSupport.h"
#include "App/Media/Recording/WorkQueue.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/Object.h"

namespace recordingtest
{
namespace
{
using managed::Ref;
using Recording::DispatchHelper;
using Recording::FrameAction;
using Recording::WorkQueue;

struct RunRecord
{
    std::string name;
    std::thread::id thread;
};

std::vector<RunRecord>& Runs()
{
    static std::vector<RunRecord> runs;
    return runs;
}

std::vector<std::string> RunNames()
{
    std::vector<std::string> names;
    for (const RunRecord& run : Runs())
        names.push_back(run.name);
    return names;
}

// An action that writes its name down when it runs.
Ref<FrameAction> Named(const char* name)
{
    // The lambda keeps the pointer and copies the text only when it runs, so the name must live
    // until then; the string literals passed here do.
    return FrameAction::Create([name] { Runs().push_back({name, std::this_thread::get_id()}); });
}

// Messages are sent to the native object, so this goes from the helper through its managed game
// object to the cached native pointer. The helper must still have a live game object.
GameObject& HolderOf(DispatchHelper* helper)
{
    return *static_cast<GameObject*>(GetCachedNativePointer(helper->get_gameObject().Get()));
}

// The event is null while nobody is subscribed, which counts as 0.
int FrameEndedHandlers()
{
    Ref<FrameAction> handlers = managed::GetStatics<Recording::DispatchHelperStatics>()->frameEnded;
    return handlers ? handlers->GetInvocationCount() : 0;
}

class WorkQueueTest : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        Runs().clear();
    }
};

TEST_F(WorkQueueTest, ActionsFromAnotherThreadRunInOrderAtTheNextFrameEndOnTheMainThread)
{
    Ref<WorkQueue> queue = WorkQueue::Create();
    std::thread producer(
        [&]
        {
            managed::ThreadAttachScope attached;
            queue->Enqueue(Named("first").Get());
            queue->Enqueue(Named("second").Get());
        });
    producer.join();
    EXPECT_TRUE(Runs().empty()) << "nothing runs before the frame end";
    EndFrame();
    ASSERT_EQ(RunNames(), (std::vector<std::string>{"first", "second"}));
    for (const RunRecord& run : Runs())
        EXPECT_EQ(run.thread, std::this_thread::get_id());
    EndFrame();
    EXPECT_EQ(Runs().size(), 2u) << "each action runs once";
    queue->Release();
    EndFrame();
}

// Enqueues a copy of itself each time it runs. The queue pointer is raw, so the test's own Ref has
// to keep the queue alive while a tick is pending.
struct Reenqueuer
{
    WorkQueue* queue;
    const char* name;
    void operator()() const;
};

void Reenqueuer::operator()() const
{
    Runs().push_back({name, std::this_thread::get_id()});
    queue->Enqueue(FrameAction::Create(*this).Get());
}

TEST_F(WorkQueueTest, AnActionEnqueuedDuringADrainWaitsForTheNextFrameEnd)
{
    Ref<WorkQueue> queue = WorkQueue::Create();
    queue->Enqueue(FrameAction::Create(Reenqueuer{queue.Get(), "tick"}).Get());
    EXPECT_EQ(queue->PendingCount(), 1);
    for (int frame = 1; frame <= 3; ++frame)
    {
        EndFrame();
        EXPECT_EQ(Runs().size(), static_cast<size_t>(frame)) << "once per frame end";
        EXPECT_EQ(queue->PendingCount(), 1);
    }
    // The third frame left a fourth tick pending, and the marker goes in behind it. The next drain
    // runs that tick, and the fifth, which it enqueues in turn, comes too late to run: 4 runs in
    // all.
    queue->Release();
    EndFrame();
    EXPECT_EQ(Runs().size(), 4u) << "the tick queued before the marker still runs";
}

TEST_F(WorkQueueTest, ReleaseRunsWhatCameBeforeTheMarkerThenUnsubscribes)
{
    // Taken as a baseline because the event is shared by all queues; the test checks the change,
    // not an absolute count.
    const int before = FrameEndedHandlers();
    Ref<WorkQueue> queue = WorkQueue::Create();
    EXPECT_EQ(FrameEndedHandlers(), before + 1);
    queue->Enqueue(Named("before").Get());
    queue->Release();
    queue->Enqueue(Named("after").Get());
    EndFrame();
    EXPECT_EQ(RunNames(), std::vector<std::string>{"before"});
    EXPECT_EQ(queue->PendingCount(), -1) << "the list is dropped";
    EXPECT_EQ(FrameEndedHandlers(), before);

    // Both calls now meet a queue without a list: the action is discarded and the second release
    // has no marker to place, so neither may fail or bring the queue back.
    queue->Enqueue(Named("late").Get());
    queue->Release();
    EndFrame();
    EXPECT_EQ(RunNames(), std::vector<std::string>{"before"}) << "a released queue discards what comes";
}

TEST_F(WorkQueueTest, EnqueueingNullChangesNothing)
{
    Ref<WorkQueue> queue = WorkQueue::Create();
    queue->Enqueue(nullptr);
    EXPECT_EQ(queue->PendingCount(), 0);
    EndFrame();
    // Still 0 and not -1: a null from a caller is ignored and not taken for the release marker.
    EXPECT_EQ(queue->PendingCount(), 0);
    queue->Release();
    EndFrame();
}

TEST_F(WorkQueueTest, QueuesShareOnePersistentHelperObject)
{
    Ref<WorkQueue> first = WorkQueue::Create();
    Ref<DispatchHelper> helper = DispatchHelper::get_Instance();
    ASSERT_TRUE(helper);
    Ref<WorkQueue> second = WorkQueue::Create();
    EXPECT_EQ(DispatchHelper::get_Instance().Get(), helper.Get());

    GameObject& holder = HolderOf(helper.Get());
    EXPECT_STREQ(holder.GetName(), Recording::kDispatchHelperObjectName);
    // Searches the whole object model, so a second helper would be found even if get_Instance kept
    // answering the first.
    Ref<managed::ArrayBase> helpers = VeltoEngine::Object::FindObjectsOfType(VeltoEngine::TypeObjectOf<DispatchHelper>().Get());
    ASSERT_TRUE(helpers);
    EXPECT_EQ(helpers->GetLength(), 1);
    first->Release();
    second->Release();
    EndFrame();
}

TEST_F(WorkQueueTest, TheFrameEndLoopRefusesAReset)
{
    // A queue is made first so that the helper exists; the frame end then takes the released queue
    // off the event again.
    WorkQueue::Create()->Release();
    EndFrame();
    Ref<managed::IEnumerator> loop = DispatchHelper::get_Instance()->FrameEndLoop();
    EXPECT_TRUE(loop->MoveNext()) << "it yields for ever";
    EXPECT_EQ(RaisedClass([&] { loop->Reset(); }), "System.NotSupportedException");
}

// SetUp does not clear these three; only the test below uses them, and it counts from 0.
bool s_PausedSeen = false;
int s_Pauses = 0;
int s_Quits = 0;

TEST_F(WorkQueueTest, PauseAndQuitMessagesReachTheirEvents)
{
    WorkQueue::Create()->Release();
    EndFrame();
    Ref<Recording::PauseAction> onPause = Recording::PauseAction::Create(
        [](bool paused)
        {
            s_PausedSeen = paused;
            ++s_Pauses;
        });
    Ref<FrameAction> onQuit = FrameAction::Create([] { ++s_Quits; });
    DispatchHelper::add_ApplicationPaused(onPause.Get());
    DispatchHelper::add_ApplicationQuitting(onQuit.Get());
    GameObject& holder = HolderOf(DispatchHelper::get_Instance().Get());

    MessageData paused = MessageData::Bool(true);
    holder.SendMessage(kOnApplicationPause, paused);
    EXPECT_EQ(s_Pauses, 1);
    EXPECT_TRUE(s_PausedSeen);
    MessageData resumed = MessageData::Bool(false);
    holder.SendMessage(kOnApplicationPause, resumed);
    EXPECT_EQ(s_Pauses, 2);
    EXPECT_FALSE(s_PausedSeen);
    holder.SendMessage(kOnApplicationQuit);
    EXPECT_EQ(s_Quits, 1);

    // Removal is given the same delegate objects that were added. Left in place, they would stay
    // on events that later tests share.
    DispatchHelper::remove_ApplicationPaused(onPause.Get());
    DispatchHelper::remove_ApplicationQuitting(onQuit.Get());
    holder.SendMessage(kOnApplicationQuit);
    EXPECT_EQ(s_Quits, 1) << "a removed handler hears nothing";
}

TEST_F(WorkQueueTest, AFailingActionEndsItsDrainButTheRelayGoesOn)
{
    Ref<WorkQueue> failing = WorkQueue::Create();
    Ref<WorkQueue> other = WorkQueue::Create();
    failing->Enqueue(Named("ran").Get());
    // The raise ends this queue's drain: "ran" is already written down, and "lost" is dropped with
    // the rest of the batch instead of being kept for the next frame. The other queue still gets
    // its turn in the same frame end, and the failing one stays subscribed, so "next frame" runs
    // later.
    failing->Enqueue(FrameAction::Create([] { managed::RaiseInvalidOperationException("action failed"); }).Get());
    failing->Enqueue(Named("lost").Get());
    other->Enqueue(Named("other").Get());
    {
        // Lives for this one frame end, so the single error counted is the one the failing action
        // caused.
        LogCapture log;
        EndFrame();
        EXPECT_EQ(log.errors.size(), 1u);
    }
    EXPECT_EQ(RunNames(), (std::vector<std::string>{"ran", "other"}));
    failing->Enqueue(Named("next frame").Get());
    EndFrame();
    EXPECT_EQ(RunNames(), (std::vector<std::string>{"ran", "other", "next frame"}));
    failing->Release();
    other->Release();
    EndFrame();
}
} // namespace
} // namespace recordingtest
