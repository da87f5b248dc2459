/*
 * Casts rays, sweeps shapes and overlaps volumes against small scenes of known size, then compares
 * the hits with distances worked out by hand. Each test adds its actors through the fixture's
 * scene and physics objects, runs queries into a hit buffer or callback, and reads the blocking
 * hit or touches from it. Two helpers stand in for the user's side of a query: a filter that
 * answers a fixed hit type while counting calls, and a touch callback that keeps the size and
 * contents of each batch. Where a query should reach a filter, the filter object and the matching
 * flag in the query's filter data are both passed.
 */
#include <cmath>
#include <map>

#include "Host/PhysicsKit/Tests/KitTestSupport.h"

namespace kittests
{
using namespace physkit;

namespace
{
// Answers a fixed hit type, skips shapes marked with `skip` as user data,
// and counts its calls per shape.
class CountingFilter final : public QueryFilterCallback
{
public:
    // With rejectStartHits set, PostFilter refuses hits at distance zero or less, whatever type
    // was given.
    explicit CountingFilter(QueryHitType type, bool rejectStartHits = false) : m_Type(type), m_RejectStartHits(rejectStartHits) {}
    QueryHitType PreFilter(const FilterData&, const Shape* shape, const Actor*, uint16_t&) override
    {
        // Counted before the skip test, so a skipped shape still shows up in preCalls.
        ++preCalls[shape];
        // The mark is the address of this filter's own `skip`, not its value. A shape marked for
        // one filter is therefore not skipped by another.
        return shape->userData == &skip ? kQueryHitNone : m_Type;
    }
    QueryHitType PostFilter(const FilterData&, const QueryHit& hit) override
    {
        ++postCalls[hit.shape];
        // The cast needs a hit that really is a LocationHit. The test before it short-circuits, so
        // filters built without rejectStartHits, such as the one used for overlaps, never evaluate
        // the cast.
        if (m_RejectStartHits && static_cast<const LocationHit&>(hit).distance <= 0.0f)
            return kQueryHitNone;
        return m_Type;
    }
    int PreTotal() const { return Total(preCalls); }
    int PostTotal() const { return Total(postCalls); }

    std::map<const Shape*, int> preCalls;
    std::map<const Shape*, int> postCalls;
    int skip = 0;

private:
    static int Total(const std::map<const Shape*, int>& calls)
    {
        int total = 0;
        for (const auto& entry : calls)
            total += entry.second;
        return total;
    }
    QueryHitType m_Type;
    bool m_RejectStartHits;
};

// A 4-entry touch buffer that records each batch and stops after `stopAfter`.
class BatchCollector final : public HitCallback<RaycastHit>
{
public:
    // The base is constructed before m_Storage, so at this point it is handed just the array's
    // address and its capacity of 4.
    explicit BatchCollector(int stopAfter) : HitCallback<RaycastHit>(m_Storage, 4), m_StopAfter(stopAfter) {}
    bool ProcessTouches(const RaycastHit* buffer, uint32_t count) override
    {
        batches.push_back(count);
        // The hits are copied because the 4-entry buffer is used again for the next batch.
        hits.insert(hits.end(), buffer, buffer + count);
        // Returning false ends the query. With stopAfter 2, the first batch gives 1 < 2 and goes
        // on, the second gives 2 < 2 and stops.
        return int(batches.size()) < m_StopAfter;
    }
    // Records that the query announced its end, which is separate from the last batch arriving.
    void FinalizeQuery() override { finalized = true; }

    std::vector<uint32_t> batches;
    std::vector<RaycastHit> hits;
    bool finalized = false;

private:
    RaycastHit m_Storage[4];
    int m_StopAfter;
};

// Shared by the query tests; AddRow gives them a line of targets along +x with easily computed
// faces.
class KitQueries : public KitFixture
{
protected:
    // Boxes of half extent 0.5 at x = 3, 6, 9, ...
    std::vector<RigidStatic*> AddRow(int count)
    {
        std::vector<RigidStatic*> row;
        // Index 0 gives a centre at x = 3, so its near face is at 2.5. The gap between
        // neighbouring boxes is 2.
        for (int i = 0; i < count; ++i)
            row.push_back(AddStaticBox(Vector3f(3.0f * float(i + 1), 0, 0), Vector3f(0.5f, 0.5f, 0.5f)));
        return row;
    }
};
} // namespace

TEST_F(KitQueries, RaycastKeepsTheClosestHit)
{
    std::vector<RigidStatic*> row = AddRow(3);
    HitBuffer<RaycastHit> hit;
    // An infinite length is a valid ray. The ray meets all three boxes, and only the nearest may
    // remain as the block.
    ASSERT_TRUE(scene->Raycast(Vector3f(0, 0.1f, 0), Vector3f(1, 0, 0), INFINITY, hit));
    ASSERT_TRUE(hit.hasBlock);
    EXPECT_EQ(hit.block.actor, row[0]);
    EXPECT_EQ(hit.block.shape, FirstShape(row[0]));
    EXPECT_NEAR(hit.block.distance, 2.5f, 1e-5f);
    EXPECT_NEAR(hit.block.position.x, 2.5f, 1e-5f);
    EXPECT_NEAR(hit.block.normal.x, -1.0f, 1e-5f);
    // A box has no triangles to number, so the face index is expected to hold all ones.
    EXPECT_EQ(hit.block.faceIndex, 0xFFFFFFFFu);
    // The near face is at 2.5, so a ray of length 2.4 ends just short of it. The next ray points
    // away from the row.
    EXPECT_FALSE(scene->Raycast(Vector3f(0, 0.1f, 0), Vector3f(1, 0, 0), 2.4f, hit));
    EXPECT_FALSE(scene->Raycast(Vector3f(0, 0.1f, 0), Vector3f(-1, 0, 0), INFINITY, hit));
}

// Ten touches go through a buffer of four, which forces the query to hand them over in several
// calls.
TEST_F(KitQueries, TouchesArriveInBatchesUntilTheCallbackSaysStop)
{
    AddRow(10);
    // Answering touch instead of block lets the ray pass through every box and collect them all.
    CountingFilter touch(kQueryHitTouch);
    // Without kQueryPreFilter the filter would not be asked, and its touch answer would have no
    // effect.
    const QueryFilterData filterData(FilterData(), kQueryStatic | kQueryDynamic | kQueryPreFilter);
    // A limit of 100 batches is never reached here, so this collector sees the whole row: 4 + 4 +
    // 2 = 10.
    BatchCollector all(100);
    EXPECT_TRUE(scene->Raycast(Vector3f(0, 0, 0.2f), Vector3f(1, 0, 0), 1000, all, kHitDefault, filterData, &touch));
    EXPECT_EQ(all.batches, (std::vector<uint32_t>{4, 4, 2}));
    // The raycast answered true on touches alone; no blocking hit is needed for that.
    EXPECT_FALSE(all.hasBlock);
    EXPECT_TRUE(all.finalized);
    BatchCollector stopping(2);
    scene->Raycast(Vector3f(0, 0, 0.2f), Vector3f(1, 0, 0), 1000, stopping, kHitDefault, filterData, &touch);
    EXPECT_EQ(stopping.batches, (std::vector<uint32_t>{4, 4}));
    // The second batch ends the query, so the last two of the ten boxes are never delivered.
    EXPECT_EQ(stopping.hits.size(), 8u);
}

TEST_F(KitQueries, AnyHitStopsAtTheFirstAcceptedHit)
{
    AddRow(5);
    HitBuffer<RaycastHit> hit;
    // With the any-hit flag a single accepted hit is enough. It need not be the closest, so the
    // test doesn't check which box was found.
    const QueryFilterData anyHit(FilterData(), kQueryStatic | kQueryAnyHit);
    ASSERT_TRUE(scene->Raycast(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100, hit, 0, anyHit));
    // The accepted hit is stored as the block, not as a touch.
    EXPECT_TRUE(hit.hasBlock);
    EXPECT_EQ(hit.nbTouches, 0u);
    // The row is made of static actors, so a query limited to dynamic ones must come back empty.
    const QueryFilterData dynamicOnly(FilterData(), kQueryDynamic | kQueryAnyHit);
    EXPECT_FALSE(scene->Raycast(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100, hit, 0, dynamicOnly));
}

TEST_F(KitQueries, FiltersRunOnlyWithTheirFlags)
{
    AddRow(2);
    HitBuffer<RaycastHit> hit;
    // Passing a filter object is not enough to have it called: each case pairs the query flags
    // with the callbacks they should switch on.
    struct Case
    {
        uint16_t flags;
        bool pre, post;
    } cases[] = {{kQueryStatic, false, false},
                 {kQueryStatic | kQueryPreFilter, true, false},
                 {kQueryStatic | kQueryPostFilter, false, true},
                 {kQueryStatic | kQueryPreFilter | kQueryPostFilter, true, true}};
    for (const Case& c : cases)
    {
        // A new filter for each case starts the counts at zero.
        CountingFilter filter(kQueryHitBlock);
        ASSERT_TRUE(scene->Raycast(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100, hit, kHitDefault, QueryFilterData(FilterData(), c.flags), &filter));
        // Only whether the callback ran is compared. How many times it runs for two boxes is left
        // open.
        EXPECT_EQ(filter.PreTotal() > 0, c.pre) << c.flags;
        EXPECT_EQ(filter.PostTotal() > 0, c.post) << c.flags;
    }
}

TEST_F(KitQueries, RayStartingInsideABoxReportsOnlyTheNextBox)
{
    std::vector<RigidStatic*> row = AddRow(2);
    HitBuffer<RaycastHit> hit;
    // The origin x = 3 is the centre of the first box. Without a filter that box is itself the
    // hit, at distance 0 and with a normal opposite to the ray.
    ASSERT_TRUE(scene->Raycast(Vector3f(3, 0, 0), Vector3f(1, 0, 0), 100, hit));
    EXPECT_EQ(hit.block.actor, row[0]);
    EXPECT_EQ(hit.block.distance, 0.0f);
    EXPECT_NEAR(hit.block.normal.x, -1.0f, 1e-6f);
    // With a post-filter that refuses hits at distance 0, as the engine's.
    CountingFilter filter(kQueryHitBlock, true);
    ASSERT_TRUE(scene->Raycast(Vector3f(3, 0, 0), Vector3f(1, 0, 0), 100, hit, kHitDefault,
                               QueryFilterData(FilterData(), kQueryStatic | kQueryPostFilter), &filter));
    // With the start hit refused, the query must go on to the second box. Its near face is at 5.5,
    // so the distance is 5.5 - 3 = 2.5.
    EXPECT_EQ(hit.block.actor, row[1]);
    EXPECT_NEAR(hit.block.distance, 2.5f, 1e-5f);
}

TEST_F(KitQueries, MeshHitGivesTheSourceTriangleAndBarycentricUV)
{
    const Vector3f points[] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    // Triangle 0 has no area and is dropped; 1 and 2 face up.
    const uint32_t indices[] = {0, 0, 1, 0, 3, 2, 0, 2, 1};
    TriangleMesh* mesh = physics->CreateTriangleMesh(points, 4, indices, 3);
    ASSERT_NE(mesh, nullptr);
    // Three triangles go in and two remain, yet the face indices checked below still use the
    // numbering of the input array.
    EXPECT_EQ(mesh->GetNbTriangles(), 2u);
    RigidStatic* ground = physics->CreateRigidStatic(Pose(Vector3f(10, 0, 0)));
    ground->CreateShape(Geometry::Triangles(mesh), &material, 1, kShapeSimulation | kShapeSceneQuery);
    scene->AddActor(*ground);
    // The raycasts below still use the mesh, so the shape has to hold its own reference after this
    // release.
    mesh->Release();

    HitBuffer<RaycastHit> hit;
    // The ray meets the mesh at local (1.5, 0, 0.5). Triangle 2 has corners (0,0,0), (2,0,2) and
    // (2,0,0), so 2u = 0.5 gives u = 0.25, and 2u + 2v = 1.5 gives v = 0.5.
    ASSERT_TRUE(scene->Raycast(Vector3f(11.5f, 5, 0.5f), Vector3f(0, -1, 0), 100, hit, kHitDefault | kHitUV));
    EXPECT_EQ(hit.block.faceIndex, 2u);
    EXPECT_NEAR(hit.block.u, 0.25f, 1e-5f);
    EXPECT_NEAR(hit.block.v, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.block.distance, 5.0f, 1e-5f);
    EXPECT_NEAR(hit.block.normal.y, 1.0f, 1e-5f);
    // Local (0.5, 0, 1.5) lies on the other side of the quad's diagonal, inside triangle 1.
    ASSERT_TRUE(scene->Raycast(Vector3f(10.5f, 5, 1.5f), Vector3f(0, -1, 0), 100, hit, kHitDefault | kHitUV));
    EXPECT_EQ(hit.block.faceIndex, 1u);

    // From below the ray meets the back of the triangles, which is ignored unless both sides are
    // asked for.
    EXPECT_FALSE(scene->Raycast(Vector3f(11.5f, -5, 0.5f), Vector3f(0, 1, 0), 100, hit));
    ASSERT_TRUE(scene->Raycast(Vector3f(11.5f, -5, 0.5f), Vector3f(0, 1, 0), 100, hit, kHitDefault | kHitMeshBothSides));
    EXPECT_EQ(hit.block.faceIndex, 2u);
    // A back-side hit gets its normal turned towards the ray's origin, so it points down here.
    EXPECT_NEAR(hit.block.normal.y, -1.0f, 1e-5f);
}

// Non-uniform scale has to change positions and normals differently, so the hull and the ramp both
// check a slanted face. The two failing shapes at the end mark which scales are refused.
TEST_F(KitQueries, MeshScaleSizesHullsAndTrianglesWithTheirNormals)
{
    // A corner tetrahedron; its slanted face x + y + z = 1 becomes
    // x / 2 + y + z = 1 under the scale (2, 1, 1).
    const Vector3f corner[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ConvexMesh* hull = physics->CreateConvexMesh(corner, 4);
    ASSERT_NE(hull, nullptr);
    RigidStatic* tetrahedron = physics->CreateRigidStatic(Pose(Vector3f(0, 0, 20)));
    ASSERT_NE(tetrahedron->CreateShape(Geometry::Convex(hull, Vector3f(2, 1, 1)), &material, 1, kShapeSimulation | kShapeSceneQuery), nullptr);
    scene->AddActor(*tetrahedron);

    // A quad facing up, mirrored in z; and a ramp y = x, made half as steep.
    const Vector3f quad[] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    const uint32_t quadIndices[] = {0, 0, 1, 0, 3, 2, 0, 2, 1};
    TriangleMesh* quadMesh = physics->CreateTriangleMesh(quad, 4, quadIndices, 3);
    const Vector3f ramp[] = {{0, 0, 0}, {1, 1, 0}, {1, 1, 1}, {0, 0, 1}};
    const uint32_t rampIndices[] = {0, 3, 2, 0, 2, 1};
    TriangleMesh* rampMesh = physics->CreateTriangleMesh(ramp, 4, rampIndices, 2);
    ASSERT_NE(quadMesh, nullptr);
    ASSERT_NE(rampMesh, nullptr);
    RigidStatic* ground = physics->CreateRigidStatic(Pose(Vector3f(10, 0, 0)));
    // The scaled quad covers x from 10 to 14 and z from -2 to 0 in the world.
    ground->CreateShape(Geometry::Triangles(quadMesh, Vector3f(2, 1, -1)), &material, 1, kShapeSimulation | kShapeSceneQuery);
    scene->AddActor(*ground);
    RigidStatic* slope = physics->CreateRigidStatic(Pose(Vector3f(-10, 0, 0)));
    slope->CreateShape(Geometry::Triangles(rampMesh, Vector3f(2, 1, 1)), &material, 1, kShapeSimulation | kShapeSceneQuery);
    scene->AddActor(*slope);

    HitBuffer<RaycastHit> hit;
    // At x = 0.5 and z offset 0.25 the slanted face gives y = 1 - 0.25 - 0.25 = 0.5, so the ray
    // from height 5 travels 4.5.
    ASSERT_TRUE(scene->Raycast(Vector3f(0.5f, 5, 20.25f), Vector3f(0, -1, 0), 100, hit));
    EXPECT_NEAR(hit.block.distance, 4.5f, 1e-4f);
    // The plane's gradient is (1/2, 1, 1) with length 1.5, giving (1/3, 2/3, 2/3). Scaling the
    // source normal like a position would tilt it the wrong way.
    EXPECT_NEAR(hit.block.normal.x, 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(hit.block.normal.y, 2.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(hit.block.normal.z, 2.0f / 3.0f, 1e-4f);
    // With y and the z offset both 0.1, x / 2 = 0.8, so the face is met at x = 1.6.
    ASSERT_TRUE(scene->Raycast(Vector3f(5, 0.1f, 20.1f), Vector3f(-1, 0, 0), 100, hit));
    EXPECT_NEAR(hit.block.distance, 5.0f - 2.0f * 0.8f, 1e-4f);

    // The source triangle and its barycentric uv survive the scale.
    ASSERT_TRUE(scene->Raycast(Vector3f(13, 5, -0.5f), Vector3f(0, -1, 0), 100, hit, kHitDefault | kHitUV));
    // World (13, -0.5) is local (3, -0.5), and dividing by the scale gives (1.5, 0.5) in the
    // source mesh. That is the same point as in the unscaled mesh test, hence the same face and
    // uv.
    EXPECT_EQ(hit.block.faceIndex, 2u);
    EXPECT_NEAR(hit.block.u, 0.25f, 1e-5f);
    EXPECT_NEAR(hit.block.v, 0.5f, 1e-5f);
    EXPECT_NEAR(hit.block.normal.y, 1.0f, 1e-5f);
    // Mirroring one axis reverses the winding of each triangle. The facing has to be corrected for
    // that, or this ray from below would hit.
    EXPECT_FALSE(scene->Raycast(Vector3f(13, -5, -0.5f), Vector3f(0, 1, 0), 100, hit)) << "the mirrored quad still faces up";
    EXPECT_FALSE(scene->Raycast(Vector3f(13, 5, 1), Vector3f(0, -1, 0), 100, hit)) << "nothing stays at positive z";

    // Local x = 1 on the ramp y = x / 2 gives height 0.5, so the distance is 4.5. The normal is
    // (-1, 2, 0) divided by the square root of 5.
    ASSERT_TRUE(scene->Raycast(Vector3f(-9, 5, 0.5f), Vector3f(0, -1, 0), 100, hit));
    EXPECT_NEAR(hit.block.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.block.normal.x, -1.0f / std::sqrt(5.0f), 1e-4f);
    EXPECT_NEAR(hit.block.normal.y, 2.0f / std::sqrt(5.0f), 1e-4f);

    // The tetrahedron reaches 1 on each axis, so its scaled maximum is the scale itself. The final
    // argument of 1 must not enlarge it.
    const Bounds bounds = GeometryQuery::GetWorldBounds(Geometry::Convex(hull, Vector3f(2, 3, 4)), Pose(), 1.0f);
    EXPECT_EQ(bounds.maximum, Vector3f(2, 3, 4));

    // A hull cannot be mirrored, nor a mesh flattened.
    errors.Clear();
    // The errors were cleared just before, so the count below covers these two calls: each must
    // return null and report one error.
    EXPECT_EQ(tetrahedron->CreateShape(Geometry::Convex(hull, Vector3f(1, -1, 1)), &material, 1, kShapeSceneQuery), nullptr);
    EXPECT_EQ(ground->CreateShape(Geometry::Triangles(quadMesh, Vector3f(1, 0, 1)), &material, 1, kShapeSceneQuery), nullptr);
    EXPECT_EQ(errors.Count(), 2u);
    // Released last because the hull and the quad mesh are still used by the refused shapes above.
    hull->Release();
    quadMesh->Release();
    rampMesh->Release();
}

TEST_F(KitQueries, SweepsFindTheFirstHit)
{
    RigidStatic* wall = AddStaticBox(Vector3f(5, 0, 0), Vector3f(0.5f, 2, 2));
    // The wall's near face is at x = 4.5, and each expected distance is 4.5 minus the shape's
    // reach along x. The capsule reaches 0.25 + 0.5 = 0.75 lengthwise, but only its radius of 0.25
    // once the quaternion turns it 90 degrees about z.
    struct Case
    {
        const char* name;
        Geometry geometry;
        Quaternionf rotation;
        float expected;
    } cases[] = {
        {"sphere", Geometry::Sphere(0.5f), Quaternionf::identity(), 4.0f},
        {"capsule along x", Geometry::Capsule(0.25f, 0.5f), Quaternionf::identity(), 3.75f},
        {"capsule along y", Geometry::Capsule(0.25f, 0.5f), Quaternionf(0, 0, 0.70710677f, 0.70710677f), 4.25f},
        {"box", Geometry::Box(Vector3f(1, 0.5f, 0.5f)), Quaternionf::identity(), 3.5f},
    };
    for (const Case& c : cases)
    {
        HitBuffer<SweepHit> hit;
        ASSERT_TRUE(scene->Sweep(c.geometry, Pose(c.rotation, Vector3f(0, 0, 0)), Vector3f(1, 0, 0), INFINITY, hit)) << c.name;
        EXPECT_EQ(hit.block.actor, wall) << c.name;
        // The tolerance is wider than for the raycasts, leaving room for a sweep that approaches
        // its answer in steps.
        EXPECT_NEAR(hit.block.distance, c.expected, 0.01f) << c.name;
        EXPECT_NEAR(hit.block.normal.x, -1.0f, 0.01f) << c.name;
    }
    HitBuffer<SweepHit> miss;
    // The sphere needs to travel 4.0 to touch, so 3.9 must miss.
    EXPECT_FALSE(scene->Sweep(Geometry::Sphere(0.5f), Pose(), Vector3f(1, 0, 0), 3.9f, miss));
}

// Runs the geometry-level sweep first with no actors in the scene, then repeats the overlapping
// case through the scene to check that both give the same answer.
TEST_F(KitQueries, SphereSweepStartingInsideABoxWithMtdGivesTheDepthAndSeparatingNormal)
{
    SweepHit hit;
    ASSERT_TRUE(GeometryQuery::Sweep(Vector3f(1, 0, 0), 10, Geometry::Sphere(0.5f), Pose(Vector3f(0, 0.8f, 0)), Geometry::Box(Vector3f(1, 1, 1)),
                                     Pose(), hit, kHitDefault | kHitMtd));
    // The centre is 0.2 below the top face at y = 1 and the radius adds 0.5, so the depth is 0.7,
    // reported as a negative distance. The normal is up, the shortest way out, although the sweep
    // goes along x.
    EXPECT_NEAR(hit.distance, -0.7f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    ASSERT_TRUE(GeometryQuery::Sweep(Vector3f(1, 0, 0), 10, Geometry::Sphere(0.5f), Pose(Vector3f(0, 0.8f, 0)), Geometry::Box(Vector3f(1, 1, 1)),
                                     Pose(), hit, kHitDefault));
    // The same overlap without kHitMtd is still a hit, but with distance 0 in place of a depth.
    EXPECT_EQ(hit.distance, 0.0f);
    ASSERT_TRUE(GeometryQuery::Sweep(Vector3f(0, -1, 0), 10, Geometry::Sphere(0.5f), Pose(Vector3f(0, 3, 0)), Geometry::Box(Vector3f(1, 1, 1)),
                                     Pose(), hit, kHitDefault));
    // The sphere's lowest point starts at y = 2.5 and the box top is at 1.
    EXPECT_NEAR(hit.distance, 1.5f, 0.01f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    // Sweeping up from the same place moves away from the box.
    EXPECT_FALSE(GeometryQuery::Sweep(Vector3f(0, 1, 0), 10, Geometry::Sphere(0.5f), Pose(Vector3f(0, 3, 0)), Geometry::Box(Vector3f(1, 1, 1)),
                                      Pose(), hit, kHitDefault));

    // Same size and place as the box passed directly to GeometryQuery above.
    AddStaticBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    HitBuffer<SweepHit> sceneHit;
    ASSERT_TRUE(scene->Sweep(Geometry::Sphere(0.5f), Pose(Vector3f(0, 0.8f, 0)), Vector3f(1, 0, 0), 10, sceneHit, kHitDefault | kHitMtd));
    EXPECT_NEAR(sceneHit.block.distance, -0.7f, 1e-3f);
    EXPECT_NEAR(sceneHit.block.normal.y, 1.0f, 1e-3f);
}

TEST_F(KitQueries, OverlapVisitsEachShapeOnce)
{
    RigidDynamic* body = physics->CreateRigidDynamic(Pose(Vector3f(0, 0, 0)));
    // Two children on one body must be visited separately, so the body counts as two shapes and
    // not as one actor.
    for (float x : {-0.5f, 0.5f})
        body->CreateShape(Geometry::Box(Vector3f(0.4f, 0.4f, 0.4f)), &material, 1, kShapeSimulation | kShapeSceneQuery)
            ->SetLocalPose(Pose(Vector3f(x, 0, 0)));
    body->SetActorFlag(kActorDisableGravity, true);
    scene->AddActor(*body);
    // The floor's top is at y = -0.5, inside the query box that reaches down to -1. The box added
    // next, at x = 10, is out of reach.
    RigidStatic* floor = AddStaticBox(Vector3f(0, -1, 0), Vector3f(3, 0.5f, 3));
    AddStaticBox(Vector3f(10, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // The engine's overlap: post-filter only, answering none, so nothing is recorded.
    CountingFilter visitor(kQueryHitNone);
    HitBufferN<OverlapHit, 1> hits;
    // The result is false although three shapes overlap, because the filter turned each of them
    // down.
    EXPECT_FALSE(scene->Overlap(Geometry::Box(Vector3f(1, 1, 1)), Pose(), hits,
                                QueryFilterData(FilterData(), kQueryStatic | kQueryDynamic | kQueryPostFilter), &visitor));
    EXPECT_EQ(hits.nbTouches, 0u);
    // The two children and the floor. A shape visited twice would show as a count of 2 in the loop
    // below.
    EXPECT_EQ(visitor.postCalls.size(), 3u);
    for (const auto& entry : visitor.postCalls)
        EXPECT_EQ(entry.second, 1);
    EXPECT_EQ(visitor.postCalls.count(FirstShape(floor)), 1u);
}

// A ray along x meets both children of one body, so refusing the nearer one must uncover the
// farther one instead of dropping the whole actor.
TEST_F(KitQueries, CompoundChildrenAreFilteredOneByOne)
{
    RigidDynamic* body = physics->CreateRigidDynamic(Pose(Vector3f(5, 0, 0)));
    Shape* nearChild = body->CreateShape(Geometry::Box(Vector3f(0.5f, 0.5f, 0.5f)), &material, 1, kShapeSimulation | kShapeSceneQuery);
    Shape* farChild = body->CreateShape(Geometry::Sphere(0.5f), &material, 1, kShapeSimulation | kShapeSceneQuery);
    // The children end up at world x = 4 and x = 6. Their near sides are at 3.5 and 5.5, the
    // distances checked below.
    nearChild->SetLocalPose(Pose(Vector3f(-1, 0, 0)));
    farChild->SetLocalPose(Pose(Vector3f(1, 0, 0)));
    scene->AddActor(*body);
    HitBuffer<RaycastHit> hit;
    ASSERT_TRUE(scene->Raycast(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100, hit));
    EXPECT_EQ(hit.block.shape, nearChild);
    EXPECT_NEAR(hit.block.distance, 3.5f, 1e-5f);
    CountingFilter filter(kQueryHitBlock);
    // Marks this child for this filter alone, which makes PreFilter answer none for it.
    nearChild->userData = &filter.skip;
    ASSERT_TRUE(scene->Raycast(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100, hit, kHitDefault,
                               QueryFilterData(FilterData(), kQueryDynamic | kQueryPreFilter), &filter));
    EXPECT_EQ(hit.block.shape, farChild);
    EXPECT_EQ(hit.block.actor, body);
    EXPECT_NEAR(hit.block.distance, 5.5f, 1e-5f);
    // The mark doesn't matter in the next raycast, which passes no filter. Clearing the flag is
    // what hides the child there.
    nearChild->SetFlag(kShapeSceneQuery, false);
    ASSERT_TRUE(scene->Raycast(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 100, hit));
    EXPECT_EQ(hit.block.shape, farChild);
}

// Query structures must follow bodies moved by a step as well as actors moved by hand.
TEST_F(KitQueries, QueriesSeeMovedAndSteppedShapes)
{
    RigidDynamic* body = AddDynamicBox(Vector3f(0, 10, 0), Vector3f(0.5f, 0.5f, 0.5f));
    RigidStatic* wall = AddStaticBox(Vector3f(0, 0, 5), Vector3f(1, 1, 0.5f));
    HitBuffer<RaycastHit> hit;
    ASSERT_TRUE(scene->Raycast(Vector3f(0, 20, 0), Vector3f(0, -1, 0), 100, hit));
    // The box top is at 10.5, and 20 - 10.5 = 9.5.
    EXPECT_NEAR(hit.block.distance, 9.5f, 1e-5f);
    Step(30);
    const float y = body->GetGlobalPose().p.y;
    ASSERT_TRUE(scene->Raycast(Vector3f(0, 20, 0), Vector3f(0, -1, 0), 100, hit));
    // Compared with the body's own pose, so the test doesn't depend on how far the box fell.
    EXPECT_NEAR(hit.block.position.y, y + 0.5f, 1e-4f);
    // No step runs between this move and the raycast, so the query must pick up the new pose by
    // itself. The near face is now at 8 - 0.5 = 7.5.
    wall->SetGlobalPose(Pose(Vector3f(0, 0, 8)));
    ASSERT_TRUE(scene->Raycast(Vector3f(0, 0, 0), Vector3f(0, 0, 1), 100, hit));
    EXPECT_NEAR(hit.block.distance, 7.5f, 1e-5f);
}
} // namespace kittests
