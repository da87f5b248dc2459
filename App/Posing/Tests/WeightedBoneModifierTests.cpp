/*
 * These tests run four weighted bone modifiers against a bone that hangs under a moved and turned
 * parent, and compare the resulting world pose with values worked out from the bone's start pose.
 * A table pairs each modifier kind with its own construction and application, so one test can put
 * them all through the cases that must leave the bone alone. The remaining tests set the bone,
 * apply a modifier and read the pose back. Several of them depend on the pose the previous
 * application left, because they tell modifiers that restart from a stored default pose from those
 * that build on the current one.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "App/Posing/Tests/PosingTestSupport.h"
#include "App/Posing/Tools/WeightedBoneModifiers.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace posingtest
{
namespace
{
using managed::Ref;
using Posing::BonePositionOffset;
using Posing::BonePositionTarget;
using Posing::BoneRotationTarget;
using Posing::BoneRotationTargetLocal;
using Posing::WeightedBoneModifier;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

// The angle between two rotations in degrees (either sign of a quaternion).
float ModifierAngle(Quaternion a, Quaternion b)
{
    // The absolute value treats q and -q as the same rotation, and the cap at 1 keeps rounding
    // from pushing acos out of its domain, which would give NaN. A dot of 0.5 gives acos 60
    // degrees, doubled to 120.
    const float dot = std::fmin(1.0f, std::fabs(Quaternion::Dot(a, b)));
    return 2.0f * std::acos(dot) * 57.29578f;
}

// With a tolerance of 0 this demands exact equality on each axis. The checks are non-fatal, so a
// failure on x still lets y and z be reported.
void ExpectModifierVector(Vector3 actual, Vector3 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

Vector3 ModifierSum(Vector3 a, Vector3 b)
{
    return a + b;
}

// A bone under a moved, turned parent, so that every world value a modifier
// writes goes through the parent's transform.
class WeightedBoneModifierTest : public PosingTest
{
protected:
    // The base fixture is set up before the objects are made. The parent's quarter turn about y
    // lays the bone's local x offset along world z, so mixing up local and world values shows in
    // the results.
    void SetUp() override
    {
        PosingTest::SetUp();
        GameObject& parent = MakeGameObject("Parent", nullptr, Vector3f(1.0f, 2.0f, 3.0f));
        TransformShell(parent)->set_rotation(Quaternion::Euler(0.0f, 90.0f, 0.0f));
        m_Bone = TransformShell(MakeGameObject("Bone", &parent));
        m_Bone->set_localPosition(Vector3(0.5f, 0.0f, 0.0f));
        m_Bone->set_localRotation(Quaternion::Euler(10.0f, 0.0f, 0.0f));
    }
    // The record holds the bone as it is at the moment of the call, so take one before and one
    // after an action to compare them.
    ChainPoseRecord Pose() const
    {
        ChainPoseRecord pose;
        pose.Add(*m_Bone);
        return pose;
    }

    Ref<Transform> m_Bone;
};

// Each kind, made with the test's bone or without one, given its target and
// applied.
struct ModifierKind
{
    const char* name;
    // A null bone selects the constructor without arguments, which is how the unbound case is
    // made.
    std::function<Ref<WeightedBoneModifier>(Transform*)> make;
    // The cast is only valid for a modifier made by the same table entry, so make and apply must
    // stay paired.
    std::function<void(WeightedBoneModifier&)> apply;
};

// The targets and offsets lie well away from the bone's start pose, so a modifier that acts when
// it should not visibly changes the pose.
const ModifierKind kModifierKinds[] = {
    {"BonePositionTarget",
     [](Transform* bone)
     {
         Ref<BonePositionTarget> m = bone ? managed::New<BonePositionTarget>(bone) : managed::New<BonePositionTarget>();
         m->position = Vector3(0.0f, 5.0f, 0.0f);
         return Ref<WeightedBoneModifier>(m);
     },
     [](WeightedBoneModifier& m) { static_cast<BonePositionTarget&>(m).Apply(); }},
    {"BonePositionOffset",
     [](Transform* bone)
     {
         Ref<BonePositionOffset> m = bone ? managed::New<BonePositionOffset>(bone) : managed::New<BonePositionOffset>();
         m->offset = Vector3(0.0f, 1.0f, 0.0f);
         return Ref<WeightedBoneModifier>(m);
     },
     [](WeightedBoneModifier& m) { static_cast<BonePositionOffset&>(m).Apply(); }},
    {"BoneRotationTarget",
     [](Transform* bone)
     {
         Ref<BoneRotationTarget> m = bone ? managed::New<BoneRotationTarget>(bone) : managed::New<BoneRotationTarget>();
         m->rotation = Quaternion::Euler(0.0f, 0.0f, 60.0f);
         return Ref<WeightedBoneModifier>(m);
     },
     [](WeightedBoneModifier& m) { static_cast<BoneRotationTarget&>(m).Apply(); }},
    {"BoneRotationTargetLocal",
     [](Transform* bone)
     {
         Ref<BoneRotationTargetLocal> m = bone ? managed::New<BoneRotationTargetLocal>(bone) : managed::New<BoneRotationTargetLocal>();
         m->rotation = Quaternion::Euler(0.0f, 0.0f, 60.0f);
         return Ref<WeightedBoneModifier>(m);
     },
     [](WeightedBoneModifier& m) { static_cast<BoneRotationTargetLocal&>(m).Apply(); }},
};

TEST_F(WeightedBoneModifierTest, AModifierWithoutABoneOrWithoutWeightChangesNothing)
{
    // NaN compares false with everything, so a guard written as weight <= 0 would let it through;
    // the case pins down that it counts as no weight.
    const float weights[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    for (const ModifierKind& kind : kModifierKinds)
    {
        SCOPED_TRACE(kind.name);
        const Ref<WeightedBoneModifier> unbound = kind.make(nullptr);
        EXPECT_FALSE(unbound->bone);
        EXPECT_EQ(unbound->weight, 0.0f);
        EXPECT_FALSE(unbound->IsValid());
        // Full weight leaves the missing bone as the only reason for Apply to do nothing.
        unbound->weight = 1.0f;
        kind.apply(*unbound);

        const ChainPoseRecord before = Pose();
        for (float weight : weights)
        {
            SCOPED_TRACE(weight);
            // A new modifier for each weight keeps a stored default pose from leaking into the
            // next case.
            const Ref<WeightedBoneModifier> modifier = kind.make(m_Bone.Get());
            EXPECT_TRUE(modifier->IsValid());
            modifier->weight = weight;
            kind.apply(*modifier);
            // Comparing bits also catches a write of the same pose that picked up rounding on its
            // way through the parent's transform.
            EXPECT_TRUE(Pose().SameBitsAs(before));
        }
    }
}

TEST_F(WeightedBoneModifierTest, TargetsPullByTheWeightClampedToOne)
{
    const Vector3 start = m_Bone->get_position();
    const Vector3 target(0.0f, 5.0f, 0.0f);
    const struct
    {
        float weight;
        // The expected part of the way to the target; weight 2 has the same share as weight 1.
        float share;
    } cases[] = {{0.25f, 0.25f}, {1.0f, 1.0f}, {2.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weight);
        // The previous case left the bone moved, and the target pulls from the current position.
        m_Bone->set_position(start);
        const Ref<BonePositionTarget> modifier = managed::New<BonePositionTarget>(m_Bone.Get());
        modifier->position = target;
        modifier->weight = c.weight;
        modifier->Apply();
        // The bone starts at height 2, so weight 0.25 towards height 5 must give 2.75.
        ExpectModifierVector(m_Bone->get_position(), Vector3::Lerp(start, target, c.share), 1e-5f);
    }

    const Quaternion startRotation = m_Bone->get_rotation();
    const Quaternion targetRotation = Quaternion::Euler(0.0f, 0.0f, 60.0f);
    const float fullAngle = ModifierAngle(startRotation, targetRotation);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.weight);
        m_Bone->set_rotation(startRotation);
        const Ref<BoneRotationTarget> modifier = managed::New<BoneRotationTarget>(m_Bone.Get());
        modifier->rotation = targetRotation;
        modifier->weight = c.weight;
        modifier->Apply();
        EXPECT_NEAR(ModifierAngle(startRotation, m_Bone->get_rotation()), fullAngle * c.share, 0.01f);
        // Checked together with the angle from the start: only a turn along the direct arc makes
        // the two parts add up to the full angle.
        EXPECT_NEAR(ModifierAngle(m_Bone->get_rotation(), targetRotation), fullAngle * (1.0f - c.share), 0.01f);
    }
}

// Applied every frame to a bone that nothing else moves, the offset stays at
// default + offset x weight (the weight not clamped); when the animation
// moves the bone in between, that pose becomes the default.
TEST_F(WeightedBoneModifierTest, TheOffsetIsAddedToTheDefaultPoseAndDoesNotAccumulate)
{
    const Vector3 rest = m_Bone->get_position();
    const Ref<BonePositionOffset> modifier = managed::New<BonePositionOffset>(m_Bone.Get());
    modifier->offset = Vector3(0.0f, 0.1f, 0.2f);
    modifier->weight = 2.0f;
    modifier->Apply();
    const ChainPoseRecord first = Pose();
    // The offset counts along world axes: added in the parent's turned space, the 0.4 would end up
    // on x instead of z.
    ExpectModifierVector(m_Bone->get_position(), ModifierSum(rest, Vector3(0.0f, 0.2f, 0.4f)), 1e-5f);
    for (int frame = 0; frame < 4; ++frame)
        modifier->Apply();
    // Five applications in all; adding to the current pose each time would have raised the bone by
    // 1.0 instead of 0.2.
    EXPECT_TRUE(Pose().SameBitsAs(first)) << "no drift";

    // This write plays the part of the animation moving the bone between two applications.
    m_Bone->set_localPosition(Vector3(0.0f, 0.3f, 0.0f));
    const Vector3 animated = m_Bone->get_position();
    modifier->Apply();
    ExpectModifierVector(m_Bone->get_position(), ModifierSum(animated, Vector3(0.0f, 0.2f, 0.4f)), 1e-5f);
    // Zero tolerance: the default has to be the very local position that was written, without the
    // offset.
    ExpectModifierVector(modifier->defaultLocalPosition, Vector3(0.0f, 0.3f, 0.0f), 0.0f);
}

// The local rotation target turns from the default pose at every
// application, where the plain target turns on from wherever it left the
// bone.
TEST_F(WeightedBoneModifierTest, TheLocalRotationTargetTurnsFromTheDefaultPoseEachTime)
{
    const Quaternion rest = m_Bone->get_rotation();
    const Quaternion target = Quaternion::Euler(0.0f, 0.0f, 60.0f);
    const float fullAngle = ModifierAngle(rest, target);
    const Ref<BoneRotationTargetLocal> modifier = managed::New<BoneRotationTargetLocal>(m_Bone.Get());
    modifier->rotation = target;
    modifier->weight = 0.5f;
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        modifier->Apply();
        // Accumulating would give 0.75 of the angle on the second pass and 0.875 on the third.
        EXPECT_NEAR(ModifierAngle(rest, m_Bone->get_rotation()), fullAngle * 0.5f, 0.01f);
    }

    const Ref<BoneRotationTarget> plain = managed::New<BoneRotationTarget>(m_Bone.Get());
    plain->rotation = target;
    plain->weight = 0.5f;
    plain->Apply();
    // The bone is already half way, and half of the remaining half brings it to 0.5 + 0.25 = 0.75.
    EXPECT_NEAR(ModifierAngle(rest, m_Bone->get_rotation()), fullAngle * 0.75f, 0.01f) << "the plain target accumulates";

    m_Bone->set_localRotation(Quaternion::Euler(-30.0f, 0.0f, 0.0f));
    // Read before Apply, since the expected half turn is measured from this pose.
    const Quaternion animated = m_Bone->get_rotation();
    modifier->Apply();
    EXPECT_NEAR(ModifierAngle(animated, m_Bone->get_rotation()), ModifierAngle(animated, target) * 0.5f, 0.01f)
        << "the animated turn is the new default";
    EXPECT_NEAR(ModifierAngle(modifier->defaultLocalRotation, Quaternion::Euler(-30.0f, 0.0f, 0.0f)), 0.0f, 0.01f);
}
} // namespace
} // namespace posingtest
