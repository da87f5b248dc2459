#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"

using namespace physics2dtests;

namespace
{
using PoseWriteBack2DTest = Physics2DFixture;

void ExpectRotation(const Quaternionf& actual, const Quaternionf& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
    EXPECT_NEAR(actual.w, expected.w, 1e-5f);
}

Quaternionf AboutZ(float angle)
{
    return Quaternionf(0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle));
}

TEST(ReplaceTwistAngleTest, TheRotationAboutZBecomesTheAngle)
{
    ExpectRotation(PhysicsManager2D::ReplaceTwistAngle(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f), AboutZ(1.0f));
    ExpectRotation(PhysicsManager2D::ReplaceTwistAngle(AboutZ(0.3f), 1.2f), AboutZ(1.2f));
    // The same rotation with all four signs flipped.
    ExpectRotation(PhysicsManager2D::ReplaceTwistAngle(Quaternionf(0.0f, 0.0f, 0.0f, -1.0f), 1.0f), AboutZ(1.0f));
    // A tilt about x stays; only the z rotation is put in front of it.
    const Quaternionf tilt(std::sin(0.25f), 0.0f, 0.0f, std::cos(0.25f));
    ExpectRotation(PhysicsManager2D::ReplaceTwistAngle(tilt, 0.8f), AboutZ(0.8f) * tilt);
}

TEST_F(PoseWriteBack2DTest, SimulatedBodyPoseReachesItsTransformKeepingZ)
{
    GameObject& gameObject = MakeGameObject("Body", Vector3f(0.0f, 0.0f, 4.0f));
    MakeBox("Ground", Vector3f(50.0f, 0.0f, 0.0f));
    Rigidbody2D& rigidbody = Attach(gameObject);
    rigidbody.GetBody()->SetTransform(r2Vec2(2.0f, 3.0f), 0.5f);
    PhysicsManager2D::WriteBackPoses(DefaultScene());
    const Vector3f position = gameObject.GetTransform().GetPosition();
    EXPECT_NEAR(position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(position.y, 3.0f, 1e-5f);
    EXPECT_EQ(position.z, 4.0f);
    ExpectRotation(gameObject.GetTransform().GetRotation(), AboutZ(0.5f));
    EXPECT_EQ(rigidbody.GetOutputPosition(), position);

    rigidbody.SetSimulated(false);
    rigidbody.GetBody()->SetTransform(r2Vec2(7.0f, 3.0f), 0.5f);
    PhysicsManager2D::WriteBackPoses(DefaultScene());
    EXPECT_NEAR(gameObject.GetTransform().GetPosition().x, 2.0f, 1e-5f);
}

TEST_F(PoseWriteBack2DTest, NonFinitePoseEndsAtTheOriginWithAngleZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    GameObject& gameObject = MakeGameObject("Body", Vector3f(1.0f, 1.0f, 0.0f));
    Rigidbody2D& rigidbody = Attach(gameObject);
    rigidbody.GetBody()->SetLinearVelocity(r2Vec2(5.0f, 0.0f));
    rigidbody.GetBody()->SetTransform(r2Vec2(nan, 1.0f), 0.3f);
    PhysicsManager2D::WriteBackPoses(DefaultScene());
    EXPECT_EQ(gameObject.GetTransform().GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    ExpectRotation(gameObject.GetTransform().GetRotation(), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(rigidbody.GetBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(rigidbody.GetBody()->GetAngle(), 0.0f);
}

TEST_F(PoseWriteBack2DTest, KinematicChildFollowsItsTransformOnlyUnderAnAwakeParent)
{
    GameObject& parentObject = MakeGameObject("Parent");
    GameObject& childObject = MakeGameObject("Child", Vector3f(3.0f, 0.0f, 0.0f), &parentObject);
    Rigidbody2D& parent = Attach(parentObject);
    Rigidbody2D& child = Attach(childObject, r2_kinematicBody);
    ASSERT_EQ(child.FindParentRigidbody(), &parent);

    child.GetBody()->SetTransform(r2Vec2(9.0f, 9.0f), 0.0f);
    parent.GetBody()->SetAwake(true);
    PhysicsManager2D::WriteBackPoses(DefaultScene());
    EXPECT_NEAR(child.GetBody()->GetPosition().x, 3.0f, 1e-5f);
    EXPECT_NEAR(child.GetBody()->GetPosition().y, 0.0f, 1e-5f);

    child.GetBody()->SetTransform(r2Vec2(9.0f, 9.0f), 0.0f);
    parent.GetBody()->SetAwake(false);
    child.GetBody()->SetAwake(true);
    PhysicsManager2D::WriteBackPoses(DefaultScene());
    EXPECT_NEAR(childObject.GetTransform().GetPosition().x, 9.0f, 1e-5f);
    EXPECT_NEAR(childObject.GetTransform().GetPosition().y, 9.0f, 1e-5f);
}
} // namespace
