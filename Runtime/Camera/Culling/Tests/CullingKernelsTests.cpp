/*
 * Exercises the culling kernels on small scenes built in memory, with expected results worked out
 * by hand or by a simpler kernel. Each test builds SceneNode and AABB arrays that run in parallel,
 * so index i means the same object in both. Range kernels take a span of nodes and append indices
 * to an IndexList, while the filter kernels shrink a list that is already filled. Predicates that
 * judge one node are checked beside their list forms, so the two cannot drift apart. Planes face
 * inward throughout: a box is kept while n.c + d >= -(|n|.e), with c its centre and e its half
 * extents.
 */
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/CullingKernels.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"

namespace
{
// Minimal concrete renderer whose overrides return constants. GetLayer stays 0 even for nodes
// placed on other layers, so the layer expectations rest on SceneNode::layer alone. Tests that
// need more change the TransformInfo or the renderer data.
class CullingTestRenderer : public BaseRenderer
{
public:
    CullingTestRenderer() : BaseRenderer(kRendererMesh)
    {
        TransformInfo& info = GetTransformInfo();
        info.worldMatrix = Matrix4x4f::identity;
        info.prevWorldMatrix = Matrix4x4f::identity;
        // The second vector holds half extents, so this box spans -1 to 1 on each axis. With an
        // identity matrix the world box can simply be a copy of the local one.
        info.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        info.worldAABB = info.localAABB;
    }
    uint32_t FillRenderNode(RenderNodeQueue&, const RenderNodeFillContext&) override { return 0xFFFFFFFFu; }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterialInstanceID(int32_t) const override { return kInstanceIDNone; }
};

// Assigning flags, rather than or-ing into them, leaves the low bits 0, which is LOD slot 0. Tests
// that want a slot must therefore or it in afterwards, or they would wipe the shadow mode. Modes
// used here: 0 casts nothing, 1 is on, 2 is two-sided, 3 is shadows-only.
SceneNode MakeNode(BaseRenderer* renderer, int32_t layer = 0, uint32_t shadowMode = 1)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    node.flags = shadowMode << kSceneNodeCastShadowsShift;
    return node;
}

// A list over its own storage.
struct TestList
{
    // The list points into the vector's buffer, so storage must not be resized afterwards. A copy
    // of a TestList would also carry a pointer into the source's storage, not its own.
    explicit TestList(size_t capacity) : storage(capacity) { list = IndexList{storage.data(), 0, static_cast<int32_t>(capacity)}; }
    // Lists indices 0 to count - 1, the input the filter kernels expect. The count must fit the
    // capacity, since nothing is grown here. Calling it again restores a list that a filter has
    // shortened.
    void Fill(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            storage[i] = i;
        list.size = count;
    }
    // Copies just the first list.size entries, so leftovers that a filter leaves behind the new
    // end do not enter a comparison.
    std::vector<int32_t> Entries() const { return std::vector<int32_t>(list.indices, list.indices + list.size); }
    std::vector<int32_t> storage;
    IndexList list;
};

// Six planes of the box [-10, 10]^3 seen from inside.
void SetBoxPlanes(CullingParameters& parameters)
{
    // Normals point into the box. For example (1, 0, 0) with distance 10 keeps x + 10 >= 0, that
    // is x >= -10, and (-1, 0, 0) keeps x <= 10.
    const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int i = 0; i < 6; ++i)
        parameters.cullingPlanes[i] = Plane{normals[i], 10.0f};
    parameters.cullingPlaneCount = 6;
}

// Starts from a node on layer 3 that passes, then varies the layer, scene, renderer, flags and LOD
// fields to see which of them reject it.
TEST(CullingKernelsTest, NodeFilterTable)
{
    CullingTestRenderer renderer;
    // Indexed by the LOD slot in the node's flags; a node passes when the entry shares a bit with
    // its lodMask. Slot 2 gives 0x6 & 0x3 = 0x2 and passes, slot 1 with lodMask 0x2 gives 0 and
    // fails, and slot 3 fails even with 0xFF. Slot 0 bypasses the table, otherwise its entry of 0
    // would reject each ungrouped node.
    const uint8_t groupTable[4] = {0, 0x1, 0x6, 0x0};
    const uint8_t* tables[1] = {groupTable};
    CullingParameters parameters;
    // One bit per layer. Layer 31 uses the top bit, which checks that the mask is handled at its
    // full 32-bit width.
    parameters.cullingMask = 1u << 3 | 1u << 31;
    parameters.sceneMask = 0x8000000000000001ull;

    struct Case
    {
        const char* name;
        SceneNode node;
        CullingLODMasks lodMasks;
        bool passes;
    };
    // Builds a fresh node for each row, so one row's change cannot leak into the next. The
    // parameter is auto because each lambda passed in has its own type.
    auto with = [&](auto change) {
        SceneNode node = MakeNode(&renderer, 3);
        change(node);
        return node;
    };
    // The last row pairs a non-zero slot with null tables: such a node is rejected, while the
    // plain row shows that slot 0 passes without tables.
    const Case cases[] = {
        {"plain", with([](SceneNode&) {}), nullptr, true},
        {"layer 31", with([](SceneNode& n) { n.layer = 31; }), nullptr, true},
        {"layer outside mask", with([](SceneNode& n) { n.layer = 4; }), nullptr, false},
        {"other scene", with([](SceneNode& n) { n.loadedScene = 0x2; }), nullptr, false},
        {"scene bit 0", with([](SceneNode& n) { n.loadedScene = 0x1; }), nullptr, true},
        {"null renderer", with([](SceneNode& n) { n.renderer = nullptr; }), nullptr, false},
        {"bit 29", with([](SceneNode& n) { n.flags |= kSceneNodeRemovalPending; }), nullptr, false},
        {"slot 0 ignores tables", with([](SceneNode& n) { n.lodMask = 0; }), tables, true},
        {"slot 1 active", with([](SceneNode& n) { n.flags |= 1; n.lodMask = 0x1; }), tables, true},
        {"slot 1 other level", with([](SceneNode& n) { n.flags |= 1; n.lodMask = 0x2; }), tables, false},
        {"slot 2 shares a bit", with([](SceneNode& n) { n.flags |= 2; n.lodMask = 0x3; }), tables, true},
        {"slot 3 inactive", with([](SceneNode& n) { n.flags |= 3; n.lodMask = 0xFF; }), tables, false},
        {"slot without tables", with([](SceneNode& n) { n.flags |= 1; n.lodMask = 0x1; }), nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.passes, PassesNodeFilter(c.node, parameters, c.lodMasks)) << c.name;
}

// Checks three things about the range form: it appends after existing entries, it writes indices
// into the whole node array rather than offsets from the start, and it drops shadows-only nodes.
TEST(CullingKernelsTest, CollectVisibleNodesSkipsShadowsOnlyAndAppends)
{
    CullingTestRenderer renderer;
    CullingParameters parameters;
    std::vector<SceneNode> nodes;
    // Pushing modes 0 to 3 in order makes a node's index equal to its shadow mode. Index 4 then
    // has no renderer and index 5 is an ordinary node.
    for (uint32_t mode = 0; mode < 4; ++mode)
        nodes.push_back(MakeNode(&renderer, 0, mode));
    nodes.push_back(MakeNode(nullptr));
    nodes.push_back(MakeNode(&renderer));

    TestList out(8);
    // A marker entry already in the list. It has to survive, because callers can fill one list
    // from several ranges.
    out.storage[0] = 99;
    out.list.size = 1;
    CollectVisibleNodes(parameters, nodes.data(), 1, nodes.size(), out.list);
    // The range starts at 1, so node 0 is absent. Of the rest, 3 is shadows-only and 4 has a null
    // renderer, which leaves 1, 2 and 5 behind the marker.
    EXPECT_EQ((std::vector<int32_t>{99, 1, 2, 5}), out.Entries());

    // The shadows-only node is still a caster candidate.
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    ShadowCasterCullingContext context;
    EXPECT_TRUE(IsShadowCasterCandidate(context, nodes[3], box));
}

TEST(CullingKernelsTest, CullNodesByPlanesKeepsBoxesTouchingOrInside)
{
    CullingTestRenderer renderer;
    CullingParameters parameters;
    SetBoxPlanes(parameters);
    // Along each axis both ways: touching (kept), inside, just outside, far.
    std::vector<AABB> bounds;
    std::vector<bool> expected;
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vector3f& axis : axes)
    {
        const struct
        {
            // Position of the box centre along the axis, with half extent 2. At 12 the near face
            // sits on the plane: -12 + 10 = -2 against -2, a tie that is kept. At 12.01 the left
            // side is -2.01 and the box goes. The tie is exact since 12, 10 and 2 have exact float
            // values.
            float along;
            bool kept;
        } cases[] = {{12.0f, true}, {5.0f, true}, {12.01f, false}, {40.0f, false}};
        for (const auto& c : cases)
        {
            bounds.push_back(AABB(axis * c.along, Vector3f(2, 2, 2)));
            expected.push_back(c.kept);
        }
    }
    // The nodes are identical, so differences in the result can come from the bounds alone.
    std::vector<SceneNode> nodes(bounds.size(), MakeNode(&renderer));
    TestList list(bounds.size());
    list.Fill(static_cast<int32_t>(bounds.size()));
    CullNodesByPlanes(parameters, nodes.data(), bounds.data(), list.list);
    // Survivors must keep their original order. With two kept out of each four cases the list
    // begins 0, 1, 4, 5 and ends 20, 21.
    std::vector<int32_t> expectedIndices;
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i])
            expectedIndices.push_back(static_cast<int32_t>(i));
    EXPECT_EQ(expectedIndices, list.Entries());

    // Diagonal plane (0.6, 0.8, 0): n.c + d against -(|n|.e), clearly either side.
    CullingParameters diagonal;
    diagonal.cullingPlanes[0] = Plane{Vector3f(0.6f, 0.8f, 0.0f), 0.0f};
    diagonal.cullingPlaneCount = 1;
    // The first centre lies behind the plane and is saved by its extents. In the third box the z
    // extent of 5 adds nothing because the normal's z is 0, so a test using the box's overall size
    // would wrongly keep it.
    const AABB diagonalBounds[3] = {AABB(Vector3f(-1.3f, -0.1f, 0), Vector3f(1, 1, 1)),  // -0.86 vs -1.4: kept
                                    AABB(Vector3f(-3.0f, -2.0f, 0), Vector3f(1, 1, 1)),  // -3.4 vs -1.4: culled
                                    AABB(Vector3f(-1.0f, -1.0f, 0), Vector3f(1, 0, 5))}; // -1.4 vs -0.6: culled
    TestList diagonalList(3);
    diagonalList.Fill(3);
    CullNodesByPlanes(diagonal, nodes.data(), diagonalBounds, diagonalList.list);
    EXPECT_EQ((std::vector<int32_t>{0}), diagonalList.Entries());
}

// Spherical mode measures from the camera position to the box centre and ignores extents; planar
// mode tests the whole box against the far plane moved to the layer's term. A value of 0 means no
// limit in the first and a real plane in the second.
TEST(CullingKernelsTest, LayerDistancesInBothModes)
{
    CullingTestRenderer renderer;
    CullingParameters parameters;
    SetBoxPlanes(parameters);
    // With the far plane's normal (0, 0, 1), a layer term d keeps z >= -d.
    parameters.cullingPlanes[kCullingPlaneFar] = Plane{Vector3f(0, 0, 1), 10.0f};
    parameters.layerFarCullDistances[1] = 10.0f;
    parameters.layerFarCullDistances[2] = 0.0f;
    parameters.position = Vector3f(0, 0, 0);
    const SceneNode layer1 = MakeNode(&renderer, 1);
    const SceneNode layer2 = MakeNode(&renderer, 2);

    struct Case
    {
        const char* name;
        LayerCullMode mode;
        const SceneNode* node;
        AABB box;
        bool passes;
    };
    // Planar touching: -12 + 10 = -2 against -2, kept; at -12.5 it is -2.5, culled. The term 0 row
    // gives -1 against -0.5, culled, whereas the far plane's own distance of 10 would give 9 and
    // keep it, so the layer term must replace that distance.
    const Case cases[] = {
        {"spherical at the distance", kLayerCullSpherical, &layer1, AABB(Vector3f(10, 0, 0), Vector3f(0, 0, 0)), true},
        {"spherical inside", kLayerCullSpherical, &layer1, AABB(Vector3f(0, 6, 0), Vector3f(0, 0, 0)), true},
        {"spherical beyond", kLayerCullSpherical, &layer1, AABB(Vector3f(0, 0, -10.01f), Vector3f(5, 5, 5)), false},
        {"spherical distance 0", kLayerCullSpherical, &layer2, AABB(Vector3f(1e6f, 0, 0), Vector3f(0, 0, 0)), true},
        {"planar touching", kLayerCullPlanar, &layer1, AABB(Vector3f(0, 0, -12), Vector3f(2, 2, 2)), true},
        {"planar behind", kLayerCullPlanar, &layer1, AABB(Vector3f(0, 0, -12.5f), Vector3f(2, 2, 2)), false},
        {"planar sideways is not distance", kLayerCullPlanar, &layer1, AABB(Vector3f(100, 0, 0), Vector3f(0, 0, 0)), true},
        // Planar entries are distance terms already resolved by the camera:
        // 0 is a plane through the origin.
        {"planar term 0", kLayerCullPlanar, &layer2, AABB(Vector3f(0, 0, -1), Vector3f(0.5f, 0.5f, 0.5f)), false},
        {"no mode", kLayerCullNone, &layer1, AABB(Vector3f(0, 0, -1e6f), Vector3f(0, 0, 0)), true},
    };
    for (const Case& c : cases)
    {
        parameters.layerCull = c.mode;
        EXPECT_EQ(c.passes, PassesLayerCullDistance(*c.node, c.box, parameters)) << c.name;
        // Runs the same row through the list kernel as an array of one node and one box, where
        // passing means the single entry stays.
        TestList list(1);
        list.Fill(1);
        CullNodesByLayerDistance(parameters, c.node, &c.box, list.list);
        EXPECT_EQ(c.passes ? 1 : 0, list.list.size) << c.name;
    }
}

// Compares the combined kernel with the single predicates applied one after another, over 18
// pairings of plane count and layer mode.
TEST(CullingKernelsTest, PlanesAndDistanceMatchesTheSingleKernelsInEveryVariant)
{
    // The fixed seed repeats the same scene on a given toolchain. The standard does not fix the
    // algorithm of uniform_real_distribution, so values may differ between libraries; expectations
    // are computed from the generated data rather than written down.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(-30.0f, 30.0f);
    std::uniform_real_distribution<float> size(0.0f, 3.0f);
    CullingTestRenderer renderer;
    const uint8_t groupTable[3] = {0, 0x1, 0x2};
    const uint8_t* tables[1] = {groupTable};
    const size_t count = 2000;
    std::vector<SceneNode> nodes(count);
    std::vector<AABB> bounds(count);
    for (size_t i = 0; i < count; ++i)
    {
        // The strides 17, 5, 4 and 7 share no factor, so null renderers, layers, shadow modes and
        // LOD slots meet in many combinations.
        nodes[i] = MakeNode(i % 17 == 0 ? nullptr : &renderer, static_cast<int32_t>(i % 5), static_cast<uint32_t>(i % 4));
        if (i % 7 == 0)
        {
            // Even i gets slot 1, whose entry 0x1 matches the lodMask below; odd i gets slot 2,
            // whose entry 0x2 does not. So node 14 passes the LOD test and node 7 fails it.
            nodes[i].flags |= 1 + (i % 2);
            nodes[i].lodMask = 0x1;
        }
        bounds[i] = AABB(Vector3f(position(random), position(random), position(random)), Vector3f(size(random), size(random), size(random)));
    }
    CullingParameters parameters;
    parameters.cullingMask = ~(1u << 4);
    parameters.position = Vector3f(1, 2, 3);
    // Gives 8 for layer 0, 11 for layer 1 and 17 for layer 3. Layer 2 gets 0 to cover the value
    // the two modes treat differently, and layer 4 is masked out above.
    for (int layer = 0; layer < kCullingLayerCount; ++layer)
        parameters.layerFarCullDistances[layer] = layer == 2 ? 0.0f : 8.0f + float(layer) * 3.0f;
    std::uniform_real_distribution<float> component(-1.0f, 1.0f);
    for (int planeCount : {0, 3, 4, 6, 8, 10})
    {
        for (LayerCullMode mode : {kLayerCullNone, kLayerCullPlanar, kLayerCullSpherical})
        {
            parameters.cullingPlaneCount = planeCount;
            for (int p = 0; p < planeCount; ++p)
            {
                const Vector3f n = Normalize(Vector3f(component(random), component(random), component(random)));
                // At distance 20 from the origin with a unit normal, a plane leaves the middle of
                // the scene inside while positions reaching 30 on each axis can fall outside.
                parameters.cullingPlanes[p] = Plane{n, 20.0f};
            }
            // Planar mode reads the far plane even when the count does not reach it. The loop
            // above has not written that slot in this case, so it is set here instead of keeping a
            // plane from an earlier round.
            if (planeCount <= kCullingPlaneFar)
                parameters.cullingPlanes[kCullingPlaneFar] = Plane{Vector3f(0, 0, -1), 0.0f};
            parameters.layerCull = mode;

            std::vector<int32_t> expected;
            for (size_t i = 0; i < count; ++i)
            {
                if (PassesNodeFilter(nodes[i], parameters, tables) &&
                    IntersectAABBPlanes(bounds[i], parameters.cullingPlanes, planeCount) &&
                    PassesLayerCullDistance(nodes[i], bounds[i], parameters))
                    expected.push_back(static_cast<int32_t>(i));
            }
            TestList list(count);
            CullNodesByPlanesAndDistance(list.list, parameters, tables, nodes.data(), bounds.data(), 0, count);
            EXPECT_EQ(expected, list.Entries()) << planeCount << " planes, mode " << mode;
            // Guards against an empty comparison: if everything or nothing passed, the lists could
            // match without the filters being tested.
            EXPECT_LT(expected.size(), count);
            EXPECT_GT(expected.size(), 0u);

            // The camera path in two ranges, then planes and distance, keeps
            // the same nodes less the shadows-only ones.
            parameters.lodMasks = tables;
            TestList camera(count);
            // Splits at 666, so the second call must append 666 onwards to what the first wrote.
            // Ascending ranges keep the list in the order of the expected one.
            CollectVisibleNodes(parameters, nodes.data(), 0, count / 3, camera.list);
            CollectVisibleNodes(parameters, nodes.data(), count / 3, count, camera.list);
            CullNodesByPlanes(parameters, nodes.data(), bounds.data(), camera.list);
            CullNodesByLayerDistance(parameters, nodes.data(), bounds.data(), camera.list);
            std::vector<int32_t> expectedCamera;
            for (int32_t index : expected)
                if (GetNodeShadowCastingMode(nodes[index]) != kNodeShadowCastingShadowsOnly)
                    expectedCamera.push_back(index);
            EXPECT_EQ(expectedCamera, camera.Entries()) << planeCount << " planes, mode " << mode;
            // Cleared again so that in the next round the combined kernel gets the tables through
            // its argument, not through parameters.
            parameters.lodMasks = nullptr;
        }
    }
}

TEST(CullingKernelsTest, ShadowCasterCandidateTable)
{
    CullingTestRenderer plain, lightmapped, dynamicLightmapped, probeLit;
    // Index 3 counts as lightmapped and 0xFFFE does not, while for dynamic lightmaps index 0 is
    // already a real one. A check that treats 0 as none would fail its row.
    lightmapped.GetRendererData().lightmapIndex = 3;
    dynamicLightmapped.GetRendererData().dynamicLightmapIndex = 0;
    probeLit.GetRendererData().lightmapIndex = 0xFFFE;
    // Zero on the other layers means no distance limit, which the row with a box at z = -1e6
    // relies on. The context refers to this array, so it must stay alive while the context is
    // used.
    float distances[kCullingLayerCount] = {};
    distances[1] = 10.0f;

    ShadowCasterCullingContext context;
    context.casterCullingMask = ~(1u << 5);
    context.layerCullDistances = distances;
    context.cameraPosition = Vector3f(0, 0, 0);
    // The far plane keeps z >= -(distance + offset).
    context.farPlane = Plane{Vector3f(0, 0, 1), 0.0f};
    // Affects the planar mode alone. Layer 1 gets 10 + 2 = 12, so a centre at -13 gives -1 against
    // -1 and is kept, and -13.5 gives -1.5 and is out. The spherical row at 10.01 is rejected,
    // which it would not be if the offset applied there.
    context.farPlaneOffset = 2.0f;

    struct Case
    {
        const char* name;
        SceneNode node;
        bool excludeLightmapped;
        LayerCullMode mode;
        AABB box;
        bool candidate;
    };
    // Used just in rows without a layer mode, so its position never decides those results.
    const AABB near(Vector3f(0, 0, -1), Vector3f(1, 1, 1));
    const Case cases[] = {
        {"mode 0", MakeNode(&plain, 0, 0), false, kLayerCullNone, near, false},
        {"on", MakeNode(&plain, 0, 1), false, kLayerCullNone, near, true},
        {"two-sided", MakeNode(&plain, 0, 2), false, kLayerCullNone, near, true},
        {"lightmapped kept", MakeNode(&lightmapped), false, kLayerCullNone, near, true},
        {"lightmapped excluded", MakeNode(&lightmapped), true, kLayerCullNone, near, false},
        {"dynamic lightmap excluded", MakeNode(&dynamicLightmapped), true, kLayerCullNone, near, false},
        {"probe-lit is not lightmapped", MakeNode(&probeLit), true, kLayerCullNone, near, true},
        {"layer outside caster mask", MakeNode(&plain, 5), false, kLayerCullNone, near, false},
        {"distance 0 far away", MakeNode(&plain, 0), false, kLayerCullSpherical, AABB(Vector3f(0, 0, -1e6f), Vector3f()), true},
        {"spherical at distance", MakeNode(&plain, 1), false, kLayerCullSpherical, AABB(Vector3f(0, 10, 0), Vector3f()), true},
        {"spherical beyond", MakeNode(&plain, 1), false, kLayerCullSpherical, AABB(Vector3f(0, 10.01f, 0), Vector3f(5, 5, 5)), false},
        {"planar within offset", MakeNode(&plain, 1), false, kLayerCullPlanar, AABB(Vector3f(0, 0, -13), Vector3f(1, 1, 1)), true},
        {"planar beyond offset", MakeNode(&plain, 1), false, kLayerCullPlanar, AABB(Vector3f(0, 0, -13.5f), Vector3f(1, 1, 1)), false},
        {"null renderer", MakeNode(nullptr), false, kLayerCullNone, near, false},
    };
    for (const Case& c : cases)
    {
        // The context is shared by the rows, so both settings are written each time, or a row
        // would inherit those of the one before.
        context.excludeLightmappedCasters = c.excludeLightmapped;
        context.layerCull = c.mode;
        EXPECT_EQ(c.candidate, IsShadowCasterCandidate(context, c.node, c.box)) << c.name;
        TestList list(1);
        list.Fill(1);
        FilterShadowCasters(list.list, &c.node, &c.box, context);
        EXPECT_EQ(c.candidate ? 1 : 0, list.list.size) << c.name;
    }
}

// Shows that the frustum filter refines its answer with the oriented box, while the sphere filter
// works from the world box.
TEST(CullingKernelsTest, SphereAndFrustumCasterFilters)
{
    // The frustum keeps x + y <= 1 (and is loose elsewhere). Renderer 0 is a
    // unit box at the origin. Renderer 1 is a thin box laid along the plane
    // at (1, 1): its oriented box lies wholly behind the plane while its
    // world box, a square around it, reaches across.
    CullingTestRenderer upright, turned, offMask;
    const float c = std::sqrt(0.5f);
    TransformInfo& info = turned.GetTransformInfo();
    info.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(2, 0.1f, 1));
    // Turns the box by 45 degrees and moves it to (1, 1, 0). Its long local x axis ends up along
    // (1, -1), parallel to the plane, and the thin y axis along the plane's normal.
    info.worldMatrix = Matrix4x4f(c, c, 0, 1, -c, c, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1);
    // Has to follow the two assignments above, as it is derived from both.
    info.worldAABB = TransformAABB(info.localAABB, info.worldMatrix);
    upright.GetTransformInfo().worldAABB = upright.GetTransformInfo().localAABB;

    std::vector<SceneNode> nodes = {MakeNode(&upright), MakeNode(&turned), MakeNode(&offMask, 3)};
    // The third box equals the first, so the caster mask is the one thing that can remove it.
    std::vector<AABB> bounds = {upright.GetTransformInfo().worldAABB, info.worldAABB, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1))};

    ShadowCasterCullingContext context;
    context.casterCullingMask = ~(1u << 3);
    // The turned centre gives -c - c + c, about -0.71. Its oriented reach along the normal is 0.1,
    // so it is out; the world box has half extents of about 1.485 in x and y, a reach of 2.1, so
    // it passes.
    context.lightFrustumPlanes[0] = Plane{Vector3f(-c, -c, 0), c}; // x + y <= 1
    context.lightFrustumPlanes[1] = Plane{Vector3f(1, 0, 0), 100.0f};
    context.lightFrustumPlanes[2] = Plane{Vector3f(0, 1, 0), 100.0f};
    context.lightFrustumPlanes[3] = Plane{Vector3f(0, -1, 0), 100.0f};
    context.lightFrustumPlanes[4] = Plane{Vector3f(0, 0, 1), 100.0f};
    context.lightFrustumPlanes[5] = Plane{Vector3f(0, 0, -1), 100.0f};
    // The turned box's world box passes every plane on its own...
    EXPECT_TRUE(IntersectAABBPlanes(bounds[1], context.lightFrustumPlanes, 6));
    TestList frustum(3);
    frustum.Fill(3);
    FilterShadowCastersInFrustum(frustum.list, nodes.data(), bounds.data(), context);
    // ...but its oriented box does not.
    EXPECT_EQ((std::vector<int32_t>{0}), frustum.Entries());

    context.sphereCenter = Vector3f(0, 0, 4);
    context.sphereRadius = 2.0f;
    TestList sphere(3);
    sphere.Fill(3);
    // Both boxes reach z = 1, 3 from the centre: out, then in.
    FilterShadowCastersInSphere(sphere.list, nodes.data(), bounds.data(), context);
    EXPECT_EQ(0, sphere.list.size);
    // Just over the distance of 3. The turned box's world box covers x = y = 0 and so is 3 away,
    // but its oriented box is about 3.27 away. Expecting index 1 below therefore pins the test to
    // world bounds.
    context.sphereRadius = 3.01f;
    // The previous call emptied the list, so it must be refilled before the second radius is
    // tried.
    sphere.Fill(3);
    FilterShadowCastersInSphere(sphere.list, nodes.data(), bounds.data(), context);
    // Both within reach; the third is out of the caster mask.
    EXPECT_EQ((std::vector<int32_t>{0, 1}), sphere.Entries());
}

TEST(CullingKernelsTest, BoundsOfListAndShadowVolume)
{
    const AABB bounds[3] = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(50, 0, 0), Vector3f(1, 1, 1)),
                            AABB(Vector3f(-3, 4, 5), Vector3f(1, 2, 3))};
    TestList empty(3);
    // An empty list yields an inverted box, with minimum at +infinity and maximum at -infinity.
    // Merging the first real box into it then gives that box unchanged.
    const MinMaxAABB none = ComputeBoundsOfList(bounds, empty.list);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Vector3f(inf, inf, inf), none.m_Min);
    EXPECT_EQ(Vector3f(-inf, -inf, -inf), none.m_Max);
    EXPECT_TRUE(none.IsEmpty());

    TestList some(3);
    some.storage[0] = 0;
    // Skips box 1 at x = 50. If the kernel walked the array instead of the list, the maximum x
    // would be 51 rather than 1.
    some.storage[1] = 2;
    some.list.size = 2;
    const MinMaxAABB both = ComputeBoundsOfList(bounds, some.list);
    EXPECT_EQ(Vector3f(-4, -1, -1), both.m_Min);
    EXPECT_EQ(Vector3f(1, 6, 8), both.m_Max);

    ShadowVolume plane;
    plane.cullingPlane = Plane{Vector3f(0, 0, -1), 10.0f}; // z <= 10
    // Touching counts as inside for the plane: -11 + 10 = -1 against -1. At 11.5 it is -1.5 and
    // the box is out.
    EXPECT_TRUE(IsInShadowVolume(plane, AABB(Vector3f(0, 0, 11), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsInShadowVolume(plane, AABB(Vector3f(0, 0, 11.5f), Vector3f(1, 1, 1))));

    ShadowVolume sphere;
    sphere.useSphere = true;
    sphere.sphereCenter = Vector3f(0, 0, 0);
    sphere.sphereRadius = 10.0f;
    sphere.sphereInnerRadiusSqr = 25.0f;
    // The plane is not read with a sphere.
    sphere.cullingPlane = Plane{Vector3f(0, 0, -1), -100.0f};
    EXPECT_TRUE(IsInShadowVolume(sphere, AABB(Vector3f(4, 0, 0), Vector3f(0, 0, 0))));
    // The nearest point is at 11 - 1.5 = 9.5, within the radius of 10. With half extent 1 it is
    // exactly 10, and the next line expects that to be outside, so touching does not count for the
    // sphere as it does for the plane.
    EXPECT_TRUE(IsInShadowVolume(sphere, AABB(Vector3f(11, 0, 0), Vector3f(1.5f, 1, 1))));
    EXPECT_FALSE(IsInShadowVolume(sphere, AABB(Vector3f(11, 0, 0), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsInShadowVolume(sphere, AABB(Vector3f(20, 0, 0), Vector3f(1, 1, 1))));
}
} // namespace
