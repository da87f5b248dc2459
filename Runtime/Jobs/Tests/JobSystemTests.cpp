/*
 * Exercises the job system from single fences and for-each jobs up to batches, whole queues and
 * main thread callbacks. A typical test starts workers, schedules static functions with a pointer
 * to a local counter or record, waits, and then compares what the jobs wrote. Timing is made
 * repeatable by parking a worker in a Gate job, so that a test can look at work which cannot have
 * finished yet. Waiting takes two forms: SyncFence may run jobs on the calling thread, while
 * Eventually just polls, which leaves the work to the workers. The data handed to jobs lives on
 * the test's stack, so jobs have to be done before the scope ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Jobs/Tests/JobTestHelpers.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadRegistry.h"

using namespace jobtests;

namespace
{
// Tallies one for-each run. Jobs on several threads update it at once, hence the atomics.
struct ForEachCounts
{
    // Has no initialiser, so tests that read single entries store zero in them first; the others
    // look just at the totals.
    std::atomic<int> calls[100];
    std::atomic<int> combines{0};
    // Stays -1 until the combine job runs, which tells "never ran" apart from "ran and saw no
    // items".
    std::atomic<int> callsSeenByCombine{-1};
    std::atomic<int> total{0};

    static void Item(void* userData, unsigned index)
    {
        ForEachCounts& counts = *static_cast<ForEachCounts*>(userData);
        // Keeps a stray index from writing past the array. Such a call still raises total, so a
        // run over 100 items would end above 100 and fail its check.
        if (index < 100)
            counts.calls[index].fetch_add(1);
        counts.total.fetch_add(1);
    }
    static void Combine(void* userData)
    {
        ForEachCounts& counts = *static_cast<ForEachCounts*>(userData);
        // The snapshot is stored before combines goes up, so a test that polls combines until it
        // is 1 can then read the snapshot. A combine job that ran too early would record fewer
        // calls than there are items.
        counts.callsSeenByCombine.store(counts.total.load());
        counts.combines.fetch_add(1);
    }
};

void Increment(void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}
} // namespace

class JobScheduling : public JobSystemTest
{
};

// With 100 items, each index must be hit once and the combine job must see all 100 calls, which
// proves that it ran after the last item and not beside it.
TEST_F(JobScheduling, ForEachCallsEveryIndexOnceThenTheCombineJobOnce)
{
    StartJobs(3);
    ForEachCounts counts;
    for (auto& call : counts.calls)
        call.store(0);
    JobFence fence;
    ScheduleJobForEach(fence, ForEachCounts::Item, &counts, 100, ForEachCounts::Combine, kJobFlagSubmitAtOnce);
    SyncFence(fence);
    EXPECT_TRUE(fence.IsEmpty());
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(1, counts.calls[i].load()) << "index " << i;
    EXPECT_EQ(1, counts.combines.load());
    EXPECT_EQ(100, counts.callsSeenByCombine.load());
}

TEST_F(JobScheduling, ForEachOverRangesRunsOneJobPerRangeAndACombineEvenForNoItems)
{
    StartJobs(3);
    JobRange ranges[kMaxJobRanges];
    // Dividing 1000 by 100 would give ten ranges, but the expected count is 8.
    const int jobs = SplitIntoJobRanges(ranges, 1000, 100);
    ASSERT_EQ(8, jobs);
    ForEachCounts counts;
    for (auto& call : counts.calls)
        call.store(0);
    JobFence fence;
    ScheduleJobForEach(fence, ForEachCounts::Item, &counts, ranges, ForEachCounts::Combine);
    SyncFence(fence);
    // The index passed to Item is the number of the range, not of an item in it: 8 ranges give
    // calls 0 to 7, and entry 8 stays at zero.
    EXPECT_EQ(8, counts.total.load());
    EXPECT_EQ(1, counts.calls[7].load());
    EXPECT_EQ(0, counts.calls[8].load());

    // Splitting zero items gives zero ranges, so Item is never called, yet the combine job still
    // runs once. Follow-up work placed there can rely on being run.
    ForEachCounts none;
    ASSERT_EQ(0, SplitIntoJobRanges(ranges, 0, 100));
    ScheduleJobForEach(fence, ForEachCounts::Item, &none, ranges, ForEachCounts::Combine);
    SyncFence(fence);
    EXPECT_EQ(0, none.total.load());
    EXPECT_EQ(1, none.combines.load());
}

// The sole worker is stuck in the gate, so the record can finish only if the waiting thread runs
// it. Without that help SyncFence would never return, because the gate is opened after it.
TEST_F(JobScheduling, SyncFenceRunsAJobThatHasNotStartedOnTheWaitingThread)
{
    StartJobs(1);
    Gate gate;
    JobFence busy;
    ScheduleJob(busy, Gate::Hold, &gate);
    gate.WaitUntilEntered(1);

    Record record;
    JobFence fence;
    const JobFence returned = ScheduleJob(fence, Record::Run, &record);
    // The schedule call both fills the fence passed in and returns the same value.
    EXPECT_EQ(returned, fence);
    EXPECT_FALSE(fence.IsComplete());
    SyncFence(fence);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(1, record.runs.load());
    EXPECT_TRUE(record.RanHere());

    gate.open = true;
    SyncFence(busy);
    EXPECT_EQ(1, gate.left.load());
}

// Unlike SyncFence, which leaves its fence empty, WaitForJobGroup keeps the value, so the fence
// still equals its copy afterwards and has to be cleared by hand.
TEST_F(JobScheduling, WaitForJobGroupWaitsWithoutClearing)
{
    StartJobs(2);
    Record record;
    JobFence fence = ScheduleJob(Record::Run, &record);
    const JobFence copy = fence;
    WaitForJobGroup(fence);
    EXPECT_EQ(copy, fence);
    EXPECT_TRUE(fence.IsComplete());
    EXPECT_EQ(1, record.runs.load());
    fence.Clear();
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_TRUE(JobFence().IsComplete());
    SyncFence(fence); // the empty fence returns at once
}

// The second job cannot start while the first sits in the gate, even though this thread has not
// waited for anything yet. Which thread runs the record is left unchecked, since the worker is
// free again once the gate opens.
TEST_F(JobScheduling, AJobWaitsForItsDependencyAndTheWaitingThreadHelps)
{
    StartJobs(1);
    Gate gate;
    JobFence first;
    ScheduleJob(first, Gate::Hold, &gate);
    gate.WaitUntilEntered(1);

    Record record;
    JobFence second;
    ScheduleJobDepends(second, Record::Run, &record, first);
    EXPECT_FALSE(second.IsComplete());
    EXPECT_EQ(0, record.runs.load());

    gate.open = true;
    SyncFence(second);
    EXPECT_EQ(1, gate.left.load());
    EXPECT_EQ(1, record.runs.load());
    EXPECT_TRUE(first.IsComplete());
}

// The same variable is the output and the dependency, so the old value has to be read before the
// new one is written. Otherwise the second job would lose its link to the first or wait for
// itself.
TEST_F(JobScheduling, AFenceMayBeItsOwnDependency)
{
    StartJobs(2);
    Record a, b;
    JobFence fence;
    ScheduleJob(fence, Record::Run, &a);
    ScheduleJobDepends(fence, Record::Run, &b, fence);
    SyncFence(fence);
    EXPECT_LT(a.order.load(), b.order.load());
}

// Combining creates something new only when it has to. No fences, or only empty ones, give the
// empty fence; one distinct fence, even if repeated, comes back as it is; two different ones give
// a fence of their own.
TEST_F(JobScheduling, CombineJobFences)
{
    StartJobs(2);
    EXPECT_EQ(JobFence(), CombineJobFences(nullptr, 0));
    JobFence empties[3];
    EXPECT_EQ(JobFence(), CombineJobFences(empties, 3));

    Gate gate;
    JobFence held;
    ScheduleJob(held, Gate::Hold, &gate);
    gate.WaitUntilEntered(1);
    const JobFence same[3] = {held, JobFence(), held};
    EXPECT_EQ(held, CombineJobFences(same, 3));

    Record other;
    JobFence parts[2];
    parts[0] = held;
    ScheduleJob(parts[1], Record::Run, &other);
    JobFence combined = CombineJobFences(parts, 2);
    EXPECT_NE(held, combined);
    EXPECT_NE(parts[1], combined);
    // The second part may already be done on the free worker, but the held one keeps the combined
    // fence open.
    EXPECT_FALSE(combined.IsComplete());
    gate.open = true;
    SyncFence(combined);
    EXPECT_TRUE(parts[0].IsComplete());
    EXPECT_TRUE(parts[1].IsComplete());

    // Waiting for the combined fence completed the parts but did not empty them, as they are
    // separate values. SyncFences empties each one.
    SyncFences(parts, 2);
    EXPECT_TRUE(parts[0].IsEmpty());
    EXPECT_TRUE(parts[1].IsEmpty());
}

// The graph is a, then b and c side by side, then d after both, then ten items of e with a combine
// job, then f. Just the last fence is waited for, so the others can be complete only through the
// chain of dependencies.
TEST_F(JobScheduling, JobGraphRunsInDependencyOrder)
{
    StartJobs(3);
    Record a, b, c, d, f;
    ForEachCounts e;
    JobFence fa, fb, fc, fe, ff;
    ScheduleJob(fa, Record::Run, &a);
    ScheduleJobDepends(fb, Record::Run, &b, fa);
    ScheduleJobDepends(fc, Record::Run, &c, fa);
    const JobFence both[2] = {fb, fc};
    JobFence fd;
    ScheduleJobDepends(fd, Record::Run, &d, CombineJobFences(both, 2));
    ScheduleJobForEachDepends(fe, ForEachCounts::Item, &e, 10, fd, ForEachCounts::Combine);
    ScheduleJob(ff, Record::Run, &f, fe);
    SyncFence(ff);

    for (Record* record : {&a, &b, &c, &d, &f})
        EXPECT_EQ(1, record->runs.load());
    EXPECT_LT(a.order.load(), b.order.load());
    EXPECT_LT(a.order.load(), c.order.load());
    EXPECT_LT(b.order.load(), d.order.load());
    EXPECT_LT(c.order.load(), d.order.load());
    EXPECT_EQ(10, e.total.load());
    EXPECT_EQ(10, e.callsSeenByCombine.load());
    EXPECT_LT(d.order.load(), f.order.load());
    for (JobFence* fence : {&fa, &fb, &fc, &fd, &fe})
        EXPECT_TRUE(fence->IsComplete());
}

// While the queue has a current dependency, jobs scheduled without one of their own wait for it
// too. The flag lifts that, either for one job or, when given to a JobBatch, for the jobs
// collected in it.
TEST_F(JobScheduling, FlagTwoSkipsTheQueuesCurrentDependency)
{
    StartJobs(2);
    Gate gate;
    JobFence blocker;
    ScheduleJob(blocker, Gate::Hold, &gate);
    gate.WaitUntilEntered(1);
    GetJobQueue()->SetCurrentDependency(blocker);
    EXPECT_EQ(blocker, GetJobQueue()->GetCurrentDependency());

    Record after, independent, batched, batchedFree;
    JobFence afterFence, independentFence, batchedFence, batchedFreeFence;
    ScheduleJob(afterFence, Record::Run, &after);
    ScheduleJob(independentFence, Record::Run, &independent, kJobFlagNoQueueDependency);
    {
        // The inner scope ends the life of both batches, which hands their jobs to the queue
        // without a call to KickJobs.
        JobBatch batch;
        batch.ScheduleJobDepends(batchedFence, Record::Run, &batched, JobFence());
        JobBatch freeBatch(JobBatch::kDefaultCapacity, kJobFlagNoQueueDependency);
        freeBatch.ScheduleJobDepends(batchedFreeFence, Record::Run, &batchedFree, JobFence());
    }
    SyncFence(independentFence);
    SyncFence(batchedFreeFence);
    EXPECT_EQ(1, independent.runs.load());
    EXPECT_EQ(1, batchedFree.runs.load());
    // The two unflagged jobs are still held although the flagged ones are done, so the difference
    // comes from the flag and not from a busy queue.
    EXPECT_FALSE(afterFence.IsComplete());
    EXPECT_FALSE(batchedFence.IsComplete());

    gate.open = true;
    SyncFence(afterFence);
    SyncFence(batchedFence);
    EXPECT_GT(after.order.load(), -1);
    // The blocker is never waited for directly. It must be done because both remaining jobs had to
    // follow it, which also means that the gate on the stack is no longer in use.
    EXPECT_TRUE(blocker.IsComplete());
    GetJobQueue()->SetCurrentDependency(JobFence());
}

// The argument block changes owner: this thread allocates it, and the job frees it on whichever
// thread it runs. The count is taken before the allocation and again after the wait, so a block
// left behind would show as one too many.
TEST_F(JobScheduling, AJobFreesItsOwnTempJobArgumentBlock)
{
    StartJobs(2);
    struct Arguments
    {
        int* out;
        int value;
    };
    const int64_t before = GetMemoryManager().GetAllocationCount(kMemTempJobAlloc);
    int out = 0;
    Arguments* arguments = static_cast<Arguments*>(VELTO_MALLOC(kMemTempJobAlloc, sizeof(Arguments)));
    *arguments = Arguments{&out, 42};
    JobFence fence;
    ScheduleJobDepends(
        fence,
        [](void* userData)
        {
            Arguments* a = static_cast<Arguments*>(userData);
            *a->out = a->value;
            VELTO_FREE(kMemTempJobAlloc, a);
        },
        arguments, JobFence());
    SyncFence(fence);
    EXPECT_EQ(42, out);
    EXPECT_EQ(before, GetMemoryManager().GetAllocationCount(kMemTempJobAlloc));
}

// With no entries the call returns the fence it was given, empty or not. With entries it first
// waits for the job already in the fence, then replaces the fence with one for the new jobs.
TEST_F(JobScheduling, ScheduleJobBatchWaitsForTheFenceFirstAndRunsEveryEntry)
{
    StartJobs(3);
    std::atomic<int> hits[8] = {};
    JobBatchEntry entries[8];
    for (int i = 0; i < 8; ++i)
        entries[i] = JobBatchEntry{Increment, &hits[i]};

    JobFence fence;
    EXPECT_EQ(JobFence(), ScheduleJobBatch(fence, entries, 0));

    Record previous;
    ScheduleJob(fence, Record::Run, &previous);
    const JobFence previousFence = fence;
    EXPECT_EQ(previousFence, ScheduleJobBatch(fence, entries, 0));

    ScheduleJobBatch(fence, entries, 8);
    // Checked with no wait in between, so the earlier job must have finished inside the
    // ScheduleJobBatch call itself.
    EXPECT_EQ(1, previous.runs.load());
    EXPECT_NE(previousFence, fence);
    SyncFence(fence);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(1, hits[i].load()) << "entry " << i;
}

// Each job gets a pointer to its own element, so the plain ints need no locking: element 7 ends
// with 14, and one that was skipped would keep its -1. Zero elements give a fence that is complete
// from the start.
TEST_F(JobScheduling, ElementJobsRunOncePerElement)
{
    StartJobs(3);
    struct Item
    {
        int value;
        int doubled;
    };
    Item items[50];
    for (int i = 0; i < 50; ++i)
        items[i] = Item{i, -1};
    JobFence fence = ScheduleJobForEachElement<Item>([](Item* item) { item->doubled = item->value * 2; }, items, 50);
    SyncFence(fence);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(2 * i, items[i].doubled);
    EXPECT_TRUE(ScheduleJobForEachElement<Item>([](Item*) {}, items, 0).IsComplete());
}

TEST_F(JobScheduling, ExecuteOnePendingJobRunsAQueuedJobHere)
{
    // No workers have been started yet, and the call just reports that it ran nothing.
    EXPECT_FALSE(ExecuteOnePendingJob());
    StartJobs(1);
    Gate gate;
    JobFence busy;
    ScheduleJob(busy, Gate::Hold, &gate);
    // Needed before the next call: if the gate job were still queued, this thread could pick it up
    // and block on a gate that only it can open.
    gate.WaitUntilEntered(1);
    // The gate job is running and no longer pending, so there is nothing to take.
    EXPECT_FALSE(ExecuteOnePendingJob());

    Record record;
    JobFence fence;
    ScheduleJob(fence, Record::Run, &record);
    EXPECT_TRUE(ExecuteOnePendingJob());
    EXPECT_TRUE(record.RanHere());
    EXPECT_TRUE(fence.IsComplete());
    EXPECT_FALSE(ExecuteOnePendingJob());
    gate.open = true;
    SyncFence(busy);
}

// Needs a process with no job queue, so tests that create one must destroy it. Scheduling then
// runs the job inside the call, and the fence is complete without a wait.
TEST(JobSchedulingWithoutJobSystem, JobsRunOnTheCallingThreadAtOnce)
{
    ASSERT_EQ(nullptr, GetJobQueue());
    EXPECT_EQ(0, GetJobWorkerThreadCount());
    Record record;
    JobFence fence;
    ScheduleJob(fence, Record::Run, &record);
    EXPECT_TRUE(record.RanHere());
    EXPECT_TRUE(fence.IsComplete());

    ForEachCounts counts;
    ScheduleJobForEach(fence, ForEachCounts::Item, &counts, 5, ForEachCounts::Combine);
    EXPECT_EQ(5, counts.callsSeenByCombine.load());
    EXPECT_TRUE(fence.IsComplete());

    Record batched;
    JobBatch batch;
    JobFence batchedFence;
    batch.ScheduleJobDepends(batchedFence, Record::Run, &batched, JobFence());
    // A batch collects even without a job system; the job runs here when KickJobs is called, not
    // when it is added.
    EXPECT_EQ(0, batched.runs.load());
    batch.KickJobs();
    EXPECT_TRUE(batched.RanHere());
    EXPECT_TRUE(batchedFence.IsComplete());
}

class JobBatchTest : public JobSystemTest
{
};

TEST_F(JobBatchTest, CollectedJobsWaitForKickJobs)
{
    StartJobs(2);
    std::atomic<int> runs{0};
    JobBatch batch;
    EXPECT_EQ(64, batch.GetCapacity());
    JobFence fences[3];
    for (JobFence& fence : fences)
        batch.ScheduleJobDepends(fence, Increment, &runs, JobFence());
    EXPECT_EQ(3, batch.GetCount());
    for (JobFence& fence : fences)
        EXPECT_FALSE(fence.IsComplete());
    EXPECT_EQ(0, runs.load());

    batch.KickJobs();
    EXPECT_EQ(0, batch.GetCount());
    // Polls instead of using SyncFences, which could run the jobs on this thread and hide that
    // KickJobs never reached the workers.
    EXPECT_TRUE(Eventually([&] { return runs.load() == 3; }));
    SyncFences(fences, 3);
}

// The job that fills the batch triggers the handover: at capacity 4 the count goes 1, 2, 3 and
// then back to 0. The fifth job starts a new round and stays put until the final wait runs it.
TEST_F(JobBatchTest, AFullBatchHandsItsJobsOver)
{
    StartJobs(2);
    std::atomic<int> runs{0};
    JobBatch batch(4);
    JobFence fences[5];
    for (int i = 0; i < 3; ++i)
        batch.ScheduleJobDepends(fences[i], Increment, &runs, JobFence());
    EXPECT_EQ(3, batch.GetCount());
    batch.ScheduleJobDepends(fences[3], Increment, &runs, JobFence());
    EXPECT_EQ(0, batch.GetCount());
    EXPECT_TRUE(Eventually([&] { return runs.load() == 4; }));

    batch.ScheduleJobDepends(fences[4], Increment, &runs, JobFence());
    EXPECT_EQ(1, batch.GetCount());
    EXPECT_EQ(4, runs.load());
    SyncFences(fences, 5);
}

// The fences die together with the batch, so completion is read from the counters. The combine job
// comes last in the chain, so once it is counted, the single job and all 6 items are done and
// nothing touches the locals any more.
TEST_F(JobBatchTest, ADestroyedBatchHandsItsJobsOver)
{
    StartJobs(2);
    std::atomic<int> runs{0};
    ForEachCounts counts;
    {
        JobBatch batch;
        JobFence single, forEach;
        batch.ScheduleJobDepends(single, Increment, &runs, JobFence());
        batch.ScheduleJobForEach(forEach, ForEachCounts::Item, &counts, 6, ForEachCounts::Combine, single);
    }
    EXPECT_TRUE(Eventually([&] { return counts.combines.load() == 1; }));
    EXPECT_EQ(1, runs.load());
    EXPECT_EQ(6, counts.callsSeenByCombine.load());
}

// The workers do not know of these jobs yet, so the waiting thread has to run both, dependency
// first. A later KickJobs must not run them a second time, which the run counts check.
TEST_F(JobBatchTest, WaitingForAJobStillInTheBatchRunsItAndItsBatchDependencyHere)
{
    StartJobs(2);
    Record first, second;
    JobBatch batch;
    JobFence a, b;
    batch.ScheduleJobDepends(a, Record::Run, &first, JobFence());
    batch.ScheduleJobDepends(b, Record::Run, &second, a);
    SyncFence(b);
    EXPECT_TRUE(first.RanHere());
    EXPECT_TRUE(second.RanHere());
    EXPECT_LT(first.order.load(), second.order.load());
    batch.KickJobs();
    EXPECT_EQ(1, first.runs.load());
    EXPECT_EQ(1, second.runs.load());
}

// Derives straight from testing::Test, as these tests create and tear down their queues
// themselves.
class JobQueueTest : public testing::Test
{
};

TEST_F(JobQueueTest, AOneWorkerQueueRunsItsJobsInOrder)
{
    // Plain members are enough because a single worker runs one job at a time; a second worker
    // would make them race.
    struct Log
    {
        std::vector<int> order;
        int next = 0;
    } log;
    JobQueue queue(1, 32768, kNormalPriority, "CloudJob", "Worker");
    EXPECT_EQ(1, queue.GetWorkerThreadCount());
    for (int i = 0; i < 200; ++i)
        queue.ScheduleJob(
            [](void* userData)
            {
                Log& l = *static_cast<Log*>(userData);
                l.order.push_back(l.next++);
            },
            &log);
    // Returns once the 200 queued jobs have run and the worker is gone, so the log can be read
    // here without a lock.
    queue.ShutdownWorkers();
    EXPECT_EQ(0, queue.GetWorkerThreadCount());
    ASSERT_EQ(200u, log.order.size());
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(i, log.order[i]);
}

TEST_F(JobQueueTest, DestroyingAQueueRunsWhatIsPending)
{
    std::atomic<int> runs{0};
    JobQueue* queue = new JobQueue(2, 32768, kNormalPriority, "CloudJob", "Worker");
    JobFence previous;
    // Odd jobs wait for the one before and even jobs stand free, which makes 50 pairs. The
    // destructor has to finish both kinds before it returns.
    for (int i = 0; i < 100; ++i)
        previous = queue->ScheduleJob(Increment, &runs, i % 2 ? previous : JobFence());
    delete queue;
    EXPECT_EQ(100, runs.load());
    // The fence is asked after its queue is gone, so the answer must not depend on the queue still
    // existing.
    EXPECT_TRUE(previous.IsComplete());
}

// Shutting down and destroying are separate steps. After the first, the queues still exist without
// workers and jobs run on the caller; after the second, the getters return null.
TEST_F(JobQueueTest, ShutDownFinishesPendingWorkThenRunsJobsOnTheCaller)
{
    CreateJobQueues(2);
    ASSERT_NE(nullptr, GetJobQueue());
    ASSERT_NE(nullptr, GetBackgroundJobQueue());
    ASSERT_NE(nullptr, GetGlobalJobBatch());
    std::atomic<int> runs{0};
    JobFence chain;
    for (int i = 0; i < 300; ++i)
        ScheduleJobDepends(chain, Increment, &runs, i % 3 == 0 ? JobFence() : chain);
    JobFence batched, background;
    GetGlobalJobBatch()->ScheduleJobDepends(batched, Increment, &runs, chain);
    // This job waits for one that still sits in the global batch, so shutdown has to hand the
    // batch over before the background queue can drain. The total is 300 + 1 + 1 = 302.
    background = GetBackgroundJobQueue()->ScheduleJob(Increment, &runs, batched);
    EXPECT_FALSE(batched.IsComplete());

    ShutdownJobQueues();
    EXPECT_EQ(302, runs.load());
    EXPECT_TRUE(background.IsComplete());
    EXPECT_EQ(0, GetJobWorkerThreadCount());

    Record late;
    ScheduleJob(Record::Run, &late);
    EXPECT_TRUE(late.RanHere());
    DestroyJobQueues();
    EXPECT_EQ(nullptr, GetJobQueue());
    EXPECT_EQ(nullptr, GetBackgroundJobQueue());
    EXPECT_EQ(nullptr, GetGlobalJobBatch());
}

// The fields are plain because each object is written by one job and read after that job's fence
// is complete.
TEST_F(JobQueueTest, WorkersHaveTheirTemporaryAllocators)
{
    CreateJobQueues(2);
    struct Seen
    {
        size_t size = 0;
        const char* name = nullptr;
        static void Look(void* userData)
        {
            Seen& seen = *static_cast<Seen*>(userData);
            seen.name = GetMemoryManager().GetAllocatorName(kMemTempAlloc);
            void* block = VELTO_MALLOC(kMemTempAlloc, 16);
            seen.size = GetMemoryManager().GetThreadTempAllocator()->GetBufferSize();
            VELTO_FREE(kMemTempAlloc, block);
        }
    } worker, background;
    JobFence workerFence = ScheduleJob(Seen::Look, &worker);
    JobFence backgroundFence = GetBackgroundJobQueue()->ScheduleJob(Seen::Look, &background);
    // Waited for without helping, so that the jobs run on their queues' threads.
    ASSERT_TRUE(Eventually([&] { return workerFence.IsComplete() && backgroundFence.IsComplete(); }));
    EXPECT_STREQ(kAllocatorNameTempJob, worker.name);
    EXPECT_EQ(kTempAllocatorSizeJobWorker, worker.size);
    EXPECT_STREQ(kAllocatorNameTempBackgroundJob, background.name);
    EXPECT_EQ(kTempAllocatorSizeBackgroundJobWorker, background.size);
    ShutdownJobQueues();
    DestroyJobQueues();
}

TEST_F(JobQueueTest, WorkerThreadsCarryTheirEngineNames)
{
    // Set up before the queues and taken down after them, so that it exists for as long as worker
    // threads do.
    CreateThreadRegistry();
    CreateJobQueues(3);
    std::vector<std::string> names;
    const auto listNames = [&]
    {
        // The list is polled repeatedly, so it starts empty each time; otherwise names would pile
        // up and reach 20 too early.
        names.clear();
        GetThreadRegistry()->ForEachThread([](void* userData, const ThreadDescription& thread)
                                           { static_cast<std::vector<std::string>*>(userData)->push_back(thread.name); },
                                           &names);
        // The main thread, 3 workers and 16 background workers, once all have started.
        return names.size() >= 20u;
    };
    ASSERT_TRUE(Eventually(listNames));
    // The poll accepts 20 or more, so this exact check is what catches an extra thread.
    EXPECT_EQ(20u, names.size());
    for (const char* expected : {"Job.Worker 0", "Job.Worker 1", "Job.Worker 2", "Background Job.Worker 0", "Background Job.Worker 15"})
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), expected)) << expected;
    ShutdownJobQueues();
    DestroyJobQueues();
    DestroyThreadRegistry();
}

namespace
{
// The vector is changed only by callbacks, which run on the main thread, so it needs no lock. The
// queue pointer lets a callback or a job schedule further callbacks.
struct CallbackLog
{
    std::vector<int> calls;
    BackgroundJobQueue* queue = nullptr;
};

// A callback is a plain function with a user data pointer, so the template builds the number to
// log into the function itself.
template <int N> void LogCall(void* userData)
{
    static_cast<CallbackLog*>(userData)->calls.push_back(N);
}

// Schedules another callback while the queue is working through its list, to show that the new one
// waits for the next step.
void RequeueFromCallback(void* userData)
{
    CallbackLog& log = *static_cast<CallbackLog*>(userData);
    log.calls.push_back(100);
    log.queue->ScheduleMainThreadCallback(LogCall<101>, &log);
}
} // namespace

TEST_F(JobQueueTest, MainThreadCallbacksRunInOrderAndLaterOnesWaitForTheNextStep)
{
    CreateJobQueues(2);
    CallbackLog log;
    log.queue = GetBackgroundJobQueue();
    log.queue->ExecuteMainThreadJobs();
    log.queue->ScheduleMainThreadCallback(LogCall<1>, &log);
    log.queue->ScheduleMainThreadCallback(LogCall<2>, &log);
    log.queue->ScheduleMainThreadCallback(RequeueFromCallback, &log);
    log.queue->ScheduleMainThreadCallback(LogCall<3>, &log);
    EXPECT_TRUE(log.calls.empty());
    log.queue->ExecuteMainThreadJobs();
    // 101 was queued during this step and is missing here, while 3, queued earlier, still runs
    // after 100. The next step adds 101, and the one after that finds nothing.
    EXPECT_EQ((std::vector<int>{1, 2, 100, 3}), log.calls);
    log.queue->ExecuteMainThreadJobs();
    EXPECT_EQ((std::vector<int>{1, 2, 100, 3, 101}), log.calls);
    log.queue->ExecuteMainThreadJobs();
    EXPECT_EQ(5u, log.calls.size());

    // A background job hands its result back to the main thread.
    JobFence fence = log.queue->ScheduleJob(
        [](void* userData)
        {
            CallbackLog& l = *static_cast<CallbackLog*>(userData);
            l.queue->ScheduleMainThreadCallback(LogCall<7>, &l);
        },
        &log);
    // The wait makes sure that the callback is queued before the next step looks for it.
    SyncFence(fence);
    log.queue->ExecuteMainThreadJobs();
    EXPECT_EQ(7, log.calls.back());

    // Calls still queued when the queue goes are dropped, not run; a drop
    // function given with one gets its user data instead.
    log.queue->ScheduleMainThreadCallback(LogCall<9>, &log);
    log.queue->ScheduleMainThreadCallback(LogCall<10>, &log, LogCall<-10>);
    log.queue->ScheduleMainThreadCallback(LogCall<11>, &log, LogCall<-11>);
    ShutdownJobQueues();
    DestroyJobQueues();
    // 9 leaves no trace as it had no drop function, while 10 and 11 log -10 and -11 in the order
    // they were queued. The drop functions write to the log, so it must outlive the queues.
    EXPECT_EQ((std::vector<int>{1, 2, 100, 3, 101, 7, -10, -11}), log.calls);
}
