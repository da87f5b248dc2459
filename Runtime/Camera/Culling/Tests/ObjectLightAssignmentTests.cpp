/*
 * Checks which lights reach a render node, how they are scored and ordered, and how the per-node
 * lists are packed into one array with offsets. A test builds plain data records, passes their
 * addresses off as light handles, and fills the fixture's lights, block counts and node queue.
 * Assign then runs the scheduled work to completion and LightsOf reads a node's slice back. The
 * service functions installed in SetUp turn a handle back into its record, so a record must
 * outlive the lights that point to it. Some tests skip the queue and call AddObjectLight or
 * LightMissesObject directly.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/ObjectLightAssignment.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// What the tests' light service double answers for a light's shared record.
struct ObjectLightsTestLightData
{
    bool shadows = false;
    // Takes the place of the light's own range when a rectangle light is attenuated.
    float areaRange = 0.0f;
    // Added to the finished score, so it can lift a light over a stronger one or push it below
    // zero.
    float bias = 0.0f;
    // Identity puts the spot at the world origin looking down +z; a spot placed elsewhere needs
    // the inverse of its placement here.
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    // Cotangent of half the cone angle: 1 means 45 degrees to either side of the axis.
    float cotangent = 1.0f;
};

const ObjectLightsTestLightData& ObjectLightsTestData(const LightRenderData* light)
{
    // Valid only for handles made by ObjectLightsTestHandle. The pointer really addresses a test
    // record, so a genuine light must never be passed in.
    return *reinterpret_cast<const ObjectLightsTestLightData*>(light);
}

// Keeps the address and copies nothing, so a change to the record after the light is built is seen
// by the next assignment.
LightRenderData* ObjectLightsTestHandle(ObjectLightsTestLightData& data)
{
    return reinterpret_cast<LightRenderData*>(&data);
}

// Counter-clockwise turn about z. Column 0 is where the x axis lands, so a quarter turn takes (3,
// 0, 0) to (0, 3, 0).
Matrix4x4f ObjectLightsRotationZ(float radians)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = std::cos(radians);
    m.Get(1, 0) = std::sin(radians);
    m.Get(0, 1) = -std::sin(radians);
    m.Get(1, 1) = std::cos(radians);
    return m;
}

// Gives a node that is only translated: the same extent serves the world box around the centre and
// the local box around the origin. A test that rotates or scales the node must replace the matrix
// and whichever boxes no longer agree with it.
RenderNode MakeObjectLightsNode(const Vector3f& center, const Vector3f& extent)
{
    RenderNode node{};
    node.worldMatrix = Matrix4x4f::identity;
    node.worldMatrix.SetPosition(center);
    node.worldBounds = AABB(center, extent);
    node.localBounds = AABB(Vector3f(0, 0, 0), extent);
    // With 0xFFFF the node does not count as lightmapped, so lights with baked shadows still reach
    // it.
    node.lightmapIndex = 0xFFFF;
    node.dynamicLightmapIndex = 0xFFFF;
    return node;
}

VisibleLight MakeObjectLight(LightType type, const Vector3f& position, float range, float importance, LightRenderData* data)
{
    VisibleLight light;
    light.lightData = data;
    light.lightType = type;
    light.position = position;
    light.range = range;
    light.importance = importance;
    // Accepts all layers until a test narrows it.
    light.cullingMask = 0xFFFFFFFFu;
    light.visible = 1;
    const float inf = std::numeric_limits<float>::infinity();
    // A directional light has no position to cull by, hence the infinite box. Other types get a
    // cube of half size range, which for a spot is much larger than its cone; a test about spot
    // bounds has to set a tighter box.
    light.bounds = type == kLightDirectional ? AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf))
                                             : AABB(position, Vector3f(range, range, range));
    return light;
}

class ObjectLightAssignmentTest : public testing::Test
{
    // As a fixture member it is built before SetUp and destroyed after TearDown, so the replaced
    // services stay in place for as long as the job queues run.
    Seam<LightRenderDataServices>::ScopedOverride m_LightRenderDataServicesSeam;

protected:
    void SetUp() override
    {
        LightRenderDataServices& services = *m_LightRenderDataServicesSeam;
        services.hasShadows = [](const LightRenderData* light) { return ObjectLightsTestData(light).shadows; };
        services.areaRange = [](const LightRenderData* light) { return ObjectLightsTestData(light).areaRange; };
        services.renderModeBias = [](const LightRenderData* light) { return ObjectLightsTestData(light).bias; };
        // Stands in for the spot's projection: the matrix takes world space into the light's
        // frame, and the cotangent gives the cone's width there.
        services.spotProjection = [](const LightRenderData* light, Matrix4x4f& worldToLocal, float& cotangent)
        {
            worldToLocal = ObjectLightsTestData(light).worldToLocal;
            cotangent = ObjectLightsTestData(light).cotangent;
        };
        CreateJobQueues(3);
    }
    void TearDown() override
    {
        queue.Clear(false);
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    void AddNode(const RenderNode& node) { queue.GetNodes().push_back(node); }

    // The assignment run to its end.
    PerObjectLightData Assign(int32_t renderingPath = 1)
    {
        // The scheduled work fills this local through a reference, so the fence must be synced
        // before it is returned or read.
        PerObjectLightData output;
        JobFence fence;
        ScheduleObjectLightAssignment(renderingPath, queue, lights, block, output, fence);
        SyncFence(fence);
        return output;
    }

    // Copies the half-open slice from GetNodeBegin to GetNodeEnd in stored order, highest score
    // first. A node without lights has equal ends and gives an empty vector.
    static std::vector<int32_t> LightsOf(const PerObjectLightData& output, uint32_t node)
    {
        std::vector<int32_t> indices;
        for (uint32_t i = output.GetNodeBegin(node); i < output.GetNodeEnd(node); ++i)
            indices.push_back(output.entries[i].lightIndex);
        return indices;
    }

    RenderNodeQueue queue{kMemRenderer};
    dynamic_array<VisibleLight> lights{kMemTempJobAlloc};
    // Counts of lights by kind. They have to match the order of the lights array, which the tests
    // fill as directional, spot, point, then fading point lights.
    VisibleLightsBlock block;

private:
};

TEST_F(ObjectLightAssignmentTest, ScoresAndOrderByLightType)
{
    ObjectLightsTestLightData shadowed;
    shadowed.shadows = true;
    ObjectLightsTestLightData plain;
    ObjectLightsTestLightData spot;
    spot.cotangent = 1.0f / std::tan(0.5f); // a 57 degree cone
    // Inverse of the light's position at z = -3: the node at the world origin lies 3 units ahead
    // of the spot in its own frame.
    spot.worldToLocal.SetPosition(Vector3f(0, 0, 3));
    ObjectLightsTestLightData point;

    lights.push_back(MakeObjectLight(kLightDirectional, Vector3f(0, 0, 0), 0.0f, 1.0f, ObjectLightsTestHandle(shadowed)));
    lights.push_back(MakeObjectLight(kLightDirectional, Vector3f(0, 0, 0), 0.0f, 2.0f, ObjectLightsTestHandle(plain)));
    lights.push_back(MakeObjectLight(kLightSpot, Vector3f(0, 0, -3), 6.0f, 1.0f, ObjectLightsTestHandle(spot)));
    lights.push_back(MakeObjectLight(kLightPoint, Vector3f(2, 0, 0), 4.0f, 3.0f, ObjectLightsTestHandle(point)));
    block.directionalCount = 2;
    block.spotCount = 1;
    block.pointCount = 1;
    AddNode(MakeObjectLightsNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));

    PerObjectLightData output = Assign();
    // One offset per node plus a closing one, so a single node gives two and the last equals the
    // number of entries.
    ASSERT_EQ(output.offsets.size(), 2u);
    EXPECT_EQ(output.offsets[1], 4u);
    EXPECT_EQ(LightsOf(output, 0), (std::vector<int32_t>{0, 1, 3, 2}));
    EXPECT_FLOAT_EQ(output.entries[0].score, 16.0f) << "a shadowed directional light counts sixteen times";
    EXPECT_FLOAT_EQ(output.entries[1].score, 2.0f);
    // Importance is divided by 1 + 25 * d² / range². Here d² = 4 and range² = 16, giving 3 / 7.25,
    // about 0.41. The spot below gets 1 / 7.25, about 0.14, and so comes last.
    EXPECT_FLOAT_EQ(output.entries[2].score, 3.0f / (1.0f + 25.0f * 4.0f / 16.0f));
    EXPECT_FLOAT_EQ(output.entries[3].score, 1.0f / (1.0f + 25.0f * 9.0f / 36.0f));

    // The render-mode bias is added last and reorders.
    spot.bias = 1000.0f;
    // The lights still point at these records, so the new biases apply without rebuilding them.
    // The spot rises to about 1000.14 and the shadowed light falls to 16 - 1000 = -984, which
    // swaps first and last while the two unbiased lights keep their places.
    shadowed.bias = -1000.0f;
    output = Assign();
    EXPECT_EQ(LightsOf(output, 0), (std::vector<int32_t>{2, 1, 3, 0}));
    EXPECT_FLOAT_EQ(output.entries[0].score, 1000.0f + 1.0f / (1.0f + 25.0f * 9.0f / 36.0f));
    EXPECT_FLOAT_EQ(output.entries[3].score, 16.0f - 1000.0f);
}

TEST_F(ObjectLightAssignmentTest, AreaLightsAttenuateOverTheirAreaRange)
{
    // The first expectation relies on the fixture's areaRange answer still being in force under
    // this second override.
    Seam<LightRenderDataServices>::ScopedOverride lightRenderDataServicesSeam;
    ObjectLightsTestLightData area;
    area.areaRange = 10.0f;
    lights.push_back(MakeObjectLight(kLightRectangle, Vector3f(0, 0, 0), 2.0f, 1.0f, ObjectLightsTestHandle(area)));
    const Vector3f point(4, 0, 0);
    dynamic_array<PerObjectLightEntry> list(kMemTempAlloc);
    AddObjectLight(lights.data(), point, 0, list);
    ASSERT_EQ(list.size(), 1u);
    // d² = 16 over the area range squared, 100, gives 1 / (1 + 4) = 0.2. Using the light's own
    // range of 2 would give 1 / 101 instead, so the two ranges cannot be confused.
    EXPECT_FLOAT_EQ(list[0].score, 1.0f / (1.0f + 25.0f * 16.0f / 100.0f));

    // Without the light module the record's range stands in.
    lightRenderDataServicesSeam->areaRange = nullptr;
    // The call appends to the list, so the new score is found at index 1.
    AddObjectLight(lights.data(), point, 0, list);
    EXPECT_FLOAT_EQ(list[1].score, 1.0f / (1.0f + 25.0f * 16.0f / 4.0f));
}

TEST_F(ObjectLightAssignmentTest, SpotLightOutsideItsConeIsNotListedAlthoughItsBoundsOverlap)
{
    // Looking down +z from the origin, a 30 degree cone, range 10.
    ObjectLightsTestLightData spot;
    spot.cotangent = 1.0f / std::tan(15.0f * 3.14159265f / 180.0f);
    VisibleLight light = MakeObjectLight(kLightSpot, Vector3f(0, 0, 0), 10.0f, 1.0f, ObjectLightsTestHandle(spot));
    // Replaces the helper's cube of half size 10, which would also hold the third node behind the
    // light and leave the bounds test unproven.
    light.bounds = AABB(Vector3f(0, 0, 5), Vector3f(5, 5, 5));
    lights.push_back(light);
    block.spotCount = 1;
    // At z = 5 the cone's radius is 5 * tan(15°), about 1.34, while this box starts at x = 4. It
    // still lies within the light's bounds, which reach x = 5, so only the cone test can reject
    // it.
    AddNode(MakeObjectLightsNode(Vector3f(4.5f, 0, 5), Vector3f(0.5f, 0.5f, 0.5f)));
    AddNode(MakeObjectLightsNode(Vector3f(0, 0, 5), Vector3f(0.5f, 0.5f, 0.5f)));
    AddNode(MakeObjectLightsNode(Vector3f(0, 0, -2), Vector3f(0.5f, 0.5f, 0.5f)));

    const PerObjectLightData output = Assign();
    EXPECT_TRUE(LightsOf(output, 0).empty()) << "inside the bounds, outside the cone";
    EXPECT_EQ(LightsOf(output, 1), (std::vector<int32_t>{0}));
    EXPECT_TRUE(LightsOf(output, 2).empty()) << "outside the bounds";

    // The cone is tested in the node's own frame: the same box, turned and
    // moved into the cone by its matrix.
    RenderNode turned = MakeObjectLightsNode(Vector3f(0, 0, 8), Vector3f(0.2f, 0.2f, 0.2f));
    turned.localBounds = AABB(Vector3f(3, 0, 0), Vector3f(0.2f, 0.2f, 0.2f));
    turned.worldMatrix = ObjectLightsRotationZ(1.5707963f);
    // The quarter turn takes the local centre (3, 0, 0) to (0, 3, 0), and this offset brings it to
    // (0, 0, 8), on the cone's axis.
    turned.worldMatrix.SetPosition(Vector3f(0, -3, 8));
    EXPECT_FALSE(LightMissesObject(light, 1, false, turned.worldBounds, turned.localBounds, turned.worldMatrix));
    // Now the box centre lands at (0, 3, 8) and its near side at y = 2.8, beyond the cone's radius
    // of about 2.14 at that depth. The world box passed in is unchanged, so the differing result
    // comes from the matrix and local box alone.
    turned.worldMatrix.SetPosition(Vector3f(0, 0, 8));
    EXPECT_TRUE(LightMissesObject(light, 1, false, turned.worldBounds, turned.localBounds, turned.worldMatrix));
}

TEST_F(ObjectLightAssignmentTest, LightMissesObjectRules)
{
    ObjectLightsTestLightData spot;
    VisibleLight light = MakeObjectLight(kLightSpot, Vector3f(0, 0, 0), 10.0f, 1.0f, ObjectLightsTestHandle(spot));
    light.cullingMask = 1u << 2;
    // Sits on the axis of a spot with a 45 degree half angle and well inside its range, so
    // geometry never rejects it and the results below depend on the layer and lightmap rules only.
    const AABB box(Vector3f(0, 0, 5), Vector3f(1, 1, 1));
    const Matrix4x4f matrix = Matrix4x4f::identity;
    const AABB local(Vector3f(0, 0, 5), Vector3f(1, 1, 1));

    EXPECT_FALSE(LightMissesObject(light, 1u << 2, false, box, local, matrix));
    EXPECT_TRUE(LightMissesObject(light, 1u << 3, false, box, local, matrix)) << "layer outside the culling mask";
    EXPECT_FALSE(LightMissesObject(light, 1u << 2, true, box, local, matrix)) << "lightmapped under a real-time light";
    light.shadowBakeKind = kLightShadowsMixedShadowmask;
    EXPECT_TRUE(LightMissesObject(light, 1u << 2, true, box, local, matrix)) << "lightmapped under baked shadows";
    // Baked shadows exclude the light from lightmapped objects only; the same light still reaches
    // this one.
    EXPECT_FALSE(LightMissesObject(light, 1u << 2, false, box, local, matrix));
}

TEST_F(ObjectLightAssignmentTest, PointLightNeedsTheWorldBoxAndTheOrientedBox)
{
    ObjectLightsTestLightData point;
    // About 3.54 units from the rod's axis, far more than its range of 1, though its centre is
    // inside the rod's world box. The next light lies on the axis, 3.54 along a half length of 4.
    // The third is rejected by the world box already.
    lights.push_back(MakeObjectLight(kLightPoint, Vector3f(2.5f, -2.5f, 0), 1.0f, 1.0f, ObjectLightsTestHandle(point)));
    lights.push_back(MakeObjectLight(kLightPoint, Vector3f(2.5f, 2.5f, 0), 1.0f, 1.0f, ObjectLightsTestHandle(point)));
    lights.push_back(MakeObjectLight(kLightPoint, Vector3f(9, 0, 0), 1.0f, 1.0f, ObjectLightsTestHandle(point)));
    block.pointCount = 3;

    // A rod along the diagonal: its world box holds both of the first two
    // lights' centres, its oriented box reaches only the second.
    const float quarter = 0.78539816f;
    RenderNode rotated = MakeObjectLightsNode(Vector3f(0, 0, 0), Vector3f(4, 0.1f, 0.1f));
    rotated.worldMatrix = ObjectLightsRotationZ(quarter);
    // The helper's box ignores rotation, so it is set by hand: half the rod's extent along x and y
    // is (4 + 0.1) * cos(45°), about 2.9.
    rotated.worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(2.9f, 2.9f, 0.1f));
    AddNode(rotated);
    // The same rod from a unit box under a non-uniform scale.
    RenderNode scaled = rotated;
    scaled.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 0.1f, 0.1f));
    scaled.worldMatrix = ObjectLightsRotationZ(quarter);
    // Stretches the rod's own x axis, so the local half length of 1 becomes 4 in the world. The
    // shape is the same as before, which is why the copied world box still fits.
    scaled.worldMatrix.ScaleAxes(Vector3f(4, 1, 1));
    scaled.transformType = kTransformNonUniformScale;
    AddNode(scaled);

    const PerObjectLightData output = Assign();
    EXPECT_EQ(LightsOf(output, 0), (std::vector<int32_t>{1}));
    EXPECT_EQ(LightsOf(output, 1), (std::vector<int32_t>{1}));
}

TEST_F(ObjectLightAssignmentTest, DirectionalLightsFollowTheMaskAndBakedShadows)
{
    ObjectLightsTestLightData data;
    VisibleLight realtime = MakeObjectLight(kLightDirectional, Vector3f(0, 0, 0), 0.0f, 2.0f, ObjectLightsTestHandle(data));
    // Leaves out layer 5 alone, so the node on that layer should keep just the baked light.
    realtime.cullingMask = ~(1u << 5);
    VisibleLight baked = realtime;
    baked.importance = 1.0f;
    baked.cullingMask = 0xFFFFFFFFu;
    baked.shadowBakeKind = kLightShadowsMixedShadowmask;
    lights.push_back(realtime);
    lights.push_back(baked);
    block.directionalCount = 2;

    RenderNode plain = MakeObjectLightsNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    RenderNode layer5 = plain;
    layer5.layer = 5;
    RenderNode lightmapped = plain;
    // Unlike 0xFFFF and 0xFFFE, this value counts as a real lightmap index, so the node loses the
    // light with baked shadows. The probe-lit node keeps both lights.
    lightmapped.lightmapIndex = 0xFFFD;
    RenderNode probeLit = plain;
    probeLit.lightmapIndex = 0xFFFE;
    AddNode(plain);
    AddNode(layer5);
    AddNode(lightmapped);
    AddNode(probeLit);

    // Below path 2 every node gets its list, lightmapped or not.
    for (int32_t path : {0, 1})
    {
        const PerObjectLightData output = Assign(path);
        EXPECT_EQ(LightsOf(output, 0), (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(LightsOf(output, 1), (std::vector<int32_t>{1}));
        EXPECT_EQ(LightsOf(output, 2), (std::vector<int32_t>{0}));
        EXPECT_EQ(LightsOf(output, 3), (std::vector<int32_t>{0, 1}));
    }
}

TEST_F(ObjectLightAssignmentTest, FadingLightsSetTheNodeBit)
{
    ObjectLightsTestLightData data;
    lights.push_back(MakeObjectLight(kLightPoint, Vector3f(0, 0, 0), 2.0f, 1.0f, ObjectLightsTestHandle(data)));
    VisibleLight fading = MakeObjectLight(kLightPoint, Vector3f(10, 0, 0), 2.0f, 1.0f, ObjectLightsTestHandle(data));
    // Not visible but fading: it must still be listed, and it is counted in fadingPointCount
    // rather than pointCount.
    fading.visible = 0;
    fading.fading = 1;
    lights.push_back(fading);
    block.pointCount = 1;
    block.fadingPointCount = 1;
    AddNode(MakeObjectLightsNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    AddNode(MakeObjectLightsNode(Vector3f(10, 0, 0), Vector3f(1, 1, 1)));
    // Spans x from 1 to 9, so it touches both the first light, reaching x = 2, and the fading one,
    // reaching down to x = 8.
    AddNode(MakeObjectLightsNode(Vector3f(5, 0, 0), Vector3f(4, 1, 1)));
    AddNode(MakeObjectLightsNode(Vector3f(50, 0, 0), Vector3f(1, 1, 1)));

    const PerObjectLightData output = Assign();
    EXPECT_EQ(LightsOf(output, 0), (std::vector<int32_t>{0}));
    EXPECT_FALSE(output.NodeHasFadingLights(0));
    EXPECT_EQ(LightsOf(output, 1), (std::vector<int32_t>{1}));
    EXPECT_TRUE(output.NodeHasFadingLights(1));
    // Only the count is checked, because both lights are 5 units from the centre with equal
    // importance and range, and their scores tie.
    EXPECT_EQ(LightsOf(output, 2).size(), 2u);
    EXPECT_TRUE(output.NodeHasFadingLights(2));
    EXPECT_TRUE(LightsOf(output, 3).empty());
    EXPECT_FALSE(output.NodeHasFadingLights(3));
    // The closing offset sums the lists: 1 + 1 + 2 + 0.
    EXPECT_EQ(output.offsets[4], 4u);
}

TEST_F(ObjectLightAssignmentTest, ANodeKeepsEveryLightPastTheReservation)
{
    ObjectLightsTestLightData data;
    // Importance grows with the index, but so does distance. Light 9 scores 10 / 1.81, about 5.52,
    // and light 11 scores 12 / 2.21, about 5.43, so the sorted order is not simply the reverse
    // index order and the scores are compared below.
    for (int i = 0; i < 12; ++i)
        lights.push_back(MakeObjectLight(kLightPoint, Vector3f(static_cast<float>(i) * 0.1f, 0, 0), 5.0f,
                                         1.0f + static_cast<float>(i), ObjectLightsTestHandle(data)));
    block.pointCount = 12;
    for (int i = 0; i < 3; ++i)
        AddNode(MakeObjectLightsNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));

    const PerObjectLightData output = Assign();
    ASSERT_EQ(output.entries.size(), 36u);
    for (uint32_t node = 0; node < 3; ++node)
    {
        const std::vector<int32_t> indices = LightsOf(output, node);
        ASSERT_EQ(indices.size(), 12u);
        for (size_t i = 1; i < indices.size(); ++i)
            EXPECT_GE(output.entries[output.GetNodeBegin(node) + i - 1].score, output.entries[output.GetNodeBegin(node) + i].score);
    }
}

TEST_F(ObjectLightAssignmentTest, RangesRebaseOffsetsAsOneRunWould)
{
    ObjectLightsTestLightData data;
    // With centres 20 apart and a range of 12, neighbouring lights overlap, while nodes from x =
    // 73 on are reached by none. The uneven list lengths make a wrongly rebased offset show up.
    for (int i = 0; i < 4; ++i)
    {
        lights.push_back(MakeObjectLight(kLightPoint, Vector3f(static_cast<float>(i) * 20.0f, 0, 0), 12.0f, 1.0f + static_cast<float>(i),
                                         ObjectLightsTestHandle(data)));
    }
    VisibleLight fading = MakeObjectLight(kLightPoint, Vector3f(30, 0, 0), 8.0f, 1.0f, ObjectLightsTestHandle(data));
    fading.fading = 1;
    lights.push_back(fading);
    block.pointCount = 4;
    block.fadingPointCount = 1;
    for (int i = 0; i < 3000; ++i)
        AddNode(MakeObjectLightsNode(Vector3f(static_cast<float>(i % 100), static_cast<float>(i % 7), 0), Vector3f(0.5f, 0.5f, 0.5f)));

    JobRange ranges[kMaxJobRanges];
    // The 5 is the number of lights: 15000 pairs in lots of 500 make 30, and 3000 / 30 passes 100
    // as the last argument. If the light or node count changes, this sum must change with it.
    const int split = SplitIntoJobRanges(ranges, 3000, std::max(1, 3000 / ((3000 * 5 + 499) / 500)));
    ASSERT_GT(split, 1) << "the run must use several ranges";
    const PerObjectLightData parallel = Assign();

    // One range: the same without workers.
    ShutdownJobQueues();
    DestroyJobQueues();
    const PerObjectLightData single = Assign();
    // TearDown shuts the queues down again, so they have to exist once more before the test ends.
    CreateJobQueues(3);

    ASSERT_EQ(parallel.offsets.size(), 3001u);
    EXPECT_EQ(parallel.offsets[3000], parallel.entries.size());
    ASSERT_EQ(parallel.entries.size(), single.entries.size());
    for (size_t i = 0; i < single.offsets.size(); ++i)
        ASSERT_EQ(parallel.offsets[i], single.offsets[i]) << "node " << i;
    for (size_t i = 0; i < single.entries.size(); ++i)
        ASSERT_EQ(parallel.entries[i].lightIndex, single.entries[i].lightIndex) << "entry " << i;
}

TEST_F(ObjectLightAssignmentTest, NothingIsScheduledWithoutNodesOrLights)
{
    PerObjectLightData output;
    // A stale offset that must be gone afterwards: the output is cleared even when no work is
    // scheduled.
    output.offsets.push_back(7u);
    JobFence fence;
    ScheduleObjectLightAssignment(1, queue, lights, block, output, fence);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_TRUE(output.offsets.empty());

    // Now there is a node but still no light, which must also leave the fence empty.
    AddNode(MakeObjectLightsNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    ScheduleObjectLightAssignment(1, queue, lights, block, output, fence);
    EXPECT_TRUE(fence.IsEmpty());
}

TEST_F(ObjectLightAssignmentTest, ScoresStayOrderedWithoutARangeOrANumber)
{
    ObjectLightsTestLightData data;
    lights.push_back(MakeObjectLight(kLightPoint, Vector3f(0, 0, 0), 4.0f, std::nanf(""), ObjectLightsTestHandle(data)));
    lights.push_back(MakeObjectLight(kLightPoint, Vector3f(0, 0, 0), 4.0f, 1.0f, ObjectLightsTestHandle(data)));
    lights.push_back(MakeObjectLight(kLightPoint, Vector3f(0, 0, 0), 0.0f, 2.0f, ObjectLightsTestHandle(data)));
    dynamic_array<PerObjectLightEntry> list(kMemTempAlloc);
    // A light of no range: full strength at its own position, none elsewhere.
    AddObjectLight(lights.data(), Vector3f(0, 0, 0), 2, list);
    // At its own position the plain formula would divide zero by zero, so that case needs its own
    // answer, the full importance of 2. One unit away the score must be 0.
    AddObjectLight(lights.data(), Vector3f(1, 0, 0), 2, list);
    EXPECT_FLOAT_EQ(list[0].score, 2.0f);
    EXPECT_FLOAT_EQ(list[1].score, 0.0f);

    // An importance that is not a number sorts last.
    block.pointCount = 2;
    // The point count of 2 keeps the light without a range out of this run. Comparisons with NaN
    // are false, so a plain greater-than would not give a sort a consistent order; the light with
    // importance 1 must come first although it is second in the array.
    AddNode(MakeObjectLightsNode(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    const PerObjectLightData output = Assign();
    EXPECT_EQ(LightsOf(output, 0), (std::vector<int32_t>{1, 0}));
}
} // namespace
