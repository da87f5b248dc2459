/*
 * Checks how render nodes get their lists of reflection probes. Tests fill the fixture's queue and
 * probe array, Assign runs the scheduled jobs to the end, and ProbesOf cuts one node's list out of
 * the flat index array by means of the offsets. Listed numbers are positions in the probe array,
 * while an anchor names a probe by its table index. The remaining tests cover the overlap weight,
 * the split into parallel ranges and empty input.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/ObjectProbeAssignment.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// A nonzero usage in the flag bits from 13 up; a node with usage 0 and no anchor gets no probes.
constexpr uint32_t kObjectProbesTestUsage = 1u << 13;

// The anchored probe goes in the first index slot, with -1 for no anchor. The bounds used for
// probes start out equal to the world bounds, and a test that needs them to differ changes them
// afterwards.
RenderNode MakeObjectProbesNode(const Vector3f& center, const Vector3f& extent, uint32_t usage = kObjectProbesTestUsage,
                                int16_t anchoredProbe = -1)
{
    RenderNode node{};
    node.worldBounds = AABB(center, extent);
    node.reflectionProbeBounds = node.worldBounds;
    node.rendererFlags = usage;
    node.reflectionProbeIndices[0] = anchoredProbe;
    node.reflectionProbeIndices[1] = -1;
    return node;
}

VisibleReflectionProbe MakeVisibleProbe(int64_t tableIndex, const Vector3f& center, const Vector3f& extent, bool visible)
{
    VisibleReflectionProbe probe;
    probe.tableIndex = tableIndex;
    probe.bounds = AABB(center, extent);
    probe.visible = visible ? 1 : 0;
    return probe;
}

class ObjectProbeAssignmentTest : public testing::Test
{
protected:
    void SetUp() override { CreateJobQueues(3); }
    void TearDown() override
    {
        // Empties the queue first, while the job queues still exist.
        queue.Clear(false);
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    // The jobs write into a local through a reference, so the fence must be waited on before
    // output is returned.
    PerObjectProbeData Assign()
    {
        PerObjectProbeData output;
        JobFence fence;
        ScheduleObjectProbeAssignment(queue, probes, output, fence);
        SyncFence(fence);
        return output;
    }

    // Reads two neighbouring offsets, so it needs a filled output and a node below offsets.size()
    // - 1.
    static std::vector<int32_t> ProbesOf(const PerObjectProbeData& output, uint32_t node)
    {
        return std::vector<int32_t>(output.indices.begin() + output.offsets[node], output.indices.begin() + output.offsets[node + 1]);
    }

    RenderNodeQueue queue{kMemRenderer};
    dynamic_array<VisibleReflectionProbe> probes{kMemTempJobAlloc};
};

TEST(ObjectProbeOverlapTest, WeightIsTheOverlapVolume)
{
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Boxes are given as centre and half size. On x, -1..1 and 0..2 share a length of 1, and on y
    // and z the full 2, so the volume is 1 * 2 * 2 = 4.
    EXPECT_FLOAT_EQ(ComputeProbeOverlapWeight(unit, AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1))), 4.0f);
    // The large box encloses the unit box, so the weight is the unit box's own volume, 2 * 2 * 2 =
    // 8.
    EXPECT_FLOAT_EQ(ComputeProbeOverlapWeight(unit, AABB(Vector3f(0, 0, 0), Vector3f(5, 5, 5))), 8.0f);
    // Faces that only touch share no volume, yet the weight is a tiny positive number, which keeps
    // contact apart from the -1 given for a gap.
    EXPECT_FLOAT_EQ(ComputeProbeOverlapWeight(unit, AABB(Vector3f(2, 0, 0), Vector3f(1, 1, 1))), 0.00001f) << "touching";
    EXPECT_FLOAT_EQ(ComputeProbeOverlapWeight(unit, AABB(Vector3f(2.01f, 0, 0), Vector3f(1, 1, 1))), -1.0f);
    EXPECT_FLOAT_EQ(ComputeProbeOverlapWeight(unit, AABB(Vector3f(0, 0, -3), Vector3f(1, 1, 1))), -1.0f);
}

TEST_F(ObjectProbeAssignmentTest, UsageAnchorsAndOverlapsChooseTheProbes)
{
    // Positions 0, 1 and 2 carry table indices 4, 7 and 9, so a mix-up of the two numberings shows
    // in the results. On x the boxes span -2..2, 18..22 and -1..3.
    probes.push_back(MakeVisibleProbe(4, Vector3f(0, 0, 0), Vector3f(2, 2, 2), true));
    probes.push_back(MakeVisibleProbe(7, Vector3f(20, 0, 0), Vector3f(2, 2, 2), true));
    probes.push_back(MakeVisibleProbe(9, Vector3f(1, 0, 0), Vector3f(2, 2, 2), false));

    queue.GetNodes().push_back(MakeObjectProbesNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0));
    queue.GetNodes().push_back(MakeObjectProbesNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1), kObjectProbesTestUsage, 7));
    // No record has table index 5, so this node falls back to the overlap test, as if it had no
    // anchor.
    queue.GetNodes().push_back(MakeObjectProbesNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1), kObjectProbesTestUsage, 5));
    queue.GetNodes().push_back(MakeObjectProbesNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    queue.GetNodes().push_back(MakeObjectProbesNode(Vector3f(0, 30, 0), Vector3f(1, 1, 1), 3u << 13));
    // The anchor bounds decide, not the world bounds.
    RenderNode anchored = MakeObjectProbesNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    anchored.reflectionProbeBounds = AABB(Vector3f(20, 0, 0), Vector3f(1, 1, 1));
    queue.GetNodes().push_back(anchored);

    const PerObjectProbeData output = Assign();
    ASSERT_EQ(output.offsets.size(), 7u);
    EXPECT_TRUE(ProbesOf(output, 0).empty()) << "usage 0";
    EXPECT_EQ(ProbesOf(output, 1), (std::vector<int32_t>{1})) << "the anchor's probe only, though it does not overlap";
    EXPECT_EQ(ProbesOf(output, 2), (std::vector<int32_t>{0, 2})) << "an anchor naming no visible record";
    EXPECT_EQ(ProbesOf(output, 3), (std::vector<int32_t>{0, 2})) << "every overlapping record, visible or not";
    EXPECT_TRUE(ProbesOf(output, 4).empty());
    EXPECT_EQ(ProbesOf(output, 5), (std::vector<int32_t>{1}));
    // The closing offset equals the total. The six lists hold 0, 1, 2, 2, 0 and 1 entries, so the
    // offsets are 0, 0, 1, 3, 5, 5, 6.
    EXPECT_EQ(output.offsets[6], output.indices.size());
}

TEST_F(ObjectProbeAssignmentTest, ANodeOverlappedByManyProbesListsThemAll)
{
    // The last probe has its centre at x = 1.6 and spans -0.4..3.6, so it still overlaps the
    // node's -1..1. Every second probe is not visible and must be listed all the same.
    for (int i = 0; i < 9; ++i)
        probes.push_back(MakeVisibleProbe(i, Vector3f(static_cast<float>(i) * 0.2f, 0, 0), Vector3f(2, 2, 2), i % 2 == 0));
    for (int i = 0; i < 4; ++i)
        queue.GetNodes().push_back(MakeObjectProbesNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));

    const PerObjectProbeData output = Assign();
    for (uint32_t node = 0; node < 4; ++node)
        EXPECT_EQ(ProbesOf(output, node), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ObjectProbeAssignmentTest, RangesRebaseOffsetsAsOneRunWould)
{
    // Probes stand 15 apart with a half width of 10, so neighbours overlap and a node may get one
    // probe or two. Nodes from x = 86 on lie past the last box, which ends at 85, so list lengths
    // vary along the queue.
    for (int i = 0; i < 6; ++i)
        probes.push_back(MakeVisibleProbe(i, Vector3f(static_cast<float>(i) * 15.0f, 0, 0), Vector3f(10, 3, 3), true));
    for (int i = 0; i < 5000; ++i)
    {
        queue.GetNodes().push_back(MakeObjectProbesNode(Vector3f(static_cast<float>(i % 97), 0, 0), Vector3f(0.5f, 0.5f, 0.5f),
                                                        i % 5 == 0 ? 0 : kObjectProbesTestUsage, i % 11 == 0 ? 3 : -1));
    }
    JobRange ranges[kMaxJobRanges];
    // Makes sure that the input is large enough to be split. (30000 + 1999) / 2000 is 15, and 5000
    // / 15 gives 333 as the last argument.
    ASSERT_GT(SplitIntoJobRanges(ranges, 5000, 5000 / ((5000 * 6 + 1999) / 2000)), 1);
    const PerObjectProbeData parallel = Assign();

    // Without job queues the same call has to finish with no worker threads, which gives the
    // reference result.
    ShutdownJobQueues();
    DestroyJobQueues();
    const PerObjectProbeData single = Assign();
    // TearDown shuts the queues down again, so they have to exist by then.
    CreateJobQueues(3);

    ASSERT_EQ(parallel.offsets.size(), 5001u);
    EXPECT_EQ(parallel.offsets[5000], parallel.indices.size());
    // A range that counts its offsets from 0 must have the entries of all earlier ranges added.
    // Leaving that out would show here from the second range on.
    EXPECT_TRUE(std::equal(parallel.offsets.begin(), parallel.offsets.end(), single.offsets.begin(), single.offsets.end()));
    EXPECT_TRUE(std::equal(parallel.indices.begin(), parallel.indices.end(), single.indices.begin(), single.indices.end()));
}

// Tries a probe without nodes, then a node without probes. Both leave the fence empty and the
// output without offsets, so a reader must check for that before taking a node's range.
TEST_F(ObjectProbeAssignmentTest, NothingIsScheduledWithoutNodesOrProbes)
{
    PerObjectProbeData output;
    JobFence fence;
    probes.push_back(MakeVisibleProbe(0, Vector3f(0, 0, 0), Vector3f(1, 1, 1), true));
    ScheduleObjectProbeAssignment(queue, probes, output, fence);
    EXPECT_TRUE(fence.IsEmpty());
    probes.clear();
    queue.GetNodes().push_back(MakeObjectProbesNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    ScheduleObjectProbeAssignment(queue, probes, output, fence);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_TRUE(output.offsets.empty());
}
} // namespace
