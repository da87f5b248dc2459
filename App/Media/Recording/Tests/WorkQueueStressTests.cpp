/*
 * Puts the work queue under load from several threads while the test's thread ends frames. Each
 * action carries its producer and its place in that producer's order, and writes both down when it
 * runs, so a lost, doubled or reordered action shows in the list. The tests drain once after all
 * producers are done, drain while they still enqueue, and release the queue from a producer in
 * mid-stream.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "App/Media/Recording/Tests/RecordingTestSupport.h"
#include "App/Media/Recording/WorkQueue.h"
#include "Host/ManagedRuntime/Thread.h"

namespace recordingtest
{
namespace
{
using managed::Ref;
using Recording::DispatchHelper;
using Recording::FrameAction;
using Recording::WorkQueue;

constexpr int kProducers = 6;
constexpr int kActionsEach = 400;

struct Ran
{
    int producer;
    int sequence;
};

// Has no lock: actions are expected to run on the test's thread only, and the tests read the list
// between frame ends on that same thread.
std::vector<Ran>& Runs()
{
    static std::vector<Ran> runs;
    return runs;
}

std::thread::id& MainThread()
{
    static std::thread::id id;
    return id;
}

std::atomic<int>& OffMainRuns()
{
    static std::atomic<int> count{0};
    return count;
}

struct Numbered
{
    int producer;
    int sequence;
    void operator()() const
    {
        // Counted in an atomic because a run on the wrong thread could come at the same time as
        // another.
        if (std::this_thread::get_id() != MainThread())
            ++OffMainRuns();
        Runs().push_back({producer, sequence});
    }
};

void NoOp() {}

class WorkQueueStressTest : public RecordingTest
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        Runs().clear();
        MainThread() = std::this_thread::get_id();
        OffMainRuns() = 0;
    }
};

TEST_F(WorkQueueStressTest, ActionsFromManyThreadsEachRunOnceInTheirThreadsOrderOnTheMainThread)
{
    Ref<WorkQueue> queue = WorkQueue::Create();
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&, p]
            {
                managed::ThreadAttachScope attached;
                for (int i = 0; i < kActionsEach; ++i)
                {
                    queue->Enqueue(FrameAction::Create(Numbered{p, i}).Get());
                    // Handlers come and go on the frame-end event meanwhile.
                    if (i % 50 == 0)
                    {
                        Ref<FrameAction> handler = FrameAction::Create(&NoOp);
                        DispatchHelper::add_FrameEnded(handler.Get());
                        DispatchHelper::remove_FrameEnded(handler.Get());
                    }
                }
            });
    {
        // This thread blocks here while the producers may still be creating managed objects, so
        // the wait is marked as native code; the scope ends before EndFrame runs the actions.
        managed::NativeCodeScope joining;
        for (std::thread& producer : producers)
            producer.join();
    }
    EndFrame();

    ASSERT_EQ(Runs().size(), static_cast<size_t>(kProducers * kActionsEach));
    EXPECT_EQ(OffMainRuns().load(), 0);
    // Holds the sequence expected next from each producer. Producers may interleave freely, but
    // after producer 2 ran 0 and 1 its next must be 2: a repeated 1 or a skipped 2 fails. Together
    // with the total of 6 * 400 = 2400 this proves that each action ran once.
    std::vector<int> next(kProducers, 0);
    for (const Ran& ran : Runs())
    {
        ASSERT_EQ(ran.sequence, next[ran.producer]) << "producer " << ran.producer;
        ++next[ran.producer];
    }
    queue->Release();
    EndFrame();
}

TEST_F(WorkQueueStressTest, DrainsInterleavedWithProducersLoseNothing)
{
    Ref<WorkQueue> queue = WorkQueue::Create();
    std::atomic<int> done{0};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [&, p]
            {
                managed::ThreadAttachScope attached;
                for (int i = 0; i < kActionsEach; ++i)
                    queue->Enqueue(FrameAction::Create(Numbered{p, i}).Get());
                // Counted after the last enqueue, so at 6 every action is in the queue. Some may
                // have arrived after the last drain in the loop below, which is why another frame
                // end follows the join.
                ++done;
            });
    while (done.load() < kProducers)
        EndFrame();
    {
        managed::NativeCodeScope joining;
        for (std::thread& producer : producers)
            producer.join();
    }
    EndFrame();
    EXPECT_EQ(Runs().size(), static_cast<size_t>(kProducers * kActionsEach));
    std::vector<int> next(kProducers, 0);
    for (const Ran& ran : Runs())
    {
        ASSERT_EQ(ran.sequence, next[ran.producer]);
        ++next[ran.producer];
    }
    queue->Release();
    EndFrame();
}

TEST_F(WorkQueueStressTest, AReleaseFromAnotherThreadStopsTheQueueAtItsMarker)
{
    for (int round = 0; round < 20; ++round)
    {
        Runs().clear();
        Ref<WorkQueue> queue = WorkQueue::Create();
        std::atomic<int> released{-1};
        std::thread producer(
            [&]
            {
                managed::ThreadAttachScope attached;
                for (int i = 0; i < 200; ++i)
                {
                    if (i == 100)
                    {
                        // Actions 0 to 99 are ahead of the marker and must run. Those from 100 on
                        // come after it, whether the main thread has already dropped the list or
                        // not, so each round ends with exactly 100 runs.
                        queue->Release();
                        released = i;
                    }
                    queue->Enqueue(FrameAction::Create(Numbered{0, i}).Get());
                }
            });
        while (released.load() < 0)
            EndFrame();
        {
            managed::NativeCodeScope joining;
            producer.join();
        }
        EndFrame();
        EndFrame();
        ASSERT_EQ(Runs().size(), 100u) << "round " << round;
        EXPECT_EQ(Runs().back().sequence, 99);
        EXPECT_EQ(queue->PendingCount(), -1);
    }
}
} // namespace
} // namespace recordingtest
