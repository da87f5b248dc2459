/*
 * Tests the effects that push effector offsets into the full-body solver: inertia bodies, offset
 * poses, body tilt, and fixed offsets with limits. Some tests call Update or Apply directly and
 * read positionOffset, which then keeps its value because no solve clears it. The others run
 * frames, where the offset is gone again after the solve, so a probe on beforeUpdate copies all
 * nine effectors into s_Probed. Those tests share one order: add the modifier, run a frame so that
 * it hooks itself, add the probe, then run the frames to be measured.
 */
#include <vector>

#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/Tests/GrounderTestSupport.h"
#include "App/Posing/Tools/OffsetEffects.h"
#include "App/Posing/Tools/OffsetModifierRecords.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace posingtest
{
namespace offset_effect_tests
{
using managed::Ref;
using Posing::EffectorKind;
using Posing::FullBodyEffector;
using Posing::InertiaBody;
using Posing::OffsetPoseEntry;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

// The offsets of every effector at each solve, after the modifiers, before
// the solver used and cleared them.
std::vector<std::vector<Vector3>> s_Probed;
// The probe's lambda captures nothing and finds the solver here. SetUp points it at the current
// test's solver; it does not keep that solver alive.
Posing::FullBodySolver* s_ProbedSolver = nullptr;

// The tilt test passes a looser tolerance, since its values come through rotations turned back
// into angles.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The procedural figure under "Full Body Biped IK" on the quarter-second
// clock, and a followed point.
class OffsetEffectTest : public GrounderTest
{
protected:
    void SetUp() override
    {
        GrounderTest::SetUp();
        MakeFullBodyFigure();
        m_Followed = TransformShell(MakeGameObject("Followed", nullptr, Vector3f(0.0f, 1.0f, 0.0f)));
        // Statics outlive a test, so records from an earlier one must go before sizes and indexes
        // are checked.
        s_Probed.clear();
        s_ProbedSolver = m_FullBody->solver.Get();
    }

    Posing::FullBodySolver* Solver() { return m_FullBody->solver.Get(); }
    Vector3& Offset(EffectorKind kind) { return Solver()->GetEffector(kind)->positionOffset; }

    // Gives the body a single link and leaves its other settings at their defaults. The link
    // weight has to be set, because a new link starts at 0 and would pass nothing on.
    Ref<InertiaBody> MakeBody(int32_t kind, float linkWeight)
    {
        Ref<InertiaBody> body = managed::New<InertiaBody>();
        body->followedTransform = m_Followed;
        body->links = managed::NewArray<Ref<InertiaBody::EffectorLink>>(1);
        (*body->links)[0] = managed::New<InertiaBody::EffectorLink>();
        (*body->links)[0]->effectorKind = kind;
        (*body->links)[0]->weight = linkWeight;
        return body;
    }
    // Builds a pose with one entry that has an offset and no pin set, so a test can tell from the
    // probed vector which pose was applied and how strongly.
    Ref<Posing::OffsetPose> MakePose(GameObject& owner, int32_t kind, Vector3 offset)
    {
        Ref<Posing::OffsetPose> pose = AddKitComponent<Posing::OffsetPose>(owner);
        pose->effectorOffsets = managed::NewArray<Ref<OffsetPoseEntry>>(1);
        (*pose->effectorOffsets)[0] = managed::New<OffsetPoseEntry>();
        (*pose->effectorOffsets)[0]->effectorKind = kind;
        (*pose->effectorOffsets)[0]->offset = offset;
        return pose;
    }
    // The owner may be an object apart from the figure; the link to the solver is fullBodyIk. It
    // is set before the next frame, in which the modifier hooks itself.
    template <class Modifier> Ref<Modifier> AddModifier(GameObject& owner)
    {
        Ref<Modifier> modifier = AddKitComponent<Modifier>(owner);
        modifier->fullBodyIk = m_FullBody;
        return modifier;
    }
    // Appends the probe to the solver's before-update, after what is hooked.
    void AddProbe()
    {
        // Call this after the frame in which the modifier hooks itself. Handlers run in the order
        // they were combined, so a probe added earlier would read the offsets before the push.
        m_FullBody->solver->beforeUpdate = Posing::SolverUpdateHandler::Combine(
            m_FullBody->solver->beforeUpdate.Get(), Posing::SolverUpdateHandler::Create([] {
                                                        std::vector<Vector3> offsets;
                                                        // Effector kinds run from 0 to 8, and the position
                                                        // in the stored vector is the kind: s_Probed[n][5]
                                                        // is the left hand at solve n.
                                                        for (int32_t kind = 0; kind < 9; ++kind)
                                                            offsets.push_back(
                                                                s_ProbedSolver->GetEffector(static_cast<EffectorKind>(kind))->positionOffset);
                                                        s_Probed.push_back(offsets);
                                                    })
                                                        .Get());
    }

    Ref<VeltoEngine::Transform> m_Followed;
};

TEST_F(OffsetEffectTest, ANewInertiaBodyStartsOnItsTransformSoItsFirstOffsetIsOnlyGravity)
{
    Ref<InertiaBody> body = MakeBody(0, 1.0f);
    EXPECT_EQ(body->frequency, 10.0f);
    EXPECT_EQ(body->damper, 3.0f);
    EXPECT_TRUE(body->firstUpdate);
    EXPECT_EQ(managed::New<InertiaBody::EffectorLink>()->weight, 0.0f);
    body->gravity = 2.0f;
    // Moving the point before the first update shows that the body starts from where the transform
    // is now. Otherwise this distance would appear in the offset beside the gravity part, 2 x 0.25
    // = 0.5 upward.
    m_Followed->set_position(Vector3(0.3f, 1.2f, -0.4f));
    body->Update(Solver(), 1.0f, 0.25f);
    ExpectNear(Offset(EffectorKind::Body), Vector3(0.0f, 0.5f, 0.0f));
    EXPECT_FALSE(body->firstUpdate);

    // Without a transform, nothing at all.
    Ref<InertiaBody> loose = MakeBody(5, 1.0f);
    // The update leaves firstUpdate set in this case, so a transform assigned later would still be
    // taken as the starting point.
    loose->followedTransform = nullptr;
    loose->Update(Solver(), 1.0f, 0.25f);
    EXPECT_TRUE(loose->firstUpdate);
    ExpectNear(Offset(EffectorKind::LeftHand), Vector3::get_zero());
}

// Two bodies alike but for matchVelocity follow the same jump: the one that
// matches moves its lagging point by the jump more, the spring part being
// the same; the lag reaches the linked effector by link weight and weight.
TEST_F(OffsetEffectTest, MatchVelocityOneCarriesTheLaggingPointWithTheWholeJump)
{
    // The two bodies drive different hands, kinds 5 and 6, so their offsets can be compared
    // without mixing.
    Ref<InertiaBody> matching = MakeBody(5, 0.5f);
    matching->matchVelocity = 1.0f;
    Ref<InertiaBody> plain = MakeBody(6, 0.5f);
    // These first updates place both lagging points on the transform, so the jump that follows is
    // the only motion between the two.
    matching->Update(Solver(), 1.0f, 0.25f);
    plain->Update(Solver(), 1.0f, 0.25f);
    m_Followed->set_position(Vector3(1.0f, 1.0f, 0.0f));
    // No solve runs between the updates, so whatever the first pair added must be removed by hand.
    Offset(EffectorKind::LeftHand) = Vector3::get_zero();
    Offset(EffectorKind::RightHand) = Vector3::get_zero();
    matching->Update(Solver(), 0.8f, 0.25f);
    plain->Update(Solver(), 0.8f, 0.25f);
    // Spring and damping act alike on both bodies and cancel in the difference, which leaves the
    // one-unit jump. The effectors then differ by 0.4: modifier weight 0.8 times link weight 0.5.
    ExpectNear(matching->lagPoint - plain->lagPoint, Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(matching->frameMotion, Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(Offset(EffectorKind::LeftHand), (matching->lagPoint - m_Followed->get_position()) * 0.4f);
    ExpectNear(Offset(EffectorKind::LeftHand) - Offset(EffectorKind::RightHand), Vector3(0.4f, 0.0f, 0.0f));
}

// The offset goes in with the signed weight, the pins with its size, per
// axis; a pin weight of 1 puts bone plus offset on the pin point.
TEST_F(OffsetEffectTest, AnOffsetPoseEntryAddsBySignedWeightAndPinsPerAxisByTheAbsoluteWeight)
{
    Ref<OffsetPoseEntry> entry = managed::New<OffsetPoseEntry>();
    entry->effectorKind = 5;
    entry->offset = Vector3(0.2f, 0.4f, 0.6f);
    entry->pin = Vector3(0.1f, 1.0f, 0.3f);
    entry->pinWeight = Vector3(0.0f, 1.0f, 0.0f);
    const Vector3 root = Solver()->get_RootOwner()->get_position();
    const Vector3 bone = m_Bones->leftHand->get_position();
    // The offset that would carry the hand bone exactly to the pin point. With the identity
    // rotation, the pin is simply added to the root's position.
    const Vector3 pinOffset = root + entry->pin - bone;
    entry->Apply(Solver(), -0.5f, Quaternion::get_identity());
    // The offset times -0.5. On y the result then goes half of the way toward the pin offset, as
    // the size of -0.5 times the pin weight 1 is 0.5; x and z have pin weight 0 and keep the plain
    // value.
    const Vector3 added(-0.1f, -0.2f, -0.3f);
    ExpectNear(Offset(EffectorKind::LeftHand), Vector3(added.x, added.y + (pinOffset.y - added.y) * 0.5f, added.z));

    Offset(EffectorKind::LeftHand) = Vector3::get_zero();
    entry->pinWeight = Vector3(1.0f, 1.0f, 1.0f);
    entry->Apply(Solver(), 1.0f, Quaternion::get_identity());
    // At full weight on all axes the pin replaces the added offset, so the entry's (0.2, 0.4, 0.6)
    // no longer shows in the result.
    ExpectNear(bone + Offset(EffectorKind::LeftHand), root + entry->pin);

    // One past the last kind. The failure comes out as the managed exception, which RaisedClass
    // reports by its class name.
    entry->effectorKind = 9;
    EXPECT_EQ(RaisedClass([&] { entry->Apply(Solver(), 1.0f, Quaternion::get_identity()); }), "System.NullReferenceException");
}

// Turning at a constant yaw rate gives a constant tilt (here reached at
// once, the smoothing factor being clamped to 1), limited to -1..1; without
// turning the tilt decays toward 0.
TEST_F(OffsetEffectTest, BodyTiltFollowsTheYawRateWithinOneAndDecaysWithoutTurning)
{
    // The tilt is read from this separate object's turning, so the figure itself stays unturned
    // while the yaw rate changes.
    GameObject& mover = MakeGameObject("Mover");
    Ref<Posing::BodyTiltEffect> tilt = AddModifier<Posing::BodyTiltEffect>(mover);
    EXPECT_EQ(tilt->tiltSpeed, 6.0f);
    EXPECT_EQ(tilt->tiltSensitivity, 0.07f);
    // The two poses push along different axes, so the probe shows which one is in use: y for a
    // positive tilt, z for a negative one.
    tilt->positiveTiltPose = MakePose(mover, 0, Vector3(0.0f, 1.0f, 0.0f));
    tilt->negativeTiltPose = MakePose(mover, 0, Vector3(0.0f, 0.0f, 1.0f));
    Frame();
    AddProbe();
    const Ref<VeltoEngine::Transform> turning = TransformShell(mover);
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        // Turned before the frame, so each step sees 10 degrees of yaw over a quarter second.
        turning->set_rotation(Quaternion::AngleAxis(10.0f, Vector3(0.0f, 1.0f, 0.0f)) * turning->get_rotation());
        Frame();
        // The numbers give 10 x 0.07 x 0.01 / 0.25 = 0.028, negative for a positive yaw. The
        // negative pose is therefore applied with weight 0.028, as the probe shows on z.
        EXPECT_NEAR(tilt->tilt, -10.0f * 0.07f * 0.01f / 0.25f, 1e-4f);
        ExpectNear(s_Probed.back()[0], Vector3(0.0f, 0.0f, 0.028f), 1e-4f);
    }
    tilt->tiltSensitivity = 1.0f;
    // Turning the other way gives 45 x 1 x 0.01 / 0.25 = 1.8, which is cut to 1, so the positive
    // pose goes in at full strength.
    turning->set_rotation(Quaternion::AngleAxis(-45.0f, Vector3(0.0f, 1.0f, 0.0f)) * turning->get_rotation());
    Frame();
    EXPECT_FLOAT_EQ(tilt->tilt, 1.0f) << "limited";
    ExpectNear(s_Probed.back()[0], Vector3(0.0f, 1.0f, 0.0f), 1e-4f);

    // The smoothing factor is now 2 x 0.25 = 0.5. With no more turning, the tilt halves each
    // frame: 1, 0.5, 0.25, 0.125, 0.0625.
    tilt->tiltSpeed = 2.0f;
    float previous = tilt->tilt;
    for (int frame = 0; frame < 4; ++frame)
    {
        Frame();
        EXPECT_NEAR(tilt->tilt, previous * 0.5f, 1e-5f);
        previous = tilt->tilt;
    }
}

// The nine offsets turn with the transform and are not scaled by the
// weight; the hands take the relative weight.
TEST_F(OffsetEffectTest, EffectorOffsetsTurnWithTheTransform)
{
    GameObject& holder = MakeGameObject("Offsets");
    // With this quarter turn about up, local z points along world x and local x along world -z,
    // while y stays. The expected vectors below follow from that.
    TransformShell(holder)->set_rotation(Quaternion::AngleAxis(90.0f, Vector3(0.0f, 1.0f, 0.0f)));
    Ref<Posing::EffectorOffsetsEffect> effect = AddModifier<Posing::EffectorOffsetsEffect>(holder);
    // Set below 1 to show that it does not scale the offsets: the body's unit offset still arrives
    // with length 1.
    effect->weight = 0.5f;
    effect->handRelativeWeight = 0.3f;
    effect->bodyOffset = Vector3(0.0f, 0.0f, 1.0f);
    effect->limb1StartOffset = Vector3(0.0f, 0.2f, 0.0f);
    effect->limb1EndOffset = Vector3(1.0f, 0.0f, 0.0f);
    effect->limb4EndOffset = Vector3(0.0f, 0.0f, -0.5f);
    Frame();
    AddProbe();
    Frame();
    ASSERT_EQ(s_Probed.size(), 1u);
    // A reference into s_Probed, valid as long as no further solve appends to it, since growth can
    // move the elements.
    const std::vector<Vector3>& probed = s_Probed[0];
    ExpectNear(probed[0], Vector3(1.0f, 0.0f, 0.0f));
    ExpectNear(probed[1], Vector3(0.0f, 0.2f, 0.0f));
    ExpectNear(probed[5], Vector3(0.0f, 0.0f, -1.0f));
    ExpectNear(probed[8], Vector3(-0.5f, 0.0f, 0.0f));
    // An effector whose offset was left unset gets nothing.
    ExpectNear(probed[2], Vector3::get_zero());
    EXPECT_FLOAT_EQ(Solver()->GetEffector(EffectorKind::LeftHand)->planeFollowWeight, 0.3f);
    EXPECT_FLOAT_EQ(Solver()->GetEffector(EffectorKind::RightHand)->planeFollowWeight, 0.3f);
    // After the solve the offsets are back at zero, which is why the values above had to come from
    // the probe.
    for (int32_t kind = 0; kind < 9; ++kind)
        ExpectNear(Solver()->GetEffector(static_cast<EffectorKind>(kind))->positionOffset, Vector3::get_zero());
}

// The inertia modifier steps its bodies by the base's time step, then
// bounds the offsets; a reset puts the bodies back on their transforms.
TEST_F(OffsetEffectTest, TheInertiaModifierStepsItsBodiesThenAppliesItsLimits)
{
    GameObject& holder = MakeGameObject("Inertia");
    Ref<Posing::InertiaModifier> modifier = AddModifier<Posing::InertiaModifier>(holder);
    Ref<InertiaBody> body = MakeBody(0, 1.0f);
    // The first step adds 1 x 0.25 = 0.25 upward. That lies above maxY, so the result also shows
    // that the limits are applied after the bodies.
    body->gravity = 1.0f;
    modifier->bodies = managed::NewArray<Ref<InertiaBody>>(1);
    (*modifier->bodies)[0] = body;
    Ref<Posing::OffsetLimits> limit = managed::New<Posing::OffsetLimits>();
    limit->limitY = true;
    limit->minY = -1.0f;
    limit->maxY = 0.1f;
    modifier->limits = managed::NewArray<Ref<Posing::OffsetLimits>>(1);
    (*modifier->limits)[0] = limit;
    Frame();
    AddProbe();
    Frame();
    ASSERT_EQ(s_Probed.size(), 1u);
    // Gravity x 0.25, bounded to 0.1.
    ExpectNear(s_Probed[0][0], Vector3(0.0f, 0.1f, 0.0f));

    m_Followed->set_position(Vector3(2.0f, 1.0f, 0.0f));
    // Called directly with no frame after the move, so the new lag point comes from the reset and
    // not from a step. The velocity is cleared as well; otherwise the body would drift off its
    // transform again.
    modifier->ResetBodies();
    ExpectNear(body->lagPoint, Vector3(2.0f, 1.0f, 0.0f));
    ExpectNear(body->lagVelocity, Vector3::get_zero());
}
} // namespace offset_effect_tests
} // namespace posingtest
