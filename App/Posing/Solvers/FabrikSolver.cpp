/*
 * Bends one bone chain toward a goal on a copy of its pose: the transforms are captured into each
 * bone's workPosition and workRotation, a forward reach pulls the chain from its end, a backward
 * reach rebuilds it from its first bone, and the result is then written back. An update repeats
 * the two reaches on one captured pose and writes once. The separate forward and backward passes
 * split a single round, so the backward pass depends on the work pose that the forward pass left
 * behind. With rotation limits on, rotations travel along with the positions and localOffsets
 * decides where each next bone lands.
 */
#include "App/Posing/Solvers/FabrikSolver.h"

#include <cstdint>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Kit/RotationHelpers.h"
#include "App/Posing/Limits/RotationLimitBase.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/IkPoints.h"
#include "Host/ManagedRuntime/Array.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void FabrikSolver::Describe(managed::ClassBuilder<FabrikSolver>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "FabrikSolver", kAppAssembly).Serializable();
    d.Field("beforeIteration", &FabrikSolver::beforeIteration, kFieldPublic | kFieldNotSerialized);
    d.Field("limitApplied", &FabrikSolver::limitApplied, kFieldPrivate | kFieldNotSerialized);
    d.Field("localOffsets", &FabrikSolver::localOffsets, kFieldPrivate | kFieldNotSerialized);
    d.Method<&FabrikSolver::OnInitialize>("OnInitialize", kMethodFamily | kMethodVirtual);
    d.Method<&FabrikSolver::OnUpdate>("OnUpdate", kMethodFamily | kMethodVirtual);
    d.Property<&FabrikSolver::get_AllowsZeroLengthBones>("AllowsZeroLengthBones", kMethodFamily | kMethodVirtual);
    d.Method<&FabrikSolver::SolveForwardPass>("SolveForwardPass").Params({"position"});
    d.Method<&FabrikSolver::SolveBackwardPass>("SolveBackwardPass").Params({"position"});
    d.Method<&FabrikSolver::PlaceAtLength>("PlaceAtLength", kMethodPublic | kMethodStatic).Params({"from", "anchor", "length"});
    d.Method<&FabrikSolver::SolveOnce>("SolveOnce", kMethodPrivate).Params({"targetPosition"});
    d.Method<&FabrikSolver::CaptureWorkPose>("CaptureWorkPose", kMethodPrivate);
    d.Method<&FabrikSolver::ForwardReach>("ForwardReach", kMethodPrivate).Params({"position"});
    d.Method<&FabrikSolver::ApplyLimitForward>("ApplyLimitForward", kMethodPrivate).Params({"rotateBone", "limitBone"});
    d.Method<&FabrikSolver::LimitWorkRotation>("LimitWorkRotation", kMethodPrivate).Params({"i", "q", "changed"});
    d.Method<&FabrikSolver::BackwardReach>("BackwardReach", kMethodPrivate).Params({"position"});
    d.Method<&FabrikSolver::ApplyWorkPose>("ApplyWorkPose", kMethodPrivate);
    d.Method<&FabrikSolver::ParentWorkRotation>("ParentWorkRotation", kMethodPrivate).Params({"i"});
    d.Method<&FabrikSolver::ParentWorkPosition>("ParentWorkPosition", kMethodPrivate).Params({"i"});
    d.Method<&FabrikSolver::RotateWork>("RotateWork", kMethodPrivate).Params({"i", "rotation", "recursive"});
    d.Method<&FabrikSolver::RotateWorkChildren>("RotateWorkChildren", kMethodPrivate).Params({"i", "rotation"});
    d.Method<&FabrikSolver::SwingWorkChildren>("SwingWorkChildren", kMethodPrivate).Params({"i", "rotation"});
    d.Method<&FabrikSolver::MoveWorkPositions>("MoveWorkPositions", kMethodPrivate).Params({"i", "offset"});
}
MANAGED_CLASS_DEFINE(FabrikSolver)

void FabrikSolver::OnInitialize()
{
    const int32_t count = bones->GetLength();
    // The first set-up puts the goal on the end bone, so a chain that is given no other goal
    // starts out at rest. A later set-up during play keeps the goal already set; outside play it
    // is reset each time.
    if (neverInitialized || !VeltoEngine::Application::get_isPlaying())
        targetPosition = (*bones)[count - 1]->transform->get_position();
    // CaptureLocalOffset below reads the work pose of a bone and of its parent, so all of them are
    // filled first.
    for (const managed::Ref<IkPoint>& bone : *bones)
    {
        bone->workPosition = bone->transform->get_position();
        bone->workRotation = bone->transform->get_rotation();
    }
    // Made here only, so that no update allocates.
    limitApplied = managed::NewArray<bool>(count);
    localOffsets = managed::NewArray<Vector3>(count);
    MeasureBones();
    for (int32_t i = 0; i < count; ++i)
        CaptureLocalOffset(i);
}

void FabrikSolver::OnUpdate()
{
    // Clamped before the test, so that a NaN weight counts as 0 and solves
    // nothing.
    targetWeight = ClampWeight(targetWeight);
    if (targetWeight <= 0.0f)
        return;
    CaptureWorkPose();
    if (IsPresent(targetTransform.Get()))
        targetPosition = targetTransform->get_position();
    // Tested after the target transform was read, so its position is covered too. A NaN goal would
    // otherwise spread from the end bone through the whole chain.
    if (!GoalsAreFinite({targetPosition}, {}))
        return;
    const Vector3 offset = maxIterations > 1 ? StraightChainOffset() : Vector3::get_zero();
    // The end direction the early stop reads comes from the transforms, which
    // change only when the result is written below.
    IterateTowardTarget(offset, beforeIteration,
                        [](BoneChainSolver& solver, Vector3 goal) { static_cast<FabrikSolver&>(solver).SolveOnce(goal); });
    ApplyWorkPose();
}

// Writes no transform: the result stays in the work pose for SolveBackwardPass. OnUpdate's
// clamping does not run on this path, which is why ForwardReach clamps the weight itself.
void FabrikSolver::SolveForwardPass(Vector3 position)
{
    if (!isInitialized)
    {
        LogWarningText(KitTexts::kFabrikPassBeforeSetUp);
        return;
    }
    CaptureWorkPose();
    // Captured all the same, so that a backward pass after a refused goal
    // writes back the pose as it is.
    if (GoalsAreFinite({position}, {}))
        ForwardReach(position);
}

// Captures nothing and goes on from the work pose of the last SolveForwardPass, so that pass has
// to run first in the same round. Unlike SolveOnce it may move the first bone, to wherever the
// caller put the shared root. A refused goal leaves the transforms untouched.
void FabrikSolver::SolveBackwardPass(Vector3 position)
{
    if (!isInitialized)
    {
        LogWarningText(KitTexts::kFabrikPassBeforeSetUp);
        return;
    }
    if (!GoalsAreFinite({position}, {}))
        return;
    BackwardReach(position);
    ApplyWorkPose();
}

// With from (3, 0, 0), anchor (1, 0, 0) and length 5 the direction is (1, 0, 0) and the result (6,
// 0, 0).
Vector3 FabrikSolver::PlaceAtLength(Vector3 from, Vector3 anchor, float length)
{
    return anchor + Vector3::Normalize(from - anchor) * length;
}

// The backward reach comes last, so bone lengths and the pinned first bone hold, and what is left
// of the error shows at the end bone.
void FabrikSolver::SolveOnce(Vector3 target)
{
    ForwardReach(target);
    // The first bone stays pinned where its transform is.
    BackwardReach((*bones)[0]->transform->get_position());
}

// With the parent at (1, 0, 0) turned half around the up axis and the bone at (3, 0, 0), the world
// difference (2, 0, 0) becomes the offset (-2, 0, 0). BackwardReachLimited undoes this with the
// parent's new rotation.
void FabrikSolver::CaptureLocalOffset(int32_t i)
{
    const Vector3 fromParent = (*bones)[i]->workPosition - ParentWorkPosition(i);
    (*localOffsets)[i] = Quaternion::Inverse(ParentWorkRotation(i)) * fromParent;
}

void FabrikSolver::CaptureWorkPose()
{
    // The loop adds up the chain's length anew, so a chain whose bones were moved or scaled is
    // measured as it now stands.
    chainLength = 0.0f;
    const int32_t count = bones->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        IkPoint& bone = *(*bones)[i];
        bone.workPosition = bone.transform->get_position();
        bone.workRotation = bone.transform->get_rotation();
        if (i + 1 < count)
        {
            // Taken from the transform, because the next bone's workPosition still holds the
            // previous solve's value at this point.
            const Vector3 toNext = (*bones)[i + 1]->transform->get_position() - bone.workPosition;
            bone.length = Vector3::Magnitude(toNext);
            // Kept in the bone's own frame, so workRotation * axis points at the next bone after
            // any turn. Its magnitude is the bone's length, not 1; it serves as a direction only.
            bone.axis = Quaternion::Inverse(bone.workRotation) * toNext;
            chainLength += bone.length;
        }
        // Going from the first bone outward, the parent's work pose is already fresh here.
        if (applyRotationLimits)
            CaptureLocalOffset(i);
    }
}

void FabrikSolver::ForwardReach(Vector3 position)
{
    const int32_t count = bones->GetLength();
    IkPoint& end = *(*bones)[count - 1];
    // The blend starts from the end's current work position, so it acts again in every iteration.
    // At weight 0.5 an end at height 0 with a goal at height 2 goes to 1; if the backward reach
    // can keep it there, the next iteration goes to 1.5.
    end.workPosition = Vector3::Lerp(end.workPosition, position, ClampWeight(targetWeight));
    // Marks left from the previous pass would stop the re-aiming in ApplyLimitForward too early.
    for (bool& applied : *limitApplied)
        applied = false;
    // Runs from the end toward the first bone, since each bone is placed against the next one,
    // which must already be in its new place. The first bone drifts off its root here; the
    // backward reach brings it back.
    for (int32_t i = count - 2; i >= 0; --i)
    {
        IkPoint& bone = *(*bones)[i];
        bone.workPosition = PlaceAtLength(bone.workPosition, (*bones)[i + 1]->workPosition, bone.length);
        // The limit of bone i + 1 is measured against its parent, bone i, so it can act only once
        // bone i is placed.
        ApplyLimitForward(i, i + 1);
    }
    // The loop limits every bone except the first, which has no bone before it and is limited
    // against its parent transform.
    ApplyLimitForward(0, 0);
}

void FabrikSolver::ApplyLimitForward(int32_t rotateBone, int32_t limitBone)
{
    if (!applyRotationLimits)
        return;
    // Returns without marking the bone, so later calls still re-aim it. With limits only on bones
    // 1 and 3 of four, the call for bone 1 re-aims bones 0, 1 and 2 and stops at the marked bone
    // 3.
    if (!IsPresent((*bones)[limitBone]->FindRotationLimit()))
        return;
    const int32_t count = bones->GetLength();
    const Vector3 endBefore = (*bones)[count - 1]->workPosition;
    // Point the bones from rotateBone on at their next bones again, up to
    // the first one whose limit this pass applied already.
    for (int32_t t = rotateBone; t < count - 1 && !(*limitApplied)[t]; ++t)
    {
        IkPoint& bone = *(*bones)[t];
        const Vector3 toNext = (*bones)[t + 1]->workPosition - bone.workPosition;
        // Not recursive: the bones after t are either re-aimed by this loop themselves or already
        // limited.
        RotateWork(t, Quaternion::FromToRotation(bone.workRotation * bone.axis, toNext), false);
    }
    IkPoint& limited = *(*bones)[limitBone];
    bool changed = false;
    const Quaternion rotation = LimitWorkRotation(limitBone, limited.workRotation, changed);
    if (changed && limitBone < count - 1)
    {
        // The change has to be taken before workRotation is overwritten. It is then applied to the
        // rotations and the positions of the bones after the limited one, as the hierarchy would
        // carry them.
        const Quaternion change = QuaternionUtility::WorldDelta(limited.workRotation, rotation);
        limited.workRotation = rotation;
        RotateWorkChildren(limitBone, change);
        SwingWorkChildren(limitBone, change);
        // Turn and move the chain from rotateBone so that its end is back
        // where it was before the limit acted.
        const Vector3 pivot = (*bones)[rotateBone]->workPosition;
        // The turn restores only the end's direction from the pivot, as the limit may have changed
        // its distance. If the end was 4 above the pivot and is now 3 to its side, the turn brings
        // it to 3 above, and the move by 1 below closes the gap without changing lengths between
        // the moved bones.
        const Quaternion fix = Quaternion::FromToRotation((*bones)[count - 1]->workPosition - pivot, endBefore - pivot);
        RotateWork(rotateBone, fix, true);
        SwingWorkChildren(rotateBone, fix);
        MoveWorkPositions(rotateBone, endBefore - (*bones)[count - 1]->workPosition);
    }
    else if (changed)
    {
        // No bone hangs from the last one, so its rotation changes without moving anything.
        limited.workRotation = rotation;
    }
    (*limitApplied)[limitBone] = true;
}

// Limits work on rotations relative to the parent, hence the way into the parent's frame and back.
// The bone must have a limit; both callers test that first. When the limit did not act, the
// argument is returned as it came, free of rounding from the round trip.
Quaternion FabrikSolver::LimitWorkRotation(int32_t i, Quaternion rotation, bool& changed)
{
    changed = false;
    const Quaternion parent = ParentWorkRotation(i);
    const Quaternion local = Quaternion::Inverse(parent) * rotation;
    const Quaternion limitedLocal = (*bones)[i]->FindRotationLimit()->GetLimitedRotation(local, changed);
    return changed ? parent * limitedLocal : rotation;
}

void FabrikSolver::BackwardReach(Vector3 position)
{
    if (applyRotationLimits)
        BackwardReachLimited(position);
    else
        BackwardReachPlain(position);
}

void FabrikSolver::BackwardReachPlain(Vector3 position)
{
    (*bones)[0]->workPosition = position;
    const int32_t count = bones->GetLength();
    for (int32_t i = 1; i < count; ++i)
    {
        IkPoint& previous = *(*bones)[i - 1];
        IkPoint& bone = *(*bones)[i];
        // The length from the previous bone to this one is stored on the previous bone. Work
        // rotations are not touched; ApplyWorkPose finds them by swinging.
        bone.workPosition = PlaceAtLength(bone.workPosition, previous.workPosition, previous.length);
    }
}

void FabrikSolver::BackwardReachLimited(Vector3 position)
{
    (*bones)[0]->workPosition = position;
    const int32_t count = bones->GetLength();
    for (int32_t i = 0; i + 1 < count; ++i)
    {
        IkPoint& bone = *(*bones)[i];
        IkPoint& next = *(*bones)[i + 1];
        // Only gives the direction to aim for. The next bone's real place follows below from the
        // rotation the limit allowed.
        const Vector3 placed = PlaceAtLength(next.workPosition, bone.workPosition, bone.length);
        Quaternion wanted = Quaternion::FromToRotation(bone.workRotation * bone.axis, placed - bone.workPosition) * bone.workRotation;
        bool changed = false;
        if (IsPresent(bone.FindRotationLimit()))
            wanted = LimitWorkRotation(i, wanted, changed);
        // Carried to all later bones even when no limit acted, so that the next bone starts from
        // the pose the hierarchy would give it and its limit is measured against an up-to-date
        // parent.
        const Quaternion change = QuaternionUtility::WorldDelta(bone.workRotation, wanted);
        bone.workRotation = wanted;
        RotateWorkChildren(i, change);
        next.workPosition = bone.workPosition + bone.workRotation * (*localOffsets)[i + 1];
    }
    // Products of many turns drift from unit length; rebuilding each from
    // its forward and up directions makes them rotations again.
    for (const managed::Ref<IkPoint>& bone : *bones)
    {
        const Quaternion rotation = bone->workRotation;
        bone->workRotation = Quaternion::LookRotation(rotation * Vector3::get_forward(), rotation * Vector3::get_up());
    }
}

void FabrikSolver::ApplyWorkPose()
{
    const int32_t count = bones->GetLength();
    if (applyRotationLimits)
    {
        // Parents are written before children, because writing a parent moves its children; each
        // child's own world pose then overrides that. The last bone's rotation is not written, so
        // it turns along with its parent.
        for (int32_t i = 0; i < count; ++i)
        {
            IkPoint& bone = *(*bones)[i];
            bone.transform->set_position(bone.workPosition);
            if (i + 1 < count)
                bone.transform->set_rotation(bone.workRotation);
        }
    }
    else
    {
        // The hierarchy carries each child along, so the first position and
        // the swings place every bone.
        (*bones)[0]->transform->set_position((*bones)[0]->workPosition);
        // The order matters: Swing reads the bone's live position and rotation, which the swings
        // before it have changed.
        for (int32_t i = 0; i + 1 < count; ++i)
            (*bones)[i]->Swing((*bones)[i + 1]->workPosition, 1.0f);
    }
    // Read after the writes, since it comes from the transforms.
    lastEndDirection = get_LocalEndDirection();
}

Quaternion FabrikSolver::ParentWorkRotation(int32_t i)
{
    if (i > 0)
        return (*bones)[i - 1]->workRotation;
    // Read live rather than from a work pose. The chain's own writes do not move this parent, as
    // it lies above the first bone.
    managed::Ref<Transform> parent = (*bones)[0]->transform->get_parent();
    return IsPresent(parent.Get()) ? parent->get_rotation() : Quaternion::get_identity();
}

Vector3 FabrikSolver::ParentWorkPosition(int32_t i)
{
    if (i > 0)
        return (*bones)[i - 1]->workPosition;
    managed::Ref<Transform> parent = (*bones)[0]->transform->get_parent();
    return IsPresent(parent.Get()) ? parent->get_position() : Vector3::get_zero();
}

// Turns in world space, hence the multiplication from the left. Positions stay as they are, so a
// caller that wants the bones to follow also calls SwingWorkChildren.
void FabrikSolver::RotateWork(int32_t i, Quaternion rotation, bool recursive)
{
    IkPoint& bone = *(*bones)[i];
    bone.workRotation = rotation * bone.workRotation;
    if (recursive)
        RotateWorkChildren(i, rotation);
}

void FabrikSolver::RotateWorkChildren(int32_t i, Quaternion rotation)
{
    const int32_t count = bones->GetLength();
    for (int32_t j = i + 1; j < count; ++j)
    {
        IkPoint& bone = *(*bones)[j];
        bone.workRotation = rotation * bone.workRotation;
    }
}

// Distances to the pivot and between the turned bones are kept. With the pivot at (1, 0, 0), a
// half turn around the up axis takes a bone at (3, 0, 0) to (-1, 0, 0).
void FabrikSolver::SwingWorkChildren(int32_t i, Quaternion rotation)
{
    const Vector3 pivot = (*bones)[i]->workPosition;
    const int32_t count = bones->GetLength();
    for (int32_t j = i + 1; j < count; ++j)
    {
        IkPoint& bone = *(*bones)[j];
        bone.workPosition = pivot + rotation * (bone.workPosition - pivot);
    }
}

void FabrikSolver::MoveWorkPositions(int32_t i, Vector3 offset)
{
    const int32_t count = bones->GetLength();
    // Starts at bone i itself, unlike the turning helpers, which leave their pivot bone in place.
    for (int32_t j = i; j < count; ++j)
    {
        IkPoint& bone = *(*bones)[j];
        bone.workPosition = bone.workPosition + offset;
    }
}
} // namespace Posing
