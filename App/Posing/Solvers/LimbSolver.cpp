/*
 * Chooses the plane a three-bone limb bends in and turns its end bone back after the solve. Set-up
 * records how the root, the first bone's parent and the end bone were turned, and the rules later
 * measure against those rotations. OnUpdateVirtual saves bendNormal and puts the rule's normal in
 * its place, and OnPostSolveVirtual restores it, so the two must run as a pair under an unchanged
 * targetWeight. Values stored by KeepEndRotation and KeepBendNormal serve one use, after which
 * their flags are cleared.
 */
#include "App/Posing/Solvers/LimbSolver.h"

#include <cstdint>

#include "App/Posing/Kit/Easing.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/RotationLimitBase.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Mathf.h"

void managed::ClassOf<Posing::LimbBendRule>::Describe(ClassBuilder<Posing::LimbBendRule>& d)
{
    d.Name(Posing::kPosingNamespace, "LimbBendRule", Posing::kAppAssembly).Defines(0, 4);
}
MANAGED_ENUM_DEFINE(Posing::LimbBendRule)

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
// Kind 2 of the kit's easing: 6t^5 - 15t^4 + 10t^3.
constexpr EaseKind kLimbAxisTableEase = 2;

// A cross product is zero when its two directions are parallel, so this recognises a straight
// limb, or a bend goal in line with the target.
bool LimbVectorIsZero(Vector3 v)
{
    return v == Vector3::get_zero();
}
} // namespace

void AxisPair::Describe(managed::ClassBuilder<AxisPair>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AxisPair", kAppAssembly).Serializable();
    d.Field("direction", &AxisPair::direction, kFieldPublic);
    d.Field("axis", &AxisPair::axis, kFieldPublic);
    d.Field("dot", &AxisPair::dot, kFieldPublic);
}
MANAGED_CLASS_DEFINE(AxisPair)

AxisPair::AxisPair(Vector3 pairDirection, Vector3 pairAxis)
    : direction(Vector3::Normalize(pairDirection)), axis(Vector3::Normalize(pairAxis)), dot(0.0f)
{
}

void LimbSolver::Describe(managed::ClassBuilder<LimbSolver>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LimbSolver", kAppAssembly).Serializable();
    d.Field("goal", &LimbSolver::goal, kFieldPublic);
    d.Field("bendRule", &LimbSolver::bendRule, kFieldPublic);
    d.Field("keepEndRotationWeight", &LimbSolver::keepEndRotationWeight, kFieldPublic);
    d.Field("bendRuleWeight", &LimbSolver::bendRuleWeight, kFieldPublic);
    d.Field("bendGoal", &LimbSolver::bendGoal, kFieldPublic);
    // From here on the fields are state worked out at set-up or around a solve, so they are not
    // serialized.
    d.Field("bendNormalKept", &LimbSolver::bendNormalKept, kFieldPrivate | kFieldNotSerialized);
    d.Field("endRotationKept", &LimbSolver::endRotationKept, kFieldPrivate | kFieldNotSerialized);
    d.Field("rootRotationAtSetUp", &LimbSolver::rootRotationAtSetUp, kFieldPrivate | kFieldNotSerialized);
    d.Field("parentRotationToRoot", &LimbSolver::parentRotationToRoot, kFieldPrivate | kFieldNotSerialized);
    d.Field("endRotationToRestore", &LimbSolver::endRotationToRestore, kFieldPrivate | kFieldNotSerialized);
    d.Field("keptEndRotation", &LimbSolver::keptEndRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("endRotationAtSetUp", &LimbSolver::endRotationAtSetUp, kFieldPrivate | kFieldNotSerialized);
    d.Field("previousBendNormal", &LimbSolver::previousBendNormal, kFieldPrivate | kFieldNotSerialized);
    d.Field("keptBendNormal", &LimbSolver::keptBendNormal, kFieldPrivate | kFieldNotSerialized);
    d.Field("axisPairs", &LimbSolver::axisPairs, kFieldPrivate | kFieldNotSerialized);
    d.Method<&LimbSolver::OnUpdate>("OnUpdate", kMethodFamily | kMethodVirtual);
    d.Method<&LimbSolver::OnInitiateVirtual>("OnInitiateVirtual", kMethodFamily | kMethodVirtual);
    d.Method<&LimbSolver::OnUpdateVirtual>("OnUpdateVirtual", kMethodFamily | kMethodVirtual);
    d.Method<&LimbSolver::OnPostSolveVirtual>("OnPostSolveVirtual", kMethodFamily | kMethodVirtual);
    d.Method<&LimbSolver::KeepEndRotation>("KeepEndRotation");
    d.Method<&LimbSolver::KeepBendNormal>("KeepBendNormal");
    d.Method<&LimbSolver::GetRuleBendNormal>("GetRuleBendNormal", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(LimbSolver)

LimbSolver::LimbSolver() : axisPairs(managed::NewArray<AxisPair>(0)) {}

LimbSolver::LimbSolver(int32_t limbGoal) : LimbSolver()
{
    goal = limbGoal;
}

managed::Ref<AxisPairArray> LimbSolver::MakeHandAxisTable()
{
    // Row 0 is the axis the blend starts from; its zero direction is never matched. The
    // constructor normalises the others, so (0.5, 0, -0.2) is stored as about (0.93, 0, -0.37).
    managed::Ref<AxisPairArray> table = managed::NewArray<AxisPair>(4);
    (*table)[0] = AxisPair(Vector3(0.0f, 0.0f, 0.0f), Vector3(-1.0f, 0.0f, 0.0f));
    (*table)[1] = AxisPair(Vector3(0.5f, 0.0f, -0.2f), Vector3(-0.5f, -1.0f, 1.0f));
    (*table)[2] = AxisPair(Vector3(-0.5f, -1.0f, -0.2f), Vector3(0.0f, 0.5f, -1.0f));
    (*table)[3] = AxisPair(Vector3(-0.5f, -0.5f, 1.0f), Vector3(-1.0f, -1.0f, -1.0f));
    return table;
}

void LimbSolver::KeepEndRotation()
{
    if (!isInitialized)
        return;
    // The flag makes the next OnUpdateVirtual that has something to restore use this rotation
    // instead of reading the bone, which other solvers may have turned by then.
    keptEndRotation = bone3->transform->get_rotation();
    endRotationKept = true;
}

void LimbSolver::KeepBendNormal()
{
    if (!isInitialized)
        return;
    keptBendNormal = bone1->GetBendNormalFromCurrentRotation();
    bendNormalKept = true;
}

// A missing bend goal passes this test; BendGoalNormal then warns and leaves the normal as it was.
// The presence test must come before the position is read.
void LimbSolver::OnUpdate()
{
    // The bend goal is a goal like the target: a NaN or infinite one skips
    // the update before the rule could carry it into the bend normal.
    if (bendRule == LimbBendRule::BendGoal && ClampWeight(targetWeight) > 0.0f && IsPresent(bendGoal.Get()) &&
        !GoalsAreFinite({bendGoal->get_position()}, {}))
        return;
    ThreeBoneSolver::OnUpdate();
}

void LimbSolver::OnInitiateVirtual()
{
    // A missing root was reported by Initialize; its frame is then the world.
    rootRotationAtSetUp = IsPresent(root.Get()) ? root->get_rotation() : Quaternion::get_identity();
    // Kept so that root rotation times this value gives the parent's rotation at set-up. Without a
    // parent it is not written, and both rules that read it test for a parent first.
    managed::Ref<Transform> parent = bone1->transform->get_parent();
    if (IsPresent(parent.Get()))
        parentRotationToRoot = Quaternion::Inverse(rootRotationAtSetUp) * parent->get_rotation();
    managed::Ref<RotationLimitBase> limit = bone3->GetRotationLimit();
    if (IsPresent(limit.Get()))
        limit->Disable();
    endRotationAtSetUp = bone3->transform->get_rotation();
    const Vector3 first = bone1->transform->get_position();
    const Vector3 second = bone2->transform->get_position();
    // Perpendicular to both limb segments. Bones at (0, 2, 0), (0, 1, 0.1) and (0, 0, 0) give
    // (0.2, 0, 0). A straight limb gives zero and says nothing about the bend, so the normal held
    // before stays.
    const Vector3 normal = Vector3::Cross(second - first, bone3->transform->get_position() - second);
    if (!LimbVectorIsZero(normal))
        bendNormal = normal;
    keptBendNormal = bendNormal;
    if (goal == 2 || goal == 3)
        axisPairs = MakeHandAxisTable();
}

void LimbSolver::OnUpdateVirtual()
{
    if (targetWeight > 0.0f)
    {
        // Both weights are public fields that can be set past any clamp. A NaN becomes 0 here,
        // which switches the rule or the restore off.
        bendRuleWeight = ClampWeight(bendRuleWeight);
        keepEndRotationWeight = ClampWeight(keepEndRotationWeight);
        // Must be saved before the rule runs: each solve then blends from the same base normal,
        // and the rule's turn does not add up from update to update.
        previousBendNormal = bendNormal;
        bendNormal = GetRuleBendNormal();
    }
    if (keepEndRotationWeight * targetWeight > 0.0f)
    {
        // Read before the solve turns the limb; afterwards the animated rotation would be gone.
        endRotationToRestore = endRotationKept ? keptEndRotation : bone3->transform->get_rotation();
        endRotationKept = false;
    }
}

void LimbSolver::OnPostSolveVirtual()
{
    // The same condition as the save in OnUpdateVirtual; without it a solve at zero weight would
    // bring back a normal saved by an earlier one.
    if (targetWeight > 0.0f)
        bendNormal = previousBendNormal;
    // The two weights multiply: a keep weight of 0.5 at a target weight of 0.8 turns the end bone
    // 0.4 of the way back.
    const float restore = keepEndRotationWeight * targetWeight;
    if (restore > 0.0f)
        bone3->transform->set_rotation(Quaternion::Slerp(bone3->transform->get_rotation(), endRotationToRestore, restore));
}

// Not a plain query: under KeepAnimated a call uses up the stored normal. The weight is not
// clamped here; OnUpdateVirtual does that first.
Vector3 LimbSolver::GetRuleBendNormal()
{
    const Vector3 normal = bendNormal;
    if (bendRuleWeight <= 0.0f)
        return normal;
    switch (bendRule)
    {
    case LimbBendRule::KeepAnimated:
        // When the owner stored nothing, the normal is taken now from the current pose. Clearing
        // the flag afterwards keeps an old pose from being used again at the next solve.
        if (!bendNormalKept)
            KeepBendNormal();
        bendNormalKept = false;
        return Vector3::Lerp(normal, keptBendNormal, bendRuleWeight);
    case LimbBendRule::FollowTargetRotation:
        // The world turn from the end bone's set-up rotation to the target's; it is identity, and
        // the normal unchanged, while the target still has that rotation.
        return FollowRotationNormal(rotationTarget * Quaternion::Inverse(endRotationAtSetUp), normal);
    case LimbBendRule::FollowParent:
    {
        managed::Ref<Transform> parent = bone1->transform->get_parent();
        if (!IsPresent(parent.Get()))
            return normal;
        // The parent's rotation now times the inverse of its rotation at set-up. That one was root
        // times parentRotationToRoot, and inverting a product reverses its order.
        const Quaternion turn =
            parent->get_rotation() * Quaternion::Inverse(parentRotationToRoot) * Quaternion::Inverse(rootRotationAtSetUp);
        return FollowRotationNormal(turn, normal);
    }
    case LimbBendRule::AxisTable:
        return AxisTableNormal(normal);
    case LimbBendRule::BendGoal:
        return BendGoalNormal(normal);
    }
    return normal;
}

// The rule weight scales the angle: a turn of 30 degrees at weight 0.5 moves the normal by 15.
Vector3 LimbSolver::FollowRotationNormal(Quaternion turn, Vector3 normal) const
{
    return Quaternion::Slerp(Quaternion::get_identity(), turn, bendRuleWeight) * normal;
}

Vector3 LimbSolver::WeightedPlaneNormal(Vector3 normal, Vector3 planeNormal) const
{
    return bendRuleWeight >= 1.0f ? planeNormal : Vector3::Lerp(normal, planeNormal, bendRuleWeight);
}

Vector3 LimbSolver::AxisTableNormal(Vector3 normal)
{
    managed::Ref<Transform> parent = bone1->transform->get_parent();
    if (!IsPresent(parent.Get()))
        return normal;
    if (goal != 2 && goal != 3)
    {
        LogWarningText(KitTexts::kLimbAxisTableOnFoot);
        return normal;
    }
    // A table not of four rows (the goal changed since set-up, or stored
    // data) gives no rule rather than a read past its end.
    if (axisPairs == nullptr || axisPairs->GetLength() != 4)
        return normal;
    // The table is written for the right hand, so a left hand's direction is reflected in x before
    // the lookup and the axis found is reflected back after it.
    const bool mirrored = goal == 2;
    // The root's frame as the parent sees it now.
    const Quaternion frame = parent->get_rotation() * Quaternion::Inverse(parentRotationToRoot);
    const Vector3 toTarget = Vector3::Normalize(targetPosition - bone1->transform->get_position());
    Vector3 direction = Quaternion::Inverse(frame) * toTarget;
    if (mirrored)
        direction.x = -direction.x;
    AxisPairArray& table = *axisPairs;
    // Directions facing away clamp to 0 and have no say. The easing sharpens the rest: a dot of
    // 0.8 becomes about 0.94 and one of 0.2 about 0.06.
    for (int32_t i = 1; i < 4; ++i)
        table[i].dot = Easing::Evaluate(kLimbAxisTableEase, VeltoEngine::Mathf::Clamp01(Vector3::Dot(table[i].direction, direction)));
    // Each row pulls the result of the rows before it, so their order matters: a full match on row
    // 3 replaces whatever rows 1 and 2 gave.
    Vector3 axis = table[0].axis;
    for (int32_t i = 1; i < 4; ++i)
        axis = Vector3::Slerp(axis, table[i].axis, table[i].dot);
    // A bend axis is a rotation axis, so a mirror in x keeps its x and flips y and z, the opposite
    // of what happens to a direction.
    if (mirrored)
        axis = Vector3(axis.x, -axis.y, -axis.z);
    return WeightedPlaneNormal(normal, frame * axis);
}

Vector3 LimbSolver::BendGoalNormal(Vector3 normal)
{
    if (!IsPresent(bendGoal.Get()))
    {
        LogWarningText(KitTexts::kLimbMissingBendGoal);
        return normal;
    }
    const Vector3 first = bone1->transform->get_position();
    // The order of the factors sets the side of the bend. With the first bone at the origin, a
    // goal at (0, 0, 1) and a target at (0, -1, 0) give (1, 0, 0), the sign OnInitiateVirtual
    // finds for a limb already bent toward that goal.
    const Vector3 planeNormal = Vector3::Cross(bendGoal->get_position() - first, targetPosition - first);
    if (LimbVectorIsZero(planeNormal))
        return normal;
    return WeightedPlaneNormal(normal, planeNormal);
}
} // namespace Posing
