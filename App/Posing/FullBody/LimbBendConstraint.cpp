/*
 * Finds the direction in which a limb's middle joint bends, and turns the middle bone back when
 * the limb folds too far the other way. Initiate takes the nodes and stores the pose's bend in the
 * local spaces of the upper and end bones; until it has run, LimitBend does nothing and
 * GetDirection gives zero. LimitBend works on the bones alone, while GetDirection compares them
 * with the nodes' solved work positions. The direction field outlives a call, since a goal is
 * written into it.
 */
#include "App/Posing/FullBody/LimbBendConstraint.h"

#include <cmath>
#include <string>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Kit/RotationHelpers.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkSolverBase.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Debug.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
Vector3 BendSub(Vector3 a, Vector3 b)
{
    return a - b;
}

bool BendIsZero(Vector3 v)
{
    return v == Vector3::get_zero();
}

// The solver's point of the bone when it is a node, else null.
managed::Ref<IkNode> NodeOfBone(IkSolverBase* solver, Transform* bone)
{
    return managed::As<IkNode>(managed::Ref<IkSolverBase>(solver)->FindPoint(bone).Get());
}
} // namespace

void LimbBendConstraint::Describe(managed::ClassBuilder<LimbBendConstraint>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LimbBendConstraint", kAppAssembly).Serializable();
    d.Field("bone1", &LimbBendConstraint::bone1, kFieldPublic);
    d.Field("bone2", &LimbBendConstraint::bone2, kFieldPublic);
    d.Field("bone3", &LimbBendConstraint::bone3, kFieldPublic);
    d.Field("bendGoal", &LimbBendConstraint::bendGoal, kFieldPublic);
    d.Field("direction", &LimbBendConstraint::direction, kFieldPublic);
    d.Field("rotationOffset", &LimbBendConstraint::rotationOffset, kFieldPublic);
    d.Field("weight", &LimbBendConstraint::weight, kFieldPublic);
    d.Field("defaultLocalDirection", &LimbBendConstraint::defaultLocalDirection, kFieldPublic | kFieldNotSerialized);
    d.Field("defaultChildDirection", &LimbBendConstraint::defaultChildDirection, kFieldPublic | kFieldNotSerialized);
    d.Field("limitStrength", &LimbBendConstraint::limitStrength, kFieldPublic | kFieldNotSerialized);
    d.Field("node1", &LimbBendConstraint::node1, kFieldPrivate | kFieldNotSerialized);
    d.Field("node2", &LimbBendConstraint::node2, kFieldPrivate | kFieldNotSerialized);
    d.Field("node3", &LimbBendConstraint::node3, kFieldPrivate | kFieldNotSerialized);
    d.Field("initiated", &LimbBendConstraint::initiated, kFieldPublic | kFieldNotSerialized);
    d.Method<&LimbBendConstraint::SetBones>("SetBones").Params({"bone1", "bone2", "bone3"});
    d.Method<&LimbBendConstraint::CheckValid>("CheckValid").Params({"solver", "warning"});
    d.Method<&LimbBendConstraint::Initiate>("Initiate").Params({"solver"});
    d.Method<&LimbBendConstraint::SetLimbOrientation>("SetLimbOrientation").Params({"upperAxis", "lowerAxis", "lastAxis"});
    d.Method<&LimbBendConstraint::GetDirection>("GetDirection");
    d.Method<&LimbBendConstraint::LimitBend>("LimitBend").Params({"solverWeight", "endPositionWeight"});
}
MANAGED_CLASS_DEFINE(LimbBendConstraint)

LimbBendConstraint::LimbBendConstraint(Transform* upperBone, Transform* middleBone, Transform* endBone)
{
    SetBones(upperBone, middleBone, endBone);
}

// Changes the bones alone. The nodes and default directions still belong to the old limb until
// Initiate runs again.
void LimbBendConstraint::SetBones(Transform* upperBone, Transform* middleBone, Transform* endBone)
{
    bone1 = upperBone;
    bone2 = middleBone;
    bone3 = endBone;
}

bool LimbBendConstraint::CheckValid(IkSolverBase* solver, IkLogCallback* warning)
{
    if (!IsPresent(bone1.Get()) || !IsPresent(bone2.Get()) || !IsPresent(bone3.Get()))
    {
        IkLog::ReportToCallback(warning, KitTexts::kBendMissingBone);
        return false;
    }
    for (Transform* bone : {bone1.Get(), bone2.Get(), bone3.Get()})
    {
        if (managed::Ref<IkSolverBase>(solver)->FindPoint(bone))
            continue;
        if (warning != nullptr && !IkLog::get_warningShown())
        {
            const std::string text = std::string(KitTexts::kBendBoneNotInSolverBefore) +
                                     managed::String::ToUTF8(bone->get_name().Get()).c_str() + KitTexts::kBendBoneNotInSolverAfter;
            IkLog::ReportToCallback(warning, text.c_str());
        }
        return false;
    }
    return true;
}

void LimbBendConstraint::Initiate(IkSolverBase* solver)
{
    node1 = NodeOfBone(solver, bone1.Get());
    node2 = NodeOfBone(solver, bone2.Get());
    node3 = NodeOfBone(solver, bone3.Get());

    // The upper bone made square to the limb line, then to the upper bone
    // itself: the bend direction of the current pose.
    Vector3 bend = BendSub(node2->transform->get_position(), node1->transform->get_position());
    Vector3 normal = BendSub(node3->workPosition, node1->workPosition);
    // OrthoNormalize changes both arguments: normal becomes unit length, bend the unit vector
    // square to it. With joints at (0,0,0), (1,1,0) and (2,0,0), bend goes from (1,1,0) to (0,1,0)
    // here and to about (-0.71,0.71,0) in the second call. Without this first call bend would
    // still lie along the upper bone, and the second would have no side to pick.
    Vector3::OrthoNormalize(normal, bend);
    normal = BendSub(node2->workPosition, node1->workPosition);
    Vector3::OrthoNormalize(normal, bend);
    direction = bend;

    // Kept in the upper bone's own space, so that LimitBend can bring it back to world space with
    // whatever rotation the bone has then.
    defaultLocalDirection = Quaternion::Inverse(node1->transform->get_rotation()) * direction;
    const Vector3 limbLine = Vector3::Normalize(BendSub(node3->transform->get_position(), node1->transform->get_position()));
    // The axis square to limb line and bend, in the end bone's space. GetDirection crosses it with
    // the limb to recover the bend: for a limb along x and a bend along y the axis is z, and -(x
    // cross z) is y again.
    defaultChildDirection = Quaternion::Inverse(node3->transform->get_rotation()) * Vector3::Cross(limbLine, direction);
    initiated = true;
}

void LimbBendConstraint::SetLimbOrientation(Vector3 upperAxis, Vector3 lowerAxis, Vector3 lastAxis)
{
    for (const Vector3& axis : {upperAxis, lowerAxis, lastAxis})
        if (BendIsZero(axis))
            VeltoEngine::Debug::LogError(managed::String::Create(KitTexts::kBendZeroOrientationAxis).Get());
    // Initiate writes the same two fields, so axes set here last only if they are set after it.
    defaultLocalDirection = Vector3::Normalize(upperAxis);
    defaultChildDirection = Vector3::Normalize(lastAxis);
}

Vector3 LimbBendConstraint::GetDirection()
{
    if (!initiated)
        return Vector3::get_zero();
    // The goal's direction is stored in the field, so its last aim stays in force after the goal
    // is removed.
    if (IsPresent(bendGoal.Get()))
    {
        // The direction is kept from one evaluation to the next, so a goal
        // that is no finite point must not replace it.
        const Vector3 toGoal = BendSub(bendGoal->get_position(), node1->workPosition);
        if (!BendIsZero(toGoal) && std::isfinite(toGoal.x) && std::isfinite(toGoal.y) && std::isfinite(toGoal.z))
            direction = toGoal;
    }
    const float directionWeight = IkSolverBase::ClampWeight(weight);
    if (directionWeight >= 1.0f)
        return Vector3::Normalize(direction);

    const Vector3 limb = BendSub(node3->workPosition, node1->workPosition);
    // Turns the pose's limb line onto the solved one and takes the upper bone's line along. A pose
    // limb of (2,0,0), an upper bone of (1,1,0) and a solved limb of (0,2,0) mean 90 degrees about
    // z, and bend becomes (-1,1,0).
    const Quaternion carried = Quaternion::FromToRotation(BendSub(node3->transform->get_position(), node1->transform->get_position()), limb);
    Vector3 bend = carried * BendSub(node2->transform->get_position(), node1->transform->get_position());

    if (node3->effectorRotationWeight > 0.0f)
    {
        // Undoes the cross product stored by Initiate, now with the solved limb and end rotation,
        // so twisting the end bone takes the middle joint with it.
        const Vector3 endBend = -Vector3::Cross(limb, node3->workRotation * defaultChildDirection);
        bend = Vector3::Lerp(bend, endBend, IkSolverBase::ClampWeight(node3->effectorRotationWeight));
    }

    // An offset of 30 degrees about the limb passes through whole, while one that just tips the
    // limb line cancels to no rotation.
    if (rotationOffset != Quaternion::get_identity())
    {
        // The offset's turn about the limb line alone: its swing off the line
        // is taken back out.
        const Quaternion aboutLimb = Quaternion::FromToRotation(rotationOffset * limb, limb) * rotationOffset;
        bend = aboutLimb * bend;
    }

    if (directionWeight <= 0.0f)
        return bend;
    // bend keeps its own length while the direction counts as one unit: bend (0.3,0,0), direction
    // (0,5,0) and weight 0.5 give (0.15,0.5,0). The result need not be unit length.
    return Vector3::Lerp(bend, Vector3::Normalize(direction), directionWeight);
}

void LimbBendConstraint::LimitBend(float solverWeight, float endPositionWeight)
{
    if (!initiated)
        return;
    const float solve = IkSolverBase::ClampWeight(solverWeight);
    const float endWeight = IkSolverBase::ClampWeight(endPositionWeight);

    // The opposite of the stored bend, carried by the upper bone's current rotation.
    const Vector3 limitDirection = bone1->get_rotation() * -defaultLocalDirection;
    const Vector3 lower = BendSub(bone3->get_position(), bone2->get_position());
    bool changed = false;
    const Vector3 limited = VectorUtility::SlerpDirectionLimited(0, changed, lower, limitDirection, limitStrength * solve);

    // Read before the middle bone turns, because that turn carries the end bone along.
    const Quaternion endRotation = bone3->get_rotation();
    if (changed)
        bone2->set_rotation(Quaternion::FromToRotation(lower, limited) * bone2->get_rotation());

    // Positions are read again since the step above may have moved the end bone. The part of the
    // lower bone square to the upper one is turned toward the limit direction; a solver weight and
    // end weight of 0.5 each blend in 0.25 of that turn.
    if (endWeight > 0.0f)
    {
        Vector3 upper = BendSub(bone2->get_position(), bone1->get_position());
        Vector3 turnedLower = BendSub(bone3->get_position(), bone2->get_position());
        Vector3::OrthoNormalize(upper, turnedLower);
        const Quaternion current = bone2->get_rotation();
        bone2->set_rotation(
            Quaternion::Lerp(current, Quaternion::FromToRotation(turnedLower, limitDirection) * current, solve * endWeight));
    }

    if (changed || endWeight > 0.0f)
        bone3->set_rotation(endRotation);
}
} // namespace Posing
