/*
 * Checks that culling six renderer sets in parallel job ranges gives the same lists as running the
 * kernels once over each whole set. The first test fills the sets with seeded random boxes,
 * schedules the cull and waits on the fence, then builds its reference lists by calling the
 * collect, plane and layer-distance kernels directly, in that order. The second covers the edges:
 * a list too small for its nodes, one that fits exactly, and a cull without nodes. Each test
 * creates its own job queues and takes them down at its end.
 */
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/CullingKernels.h"
#include "Runtime/Camera/Culling/RendererCullingJobs.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Gives the nodes a non-null renderer to point to. One instance serves every node, since the tests
// compare indices and draw nothing.
class CullingJobsTestRenderer : public BaseRenderer
{
public:
    CullingJobsTestRenderer() : BaseRenderer(kRendererMesh) {}
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
};

struct CullingJobsSet
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> storage;
};

void CountRangeCalls(const SceneNode*, const AABB*, IndexList& list, void* userData)
{
    // Ranges may finish on several job threads at once, so the counter behind userData has to be
    // atomic.
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
    (void)list;
}

TEST(RendererCullingJobsTest, SixSetsInRangesKeepWhatASingleRunKeepsInIndexOrder)
{
    CreateJobQueues(3);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> position(-40.0f, 40.0f);
    std::uniform_real_distribution<float> size(0.0f, 2.0f);
    CullingJobsTestRenderer renderer;

    // 10,000 nodes over the six sets; set 4 is empty.
    const size_t counts[kRendererCullListCount] = {3000, 4100, 1500, 900, 0, 500};
    CullingJobsSet sets[kRendererCullListCount];
    CullingParameters parameters;
    // With this c the side normals have unit length and the first four planes form a 90-degree
    // pyramid from the origin along +z: the first one, for instance, asks for x + z >= 0. The last
    // two bound z to between 0.3 and 35.
    const float c = 0.70710678f;
    parameters.cullingPlanes[0] = Plane{Vector3f(c, 0, c), 0.0f};
    parameters.cullingPlanes[1] = Plane{Vector3f(-c, 0, c), 0.0f};
    parameters.cullingPlanes[2] = Plane{Vector3f(0, c, c), 0.0f};
    parameters.cullingPlanes[3] = Plane{Vector3f(0, -c, c), 0.0f};
    parameters.cullingPlanes[4] = Plane{Vector3f(0, 0, 1), -0.3f};
    parameters.cullingPlanes[5] = Plane{Vector3f(0, 0, -1), 35.0f};
    parameters.cullingPlaneCount = 6;
    // Masks out layer 3 alone. Layers are dealt out as i % 6 below, so nodes 3, 9, 15 and so on
    // fall to the mask.
    parameters.cullingMask = ~(1u << 3);
    parameters.layerCull = kLayerCullSpherical;
    for (int layer = 0; layer < kCullingLayerCount; ++layer)
        parameters.layerFarCullDistances[layer] = layer == 1 ? 0.0f : 30.0f;
    std::atomic<int> rangeCalls{0};
    parameters.rangeCallback = CountRangeCalls;
    parameters.rangeCallbackUserData = &rangeCalls;

    IndexList lists[kRendererCullListCount];
    for (int s = 0; s < kRendererCullListCount; ++s)
    {
        CullingJobsSet& set = sets[s];
        set.nodes.resize(counts[s]);
        set.bounds.resize(counts[s]);
        // The extra slot gives even the empty set a real buffer. A slot that is counted in the
        // result but was never written would show up as -1 in the comparison.
        set.storage.assign(counts[s] + 1, -1);
        for (size_t i = 0; i < counts[s]; ++i)
        {
            // Nodes 0, 13, 26 and so on have no renderer. The periods 13, 6 and 4 differ, so
            // missing renderers, layers and shadow flags meet in many combinations.
            set.nodes[i].renderer = i % 13 == 0 ? nullptr : &renderer;
            set.nodes[i].layer = static_cast<int32_t>(i % 6);
            set.nodes[i].flags = static_cast<uint32_t>(i % 4) << kSceneNodeCastShadowsShift;
            // C++ leaves the order in which these arguments are evaluated open, so the boxes may
            // differ between compilers. The comparison still holds, because the reference is
            // computed from the same boxes.
            set.bounds[i] = AABB(Vector3f(position(random), position(random), position(random)), Vector3f(size(random), size(random), size(random)));
        }
        parameters.renderers[s] = RendererCullData{set.bounds.data(), set.nodes.data(), counts[s]};
        // The list starts with a stale size of 7, so a cull that appended to the old size instead
        // of setting it would fail, also for the empty set.
        lists[s] = IndexList{set.storage.data(), 7, static_cast<int32_t>(set.storage.size())};
    }

    JobFence fence;
    ScheduleRendererCulling(fence, parameters, lists);
    // The jobs work on the vectors and lists of this stack frame, so nothing may be read or go out
    // of scope before this wait.
    SyncFence(fence);

    int expectedRanges = 0;
    for (int s = 0; s < kRendererCullListCount; ++s)
    {
        JobRange ranges[kMaxJobRanges];
        // The expected number of callback calls is the sum of the ranges each set is split into,
        // computed here with the split function itself.
        expectedRanges += SplitIntoJobRanges(ranges, static_cast<int>(counts[s]), kRendererCullingMinimumNodesPerJob);
        std::vector<int32_t> reference(counts[s] + 1);
        IndexList referenceList{reference.data(), 0, static_cast<int32_t>(reference.size())};
        CullingParameters single = parameters;
        CollectVisibleNodes(single, sets[s].nodes.data(), 0, counts[s], referenceList);
        CullNodesByPlanes(single, sets[s].nodes.data(), sets[s].bounds.data(), referenceList);
        CullNodesByLayerDistance(single, sets[s].nodes.data(), sets[s].bounds.data(), referenceList);
        const std::vector<int32_t> expected(reference.data(), reference.data() + referenceList.size);
        const std::vector<int32_t> actual(lists[s].indices, lists[s].indices + lists[s].size);
        EXPECT_EQ(expected, actual) << "set " << s;
        if (counts[s] > 0)
        {
            EXPECT_GT(actual.size(), 0u) << "set " << s;
            // For the 3000-node set the survivors must number 1 to 1499, so a cull that keeps
            // nearly everything or nothing cannot pass by agreeing with its reference.
            EXPECT_LT(actual.size(), counts[s] / 2) << "set " << s;
        }
    }
    // Several ranges ran, each handing its survivors to the callback.
    EXPECT_GT(expectedRanges, kRendererCullListCount);
    EXPECT_EQ(expectedRanges, rangeCalls.load());
    ShutdownJobQueues();
    DestroyJobQueues();
}

TEST(RendererCullingJobsTest, NoNodesScheduleNothingAndATooSmallListIsLeftEmpty)
{
    CreateJobQueues(2);
    CullingJobsTestRenderer renderer;
    std::vector<SceneNode> nodes(10);
    std::vector<AABB> bounds(10, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    for (SceneNode& node : nodes)
        node.renderer = &renderer;
    std::vector<int32_t> small(4), room(10);
    CullingParameters parameters;
    parameters.renderers[1] = RendererCullData{bounds.data(), nodes.data(), nodes.size()};
    parameters.renderers[2] = RendererCullData{bounds.data(), nodes.data(), nodes.size()};
    IndexList lists[kRendererCullListCount] = {};
    // Ten nodes meet a capacity of 4 here and of exactly 10 in the next list, so a capacity equal
    // to the node count has to be enough.
    lists[1] = IndexList{small.data(), 3, 4};
    lists[2] = IndexList{room.data(), 3, 10};
    JobFence fence;
    {
        LogCapture log;
        ScheduleRendererCulling(fence, parameters, lists);
        SyncFence(fence);
        // Comparing the whole log also proves that the message comes once and that the list which
        // fits adds none.
        EXPECT_EQ(std::vector<std::string>{"Renderer culling: the visible list of a renderer set has no room for its nodes"}, log.Messages());
    }
    EXPECT_EQ(0, lists[1].size);
    EXPECT_EQ(10, lists[2].size);
    EXPECT_EQ(0, lists[0].size);

    CullingParameters empty;
    IndexList emptyLists[kRendererCullListCount] = {};
    JobFence none;
    ScheduleRendererCulling(none, empty, emptyLists);
    EXPECT_TRUE(none.IsEmpty());
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace
