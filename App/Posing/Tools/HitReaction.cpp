/*
 * Turns a hit on a collider into short-lived pushes on solver effectors and twists of bones.
 * HitReaction::Hit passes the force and point to the hit points bound to that collider, which
 * store them and rewind their timer. ModifyOffset then steps the points: HitPoint::Apply advances
 * the timer and the fade before the subclass's OnApply reads its curves at that time. The links
 * carry the blend between hits, with current as the value last applied and lastValue as the copy a
 * new hit fades from. Hit itself moves nothing, so a reaction shows only once ModifyOffset runs.
 */
#include "App/Posing/Tools/HitReaction.h"

#include "App/Posing/FullBody/FullBodyEffector.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Mathf.h"

namespace Posing
{
using VeltoEngine::Mathf;
using VeltoEngine::Quaternion;
using VeltoEngine::Vector3;

namespace
{
// The time of the curve's last key; 0 without keys.
float HitCurveLastKeyTime(VeltoEngine::AnimationCurve* curve)
{
    if (curve == nullptr)
        managed::RaiseNullReferenceException();
    managed::Ref<VeltoEngine::AnimationCurve::KeyArray> keys = curve->get_keys();
    // A curve without keys counts as lasting no time, while a missing curve raises.
    if (!keys || keys->GetLength() == 0)
        return 0.0f;
    // Relies on the keys being in time order, so that the last one marks the curve's end.
    return (*keys)[keys->GetLength() - 1].get_time();
}

float HitCurveAt(VeltoEngine::AnimationCurve* curve, float time)
{
    if (curve == nullptr)
        managed::RaiseNullReferenceException();
    return curve->Evaluate(time);
}

// Raises on an empty slot, so the loops below can use their entries unchecked. The caller makes
// sure that the array is not null and the index is in range.
template <class T> T& HitPointEntry(managed::Array<managed::Ref<T>>* array, int32_t index)
{
    T* entry = (*array)[index].Get();
    if (entry == nullptr)
        managed::RaiseNullReferenceException();
    return *entry;
}

void LogHitError(const char* text)
{
    VeltoEngine::Debug::LogError(managed::String::Create(text).Get());
}
} // namespace

// Only collider and crossFadeTime are settings; the other fields are the state of a running
// reaction and stay out of the serialized data.
void HitPoint::Describe(managed::ClassBuilder<HitPoint>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "HitPoint", kAppAssembly).Flags(kTypeAbstract).Serializable();
    d.Field("collider", &HitPoint::collider, kFieldPublic);
    d.Field("crossFadeTime", &HitPoint::crossFadeTime, kFieldPublic);
    d.Field("crossFader", &HitPoint::crossFader, kFieldPrivate | kFieldNotSerialized);
    d.Field("timer", &HitPoint::timer, kFieldPrivate | kFieldNotSerialized);
    d.Field("force", &HitPoint::force, kFieldPrivate | kFieldNotSerialized);
    d.Field("point", &HitPoint::point, kFieldPrivate | kFieldNotSerialized);
    d.Field("length", &HitPoint::length, kFieldPrivate | kFieldNotSerialized);
    d.Field("crossFadeSpeed", &HitPoint::crossFadeSpeed, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastTime", &HitPoint::lastTime, kFieldPrivate | kFieldNotSerialized);
    d.Method<&HitPoint::GetLength>("GetLength", kMethodFamily | kMethodVirtual | kMethodAbstract);
    d.Method<&HitPoint::BeginCrossFade>("BeginCrossFade", kMethodFamily | kMethodVirtual | kMethodAbstract);
    d.Method<&HitPoint::OnApply>("OnApply", kMethodFamily | kMethodVirtual | kMethodAbstract).Params({"solver", "weight"});
    d.Method<&HitPoint::get_crossFader>("get_crossFader", kMethodPublic | kMethodSpecialName);
    d.Method<&HitPoint::get_timer>("get_timer", kMethodPublic | kMethodSpecialName);
    d.Method<&HitPoint::get_force>("get_force", kMethodPublic | kMethodSpecialName);
    d.Method<&HitPoint::get_point>("get_point", kMethodPublic | kMethodSpecialName);
    d.Method<&HitPoint::Hit>("Hit").Params({"force", "point"});
    d.Method<&HitPoint::Apply>("Apply").Params({"solver", "weight"});
}
MANAGED_CLASS_DEFINE(HitPoint)

void HitPoint::Hit(Vector3 hitForce, Vector3 hitPoint)
{
    // The length is worked out once and kept, so later edits of the curves do not change it. While
    // it is still 0, the next hit asks again.
    if (length == 0.0f)
        length = GetLength();
    if (length <= 0.0f)
    {
        LogHitError(KitTexts::kHitPointNoLength);
        return;
    }
    // A new hit within the first second fades in again from 0, blending
    // from where the last one got to.
    if (timer < 1.0f)
        crossFader = 0.0f;
    // Turns the fade time into a rate: 0.1 s gives 10 per second, so steps of 0.02 s add 0.2 each
    // and five of them complete the fade. A time of 0 gives rate 0, which Apply takes as no fade.
    crossFadeSpeed = crossFadeTime > 0.0f ? 1.0f / crossFadeTime : 0.0f;
    BeginCrossFade();
    timer = 0.0f;
    force = hitForce;
    point = hitPoint;
}

void HitPoint::Apply(FullBodySolver* solver, float weight)
{
    const float now = VeltoEngine::Time::get_time();
    const float dt = now - lastTime;
    // Updated before the idle check, so that idle time does not pile up and carry the first step
    // after a hit far into the curves.
    lastTime = now;
    if (timer >= length)
        return;
    // The clamp makes the last step land exactly on the end: with length 0.5, timer 0.49 and dt
    // 0.02 give 0.5, OnApply runs there once, and the next call returns above.
    timer = Mathf::Clamp(timer + dt, 0.0f, length);
    crossFader = crossFadeSpeed > 0.0f ? Mathf::Clamp01(crossFader + dt * crossFadeSpeed) : 1.0f;
    OnApply(solver, weight);
}

void HitBoneLink::Describe(managed::ClassBuilder<HitBoneLink>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "HitBoneLink", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("bone", &HitBoneLink::bone, kFieldPublic);
    d.Field("weight", &HitBoneLink::weight, kFieldPublic);
    d.Field("lastValue", &HitBoneLink::lastValue, kFieldPrivate | kFieldNotSerialized);
    d.Field("current", &HitBoneLink::current, kFieldPrivate | kFieldNotSerialized);
}
MANAGED_CLASS_DEFINE(HitBoneLink)

void BoneHitPoint::Describe(managed::ClassBuilder<BoneHitPoint>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "BoneHitPoint", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("aroundCenterOfMass", &BoneHitPoint::aroundCenterOfMass, kFieldPublic);
    d.Field("boneLinks", &BoneHitPoint::boneLinks, kFieldPublic);
    d.Field("rigidbody", &BoneHitPoint::rigidbody, kFieldPrivate | kFieldNotSerialized);
    d.Method<&BoneHitPoint::GetLength>("GetLength", kMethodFamily | kMethodVirtual);
    d.Method<&BoneHitPoint::BeginCrossFade>("BeginCrossFade", kMethodFamily | kMethodVirtual);
    d.Method<&BoneHitPoint::OnApply>("OnApply", kMethodFamily | kMethodVirtual).Params({"solver", "weight"});
}
MANAGED_CLASS_DEFINE(BoneHitPoint)

BoneHitPoint::BoneHitPoint() : boneLinks(managed::NewArray<managed::Ref<HitBoneLink>>(0)) {}

float BoneHitPoint::GetLength()
{
    return HitCurveLastKeyTime(aroundCenterOfMass.Get());
}

void BoneHitPoint::BeginCrossFade()
{
    if (!boneLinks)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < boneLinks->GetLength(); ++i)
    {
        HitBoneLink& link = HitPointEntry(boneLinks.Get(), i);
        // Keeps the turn applied last as the start of the new fade. Without it, a hit during a
        // running reaction would make the bone jump, as crossFader starts near 0 again.
        link.lastValue = link.current;
    }
}

void BoneHitPoint::OnApply(FullBodySolver*, float weight)
{
    // Looked up through the collider whenever no rigid body is present. A collider without one
    // ends the step with no bone twisted; a missing collider raises.
    if (!IsPresent(rigidbody.Get()))
    {
        if (!IsPresent(collider.Get()))
            managed::RaiseNullReferenceException();
        rigidbody = collider->GetComponent<VeltoEngine::Rigidbody>();
        if (!IsPresent(rigidbody.Get()))
            return;
    }
    // The axis is perpendicular to the force and to the arm from the centre of mass to the hit: a
    // force of (0, 0, 5) striking 1 above the centre gives (-5, 0, 0). The degrees come from the
    // curve and the weight, not from the force's size.
    const Vector3 axis = Vector3::Cross(force, point - rigidbody->get_worldCenterOfMass());
    const float angle = HitCurveAt(aroundCenterOfMass.Get(), timer) * weight;
    const Quaternion q = Quaternion::AngleAxis(angle, axis);
    if (!boneLinks)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < boneLinks->GetLength(); ++i)
    {
        HitBoneLink& link = HitPointEntry(boneLinks.Get(), i);
        if (!IsPresent(link.bone.Get()))
            managed::RaiseNullReferenceException();
        // Scales the turn by the link's share, so a turn of 30 degrees with weight 0.5 becomes 15.
        const Quaternion r = Quaternion::Lerp(Quaternion::get_identity(), q, link.weight);
        link.current = Quaternion::Lerp(link.lastValue, r, crossFader);
        // Multiplying from the left turns the bone in world space on top of its present rotation,
        // so two links to one bone both take effect.
        link.bone->set_rotation(link.current * link.bone->get_rotation());
    }
}

void HitEffectorLink::Describe(managed::ClassBuilder<HitEffectorLink>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "HitEffectorLink", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("effectorKind", &HitEffectorLink::effectorKind, kFieldPublic);
    d.Field("weight", &HitEffectorLink::weight, kFieldPublic);
    d.Field("lastValue", &HitEffectorLink::lastValue, kFieldPrivate | kFieldNotSerialized);
    d.Field("current", &HitEffectorLink::current, kFieldPrivate | kFieldNotSerialized);
}
MANAGED_CLASS_DEFINE(HitEffectorLink)

void EffectorHitPoint::Describe(managed::ClassBuilder<EffectorHitPoint>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "EffectorHitPoint", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("offsetInForceDirection", &EffectorHitPoint::offsetInForceDirection, kFieldPublic);
    d.Field("offsetInUpDirection", &EffectorHitPoint::offsetInUpDirection, kFieldPublic);
    d.Field("effectorLinks", &EffectorHitPoint::effectorLinks, kFieldPublic);
    d.Method<&EffectorHitPoint::GetLength>("GetLength", kMethodFamily | kMethodVirtual);
    d.Method<&EffectorHitPoint::BeginCrossFade>("BeginCrossFade", kMethodFamily | kMethodVirtual);
    d.Method<&EffectorHitPoint::OnApply>("OnApply", kMethodFamily | kMethodVirtual).Params({"solver", "weight"});
}
MANAGED_CLASS_DEFINE(EffectorHitPoint)

EffectorHitPoint::EffectorHitPoint() : effectorLinks(managed::NewArray<managed::Ref<HitEffectorLink>>(0)) {}

float EffectorHitPoint::GetLength()
{
    // The reaction lasts as long as the longer curve: ends at 0.4 and 0.6 give 0.6. Both curves
    // have to be set, though one may have no keys.
    return Mathf::Max(HitCurveLastKeyTime(offsetInForceDirection.Get()), HitCurveLastKeyTime(offsetInUpDirection.Get()));
}

void EffectorHitPoint::BeginCrossFade()
{
    if (!effectorLinks)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < effectorLinks->GetLength(); ++i)
    {
        HitEffectorLink& link = HitPointEntry(effectorLinks.Get(), i);
        link.lastValue = link.current;
    }
}

void EffectorHitPoint::OnApply(FullBodySolver* solver, float weight)
{
    if (solver == nullptr || !IsPresent(solver->get_RootOwner().Get()))
        managed::RaiseNullReferenceException();
    // Scaling up by the force's size makes both curves factors of the same strength. A force of
    // (0, 0, 2), an up of (0, 1, 0), curve values 0.1 and 0.05 and weight 1 give the offset (0,
    // 0.1, 0.2).
    const Vector3 up = solver->get_RootOwner()->get_up() * force.get_magnitude();
    const Vector3 alongForce = force * HitCurveAt(offsetInForceDirection.Get(), timer);
    const Vector3 alongUp = up * HitCurveAt(offsetInUpDirection.Get(), timer);
    const Vector3 offset = (alongForce + alongUp) * weight;
    if (!effectorLinks)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < effectorLinks->GetLength(); ++i)
    {
        HitEffectorLink& link = HitPointEntry(effectorLinks.Get(), i);
        link.current = Vector3::Lerp(link.lastValue, offset * link.weight, crossFader);
        managed::Ref<FullBodyEffector> effector = solver->GetEffector(static_cast<EffectorKind>(link.effectorKind));
        if (!effector)
            managed::RaiseNullReferenceException();
        // Added to what is already there, so hit points that share an effector sum up instead of
        // replacing one another.
        effector->positionOffset = effector->positionOffset + link.current;
    }
}

void HitReaction::Describe(managed::ClassBuilder<HitReaction>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "HitReaction", kAppAssembly).Flags(kTypeSealed);
    d.Field("effectorHitPoints", &HitReaction::effectorHitPoints, kFieldPublic);
    d.Field("boneHitPoints", &HitReaction::boneHitPoints, kFieldPublic);
    d.Method<&HitReaction::Hit>("Hit").Params({"collider", "force", "point"});
    d.Method<&HitReaction::ModifyOffset>("ModifyOffset", kMethodFamily | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(HitReaction)

HitReaction::HitReaction()
    : effectorHitPoints(managed::NewArray<managed::Ref<EffectorHitPoint>>(0)),
      boneHitPoints(managed::NewArray<managed::Ref<BoneHitPoint>>(0))
{
}

void HitReaction::Hit(VeltoEngine::Collider* hitCollider, Vector3 hitForce, Vector3 hitPoint)
{
    if (!IsPresent(fullBodyIk.Get()))
    {
        LogHitError(KitTexts::kHitReactionNoIk);
        return;
    }
    // Both lists are checked before either loop, so a missing one starts no point at all.
    if (!effectorHitPoints || !boneHitPoints)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < effectorHitPoints->GetLength(); ++i)
    {
        EffectorHitPoint& hit = HitPointEntry(effectorHitPoints.Get(), i);
        // The search goes on after a match, so one hit can start several points.
        if (hit.collider.Get() == hitCollider)
            hit.Hit(hitForce, hitPoint);
    }
    for (int32_t i = 0; i < boneHitPoints->GetLength(); ++i)
    {
        BoneHitPoint& hit = HitPointEntry(boneHitPoints.Get(), i);
        if (hit.collider.Get() == hitCollider)
            hit.Hit(hitForce, hitPoint);
    }
}

// Steps idle points too, because Apply keeps their lastTime current. The IK component has to be
// set by the time this runs. With weight 0 the points fade toward no offset and no turn while
// their timers run on.
void HitReaction::ModifyOffset()
{
    if (!effectorHitPoints || !boneHitPoints || !fullBodyIk->solver)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < effectorHitPoints->GetLength(); ++i)
        HitPointEntry(effectorHitPoints.Get(), i).Apply(fullBodyIk->solver.Get(), weight);
    for (int32_t i = 0; i < boneHitPoints->GetLength(); ++i)
        HitPointEntry(boneHitPoints.Get(), i).Apply(fullBodyIk->solver.Get(), weight);
}
} // namespace Posing
