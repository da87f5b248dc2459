/*
 * Checks the 2D ray, ray-intersection and point-overlap queries against small box layouts whose
 * answers can be worked out by hand. A test places boxes through the fixture, sets the query
 * switches on the settings, and then calls Cast, Intersect or a query function directly. Cast
 * leaves its hits in m_Hits and Intersect in m_Results, and both return the hit count. The boxes
 * are one unit wide, so a box centred at x 5 is entered at x 4.5, and most expected distances and
 * fractions follow from that.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Tests/Physics2DTestSupport.h"

using namespace physics2dtests;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class Query2DTest : public Physics2DFixture
{
protected:
    // The buffer is refilled with eight blank hits before each cast, so a hit left from an earlier
    // cast cannot satisfy a check. The capacity is passed on as given and must therefore not
    // exceed 8.
    int32_t Cast(const Vector2f& origin, const Vector2f& direction, float distance, const ContactFilter2D& filter = {},
                 int32_t capacity = 8)
    {
        m_Hits.assign(8, RaycastHit2D{});
        return Raycast2D(&DefaultScene(), origin, direction, filter, nullptr, false, m_Hits.data(), capacity, distance);
    }

    // A mask of -1 has all bits set, so no layer is left out. Tests that call this twice read from
    // index 0 again and so rely on the query replacing the old contents of m_Results.
    int32_t Intersect(const Vector3f& origin, const Vector3f& direction, float distance = kInfinity)
    {
        return GetRayIntersection2D(&DefaultScene(), origin, direction, -1, nullptr, m_Results, distance);
    }

    std::vector<RaycastHit2D> m_Hits;
    dynamic_array<RaycastHit2D> m_Results;
};

TEST_F(Query2DTest, RayStartingInsideAColliderReportsItFirstOnlyWithStartInColliders)
{
    BoxCollider2D& inside = MakeBox("Inside");
    BoxCollider2D& ahead = MakeBox("Ahead", Vector3f(5.0f, 0.0f, 0.0f));

    m_Settings->SetQueriesStartInColliders(true);
    ASSERT_EQ(Cast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f), 2);
    EXPECT_EQ(m_Hits[0].collider, inside.GetInstanceID());
    EXPECT_EQ(m_Hits[0].fraction, 0.0f);
    EXPECT_EQ(m_Hits[0].distance, 0.0f);
    EXPECT_EQ(m_Hits[0].point, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(m_Hits[0].centroid, Vector2f(0.0f, 0.0f));
    // A ray that starts inside has crossed no face, so the reported normal is the ray's direction
    // turned around.
    EXPECT_EQ(m_Hits[0].normal, Vector2f(-1.0f, 0.0f));
    EXPECT_EQ(m_Hits[1].collider, ahead.GetInstanceID());
    // The near face of the box at x 5 is at 4.5, and 4.5 of a ray length of 10 gives 0.45.
    EXPECT_NEAR(m_Hits[1].fraction, 0.45f, 1e-5f);
    EXPECT_NEAR(m_Hits[1].distance, 4.5f, 1e-4f);

    m_Settings->SetQueriesStartInColliders(false);
    ASSERT_EQ(Cast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f), 1);
    EXPECT_EQ(m_Hits[0].collider, ahead.GetInstanceID());
}

TEST_F(Query2DTest, RayOfInfiniteDistanceReportsTheDistanceTravelledAsFraction)
{
    BoxCollider2D& box = MakeBox("Box", Vector3f(5.5f, 0.0f, 0.0f));
    m_Settings->SetQueriesStartInColliders(false);
    // The direction has length 2, yet the face at x 5 is reported at distance 5, so the
    // direction's length does not scale the result. With an infinite length there is nothing to
    // divide by, and the fraction equals the distance.
    ASSERT_EQ(Cast(Vector2f(0.0f, 0.0f), Vector2f(2.0f, 0.0f), kInfinity), 1);
    EXPECT_EQ(m_Hits[0].collider, box.GetInstanceID());
    EXPECT_NEAR(m_Hits[0].fraction, 5.0f, 1e-3f);
    EXPECT_NEAR(m_Hits[0].distance, 5.0f, 1e-3f);
    EXPECT_NEAR(m_Hits[0].point.x, 5.0f, 1e-4f);
    EXPECT_EQ(m_Hits[0].normal, Vector2f(-1.0f, 0.0f));
}

TEST_F(Query2DTest, ZeroLengthRayAnswersOnlyTheCollidersHoldingTheOrigin)
{
    BoxCollider2D& box = MakeBox("Box");
    MakeBox("Away", Vector3f(3.0f, 0.0f, 0.0f));
    m_Settings->SetQueriesStartInColliders(true);
    // The origin at x 0.2 lies within the half width of 0.5. Although a direction is passed, a ray
    // without length has no way of travel to turn around, so the normal is zero.
    ASSERT_EQ(Cast(Vector2f(0.2f, 0.0f), Vector2f(1.0f, 0.0f), 0.0f), 1);
    EXPECT_EQ(m_Hits[0].collider, box.GetInstanceID());
    EXPECT_EQ(m_Hits[0].normal, Vector2f(0.0f, 0.0f));
    m_Settings->SetQueriesStartInColliders(false);
    EXPECT_EQ(Cast(Vector2f(0.2f, 0.0f), Vector2f(1.0f, 0.0f), 0.0f), 0);
}

TEST_F(Query2DTest, TriggerIsHitOnlyWhenTheFilterAndTheSettingsBothAllowIt)
{
    BoxCollider2D& trigger = MakeBox("Trigger", Vector3f(3.0f, 0.0f, 0.0f));
    trigger.SetIsTrigger(true);
    // The shapes are rebuilt after the flag changes, so that the casts meet fixtures made with it
    // set.
    trigger.RecreateShapes(nullptr);
    m_Settings->SetQueriesStartInColliders(false);
    struct Case
    {
        bool useTriggers;
        bool queriesHitTriggers;
        int32_t hits;
    };
    for (const Case& c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, true, 0}, Case{false, false, 0}})
    {
        SCOPED_TRACE(testing::Message() << c.useTriggers << " " << c.queriesHitTriggers);
        m_Settings->SetQueriesHitTriggers(c.queriesHitTriggers);
        ContactFilter2D filter;
        filter.useTriggers = c.useTriggers;
        EXPECT_EQ(Cast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, filter), c.hits);
    }
}

TEST_F(Query2DTest, DepthFilterKeepsTheRangeInclusivelyOrItsOutside)
{
    struct Case
    {
        float z;
        bool outside;
        int32_t hits;
    };
    // The depths 0 and 10 lie on the bounds: they pass the plain filter and fail the outside one,
    // while 10.5 does the opposite. No depth passes both ways.
    const Case cases[] = {{0.0f, false, 1}, {10.0f, false, 1}, {10.5f, false, 0}, {0.0f, true, 0}, {10.0f, true, 0}, {10.5f, true, 1}};
    BoxCollider2D& box = MakeBox("Box", Vector3f(3.0f, 0.0f, 0.0f));
    m_Settings->SetQueriesStartInColliders(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "z " << c.z << " outside " << c.outside);
        // The cast below has to see the new depth without a SyncTransforms call in between.
        box.GetGameObject().GetTransform().SetLocalPosition(Vector3f(3.0f, 0.0f, c.z));
        ContactFilter2D filter;
        filter.useDepth = true;
        filter.useOutsideDepth = c.outside;
        // The bounds are given in reverse on purpose: the filter must put them in order and use
        // the range from 0 to 10.
        filter.minDepth = 10.0f;
        filter.maxDepth = 0.0f;
        EXPECT_EQ(Cast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f, filter), c.hits);
    }
}

TEST_F(Query2DTest, NormalAngleFilterWrapsNegativeAngles)
{
    MakeBox("Box");
    m_Settings->SetQueriesStartInColliders(false);
    struct Case
    {
        Vector2f origin;
        Vector2f direction;
        float minAngle;
        float maxAngle;
        bool outside;
        int32_t hits;
    };
    // The ray coming up from below meets the underside, whose angle of -90 wraps to just under 270
    // and not to 270 itself. That is why the narrow range ending at 269.99995 holds it and the
    // range starting at 270 does not.
    const Case cases[] = {
        {{0.0f, 3.0f}, {0.0f, -1.0f}, 80.0f, 100.0f, false, 1}, // normal (0, 1): 90
        {{3.0f, 0.0f}, {-1.0f, 0.0f}, 80.0f, 100.0f, false, 0}, // normal (1, 0): 0
        {{3.0f, 0.0f}, {-1.0f, 0.0f}, 80.0f, 100.0f, true, 1},
        {{0.0f, -3.0f}, {0.0f, 1.0f}, 269.99f, 269.99995f, false, 1}, // normal (0, -1): 269.9999
        {{0.0f, -3.0f}, {0.0f, 1.0f}, 270.0f, 300.0f, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.minAngle << ".." << c.maxAngle << " from " << c.origin.x << "," << c.origin.y);
        ContactFilter2D filter;
        filter.useNormalAngle = true;
        filter.useOutsideNormalAngle = c.outside;
        filter.minNormalAngle = c.minAngle;
        filter.maxNormalAngle = c.maxAngle;
        EXPECT_EQ(Cast(c.origin, c.direction, 10.0f, filter), c.hits);
    }
}

TEST(ContactFilter2DTest, NormalizeMapsNonFiniteValuesToTheFullRanges)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float minDepth, maxDepth, minAngle, maxAngle;
        float wantMinDepth, wantMaxDepth, wantMinAngle, wantMaxAngle;
    };
    // Infinite depths given in reverse still end as the lowest and highest finite float, and NaN
    // angles as the full range. Depths 5 and 1 are swapped. Angles of -5 are clamped to 0, while
    // 400 and 90 come out as 90 and the maximum, so both clamping and ordering are covered.
    const Case cases[] = {
        {kInfinity, -kInfinity, nan, nan, -3.4028235e38f, 3.4028235e38f, 0.0f, kMaxNormalAngle2D},
        {5.0f, 1.0f, kInfinity, -kInfinity, 1.0f, 5.0f, 0.0f, kMaxNormalAngle2D},
        {0.0f, 0.0f, -5.0f, -5.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.0f, 0.0f, 400.0f, 90.0f, 0.0f, 0.0f, 90.0f, kMaxNormalAngle2D},
    };
    for (const Case& c : cases)
    {
        ContactFilter2D filter;
        filter.minDepth = c.minDepth;
        filter.maxDepth = c.maxDepth;
        filter.minNormalAngle = c.minAngle;
        filter.maxNormalAngle = c.maxAngle;
        filter.Normalize();
        EXPECT_EQ(filter.minDepth, c.wantMinDepth);
        EXPECT_EQ(filter.maxDepth, c.wantMaxDepth);
        EXPECT_EQ(filter.minNormalAngle, c.wantMinAngle);
        EXPECT_EQ(filter.maxNormalAngle, c.wantMaxAngle);
    }
}

TEST_F(Query2DTest, TwoFixturesOfOneColliderGiveOneHitWithTheSmallerFraction)
{
    // The shapes are built while the component is being added, so the statics are set just before
    // that and put back right after it for later tests. Nothing here moves the collider, so it
    // keeps its two boxes.
    TestManyBoxCollider2D::boxCount = 2;
    TestManyBoxCollider2D::boxSpacing = 3.0f;
    GameObject& gameObject = MakeGameObject("Many", Vector3f(2.0f, 0.0f, 0.0f));
    TestManyBoxCollider2D& many = AddTestComponent<TestManyBoxCollider2D>(gameObject);
    TestManyBoxCollider2D::boxCount = 33;
    TestManyBoxCollider2D::boxSpacing = 0.0f;
    ASSERT_EQ(many.GetFixtures().size(), 2u);
    m_Settings->SetQueriesStartInColliders(false);
    // The boxes are centred at x 2 and x 5 and are entered at 1.5 and 4.5. The ray of length 10
    // crosses both, at fractions 0.15 and 0.45, and the collider is listed once with 0.15.
    ASSERT_EQ(Cast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), 10.0f), 1);
    EXPECT_EQ(m_Hits[0].collider, many.GetInstanceID());
    EXPECT_NEAR(m_Hits[0].fraction, 0.15f, 1e-5f);
}

TEST_F(Query2DTest, RayIntersectionOrdersThePlanesAlongTheRay)
{
    BoxCollider2D& near = MakeBox("Near");
    BoxCollider2D& far = MakeBox("Far", Vector3f(0.0f, 0.0f, 5.0f));

    // From z -10 the planes at z 0 and z 5 are 10 and 15 away. Seen from z 10 below, the far plane
    // comes first, at 5 of 20, hence the fraction of 0.25.
    ASSERT_EQ(Intersect(Vector3f(0.1f, 0.1f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f)), 2);
    EXPECT_EQ(m_Results[0].collider, near.GetInstanceID());
    EXPECT_EQ(m_Results[1].collider, far.GetInstanceID());
    EXPECT_NEAR(m_Results[0].distance, 10.0f, 1e-4f);
    EXPECT_NEAR(m_Results[1].distance, 15.0f, 1e-4f);
    EXPECT_EQ(m_Results[0].point, Vector2f(0.1f, 0.1f));

    ASSERT_EQ(Intersect(Vector3f(0.1f, 0.1f, 10.0f), Vector3f(0.0f, 0.0f, -1.0f), 20.0f), 2);
    EXPECT_EQ(m_Results[0].collider, far.GetInstanceID());
    EXPECT_EQ(m_Results[1].collider, near.GetInstanceID());
    EXPECT_NEAR(m_Results[0].fraction, 0.25f, 1e-5f);

    // Too short to reach the far plane.
    EXPECT_EQ(Intersect(Vector3f(0.1f, 0.1f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f), 12.0f), 1);
    // This ray runs along x within the plane at z 0 and points straight at a box. With no movement
    // in z it pierces no plane, so it finds nothing.
    EXPECT_EQ(Intersect(Vector3f(-5.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)), 0);
}

TEST_F(Query2DTest, SlantedRayIntersectionMeetsTheColliderWhereItPiercesItsPlane)
{
    BoxCollider2D& box = MakeBox("Box", Vector3f(2.0f, 0.0f, 0.0f));
    MakeBox("Missed", Vector3f(0.0f, 0.0f, 0.0f)).GetGameObject().GetTransform().SetLocalPosition(Vector3f(0.0f, 0.0f, 5.0f));
    // The ray moves equally in x and z: it reaches z 0 at x 2, inside the first box, and z 5 at x
    // 7, far from the second box at x 0.
    ASSERT_EQ(Intersect(Vector3f(0.0f, 0.0f, -2.0f), Vector3f(1.0f, 0.0f, 1.0f)), 1);
    EXPECT_EQ(m_Results[0].collider, box.GetInstanceID());
    EXPECT_NEAR(m_Results[0].point.x, 2.0f, 1e-4f);

    RaycastHit2D hit{};
    Ray ray(Vector3f(0.0f, 0.0f, -2.0f), Normalize(Vector3f(1.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(m_Manager->GetRayIntersection(m_Manager->GetDefaultScene(), ray, -1, hit, kInfinity));
    EXPECT_EQ(hit.collider, box.GetInstanceID());
    // This object carries no collider, so it cannot be the answer to the raycast that is started
    // from it.
    GameObject& origin = MakeGameObject("Camera");
    EXPECT_EQ(m_Manager->Raycast(origin, ray, kInfinity, -1), &box.GetGameObject());
    // A mask of 0 selects no layer, so the same ray now finds no object.
    EXPECT_EQ(m_Manager->Raycast(origin, ray, kInfinity, 0), nullptr);
}

TEST_F(Query2DTest, PointOverlapListsCollidersByDepth)
{
    BoxCollider2D& high = MakeBox("High", Vector3f(0.0f, 0.0f, 2.0f));
    BoxCollider2D& low = MakeBox("Low", Vector3f(0.0f, 0.0f, -1.0f));
    MakeBox("Away", Vector3f(4.0f, 0.0f, 0.0f));
    dynamic_array<Collider2D*> colliders;
    // The box at z 2 was made first but is listed second, so the order comes from the depth and
    // not from creation.
    ASSERT_EQ(OverlapPoint2D(&DefaultScene(), Vector2f(0.25f, 0.0f), ContactFilter2D{}, nullptr, colliders), 2);
    EXPECT_EQ(colliders[0], &low);
    EXPECT_EQ(colliders[1], &high);
    colliders.clear();
    // Passing the low box as the collider to ignore leaves the high one as the single answer.
    EXPECT_EQ(OverlapPoint2D(&DefaultScene(), Vector2f(0.25f, 0.0f), ContactFilter2D{}, &low, colliders), 1);
}

TEST_F(Query2DTest, NullOrEmptyScenesAndNoCapacityAnswerNothing)
{
    RaycastHit2D hit{};
    dynamic_array<Collider2D*> colliders;
    EXPECT_EQ(Raycast2D(nullptr, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), {}, nullptr, true, &hit, 1, 10.0f), 0);
    // The default scene has a world but no collider yet, so this covers an empty scene, whereas
    // the call above covers a null one.
    EXPECT_EQ(Raycast2D(&DefaultScene(), Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), {}, nullptr, true, &hit, 1, 10.0f), 0);
    EXPECT_EQ(OverlapPoint2D(&DefaultScene(), Vector2f(0.0f, 0.0f), {}, nullptr, colliders), 0);
    EXPECT_EQ(Intersect(Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f)), 0);
    MakeBox("Box");
    // The box holds the origin and starting inside is allowed, so there is something to hit; the
    // answer is 0 because the capacity is 0.
    EXPECT_EQ(Raycast2D(&DefaultScene(), Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), {}, nullptr, true, &hit, 0, 10.0f), 0);
    EXPECT_EQ(
        GetRayIntersectionCapped(&DefaultScene(), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f), -1, nullptr, &hit, 0, 10.0f), 0);
    // No scene has this handle. The handle-based functions treat that like a missing scene and
    // give a count of 0, a hit with collider id 0 or an empty list.
    EXPECT_EQ(GetRayIntersectionNonAlloc(12345, Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f), -1, &hit, 1, 10.0f), 0);
    EXPECT_EQ(Raycast2DSingle(12345, Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), {}, 10.0f).collider, 0);
    EXPECT_TRUE(GetRayIntersectionAll(12345, Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 0.0f, 1.0f), -1, 10.0f).empty());
}

TEST_F(Query2DTest, NonFiniteRayEndsBecomeTheLongRay)
{
    BoxCollider2D& box = MakeBox("Box", Vector3f(50.0f, 0.0f, 0.0f));
    m_Settings->SetQueriesStartInColliders(false);
    // NaN is no usable length, and 3.0e38 is still finite but its square overflows a float. Both
    // must act as a very long ray that meets the face of the box at 49.5; the tolerance is wider
    // for that length.
    for (float distance : {std::numeric_limits<float>::quiet_NaN(), 3.0e38f})
    {
        SCOPED_TRACE(distance);
        ASSERT_EQ(Cast(Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), distance), 1);
        EXPECT_EQ(m_Hits[0].collider, box.GetInstanceID());
        EXPECT_NEAR(m_Hits[0].distance, 49.5f, 1e-2f);
    }
}
} // namespace
