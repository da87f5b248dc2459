/*
 * Three effects that add to a full-body solver's effector offsets from their ModifyOffset
 * overrides. The tilt effect turns the change of its forward direction into a signed blend and
 * applies one of two poses; the inertia effect updates its bodies in order and then applies
 * limits; the third adds fixed offsets turned by its own rotation. All three reach the solver
 * through SolverOf, where a missing component or solver is the null-reference failure. Tilt and
 * the last forward carry over between calls, so the tilt effect needs its StartEntry before the
 * first pass.
 */
#include "App/Posing/Tools/OffsetEffects.h"

#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Quaternion.h"

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
FullBodySolver& SolverOf(FullBodyBipedIkComponent* component)
{
    if (!IsPresent(component) || !component->solver)
        managed::RaiseNullReferenceException();
    return *component->solver;
}

// An effector the solver does not return is a failure here, so callers can dereference the result
// directly.
managed::Ref<FullBodyEffector> EffectorOf(FullBodySolver& solver, EffectorKind kind)
{
    managed::Ref<FullBodyEffector> effector = solver.GetEffector(kind);
    if (!effector)
        managed::RaiseNullReferenceException();
    return effector;
}
} // namespace

void BodyTiltEffect::Describe(managed::ClassBuilder<BodyTiltEffect>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BodyTiltEffect", kAppAssembly).Flags(kTypeSealed);
    d.Field("tiltSpeed", &BodyTiltEffect::tiltSpeed, kFieldPublic);
    d.Field("tiltSensitivity", &BodyTiltEffect::tiltSensitivity, kFieldPublic);
    d.Field("positiveTiltPose", &BodyTiltEffect::positiveTiltPose, kFieldPublic);
    d.Field("negativeTiltPose", &BodyTiltEffect::negativeTiltPose, kFieldPublic);
    d.Field("tilt", &BodyTiltEffect::tilt, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastForward", &BodyTiltEffect::lastForward, kFieldPrivate | kFieldNotSerialized);
    d.Method<&BodyTiltEffect::StartEntry>("StartEntry", kMethodFamily);
    d.Method<&BodyTiltEffect::ModifyOffset>("ModifyOffset", kMethodFamily | kMethodVirtual);
    d.Method<&BodyTiltEffect::Start>("Start", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(BodyTiltEffect)

void BodyTiltEffect::StartEntry()
{
    // The base starts first. Taking the real forward then replaces the default (0,0,1), so a
    // figure that starts out facing another way does not read as turning on its first pass.
    WeightedBehaviourBase::StartEntry();
    lastForward = TransformOf(this)->get_forward();
}

void BodyTiltEffect::ModifyOffset()
{
    const Vector3 forward = TransformOf(this)->get_forward();
    float angle = 0.0f;
    Vector3 axis(0.0f, 0.0f, 0.0f);
    Quaternion::FromToRotation(lastForward, forward).ToAngleAxis(angle, axis);
    // The angle comes without a sign and the axis holds the direction of the turn, so a turn about
    // an upward axis is made negative and leads toward the negative pose.
    if (axis.y > 0.0f)
        angle = -angle;
    angle *= tiltSensitivity * 0.01f;
    const float dt = get_DeltaTime();
    // Dividing by dt makes this a turn rate rather than a per-frame step. With sensitivity 0.07, a
    // turn of 3 degrees in 0.02 seconds gives 3 * 0.0007 / 0.02 = 0.105; the limit of 1 is reached
    // at about 1429 degrees per second.
    const float target = Mathf::Clamp(angle / dt, -1.0f, 1.0f);
    // With tiltSpeed 6 and dt 0.02, tilt covers 0.12 of the remaining way, so from 0 toward 0.105
    // it becomes 0.0126.
    tilt = Mathf::Lerp(tilt, target, dt * tiltSpeed);
    // The sign picks the pose and the size becomes its weight. A tilt of exactly 0 picks the
    // positive pose, which must therefore be present even at rest.
    OffsetPose* pose = tilt < 0.0f ? negativeTiltPose.Get() : positiveTiltPose.Get();
    if (!IsPresent(pose))
        managed::RaiseNullReferenceException();
    pose->Apply(&SolverOf(fullBodyIk.Get()), Mathf::Abs(tilt));
    lastForward = forward;
}

void InertiaModifier::Describe(managed::ClassBuilder<InertiaModifier>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InertiaModifier", kAppAssembly).Flags(kTypeSealed);
    d.Field("bodies", &InertiaModifier::bodies, kFieldPublic);
    d.Field("limits", &InertiaModifier::limits, kFieldPublic);
    d.Method<&InertiaModifier::ResetBodies>("ResetBodies");
    d.Method<&InertiaModifier::ModifyOffset>("ModifyOffset", kMethodFamily | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(InertiaModifier)

void InertiaModifier::ResetBodies()
{
    if (!bodies)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < bodies->GetLength(); ++i)
    {
        // A null element stops the loop with the failure, after the bodies before it have already
        // been reset.
        if (!(*bodies)[i])
            managed::RaiseNullReferenceException();
        (*bodies)[i]->Reset();
    }
}

void InertiaModifier::ModifyOffset()
{
    if (!bodies)
        managed::RaiseNullReferenceException();
    FullBodySolver& solver = SolverOf(fullBodyIk.Get());
    const float dt = get_DeltaTime();
    for (int32_t i = 0; i < bodies->GetLength(); ++i)
    {
        if (!(*bodies)[i])
            managed::RaiseNullReferenceException();
        (*bodies)[i]->Update(&solver, weight, dt);
    }
    // Runs after the loop so that it works on the offsets summed over all bodies, not on one
    // body's share.
    ApplyLimits(limits.Get());
}

void EffectorOffsetsEffect::Describe(managed::ClassBuilder<EffectorOffsetsEffect>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "EffectorOffsetsEffect", kAppAssembly).Flags(kTypeSealed);
    d.Field("handRelativeWeight", &EffectorOffsetsEffect::handRelativeWeight, kFieldPublic);
    d.Field("bodyOffset", &EffectorOffsetsEffect::bodyOffset, kFieldPublic);
    d.Field("limb1StartOffset", &EffectorOffsetsEffect::limb1StartOffset, kFieldPublic);
    d.Field("limb2StartOffset", &EffectorOffsetsEffect::limb2StartOffset, kFieldPublic);
    d.Field("limb3StartOffset", &EffectorOffsetsEffect::limb3StartOffset, kFieldPublic);
    d.Field("limb4StartOffset", &EffectorOffsetsEffect::limb4StartOffset, kFieldPublic);
    d.Field("limb1EndOffset", &EffectorOffsetsEffect::limb1EndOffset, kFieldPublic);
    d.Field("limb2EndOffset", &EffectorOffsetsEffect::limb2EndOffset, kFieldPublic);
    d.Field("limb3EndOffset", &EffectorOffsetsEffect::limb3EndOffset, kFieldPublic);
    d.Field("limb4EndOffset", &EffectorOffsetsEffect::limb4EndOffset, kFieldPublic);
    d.Method<&EffectorOffsetsEffect::ModifyOffset>("ModifyOffset", kMethodFamily | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(EffectorOffsetsEffect)

void EffectorOffsetsEffect::ModifyOffset()
{
    FullBodySolver& solver = SolverOf(fullBodyIk.Get());
    // Assigned, not added, so each pass replaces the value both hands had before.
    EffectorOf(solver, EffectorKind::LeftHand)->planeFollowWeight = handRelativeWeight;
    EffectorOf(solver, EffectorKind::RightHand)->planeFollowWeight = handRelativeWeight;
    // The offsets are given in this object's axes. With a yaw of 90 degrees, an offset of (0,0,1)
    // is added as (1,0,0).
    const Quaternion r = TransformOf(this)->get_rotation();
    // The order must match the numeric values of EffectorKind, because the loop casts the index to
    // a kind: slot 0 is the body, 1 to 4 the limb starts, 5 to 8 the limb ends. Reordering either
    // side would send offsets to the wrong effectors.
    const Vector3 offsets[9] = {bodyOffset,     limb1StartOffset, limb2StartOffset, limb3StartOffset, limb4StartOffset,
                                limb1EndOffset, limb2EndOffset,   limb3EndOffset,   limb4EndOffset};
    for (int32_t kind = 0; kind < 9; ++kind)
    {
        managed::Ref<FullBodyEffector> effector = EffectorOf(solver, static_cast<EffectorKind>(kind));
        effector->positionOffset = effector->positionOffset + r * offsets[kind];
    }
}
} // namespace Posing
