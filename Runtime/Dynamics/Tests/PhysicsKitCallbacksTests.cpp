/*
 * Checks the objects that the physics kit calls back into: the error stream, the allocator, the
 * job dispatcher and the completion task. The first three are made on the stack and called
 * directly, as the kit would call them. The completion task needs the fixture, because it is
 * prepared on a real scene. A submitted task is run and then released, at once on the calling
 * thread when there are no job queues and on a worker when there are.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "Runtime/Dynamics/PhysicsKitCallbacks.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/Jobs/Jobs.h"

using physicstests::LogCapture;
using physicstests::PhysicsFixture;

// Debug info yields two entries, first a plain log without a file and then an error with file and
// line. An invalid parameter yields just the error, so the two reports after the dropped warnings
// make three entries.
TEST(PhysicsKitCallbacks, ErrorStreamDropsWarningsAndLogsDebugInfoTwice)
{
    ErrorStream stream;
    LogCapture capture;
    stream.ReportError(physkit::kErrorDebugWarning, "quiet", "Kit.cpp", 3);
    stream.ReportError(physkit::kErrorPerfWarning, "quiet", "Kit.cpp", 4);
    EXPECT_TRUE(capture.Entries().empty());

    stream.ReportError(physkit::kErrorDebugInfo, "hello", "Kit.cpp", 12);
    stream.ReportError(physkit::kErrorInvalidParameter, "bad value", "Shape.cpp", 40);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].type, kLogTypeLog);
    EXPECT_EQ(entries[0].message, "[Physics.PhysX] hello");
    EXPECT_EQ(entries[0].file, "");
    EXPECT_EQ(entries[1].type, kLogTypeError);
    EXPECT_EQ(entries[1].message, "[Physics.PhysX] hello");
    EXPECT_EQ(entries[1].file, "Kit.cpp");
    EXPECT_EQ(entries[1].line, 12);
    EXPECT_EQ(entries[2].type, kLogTypeError);
    EXPECT_EQ(entries[2].message, "[Physics.PhysX] bad value");
    EXPECT_EQ(entries[2].line, 40);
}

TEST(PhysicsKitCallbacks, ErrorStreamCutsLongMessages)
{
    ErrorStream stream;
    LogCapture capture;
    // Longer than the message buffer, so the text is cut to the buffer size less one character for
    // the terminator. The prefix counts towards that limit.
    const std::string message(20000, 'x');
    stream.ReportError(physkit::kErrorInternal, message.c_str(), "Kit.cpp", 1);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message.size(), ErrorStream::kMessageBufferSize - 1);
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix.
    EXPECT_EQ(entries[0].message.rfind("[Physics.PhysX] xxx", 0), 0u);
}

TEST(PhysicsKitCallbacks, AllocatorBlocksAreAlignedAndCarryThePhysicsLabel)
{
    NovodexAllocator allocator;
    // Other physics allocations may be alive already, so the test compares differences from this
    // count instead of absolute numbers.
    const int64_t before = GetMemoryManager().GetAllocationCount(kMemPhysics);
    // None of the three sizes is a multiple of 16, so the alignment checked below cannot come from
    // the sizes themselves.
    void* blocks[3] = {allocator.Allocate(1, "a", __FILE__, __LINE__), allocator.Allocate(24, "b", __FILE__, __LINE__),
                       allocator.Allocate(1000, "c", __FILE__, __LINE__)};
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemPhysics), before + 3);
    for (void* block : blocks)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    for (void* block : blocks)
        allocator.Deallocate(block);
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(kMemPhysics), before);
}

namespace
{
// Counts its runs and releases and notes the thread it ran on. The reference methods are empty,
// since the dispatcher test submits it directly and does not go through the kit's reference
// counting.
class CountingTask final : public physkit::BaseTask
{
public:
    void Run() override
    {
        // A plain field, written before the atomic counters go up. A thread that has seen the
        // release count change can therefore read it without a race.
        thread = std::this_thread::get_id();
        runs.fetch_add(1);
    }
    const char* GetName() const override { return "Counting"; }
    void AddReference() override {}
    void RemoveReference() override {}
    int32_t GetReference() const override { return 0; }
    void Release() override { releases.fetch_add(1); }

    std::atomic<int> runs{0};
    std::atomic<int> releases{0};
    std::thread::id thread;
};
} // namespace

TEST(PhysicsKitCallbacks, DispatcherRunsEachTaskAsOneJobAndReleasesItOnce)
{
    PhysxJobDispatcher dispatcher;
    EXPECT_EQ(dispatcher.GetWorkerCount(), 1u) << "no job system: the waiting thread only";
    CountingTask inlineTask;
    dispatcher.SubmitTask(inlineTask);
    // Without job queues SubmitTask returns after the task has run and been released, so no
    // waiting is needed here.
    EXPECT_EQ(inlineTask.runs.load(), 1);
    EXPECT_EQ(inlineTask.releases.load(), 1);

    CreateJobQueues(2);
    // The thread that waits for the step also runs jobs, so it is counted on top of the workers: 2
    // + 1 = 3.
    EXPECT_EQ(dispatcher.GetWorkerCount(), uint32_t(GetJobWorkerThreadCount()) + 1);
    EXPECT_EQ(dispatcher.GetWorkerCount(), 3u);
    CountingTask task;
    dispatcher.SubmitTask(task);
    // Waits for the release and not merely the run, because the task lives on this stack frame and
    // must not go away while a worker still has to release it.
    while (task.releases.load() == 0)
        std::this_thread::yield();
    EXPECT_EQ(task.runs.load(), 1);
    EXPECT_NE(task.thread, std::this_thread::get_id());
    ShutdownJobQueues();
    DestroyJobQueues();
    // Looked at again once the queues are gone, so a late second release would be noticed.
    EXPECT_EQ(task.releases.load(), 1);
}

TEST_F(PhysicsFixture, CompletionTaskIsPreparedOnASceneAndRaisesItsFlagWhenItRuns)
{
    PhysicsSceneRegistry& registry = GetPhysicsSceneRegistry();
    physkit::Scene& scene = *GetPhysicsSceneData(registry.defaultHandle)->GetKitScene();
    // The registry is itself the completion task of the scenes, which is why it converts to the
    // base type here.
    CompletionTask& task = registry;
    EXPECT_STREQ(task.GetName(), "Completion Task");
    // Prepare ties the task to the scene's task manager, takes one reference and lowers the done
    // flag. Dropping that reference is what submits the task.
    task.Prepare(scene);
    EXPECT_EQ(task.GetScene(), &scene);
    EXPECT_EQ(task.GetTaskManager(), scene.GetTaskManager());
    EXPECT_EQ(task.GetReference(), 1);
    EXPECT_FALSE(task.IsDone());
    task.RemoveReference();
    EXPECT_TRUE(task.IsDone()) << "the last reference submits it; without jobs it runs at once";
    // The same task serves step after step, so preparing it again has to lower the flag raised by
    // the previous run.
    task.Prepare(scene);
    EXPECT_FALSE(task.IsDone());
    // Drops the reference taken by the second Prepare, so the task is not left pending on the
    // scene.
    task.RemoveReference();
}
