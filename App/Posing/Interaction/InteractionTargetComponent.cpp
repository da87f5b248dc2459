/*
 * Registers the target component and its multiplier type with the managed runtime, and implements
 * the curve factors and the pivot turning. GetValue is a plain lookup over the multipliers.
 * RotateTo works in a fixed order: it restores the pivot's stored local rotation, applies the
 * weighted twist, then applies the weighted swing to the result. RotateTo and ResetRotation share
 * the stored rotation, which RotateTo captures whenever it meets a pivot other than the last one.
 */
#include "App/Posing/Interaction/InteractionTargetComponent.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Kit/RotationHelpers.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"

void managed::ClassOf<Posing::InteractionCurveKind>::Describe(ClassBuilder<Posing::InteractionCurveKind>& d)
{
    d.Name(Posing::kPosingNamespace, "InteractionCurveKind", Posing::kAppAssembly).Defines(0, 10);
}
MANAGED_ENUM_DEFINE(Posing::InteractionCurveKind)

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void InteractionTargetMultiplier::Describe(managed::ClassBuilder<InteractionTargetMultiplier>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionTargetMultiplier", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("kind", &InteractionTargetMultiplier::kind, kFieldPublic);
    d.Field("multiplier", &InteractionTargetMultiplier::multiplier, kFieldPublic);
}
MANAGED_CLASS_DEFINE(InteractionTargetMultiplier)

void InteractionTargetComponent::Describe(managed::ClassBuilder<InteractionTargetComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionTargetComponent", kAppAssembly)
        .Flags(kTypeSealed)
        .Attribute<VeltoEngine::AddComponentMenu>("Interaction Target");
    d.Field("effectorKind", &InteractionTargetComponent::effectorKind, kFieldPublic);
    d.Field("multipliers", &InteractionTargetComponent::multipliers, kFieldPublic);
    d.Field("speedMultiplier", &InteractionTargetComponent::speedMultiplier, kFieldPublic);
    d.Field("pivot", &InteractionTargetComponent::pivot, kFieldPublic);
    d.Field("twistAxis", &InteractionTargetComponent::twistAxis, kFieldPublic);
    d.Field("twistWeight", &InteractionTargetComponent::twistWeight, kFieldPublic);
    d.Field("swingWeight", &InteractionTargetComponent::swingWeight, kFieldPublic);
    d.Field("rotateOnce", &InteractionTargetComponent::rotateOnce, kFieldPublic);
    // This field and lastPivot are both left out of serialization, so a freshly loaded target has
    // no last pivot and its first RotateTo captures the rotation anew.
    d.Field("defaultLocalRotation", &InteractionTargetComponent::defaultLocalRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("lastPivot", &InteractionTargetComponent::lastPivot, kFieldPrivate | kFieldNotSerialized);
    d.Method<&InteractionTargetComponent::GetValue>("GetValue").Params({"kind"});
    d.Method<&InteractionTargetComponent::RotateTo>("RotateTo").Params({"position"});
    d.Method<&InteractionTargetComponent::ResetRotation>("ResetRotation");
    d.Method<&InteractionTargetComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&InteractionTargetComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(InteractionTargetComponent)

float InteractionTargetComponent::GetValue(InteractionCurveKind kind)
{
    if (!multipliers)
        return 1.0f;
    // Null entries are skipped and the first match wins: with two entries of the same kind, 0.5
    // then 2, the result is 0.5 and the second has no effect.
    for (const managed::Ref<InteractionTargetMultiplier>& entry : *multipliers)
        if (entry && entry->kind == kind)
            return entry->multiplier;
    return 1.0f;
}

namespace
{
// v made perpendicular to the axis (the engine's orthonormalisation, on
// copies).
Vector3 AcrossAxis(Vector3 axis, Vector3 v)
{
    // Both parameters are by value because OrthoNormalize writes to its arguments; the caller's
    // axis stays as it was. The result has unit length, so only the direction of v survives.
    Vector3::OrthoNormalize(axis, v);
    return v;
}
} // namespace

void InteractionTargetComponent::RotateTo(Vector3 position)
{
    if (!IsPresent(pivot.Get()))
        return;
    // Capture only on a change of pivot. Capturing on every call would store a rotation that
    // already holds the previous turn.
    if (pivot.Get() != lastPivot.Get())
    {
        defaultLocalRotation = pivot->get_localRotation();
        lastPivot = pivot;
    }
    pivot->set_localRotation(defaultLocalRotation);

    const Quaternion identity = Quaternion::get_identity();
    // Read after the pivot is put back, since a target below the pivot moves with it.
    const Vector3 targetPosition = TransformOf(this)->get_position();
    if (twistWeight > 0.0f)
    {
        const Vector3 pivotPosition = pivot->get_position();
        // The axis is given in the pivot's own space; this takes it to world space, where the
        // positions are.
        const Vector3 normal = pivot->get_rotation() * twistAxis;
        const Vector3 from = AcrossAxis(normal, targetPosition - pivotPosition);
        const Vector3 to = AcrossAxis(normal, position - pivotPosition);
        // Example: with the pivot at the origin, normal (0,1,0), target at (0,0,1) and position
        // (1,5,0), the height drops out, leaving (0,0,1) to (1,0,0), a quarter turn about the
        // normal. A twistWeight of 0.5 then gives half of that turn.
        const Quaternion twist = QuaternionUtility::FromToAroundAxis(from, to, normal);
        // The twist is a world-space rotation, so it multiplies from the left; the other order
        // would apply it in the pivot's local axes.
        pivot->set_rotation(Quaternion::Lerp(identity, twist, twistWeight) * pivot->get_rotation());
    }
    if (swingWeight > 0.0f)
    {
        // The twist may have carried the target around the pivot: measure
        // from where it is now.
        const Vector3 pivotPosition = pivot->get_position();
        const Vector3 from = TransformOf(this)->get_position() - pivotPosition;
        // Unlike the twist, this is not tied to an axis, so it can also correct the height
        // difference the twist leaves.
        const Quaternion swing = Quaternion::FromToRotation(from, position - pivotPosition);
        pivot->set_rotation(Quaternion::Lerp(identity, swing, swingWeight) * pivot->get_rotation());
    }
}

void InteractionTargetComponent::ResetRotation()
{
    if (IsPresent(pivot.Get()))
        pivot->set_localRotation(defaultLocalRotation);
}

void InteractionTargetComponent::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionManualUrl).Get());
}

void InteractionTargetComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionTargetReferenceUrl).Get());
}
} // namespace Posing
