/*
 * Checks the collision messages that scripts receive: the field offsets the engine writes to, what
 * each of two touching objects is told about the other, when message objects and contact arrays
 * are reused, and what happens when a handler destroys a component at once. Most cases drop a ball
 * on a floor, both carrying a CollisionProbe, and then read the list the probes recorded. Settings
 * and handler actions must be in place before the drop, because the messages are built and
 * delivered while it steps. The array replacement case converts a hand-made record instead and
 * needs no simulation.
 */
#include <gtest/gtest.h>

#include <cstddef>

#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/PhysicsCollision.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "ScriptingApi/Physics/Tests/PhysicsApiTestSupport.h"

using namespace physicsapitest;

namespace
{
// Walks the whole list instead of stopping at a match, so a test can tell one delivery from a
// repeated one.
size_t CountOf(const char* receiver, const char* message)
{
    size_t count = 0;
    for (const ReceivedCollision& received : CollisionProbe::Received())
        count += received.receiver == receiver && received.message == message ? 1 : 0;
    return count;
}

// Gives null when nothing matches. The pointer leads into the probes' own list, so it should be
// used before another step can add to that list.
const ReceivedCollision* FirstOf(const char* receiver, const char* message)
{
    for (const ReceivedCollision& received : CollisionProbe::Received())
        if (received.receiver == receiver && received.message == message)
            return &received;
    return nullptr;
}

// Both pointers stay null until DropBallOnFloor runs, so a test calls it before touching them.
class CollisionMessageTest : public PhysicsApiTest
{
protected:
    // A ball with a probe dropped on a floor with a probe, stepped until both
    // heard "OnCollisionEnter" (at most 100 steps).
    void DropBallOnFloor()
    {
        m_Floor = &MakeFloor();
        AddScript(m_Floor->GetGameObject(), CollisionProbe::StaticClass());
        m_Ball = &MakeBall(Vector3f(0.0f, 1.5f, 0.0f));
        AddScript(*m_Ball, CollisionProbe::StaticClass());
        // The counts are checked before each step, so no step follows the one that delivered the
        // second message, and the bodies keep the state it left. The limit turns a missing message
        // into a failed assertion in the test instead of an endless loop.
        for (int i = 0; i < 100 && (CountOf("Ball", "OnCollisionEnter") == 0 || CountOf("Floor", "OnCollisionEnter") == 0); ++i)
            Step();
    }

    BoxCollider* m_Floor = nullptr;
    GameObject* m_Ball = nullptr;
};

// Two zero vectors would pass as well, so callers separately check that the values compared are
// not zero.
void ExpectNegated(const VeltoEngine::Vector3& a, const VeltoEngine::Vector3& b)
{
    EXPECT_NEAR(a.x, -b.x, 1e-5f);
    EXPECT_NEAR(a.y, -b.y, 1e-5f);
    EXPECT_NEAR(a.z, -b.z, 1e-5f);
}
} // namespace

TEST(CollisionLayout, ManagedRecordsMatchTheOffsetsTheEngineWrites)
{
    // A plain TEST has no fixture to prepare the runtime, so this has to come before the class
    // lookup.
    EnsurePhysicsApiTestEnvironment();
    using namespace PhysicsCollisionLayout;
    ScriptingClass collision = VeltoEngine::Collision::StaticClass();
    // Collision is a managed class, so its offsets are asked of the runtime by field name.
    // ContactPoint is a plain struct and can be checked at compile time below.
    const struct
    {
        const char* field;
        size_t offset;
    } fields[] = {{"m_Impulse", kImpulse},       {"m_RelativeVelocity", kRelativeVelocity}, {"m_OtherRigidbody", kOtherRigidbody},
                  {"m_OtherCollider", kOtherCollider}, {"m_ContactCount", kContactCount},  {"m_SharedContacts", kSharedContacts},
                  {"m_OwnContacts", kOwnContacts}};
    for (const auto& f : fields)
        EXPECT_EQ(GetScriptingFieldOffset(GetScriptingFieldByName(collision, f.field)), static_cast<int32_t>(f.offset)) << f.field;
    // Contacts lie back to back in an array, so a wrong size would misplace every record after the
    // first even with all offsets right.
    static_assert(sizeof(VeltoEngine::ContactPoint) == kContactPointSize);
    static_assert(offsetof(VeltoEngine::ContactPoint, m_Point) == kContactPoint);
    static_assert(offsetof(VeltoEngine::ContactPoint, m_Normal) == kContactNormal);
    static_assert(offsetof(VeltoEngine::ContactPoint, m_ThisColliderInstanceID) == kContactThisCollider);
    static_assert(offsetof(VeltoEngine::ContactPoint, m_OtherColliderInstanceID) == kContactOtherCollider);
    static_assert(offsetof(VeltoEngine::ContactPoint, m_Separation) == kContactSeparation);
}

TEST_F(CollisionMessageTest, EachSideGetsTheOtherSideAndItsOwnView)
{
    DropBallOnFloor();
    ASSERT_EQ(CountOf("Ball", "OnCollisionEnter"), 1u);
    ASSERT_EQ(CountOf("Floor", "OnCollisionEnter"), 1u);
    // The counts asserted above guarantee a match, so neither pointer is null here.
    const ReceivedCollision& ball = *FirstOf("Ball", "OnCollisionEnter");
    const ReceivedCollision& floor = *FirstOf("Floor", "OnCollisionEnter");
    Collider* sphere = m_Ball->QueryComponent<SphereCollider>();
    Rigidbody* body = m_Ball->QueryComponent<Rigidbody>();

    // Asserted first because two null wrappers would compare equal on the next line.
    ASSERT_NE(ball.otherCollider.Get(), nullptr);
    EXPECT_EQ(ball.otherCollider.Get(), WrapperOf(m_Floor).Get());
    // The floor has no body to report, so the ball is handed null, while the floor is handed the
    // ball's body.
    EXPECT_EQ(ball.otherRigidbody.Get(), nullptr);
    EXPECT_EQ(floor.otherCollider.Get(), WrapperOf(sphere).Get());
    EXPECT_EQ(floor.otherRigidbody.Get(), WrapperOf(body).Get());

    // Each side sees the other's velocity less its own (the ball's as the
    // step left it: no step ran since).
    const Vector3f velocity = body->GetVelocity();
    // Rules out a resting ball, for which the sign checks below would hold trivially.
    ASSERT_GT(Magnitude(velocity), 0.01f);
    // The floor's own velocity is zero: a ball moving at -0.5 sees 0 - (-0.5) = 0.5, and the floor
    // sees -0.5.
    EXPECT_NEAR(ball.relativeVelocity.y, -velocity.y, 1e-5f);
    ExpectNegated(ball.relativeVelocity, floor.relativeVelocity);
    // Unlike the relative velocity, the impulse has the same sign on both sides.
    EXPECT_FLOAT_EQ(ball.impulse.y, floor.impulse.y);

    ASSERT_GT(ball.contactCount, 0);
    ASSERT_EQ(ball.contacts.size(), static_cast<size_t>(ball.contactCount));
    // Equal sizes are required before one index can walk both lists.
    ASSERT_EQ(floor.contacts.size(), ball.contacts.size());
    for (size_t i = 0; i < ball.contacts.size(); ++i)
    {
        // Index i is the same contact in both lists: the ids trade places and the normal turns
        // round, but the point stays.
        EXPECT_EQ(ball.contacts[i].m_ThisColliderInstanceID, sphere->GetInstanceID());
        EXPECT_EQ(ball.contacts[i].m_OtherColliderInstanceID, m_Floor->GetInstanceID());
        EXPECT_EQ(floor.contacts[i].m_ThisColliderInstanceID, m_Floor->GetInstanceID());
        EXPECT_EQ(floor.contacts[i].m_OtherColliderInstanceID, sphere->GetInstanceID());
        ExpectNegated(ball.contacts[i].m_Normal, floor.contacts[i].m_Normal);
        // The absolute value leaves open which side gets the upward normal and checks only that it
        // is vertical.
        EXPECT_NEAR(std::abs(ball.contacts[i].m_Normal.y), 1.0f, 1e-3f);
        EXPECT_NEAR(ball.contacts[i].m_Point.y, floor.contacts[i].m_Point.y, 1e-6f);
    }

    // Each message made its own object with an array of exactly the count.
    EXPECT_NE(ball.collision.Get(), floor.collision.Get());
    EXPECT_EQ(ball.sharedContacts.Get(), nullptr);
    ASSERT_NE(ball.ownContacts.Get(), nullptr);
    EXPECT_EQ(ball.ownContacts->GetLength(), ball.contactCount);
}

TEST_F(CollisionMessageTest, ReusedCallbacksShareOneObjectAndAnArrayOfAtLeast64)
{
    // Must precede the drop, since the setting decides how a message is built.
    m_Manager->SetReuseCollisionCallbacks(true);
    DropBallOnFloor();
    const ReceivedCollision* ball = FirstOf("Ball", "OnCollisionEnter");
    const ReceivedCollision* floor = FirstOf("Floor", "OnCollisionEnter");
    ASSERT_TRUE(ball != nullptr && floor != nullptr);
    // One object serves both sides, so after the drop it can no longer show what each handler saw.
    // The checks on sides below use the contacts each probe recorded.
    EXPECT_EQ(ball->collision.Get(), floor->collision.Get());
    EXPECT_EQ(ball->ownContacts.Get(), nullptr);
    ASSERT_NE(ball->sharedContacts.Get(), nullptr);
    EXPECT_EQ(ball->sharedContacts.Get(), floor->sharedContacts.Get());
    EXPECT_GE(ball->sharedContacts->GetLength(), 64);
    // The handler saw its own side while the object was its.
    EXPECT_EQ(ball->contacts[0].m_ThisColliderInstanceID, m_Ball->QueryComponent<SphereCollider>()->GetInstanceID());
    EXPECT_EQ(floor->contacts[0].m_ThisColliderInstanceID, m_Floor->GetInstanceID());
}

TEST_F(CollisionMessageTest, TheSharedArrayIsReplacedOnlyWhenTooShort)
{
    m_Manager->SetReuseCollisionCallbacks(true);
    PhysicsCollisionRecord record;
    // More than the 64 entries a shared array starts from, so an array of that length cannot hold
    // them.
    record.contacts.resize_initialized(70);
    // Marks the last contact, so finding the value again proves the copy reached index 69.
    record.contacts[69].separation = -0.25f;
    ScriptingObjectRef first = ConvertCollision(record);
    auto* collision = static_cast<VeltoEngine::Collision*>(first.Get());
    ASSERT_NE(collision, nullptr);
    ASSERT_NE(collision->m_SharedContacts.Get(), nullptr);
    EXPECT_EQ(collision->m_SharedContacts->GetLength(), 70);
    EXPECT_FLOAT_EQ(collision->m_SharedContacts->Data()[69].m_Separation, -0.25f);
    const void* array = collision->m_SharedContacts.Get();

    // Two contacts fit into the 70 entries, so the array stays and only the count drops. Readers
    // must go by m_ContactCount, not the array's length.
    record.contacts.resize_initialized(2);
    ScriptingObjectRef second = ConvertCollision(record);
    // Being the same object, it can still be read through the earlier collision pointer.
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_EQ(collision->m_SharedContacts.Get(), array);
    EXPECT_EQ(collision->m_ContactCount, 2);

    // Off again: a new object with its own array of the exact count.
    m_Manager->SetReuseCollisionCallbacks(false);
    ScriptingObjectRef own = ConvertCollision(record);
    auto* ownCollision = static_cast<VeltoEngine::Collision*>(own.Get());
    EXPECT_NE(own.Get(), first.Get());
    EXPECT_EQ(ownCollision->m_SharedContacts.Get(), nullptr);
    EXPECT_EQ(ownCollision->m_OwnContacts->GetLength(), 2);
}

TEST_F(CollisionMessageTest, ImmediateDestructionFromAContactHandlerIsRefused)
{
    // Each handler is given the collider of the other side, so the attempt is made on a component
    // still taking part in the contact.
    CollisionProbe::NextAction() = [](CollisionProbe&, VeltoEngine::Collision* collision)
    { VeltoEngine::Object::DestroyImmediate(collision->m_OtherCollider.Get(), false); };
    // Created before the drop so that it is listening when the handlers run.
    LogCapture capture;
    DropBallOnFloor();
    ASSERT_EQ(CountOf("Ball", "OnCollisionEnter") + CountOf("Floor", "OnCollisionEnter"), 2u);
    EXPECT_TRUE(capture.Contains("Destroying components immediately is not permitted during physics trigger/contact, animation event "
                                 "callbacks or OnValidate. You must use Destroy instead."));
    // Both components are still attached, so the refusal blocked the destruction as well as
    // logging it.
    EXPECT_NE(m_Floor->GetGameObject().QueryComponent<BoxCollider>(), nullptr);
    EXPECT_NE(m_Ball->QueryComponent<SphereCollider>(), nullptr);
    // A guard flag left raised after the callbacks would go on restricting code that runs outside
    // them.
    EXPECT_EQ(GetMessageGuardFlags(), 0u);
}
