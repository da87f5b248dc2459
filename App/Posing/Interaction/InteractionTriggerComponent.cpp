/*
 * Decides which of a trigger's ranges suits a character best. GetBestRangeIndex first checks that
 * the trigger has a collider and a face target, then places each range's offset point in the world
 * and asks TriggerRange::IsInRange about it. That test checks position first and facing second,
 * and hands back the facing error, by which the ranges are compared. The result is an index into
 * the ranges array, or -1 when nothing fits.
 */
#include "App/Posing/Interaction/InteractionTriggerComponent.h"

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/IkLog.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Posing
{
using managed::Ref;
using VeltoEngine::Quaternion;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

void TriggerRangeInteraction::Describe(managed::ClassBuilder<TriggerRangeInteraction>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "TriggerRangeInteraction", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("interactionObject", &TriggerRangeInteraction::interactionObject, kFieldPublic);
    d.Field("effectorKinds", &TriggerRangeInteraction::effectorKinds, kFieldPublic);
}
MANAGED_CLASS_DEFINE(TriggerRangeInteraction)

void TriggerRange::Describe(managed::ClassBuilder<TriggerRange>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "TriggerRange", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("interactions", &TriggerRange::interactions, kFieldPublic);
    d.Field("offset", &TriggerRange::offset, kFieldPublic);
    d.Field("orbit", &TriggerRange::orbit, kFieldPublic);
    d.Field("radius", &TriggerRange::radius, kFieldPublic);
    d.Field("angleOffset", &TriggerRange::angleOffset, kFieldPublic);
    d.Field("maxAngle", &TriggerRange::maxAngle, kFieldPublic);
    d.Method<&TriggerRange::IsInRange>("IsInRange").Params({"character", "angleError", "triggerPosition", "offsetPoint", "faceTargetPosition"});
}
MANAGED_CLASS_DEFINE(TriggerRange)

bool TriggerRange::IsInRange(Transform* character, float& angleError, Vector3 triggerPosition, Vector3 offsetPoint, Vector3 faceTargetPosition)
{
    // Set before any return, so a caller reads 180 when the position test fails. The character is
    // used without a null check and must be present.
    angleError = 180.0f;
    const Vector3 position = character->get_position();
    if (orbit)
    {
        // In orbit mode only the length of the offset counts, not its direction: the character may
        // stand anywhere around the trigger. With an offset of length 2 and a radius of 0.5,
        // distances from 1.5 to 2.5 pass, both ends included.
        const float distance = Vector3::Distance(position, triggerPosition);
        const float ringRadius = Vector3::Magnitude(offset);
        if (distance < ringRadius - radius || distance > ringRadius + radius)
            return false;
    }
    else if (Vector3::Distance(position, offsetPoint) > radius)
        return false;
    // There is no direction to measure here, so facing is accepted, but angleError stays at 180
    // and a range with a smaller error is preferred.
    if (position == faceTargetPosition)
        return true;
    Vector3 up = character->get_up();
    Vector3 toFaceTarget = faceTargetPosition - position;
    // Flattens the direction across the character's up axis, so a face target placed high or low
    // does not add to the angle.
    Vector3::OrthoNormalize(up, toFaceTarget);
    // Shifts the facing that counts as perfect. With angleOffset 90 and maxAngle 45, a character
    // looking straight at the face target has an error of 90 and is refused.
    toFaceTarget = Quaternion::AngleAxis(angleOffset, up) * toFaceTarget;
    angleError = Vector3::Angle(toFaceTarget, character->get_forward());
    return angleError <= maxAngle;
}

void InteractionTriggerComponent::Describe(managed::ClassBuilder<InteractionTriggerComponent>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionTriggerComponent", kAppAssembly)
        .Flags(kTypeSealed)
        .Attribute<VeltoEngine::AddComponentMenu>("Interaction Trigger");
    d.Field("faceTarget", &InteractionTriggerComponent::faceTarget, kFieldPublic);
    d.Field("ranges", &InteractionTriggerComponent::ranges, kFieldPublic);
    d.Method<&InteractionTriggerComponent::GetBestRangeIndex>("GetBestRangeIndex").Params({"character"});
    d.Method<&InteractionTriggerComponent::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&InteractionTriggerComponent::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(InteractionTriggerComponent)

int32_t InteractionTriggerComponent::GetBestRangeIndex(Transform* character)
{
    const Ref<Transform> own = TransformOf(this);
    // The collider is only checked for presence; its shape plays no part in choosing a range.
    if (!IsPresent(GetComponent<VeltoEngine::Collider>().Get()))
    {
        IkLog::Warn(managed::String::Create(KitTexts::kTriggerNoCollider).Get(), own.Get(), false);
        return -1;
    }
    if (!IsPresent(faceTarget.Get()))
    {
        IkLog::Warn(managed::String::Create(KitTexts::kTriggerNoTarget).Get(), own.Get(), false);
        return -1;
    }
    int32_t best = -1;
    float smallestError = 180.0f;
    const int32_t count = ranges ? ranges->GetLength() : 0;
    const Vector3 triggerPosition = own->get_position();
    const Quaternion triggerRotation = own->get_rotation();
    const Vector3 faceTargetPosition = faceTarget->get_position();
    for (int32_t i = 0; i < count; ++i)
    {
        TriggerRange* range = (*ranges)[i].Get();
        if (range == nullptr)
            continue;
        // The offset turns with the trigger but is not scaled by it, so it is in world units.
        const Vector3 offsetPoint = triggerPosition + triggerRotation * range->offset;
        float error = 180.0f;
        // The comparison includes equality for two reasons: a range accepted with an error of 180
        // can still be chosen, and on a tie the later range wins. Errors of 20, 10 and 10 give
        // index 2.
        if (range->IsInRange(character, error, triggerPosition, offsetPoint, faceTargetPosition) && error <= smallestError)
        {
            best = i;
            smallestError = error;
        }
    }
    return best;
}

void InteractionTriggerComponent::OpenUserManual()
{
    // Uses the same address constant as the target component's manual entry, so changing that
    // constant affects both menus.
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionManualUrl).Get());
}

void InteractionTriggerComponent::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionTriggerReferenceUrl).Get());
}
} // namespace Posing
