/*
 * Holds the working parts of the offset modifiers: a point that lags behind a transform, and poses
 * built from per-effector offsets. InertiaBody keeps its point and velocity between updates and
 * pushes the linked effectors by the gap between point and transform. OffsetPose gives one weight
 * and one rotation to its entries in array order, and each entry builds on the offset it finds,
 * then blends toward a pinned point. Both write their results to positionOffset, so what earlier
 * writers left there feeds into the outcome.
 */
#include "App/Posing/Tools/OffsetModifierRecords.h"

#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
// Takes the kind as the plain integer the records store. A null solver and an effector the solver
// does not return both end in the null-reference failure.
managed::Ref<FullBodyEffector> EffectorOf(FullBodySolver* solver, int32_t kind)
{
    if (solver == nullptr)
        managed::RaiseNullReferenceException();
    managed::Ref<FullBodyEffector> effector = solver->GetEffector(static_cast<EffectorKind>(kind));
    if (!effector)
        managed::RaiseNullReferenceException();
    return effector;
}
} // namespace

void InertiaBody::EffectorLink::Describe(managed::ClassBuilder<InertiaBody::EffectorLink>& d)
{
    using namespace managed;
    // Nesting keeps this name apart from the EffectorLink registered directly in the namespace,
    // which is a separate type.
    d.Name(kPosingNamespace, "EffectorLink", kAppAssembly).NestedIn<InertiaBody>().Flags(kTypeSealed).Serializable();
    d.Field("effectorKind", &EffectorLink::effectorKind, kFieldPublic);
    d.Field("weight", &EffectorLink::weight, kFieldPublic);
}
MANAGED_CLASS_DEFINE(InertiaBody::EffectorLink)

void InertiaBody::Describe(managed::ClassBuilder<InertiaBody>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InertiaBody", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("followedTransform", &InertiaBody::followedTransform, kFieldPublic);
    d.Field("links", &InertiaBody::links, kFieldPublic);
    d.Field("frequency", &InertiaBody::frequency, kFieldPublic);
    d.Field("damper", &InertiaBody::damper, kFieldPublic);
    d.Field("matchVelocity", &InertiaBody::matchVelocity, kFieldPublic);
    d.Field("gravity", &InertiaBody::gravity, kFieldPublic);
    d.Field("frameMotion", &InertiaBody::frameMotion, kFieldPrivate | kFieldNotSerialized);
    d.Field("lagPoint", &InertiaBody::lagPoint, kFieldPrivate | kFieldNotSerialized);
    d.Field("lagVelocity", &InertiaBody::lagVelocity, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastPosition", &InertiaBody::lastPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("firstUpdate", &InertiaBody::firstUpdate, kFieldPrivate | kFieldNotSerialized);
    d.Method<&InertiaBody::Reset>("Reset");
    d.Method<&InertiaBody::Update>("Update").Params({"solver", "weight", "deltaTime"});
}
MANAGED_CLASS_DEFINE(InertiaBody)

void InertiaBody::Reset()
{
    if (!IsPresent(followedTransform.Get()))
        return;
    // With the point and the last position both on the transform and no velocity, the next update
    // finds neither lag nor frame motion.
    lagPoint = followedTransform->get_position();
    lastPosition = lagPoint;
    lagVelocity = Vector3::get_zero();
}

void InertiaBody::Update(FullBodySolver* solver, float weight, float deltaTime)
{
    if (!IsPresent(followedTransform.Get()))
        return;
    // Starting from the transform's own position keeps the first update from seeing a large false
    // lag.
    if (firstUpdate)
    {
        Reset();
        firstUpdate = false;
    }
    const Vector3 p = followedTransform->get_position();
    // Example with dt 0.02, damper 10 and frequency 20, starting at rest: a lag of 0.1 gives a
    // target velocity of 0.1 / 0.02 * 0.01 = 0.05, lagVelocity goes 0.2 of the way to 0.01, and
    // the point moves 0.01 * 0.4 = 0.004.
    const Vector3 targetVelocity = (p - lagPoint) / deltaTime * 0.01f;
    lagVelocity = Vector3::Lerp(lagVelocity, targetVelocity, damper * deltaTime);
    lagPoint = lagPoint + lagVelocity * (deltaTime * frequency);
    frameMotion = p - lastPosition;
    // Carries the point along with the transform: at matchVelocity 1 this frame's movement adds no
    // lag, at 0 the point catches up only through lagVelocity.
    lagPoint = lagPoint + frameMotion * matchVelocity;
    // Gravity shifts the point directly and does not enter lagVelocity; a value of -1 lowers it by
    // 0.02 in a step of 0.02.
    lagPoint.y += gravity * deltaTime;
    if (!links)
        managed::RaiseNullReferenceException();
    // Points from the transform to the lagging point, so a transform that runs ahead along x pulls
    // its effectors back along x.
    const Vector3 lag = lagPoint - p;
    for (int32_t i = 0; i < links->GetLength(); ++i)
    {
        EffectorLink* link = (*links)[i].Get();
        if (link == nullptr)
            managed::RaiseNullReferenceException();
        managed::Ref<FullBodyEffector> effector = EffectorOf(solver, link->effectorKind);
        effector->positionOffset = effector->positionOffset + lag * (link->weight * weight);
    }
    // Stored last, because frameMotion above needs the position of the previous update.
    lastPosition = p;
}

void OffsetPoseEntry::Describe(managed::ClassBuilder<OffsetPoseEntry>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "OffsetPoseEntry", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("effectorKind", &OffsetPoseEntry::effectorKind, kFieldPublic);
    d.Field("offset", &OffsetPoseEntry::offset, kFieldPublic);
    d.Field("pin", &OffsetPoseEntry::pin, kFieldPublic);
    d.Field("pinWeight", &OffsetPoseEntry::pinWeight, kFieldPublic);
    d.Method<&OffsetPoseEntry::Apply>("Apply").Params({"solver", "weight", "rotation"});
}
MANAGED_CLASS_DEFINE(OffsetPoseEntry)

void OffsetPoseEntry::Apply(FullBodySolver* solver, float weight, Quaternion rotation)
{
    managed::Ref<FullBodyEffector> effector = EffectorOf(solver, effectorKind);
    if (!IsPresent(effector->bone.Get()))
        managed::RaiseNullReferenceException();
    // EffectorOf has already raised the failure for a null solver, so it can be dereferenced here.
    const managed::Ref<VeltoEngine::Transform> root = solver->get_RootOwner();
    if (!IsPresent(root.Get()))
        managed::RaiseNullReferenceException();
    // The offset is turned first, then scaled, and added to what the effector already holds. A
    // negative weight reverses it.
    Vector3 result = effector->positionOffset + rotation * offset * weight;
    const Vector3 pinPoint = root->get_position() + rotation * pin;
    // The offset that would bring the bone from its current position exactly onto the pin point.
    const Vector3 pinOffset = pinPoint - effector->bone->get_position();
    // The pull toward the pin uses the size of the weight, so a negative weight reverses the
    // offset above but still draws toward the pin.
    const float strength = Mathf::Abs(weight);
    // Each world axis blends by its own pin weight, and 0 leaves that axis alone. With result.x
    // 0.2, pinOffset.x 0.1, pinWeight.x 0.5 and weight 1, x becomes 0.15.
    result.x = Mathf::Lerp(result.x, pinOffset.x, pinWeight.x * strength);
    result.y = Mathf::Lerp(result.y, pinOffset.y, pinWeight.y * strength);
    result.z = Mathf::Lerp(result.z, pinOffset.z, pinWeight.z * strength);
    effector->positionOffset = result;
}

void OffsetPose::Describe(managed::ClassBuilder<OffsetPose>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "OffsetPose", kAppAssembly).Flags(kTypeSealed);
    d.Field("effectorOffsets", &OffsetPose::effectorOffsets, kFieldPublic);
    d.Method<&OffsetPose::Apply>("Apply").Params({"solver", "weight"});
    d.Method<&OffsetPose::ApplyRotated>("ApplyRotated").Params({"solver", "weight", "rotation"});
}
MANAGED_CLASS_DEFINE(OffsetPose)

OffsetPose::OffsetPose() : effectorOffsets(managed::NewArray<managed::Ref<OffsetPoseEntry>>(0)) {}

void OffsetPose::Apply(FullBodySolver* solver, float weight)
{
    if (solver == nullptr || !IsPresent(solver->get_RootOwner().Get()))
        managed::RaiseNullReferenceException();
    // Uses the root's rotation, so the pose turns with the figure; ApplyRotated lets a caller
    // supply another one.
    ApplyRotated(solver, weight, solver->get_RootOwner()->get_rotation());
}

void OffsetPose::ApplyRotated(FullBodySolver* solver, float weight, Quaternion rotation)
{
    if (!effectorOffsets)
        managed::RaiseNullReferenceException();
    // Order matters when two entries name the same effector: the later one adds to the earlier
    // result and its pin blends that sum.
    for (int32_t i = 0; i < effectorOffsets->GetLength(); ++i)
    {
        OffsetPoseEntry* entry = (*effectorOffsets)[i].Get();
        if (entry == nullptr)
            managed::RaiseNullReferenceException();
        entry->Apply(solver, weight, rotation);
    }
}
} // namespace Posing
