/*
 * Checks reflection probe culling from the collection of table indices by scene, through the
 * frustum test, to the records built for the camera. The fixture's Cull runs these three steps in
 * order, the last two as dependent jobs, and leaves the results in its members. Probe boxes are
 * stored unturned at their world position, and the probe's matrix turns them about the probe's own
 * position. Every collected probe that is still in the tables gets a record, and a flag in it says
 * whether the probe is visible.
 */
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/Culling/ReflectionProbeCulling.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// A rotation of the given angle about y, then a translation.
Matrix4x4f ProbeCullingMatrix(float radians, const Vector3f& position)
{
    Matrix4x4f m = Matrix4x4f::identity;
    // Column 0 is where the x axis goes: (cos, 0, -sin). A quarter turn therefore takes +x to -z.
    m.Get(0, 0) = std::cos(radians);
    m.Get(2, 0) = -std::sin(radians);
    m.Get(0, 2) = std::sin(radians);
    m.Get(2, 2) = std::cos(radians);
    m.SetPosition(position);
    return m;
}

// A box turned with the probe's matrix about the probe's position, as an
// axis-aligned world box (exact for quarter turns).
AABB ProbeCullingWorldBox(const AABB& box, const Matrix4x4f& matrix)
{
    // The box is moved so that the probe is at the origin, turned, and moved back. With the probe
    // at (10, 0, 0), the box centre at (12, 0, 0) and a quarter turn, the offset (2, 0, 0) becomes
    // (0, 0, -2) and the centre (10, 0, -2).
    const Vector3f position = matrix.GetPosition();
    Matrix4x4f rotation = matrix;
    rotation.SetPosition(Vector3f(0, 0, 0));
    const AABB turned = TransformAABB(AABB(box.m_Center - position, box.m_Extent), rotation);
    return AABB(turned.m_Center + position, turned.m_Extent);
}

// A camera at the origin looking down +z, 90 degrees wide, from 0.3 to 50.
CullingParameters MakeProbeCullingParameters()
{
    CullingParameters parameters;
    const float c = 0.70710678f;
    parameters.cullingPlanes[0] = Plane{Vector3f(c, 0, c), 0.0f};
    parameters.cullingPlanes[1] = Plane{Vector3f(-c, 0, c), 0.0f};
    parameters.cullingPlanes[2] = Plane{Vector3f(0, c, c), 0.0f};
    parameters.cullingPlanes[3] = Plane{Vector3f(0, -c, c), 0.0f};
    // A point is inside when normal * point + distance >= 0, so this plane keeps z >= 0.3 and the
    // next one z <= 50.
    parameters.cullingPlanes[4] = Plane{Vector3f(0, 0, 1), -0.3f};
    parameters.cullingPlanes[5] = Plane{Vector3f(0, 0, -1), 50.0f};
    parameters.cullingPlaneCount = 6;
    return parameters;
}

// Appends to both arrays, which must stay equally long because one index is used for both. The ID
// is the index plus 100, so a record's data can be traced back to its entry.
void AddProbeCullingEntry(ReflectionProbeTables& tables, const AABB& box, const Matrix4x4f& matrix, uint64_t scene = 1)
{
    ReflectionProbeDataRecord record;
    record.probeMatrix = matrix;
    record.sceneHandle = scene;
    record.probeInstanceID = static_cast<int32_t>(tables.data.size()) + 100;
    tables.data.push_back(record);
    tables.bounds.push_back(box);
}

class ReflectionProbeCullingTest : public testing::Test
{
protected:
    void SetUp() override { CreateJobQueues(3); }
    void TearDown() override
    {
        ShutdownJobQueues();
        DestroyJobQueues();
    }

    // Collection, culling and the records, as a camera's cull runs them.
    void Cull(const CullingParameters& parameters, uint64_t sceneMask)
    {
        CollectReflectionProbesInScenes(tables, sceneMask, collected);
        // Sized for the case in which every collected probe is visible.
        visibleIndices.resize_uninitialized(collected.size());
        JobFence cullFence;
        ScheduleReflectionProbeCulling(cullFence, parameters, tables, collected.data(), static_cast<int32_t>(collected.size()),
                                       visibleIndices.data(), &visibleCount);
        // Passes the address of visibleCount and not its value, as the count is known only when
        // the cull has finished; the dependency on cullFence ensures that. The struct is a local,
        // so the waits must come before the return.
        BuildVisibleReflectionProbesJobData build{&records, &tables, collected.data(), static_cast<int32_t>(collected.size()),
                                                  visibleIndices.data(), &visibleCount};
        JobFence buildFence;
        ScheduleJobDepends(buildFence, BuildVisibleReflectionProbesJob, &build, cullFence);
        SyncFence(buildFence);
        SyncFence(cullFence);
    }

    ReflectionProbeTables tables;
    dynamic_array<int32_t> collected{kMemDynamicArray};
    dynamic_array<int32_t> visibleIndices{kMemDynamicArray};
    // Starts at -1, so a cull that never writes the count can be told from one that finds nothing.
    int32_t visibleCount = -1;
    dynamic_array<VisibleReflectionProbe> records{kMemTempJobAlloc};
};

// Compares the oriented test with a plain box test on 600 random probes. Only quarter turns are
// used, as for these the turned box is again axis-aligned and both tests must agree.
TEST_F(ReflectionProbeCullingTest, TurnedAndMovedProbesAreCulledAsTheirWorldBoxes)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f);
    std::uniform_real_distribution<float> size(0.1f, 6.0f);
    std::uniform_int_distribution<int> quarter(0, 3);
    const CullingParameters parameters = MakeProbeCullingParameters();
    std::vector<uint8_t> expected;
    for (int i = 0; i < 600; ++i)
    {
        const Vector3f position(coordinate(random), coordinate(random), coordinate(random));
        const AABB box(position + Vector3f(size(random), 0, size(random)), Vector3f(size(random), size(random), size(random)));
        const Matrix4x4f matrix = ProbeCullingMatrix(static_cast<float>(quarter(random)) * 1.5707963f, position);
        AddProbeCullingEntry(tables, box, matrix);
        expected.push_back(IntersectAABBPlanes(ProbeCullingWorldBox(box, matrix), parameters.cullingPlanes, 6) ? 1 : 0);
    }
    Cull(parameters, 1);

    ASSERT_EQ(records.size(), 600u);
    int visible = 0;
    for (size_t i = 0; i < records.size(); ++i)
    {
        // All probes are in the culled scene, so records and table entries match one to one and in
        // order.
        ASSERT_EQ(records[i].tableIndex, static_cast<int64_t>(i));
        EXPECT_EQ(records[i].visible, expected[i]) << "probe " << i;
        EXPECT_EQ(records[i].data.probeInstanceID, static_cast<int32_t>(i) + 100);
        EXPECT_EQ(records[i].bounds, tables.bounds[i]);
        visible += expected[i];
    }
    EXPECT_EQ(visibleCount, visible);
    // Both outcomes have to be well represented, or the comparison would prove little.
    EXPECT_GT(visible, 10);
    EXPECT_LT(visible, 590);
    for (int32_t i = 1; i < visibleCount; ++i)
        EXPECT_LT(visibleIndices[i - 1], visibleIndices[i]) << "the ranges keep input order";
}

// The left plane keeps x + z >= 0, and the box centre at (-14, 0, 10) lies about 2.83 outside it.
// Turned by +45 degrees the long side runs along the plane and the box reaches only 0.2 towards
// it, so it stays outside. Turned by -45 degrees it reaches 6 and crosses.
TEST_F(ReflectionProbeCullingTest, TheOrientedBoxDecidesNotItsAxisAlignedBounds)
{
    // A long thin box beside the camera's left plane; turned by 45 degrees it
    // lies outside the frustum though its world box reaches in.
    const CullingParameters parameters = MakeProbeCullingParameters();
    const Vector3f position(-14, 0, 10);
    const AABB box(position, Vector3f(6, 1, 0.2f));
    AddProbeCullingEntry(tables, box, ProbeCullingMatrix(0.78539816f, position));
    AddProbeCullingEntry(tables, box, ProbeCullingMatrix(-0.78539816f, position));
    // Confirms the premise: the axis-aligned box around the first probe does pass the planes, so a
    // cull that used it would wrongly report the probe as visible.
    ASSERT_TRUE(IntersectAABBPlanes(TransformAABB(AABB(Vector3f(0, 0, 0), box.m_Extent), ProbeCullingMatrix(0.78539816f, position)),
                                    parameters.cullingPlanes, 6));
    Cull(parameters, 1);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].visible, 0);
    EXPECT_EQ(records[1].visible, 1);
}

TEST_F(ReflectionProbeCullingTest, OnlyProbesOfTheCulledScenesGetRecords)
{
    const CullingParameters parameters = MakeProbeCullingParameters();
    AddProbeCullingEntry(tables, AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), Matrix4x4f::identity, 1);
    AddProbeCullingEntry(tables, AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), Matrix4x4f::identity, 2);
    // Scene handles are matched as bits: 1 | 4 shares a bit with the mask 1, so this probe is
    // collected, while handle 2 is not.
    AddProbeCullingEntry(tables, AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1)), Matrix4x4f::identity, 1 | 4);
    Cull(parameters, 1);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].tableIndex, 0);
    EXPECT_EQ(records[0].visible, 1);
    // The table index is the position in the tables, not among the collected probes, so it goes
    // from 0 to 2.
    EXPECT_EQ(records[1].tableIndex, 2);
    EXPECT_EQ(records[1].visible, 0) << "outside the frustum, still recorded";

    // No probe has bit 8. The second cull must also clear the records and the count left by the
    // first.
    Cull(parameters, 8);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(visibleCount, 0);
}

TEST_F(ReflectionProbeCullingTest, IndicesPastTheTablesAreSkipped)
{
    // The tables were rebuilt smaller after the probes were collected.
    const CullingParameters parameters = MakeProbeCullingParameters();
    AddProbeCullingEntry(tables, AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), Matrix4x4f::identity);
    AddProbeCullingEntry(tables, AABB(Vector3f(0, 0, 12), Vector3f(1, 1, 1)), Matrix4x4f::identity);
    // With two entries in the tables, 5 is past the end and -2 is negative. Both are dropped, and
    // 0 and 1 keep their order.
    const int32_t collectedIndices[] = {0, 5, 1, -2};
    int32_t out[4] = {};
    JobFence fence;
    ScheduleReflectionProbeCulling(fence, parameters, tables, collectedIndices, 4, out, &visibleCount);
    SyncFence(fence);
    ASSERT_EQ(visibleCount, 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1);

    // The out-of-range 5 in the visible list must be passed over too. Probe 1 is in the tables but
    // not in this list, so it gets a record marked as not visible.
    const int32_t staleVisible[] = {0, 5};
    BuildVisibleReflectionProbes(records, tables, collectedIndices, 4, staleVisible, 2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].visible, 1);
    EXPECT_EQ(records[1].tableIndex, 1);
    EXPECT_EQ(records[1].visible, 0);
}

TEST_F(ReflectionProbeCullingTest, NoProbesScheduleNothing)
{
    JobFence fence;
    const CullingParameters parameters = MakeProbeCullingParameters();
    // With a count of 0 the null arrays are acceptable. No job runs, so the call itself must set
    // the count from -1 to 0.
    ScheduleReflectionProbeCulling(fence, parameters, tables, nullptr, 0, nullptr, &visibleCount);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(visibleCount, 0);
    EXPECT_EQ(GetReflectionProbeTables().GetCount(), 0u) << "no manager: empty tables";
}
} // namespace
