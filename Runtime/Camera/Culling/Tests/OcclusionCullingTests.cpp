/*
 * Checks renderer culling when an occlusion module takes part, using a double that hides each node
 * whose index is divisible by three. The first test calls the list kernels one after another on a
 * small list: splitting off occludees, merging, filtering and occlusion. The second schedules the
 * whole cull over six sets and compares each list with an expectation worked out node by node. The
 * last one runs without a module and expects plain plane culling. Lists hold node indices in
 * ascending order, and the double is reached through a scoped override of the IOcclusion seam.
 */
#include <atomic>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/OcclusionInterface.h"
#include "Runtime/Camera/Culling/CullingKernels.h"
#include "Runtime/Camera/Culling/RendererCullingJobs.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

// The occlusion paths of renderer culling, with an occlusion module double
// that finds every third node occluded.
namespace
{
// Gives scene nodes a renderer to point at, since the node filter drops nodes whose renderer is
// null.
class OcclusionTestRenderer : public BaseRenderer
{
public:
    OcclusionTestRenderer() : BaseRenderer(kRendererMesh) {}
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
};

// Depends on the node index alone, so the tests can predict the result whichever job handles the
// node.
bool OcclusionTestIsOccluded(int32_t index)
{
    return index % 3 == 0;
}

class OcclusionDouble : public IOcclusion
{
public:
    int32_t GetCellCount(const OcclusionCullingData&) override { return 0; }
    OcclusionVisibility* CreateVisibility(const OcclusionCullingData&, int32_t*) override { return nullptr; }
    void ReleaseVisibility(OcclusionVisibility*) override {}
    void ReleaseQuery(OcclusionQuery* query) override { released = query; }
    OcclusionQuery* CreateQuery(const CullingParameters& parameters) override
    {
        ++queriesMade;
        queriedParameters = &parameters;
        return Query();
    }
    // Compacts the list in place. The write position never passes the read position, so no unread
    // entry is overwritten: 3, 4, 6, 7 becomes 4, 7 with size 2.
    void CullNodes(OcclusionQuery* query, const SceneNode* nodes, IndexList& list) override
    {
        (void)nodes;
        // Counted rather than asserted, as this may run inside a job; the test checks the count
        // after the fence.
        if (query != Query())
            foreignQueries.fetch_add(1);
        int32_t kept = 0;
        for (int32_t i = 0; i < list.size; ++i)
        {
            if (!OcclusionTestIsOccluded(list.indices[i]))
                list.indices[kept++] = list.indices[i];
            else
                occludedSeen.fetch_add(1);
        }
        list.size = kept;
    }
    // The address of a private member serves as a handle that is unique to this double and not
    // null. It is only compared, never read as a query.
    OcclusionQuery* Query() { return reinterpret_cast<OcclusionQuery*>(&m_QueryTag); }

    int queriesMade = 0;
    const CullingParameters* queriedParameters = nullptr;
    OcclusionQuery* released = nullptr;
    // Atomic because several culling jobs can call CullNodes at the same time.
    std::atomic<int> foreignQueries{0};
    std::atomic<int> occludedSeen{0};

private:
    int m_QueryTag = 0;
};

std::vector<int32_t> OcclusionTestEntries(const IndexList& list)
{
    return std::vector<int32_t>(list.indices, list.indices + list.size);
}

// Puts a single index through the real plane kernel, so the expectation follows the same plane
// test as the code being checked. The list is over a local copy, which the kernel may overwrite.
bool OcclusionTestPassesPlanes(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t index)
{
    int32_t one = index;
    IndexList list{&one, 1, 1};
    CullNodesByPlanes(parameters, nodes, bounds, list);
    return list.size == 1;
}

// Covers the checks common to all sets: not shadows-only, accepted by the filter, and within its
// layer's distance. Planes and occlusion are left to the caller, because they differ between sets.
bool OcclusionTestVisible(const CullingParameters& parameters, const SceneNode* nodes, const AABB* bounds, int32_t index)
{
    const SceneNode& node = nodes[index];
    return GetNodeShadowCastingMode(node) != kNodeShadowCastingShadowsOnly && PassesNodeFilter(node, parameters, parameters.lodMasks) &&
           PassesLayerCullDistance(node, bounds[index], parameters);
}

TEST(OcclusionCullingTest, OccludeeSplitOccludedResultsAndMerge)
{
    OcclusionTestRenderer renderer;
    std::vector<SceneNode> nodes(8);
    std::vector<AABB> bounds(8, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].renderer = &renderer;
        // Shadow casting mode 1 lets the node be seen; mode 3, used further down, is shadows-only.
        nodes[i].flags = 1u << kSceneNodeCastShadowsShift;
        nodes[i].dynamicOccludee = i % 2 == 0 ? 1 : 0;
    }
    // Node 4 is missing here because it is placed in the second list beforehand, to show that the
    // split appends and does not overwrite.
    std::vector<int32_t> storage = {0, 1, 2, 3, 5, 6, 7};
    std::vector<int32_t> otherStorage(8, -1);
    IndexList list{storage.data(), 7, 8};
    IndexList others{otherStorage.data(), 1, 8};
    otherStorage[0] = 4;
    FilterOccludeeNodes(nodes.data(), list, others);
    EXPECT_EQ((std::vector<int32_t>{0, 2, 6}), OcclusionTestEntries(list));
    // Appended after what the second list held.
    EXPECT_EQ((std::vector<int32_t>{4, 1, 3, 5, 7}), OcclusionTestEntries(others));

    // The merge grows the list from three entries to eight, so it needs more room. Resizing may
    // move the buffer, hence the pointer is set again.
    storage.resize(16);
    list.indices = storage.data();
    list.reservedSize = 16;
    // The second list holds 4, 1, 3, 5, 7, which is not ascending, and the merged list must still
    // come out in order.
    MergeSortedNodeLists(list, others);
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}), OcclusionTestEntries(list));
    // Merging a list with a null pointer and no entries must change nothing.
    IndexList empty{nullptr, 0, 0};
    MergeSortedNodeLists(list, empty);
    EXPECT_EQ(8, list.size);

    // After occlusion: shadows-only, filtered-out and too distant nodes go.
    CullingParameters parameters;
    parameters.cullingMask = ~(1u << 5);
    parameters.layerCull = kLayerCullSpherical;
    parameters.layerFarCullDistances[2] = 10.0f;
    // Each changed node fails for one reason: node 1 is shadows-only, node 3 has no renderer, node
    // 5 is on a masked-out layer, and node 6 is too far away for layer 2.
    nodes[1].flags = 3u << kSceneNodeCastShadowsShift;
    nodes[3].renderer = nullptr;
    nodes[5].layer = 5;
    nodes[6].layer = 2;
    // The centre at z = 10.5 is past the limit of 10, though the near face is at 9.5, so the
    // distance to the centre decides. Node 7 sits exactly at 10 and stays.
    bounds[6] = AABB(Vector3f(0, 0, 10.5f), Vector3f(1, 1, 1));
    nodes[7].layer = 2;
    bounds[7] = AABB(Vector3f(0, 0, 10.0f), Vector3f(1, 1, 1));
    FilterOccludedResults(parameters, nodes.data(), bounds.data(), list);
    EXPECT_EQ((std::vector<int32_t>{0, 2, 4, 7}), OcclusionTestEntries(list));

    // No module: the occlusion kernel leaves the list alone.
    OcclusionDouble occlusion;
    OcclusionCullNodes(nodes.data(), occlusion.Query(), list);
    EXPECT_EQ(4, list.size);
    // From here to the end of the test the module is present, so the next call isolates the other
    // condition, a null query, which must also leave the list alone.
    Seam<IOcclusion>::ScopedOverride installed(&occlusion);
    OcclusionCullNodes(nodes.data(), nullptr, list);
    EXPECT_EQ(4, list.size);
    OcclusionCullNodes(nodes.data(), occlusion.Query(), list);
    // Of 0, 2, 4, 7 only 0 is divisible by three, so one entry goes.
    EXPECT_EQ((std::vector<int32_t>{2, 4, 7}), OcclusionTestEntries(list));
}

// The backing memory of one renderer set. The culling parameters and the list point into these
// vectors, so they must keep their size until the fence has been waited on.
struct OcclusionTestSet
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    std::vector<int32_t> storage;
};

// Set 1 at two sizes: ranges that collect fewer than the stack list holds,
// and ranges that collect more.
TEST(OcclusionCullingTest, JobsSendOccludeesThroughOcclusionAndMergeTheOthersInIndexOrder)
{
    CreateJobQueues(3);
    for (const size_t dynamicCount : {300u, 8000u})
    {
        SCOPED_TRACE(dynamicCount);
        std::mt19937 random(static_cast<unsigned>(dynamicCount));
        std::uniform_real_distribution<float> position(-30.0f, 30.0f);
        std::uniform_real_distribution<float> size(0.0f, 2.0f);
        OcclusionTestRenderer renderer;
        // One count for each set. Set 4 is empty on purpose, and set 1 takes the size under test.
        const size_t counts[kRendererCullListCount] = {2000, dynamicCount, 700, 300, 0, 260};
        OcclusionTestSet sets[kRendererCullListCount];
        CullingParameters parameters;
        const float c = 0.70710678f;
        // The first two planes keep points with x + z >= 0 and z >= x, a wedge of 45 degrees to
        // each side of +z. The third keeps z up to 25.
        parameters.cullingPlanes[0] = Plane{Vector3f(c, 0, c), 0.0f};
        parameters.cullingPlanes[1] = Plane{Vector3f(-c, 0, c), 0.0f};
        parameters.cullingPlanes[2] = Plane{Vector3f(0, 0, -1), 25.0f};
        parameters.cullingPlaneCount = 3;
        parameters.cullingMask = ~(1u << 4);
        parameters.layerCull = kLayerCullSpherical;
        for (int layer = 0; layer < kCullingLayerCount; ++layer)
            parameters.layerFarCullDistances[layer] = layer == 2 ? 20.0f : 0.0f;
        IndexList lists[kRendererCullListCount];
        for (int s = 0; s < kRendererCullListCount; ++s)
        {
            OcclusionTestSet& set = sets[s];
            set.nodes.resize(counts[s]);
            set.bounds.resize(counts[s]);
            set.storage.assign(counts[s] + 1, -1);
            for (size_t i = 0; i < counts[s]; ++i)
            {
                SceneNode& node = set.nodes[i];
                // The properties repeat with different periods, so they meet in many combinations:
                // no renderer at every 17th node, the masked layer 4 at every fifth, and layer 2
                // with its distance limit at every fifth.
                node.renderer = i % 17 == 0 ? nullptr : &renderer;
                node.layer = static_cast<int32_t>(i % 5);
                // The two conditions together pick i % 8 == 7, so nodes 7, 15, 23 and so on are
                // shadows-only.
                node.flags = static_cast<uint32_t>(i % 4 == 3 && i % 8 != 3 ? 3 : 1) << kSceneNodeCastShadowsShift;
                // Occludees come in runs of seven: nodes 0-6 are, 7-13 are not, and so on.
                node.dynamicOccludee = (i / 7) % 2 == 0 ? 1 : 0;
                set.bounds[i] = AABB(Vector3f(position(random), position(random), position(random)),
                                     Vector3f(size(random), size(random), size(random)));
            }
            parameters.renderers[s] = RendererCullData{set.bounds.data(), set.nodes.data(), counts[s]};
            // The size starts at 5 over entries of -1, so old contents that are not thrown away
            // would spoil the comparison. The empty set 4 has to end with size 0.
            lists[s] = IndexList{set.storage.data(), 5, static_cast<int32_t>(set.storage.size())};
        }
        // What the occlusion visibility handle left in set 0's list: static
        // nodes it found visible, some of which the camera's filter drops.
        std::vector<int32_t> staticVisible;
        for (int32_t i = 0; i < static_cast<int32_t>(counts[0]); i += 2)
            staticVisible.push_back(i);
        std::copy(staticVisible.begin(), staticVisible.end(), sets[0].storage.begin());
        // Unlike in the other sets, the incoming size matters here: the cull filters these entries
        // instead of going through all nodes.
        lists[0].size = static_cast<int32_t>(staticVisible.size());

        // Made anew for each size, so its counters start at zero.
        OcclusionDouble occlusion;
        Seam<IOcclusion>::ScopedOverride installed(&occlusion);
        OcclusionQuery* query = nullptr;
        JobFence fence;
        // The jobs use the parameters, the lists and the double, all locals of this loop, so the
        // wait has to come before any of them goes out of scope.
        ScheduleRendererCulling(fence, parameters, lists, true, &query);
        SyncFence(fence);
        EXPECT_EQ(occlusion.Query(), query);
        // One query serves all the sets, and it is made from the caller's own parameters, not from
        // a copy.
        EXPECT_EQ(1, occlusion.queriesMade);
        EXPECT_EQ(&parameters, occlusion.queriedParameters);
        EXPECT_EQ(0, occlusion.foreignQueries.load());
        EXPECT_GT(occlusion.occludedSeen.load(), 0);

        for (int s = 0; s < kRendererCullListCount; ++s)
        {
            const SceneNode* nodes = sets[s].nodes.data();
            const AABB* bounds = sets[s].bounds.data();
            std::vector<int32_t> expected;
            // Static nodes went through visibility beforehand, so neither the planes nor the
            // double's rule applies to them; an index divisible by three stays.
            if (s == kCullStaticRenderers)
            {
                for (const int32_t index : staticVisible)
                    if (OcclusionTestVisible(parameters, nodes, bounds, index))
                        expected.push_back(index);
            }
            for (int32_t i = 0; s != kCullStaticRenderers && i < static_cast<int32_t>(counts[s]); ++i)
            {
                if (!OcclusionTestVisible(parameters, nodes, bounds, i))
                    continue;
                // In the dynamic set only occludees go to occlusion and the rest are tested
                // against the planes. In the remaining sets every node goes to occlusion, and no
                // plane test is expected in addition.
                const bool throughOcclusion = s != kCullDynamicRenderers || nodes[i].dynamicOccludee != 0;
                if (throughOcclusion ? !OcclusionTestIsOccluded(i) : OcclusionTestPassesPlanes(parameters, nodes, bounds, i))
                    expected.push_back(i);
            }
            // Compares order as well as content. Expected indices were gathered in ascending
            // order, so a merge that merely appended the other nodes would fail.
            EXPECT_EQ(expected, OcclusionTestEntries(lists[s])) << "set " << s;
            if (counts[s] > 0)
            {
                // Guards against an expectation that is empty too and would match a cull that
                // keeps nothing.
                EXPECT_GT(lists[s].size, 0) << "set " << s;
            }
        }
        // Set 1 kept occludees the planes would cull and culled occluded
        // nodes the planes keep: both paths ran.
        bool occludeeOutsidePlanes = false;
        bool otherThroughPlanesOnly = false;
        for (int32_t index : OcclusionTestEntries(lists[kCullDynamicRenderers]))
        {
            const SceneNode* nodes = sets[1].nodes.data();
            const bool planes = OcclusionTestPassesPlanes(parameters, nodes, sets[1].bounds.data(), index);
            occludeeOutsidePlanes |= nodes[index].dynamicOccludee != 0 && !planes;
            // A node that is no occludee can stay although its index is divisible by three. Index
            // 21 is a candidate: 21 / 7 = 3 is odd, so it is not an occludee.
            otherThroughPlanesOnly |= nodes[index].dynamicOccludee == 0 && OcclusionTestIsOccluded(index);
        }
        EXPECT_TRUE(occludeeOutsidePlanes);
        EXPECT_TRUE(otherThroughPlanesOnly);
    }
    ShutdownJobQueues();
    DestroyJobQueues();
}

TEST(OcclusionCullingTest, WithoutAnOcclusionModuleTheCullRunsWithoutOcclusion)
{
    CreateJobQueues(2);
    OcclusionTestRenderer renderer;
    std::vector<SceneNode> nodes(600);
    std::vector<AABB> bounds(600);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].renderer = &renderer;
        bounds[i] = AABB(Vector3f(static_cast<float>(i) * 0.1f - 30.0f, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    }
    CullingParameters parameters;
    parameters.cullingPlanes[0] = Plane{Vector3f(1, 0, 0), 0.0f};
    parameters.cullingPlaneCount = 1;
    parameters.renderers[kCullStaticRenderers] = RendererCullData{bounds.data(), nodes.data(), nodes.size()};
    std::vector<int32_t> storage(nodes.size(), -1);
    IndexList lists[kRendererCullListCount] = {};
    // The list starts empty and yet 305 nodes come back, so without a module the static set is
    // culled from its nodes, not filtered from the list.
    lists[0] = IndexList{storage.data(), 0, static_cast<int32_t>(storage.size())};
    // Starts as some address that is not null, so the test can tell that the call sets it to null.
    // It is never read through.
    OcclusionQuery* query = reinterpret_cast<OcclusionQuery*>(&storage);
    JobFence fence;
    ScheduleRendererCulling(fence, parameters, lists, true, &query);
    SyncFence(fence);
    EXPECT_EQ(nullptr, query);
    // The boxes from x = -0.5 on: nodes 295 onwards.
    ASSERT_EQ(305, lists[0].size);
    EXPECT_EQ(295, lists[0].indices[0]);
    EXPECT_EQ(599, lists[0].indices[304]);
    ShutdownJobQueues();
    DestroyJobQueues();
}
} // namespace
