/*
 * Runs node preparation thirty times with seven workers and checks that no live entry loses its
 * node or gets two. One queue is filled and cleared in every round while the scene stays the same,
 * so each round must give the same set of ids. The callbacks are registered by type before the
 * first round and unregistered before the job queues are shut down.
 */
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderLoops/Tests/RenderNodePreparationTestSupport.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Jobs/JobQueue.h"

using namespace preparation_test;

namespace
{
constexpr uint32_t kStressDeferringType = 8;
constexpr uint32_t kStressJobType = 9;
constexpr uint32_t kStressPlainType = 10;

// Sixteen jobs over thousands of entries of three kinds, each job taking its
// own pages from the queue's shared page allocator, again and again: every
// round gives each live entry exactly one node, contiguous from 0.
TEST(RenderNodePreparationStress, SixteenJobsGiveEveryLiveEntryOneNodeEveryRound)
{
    MainThread() = std::this_thread::get_id();
    CreateJobQueues(7);
    RegisterRendererPrepareCallbacks(kStressDeferringType, &PrepareTestRun<false, true>, &PrepareTestRun<true, true>);
    RegisterRendererPrepareCallbacks(kStressJobType, &PrepareTestRun<false, false>, &PrepareTestRun<true, false>);

    TestScene scene;
    const uint32_t types[3] = {kStressDeferringType, kStressJobType, kStressPlainType};
    std::set<int32_t> expected;
    int32_t id = 0;
    for (int list = 0; list < kPrepareRenderNodesListCount; ++list)
        for (int i = 0; i < 1200; ++i, ++id)
        {
            // Types come in runs of 37 entries, shifted by one type from list to list. In list 0
            // the entries 0, 97, 194 and so on are pending removal. They still use up an id, so id
            // advances for them too.
            const bool removed = (i * 7 + list) % 97 == 0;
            scene.Add(list, types[(i / 37 + list) % 3], removed);
            if (!removed)
                expected.insert(id);
        }

    RenderNodeQueue queue(kMemRenderer);
    for (int round = 0; round < 30; ++round)
    {
        IndexList lists[kPrepareRenderNodesListCount];
        RendererCullData arrays[kPrepareRenderNodesListCount];
        scene.Bind(lists, arrays);
        PrepareRenderNodesData* data = BeginPrepareRenderNodes(queue, lists, arrays, nullptr, 0, 0);
        ASSERT_NE(nullptr, data);
        ASSERT_EQ(16, data->jobCount);
        ASSERT_TRUE(EndPrepareRenderNodes(data, nullptr));
        std::set<int32_t> seen;
        for (size_t i = 0; i < queue.GetNodeCount(); ++i)
            seen.insert(queue.GetNode(static_cast<uint32_t>(i)).instanceID);
        // A set hides duplicates, so the count is compared as well: equal sizes and equal sets
        // together mean one node per id.
        ASSERT_EQ(expected.size(), queue.GetNodeCount()) << "round " << round;
        ASSERT_EQ(expected, seen) << "round " << round;
        queue.Clear(true);
    }

    RegisterRendererPrepareCallbacks(kStressDeferringType, nullptr, nullptr);
    RegisterRendererPrepareCallbacks(kStressJobType, nullptr, nullptr);
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace
