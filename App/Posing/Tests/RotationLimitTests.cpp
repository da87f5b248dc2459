/*
 * Tests the four rotation limits (angle, hinge, polygon, spline) through GetLimitedRotation and,
 * for the angle kind, through Apply and the script component's LateUpdate. Each limit sits on a
 * bone of its own whose local rotation is set first, because a limit takes its rest pose from the
 * bone when it is first used. Expected results are mostly stated as a swing of the main axis or as
 * an angle between two rotations, so they hold whatever the sign of the quaternion.
 */
#include <cmath>
#include <string>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/IkLogTesting.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/AngleRotationLimit.h"
#include "App/Posing/Limits/HingeRotationLimit.h"
#include "App/Posing/Limits/PolygonRotationLimit.h"
#include "App/Posing/Limits/SplineRotationLimit.h"
#include "App/Posing/Tests/PosingTestSupport.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"

namespace posingtest
{
namespace
{
using Posing::AngleRotationLimit;
using Posing::HingeRotationLimit;
using Posing::PolygonRotationLimit;
using Posing::RotationLimitBase;
using Posing::SplineRotationLimit;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// Stricter than asking for the same rotation: q and -q turn alike but count as different here.
// That is how a test tells a returned argument from a recomputed result.
bool SameBits(Quaternion a, Quaternion b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

bool Finite(Quaternion q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Degrees the rotation swings the axis away from itself.
float SwingOf(Quaternion q, Vector3 axis)
{
    // A twist about the axis itself leaves the axis where it is and so adds nothing to this angle.
    return Vector3::Angle(axis, q * axis);
}

class RotationLimitTest : public PosingTest
{
protected:
    // The bone is given its rest rotation before the limit is added, so that a later capture of
    // the pose finds it. Each call makes a new bone, and m_Behaviour then belongs to the latest
    // limit only.
    template <class T> managed::Ref<T> MakeLimit(Quaternion rest = Quaternion::get_identity())
    {
        GameObject& bone = MakeGameObject("Bone");
        bone.GetTransform().SetLocalRotation(Quaternionf(rest.x, rest.y, rest.z, rest.w));
        m_Behaviour = nullptr;
        managed::Ref<T> limit = AddKitComponent<T>(bone);
        m_Behaviour = bone.QueryComponent<MonoBehaviour>();
        return limit;
    }
    Quaternion Limited(RotationLimitBase& limit, Quaternion local, bool* changedOut = nullptr)
    {
        // The limit works on this local flag, which is copied out whatever its value. A caller may
        // therefore start its own flag at the wrong value to see that it gets written.
        bool changed = false;
        const Quaternion result = limit.GetLimitedRotation(local, changed);
        if (changedOut != nullptr)
            *changedOut = changed;
        return result;
    }

    MonoBehaviour* m_Behaviour = nullptr;
};

TEST_F(RotationLimitTest, ARotationInsideTheRangeComesBackAsTheArgumentItself)
{
    const Quaternion rest = Quaternion::AngleAxis(20, {0, 1, 0});
    managed::Ref<AngleRotationLimit> limit = MakeLimit<AngleRotationLimit>(rest);
    // The offset is multiplied on the right because the limit measures from the rest pose: this is
    // 30 degrees away from rest, inside the default cone of 45.
    const Quaternion inside = rest * Quaternion::AngleAxis(30, {1, 0, 0});
    bool changed = true;
    EXPECT_TRUE(SameBits(Limited(*limit, inside, &changed), inside));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(limit->isSetUp);

    // Just beyond the cone, the limited result differs within the dot
    // tolerance only: still unchanged, the argument returned.
    const Quaternion barelyOutside = rest * Quaternion::AngleAxis(45.1f, {1, 0, 0});
    EXPECT_TRUE(SameBits(Limited(*limit, barelyOutside, &changed), barelyOutside));
    EXPECT_FALSE(changed);

    const Quaternion outside = rest * Quaternion::AngleAxis(60, {1, 0, 0});
    const Quaternion result = Limited(*limit, outside, &changed);
    EXPECT_TRUE(changed);
    // Taking the rest rotation off leaves the offset alone, whose swing has been cut from 60 to 45
    // degrees.
    EXPECT_NEAR(SwingOf(Quaternion::Inverse(rest) * result, {0, 0, 1}), 45.0f, 0.01f);
}

TEST_F(RotationLimitTest, ApplyAndTheFrameEntryWriteTheBonesRotation)
{
    managed::Ref<AngleRotationLimit> limit = MakeLimit<AngleRotationLimit>();
    managed::Ref<VeltoEngine::Transform> bone = Posing::TransformOf(limit.Get());
    EXPECT_FALSE(limit->Apply()); // set up at the identity rest pose
    const Quaternion inside = Quaternion::AngleAxis(30, {1, 0, 0});
    bone->set_localRotation(inside);
    EXPECT_FALSE(limit->Apply());
    EXPECT_TRUE(SameBits(bone->get_localRotation(), inside));

    bone->set_localRotation(Quaternion::AngleAxis(80, {1, 0, 0}));
    // The frame path has to clamp by itself: 80 degrees become 45 with no call to Apply. The Apply
    // afterwards then finds nothing left to change and answers false.
    m_Behaviour->LateUpdate();
    EXPECT_NEAR(SwingOf(bone->get_localRotation(), {0, 0, 1}), 45.0f, 0.01f);
    EXPECT_TRUE(limit->Apply() == false);
}

TEST_F(RotationLimitTest, DisableOnAnUnusedLimitCapturesThePoseFirst)
{
    const Quaternion pose = Quaternion::AngleAxis(33, {0, 1, 0});
    managed::Ref<HingeRotationLimit> limit = MakeLimit<HingeRotationLimit>(pose);
    EXPECT_FALSE(limit->isSetUp);
    // Disabling has to capture the pose of a limit that has never run, since its rest rotation
    // would otherwise not be the bone's 33 degrees.
    limit->Disable();
    EXPECT_TRUE(limit->isSetUp);
    EXPECT_FALSE(limit->get_enabled());
    EXPECT_TRUE(limit->restLocalRotation == pose);
}

TEST_F(RotationLimitTest, ClampTwistAndKeepTwistOnly)
{
    const Vector3 axis(0, 0, 1), side(0, 1, 0);
    // Twists by 70 degrees about the main axis first and then swings by 20 about X, so each part
    // can be checked on its own.
    const Quaternion twisted = Quaternion::AngleAxis(20, {1, 0, 0}) * Quaternion::AngleAxis(70, axis);
    // A limit of 180 or more can cut nothing, so the argument itself is returned, also for 500. At
    // the other end a negative limit acts as 0.
    EXPECT_TRUE(SameBits(RotationLimitBase::ClampTwist(twisted, axis, side, 180), twisted));
    EXPECT_TRUE(SameBits(RotationLimitBase::ClampTwist(twisted, axis, side, 500), twisted));
    const Quaternion untwisted = RotationLimitBase::ClampTwist(twisted, axis, side, 0);
    EXPECT_TRUE(RotationLimitBase::ClampTwist(twisted, axis, side, -10) == untwisted);
    // The untwisted rotation keeps the swing and carries the side axis along
    // the shortest way.
    EXPECT_NEAR(SwingOf(untwisted, axis), 20.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(untwisted, Quaternion::AngleAxis(20, {1, 0, 0})), 0.0f, 0.05f);
    // Of the 70 degrees of twist 30 remain, so the result lies 30 degrees from the untwisted
    // rotation.
    EXPECT_NEAR(Quaternion::Angle(RotationLimitBase::ClampTwist(twisted, axis, side, 30), untwisted), 30.0f, 0.05f);

    const Quaternion pureTwist = Quaternion::AngleAxis(65, axis);
    // A rotation that is nothing but twist about the axis has no swing to remove and has to
    // survive as it is.
    const Quaternion kept = RotationLimitBase::KeepTwistOnly(pureTwist, axis);
    EXPECT_NEAR(kept.x, pureTwist.x, 1e-5f);
    EXPECT_NEAR(kept.y, pureTwist.y, 1e-5f);
    EXPECT_NEAR(kept.z, pureTwist.z, 1e-5f);
    EXPECT_NEAR(kept.w, pureTwist.w, 1e-5f);
    // The parts along Z drop out, which leaves +X and -Y at 90 degrees to each other.
    EXPECT_NEAR(RotationLimitBase::AngleInPlane({1, 0, 5}, {0, -1, -3}, {0, 0, 1}), 90.0f, 1e-3f);
}

TEST_F(RotationLimitTest, AngleLimitsSwingInItsPlaneAndTwistWhenAsked)
{
    managed::Ref<AngleRotationLimit> limit = MakeLimit<AngleRotationLimit>();
    // A slanted axis shows that the swing stays in its own plane: 60 degrees become 45 about the
    // same axis, not a clamp on X and Y separately.
    const Vector3 swingAxis = Vector3::Normalize({1, 2, 0});
    const Quaternion swung = Limited(*limit, Quaternion::AngleAxis(60, swingAxis));
    EXPECT_NEAR(SwingOf(swung, {0, 0, 1}), 45.0f, 0.01f);
    EXPECT_NEAR(Quaternion::Angle(swung, Quaternion::AngleAxis(45, swingAxis)), 0.0f, 0.05f);

    const Quaternion twist = Quaternion::AngleAxis(90, {0, 0, 1});
    // With the default maximum a twist of 90 passes untouched; once the maximum is 20, a twist of
    // 50 is cut to 20.
    EXPECT_TRUE(SameBits(Limited(*limit, twist), twist));
    limit->maxTwistAngle = 20;
    EXPECT_NEAR(Quaternion::Angle(Limited(*limit, Quaternion::AngleAxis(50, {0, 0, 1})), Quaternion::AngleAxis(20, {0, 0, 1})), 0.0f,
                0.05f);
}

TEST_F(RotationLimitTest, HingeFollowsStepsUpToItsBounds)
{
    managed::Ref<HingeRotationLimit> limit = MakeLimit<HingeRotationLimit>();
    // Each call adds the turn since the last result to hingeAngle. The final step from 90 to 120
    // stops at the default upper bound of 90.
    const float expected[] = {30, 60, 90, 90};
    int i = 0;
    for (float angle : {30.0f, 60.0f, 90.0f, 120.0f})
    {
        const Quaternion result = Limited(*limit, Quaternion::AngleAxis(angle, {0, 0, 1}));
        EXPECT_NEAR(limit->hingeAngle, expected[i], 0.01f) << angle;
        EXPECT_NEAR(Quaternion::Angle(result, Quaternion::AngleAxis(expected[i], {0, 0, 1})), 0.0f, 0.05f);
        ++i;
    }
    // From 90 the hinge first goes back to -10 and is then asked for -60, where the default lower
    // bound stops it at -45. Both steps stay below half a turn.
    for (float angle : {-10.0f, -60.0f})
        Limited(*limit, Quaternion::AngleAxis(angle, {0, 0, 1}));
    EXPECT_NEAR(limit->hingeAngle, -45.0f, 0.01f);

    managed::Ref<HingeRotationLimit> swingOnly = MakeLimit<HingeRotationLimit>();
    // A turn about X holds nothing about the hinge axis Z, so all of it is removed.
    EXPECT_NEAR(Quaternion::Angle(Limited(*swingOnly, Quaternion::AngleAxis(40, {1, 0, 0})), Quaternion::get_identity()), 0.0f, 0.05f);

    managed::Ref<HingeRotationLimit> creeping = MakeLimit<HingeRotationLimit>();
    // Each step is measured from the last result, which a lost step leaves
    // where it was.
    for (int step = 1; step <= 20; ++step)
        Limited(*creeping, Quaternion::AngleAxis(0.15f, {0, 0, 1}));
    // The same 0.15 degrees is asked for 20 times and never sums up to 3, because the last result
    // is still at 0 each time.
    EXPECT_EQ(creeping->hingeAngle, 0.0f);

    managed::Ref<HingeRotationLimit> locked = MakeLimit<HingeRotationLimit>();
    // Equal bounds of 0 lock the hinge, and any turn about its axis comes back as the identity.
    locked->minAngle = 0;
    locked->maxAngle = 0;
    const Quaternion identity = Limited(*locked, Quaternion::AngleAxis(50, {0, 0, 1}));
    EXPECT_TRUE(identity == Quaternion::get_identity());

    managed::Ref<HingeRotationLimit> free = MakeLimit<HingeRotationLimit>();
    free->limitsEnabled = false;
    // 150 degrees lies beyond the default bound of 90, so it can only pass because the limits are
    // switched off.
    const Quaternion twist = Quaternion::AngleAxis(150, {0, 0, 1});
    EXPECT_NEAR(Quaternion::Angle(Limited(*free, twist), twist), 0.0f, 0.05f);
}

TEST_F(RotationLimitTest, PolygonKeepsTheSwingInsideItsEdges)
{
    managed::Ref<PolygonRotationLimit> limit = MakeLimit<PolygonRotationLimit>();
    // The sectors are built on demand, so a new limit has none until it first limits a rotation.
    // The default points then give four.
    EXPECT_EQ(limit->sectors->GetLength(), 0);
    const Quaternion small = Quaternion::AngleAxis(30, {0, 1, 0}); // toward +X
    EXPECT_TRUE(SameBits(Limited(*limit, small), small));
    ASSERT_EQ(limit->sectors->GetLength(), 4); // built by the first limit step

    const Quaternion large = Limited(*limit, Quaternion::AngleAxis(80, {0, 1, 0}));
    const Vector3 swung = large * Vector3{0, 0, 1};
    const int32_t sector = limit->FindSector(swung);
    // The index is checked with ASSERT because the next line uses it on the array; a negative one
    // has to end the test here.
    ASSERT_GE(sector, 0);
    // A clamped swing ends on the edge plane of its sector, so its direction is at right angles to
    // the edge normal.
    EXPECT_NEAR(Vector3::Dot((*limit->sectors)[sector]->edgeNormal, swung), 0.0f, 1e-5f);
    EXPECT_LT(SwingOf(large, {0, 0, 1}), 80.0f);
}

// Callers pass the result as CurveKeys(...).Get(). The temporary reference lives until the end of
// that full expression and so holds the array for the length of the call.
managed::Ref<VeltoEngine::AnimationCurve::KeyArray> CurveKeys(std::initializer_list<VeltoEngine::Keyframe> keys)
{
    managed::Ref<VeltoEngine::AnimationCurve::KeyArray> array =
        managed::NewArray<VeltoEngine::Keyframe>(static_cast<int32_t>(keys.size()));
    int32_t i = 0;
    for (const VeltoEngine::Keyframe& key : keys)
        (*array)[i++] = key;
    return array;
}

// Swings the main axis by swing degrees toward the direction at the given
// angle around it, measured from the side axis toward the normal axis.
Quaternion SwingToward(const RotationLimitBase& limit, float direction, float swing)
{
    // Direction 0 points to the side axis and 90 to the normal axis. Turning about the cross
    // product of main axis and target carries the main axis straight toward that target, so no
    // twist comes in.
    const float radians = direction * 3.14159265f / 180.0f;
    const Vector3 toward = limit.GetSideAxis() * std::cos(radians) + limit.GetNormalAxis() * std::sin(radians);
    return Quaternion::AngleAxis(swing, Vector3::Cross(limit.mainAxis, toward));
}

TEST_F(RotationLimitTest, SplineWithAConstantCurveActsAsTheAngleKind)
{
    managed::Ref<AngleRotationLimit> angle = MakeLimit<AngleRotationLimit>();
    managed::Ref<SplineRotationLimit> spline = MakeLimit<SplineRotationLimit>();
    // Two keys of 45 make the curve flat all the way round, which matches the default cone of the
    // angle limit.
    spline->SetCurveKeys(CurveKeys({{0, 45}, {360, 45}}).Get());
    angle->maxTwistAngle = spline->maxTwistAngle = 30;
    // Steps of 37.5 give ten directions, of which only the first lies on a quarter axis, and the
    // float adds them up exactly. The swings lie on both sides of 45 and stop at 179, since at 180
    // the swing has no single direction.
    for (float direction = 0; direction < 360; direction += 37.5f)
        for (float swing : {10.0f, 44.0f, 60.0f, 120.0f, 179.0f})
            for (float twist : {0.0f, 70.0f})
            {
                const Quaternion input = SwingToward(*spline, direction, swing) * Quaternion::AngleAxis(twist, {0, 0, 1});
                EXPECT_NEAR(Quaternion::Angle(Limited(*spline, input), Limited(*angle, input)), 0.0f, 0.02f)
                    << direction << " " << swing << " " << twist;
            }
}

TEST_F(RotationLimitTest, SplineLimitsEachDirectionByItsOwnCurveValue)
{
    managed::Ref<SplineRotationLimit> limit = MakeLimit<SplineRotationLimit>();
    limit->SetCurveKeys(CurveKeys({{0, 5}}).Get());
    // Held so that the check below can tell new keys in the same curve from a new curve object.
    // The first SetCurveKeys created it.
    const managed::Ref<VeltoEngine::AnimationCurve> curve = limit->swingCurve;
    ASSERT_TRUE(curve);
    // Replaces the keys of the same curve.
    limit->SetCurveKeys(CurveKeys({{0, 20}, {90, 60}, {180, 30}, {270, 10}, {360, 20}}).Get());
    EXPECT_EQ(limit->swingCurve.Get(), curve.Get());
    EXPECT_EQ(curve->get_length(), 5);

    const struct
    {
        float direction, swing, expected;
    } cases[] = { // flat keys: halfway between two keys lies their mean
        {0, 80, 20}, {90, 80, 60}, {180, 80, 30}, {270, 80, 10}, {270, 8, 8}, {90, 50, 50}, {135, 179, 45}};
    for (const auto& c : cases)
    {
        // At direction 270 a swing of 80 is cut to 10, while one of 8 stays. At 135, between the
        // keys 60 and 30, even 179 is cut to their mean of 45.
        const Quaternion result = Limited(*limit, SwingToward(*limit, c.direction, c.swing));
        EXPECT_NEAR(Quaternion::Angle(result, SwingToward(*limit, c.direction, c.expected)), 0.0f, 0.02f) << c.direction << " " << c.swing;
    }
}

TEST_F(RotationLimitTest, SplineWithoutACurveRaisesTheNullReferenceFailure)
{
    managed::Ref<SplineRotationLimit> limit = MakeLimit<SplineRotationLimit>();
    // No keys were ever set, so there is no curve to read. The failure comes when a rotation is
    // limited, as a managed exception whose class name RaisedClass returns.
    EXPECT_EQ(std::string(RaisedClass([&] { Limited(*limit, Quaternion::AngleAxis(30, {1, 0, 0})); })), "System.NullReferenceException");
}

managed::Ref<Posing::LimitPointArray> Points(std::initializer_list<Vector3> directions)
{
    managed::Ref<Posing::LimitPointArray> points =
        managed::NewArray<managed::Ref<Posing::PolygonLimitPoint>>(static_cast<int32_t>(directions.size()));
    // The array holds references, so each slot gets a point object before its direction is
    // written. The index moves on in the second statement only, which keeps both on the same slot.
    int32_t i = 0;
    for (Vector3 direction : directions)
    {
        (*points)[i] = managed::New<Posing::PolygonLimitPoint>();
        (*points)[i++]->direction = direction;
    }
    return points;
}

TEST_F(RotationLimitTest, PolygonSmoothingAndItsWarnings)
{
    managed::Ref<PolygonRotationLimit> limit = MakeLimit<PolygonRotationLimit>();
    limit->ResetToDefault();
    // Passes are capped at 3, and each one doubles the points: the four default points become 4 *
    // 8 = 32. With a single pass there are 8.
    limit->smoothingPasses = 5;
    limit->BuildSectors();
    EXPECT_EQ(limit->smoothingPasses, 3);
    EXPECT_EQ(limit->sphericalPoints->GetLength(), 32);
    EXPECT_EQ(limit->sectors->GetLength(), 32);
    limit->smoothingPasses = 1;
    limit->BuildSectors();
    EXPECT_EQ(limit->sphericalPoints->GetLength(), 8);
    // Smoothing has to bring its points back to unit length.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_NEAR((*limit->sphericalPoints)[i].get_magnitude(), 1.0f, 1e-5f);

    LogCapture log;
    // Two points cannot enclose a range, so the call must refuse them with a single warning and
    // leave this array in place.
    managed::Ref<Posing::LimitPointArray> before = limit->limitPoints;
    limit->SetLimitPoints(Points({{1, 0, 1}, {0, 1, 1}}).Get());
    EXPECT_EQ(limit->limitPoints.Get(), before.Get());
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, Posing::KitTexts::kTooFewLimitPoints);
    EXPECT_EQ(log.records[0].type, kLogTypeWarning);

    // Lets the next warning through even though one has already been shown; the records are
    // cleared so that the count starts again at 0.
    Posing::testing::ResetWarningShown();
    log.records.clear();
    managed::Ref<PolygonRotationLimit> clockwise = MakeLimit<PolygonRotationLimit>();
    // These points run +X, -Y, -X, +Y, against the order the limit needs. Only one warning is
    // expected, and it names the first edge, from point 0 to point 1.
    clockwise->SetLimitPoints(Points({{1, 0, 1}, {0, -1, 1}, {-1, 0, 1}, {0, 1, 1}}).Get());
    clockwise->CheckSetUp();
    ASSERT_EQ(log.records.size(), 1u);
    EXPECT_EQ(log.records[0].message, std::string(Posing::KitTexts::kInvalidEdgeBefore) + "0" + Posing::KitTexts::kInvalidEdgeBetween +
                                          "1" + Posing::KitTexts::kInvalidEdgeAfter);
    EXPECT_EQ(std::string(RaisedClass([&] { clockwise->SetLimitPoints(nullptr); })), "System.NullReferenceException");
}

TEST_F(RotationLimitTest, NoKindMakesNaNFromDegenerateInput)
{
    // The first is no rotation at all and cannot be normalised, and the second swings the axis to
    // its exact opposite, where no direction is the shortest. The third is an ordinary turn beyond
    // the limits.
    const Quaternion inputs[] = {Quaternion(0, 0, 0, 0), Quaternion::AngleAxis(180, {1, 0, 0}), Quaternion::AngleAxis(70, {0, 1, 0})};
    LogCapture log;
    managed::Ref<AngleRotationLimit> angle = MakeLimit<AngleRotationLimit>();
    angle->maxTwistAngle = 30;
    managed::Ref<HingeRotationLimit> hinge = MakeLimit<HingeRotationLimit>();
    managed::Ref<PolygonRotationLimit> polygon = MakeLimit<PolygonRotationLimit>();
    polygon->maxTwistAngle = 30;
    managed::Ref<SplineRotationLimit> spline = MakeLimit<SplineRotationLimit>();
    spline->SetCurveKeys(CurveKeys({{0, 20}, {180, 70}, {360, 20}}).Get());
    spline->maxTwistAngle = 30;
    RotationLimitBase* limits[] = {angle.Get(), hinge.Get(), polygon.Get(), spline.Get()};
    for (RotationLimitBase* limit : limits)
    {
        // With no main axis there is nothing to swing or twist about, yet each kind still has to
        // return finite numbers.
        limit->mainAxis = Vector3(0, 0, 0);
        for (const Quaternion& input : inputs)
            EXPECT_TRUE(Finite(Limited(*limit, input))) << limit->GetClass()->GetName();
        limit->mainAxis = Vector3(0, 0, 1);
        limit->StoreRestRotation();
    }
    int zeroAxisErrors = 0;
    for (const LoggedRecord& record : log.records)
        if (record.message == Posing::KitTexts::kZeroMainAxis)
        {
            ++zeroAxisErrors;
            EXPECT_EQ(record.type, kLogTypeError);
        }
    // Three inputs went through each of the four limits while its axis was zero, but the error
    // comes once per limit, so 4 and not 12.
    EXPECT_EQ(zeroAxisErrors, 4);

    // The second round repeats the same inputs with a valid axis and a freshly stored rest
    // rotation, so that here the inputs alone are degenerate.
    for (RotationLimitBase* limit : limits)
        for (const Quaternion& input : inputs)
            EXPECT_TRUE(Finite(Limited(*limit, input))) << limit->GetClass()->GetName();
}

TEST_F(RotationLimitTest, KindsCarryTheirMenuLabelsAndDocumentationCommands)
{
    const struct
    {
        const managed::Class* klass;
        const char* label;
    } kinds[] = {{AngleRotationLimit::StaticClass(), "Rotation Limit Angle"},
                 {HingeRotationLimit::StaticClass(), "Rotation Limit Hinge"},
                 {PolygonRotationLimit::StaticClass(), "Rotation Limit Polygonal"},
                 {SplineRotationLimit::StaticClass(), "Rotation Limit Spline"}};
    for (const auto& kind : kinds)
    {
        // The label is read from the attribute on the class, so no instance is needed. The null
        // check has to stop the test before the text is read.
        const managed::CustomAttribute* menu = kind.klass->FindAttribute(VeltoEngine::AddComponentMenu::StaticClass());
        ASSERT_NE(menu, nullptr);
        EXPECT_STREQ(menu->text, kind.label);
    }
}
} // namespace
} // namespace posingtest
