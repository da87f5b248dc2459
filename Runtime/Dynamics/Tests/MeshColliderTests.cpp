/*
 * Checks when a MeshCollider has a kit shape and which kit mesh that shape uses. Setters,
 * transform syncs, body changes and awakes lead to a rebuild, which takes the mesh's shared kit
 * mesh with a scale or cooks a private one when the transform can't be expressed that way. The
 * tests read the outcome from the shape's geometry, from rays cast through the default scene and
 * from captured log records. Transform changes reach the shape through SyncTransforms, and the
 * message about triangles on a dynamic body waits for a simulation step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/Transform/Transform.h"

using namespace physicstests;

namespace
{
// The start of the expected message. The collider appends the hierarchy path, the mesh's asset
// path and the mesh name.
constexpr char kNonKinematicMessage[] =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported since Velto 5.\nIf you want to use a non-convex mesh "
    "either make the Rigidbody kinematic or remove the Rigidbody component.";
constexpr char kConcaveTriggerError[] = "Triggers on concave MeshColliders are not supported";

// A unit quaternion holds the sine and cosine of half the angle: 0.7853982, or 45 degrees, gives
// about (0, 0, 0.383, 0.924).
Quaternionf TurnAboutZ(float radians)
{
    return Quaternionf(0.0f, 0.0f, std::sin(radians * 0.5f), std::cos(radians * 0.5f));
}

// A stored mesh collider with "m_Convex" false and no "m_CookingOptions".
struct WithoutCookingOptions
{
    // Carries the real component's type name, so it can stand for stored MeshCollider data in
    // which the other fields, such as "m_Mesh", are absent.
    static constexpr const char* kTypeName = "MeshCollider";
    bool convex = false;
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(convex, "m_Convex");
        transfer.Align();
    }
};

class MeshColliderFixture : public ColliderFixture
{
protected:
    void SetUp() override
    {
        ColliderFixture::SetUp();
        Rigidbody::InitializeClass();
        MeshCollider::InitializeClass();
        // Built after the classes are initialized, so that the handlers they register are part of
        // the table.
        GetMessageHandler().BuildSupportTable();
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_Manager->Simulate(m_Manager->GetDefaultPhysicsScene(), 0.02f);
    }

    // Without positions the mesh has a name but no vertices or indices, which is a case of its own
    // for the collider. The mesh is listed in m_Objects, so a test that destroys it has to take it
    // off that list.
    Mesh& NewMesh(const char* name, const std::vector<Vector3f>& positions, const std::vector<uint32_t>& indices)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->SetName(name);
        if (!positions.empty())
        {
            mesh->SetVertices(positions.data(), uint32_t(positions.size()));
            EXPECT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true, 0));
        }
        return *mesh;
    }

    Mesh& Cube()
    {
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        CubeGeometry(positions, indices);
        return NewMesh("Cube", positions, indices);
    }

    // The corner tetrahedron: mirrored in y it is another hull.
    Mesh& Corner()
    {
        // One vertex at the origin and one a unit along each axis, so the hull's minimum is (0, 0,
        // 0), and (0, -1, 0) once mirrored in y. A shape symmetric about the origin would not show
        // the mirroring.
        return NewMesh("Corner", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 3, 0, 3, 2, 0, 2, 1, 1, 2, 3});
    }

    // A flat 2 x 2 grid at y = 0 centred on the origin, facing up.
    Mesh& Floor()
    {
        std::vector<Vector3f> positions;
        std::vector<uint32_t> indices;
        for (int z = 0; z < 3; ++z)
            for (int x = 0; x < 3; ++x)
                positions.push_back(Vector3f(float(x) - 1.0f, 0.0f, float(z) - 1.0f));
        for (uint32_t z = 0; z < 2; ++z)
            for (uint32_t x = 0; x < 2; ++x)
            {
                // Vertices lie in rows of three. The quad at x = 1, z = 1 starts at 4 and gives
                // the triangles 4, 7, 5 and 5, 7, 8, wound so that their normals point along +y.
                const uint32_t i = z * 3 + x;
                indices.insert(indices.end(), {i, i + 3, i + 1, i + 1, i + 3, i + 4});
            }
        return NewMesh("Floor", positions, indices);
    }

    // Convexity is set before the mesh, so the first shape built is already of the wanted kind. A
    // null mesh is passed on as the empty instance ID.
    MeshCollider& AddMeshCollider(GameObject& gameObject, Mesh* mesh, bool convex = false)
    {
        MeshCollider& collider = AddCollider<MeshCollider>(gameObject);
        collider.SetConvex(convex);
        collider.SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : kInstanceIDNone);
        return collider;
    }

    // The minimum is taken per component over the hull's own vertices. The geometry's mesh scale
    // isn't applied, so a scale baked into the hull shows here and one kept beside it doesn't.
    static Vector3f HullMinimum(const physkit::ConvexMesh& hull)
    {
        Vector3f minimum(1e9f, 1e9f, 1e9f);
        for (uint32_t i = 0; i < hull.GetNbVertices(); ++i)
            minimum = Min(minimum, hull.GetVertices()[i]);
        return minimum;
    }
};
} // namespace

TEST_F(MeshColliderFixture, TrianglesOnADynamicBodyWaitForItToTurnKinematic)
{
    Mesh& cube = Cube();
    GameObject& gameObject = MakeGameObject("Crate");
    Rigidbody& body = AddTestComponent<Rigidbody>(gameObject);
    // Without gravity the crate stays at the origin, where the rays below look for it.
    body.SetUseGravity(false);
    MeshCollider& collider = AddMeshCollider(gameObject, &cube);
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.IsTriangleMeshWarningPending());
    EXPECT_EQ(RaycastCollider(Vector3f(0, 5, 0), Vector3f::zero), nullptr);

    {
        LogCapture capture;
        // The message is held back until the simulation runs, which gives the body time to turn
        // kinematic first. Reporting clears the pending mark.
        Step();
        const std::vector<LogCapture::Entry> records = capture.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].type, kLogTypeError);
        EXPECT_EQ(records[0].instanceID, collider.GetInstanceID());
        EXPECT_EQ(records[0].message,
                  std::string(kNonKinematicMessage) + " Scene hierarchy path \"Crate\", Mesh asset path \"\" Mesh name \"Cube\"");
    }
    EXPECT_FALSE(collider.IsTriangleMeshWarningPending());

    // Turning kinematic is enough to build the missing shape. The mesh isn't assigned again.
    body.SetIsKinematic(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->GetGeometryType(), physkit::kGeometryTriangleMesh);
    EXPECT_EQ(collider.GetAttachedRigidbody(), &body);
    EXPECT_NE(collider.GetShape()->GetFlags() & physkit::kShapeSimulation, 0u) << "a kinematic body simulates its triangles";
    EXPECT_EQ(RaycastCollider(Vector3f(0, 5, 0), Vector3f::zero), &collider);
    {
        // The message isn't repeated once the triangles are allowed.
        LogCapture capture;
        Step();
        EXPECT_EQ(capture.Count(), 0u);
    }

    {
        LogCapture capture;
        // The order inside this call matters: the shape has to be gone before the kit's body
        // becomes dynamic, or the kit would be left with triangles on a dynamic body.
        body.SetIsKinematic(false);
        EXPECT_EQ(capture.Count(), 0u) << "the triangles leave before the body turns dynamic";
    }
    // The collider is back in its first state, without a shape and with the message pending, and
    // so is ready for the next change.
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.IsTriangleMeshWarningPending());
    // A convex collider needs no kinematic body.
    collider.SetConvex(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->GetGeometryType(), physkit::kGeometryConvexMesh);
    EXPECT_FALSE(collider.IsTriangleMeshWarningPending());
}

TEST_F(MeshColliderFixture, ConcaveCollidersRefuseToBeTriggers)
{
    Mesh& cube = Cube();
    MeshCollider& collider = AddMeshCollider(MakeGameObject("Wall"), &cube);
    ASSERT_NE(collider.GetShape(), nullptr);
    {
        LogCapture capture;
        // The refusal leaves both the component's value and the shape's flag as they were, so the
        // two can't disagree.
        collider.SetIsTrigger(true);
        const std::vector<LogCapture::Entry> records = capture.Records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].message, kConcaveTriggerError);
        EXPECT_EQ(records[0].type, kLogTypeError);
        EXPECT_EQ(records[0].instanceID, collider.GetInstanceID());
    }
    EXPECT_FALSE(collider.GetIsTrigger());
    EXPECT_EQ(collider.GetShape()->GetFlags() & physkit::kShapeTrigger, 0u);

    // The order counts: the collider has to be convex before it may become a trigger.
    collider.SetConvex(true);
    collider.SetIsTrigger(true);
    EXPECT_TRUE(collider.GetIsTrigger());
    EXPECT_NE(collider.GetShape()->GetFlags() & physkit::kShapeTrigger, 0u);
    {
        LogCapture capture;
        // The same rule from the other side. A convex trigger may not turn concave, so the change
        // is refused and the collider stays convex.
        collider.SetConvex(false);
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{kConcaveTriggerError});
    }
    EXPECT_TRUE(collider.GetConvex());
}

TEST_F(MeshColliderFixture, MirroredHullsAreCookedPrivatelyAndScaledOnesShareTheMeshsHull)
{
    Mesh& corner = Corner();
    GameObject& gameObject = MakeGameObject("Corner");
    // A negative axis makes the collider cook a hull of its own. The mirroring is baked into its
    // vertices, so the geometry's scale is one.
    gameObject.GetTransform().SetLocalScale(Vector3f(1, -1, 1));
    MeshCollider& collider = AddMeshCollider(gameObject, &corner, true);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.NeedsPrivateCook());
    EXPECT_FALSE(collider.UsesSharedKitMesh());
    physkit::Geometry geometry = collider.GetShape()->GetGeometry();
    EXPECT_EQ(geometry.meshScale, Vector3f::one);
    EXPECT_EQ(collider.GetPrivateKitMesh(), geometry.convexMesh);
    EXPECT_EQ(HullMinimum(*geometry.convexMesh), Vector3f(0, -1, 0)) << "the hull is mirrored in y";

    gameObject.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    // The new scale reaches the shape here. The collider drops its private hull and goes over to
    // the one kept with the mesh.
    m_Manager->SyncTransforms();
    EXPECT_FALSE(collider.NeedsPrivateCook());
    EXPECT_TRUE(collider.UsesSharedKitMesh());
    EXPECT_EQ(collider.GetPrivateKitMesh(), nullptr);
    geometry = collider.GetShape()->GetGeometry();
    EXPECT_EQ(static_cast<void*>(geometry.convexMesh), corner.GetCollisionData().convexMesh);
    EXPECT_EQ(geometry.meshScale, Vector3f(2, 2, 2));
    // The shared hull stays unscaled, and the factor 2 lives in the geometry alone. That lets
    // colliders of different scales use one hull.
    EXPECT_EQ(HullMinimum(*geometry.convexMesh), Vector3f(0, 0, 0));
    // Inside the scaled footprint, where x + z is at most 2: 0.2 + 0.2 = 0.4.
    EXPECT_EQ(RaycastCollider(Vector3f(0.2f, 5, 0.2f), Vector3f(0.2f, 0, 0.2f)), &collider);

    // A second collider of the mesh under another scale shares the hull.
    GameObject& other = MakeGameObject("Other", Vector3f(10, 0, 0));
    other.GetTransform().SetLocalScale(Vector3f(1, 3, 1));
    MeshCollider& second = AddMeshCollider(other, &corner, true);
    ASSERT_NE(second.GetShape(), nullptr);
    EXPECT_EQ(second.GetShape()->GetGeometry().convexMesh, geometry.convexMesh);
    EXPECT_EQ(second.GetShape()->GetGeometry().meshScale, Vector3f(1, 3, 1));
}

TEST_F(MeshColliderFixture, SkewCooksPrivatelyAndNeedsAReadableMesh)
{
    struct Case
    {
        const char* name;
        bool readable;
    };
    for (const Case c : {Case{"readable", true}, Case{"not readable", false}})
    {
        SCOPED_TRACE(c.name);
        Mesh& cube = Cube();
        cube.SetIsReadable(c.readable);
        GameObject& parent = MakeGameObject("Parent");
        // A parent scaled unevenly above a child turned by 45 degrees gives a skewed matrix. No
        // scale along the mesh's axes can express it, so the vertices themselves have to be
        // transformed.
        parent.GetTransform().SetLocalScale(Vector3f(1, 2, 1));
        GameObject& child = MakeGameObject("Child", Vector3f::zero, &parent);
        child.GetTransform().SetLocalRotation(TurnAboutZ(0.7853982f));
        // Starts before the collider is made, because assigning the mesh already tries to cook.
        LogCapture capture;
        MeshCollider& collider = AddMeshCollider(child, &cube);
        EXPECT_TRUE(collider.NeedsPrivateCook());
        if (c.readable)
        {
            ASSERT_NE(collider.GetShape(), nullptr);
            EXPECT_FALSE(collider.UsesSharedKitMesh());
            // The skew is in the cooked vertices, so nothing is left for the geometry to scale.
            EXPECT_EQ(collider.GetShape()->GetGeometry().meshScale, Vector3f::one);
            EXPECT_EQ(capture.Count(), 0u);
            continue;
        }
        EXPECT_EQ(collider.GetShape(), nullptr);
        const std::vector<LogCapture::Entry> records = capture.Records();
        // The first record is pinned down, while further ones are allowed.
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].message, "This MeshCollider (GameObject: 'Child' Mesh: 'Cube') requires the mesh to be marked as readable in "
                                      "order to be usable with the given transform.");
        EXPECT_EQ(records[0].type, kLogTypeError);
        EXPECT_EQ(records[0].instanceID, collider.GetInstanceID());
    }
}

TEST_F(MeshColliderFixture, WithoutMeshOrVerticesThereIsNoShapeAndTheColliderTriesAgainWhenMoved)
{
    LogCapture capture;
    GameObject& bare = MakeGameObject("Bare");
    MeshCollider& none = AddMeshCollider(bare, nullptr);
    EXPECT_EQ(none.GetShape(), nullptr);

    Mesh& empty = NewMesh("Empty", {}, {});
    GameObject& gameObject = MakeGameObject("Hollow");
    MeshCollider& collider = AddMeshCollider(gameObject, &empty);
    EXPECT_EQ(collider.GetShape(), nullptr);
    // Moving makes a collider without a shape try again. With the mesh still empty the attempt
    // fails, and does so silently.
    gameObject.GetTransform().SetPosition(Vector3f(1, 0, 0));
    m_Manager->SyncTransforms();
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_EQ(capture.Count(), 0u);

    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    CubeGeometry(positions, indices);
    // The mesh gets its geometry while the collider has no shape. The next move is what picks it
    // up.
    empty.SetVertices(positions.data(), uint32_t(positions.size()));
    empty.SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true, 0);
    gameObject.GetTransform().SetPosition(Vector3f(2, 0, 0));
    m_Manager->SyncTransforms();
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(RaycastCollider(Vector3f(2, 5, 0), Vector3f(2, 0, 0)), &collider);
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(MeshColliderFixture, ASphereDroppedOnAScaledMeshFloorComesToRestOnIt)
{
    Mesh& floorMesh = Floor();
    GameObject& floor = MakeGameObject("Floor");
    // The grid spans -1 to 1, so scaled by 10 it reaches from -10 to 10.
    floor.GetTransform().SetLocalScale(Vector3f(10, 1, 10));
    MeshCollider& collider = AddMeshCollider(floor, &floorMesh);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.UsesSharedKitMesh());
    EXPECT_EQ(collider.GetShape()->GetGeometry().meshScale, Vector3f(10, 1, 10));

    // At x = 6, z = -7 the ball is over the floor only if the scale is applied. Unscaled triangles
    // would let it fall past.
    GameObject& ball = MakeGameObject("Ball", Vector3f(6, 2, -7));
    AddCollider<SphereCollider>(ball);
    Rigidbody& body = AddTestComponent<Rigidbody>(ball);
    // 150 steps are 3 s, enough to fall from 2 and settle. The centre then rests one radius, 0.5,
    // above the floor.
    Step(150);
    const Vector3f resting = ball.GetTransform().GetPosition();
    EXPECT_NEAR(resting.y, 0.5f, 0.03f);
    // No sideways drift, although the ball rests on separate triangles and not on a plane.
    EXPECT_NEAR(resting.x, 6.0f, 0.01f);
    EXPECT_LT(Magnitude(body.GetVelocity()), 0.05f);
}

TEST_F(MeshColliderFixture, MeshChangesMarkTheColliderAndADeletedMeshTakesTheShape)
{
    Mesh& cube = Cube();
    MeshCollider& collider = AddMeshCollider(MakeGameObject("Box"), &cube);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_FALSE(collider.IsMeshModified());
    physkit::Shape* first = collider.GetShape();
    // Assigning the same mesh ID rebuilds only when the mesh was marked as modified, so the shape
    // pointer stays the same here.
    collider.SetSharedMesh(cube.GetInstanceID());
    EXPECT_EQ(collider.GetShape(), first) << "the same unchanged mesh rebuilds nothing";

    std::vector<Vector3f> positions;
    std::vector<uint32_t> indices;
    CubeGeometry(positions, indices);
    for (Vector3f& p : positions)
        p = p * 2.0f;
    // Changing the vertices marks the colliders that use the mesh but leaves the shape to a later
    // rebuild.
    cube.SetVertices(positions.data(), uint32_t(positions.size()));
    EXPECT_TRUE(collider.IsMeshModified());
    // The rebuild takes the new geometry, not the kit mesh built before.
    collider.SetSharedMesh(cube.GetInstanceID());
    ASSERT_NE(collider.GetShape(), nullptr);
    const physkit::TriangleMesh* rebuilt = collider.GetShape()->GetGeometry().triangleMesh;
    EXPECT_EQ(static_cast<const void*>(rebuilt), cube.GetCollisionData().triangleMesh);
    // The first vertex was at x = -0.5 before the doubling.
    EXPECT_FLOAT_EQ(rebuilt->GetVertices()[0].x, -1.0f);
    // z = 0.9 lies inside the doubled cube, which reaches to 1, and outside the old one, which
    // ended at 0.5.
    EXPECT_EQ(RaycastCollider(Vector3f(0, 5, 0.9f), Vector3f(0, 0, 0.9f)), &collider);

    DestroyObjectImmediate(&cube);
    // The mesh is already destroyed, so its entry goes too and the fixture is left without a
    // dangling pointer. The entry has to be present, since erasing the end iterator is undefined.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), static_cast<Object*>(&cube)));
    EXPECT_EQ(collider.GetShape(), nullptr);
}

TEST_F(MeshColliderFixture, ADisabledColliderGetsNoShapeFromItsSetters)
{
    Mesh& cube = Cube();
    MeshCollider& collider = AddMeshCollider(MakeGameObject("Off"), &cube);
    collider.SetEnabled(false);
    EXPECT_EQ(collider.GetShape(), nullptr);
    // While the collider is disabled, the setters store their values without building a shape.
    collider.SetConvex(true);
    collider.SetSharedMesh(Corner().GetInstanceID());
    EXPECT_EQ(collider.GetShape(), nullptr);
    // Enabling builds from what was stored meanwhile. The convex geometry shows that the new
    // convexity was kept.
    collider.SetEnabled(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->GetGeometryType(), physkit::kGeometryConvexMesh);
}

TEST_F(MeshColliderFixture, ResetTakesTheMeshFiltersMeshAndTheDefaults)
{
    Mesh& cube = Cube();
    GameObject& gameObject = MakeGameObject("Shown");
    MeshFilter& filter = AddTestComponent<MeshFilter>(gameObject);
    filter.SetMesh(&cube);
    // Starts convex and without a mesh, so that Reset has both values to change.
    MeshCollider& collider = AddMeshCollider(gameObject, nullptr, true);
    EXPECT_EQ(collider.GetShape(), nullptr);
    // Takes the mesh from the MeshFilter on the same game object and rebuilds at once, without a
    // further setter call.
    collider.Reset();
    EXPECT_EQ(collider.GetSharedMeshInstanceID(), cube.GetInstanceID());
    EXPECT_FALSE(collider.GetConvex());
    EXPECT_EQ(collider.GetCookingOptions(), MeshCollider::kDefaultCookingOptions);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->GetGeometryType(), physkit::kGeometryTriangleMesh);
}

TEST_F(MeshColliderFixture, StoredFormRoundTripsAndDataWithoutCookingOptionsKeepsThem)
{
    // Copies between colliders of no game object, so that no copy claims one.
    Mesh& cube = Cube();
    MeshCollider& source = *Make<MeshCollider>();
    source.SetConvex(true);
    source.SetSharedMesh(cube.GetInstanceID());
    MeshCollider* copy = Make<MeshCollider>();
    BinaryCopy(source, *copy);
    EXPECT_TRUE(copy->GetConvex());
    EXPECT_EQ(copy->GetSharedMeshInstanceID(), cube.GetInstanceID());
    EXPECT_EQ(copy->GetCookingOptions(), MeshCollider::kDefaultCookingOptions);

    StoredObject<WithoutCookingOptions> stored;
    stored.version = 3;
    // The stored data says convex is false, so that value changes. The cooking options aren't in
    // it and keep what the collider had.
    SafeReadInto(stored, *copy);
    EXPECT_FALSE(copy->GetConvex());
    EXPECT_EQ(copy->GetCookingOptions(), MeshCollider::kDefaultCookingOptions);

    TypeTree tree;
    GenerateTypeTree(source, tree, kNoTransferFlags);
    std::vector<std::string> fields;
    // Walks the direct children in stored order. The comparison covers order as well as names, so
    // moving a field in the transfer fails here.
    for (TypeTreeIterator field = tree.Root().FirstChild(); !field.IsNull(); field = field.Next())
        fields.push_back(field.Name());
    const std::vector<std::string> expected = {"m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled", "m_Convex", "m_CookingOptions", "m_Mesh"};
    EXPECT_EQ(fields, expected);
}

TEST_F(MeshColliderFixture, TheInterfaceDescribesAMeshColliderByItsMeshAndScale)
{
    IPhysics* physics = GetPhysicsInterface();
    ASSERT_NE(physics, nullptr);
    Mesh& cube = Cube();
    GameObject& gameObject = MakeGameObject("Described", Vector3f(1, 2, 3));
    gameObject.GetTransform().SetLocalScale(Vector3f(2, 3, 4));
    MeshCollider& without = AddMeshCollider(MakeGameObject("Without"), nullptr);
    ColliderShapeInfo info;
    // Without a mesh there is no shape to describe, which the call reports by returning false.
    EXPECT_FALSE(physics->GetColliderShapeInfo(&without, info));
    EXPECT_EQ(physics->GetMeshColliderMeshInstanceID(without), kInstanceIDNone);

    MeshCollider& collider = AddMeshCollider(gameObject, &cube);
    ASSERT_TRUE(physics->GetColliderShapeInfo(&collider, info));
    EXPECT_EQ(info.kind, kColliderShapeMesh);
    EXPECT_EQ(info.mesh, &cube);
    // Position and size repeat the transform's position (1, 2, 3) and scale (2, 3, 4).
    ExpectVectorNear(info.position, Vector3f(1, 2, 3));
    ExpectVectorNear(info.size, Vector3f(2, 3, 4));
    EXPECT_EQ(physics->GetMeshColliderMeshInstanceID(collider), cube.GetInstanceID());
}

TEST_F(MeshColliderFixture, AScaleWithAZeroAxisIsIgnoredAndTheShapeKeepsItsGeometry)
{
    // From a private mirrored hull to the refused shared one and on.
    Mesh& cube = Cube();
    GameObject& gameObject = MakeGameObject("Squashed");
    gameObject.GetTransform().SetLocalScale(Vector3f(1, -1, 1));
    MeshCollider& collider = AddMeshCollider(gameObject, &cube, true);
    ASSERT_NE(collider.GetShape(), nullptr);
    ASSERT_FALSE(collider.UsesSharedKitMesh());
    // Copied while the mirrored hull is in use, to compare with after the refused change.
    const physkit::Geometry before = collider.GetShape()->GetGeometry();
    {
        LogCapture capture;
        // The zero axis isn't mirrored, so the collider would go from its private hull to the
        // shared one, and the kit refuses that geometry. The private hull has to stay alive,
        // because the shape still uses it.
        gameObject.GetTransform().SetLocalScale(Vector3f(0, 1, 1));
        m_Manager->SyncTransforms();
        // Filtered by type, because the kit's own report lands in the same capture.
        const std::vector<std::string> warnings = capture.Messages(kLogTypeWarning);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.");
        EXPECT_EQ(CountKitReports(capture), 1u) << "the kit says why";
    }
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->GetGeometry().convexMesh, before.convexMesh);
    EXPECT_EQ(collider.GetShape()->GetGeometry().meshScale, before.meshScale);

    // A refused scale doesn't block the next valid one, which now completes the change to the
    // shared hull.
    gameObject.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    m_Manager->SyncTransforms();
    EXPECT_EQ(collider.GetShape()->GetGeometry().meshScale, Vector3f(2, 2, 2));
    collider.SetEnabled(false);
    EXPECT_EQ(collider.GetShape(), nullptr);
}

TEST_F(MeshColliderFixture, AwakeRebuildsASurvivingShapeForLoadedConvexityAndMesh)
{
    Mesh& cube = Cube();
    MeshCollider& collider = AddMeshCollider(MakeGameObject("Reloaded"), &cube);
    ASSERT_NE(collider.GetShape(), nullptr);
    ASSERT_EQ(collider.GetShape()->GetGeometryType(), physkit::kGeometryTriangleMesh);

    StoredObject<WithoutCookingOptions> stored;
    stored.version = 3;
    stored.fields.convex = true;
    // Reading stores the new convexity while the old triangle shape survives. Until the awake call
    // the two differ.
    SafeReadInto(stored, collider);
    EXPECT_EQ(collider.GetShape()->GetGeometryType(), physkit::kGeometryTriangleMesh) << "reading builds nothing";
    // Awake compares the surviving shape with the loaded values and replaces it when they no
    // longer match.
    collider.AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->GetGeometryType(), physkit::kGeometryConvexMesh);

    // A mesh changed since the shape was built is rebuilt at the next awake.
    physkit::Shape* built = collider.GetShape();
    // With nothing changed, awake keeps the very same shape.
    collider.AwakeAfterLoad(kAwakeCreated);
    EXPECT_EQ(collider.GetShape(), built);
    // Marks the mesh as changed without touching its vertices. A new shape may land at the old
    // address, so the cleared mark is what shows the rebuild.
    collider.SetMeshModified();
    collider.AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_FALSE(collider.IsMeshModified());
}
