/*
 * Checks the physics module through the abstract IPhysics that GetPhysicsInterface returns,
 * comparing each answer with the component or manager it speaks for. Each test builds game objects
 * with the fixture's helpers, changes them through their own classes, and then asks Interface()
 * about them. The interface pointer is set while the PhysicsManager class is initialised and null
 * after its clean-up, so calls have to fall inside that window. The last test makes no game
 * object: it cooks a mesh into memory and turns the bytes back into a kit mesh.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/Public/PhysicsInterface.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/Transform/Transform.h"

using namespace physicstests;

namespace
{
using PhysicsInterface = ColliderFixture;

// Dereferences the pointer without a check, so it may be called only while the manager class is
// initialised. The test below works with the raw pointer instead, because it has to see it become
// null.
IPhysics& Interface()
{
    return *GetPhysicsInterface();
}
} // namespace

TEST_F(PhysicsInterface, ExistsBetweenTheClassStartUpAndItsCleanUp)
{
    EXPECT_NE(GetPhysicsInterface(), nullptr);
    PhysicsManager::CleanupClass();
    EXPECT_EQ(GetPhysicsInterface(), nullptr);
    // Starting the class again leaves the interface present at the end of the test, as it was at
    // the start.
    PhysicsManager::InitializeClass();
    EXPECT_NE(GetPhysicsInterface(), nullptr);
}

TEST_F(PhysicsInterface, ShapeInfoDescribesBoxesSpheresAndCapsulesInWorldSpace)
{
    BoxCollider& box = MakeCollider<BoxCollider>("Box", Vector3f(1, 0, 0));
    box.SetSize(Vector3f(1, 2, 3));
    // The world scale multiplies the local size on each axis: (1, 2, 3) times 2 gives (2, 4, 6).
    // The reported size is the full edge length, not the half extent.
    box.GetGameObject().GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    ColliderShapeInfo info;
    ASSERT_TRUE(Interface().GetColliderShapeInfo(&box, info));
    EXPECT_EQ(info.kind, kColliderShapeBox);
    EXPECT_EQ(info.collider, &box);
    ExpectVectorNear(info.size, Vector3f(2, 4, 6));
    ExpectVectorNear(info.position, Vector3f(1, 0, 0));
    EXPECT_EQ(info.mesh, nullptr);

    SphereCollider& sphere = MakeCollider<SphereCollider>("Sphere");
    // A sphere has one radius, so the sign is dropped and the largest axis scale is used: 0.5
    // times 4 is a radius of 2. The size holds the diameter, 4, on all three axes.
    sphere.SetRadius(-0.5f);
    sphere.GetGameObject().GetTransform().SetLocalScale(Vector3f(1, 4, 2));
    ASSERT_TRUE(Interface().GetColliderShapeInfo(&sphere, info));
    EXPECT_EQ(info.kind, kColliderShapeSphere);
    ExpectVectorNear(info.size, Vector3f(4, 4, 4));

    CapsuleCollider& capsule = MakeCollider<CapsuleCollider>("Capsule");
    // Direction 0 lays the capsule along its own x axis. The quarter turn about y set below makes
    // that axis differ from world x, so a description that left out the object's rotation would
    // fail.
    capsule.SetDirection(0);
    capsule.SetHeight(2.0f);
    Transform& transform = capsule.GetGameObject().GetTransform();
    transform.SetLocalRotation(Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)));
    ASSERT_TRUE(Interface().GetColliderShapeInfo(&capsule, info));
    EXPECT_EQ(info.kind, kColliderShapeCapsule);
    // Described standing: its y axis is the capsule's own x axis in the world.
    ExpectVectorNear(RotateVectorByQuat(info.rotation, Vector3f(0, 1, 0)), transform.TransformDirection(Vector3f(1, 0, 0)));
    // Height stands on y and the diameter on x and z, whichever direction the collider uses. The 1
    // is twice the radius the collider starts with, which this test does not set.
    ExpectVectorNear(info.size, Vector3f(1, 2, 1));

    // A null collider is answered with false. The contents of info are not to be relied on after
    // that.
    EXPECT_FALSE(Interface().GetColliderShapeInfo(nullptr, info));
}

TEST_F(PhysicsInterface, CollidersInTheHierarchyLeaveOutDisabledOnesWhenAsked)
{
    GameObject& root = MakeGameObject("Root");
    BoxCollider& first = AddCollider<BoxCollider>(root);
    GameObject& child = MakeGameObject("Child", Vector3f::zero, &root);
    SphereCollider& second = AddCollider<SphereCollider>(child);
    GameObject& inactive = MakeGameObject("Inactive", Vector3f::zero, &root);
    CapsuleCollider& hidden = AddCollider<CapsuleCollider>(inactive);
    // Two different ways to be off: hidden is enabled but sits on an inactive object, while second
    // is disabled on an active one. The three calls below tell them apart.
    inactive.Deactivate();
    second.SetEnabled(false);

    dynamic_array<Collider*> found(kMemTempAlloc);
    // The first flag admits colliders on inactive objects, the second admits disabled colliders.
    // With false and true, second is found and hidden is left out.
    Interface().GetCollidersInHierarchy(root, false, true, found);
    EXPECT_EQ(std::vector<Collider*>(found.begin(), found.end()), (std::vector<Collider*>{&first, &second}));
    // Emptied between the calls so that each comparison sees the result of one call, with the
    // root's collider first and the children's in the order they were made.
    found.clear();
    Interface().GetCollidersInHierarchy(root, true, true, found);
    EXPECT_EQ(std::vector<Collider*>(found.begin(), found.end()), (std::vector<Collider*>{&first, &second, &hidden}));
    found.clear();
    Interface().GetCollidersInHierarchy(root, true, false, found);
    EXPECT_EQ(std::vector<Collider*>(found.begin(), found.end()), (std::vector<Collider*>{&first, &hidden}));
}

TEST_F(PhysicsInterface, ScenesAndBodiesGoToTheManagerAndTheBody)
{
    GameObject& ball = MakeGameObject("Ball", Vector3f(0, 5, 0));
    AddCollider<SphereCollider>(ball);
    Rigidbody& body = AddTestComponent<Rigidbody>(ball);
    EXPECT_EQ(Interface().GetPhysicsSceneForGameObject(ball), m_Manager->GetDefaultPhysicsScene());
    EXPECT_TRUE(Interface().IsDefaultPhysicsScene(Interface().GetDefaultPhysicsScene()));
    ExpectVectorNear(Interface().GetGravity(), Vector3f(0, -9.81f, 0));

    // Ten steps of 0.02 make 0.2 seconds of fall, about -1.96 at a gravity of -9.81, so the limit
    // of -1 leaves room for damping and integration error.
    for (int i = 0; i < 10; ++i)
        m_Manager->Simulate(m_Manager->GetDefaultPhysicsScene(), 0.02f);
    EXPECT_LT(body.GetVelocity().y, -1.0f);
    // A tolerance of zero: the interface has to hand on the body's own velocity unchanged.
    ExpectVectorNear(Interface().GetBodyVelocity(body), body.GetVelocity(), 0.0f);

    // Position, velocity and angular velocity get different values, so a mix-up between them on
    // the way in or out would show.
    RigidbodyState state;
    state.position = Vector3f(3, 4, 5);
    state.rotation = Quaternionf::identity();
    state.velocity = Vector3f(1, 0, 0);
    state.angularVelocity = Vector3f(0, 2, 0);
    Interface().SetBodyState(body, state);
    RigidbodyState back;
    Interface().GetBodyState(body, back);
    ExpectVectorNear(back.position, state.position);
    ExpectVectorNear(back.velocity, state.velocity);
    ExpectVectorNear(back.angularVelocity, state.angularVelocity);

    const PhysicsSceneHandle extra = Interface().CreatePhysicsScene();
    EXPECT_FALSE(Interface().IsDefaultPhysicsScene(extra));
    // The created scene belongs to the caller and is given back here.
    Interface().ReleasePhysicsScene(extra);
}

TEST_F(PhysicsInterface, CookedBytesBecomeKitMeshes)
{
    // The four corners of a tetrahedron, cooked through the kit directly.
    physkit::ConvexMeshDesc desc;
    const Vector3f points[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    // The descriptor points at the array instead of holding the corners, so the array has to
    // outlive the cooking call.
    desc.points = points;
    desc.pointCount = 4;
    MemoryStream stream(nullptr, 0, kMemPhysics);
    ASSERT_TRUE(GetKitCooking()->CookConvexMesh(desc, stream));
    // True asks for a convex mesh. The result comes back as an untyped pointer, so the caller must
    // remember which kind it asked for, both for the cast and for the matching release.
    void* hull = Interface().CreateMeshFromCookedBytes(true, stream.GetBuffer(), stream.GetLength());
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(static_cast<physkit::ConvexMesh*>(hull)->GetNbVertices(), 4u);
    Interface().ReleaseConvexMesh(hull);
    LogCapture capture;
    // The same bytes read as the other mesh kind give null instead of a mesh. The capture above is
    // already alive, so it covers whatever this call logs.
    EXPECT_EQ(Interface().CreateMeshFromCookedBytes(false, stream.GetBuffer(), stream.GetLength()), nullptr);
}
