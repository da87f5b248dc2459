/*
 * Checks how the pose and velocity of a 2D body travel between the solver body, the Rigidbody2D
 * and the Transform. WriteBackPoses carries solver poses out to Transforms, SyncTransforms carries
 * Transform changes in to the body, and InterpolatePoses followed by WriteInterpolatedPoses
 * produces poses between or beyond steps. The tests mostly set one side directly to a value the
 * other side does not have, run one of these calls, and read which side won. RecreatedJoint shows
 * whether a pose change also rebuilt the joints. Pending velocities and a change of parent are
 * covered at the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/Physics2DHooks.h"
#include "Modules/Physics2D/Solver/r2RevoluteJoint.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

using namespace physics2dtests;

namespace
{
using PoseWriteBack2DTest = Physics2DFixture;

// Compares component by component, so a quaternion and its negation do not match although they are
// the same rotation. The expected value must therefore carry the sign the code produces.
void ExpectRotation(const Quaternionf& actual, const Quaternionf& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

// The angle is in radians and halved, as a unit quaternion needs: for 0.5 the result has z =
// sin(0.25), about 0.247, and w = cos(0.25), about 0.969.
Quaternionf AboutZ(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
}

// A joint component from the ground to a body whose solver joint carries it,
// counting how often it was made again.
class RecreatedJoint final : public IJoint2D
{
public:
    // The first joint is made here, so created is already 1 when a test starts. An expected count
    // of 2 means that the joint was made again exactly once.
    RecreatedJoint(PhysicsScene2D& scene, Rigidbody2D& rigidbody) : m_Scene(scene), m_Rigidbody(rigidbody) { CreateSolverJoint(); }
    ~RecreatedJoint() override { DestroySolverJoint(true); }
    r2Joint* GetSolverJoint() const override { return m_Joint; }
    Component* GetComponent() const override { return nullptr; }
    GameObject* GetGameObject() const override { return &m_Rigidbody.GetGameObject(); }
    bool GetEnabled() const override { return true; }
    // With infinite limits no finite load can break the joint, so a new joint in a test comes from
    // the pose change alone.
    float GetBreakForce() const override { return std::numeric_limits<float>::infinity(); }
    float GetBreakTorque() const override { return std::numeric_limits<float>::infinity(); }
    void DestroySolverJoint(bool) override
    {
        // The code under test may already have destroyed the joint before the destructor runs, so
        // a second call has to do nothing.
        if (m_Joint != nullptr)
            m_Scene.GetWorld()->DestroyJoint(m_Joint);
        // Cleared so that neither GetSolverJoint nor a later destroy can reach the freed joint.
        m_Joint = nullptr;
    }
    void CreateSolverJoint() override
    {
        r2RevoluteJointDef def;
        def.bodyA = m_Scene.GetGroundBody();
        def.bodyB = m_Rigidbody.GetBody();
        // This component is registered nowhere else, so the pointer on the solver joint is the way
        // from the body's joints back to it. Without it the joint could not be destroyed and
        // created again through IJoint2D.
        def.userData = this;
        m_Joint = m_Scene.GetWorld()->CreateJoint(&def);
        ++created;
    }
    int created = 0;

private:
    PhysicsScene2D& m_Scene;
    Rigidbody2D& m_Rigidbody;
    r2Joint* m_Joint = nullptr;
};

TEST(ReplaceTwistAngleTest, TheRotationAboutZBecomesTheAngle)
{
    // The identity has no rotation about z, so the result is the new angle alone.
    ExpectRotation(PhysicsManager2D::ReplaceTwistAngle(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f), AboutZ(1.0f));
    // The old angle is replaced and not added to: 0.3 with a new angle of 1.2 gives 1.2, not 1.5.
    ExpectRotation(PhysicsManager2D::ReplaceTwistAngle(AboutZ(0.3f), 1.2f), AboutZ(1.2f));
    // The same rotation with all four signs flipped.
    ExpectRotation(PhysicsManager2D::ReplaceTwistAngle(Quaternionf(0.0f, 0.0f, 0.0f, -1.0f), 1.0f), AboutZ(1.0f));
    // A tilt about x stays; only the z rotation is put in front of it.
    const Quaternionf tilt(std::sin(0.25f), 0.0f, 0.0f, std::cos(0.25f));
    // The order of the product matters: the z rotation stands on the left and so is applied after
    // the tilt, about the outer z axis. The tilt is 0.5 radians about x and has no z part to
    // remove.
    ExpectRotation(PhysicsManager2D::ReplaceTwistAngle(tilt, 0.8f), AboutZ(0.8f) * tilt);
}

TEST_F(PoseWriteBack2DTest, SimulatedBodyPoseReachesItsTransformKeepingZ)
{
    GameObject& gameObject = MakeGameObject("Body", Vector3f(0.0f, 0.0f, 4.0f));
    MakeBox("Ground", Vector3f(50.0f, 0.0f, 0.0f));
    Rigidbody2D& rigidbody = Attach(gameObject);
    // Moves only the solver body, as a step would. The Transform still has its old pose until
    // WriteBackPoses runs.
    rigidbody.GetBody()->SetTransform(r2Vec2(2.0f, 3.0f), 0.5f);
    PhysicsManager2D::WriteBackPoses(DefaultScene());
    const Vector3f position = gameObject.GetTransform().GetPosition();
    EXPECT_NEAR(position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(position.y, 3.0f, 1e-5f);
    // Compared exactly, because the solver has no z and the Transform's own value must come
    // through untouched.
    EXPECT_EQ(position.z, 4.0f);
    ExpectRotation(gameObject.GetTransform().GetRotation(), AboutZ(0.5f));
    // The write back also records the written pose as the output pose, including the kept z.
    EXPECT_EQ(rigidbody.GetOutputPosition(), position);

    rigidbody.SetSimulated(false);
    // The body is moved to x = 7 after simulation was switched off, so an x that stays at 2 shows
    // that the write back passed over it.
    rigidbody.GetBody()->SetTransform(r2Vec2(7.0f, 3.0f), 0.5f);
    PhysicsManager2D::WriteBackPoses(DefaultScene());
    EXPECT_NEAR(gameObject.GetTransform().GetPosition().x, 2.0f, 1e-5f);
}

// Only x is made NaN while y and the angle stay finite, yet the whole pose is reset. The body, its
// Transform and its velocity must all end at zero, and the attached joint must be rebuilt to fit
// the new pose.
TEST_F(PoseWriteBack2DTest, NonFinitePoseEndsAtTheOriginWithAngleZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GameObject& gameObject = MakeGameObject("Body", Vector3f(1.0f, 1.0f, 0.0f));
    Rigidbody2D& rigidbody = Attach(gameObject);
    // A velocity other than zero, so that the zero read at the end proves it was cleared.
    rigidbody.GetBody()->SetLinearVelocity(r2Vec2(5.0f, 0.0f));
    RecreatedJoint joint(DefaultScene(), rigidbody);
    rigidbody.GetBody()->SetTransform(r2Vec2(nan, 1.0f), 0.3f);
    PhysicsManager2D::WriteBackPoses(DefaultScene());
    // The joints are made again at the origin.
    EXPECT_EQ(joint.created, 2);
    EXPECT_EQ(gameObject.GetTransform().GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    ExpectRotation(gameObject.GetTransform().GetRotation(), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(rigidbody.GetBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(rigidbody.GetBody()->GetAngle(), 0.0f);
}

// Runs the same child twice with its body at (9, 9) and its Transform elsewhere. Under an awake
// parent the Transform wins and the body moves to it; under a sleeping parent the body wins and
// the Transform is written.
TEST_F(PoseWriteBack2DTest, KinematicChildFollowsItsTransformOnlyUnderAnAwakeParent)
{
    GameObject& parentObject = MakeGameObject("Parent");
    GameObject& childObject = MakeGameObject("Child", Vector3f(3.0f, 0.0f, 0.0f), &parentObject);
    Rigidbody2D& parent = Attach(parentObject);
    Rigidbody2D& child = Attach(childObject, r2_kinematicBody);
    // Both halves depend on the child finding this parent, so the test stops here if it does not.
    ASSERT_EQ(child.FindParentRigidbody(), &parent);

    child.GetBody()->SetTransform(r2Vec2(9.0f, 9.0f), 0.0f);
    child.GetBody()->SetAwake(false);
    // Given a value other than zero so that the reset to 0 can be seen below.
    child.GetBody()->m_SleepTime = 0.3f;
    parent.GetBody()->SetAwake(true);
    PhysicsManager2D::WriteBackPoses(DefaultScene());
    // The parent is still at the origin, so the child's local (3, 0) is also its world position.
    EXPECT_NEAR(child.GetBody()->GetPosition().x, 3.0f, 1e-5f);
    EXPECT_NEAR(child.GetBody()->GetPosition().y, 0.0f, 1e-5f);
    // Taking its transform's pose wakes it.
    EXPECT_TRUE(child.GetBody()->IsAwake());
    EXPECT_EQ(child.GetBody()->m_SleepTime, 0.0f);

    child.GetBody()->SetTransform(r2Vec2(9.0f, 9.0f), 0.0f);
    // Only the parent's sleep state and the child's wakefulness are changed for the second half;
    // the body's pose is the same (9, 9) as before.
    parent.GetBody()->SetAwake(false);
    child.GetBody()->SetAwake(true);
    PhysicsManager2D::WriteBackPoses(DefaultScene());
    EXPECT_NEAR(childObject.GetTransform().GetPosition().x, 9.0f, 1e-5f);
    EXPECT_NEAR(childObject.GetTransform().GetPosition().y, 9.0f, 1e-5f);
}
} // namespace

namespace
{
TEST(InterpolationFraction2DTest, IsHeldBetweenZeroAndOne)
{
    struct Case
    {
        double now;
        float expected;
    };
    for (const Case& c : {Case{0.9, 0.0f}, Case{1.0, 0.0f}, Case{1.01, 0.5f}, Case{1.05, 1.0f}})
    {
        SCOPED_TRACE(c.now);
        EXPECT_NEAR(PhysicsManager2D::InterpolationFraction(c.now, 1.0, 0.02f), c.expected, 1e-4f);
    }
    // A step of zero length has nothing to divide by and must give 0, not infinity or NaN.
    EXPECT_EQ(PhysicsManager2D::InterpolationFraction(2.0, 1.0, 0.0f), 0.0f);
}

class Interpolation2DTest : public Physics2DFixture
{
protected:
    // The box starts at z = 2, so the tests can see that z survives interpolation. The order is
    // flagged as changed after the mode is set, so that the next Simulate takes the new mode into
    // account.
    Rigidbody2D& MakeFallingBody(Rigidbody2D::Interpolation mode)
    {
        BoxCollider2D& box = MakeBox("Falling", Vector3f(0.0f, 0.0f, 2.0f));
        Rigidbody2D& rigidbody = Attach(box.GetGameObject());
        rigidbody.SetInterpolation(mode);
        DefaultScene().SetOrderChanged(true);
        return rigidbody;
    }
};

TEST_F(Interpolation2DTest, InterpolatingBodyIsWrittenBetweenItsLastTwoSteps)
{
    Rigidbody2D& rigidbody = MakeFallingBody(Rigidbody2D::kInterpolate);
    ASSERT_TRUE(m_Manager->Simulate(&DefaultScene(), 0.02f));
    ASSERT_EQ(DefaultScene().GetInterpolationList().size(), 1u);
    EXPECT_EQ(rigidbody.GetInterpolationIndex(), 0);
    // One step gives a current pose only. A second step is needed before there are two poses to
    // blend.
    EXPECT_FALSE(rigidbody.GetPreviousPoseValid());
    ASSERT_TRUE(m_Manager->Simulate(&DefaultScene(), 0.02f));
    ASSERT_TRUE(rigidbody.GetPreviousPoseValid());
    const float previous = rigidbody.GetPreviousPosition().y;
    const float current = rigidbody.GetCurrentPosition().y;
    // If the body had not fallen, both poses would be equal and the blend below would pass with
    // any fraction.
    ASSERT_LT(current, previous);

    // Both arguments describe the same moment, as 0.005 s is a quarter of the 0.02 s step. With a
    // previous y of -0.004 and a current y of -0.012 the result would be 0.25 * -0.012 + 0.75 *
    // -0.004 = -0.006.
    PhysicsManager2D::InterpolatePoses(DefaultScene(), 0.25f, 0.005);
    // InterpolatePoses computes the output pose; this second call puts it on the Transform.
    PhysicsManager2D::WriteInterpolatedPoses(DefaultScene());
    const Vector3f written = rigidbody.GetGameObject().GetTransform().GetPosition();
    EXPECT_NEAR(written.y, 0.25f * current + 0.75f * previous, 1e-6f);
    EXPECT_EQ(written.z, 2.0f);
}

TEST_F(Interpolation2DTest, ExtrapolatingBodyRunsAheadByItsVelocity)
{
    Rigidbody2D& rigidbody = MakeFallingBody(Rigidbody2D::kExtrapolate);
    ASSERT_TRUE(m_Manager->Simulate(&DefaultScene(), 0.02f));
    ASSERT_TRUE(m_Manager->Simulate(&DefaultScene(), 0.02f));
    const float current = rigidbody.GetCurrentPosition().y;
    const float velocity = rigidbody.GetBody()->GetLinearVelocity().y;
    PhysicsManager2D::InterpolatePoses(DefaultScene(), 1.0f, 0.01);
    // The pose runs on from the current one by the elapsed time of 0.01 s, with no use of the
    // previous pose.
    EXPECT_NEAR(rigidbody.GetOutputPosition().y, current + 0.01f * velocity, 1e-6f);
    ExpectRotation(rigidbody.GetOutputRotation(), rigidbody.GetCurrentRotation());

    // Turning at 2 radians a second (pending, so reported first), 0.1 s on
    // it has turned 0.2 about z; moving at the pending (3, 0) it is 0.3
    // further along x.
    rigidbody.SetPendingAngularVelocity(2.0f);
    rigidbody.SetPendingLinearVelocity(Vector2f(3.0f, 0.0f));
    PhysicsManager2D::InterpolatePoses(DefaultScene(), 1.0f, 0.1);
    ExpectRotation(rigidbody.GetOutputRotation(), AboutZ(0.2f) * rigidbody.GetCurrentRotation());
    EXPECT_NEAR(rigidbody.GetOutputPosition().x, rigidbody.GetCurrentPosition().x + 0.3f, 1e-6f);
}

TEST_F(Interpolation2DTest, WithoutInterpolationTheListStaysEmptyAndTheUpdateDoesNothing)
{
    Rigidbody2D& rigidbody = MakeFallingBody(Rigidbody2D::kInterpolateNone);
    ASSERT_TRUE(m_Manager->Simulate(&DefaultScene(), 0.02f));
    ASSERT_TRUE(m_Manager->Simulate(&DefaultScene(), 0.02f));
    EXPECT_TRUE(DefaultScene().GetInterpolationList().empty());
    EXPECT_FALSE(rigidbody.GetPreviousPoseValid());
    // Taken after the steps, so the comparison shows the effect of DynamicUpdate alone.
    const Vector3f before = rigidbody.GetGameObject().GetTransform().GetPosition();
    m_Manager->DynamicUpdate();
    EXPECT_EQ(rigidbody.GetGameObject().GetTransform().GetPosition(), before);
}
} // namespace

namespace
{
using Teleport2DTest = Physics2DFixture;

// The two moves, 0.00005 and 0.001 away from the output pose, lie on either side of the tolerance.
// The small one must leave the body and the previous pose alone; the large one must move the body
// and drop the previous pose, so that nothing is blended from the old place.
TEST_F(Teleport2DTest, InterpolatingBodyTeleportsOnlyPastTheTolerance)
{
    BoxCollider2D& box = MakeBox("Body", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody2D& rigidbody = Attach(box.GetGameObject());
    Transform& transform = box.GetGameObject().GetTransform();
    // Uses up the changes left by creating the object, so that the later syncs see only the moves
    // made by this test.
    m_Manager->SyncTransforms();
    rigidbody.SetInterpolation(Rigidbody2D::kInterpolate);
    rigidbody.SetPreviousPoseValid(true);
    // The Transform is compared with this output pose, so it has to match the Transform before the
    // first small move.
    rigidbody.SetOutputPose(transform.GetPosition(), transform.GetRotation());

    transform.SetPosition(Vector3f(1.00005f, 0.0f, 0.0f));
    m_Manager->SyncTransforms();
    EXPECT_EQ(rigidbody.GetBody()->GetPosition().x, 1.0f);
    EXPECT_TRUE(rigidbody.GetPreviousPoseValid());

    transform.SetPosition(Vector3f(1.001f, 0.0f, 0.0f));
    m_Manager->SyncTransforms();
    EXPECT_NEAR(rigidbody.GetBody()->GetPosition().x, 1.001f, 1e-6f);
    EXPECT_FALSE(rigidbody.GetPreviousPoseValid());
    EXPECT_EQ(rigidbody.GetCurrentPosition(), transform.GetPosition());
}

TEST_F(Teleport2DTest, RotationAloneTeleportsAndScaleAloneDoesNot)
{
    BoxCollider2D& box = MakeBox("Body", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody2D& rigidbody = Attach(box.GetGameObject());
    Transform& transform = box.GetGameObject().GetTransform();
    m_Manager->SyncTransforms();
    // The body is moved away from its Transform, which stays at (1, 0). A body x of 5 then shows
    // that the Transform's position was not taken.
    rigidbody.GetBody()->SetTransform(r2Vec2(5.0f, 5.0f), 0.0f);
    RecreatedJoint joint(DefaultScene(), rigidbody);

    transform.SetLocalScale(Vector3f(2.0f, 2.0f, 1.0f));
    m_Manager->SyncTransforms();
    EXPECT_EQ(rigidbody.GetBody()->GetPosition().x, 5.0f);
    // The scale change alone makes the joints again.
    EXPECT_EQ(joint.created, 2);

    transform.SetRotation(AboutZ(0.5f));
    m_Manager->SyncTransforms();
    EXPECT_NEAR(rigidbody.GetBody()->GetAngle(), 0.5f, 1e-5f);
    // The position did not change: the body keeps its own.
    EXPECT_EQ(rigidbody.GetBody()->GetPosition().x, 5.0f);
}

// Makes two moves that differ only in how the change is marked. The animated one moves the body
// but leaves the previous pose valid, the pending velocity pending and the joint in place; the
// plain one drops the pose, hands the velocity to the body and rebuilds the joint.
TEST_F(Teleport2DTest, AnAnimatedMoveTeleportsButKeepsPoseVelocitiesAndJoints)
{
    BoxCollider2D& box = MakeBox("Body", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody2D& rigidbody = Attach(box.GetGameObject());
    Transform& transform = box.GetGameObject().GetTransform();
    m_Manager->SyncTransforms();
    RecreatedJoint joint(DefaultScene(), rigidbody);
    rigidbody.SetInterpolation(Rigidbody2D::kInterpolate);
    rigidbody.SetPreviousPoseValid(true);
    rigidbody.SetOutputPose(transform.GetPosition(), transform.GetRotation());
    rigidbody.SetPendingLinearVelocity(Vector2f(0.0f, 4.0f));

    // The animation bit is joined with the position bit, so the change still counts as a move but
    // is marked as coming from an animation.
    const uint64_t animation = GetTransformChangeDispatch().GetInterestMask(kTransformChangePosition | kTransformChangeByAnimation);
    transform.SetLocalPositionWithMask(Vector3f(3.0f, 0.0f, 0.0f), animation);
    m_Manager->SyncTransforms();
    EXPECT_NEAR(rigidbody.GetBody()->GetPosition().x, 3.0f, 1e-6f);
    EXPECT_TRUE(rigidbody.GetPreviousPoseValid());
    EXPECT_EQ(rigidbody.GetVelocity(), Vector2f(0.0f, 4.0f));
    // The velocity reported just above is still only pending; the solver body has not received it.
    EXPECT_EQ(rigidbody.GetBody()->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(joint.created, 1);

    // The same move by a script.
    transform.SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    m_Manager->SyncTransforms();
    EXPECT_FALSE(rigidbody.GetPreviousPoseValid());
    EXPECT_EQ(rigidbody.GetBody()->GetLinearVelocity().y, 4.0f);
    EXPECT_EQ(joint.created, 2);
}
} // namespace

namespace
{
using ParentChange2DTest = Physics2DFixture;

// A root object has depth 0 and its child depth 1, so the body must change buckets. All this is
// expected straight after SetParent, with no sync or step in between.
TEST_F(ParentChange2DTest, AParentChangeMovesTheBucketAndForgetsThePreviousPose)
{
    GameObject& parent = MakeGameObject("Parent");
    GameObject& child = MakeGameObject("Child", Vector3f(1.0f, 0.0f, 0.0f));
    Rigidbody2D& rigidbody = Attach(child);
    rigidbody.SetInterpolation(Rigidbody2D::kInterpolate);
    rigidbody.SetPreviousPoseValid(true);
    // Only the child has a Rigidbody2D, so it is alone in the bucket before the move.
    ASSERT_EQ(DefaultScene().GetDepthBucket(0).size(), 1u);
    child.GetTransform().SetParent(&parent.GetTransform());
    EXPECT_FALSE(rigidbody.GetPreviousPoseValid());
    ASSERT_EQ(DefaultScene().GetDepthBucket(1).size(), 1u);
    EXPECT_EQ(DefaultScene().GetDepthBucket(1)[0], &rigidbody);
    EXPECT_TRUE(DefaultScene().IsOrderChanged());
}
} // namespace

namespace
{
using PendingVelocity2DTest = Physics2DFixture;

// Until the write back, the getters return the pending values while the solver body keeps its old
// ones.
TEST_F(PendingVelocity2DTest, PendingVelocitiesAreReportedThenReachTheBodyAtTheWriteBack)
{
    GameObject& gameObject = MakeGameObject("Body");
    Rigidbody2D& rigidbody = Attach(gameObject);
    rigidbody.SetDrag(0.5f, 0.25f);
    rigidbody.SetPendingLinearVelocity(Vector2f(3.0f, 0.0f));
    rigidbody.SetPendingAngularVelocity(1.0f);
    EXPECT_EQ(rigidbody.GetVelocity(), Vector2f(3.0f, 0.0f));
    // The pending value is set in radians per second but read back in degrees: 1 radian is about
    // 57.29578 degrees.
    EXPECT_NEAR(rigidbody.GetAngularVelocity(), 57.29578f, 1e-3f);
    EXPECT_EQ(rigidbody.GetBody()->GetLinearVelocity().x, 0.0f);

    PhysicsManager2D::WriteBackPoses(DefaultScene());
    EXPECT_EQ(rigidbody.GetBody()->GetLinearVelocity().x, 3.0f);
    EXPECT_EQ(rigidbody.GetBody()->GetAngularVelocity(), 1.0f);
    // Drag is checked on the body after the write back too; the first argument of SetDrag is the
    // linear damping and the second the angular.
    EXPECT_EQ(rigidbody.GetBody()->m_LinearDamping, 0.5f);
    EXPECT_EQ(rigidbody.GetBody()->m_AngularDamping, 0.25f);

    // Applied once: a later body velocity is reported as it is.
    rigidbody.GetBody()->SetLinearVelocity(r2Vec2(1.0f, 0.0f));
    EXPECT_EQ(rigidbody.GetVelocity(), Vector2f(1.0f, 0.0f));
}
} // namespace
