/*
 * Runs colliders against a live kit scene and reads the results back from shapes, actors, filter
 * words, ray hits and the log. ColliderFixture supplies the physics manager, the default scene and
 * the helpers that make objects. The tests cover a collider's life cycle, its transform interest,
 * filter data, triggers, materials and ignore lists, and then movement and bad input. Several
 * tests are sequences in which each check depends on the state left by the steps before it, so
 * their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

using namespace physicstests;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Only the start of the logged text: one test matches it as a prefix, another appends the scene
// hierarchy path.
constexpr char kNonFiniteMessage[] = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";

// A quaternion holds the half angle: 0.5 radians gives about (0, 0.247, 0, 0.969).
Quaternionf TurnAboutY(float radians)
{
    return Quaternionf(0.0f, std::sin(radians * 0.5f), 0.0f, std::cos(radians * 0.5f));
}


// Counts messages, not occurrences: a message holding the text twice adds 1.
size_t CountContaining(const LogCapture& capture, const std::string& text)
{
    size_t count = 0;
    for (const std::string& message : capture.Messages())
        count += message.find(text) != std::string::npos ? 1 : 0;
    return count;
}
} // namespace

TEST_F(ColliderFixture, AColliderWithoutABodyGetsAStaticActorAtItsTransformInItsScene)
{
    BoxCollider& box = MakeCollider<BoxCollider>("Box", Vector3f(1.0f, 2.0f, 3.0f));
    ASSERT_NE(box.GetShape(), nullptr);
    physkit::Actor* actor = box.GetShape()->GetActor();
    EXPECT_EQ(actor->GetConcreteType(), physkit::kConcreteRigidStatic);
    // A body's actor carries the body as user data, so null marks an actor that belongs to none.
    // The collider is found through the shape's user data instead.
    EXPECT_EQ(actor->userData, nullptr);
    EXPECT_EQ(actor->GetScene(), &DefaultKitScene());
    EXPECT_EQ(box.GetPhysicsScene(), GetPhysicsSceneData(m_Manager->GetDefaultPhysicsScene()));
    EXPECT_EQ(box.GetShape()->userData, &box);
    EXPECT_EQ(box.GetAttachedRigidbody(), nullptr);
    ExpectVectorNear(actor->GetGlobalPose().p, Vector3f(1.0f, 2.0f, 3.0f));
    // The ray starts in front of the box and runs along z to its centre, which shows that the
    // shape is in the scene's queries and not merely allocated.
    EXPECT_EQ(RaycastCollider(Vector3f(1.0f, 2.0f, -10.0f), Vector3f(1.0f, 2.0f, 3.0f)), &box);

    const AABB bounds = box.GetWorldBounds();
    ExpectVectorNear(bounds.GetCenter(), Vector3f(1.0f, 2.0f, 3.0f));
    // Half extents of 0.5 belong to an unscaled box of size 1; the wider tolerance leaves the
    // reported bounds some slack.
    ExpectVectorNear(bounds.GetExtent(), Vector3f(0.5f, 0.5f, 0.5f), 0.05f);
    EXPECT_EQ(box.GetContactOffset(), m_Manager->GetDefaultContactOffset());
}

TEST_F(ColliderFixture, EnablingDisablingDeactivationAndDestructionFollowTheShape)
{
    GameObject& gameObject = MakeGameObject("Sphere", Vector3f(0.0f, 1.0f, 0.0f));
    SphereCollider& sphere = AddCollider<SphereCollider>(gameObject);
    physkit::Shape* first = sphere.GetShape();
    ASSERT_NE(first, nullptr);
    // The count of static actors is the leak check of this test: it must return to 0 whenever the
    // shape goes and never pass 1.
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidStatic), 1u);

    sphere.SetEnabled(true);
    EXPECT_EQ(sphere.GetShape(), first) << "the same value twice does nothing";

    sphere.SetEnabled(false);
    EXPECT_EQ(sphere.GetShape(), nullptr);
    EXPECT_EQ(sphere.GetPhysicsScene(), nullptr);
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidStatic), 0u);
    // Disabling twice must be harmless, just as enabling twice was above.
    sphere.SetEnabled(false);
    EXPECT_EQ(sphere.GetShape(), nullptr);
    // Without a shape the bounds shrink to a point at the transform's position, hence the zero
    // extent and zero tolerance.
    const AABB bounds = sphere.GetWorldBounds();
    ExpectVectorNear(bounds.GetCenter(), Vector3f(0.0f, 1.0f, 0.0f));
    ExpectVectorNear(bounds.GetExtent(), Vector3f::zero, 0.0f);

    sphere.SetEnabled(true);
    ASSERT_NE(sphere.GetShape(), nullptr);
    EXPECT_EQ(RaycastCollider(Vector3f(0.0f, 1.0f, -5.0f), Vector3f(0.0f, 1.0f, 0.0f)), &sphere);

    gameObject.Deactivate();
    EXPECT_EQ(sphere.GetShape(), nullptr);
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidStatic), 0u);
    // The collider stayed enabled while its game object was inactive, so activation alone must
    // bring the shape back.
    gameObject.Activate();
    ASSERT_NE(sphere.GetShape(), nullptr);

    // A new shape may reuse the old address, so the pointers are not compared; the actor count
    // shows that the old one went.
    gameObject.SendMessage(kForceRecreateCollider);
    EXPECT_NE(sphere.GetShape(), nullptr);
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidStatic), 1u) << "the old actor was released";

    // Destroys only the component. The game object lives on, so the missing ray hit comes from the
    // collider's own cleanup.
    DestroyObjectImmediate(&sphere);
    EXPECT_EQ(DefaultKitScene().GetNbActors(physkit::kActorTypeRigidStatic), 0u);
    EXPECT_EQ(RaycastCollider(Vector3f(0.0f, 1.0f, -5.0f), Vector3f(0.0f, 1.0f, 0.0f)), nullptr);
}

// Two colliders share one transform, and its interest bits must stay on until the last of them
// stops watching. Clearing them with the first would leave the other collider deaf to movement.
TEST_F(ColliderFixture, TransformInterestIsCountedPerGameObject)
{
    GameObject& gameObject = MakeGameObject("Two");
    const TransformAccess access = gameObject.GetTransform().GetTransformAccess();
    const PhysicsTransformSystems& systems = GetPhysicsTransformSystems();
    // True only when all three systems watch, so a false result shows that at least one is off,
    // not that all are.
    auto interested = [&]
    {
        return GetTransformChangeDispatch().IsSystemInterested(access, systems.colliderTR) &&
               GetTransformChangeDispatch().IsSystemInterested(access, systems.colliderScale) &&
               GetTransformHierarchyChangeDispatch().IsSystemInterested(access, systems.colliderHierarchy);
    };
    EXPECT_FALSE(interested());
    BoxCollider& box = AddCollider<BoxCollider>(gameObject);
    SphereCollider& sphere = AddCollider<SphereCollider>(gameObject);
    EXPECT_TRUE(interested());
    EXPECT_TRUE(box.IsRegisteredForTransformChanges());
    box.SetEnabled(false);
    EXPECT_TRUE(interested()) << "the sphere still watches";
    sphere.SetEnabled(false);
    EXPECT_FALSE(interested());
    box.SetEnabled(true);
    EXPECT_TRUE(interested());
    // Only the box is enabled here, so deactivation takes away the last watcher.
    gameObject.Deactivate();
    EXPECT_FALSE(interested());
}

// Checks the four words of the filter data. Word 0 joins the layer in its low bits with the report
// bits, words 1 and 3 together lead back to the collider, and word 2 differs between the
// simulation and the query data.
TEST_F(ColliderFixture, FilterDataCarriesLayerReportBitsAndTheCollider)
{
    struct Case
    {
        const MessageIdentifier* handler;
        uint32_t reportBits;
    };
    // The stay value is the enter value with 0x800 added: 0x21400 | 0x800 = 0x21C00. Without a
    // handler no report bit is set.
    for (const Case& c : {Case{&kOnCollisionStay, 0x21C00u}, Case{&kOnCollisionEnter, 0x21400u}, Case{&kOnCollisionExit, 0x21400u},
                          Case{nullptr, 0u}})
    {
        GameObject& gameObject = MakeGameObject("Filtered");
        gameObject.SetLayer(5);
        TestPlainComponent& script = AddTestComponent<TestPlainComponent>(gameObject);
        script.supportedMessages = c.handler != nullptr ? MessageMaskOf(*c.handler) : 0u;
        // Done before the collider is added, so the first checks see the bits that a new shape is
        // built with and not a later update.
        gameObject.UpdateSupportedMessages();
        CapsuleCollider& capsule = AddCollider<CapsuleCollider>(gameObject);
        ASSERT_NE(capsule.GetShape(), nullptr);
        const physkit::FilterData simulation = capsule.GetShape()->GetSimulationFilterData();
        const physkit::FilterData query = capsule.GetShape()->GetQueryFilterData();
        const char* name = c.handler != nullptr ? c.handler->GetName() : "none";
        // For the enter case this is 5 | 0x21400 = 0x21405.
        EXPECT_EQ(simulation.word0, 5u | c.reportBits) << name;
        EXPECT_EQ(simulation.word2, 1u) << "a static actor";
        EXPECT_EQ(query.word0, simulation.word0) << name;
        EXPECT_EQ(query.word2, 0u);
        EXPECT_EQ(Collider::FromFilterData(simulation.word1, simulation.word3), &capsule);
        EXPECT_EQ(Collider::FromFilterData(query.word1, query.word3), &capsule);

        // A handler added later reaches the shape through the mask change.
        script.supportedMessages = MessageMaskOf(kOnCollisionStay);
        gameObject.UpdateSupportedMessages();
        EXPECT_EQ(capsule.GetShape()->GetSimulationFilterData().word0, 5u | 0x21C00u) << name;

        // The layer must be replaced and not merged: 0x21C05 has to become 0x21C09, while or-ing 9
        // into 5 would leave 13 in the low bits.
        gameObject.SetLayer(9);
        EXPECT_EQ(capsule.GetShape()->GetSimulationFilterData().word0, 9u | 0x21C00u) << "bits 8 and up stay";
        EXPECT_EQ(capsule.GetShape()->GetQueryFilterData().word0, 9u | 0x21C00u);
        EXPECT_EQ(capsule.GetShape()->GetSimulationFilterData().word2, 1u);
    }
}

TEST_F(ColliderFixture, ATriggerAnswersQueriesWithoutSimulating)
{
    BoxCollider& box = MakeCollider<BoxCollider>("Trigger");
    // The complete flags are kept, so that switching back can be compared bit for bit; the masked
    // checks look at only the three flags that a trigger changes.
    const uint32_t solid = box.GetShape()->GetFlags();
    EXPECT_EQ(solid & (physkit::kShapeSimulation | physkit::kShapeSceneQuery | physkit::kShapeTrigger),
              uint32_t(physkit::kShapeSimulation | physkit::kShapeSceneQuery));
    box.SetIsTrigger(true);
    EXPECT_TRUE(box.GetIsTrigger());
    // The simulation flag must go when the trigger flag comes, while the scene query flag stays so
    // that rays still find the trigger.
    EXPECT_EQ(box.GetShape()->GetFlags() & (physkit::kShapeSimulation | physkit::kShapeSceneQuery | physkit::kShapeTrigger),
              uint32_t(physkit::kShapeSceneQuery | physkit::kShapeTrigger));
    box.SetIsTrigger(false);
    EXPECT_EQ(box.GetShape()->GetFlags(), solid);

    // A trigger set before the shape exists is built as one.
    box.SetEnabled(false);
    // With no shape to update, the setting can only be remembered and applied when enabling builds
    // the shape.
    box.SetIsTrigger(true);
    box.SetEnabled(true);
    EXPECT_EQ(box.GetShape()->GetFlags() & (physkit::kShapeSimulation | physkit::kShapeTrigger), uint32_t(physkit::kShapeTrigger));
}

// Follows one collider through no material, a real one, an id that resolves to nothing and none
// again. The collider stores the id, while the shape always ends up with some kit material.
TEST_F(ColliderFixture, AMaterialReachesTheShapeAndNoneGivesTheKitsFirst)
{
    PhysicMaterial* material = Make<PhysicMaterial>();
    material->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    BoxCollider& box = MakeCollider<BoxCollider>("Material");
    // Asks the collider for its shape at each call, because Recreate replaces the shape and a
    // stored pointer would go stale.
    auto shapeMaterial = [&]
    {
        physkit::Material* kit = nullptr;
        box.GetShape()->GetMaterials(&kit, 1);
        return kit;
    };
    EXPECT_EQ(shapeMaterial(), FirstKitMaterial());
    box.SetMaterial(material->GetInstanceID());
    EXPECT_EQ(box.GetMaterialInstanceID(), material->GetInstanceID());
    EXPECT_EQ(shapeMaterial(), material->GetKitMaterial());
    box.Recreate();
    EXPECT_EQ(shapeMaterial(), material->GetKitMaterial()) << "a new shape takes the collider's material";
    // An id with no object behind it must not be dropped: the getter still returns it although the
    // shape uses the fallback.
    box.SetMaterial(987654321);
    EXPECT_EQ(box.GetMaterialInstanceID(), 987654321) << "the id is kept";
    EXPECT_EQ(shapeMaterial(), FirstKitMaterial()) << "an id that does not resolve falls back";
    box.SetMaterial(kInstanceIDNone);
    EXPECT_EQ(shapeMaterial(), FirstKitMaterial());
}

TEST_F(ColliderFixture, IgnoreListsAreSortedSetsThatTheFilterReads)
{
    BoxCollider& a = MakeCollider<BoxCollider>("A");
    SphereCollider& b = MakeCollider<SphereCollider>("B");
    CapsuleCollider& c = MakeCollider<CapsuleCollider>("C");
    // Copies of the filter words, so the filter can be called directly, without stepping the
    // scene.
    const physkit::FilterData dataA = a.GetShape()->GetSimulationFilterData();
    const physkit::FilterData dataB = b.GetShape()->GetSimulationFilterData();
    uint32_t flags = 0;
    EXPECT_EQ(PhysicsFilterFunction(0, dataA, 0, dataB, flags), uint32_t(physkit::kFilterDefault));
    EXPECT_FALSE(m_Manager->IsPairIgnored(dataA, dataB));

    m_Manager->IgnoreCollision(&a, &b, true);
    // The repeat and the null partner must both leave the lists at one entry.
    m_Manager->IgnoreCollision(&a, &b, true);
    m_Manager->IgnoreCollision(&a, nullptr, true);
    EXPECT_EQ(a.GetIgnoreList().size(), 1u);
    EXPECT_EQ(b.GetIgnoreList().size(), 1u);
    EXPECT_TRUE(m_Manager->IsPairIgnored(dataA, dataB));
    // The filter may meet a pair in either order, so the answer has to be symmetric.
    EXPECT_TRUE(m_Manager->IsPairIgnored(dataB, dataA));
    EXPECT_EQ(PhysicsFilterFunction(0, dataA, 0, dataB, flags), uint32_t(physkit::kFilterSuppress));
    // Empty filter data names no collider, so it can match no entry.
    EXPECT_FALSE(m_Manager->IsPairIgnored(dataA, physkit::FilterData()));

    a.SetIgnored(&b, true);
    a.SetIgnored(&c, true);
    // Three calls add one entry: b is already listed, c is new, and a collider never lists itself.
    // That makes the 2 checked next.
    a.SetIgnored(&a, true);
    ASSERT_EQ(a.GetIgnoreList().size(), 2u) << "no duplicate and never itself";
    // The built-in < on pointers to unrelated objects gives no guaranteed order; std::less does.
    EXPECT_TRUE(std::less<Collider*>()(a.GetIgnoreList()[0], a.GetIgnoreList()[1]));

    // Registers the pair from c's side, so the removal at the end can be seen in both lists. The
    // list of a already holds c and must not grow.
    m_Manager->IgnoreCollision(&c, &a, true);
    // Kept only as a value to look up. After the destruction it must not be dereferenced.
    const Collider* destroyed = &b;
    DestroyObjectImmediate(b.GetGameObjectPtr());
    EXPECT_FALSE(a.IsIgnoring(destroyed));
    // A leftover entry would be a dangling pointer, and a later collider at the same address would
    // be ignored by mistake.
    ASSERT_EQ(a.GetIgnoreList().size(), 1u) << "the destroyed collider left the list";
    EXPECT_EQ(a.GetIgnoreList()[0], &c);

    // The arguments are swapped compared with the call that added the pair; the order must not
    // matter.
    m_Manager->IgnoreCollision(&a, &c, false);
    EXPECT_TRUE(a.GetIgnoreList().empty());
    EXPECT_TRUE(c.GetIgnoreList().empty());
}

// The actor's pose has to include the collider's centre, turned by the transform, and moving must
// reuse the actor instead of building a new one.
TEST_F(ColliderFixture, AMovingStaticColliderFollowsItsTransformedCentre)
{
    BoxCollider& box = MakeCollider<BoxCollider>("Mover");
    box.SetCenter(Vector3f(0.0f, 1.0f, 0.0f));
    Transform& transform = box.GetGameObject().GetTransform();
    const physkit::Actor* actor = box.GetShape()->GetActor();
    ExpectVectorNear(actor->GetGlobalPose().p, Vector3f(0.0f, 1.0f, 0.0f));

    transform.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // A quarter turn about z takes the local centre (0, 1, 0) to (-1, 0, 0); with the position (5,
    // 0, 0) that gives the expected (4, 0, 0).
    transform.SetRotation(Quaternionf(0.0f, 0.0f, 0.70710677f, 0.70710677f));
    // Called directly, so the test does not depend on when transform changes are dispatched.
    box.TransformChanged(true, false, false);
    EXPECT_EQ(box.GetShape()->GetActor(), actor) << "the same static actor moves";
    ExpectVectorNear(actor->GetGlobalPose().p, Vector3f(4.0f, 0.0f, 0.0f));
    // The same point by way of the transform, as a check on the number worked out by hand.
    ExpectVectorNear(actor->GetGlobalPose().p, transform.TransformPoint(Vector3f(0.0f, 1.0f, 0.0f)));
    EXPECT_EQ(RaycastCollider(Vector3f(4.0f, 0.0f, -5.0f), Vector3f(4.0f, 0.0f, 0.0f)), &box);
    ExpectVectorNear(box.GetWorldBounds().GetCenter(), Vector3f(4.0f, 0.0f, 0.0f));
}

// A figure of ten parts under a turned, scaled root, with a non-uniformly
// scaled torso and a mirrored arm: a ray from in front of the figure towards
// each part's centre meets that part first.
TEST_F(ColliderFixture, ARayTowardsEachPartOfAFigureHitsThatPart)
{
    GameObject& root = MakeGameObject("Figure", Vector3f(1.0f, 0.0f, 3.0f));
    root.GetTransform().SetLocalRotation(TurnAboutY(0.5f));
    root.GetTransform().SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));

    std::vector<Collider*> parts;
    // Returns the collider so that a later part can be parented to its game object, as the head is
    // to the chest.
    auto box = [&](GameObject& parent, const char* name, const Vector3f& position, const Vector3f& size, const Vector3f& center)
    {
        BoxCollider& collider = AddCollider<BoxCollider>(MakeGameObject(name, position, &parent));
        collider.SetSize(size);
        collider.SetCenter(center);
        parts.push_back(&collider);
        return &collider;
    };
    // The scale is set before the collider is added, so the shape is built under it; the setters
    // then adjust that shape.
    auto capsule = [&](const char* name, const Vector3f& position, int direction, float radius, float height, const Vector3f& scale)
    {
        GameObject& part = MakeGameObject(name, position, &root);
        part.GetTransform().SetLocalScale(scale);
        CapsuleCollider& collider = AddCollider<CapsuleCollider>(part);
        collider.SetDirection(direction);
        collider.SetRadius(radius);
        collider.SetHeight(height);
        parts.push_back(&collider);
    };

    // Heights in the root's space leave gaps between the parts, so a ray to one centre cannot
    // graze another: pelvis 0.85 to 1.15, spine 1.2 to 1.65, chest 1.7 to 2.0, head 2.1 to 2.4.
    box(root, "Pelvis", Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.6f, 0.3f, 0.3f), Vector3f::zero);
    GameObject& torso = MakeGameObject("Torso", Vector3f(0.0f, 1.2f, 0.0f), &root);
    torso.GetTransform().SetLocalScale(Vector3f(1.0f, 1.5f, 1.0f));
    // The torso's y scale of 1.5 applies to centre and size alike: the centre lies at 1.2 + 0.15 *
    // 1.5 = 1.425 and the height is 0.3 * 1.5 = 0.45.
    box(torso, "Spine", Vector3f::zero, Vector3f(0.5f, 0.3f, 0.3f), Vector3f(0.0f, 0.15f, 0.0f));
    BoxCollider* chest = box(root, "Chest", Vector3f(0.0f, 1.85f, 0.0f), Vector3f(0.6f, 0.3f, 0.3f), Vector3f::zero);
    // Parented to the chest, so 0.4 counts from the chest's 1.85 and the head's centre lies at
    // 2.25.
    SphereCollider& head = AddCollider<SphereCollider>(MakeGameObject("Head", Vector3f(0.0f, 0.4f, 0.0f), chest->GetGameObjectPtr()));
    head.SetRadius(0.15f);
    parts.push_back(&head);
    capsule("UpperArmL", Vector3f(-0.65f, 1.85f, 0.0f), 0, 0.1f, 0.5f, Vector3f::one);
    // The x scale of -1 mirrors this arm along its own length; the shape must come out the same as
    // the left one.
    capsule("UpperArmR", Vector3f(0.65f, 1.85f, 0.0f), 0, 0.1f, 0.5f, Vector3f(-1.0f, 1.0f, 1.0f));
    capsule("ForearmL", Vector3f(-1.2f, 1.85f, 0.0f), 0, 0.08f, 0.5f, Vector3f::one);
    capsule("ForearmR", Vector3f(1.2f, 1.85f, 0.0f), 0, 0.08f, 0.5f, Vector3f::one);
    capsule("ThighL", Vector3f(-0.15f, 0.5f, 0.0f), 1, 0.1f, 0.6f, Vector3f::one);
    capsule("ThighR", Vector3f(0.15f, 0.5f, 0.0f), 1, 0.1f, 0.6f, Vector3f::one);
    ASSERT_EQ(parts.size(), 10u);

    // The rays follow the turned root's depth axis. Along the world's z axis they would cross the
    // figure at a slant and could meet a neighbour first.
    const Vector3f forward = RotateVectorByQuat(root.GetTransform().GetRotation(), Vector3f(0.0f, 0.0f, 1.0f));
    for (Collider* part : parts)
    {
        ASSERT_NE(part->GetShape(), nullptr) << part->GetName();
        // The shapes are symmetric about their centres, so the centre of the bounds is also the
        // centre of the part, however it is turned.
        const Vector3f center = part->GetWorldBounds().GetCenter();
        EXPECT_EQ(RaycastCollider(center - forward * 10.0f, center), part) << part->GetName();
        EXPECT_EQ(RaycastCollider(center + forward * 10.0f, center), part) << part->GetName() << " from behind";
    }
}

// The three mended faults and the other bad values: each is clamped or
// refused before it reaches the kit, and nothing reaches the kit's report.
TEST_F(ColliderFixture, BadSizesScalesAndPosesNeverReachTheKit)
{
    // Must exist before the first case runs, since the checks at the end cover the messages of all
    // cases together.
    LogCapture capture;
    struct Case
    {
        const char* name;
        // A plain function pointer, so the case lambdas cannot capture; they hand the collider
        // back through the reference.
        void (*apply)(GameObject& gameObject, Collider*& made);
    };
    const Case cases[] = {
        {"capsule direction 7",
         [](GameObject& g, Collider*& made)
         {
             g.GetTransform().SetLocalScale(Vector3f(1.0f, 2.0f, 3.0f));
             CapsuleCollider& capsule = AddTestComponent<CapsuleCollider>(g);
             capsule.SetDirection(7);
             made = &capsule;
             // The bad direction is kept as given, and the geometry treats it like x. The radius
             // of 1.5 is the z scale of 3 times 0.5.
             EXPECT_EQ(capsule.GetDirection(), 7);
             const CapsuleCollider::Geometry geometry = capsule.ComputeGeometry();
             EXPECT_FLOAT_EQ(geometry.radius, 1.5f) << "across x: the larger of y and z";
             EXPECT_FLOAT_EQ(geometry.cylinderLength, 1e-5f);
         }},
        {"sphere NaN radius",
         [](GameObject& g, Collider*& made)
         {
             SphereCollider& sphere = AddTestComponent<SphereCollider>(g);
             // NaN differs from any radius, so the setter stores it; ComputeRadius then fails its
             // >= test and returns the minimum.
             sphere.SetRadius(kNaN);
             made = &sphere;
             EXPECT_FLOAT_EQ(sphere.GetShape()->GetGeometry().radius, 0.00001f);
         }},
        {"sphere NaN scale",
         [](GameObject& g, Collider*& made)
         {
             // NaN sits in y only because std::max(1, NaN) returns 1: without the explicit NaN
             // test the sphere would get radius 0.5 and hide the bad scale.
             g.GetTransform().SetLocalScale(Vector3f(1.0f, kNaN, 1.0f));
             SphereCollider& sphere = AddTestComponent<SphereCollider>(g);
             made = &sphere;
             EXPECT_FLOAT_EQ(sphere.ComputeRadius(Vector3f::one), 0.00001f);
         }},
        {"capsule NaN radius and height",
         [](GameObject& g, Collider*& made)
         {
             CapsuleCollider& capsule = AddTestComponent<CapsuleCollider>(g);
             capsule.SetRadius(kNaN);
             capsule.SetHeight(kNaN);
             made = &capsule;
             EXPECT_FLOAT_EQ(capsule.GetShape()->GetGeometry().radius, 1e-5f);
             // The kit stores half the cylinder length, so the minimum of 1e-5 shows up as 0.5e-5.
             EXPECT_FLOAT_EQ(capsule.GetShape()->GetGeometry().halfHeight, 0.5e-5f);
         }},
        {"capsule NaN scale",
         [](GameObject& g, Collider*& made)
         {
             g.GetTransform().SetLocalScale(Vector3f(kNaN, kNaN, kNaN));
             CapsuleCollider& capsule = AddTestComponent<CapsuleCollider>(g);
             made = &capsule;
             const CapsuleCollider::Geometry geometry = capsule.ComputeGeometry();
             EXPECT_FLOAT_EQ(geometry.radius, 1e-5f);
             EXPECT_FLOAT_EQ(geometry.cylinderLength, 1e-5f);
         }},
        {"box NaN size",
         [](GameObject& g, Collider*& made)
         {
             BoxCollider& box = AddTestComponent<BoxCollider>(g);
             box.SetSize(Vector3f(kNaN, 1.0f, 1.0f));
             made = &box;
             // The lower limit of a half extent is the float epsilon. The size also leaves a
             // warning pending, which is written out only by the flush after the loop.
             EXPECT_FLOAT_EQ(box.GetShape()->GetGeometry().halfExtents.x, 1.1920929e-7f);
             EXPECT_TRUE(box.IsNegativeScaleWarningPending());
         }},
        {"zero and negative sizes",
         [](GameObject& g, Collider*& made)
         {
             BoxCollider& box = AddTestComponent<BoxCollider>(g);
             // Zero is raised to the epsilon, while -1 counts by its magnitude and gives a half
             // extent of 0.5.
             box.SetSize(Vector3f(0.0f, -1.0f, 2.0f));
             made = &box;
             EXPECT_FLOAT_EQ(box.GetShape()->GetGeometry().halfExtents.x, 1.1920929e-7f);
             EXPECT_FLOAT_EQ(box.GetShape()->GetGeometry().halfExtents.y, 0.5f);
         }},
        {"zero scale",
         [](GameObject& g, Collider*& made)
         {
             g.GetTransform().SetLocalScale(Vector3f::zero);
             CapsuleCollider& capsule = AddTestComponent<CapsuleCollider>(g);
             capsule.SetRadius(-1.0f);
             capsule.SetHeight(-2.0f);
             made = &capsule;
             // The negative radius times a zero scale is 0 in size, which is then raised to the
             // minimum.
             EXPECT_FLOAT_EQ(capsule.GetShape()->GetGeometry().radius, 1e-5f);
         }},
        {"negative scale and radius",
         [](GameObject& g, Collider*& made)
         {
             g.GetTransform().SetLocalScale(Vector3f(-2.0f, -2.0f, -2.0f));
             SphereCollider& sphere = AddTestComponent<SphereCollider>(g);
             sphere.SetRadius(-3.0f);
             made = &sphere;
             // The signs of scale and radius both drop out: 3 * 2 = 6.
             EXPECT_FLOAT_EQ(sphere.GetShape()->GetGeometry().radius, 6.0f);
         }},
    };
    for (const Case& c : cases)
    {
        Collider* made = nullptr;
        c.apply(MakeGameObject(c.name), made);
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_NE(made->GetShape(), nullptr) << c.name;
        // Sends the bad values through the update after a transform change and through the bounds
        // as well, not only through creation.
        made->TransformChanged(true, true, false);
        (void)made->GetWorldBounds();
    }
    // Pending warnings are held back until flushed, so this has to come before the messages are
    // counted.
    m_Manager->FlushPendingColliderWarnings();
    EXPECT_EQ(CountKitReports(capture), 0u);
    // A NaN scale makes the world pose NaN too: the static pose is refused
    // with its error; nothing else is logged as an error.
    for (const std::string& message : capture.Messages(kLogTypeError))
        EXPECT_EQ(message.rfind(kNonFiniteMessage, 0), 0u) << message;
}

TEST_F(ColliderFixture, ANonFinitePositionIsReportedAtEachAttemptAndThePoseStays)
{
    LogCapture capture;
    GameObject& parent = MakeGameObject("Parent");
    GameObject& child = MakeGameObject("Child", Vector3f(0.0f, 2.0f, 0.0f), &parent);
    BoxCollider& box = AddCollider<BoxCollider>(child);
    // Taken while the position is still finite; the refused updates must leave exactly this pose.
    const physkit::Pose before = box.GetShape()->GetActor()->GetGlobalPose();

    child.GetTransform().SetLocalPosition(Vector3f(kNaN, 0.0f, 0.0f));
    box.TransformChanged(true, false, false);
    // The second, identical attempt must be logged again, so the count of 2 shows that repeats are
    // not swallowed.
    box.TransformChanged(true, false, false);
    const physkit::Pose after = box.GetShape()->GetActor()->GetGlobalPose();
    ExpectVectorNear(after.p, before.p, 0.0f);
    // The path names the parent as well, so the message leads to the right object.
    const std::string expected = std::string(kNonFiniteMessage) + "Scene hierarchy path \"Parent/Child\"";
    EXPECT_EQ(CountContaining(capture, expected), 2u);

    // A collider created at a non-finite position keeps its actor at the
    // origin, reported too.
    box.Recreate();
    EXPECT_EQ(CountContaining(capture, expected), 3u);
    // The new actor never had a valid pose to keep, unlike the one before Recreate, so it stands
    // at the origin and not at the old position.
    ExpectVectorNear(box.GetShape()->GetActor()->GetGlobalPose().p, Vector3f::zero, 0.0f);
    EXPECT_EQ(CountKitReports(capture), 0u);

    Matrix4x4f relative;
    // The relative matrix fails in the same way and adds the fourth message; callers must test the
    // result before using the matrix.
    EXPECT_FALSE(box.ComputeRelativeMatrix(parent.GetTransform(), relative));
    EXPECT_EQ(CountContaining(capture, expected), 4u);
    child.GetTransform().SetLocalPosition(Vector3f(0.0f, 2.0f, 0.0f));
    // A finite position is enough to recover: nothing from the failed attempts sticks to the
    // collider.
    EXPECT_TRUE(box.ComputeRelativeMatrix(parent.GetTransform(), relative));
    ExpectVectorNear(relative.GetPosition(), Vector3f(0.0f, 2.0f, 0.0f));
}
