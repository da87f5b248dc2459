/*
 * Exercises the physics object and what it creates: actors, shapes, materials, meshes, scene
 * settings and the extension helpers. Most tests set a value or create an object through the
 * fixture, read it back and look at the fixture's recorded errors. World bounds are compared with
 * bounds worked out here from transformed points. The longest test runs a table of bad inputs,
 * where each entry must be refused, leave the old state in place and report exactly one error,
 * while bad scene queries must simply find nothing.
 */
#include <cmath>
#include <functional>

#include "Host/PhysicsKit/Tests/KitTestSupport.h"

namespace kittests
{
using namespace physkit;

namespace
{
// Builds the quaternion from the sine and cosine of half the angle. The axis is scaled to length
// one first, so the result has unit length for any axis except zero, which would divide by zero.
// The axis is taken by value, so the caller's copy stays as it was.
Quaternionf AxisAngle(Vector3f axis, float radians)
{
    axis /= Magnitude(axis);
    const float s = std::sin(radians * 0.5f);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f));
}

// Moves each point into the world and keeps the smallest and largest value per axis. This is exact
// for boxes, hulls and triangles, because a flat-sided shape reaches its extremes at its corners.
// The list must not be empty, since its first point seeds both ends.
Bounds BoundsOf(const std::vector<Vector3f>& localPoints, const Pose& pose)
{
    Bounds b{TransformPoint(pose, localPoints[0]), TransformPoint(pose, localPoints[0])};
    for (const Vector3f& p : localPoints)
    {
        const Vector3f w = TransformPoint(pose, p);
        for (int a = 0; a < 3; ++a)
        {
            b.minimum[a] = std::min(b.minimum[a], w[a]);
            b.maximum[a] = std::max(b.maximum[a], w[a]);
        }
    }
    return b;
}

void ExpectBoundsNear(const Bounds& actual, const Bounds& expected, const char* what)
{
    for (int a = 0; a < 3; ++a)
    {
        // The expected values are computed by another route than the library's, so a small
        // rounding difference is allowed.
        EXPECT_NEAR(actual.minimum[a], expected.minimum[a], 1e-4f) << what << " axis " << a;
        EXPECT_NEAR(actual.maximum[a], expected.maximum[a], 1e-4f) << what << " axis " << a;
    }
}
} // namespace

using KitObjects = KitFixture;

TEST_F(KitObjects, EveryAllocationGoesThroughTheCallbackAndComesBack)
{
    // Taken after the fixture's own set-up, so the later comparison counts only what this test
    // causes.
    const long before = allocator.allocations.load();
    RigidDynamic* body = AddDynamicBox(Vector3f(0, 1, 0), Vector3f(0.5f, 0.5f, 0.5f));
    AddStaticBox(Vector3f(0, -1, 0), Vector3f(5, 1, 5));
    Step(10);
    EXPECT_GT(allocator.allocations.load(), before);
    EXPECT_GT(allocator.live.load(), 0);
    body->Release();
    // TearDown checks that nothing is left once physics and foundation go.
}

TEST_F(KitObjects, SecondFoundationAnswersNone)
{
    CountingAllocator otherAllocator;
    RecordingErrors otherErrors;
    // The fixture's foundation already exists, so this one is refused. The report goes to the
    // callback passed in this call, and the allocator passed with it is never used.
    EXPECT_EQ(CreateFoundation(otherAllocator, otherErrors), nullptr);
    ASSERT_EQ(otherErrors.Count(), 1u);
    EXPECT_EQ(otherErrors.codes[0], uint32_t(kErrorInvalidOperation));
    EXPECT_EQ(otherAllocator.allocations.load(), 0);
}

TEST_F(KitObjects, AtMost65535MaterialsExist)
{
    std::vector<Material*> made;
    // The bound is the physics object's own count, so materials that existed before the loop use
    // up places as well.
    while (physics->GetNbMaterials() < 65535)
    {
        made.push_back(physics->CreateMaterial(0.1f, 0.1f, 0.0f));
        // Stopping here matters: after a failed creation the count would not grow and the loop
        // would never end.
        ASSERT_NE(made.back(), nullptr);
    }
    EXPECT_EQ(physics->CreateMaterial(0.1f, 0.1f, 0.0f), nullptr);
    EXPECT_EQ(errors.codes.back(), uint32_t(kErrorInvalidOperation));
    // Giving one back takes the count from 65535 to 65534, which makes room for exactly one more.
    made.back()->Release();
    EXPECT_NE(physics->CreateMaterial(0.1f, 0.1f, 0.0f), nullptr);
}

TEST_F(KitObjects, ErrorLevelMasksReports)
{
    // Clears a single bit of the mask. The bad pose is still refused while the bit is off; the
    // mask silences the report and not the check.
    foundation->SetErrorLevel(kErrorMaskAll & ~kErrorInvalidParameter);
    EXPECT_EQ(physics->CreateRigidStatic(Pose(Vector3f(NAN, 0, 0))), nullptr);
    EXPECT_EQ(errors.Count(), 0u);
    foundation->SetErrorLevel(kErrorMaskAll);
    EXPECT_EQ(physics->CreateRigidStatic(Pose(Vector3f(NAN, 0, 0))), nullptr);
    // Still the first report, as the masked one was not stored for later.
    EXPECT_EQ(errors.Count(), 1u);
}

TEST_F(KitObjects, WorldBoundsAreTheExactShapesAtARotatedPose)
{
    // Turned about an axis that matches no coordinate axis. Here a box put around already rotated
    // local bounds would be larger than the shape itself, so a loose answer fails the comparison.
    const Pose pose(AxisAngle(Vector3f(1, 2, 3), 0.7f), Vector3f(1, -2, 3));
    const std::vector<Vector3f> hullPoints = {{1, 0, 0}, {-1, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 0.5f}, {0, 0, -0.5f}};
    ConvexMesh* hull = physics->CreateConvexMesh(hullPoints.data(), uint32_t(hullPoints.size()));
    const std::vector<Vector3f> meshPoints = {{0, 0, 0}, {2, 0, 0}, {0, 0, 3}, {0, 1, 0}};
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    TriangleMesh* mesh = physics->CreateTriangleMesh(meshPoints.data(), 4, indices, 2);
    // Two rows of three samples, stored row by row: row 1, column 1 is entry 1 * 3 + 1 = 4, the
    // value -4.
    const int16_t heights[] = {0, 1, 2, 3, -4, 5};
    HeightField* field = physics->CreateHeightField(2, 3, heights);
    ASSERT_TRUE(hull && mesh && field);

    const Vector3f he(0.5f, 1.0f, 2.0f);
    std::vector<Vector3f> boxCorners;
    for (int i = 0; i < 8; ++i)
        boxCorners.push_back(Vector3f(i & 1 ? he.x : -he.x, i & 2 ? he.y : -he.y, i & 4 ? he.z : -he.z));
    // Places the samples the way the geometry below scales them: rows by 2 along x, heights by
    // 0.5, columns by 3 along z. Row 1, column 1 becomes (2, -2, 3).
    std::vector<Vector3f> fieldPoints;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            fieldPoints.push_back(Vector3f(r * 2.0f, heights[r * 3 + c] * 0.5f, c * 3.0f));
    // The capsule lies along its local x axis with a half length of 1.5, so this is the turned
    // offset from the centre to one end.
    const Vector3f axis = RotateVectorByQuat(pose.q, Vector3f(1.5f, 0, 0));
    // A capsule is a sphere swept along a segment, so its reach on each axis is the segment's
    // reach plus the radius of 0.25.
    const Vector3f capsuleExtent(std::fabs(axis.x) + 0.25f, std::fabs(axis.y) + 0.25f, std::fabs(axis.z) + 0.25f);

    struct Case
    {
        const char* name;
        Geometry geometry;
        Bounds expected;
    } cases[] = {
        {"sphere", Geometry::Sphere(0.75f), Bounds{pose.p - Vector3f(0.75f, 0.75f, 0.75f), pose.p + Vector3f(0.75f, 0.75f, 0.75f)}},
        {"capsule", Geometry::Capsule(0.25f, 1.5f), Bounds{pose.p - capsuleExtent, pose.p + capsuleExtent}},
        {"box", Geometry::Box(he), BoundsOf(boxCorners, pose)},
        {"convex", Geometry::Convex(hull), BoundsOf(hullPoints, pose)},
        {"triangles", Geometry::Triangles(mesh), BoundsOf(meshPoints, pose)},
        {"heights", Geometry::Heights(field, 0.5f, 2.0f, 3.0f), BoundsOf(fieldPoints, pose)},
    };
    // A factor of 1.0 must add no margin, or the exact bounds would not match.
    for (const Case& c : cases)
        ExpectBoundsNear(GeometryQuery::GetWorldBounds(c.geometry, pose, 1.0f), c.expected, c.name);

    // Without rotation the numbers can be read off: 1.5 + 0.25 = 1.75 along x and only the radius
    // along y.
    const Bounds capsule = GeometryQuery::GetWorldBounds(Geometry::Capsule(0.25f, 1.5f), Pose(), 1.0f);
    EXPECT_FLOAT_EQ(capsule.maximum.x, 1.75f);
    EXPECT_FLOAT_EQ(capsule.maximum.y, 0.25f);
    hull->Release();
    mesh->Release();
    // The height field is left for the physics object's release to free.
}

TEST_F(KitObjects, ShapesKeepTheirSettingsAndMeshesLiveWhileUsed)
{
    RigidStatic* actor = physics->CreateRigidStatic(Pose());
    const Vector3f points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ConvexMesh* hull = physics->CreateConvexMesh(points, 4);
    Shape* shape = actor->CreateShape(Geometry::Convex(hull), &material, 1, kShapeSimulation | kShapeSceneQuery);
    // The creator gives up its hold while the shape still uses the hull. The vertex count read
    // through the shape below shows that the shape keeps the mesh alive.
    hull->Release();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetGeometry().convexMesh->GetNbVertices(), 4u);
    FilterData data;
    // Two different words are set, so a mix-up between the first and the last would show in the
    // comparison.
    data.word0 = 7;
    data.word3 = 9;
    shape->SetSimulationFilterData(data);
    shape->SetQueryFilterData(data);
    shape->SetContactOffset(0.05f);
    shape->userData = this;
    EXPECT_EQ(shape->GetSimulationFilterData(), data);
    EXPECT_EQ(shape->GetQueryFilterData(), data);
    EXPECT_FLOAT_EQ(shape->GetContactOffset(), 0.05f);
    EXPECT_EQ(shape->GetActor(), actor);
    EXPECT_EQ(shape->GetGeometryType(), kGeometryConvexMesh);
    Material* got = nullptr;
    // The return value is the number of pointers written, here the single one that the buffer has
    // room for.
    EXPECT_EQ(shape->GetMaterials(&got, 1), 1u);
    EXPECT_EQ(got, material);
    // This actor was never added to the scene, so the test releases it directly.
    actor->Release();
}

TEST_F(KitObjects, RecordedSettingsReadBackAsSet)
{
    RigidDynamic* body = AddDynamicBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Unequal counts, so that swapping position and velocity would be noticed.
    body->SetSolverIterationCounts(12, 3);
    body->SetSleepThreshold(0.02f);
    body->SetMaxDepenetrationVelocity(5.0f);
    body->SetRigidBodyFlag(kRigidBodyEnableSpeculativeCcd, true);
    uint32_t position = 0, velocity = 0;
    body->GetSolverIterationCounts(position, velocity);
    EXPECT_EQ(position, 12u);
    EXPECT_EQ(velocity, 3u);
    EXPECT_FLOAT_EQ(body->GetSleepThreshold(), 0.02f);
    EXPECT_FLOAT_EQ(body->GetMaxDepenetrationVelocity(), 5.0f);
    // Compares the whole flag word, so no other flag may be set on a body by default.
    EXPECT_EQ(body->GetRigidBodyFlags(), uint32_t(kRigidBodyEnableSpeculativeCcd));
    physics->RegisterHeightFields(false);
    EXPECT_FALSE(physics->GetUnifiedHeightFields());

    SimulationStatistics statistics;
    AddStaticBox(Vector3f(0, -5, 0), Vector3f(1, 1, 1));
    // No step has run since the actors were added; the counts must be right without one.
    scene->GetSimulationStatistics(statistics);
    EXPECT_EQ(statistics.nbStaticBodies, 1u);
    EXPECT_EQ(statistics.nbDynamicBodies, 1u);
    // Type bits combine in one mask: one static and one dynamic actor give 2, and the dynamic bit
    // alone gives 1.
    EXPECT_EQ(scene->GetNbActors(kActorTypeRigidStatic | kActorTypeRigidDynamic), 2u);
    EXPECT_EQ(scene->GetNbActors(kActorTypeRigidDynamic), 1u);
}

TEST_F(KitObjects, BroadPhaseRegionsAreCutAcrossXAndZ)
{
    Bounds regions[64];
    const Bounds world{Vector3f(-250, -250, -250), Vector3f(250, 250, 250)};
    // Eight cuts along x and along z give 8 * 8 = 64 regions, which fill the array exactly. Each
    // is 500 / 8 = 62.5 wide on those axes and keeps the full 500 along y.
    ASSERT_EQ(BroadPhaseExt::CreateRegionsFromWorldBounds(regions, world, 8, 1), 64u);
    for (const Bounds& region : regions)
    {
        EXPECT_FLOAT_EQ(region.maximum.x - region.minimum.x, 62.5f);
        EXPECT_FLOAT_EQ(region.maximum.z - region.minimum.z, 62.5f);
        EXPECT_FLOAT_EQ(region.maximum.y - region.minimum.y, 500.0f);
    }
    // Indices are handed out in order from 0, so each must equal the loop counter.
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(scene->AddBroadPhaseRegion(BroadPhaseRegion{regions[i], nullptr}, false), i);
    EXPECT_EQ(scene->GetNbBroadPhaseRegions(), 64u);
}

TEST_F(KitObjects, TransportsAndControllerManagersDoNothing)
{
    VisualDebuggerTransport* socket = CreateSocketTransport("127.0.0.1", 5425, 10);
    VisualDebuggerTransport* file = CreateFileTransport("file:none");
    // Both transports answer false without trying to reach anything, so the test needs no listener
    // and no file.
    EXPECT_FALSE(socket->Connect());
    EXPECT_FALSE(socket->IsConnected());
    EXPECT_FALSE(file->Connect());
    socket->Release();
    file->Release();
    ControllerManager* manager = CreateControllerManager(*scene);
    // The manager refers to the very scene it was created for, hence the comparison of addresses.
    EXPECT_EQ(&manager->GetScene(), scene);
    manager->Release();
    EXPECT_TRUE(InitExtensions(*physics));
    EXPECT_EQ(scene->GetVisualDebuggerClient(), nullptr);
    CloseExtensions();
}

// Every refused input reports an invalid parameter naming its operation,
// changes nothing and answers none where it creates.
TEST_F(KitObjects, BadInputIsRefusedAndChangesNothing)
{
    // The mass of 2 is given here because the mass entries below compare against exactly that
    // value.
    RigidDynamic* body = AddDynamicBox(Vector3f(0, 2, 0), Vector3f(0.5f, 0.5f, 0.5f), 2.0f);
    RigidStatic* wall = AddStaticBox(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    Shape* shape = FirstShape(body);
    // Both poses are taken before the table runs, as the entries compare with them.
    const Pose bodyPose = body->GetGlobalPose();
    const Pose shapePose = shape->GetLocalPose();
    const float nan = NAN, inf = INFINITY;
    // Four points are enough for a hull, but these lie in one plane; the triangle below has too
    // few points.
    const Vector3f square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const Vector3f triangle[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Index 3 is one past the last of the triangle's three points.
    const uint32_t badIndices[] = {0, 1, 3};
    const uint32_t goodIndices[] = {0, 1, 2};
    // A valid mesh, so its refusal in the table comes from using triangles as a simulation shape
    // on a dynamic body.
    TriangleMesh* mesh = physics->CreateTriangleMesh(triangle, 3, goodIndices, 1);

    // Each entry makes one bad call and returns true only if nothing was created or the old value
    // is still there. The operation name is the text that the error message must contain.
    struct Case
    {
        const char* operation;
        std::function<bool()> refusedAndUnchanged;
    } cases[] = {
        {"CreateRigidStatic", [&] { return physics->CreateRigidStatic(Pose(Vector3f(nan, 0, 0))) == nullptr; }},
        {"CreateRigidDynamic", [&] { return physics->CreateRigidDynamic(Pose(Quaternionf(0, 0, 0, 1.1f), Vector3f::zero)) == nullptr; }},
        {"CreateShape", [&] { return body->CreateShape(Geometry::Box(Vector3f(0, 1, 1)), &material, 1, kShapeSimulation) == nullptr; }},
        {"CreateShape", [&] { return body->CreateShape(Geometry::Sphere(nan), &material, 1, kShapeSimulation) == nullptr; }},
        {"CreateShape", [&] { return body->CreateShape(Geometry::Sphere(-1), &material, 1, kShapeSimulation) == nullptr; }},
        {"CreateShape", [&] { return body->CreateShape(Geometry::Capsule(0.5f, -0.1f), &material, 1, kShapeSimulation) == nullptr; }},
        {"CreateShape", [&] { return body->CreateShape(Geometry::Triangles(mesh), &material, 1, kShapeSimulation) == nullptr; }},
        {"CreateConvexMesh", [&] { return physics->CreateConvexMesh(triangle, 3) == nullptr; }},
        {"CreateConvexMesh", [&] { return physics->CreateConvexMesh(square, 4) == nullptr; }},
        {"CreateTriangleMesh", [&] { return physics->CreateTriangleMesh(triangle, 3, badIndices, 1) == nullptr; }},
        {"SetGlobalPose", [&] {
             body->SetGlobalPose(Pose(Vector3f(inf, 0, 0)));
             return body->GetGlobalPose().p == bodyPose.p;
         }},
        {"SetGlobalPose", [&] {
             // This quaternion has length 0.5 and is no rotation. The position beside it is valid,
             // yet the pose is refused as a whole and the wall stays at x = 5.
             wall->SetGlobalPose(Pose(Quaternionf(0, 0, 0, 0.5f), Vector3f::zero));
             return wall->GetGlobalPose().p == Vector3f(5, 0, 0);
         }},
        {"SetLocalPose", [&] {
             shape->SetLocalPose(Pose(Vector3f(0, nan, 0)));
             return shape->GetLocalPose().p == shapePose.p;
         }},
        {"SetMass", [&] {
             body->SetMass(nan);
             return body->GetMass() == 2.0f;
         }},
        {"SetLinearVelocity", [&] {
             // No step runs before or during the table, so gravity has not touched the body and
             // its velocity is exactly zero.
             body->SetLinearVelocity(Vector3f(0, inf, 0));
             return body->GetLinearVelocity() == Vector3f::zero;
         }},
        {"SetLinearDamping", [&] {
             body->SetLinearDamping(nan);
             return body->GetLinearDamping() == 0.0f;
         }},
        {"SetMassSpaceInertiaTensor", [&] {
             // The tensor follows from the box and its mass, so it is read first instead of being
             // written as a constant.
             const Vector3f before = body->GetMassSpaceInertiaTensor();
             body->SetMassSpaceInertiaTensor(Vector3f(1, nan, 1));
             return body->GetMassSpaceInertiaTensor() == before;
         }},
        {"SetGravity", [&] {
             scene->SetGravity(Vector3f(0, nan, 0));
             return scene->GetGravity() == Vector3f(0, -9.81f, 0);
         }},
        {"AddForce", [&] {
             body->AddForce(Vector3f(nan, 0, 0));
             return body->GetLinearVelocity() == Vector3f::zero;
         }},
        {"SetMassAndUpdateInertia", [&] { return !RigidBodyExt::SetMassAndUpdateInertia(*body, inf) && body->GetMass() == 2.0f; }},
    };
    for (const Case& c : cases)
    {
        // Cleared for each entry, so the single report and the first message belong to this call.
        errors.Clear();
        EXPECT_TRUE(c.refusedAndUnchanged()) << c.operation;
        // Stops on a wrong count, because the next two checks read the first recorded entry.
        ASSERT_EQ(errors.Count(), 1u) << c.operation;
        EXPECT_EQ(errors.codes[0], uint32_t(kErrorInvalidParameter)) << c.operation;
        EXPECT_NE(errors.messages[0].find(c.operation), std::string::npos) << errors.messages[0];
    }
    // None of the five refused shapes was left attached; only the original box remains.
    EXPECT_EQ(body->GetNbShapes(), 1u);

    // Queries never report: bad rays, sweeps and overlaps find nothing.
    errors.Clear();
    RaycastHit hitStorage[4];
    HitBuffer<RaycastHit> ray(hitStorage, 4);
    EXPECT_FALSE(scene->Raycast(Vector3f(nan, 0, 0), Vector3f(1, 0, 0), 10, ray));
    // From here the rays start 5 units from the body at its own height. A sound ray along x would
    // reach it, so each miss is due to the one bad argument.
    EXPECT_FALSE(scene->Raycast(Vector3f(-5, 2, 0), Vector3f(0, 0, 0), 10, ray));
    EXPECT_FALSE(scene->Raycast(Vector3f(-5, 2, 0), Vector3f(1, 0, 0), -1, ray));
    EXPECT_FALSE(scene->Raycast(Vector3f(-5, 2, 0), Vector3f(1, 0, 0), nan, ray));
    HitBuffer<SweepHit> sweep;
    EXPECT_FALSE(scene->Sweep(Geometry::Sphere(0.1f), Pose(Vector3f(-5, 2, 0)), Vector3f(nan, 0, 0), 10, sweep));
    EXPECT_FALSE(scene->Sweep(Geometry::Sphere(-0.1f), Pose(Vector3f(-5, 2, 0)), Vector3f(1, 0, 0), 10, sweep));
    HitBuffer<OverlapHit> overlap;
    // The box is centred on the body, so only the extent that is not a number keeps it from
    // overlapping.
    EXPECT_FALSE(scene->Overlap(Geometry::Box(Vector3f(1, nan, 1)), Pose(Vector3f(0, 2, 0)), overlap));
    EXPECT_EQ(errors.Count(), 0u);
    mesh->Release();
    // Stepping last lets any bad value that had slipped into the scene take part in a simulation.
    Step(5);
}
} // namespace kittests
