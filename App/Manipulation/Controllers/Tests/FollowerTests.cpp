/*
 * Checks how a follower finds its place beside a segment and how a plain transform follower copies
 * its target. The fixture builds the two segment ends and the object; the segment tests then
 * calibrate, directly or through the scene's start, before they follow. Calibration stores a step,
 * a distance and a direction, and following places the object from these three and the current
 * ends. The expected numbers therefore depend on the sampling and not on the true nearest point.
 */
#include <cmath>

#include "App/Manipulation/Rig/SegmentFollower.h"
#include "App/Manipulation/Controllers/Tests/PartDragTestSupport.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace partdragtest
{
namespace
{
using managed::Ref;
using Manipulation::SegmentFollower;
using Manipulation::TransformFollower;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

class FollowerTest : public PartDragTest
{
protected:
    // Both ends are assigned before a frame can run, so the start message finds them. Calibrating
    // is left to the caller.
    Ref<SegmentFollower> MakeFollower(const Vector3f& a, const Vector3f& b, const Vector3f& object)
    {
        m_Start = &MakeGameObject("Segment Start", nullptr, a);
        m_End = &MakeGameObject("Segment End", nullptr, b);
        m_Object = &MakeGameObject("Follower", nullptr, object);
        Ref<SegmentFollower> follower = AddScriptOf<SegmentFollower>(*m_Object);
        follower->segmentStart = TransformShell(*m_Start);
        follower->segmentEnd = TransformShell(*m_End);
        return follower;
    }
    Vector3 ObjectPosition() { return TransformShell(*m_Object)->get_position(); }

    // These point to the objects of the newest MakeFollower call, so a test that calls it in a
    // loop reads the last set.
    GameObject* m_Start = nullptr;
    GameObject* m_End = nullptr;
    GameObject* m_Object = nullptr;
};

float Accumulated(int steps)
{
    float e = 0.1f;
    for (int i = 0; i < steps; ++i)
        e += 0.1f;
    return e;
}

TEST_F(FollowerTest, CalibrationWalksForwardInTenthsUntilTheDistanceStopsShrinking)
{
    struct Case
    {
        const char* what;
        Vector3f b;
        Vector3f object;
        float step;
        float distance;
        Vector3 direction;
    };
    // Distance and direction can come from different samples. For (0.5, 0.2, 0) the sample at 0.5
    // is 0.2 away and the one at 0.6 is 0.224 away, so the distance stays 0.2 while step and
    // direction come from 0.6. Beside the start, the sample at 0.1 is 1.03 away, more than the
    // length 1 the walk begins with, so it stops at once.
    const Case cases[] = {
        // The first sample is not nearer than the segment's length.
        {"beside the start", {1, 0, 0}, {0.35f, 1, 0}, 0.1f, 1.0f, Vector3::Normalize(Vector3(0.25f, 1.0f, 0.0f))},
        // Nearer up to the fifth sample; the sixth stops the walk.
        {"above the middle", {1, 0, 0}, {0.5f, 0.2f, 0}, Accumulated(5), 0.2f, Vector3::Normalize(Vector3(-0.1f, 0.2f, 0.0f))},
        // A zero segment: every sample is the start, never nearer than 0.
        {"a zero segment", {0, 0, 0}, {0, 0, 2}, 0.1f, 0.0f, Vector3(0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<SegmentFollower> follower = MakeFollower(Vector3f(0, 0, 0), c.b, c.object);
        follower->Calibrate();
        EXPECT_EQ(follower->stepAlongSegment, c.step);
        EXPECT_NEAR(follower->offsetDistance, c.distance, 1e-6f);
        EXPECT_NEAR(follower->offsetDirection.x, c.direction.x, 1e-6f);
        EXPECT_NEAR(follower->offsetDirection.y, c.direction.y, 1e-6f);
        EXPECT_NEAR(follower->offsetDirection.z, c.direction.z, 1e-6f);
    }
}

TEST_F(FollowerTest, TheSceneStartCalibratesAndFollowPlacesOnTheSampledPoint)
{
    Ref<SegmentFollower> follower = MakeFollower(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0.35f, 1, 0));
    Frame();
    EXPECT_EQ(follower->stepAlongSegment, 0.1f);
    EXPECT_EQ(follower->offsetDistance, 1.0f);
    // The sample point is not the object's nearest, so following with the
    // segment unchanged moves the object a little.
    follower->Follow();
    // The direction (0.25, 1, 0) has length 1.0308, so a distance of 1 from the sample at 0.1 ends
    // at x = 0.1 + 0.2425 and y = 0.9701.
    const Vector3 placed = ObjectPosition();
    EXPECT_NEAR(placed.x, 0.3425f, 1e-4f);
    EXPECT_NEAR(placed.y, 0.9701f, 1e-4f);
    EXPECT_EQ(placed.z, 0.0f);
}

TEST_F(FollowerTest, FollowSlidesTheSamplePointAndKeepsTheWorldOffsetDirection)
{
    Ref<SegmentFollower> follower = MakeFollower(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0.5f, 0.2f, 0));
    follower->Calibrate();
    const Vector3 direction = follower->offsetDirection;
    const float distance = follower->offsetDistance;
    const float step = follower->stepAlongSegment;
    // The end swings up: the sample point moves along the new direction,
    // the offset keeps its world direction.
    TransformShell(*m_End)->set_position(Vector3(0, 2, 0));
    // If Follow leaves the rotation alone, its dot product with this copy equals the copy's
    // product with itself.
    const Quaternion rotation = TransformShell(*m_Object)->get_rotation();
    follower->Follow();
    const Vector3 placed = ObjectPosition();
    EXPECT_FLOAT_EQ(placed.x, direction.x * distance);
    // The step is a length, not a share of the segment: with the new length of 2 the sample stays
    // about 0.6 from the start, where a share would put it at 1.2.
    EXPECT_FLOAT_EQ(placed.y, step + direction.y * distance);
    EXPECT_EQ(placed.z, 0.0f);
    EXPECT_EQ(Quaternion::Dot(TransformShell(*m_Object)->get_rotation(), rotation), Quaternion::Dot(rotation, rotation));
}

TEST_F(FollowerTest, AZeroSegmentPlacesTheObjectOnItsStart)
{
    // The stored distance is 0, so the gap of 3 along z is lost. A NaN from dividing by the
    // segment's length would fail the equalities.
    Ref<SegmentFollower> follower = MakeFollower(Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 4));
    follower->Calibrate();
    follower->Follow();
    const Vector3 placed = ObjectPosition();
    EXPECT_EQ(placed.x, 1.0f);
    EXPECT_EQ(placed.y, 1.0f);
    EXPECT_EQ(placed.z, 1.0f);
}

TEST_F(FollowerTest, AMissingAnchorFailsBeforeAnythingIsStoredOrMoved)
{
    Ref<SegmentFollower> follower = MakeFollower(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0.5f, 0.2f, 0));
    follower->segmentEnd = nullptr;
    EXPECT_EQ(RaisedClass([&] { follower->Calibrate(); }), "System.NullReferenceException");
    EXPECT_EQ(follower->stepAlongSegment, 0.0f);
    EXPECT_EQ(follower->offsetDistance, 0.0f);
    // The end is put back so that the start is the one missing anchor when Follow runs.
    follower->segmentEnd = TransformShell(*m_End);
    follower->segmentStart = nullptr;
    EXPECT_EQ(RaisedClass([&] { follower->Follow(); }), "System.NullReferenceException");
    EXPECT_EQ(ObjectPosition().x, 0.5f);
    EXPECT_EQ(ObjectPosition().y, 0.2f);
}

TEST_F(FollowerTest, TransformFollowerTakesTheTargetsWorldRotationAsItsLocalOne)
{
    GameObject& target = MakeGameObject("Target", nullptr, Vector3f(1, 2, 3));
    TransformShell(target)->set_rotation(Quaternion::Euler(0, 90, 0));
    GameObject& parent = MakeGameObject("Parent", nullptr, Vector3f(0, 0, 0));
    // The parent is turned too, so that assigning the target's rotation locally or in world space
    // gives different results.
    TransformShell(parent)->set_rotation(Quaternion::Euler(0, 0, 90));
    GameObject& follower = MakeGameObject("Follower", &parent, Vector3f(0, 0, 0));
    Ref<TransformFollower> script = AddScriptOf<TransformFollower>(follower);
    script->target = TransformShell(target);
    Frame();
    const Vector3 position = TransformShell(follower)->get_position();
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(position.z, 3.0f, 1e-5f);
    const Quaternion local = TransformShell(follower)->get_localRotation();
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped.
    EXPECT_NEAR(std::fabs(Quaternion::Dot(local, Quaternion::Euler(0, 90, 0))), 1.0f, 1e-6f);
    // Its world rotation carries the parent's on top.
    const Quaternion world = TransformShell(follower)->get_rotation();
    EXPECT_NEAR(std::fabs(Quaternion::Dot(world, Quaternion::Euler(0, 0, 90) * Quaternion::Euler(0, 90, 0))), 1.0f, 1e-6f);
}

TEST_F(FollowerTest, TransformFollowerWithoutTargetChangesNothing)
{
    GameObject& follower = MakeGameObject("Follower", nullptr, Vector3f(4, 5, 6));
    // The target stays null, and the update must fail before it writes a position.
    AddScriptOf<TransformFollower>(follower);
    // The engine's message dispatch logs the failure of the update.
    Frame();
    EXPECT_EQ(TransformShell(follower)->get_position().x, 4.0f);
    EXPECT_EQ(TransformShell(follower)->get_position().y, 5.0f);
}
} // namespace
} // namespace partdragtest
