/*
 * Fires rays, sphere and capsule casts and box overlaps at colliders placed in the default physics
 * scene, and checks who is hit, how far away and what the caller's buffers hold afterwards. The
 * tests share one fixture whose manager supplies both the scene handle and the query object, and
 * hits are matched to colliders by instance id. Buffers that must stay untouched are first filled
 * with a byte pattern and then compared byte for byte. The result collectors are also driven
 * directly with hand-made kit touches.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsQuery.h"
#include "Runtime/Dynamics/PhysicsQueryCollectors.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Dynamics/Tests/PhysicsTestSupport.h"

using namespace physicstests;

namespace
{
const Ray kAlongX(Vector3f(-10.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f));

class PhysicsQueryTest : public ColliderFixture
{
protected:
    void SetUp() override
    {
        ColliderFixture::SetUp();
        Rigidbody::InitializeClass();
    }

    PhysicsSceneHandle Scene() const { return m_Manager->GetDefaultPhysicsScene(); }
    const PhysicsQuery& Query() { return m_Manager->GetPhysicsQuery(); }

    BoxCollider& BoxAt(float x, const char* name = "Box") { return MakeCollider<BoxCollider>(name, Vector3f(x, 0.0f, 0.0f)); }

    // The instance id of the closest collider the ray along x finds, 0 for none.
    int32_t ClosestAlongX(int32_t layerMask, QueryTriggerInteraction interaction)
    {
        RaycastHit hit{};
        return Query().Raycast(Scene(), kAlongX, hit, layerMask, interaction, 100.0f) ? hit.collider : 0;
    }
};

// Every byte gets the same value, so a later memcmp shows whether a query wrote to the record.
// Filled(7), for example, makes the collider id 0x07070707.
RaycastHit Filled(uint8_t byte)
{
    RaycastHit hit;
    std::memset(&hit, byte, sizeof(hit));
    return hit;
}
} // namespace

TEST_F(PhysicsQueryTest, TriggersLayersAndBodiesFilterTheHits)
{
    BoxCollider& trigger = BoxAt(0.0f, "Trigger");
    trigger.SetIsTrigger(true);
    // The project setting counts only under kQueryTriggerUseGlobal. The first two cases set it to
    // the opposite of the expected result, so a query that consulted it there would fail.
    struct Case
    {
        QueryTriggerInteraction interaction;
        bool projectSetting;
        bool hit;
    };
    for (const Case& c : {Case{kQueryTriggerCollide, false, true}, Case{kQueryTriggerIgnore, true, false},
                          Case{kQueryTriggerUseGlobal, true, true}, Case{kQueryTriggerUseGlobal, false, false}})
    {
        m_Manager->SetQueriesHitTriggers(c.projectSetting);
        EXPECT_EQ(ClosestAlongX(-1, c.interaction) == trigger.GetInstanceID(), c.hit) << c.interaction << " " << c.projectSetting;
    }
    // The loop ends with the project setting at false, which hides triggers under
    // kQueryTriggerUseGlobal. The collider has to be solid again, or the layer checks below would
    // miss it for that reason.
    trigger.SetIsTrigger(false);

    trigger.GetGameObject().SetLayer(2);
    EXPECT_EQ(ClosestAlongX(kDefaultRaycastLayers, kQueryTriggerUseGlobal), 0) << "the ignore-raycast layer is hidden by default";
    EXPECT_EQ(ClosestAlongX(-1, kQueryTriggerUseGlobal), trigger.GetInstanceID());
    trigger.GetGameObject().SetLayer(0);

    Rigidbody& body = AddTestComponent<Rigidbody>(trigger.GetGameObject());
    body.SetIsKinematic(true);
    body.SetDetectCollisions(false);
    EXPECT_EQ(ClosestAlongX(-1, kQueryTriggerCollide), 0) << "a body that detects no collisions is never hit";
}

TEST_F(PhysicsQueryTest, AnUnknownSceneAnswersNothingAndLogsNothing)
{
    // This box stands in the default scene right on the ray, so a query that fell back to that
    // scene for the unknown handle would report it.
    BoxAt(0.0f);
    LogCapture capture;
    RaycastHit hit = Filled(0xAB);
    const RaycastHit before = hit;
    EXPECT_FALSE(Query().RaycastTest(77, kAlongX, -1, kQueryTriggerUseGlobal, 100.0f));
    EXPECT_FALSE(Query().Raycast(77, kAlongX, hit, -1, kQueryTriggerUseGlobal, 100.0f));
    EXPECT_TRUE(Query().RaycastAll(77, kAlongX, -1, kQueryTriggerUseGlobal, 100.0f).empty());
    EXPECT_EQ(Query().RaycastNonAlloc(77, kAlongX, &hit, 1, -1, kQueryTriggerUseGlobal, 100.0f), 0);
    EXPECT_FALSE(Query().SphereCast(77, kAlongX.origin, kAlongX.direction, hit, -1, kQueryTriggerUseGlobal, 0.5f, 100.0f));
    EXPECT_EQ(std::memcmp(&hit, &before, sizeof(hit)), 0);
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(PhysicsQueryTest, ARayStartingInsideABoxReportsTheNextOne)
{
    BoxAt(0.0f, "Inside");
    BoxCollider& next = BoxAt(5.0f, "Next");
    RaycastHit hit{};
    ASSERT_TRUE(Query().Raycast(Scene(), Ray(Vector3f::zero, Vector3f(1.0f, 0.0f, 0.0f)), hit, -1, kQueryTriggerUseGlobal, 100.0f));
    EXPECT_EQ(hit.collider, next.GetInstanceID());
    // The near face of a unit box centred at x = 5 is at 5 - 0.5 = 4.5. The box around the origin
    // gives no hit, since the ray starts inside it.
    ExpectVectorNear(hit.point, Vector3f(4.5f, 0.0f, 0.0f));
    ExpectVectorNear(hit.normal, Vector3f(-1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_EQ(hit.faceID, -1);
    EXPECT_TRUE(Query().RaycastTest(Scene(), Ray(Vector3f::zero, Vector3f(1.0f, 0.0f, 0.0f)), -1, kQueryTriggerUseGlobal, 100.0f));
}

TEST_F(PhysicsQueryTest, AnInfiniteRayIsTheLargestFloatWhileACastKeepsIt)
{
    BoxAt(1000.0f);
    const float infinity = std::numeric_limits<float>::infinity();
    RaycastHit a{}, b{};
    ASSERT_TRUE(Query().Raycast(Scene(), kAlongX, a, -1, kQueryTriggerUseGlobal, infinity));
    ASSERT_TRUE(Query().Raycast(Scene(), kAlongX, b, -1, kQueryTriggerUseGlobal, 3.4028235e38f));
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    RaycastHit cast{};
    ASSERT_TRUE(Query().SphereCast(Scene(), kAlongX.origin, kAlongX.direction, cast, -1, kQueryTriggerUseGlobal, 0.25f, infinity));
    // The sphere's centre stops at 1000 - 0.5 - 0.25 = 999.25, which is 1009.25 from the ray's
    // origin at x = -10.
    EXPECT_NEAR(cast.distance, 1009.25f, 1e-2f);
}

TEST_F(PhysicsQueryTest, RaycastAllGathersEveryHitInBatches)
{
    for (int i = 0; i < 200; ++i)
        MakeCollider<SphereCollider>("Sphere", Vector3f(float(i) * 2.0f, 0.0f, 0.0f));
    dynamic_array<RaycastHit> hits = Query().RaycastAll(Scene(), kAlongX, -1, kQueryTriggerUseGlobal, 1000.0f);
    ASSERT_EQ(hits.size(), 200u);
    std::vector<int32_t> ids;
    for (const RaycastHit& hit : hits)
    {
        EXPECT_NE(hit.collider, 0);
        EXPECT_EQ(hit.faceID, -1);
        ids.push_back(hit.collider);
    }
    // No order of the hits is assumed. Sorting brings equal ids together, which std::unique needs
    // because it compares neighbours only; it returns the end when there was no duplicate.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "one hit per collider";
}

TEST_F(PhysicsQueryTest, TheCollectorsKeepTheKitsBatches)
{
    // Two batches (128, then 72) grow the results once each, to the exact size.
    RaycastCallback all;
    // Each touch carries its index in u, so a result can be traced to its source: results[150]
    // must come from the second batch, at position 22.
    std::vector<physkit::RaycastHit> touches(200);
    for (size_t i = 0; i < touches.size(); ++i)
    {
        touches[i].u = float(i);
        touches[i].v = 0.5f;
    }
    EXPECT_GE(all.maxNbTouches, 128u);
    EXPECT_TRUE(all.ProcessTouches(touches.data(), 128));
    EXPECT_EQ(all.results.capacity(), 128u);
    EXPECT_TRUE(all.ProcessTouches(touches.data() + 128, 72));
    EXPECT_EQ(all.results.capacity(), 200u);
    ASSERT_EQ(all.results.size(), 200u);
    EXPECT_EQ(all.results[150].uv.x, 150.0f);
    EXPECT_EQ(all.results[150].uv.y, 0.5f);
    EXPECT_EQ(all.results[150].collider, 0) << "a shape without a collider";

    // Capacity 2: a batch that exactly fills it goes on; the next hit stops it.
    RaycastHit out[3] = {Filled(1), Filled(1), Filled(1)};
    RaycastCallbackNonAlloc two(out, 2);
    EXPECT_TRUE(two.ProcessTouches(touches.data(), 2));
    // The buffer is already full, so neither touch 2 nor touch 3 is stored, and false tells the
    // kit to stop. out[1] keeps the u = 1 of the first batch.
    EXPECT_FALSE(two.ProcessTouches(touches.data() + 2, 2));
    EXPECT_EQ(two.count, 2);
    EXPECT_EQ(out[1].uv.x, 1.0f);
    RaycastHit untouched = Filled(1);
    EXPECT_EQ(std::memcmp(&out[2], &untouched, sizeof(RaycastHit)), 0);
}

TEST_F(PhysicsQueryTest, RaycastNonAllocWritesOnlyWhatFits)
{
    for (int i = 0; i < 4; ++i)
        BoxAt(float(i) * 3.0f);
    RaycastHit out[3] = {Filled(7), Filled(7), Filled(7)};
    // Four boxes lie on the ray but two records fit, so the result is the number written, not the
    // number hit. Which two are reported is left open; they only have to differ.
    EXPECT_EQ(Query().RaycastNonAlloc(Scene(), kAlongX, out, 2, -1, kQueryTriggerUseGlobal, 100.0f), 2);
    EXPECT_NE(out[0].collider, out[1].collider);
    EXPECT_NE(out[0].collider, 0x07070707);
    const RaycastHit untouched = Filled(7);
    EXPECT_EQ(std::memcmp(&out[2], &untouched, sizeof(RaycastHit)), 0);
    EXPECT_EQ(Query().RaycastNonAlloc(Scene(), kAlongX, nullptr, 2, -1, kQueryTriggerUseGlobal, 100.0f), 0);
    EXPECT_EQ(Query().RaycastNonAlloc(Scene(), kAlongX, out, 0, -1, kQueryTriggerUseGlobal, 100.0f), 0);
}

TEST_F(PhysicsQueryTest, CastsReportNoUvAndSkipWhatTheyStartIn)
{
    BoxAt(0.0f, "Start");
    BoxCollider& far = BoxAt(6.0f, "Far");
    RaycastHit hit = Filled(3);
    ASSERT_TRUE(Query().SphereCast(Scene(), Vector3f::zero, Vector3f(1.0f, 0.0f, 0.0f), hit, -1, kQueryTriggerUseGlobal, 0.25f, 100.0f));
    EXPECT_EQ(hit.collider, far.GetInstanceID());
    EXPECT_EQ(hit.uv.x, 0.0f);
    EXPECT_EQ(hit.uv.y, 0.0f);
    EXPECT_NEAR(hit.distance, 5.25f, 1e-3f);

    // Refilled, so that the sphere cast's result cannot pass for the capsule's. The capsule lies
    // along z and moves along x, so its front is again 0.25 ahead of its axis and the distance is
    // 6 - 0.5 - 0.25 = 5.25.
    hit = Filled(3);
    ASSERT_TRUE(Query().CapsuleCast(Scene(), Vector3f(0.0f, 0.0f, 0.2f), Vector3f(0.0f, 0.0f, -0.2f), Vector3f(1.0f, 0.0f, 0.0f), hit, -1,
                                    kQueryTriggerUseGlobal, 0.25f, 100.0f));
    EXPECT_EQ(hit.collider, far.GetInstanceID());
    EXPECT_NEAR(hit.distance, 5.25f, 1e-3f);
}

TEST_F(PhysicsQueryTest, ACapsuleAlongMinusXTakesTheHalfTurnAboutZ)
{
    // Turning x onto its exact opposite has no unique axis, so the choice is pinned here: a half
    // turn about z, with z = 1 and w = 0.
    const Quaternionf minusX = CapsuleRotationBetween(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(minusX.x, 0.0f);
    // -0.0f compares equal to 0.0f, so the check above cannot see the sign; signbit does.
    EXPECT_TRUE(std::signbit(minusX.x));
    EXPECT_EQ(minusX.y, 0.0f);
    EXPECT_EQ(minusX.z, 1.0f);
    EXPECT_EQ(minusX.w, 0.0f);
    // Two equal end points give no direction to turn to, and here too the result has a z of 1.
    const Quaternionf same = CapsuleRotationBetween(Vector3f(2.0f, 1.0f, 0.0f), Vector3f(2.0f, 1.0f, 0.0f));
    EXPECT_EQ(same.z, 1.0f);
    // Along +y: x turns onto y.
    const Quaternionf up = CapsuleRotationBetween(Vector3f::zero, Vector3f(0.0f, 2.0f, 0.0f));
    ExpectVectorNear(RotateVectorByQuat(up, Vector3f(1.0f, 0.0f, 0.0f)), Vector3f(0.0f, 1.0f, 0.0f));

    // A capsule of end spheres along x, cast along z, reaches a box at x = +/-1.5 only through its ends.
    BoxCollider& side = MakeCollider<BoxCollider>("Side", Vector3f(1.5f, 0.0f, 5.0f));
    RaycastHit hit{};
    ASSERT_TRUE(Query().CapsuleCast(Scene(), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(-1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), hit, -1,
                                    kQueryTriggerUseGlobal, 0.25f, 100.0f));
    EXPECT_EQ(hit.collider, side.GetInstanceID());
}

namespace
{
struct CollectColliders final : OverlapColliderCallback
{
    void OnCollider(Collider* collider) override { seen.push_back(collider); }
    std::vector<Collider*> seen;
};
} // namespace

TEST_F(PhysicsQueryTest, AnOverlapVisitsEachColliderOnceAndRecordsNothing)
{
    BoxCollider& a = BoxAt(0.0f, "A");
    BoxCollider& b = BoxAt(1.5f, "B");
    BoxAt(20.0f, "Away");
    CollectColliders visited;
    Query().OverlapBoxWithCallback(Scene(), Vector3f(0.75f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), Quaternionf::identity(), -1,
                                   kQueryTriggerUseGlobal, visited);
    ASSERT_EQ(visited.seen.size(), 2u);
    EXPECT_TRUE((visited.seen[0] == &a && visited.seen[1] == &b) || (visited.seen[0] == &b && visited.seen[1] == &a));

    // A kit shape that no collider made reaches the callback with none.
    physkit::RigidStatic* bare = GetKitPhysics()->CreateRigidStatic(physkit::Pose(Vector3f(0.0f, 30.0f, 0.0f)));
    physkit::Material* material = FirstKitMaterial();
    bare->CreateShape(physkit::Geometry::Sphere(0.5f), &material, 1, physkit::kShapeSimulation | physkit::kShapeSceneQuery);
    DefaultKitScene().AddActor(*bare);
    CollectColliders bareVisit;
    Query().OverlapBoxWithCallback(Scene(), Vector3f(0.0f, 30.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), Quaternionf::identity(), -1,
                                   kQueryTriggerUseGlobal, bareVisit);
    EXPECT_EQ(bareVisit.seen, std::vector<Collider*>{nullptr});
    bare->Release();
}

TEST_F(PhysicsQueryTest, AutomaticSyncLetsAQuerySeeAColliderMovedThisFrame)
{
    BoxCollider& box = BoxAt(0.0f);
    box.GetGameObject().GetTransform().SetPosition(Vector3f(0.0f, 50.0f, 0.0f));
    // The move above is still pending here. Syncing must be off before the first query, which
    // would otherwise push the move and miss the box.
    m_Manager->SetAutoSyncTransforms(false);
    EXPECT_EQ(ClosestAlongX(-1, kQueryTriggerUseGlobal), box.GetInstanceID()) << "the shape stays where it was last pushed";
    // Nothing moves between the two queries: the second one picks up the earlier pending move,
    // which takes the box to y = 50 and off the ray.
    m_Manager->SetAutoSyncTransforms(true);
    EXPECT_EQ(ClosestAlongX(-1, kQueryTriggerUseGlobal), 0);
}
