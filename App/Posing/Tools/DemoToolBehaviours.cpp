/*
 * Registers a set of small scene behaviours with the managed runtime and implements what they do
 * each frame, on a timer or on request. Some turn bones or hand target positions to an aim solver,
 * some move their own object or change the time scale, and others orient a pick-up pivot or add
 * shoulder rotation after a full-body solve. Their inputs are mostly public fields, while values
 * carried between frames are registered as not serialized. A required reference that is missing
 * usually raises a null reference exception, whereas ShoulderRotator stays idle without its
 * solver. Steps within a method are order-sensitive where a look-at, a limit or a second solve
 * builds on the step before.
 */
#include "App/Posing/Tools/DemoToolBehaviours.h"

#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Components/PoseFollowerBase.h"
#include "App/Posing/FullBody/BodyChain.h"
#include "App/Posing/FullBody/BoneMap.h"
#include "App/Posing/FullBody/FullBodyBipedIkComponent.h"
#include "App/Posing/FullBody/FullBodySolver.h"
#include "App/Posing/FullBody/LimbMapping.h"
#include "App/Posing/Interaction/EffectorLookup.h"
#include "App/Posing/Interaction/InteractionObjectComponent.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Kit/RotationHelpers.h"
#include "App/Posing/Limits/RotationLimitBase.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "Host/ManagedRuntime/Coroutine.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"
#include "ScriptingApi/Core/Random.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Physics/PhysicsComponents.h"

namespace Posing
{
void AimPointer::Describe(managed::ClassBuilder<AimPointer>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "AimPointer", kAppAssembly).Flags(kTypeSealed);
    d.Field("aimIk", &AimPointer::aimIk, kFieldPublic);
    d.Field("pointer", &AimPointer::pointer, kFieldPublic);
    d.Method<&AimPointer::Update>("Update", kMethodPrivate);
    // The attribute puts the method into the component's context menu, so it needs no caller in
    // the code; the other behaviours register their two page openers the same way.
    d.Method<&AimPointer::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&AimPointer::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(AimPointer)

void AimPointer::Update()
{
    // The tests run left to right and each one guards the dereference in the next, so their order
    // matters.
    if (!IsPresent(aimIk.Get()) || !aimIk->solver || !IsPresent(aimIk->solver->aimTransform.Get()) || !IsPresent(pointer.Get()))
        managed::RaiseNullReferenceException();
    AimSolver& solver = *aimIk->solver;
    solver.aimTransform->LookAt(pointer->get_position(), VeltoEngine::Vector3::get_up());
    // Two different points are in play: the aim transform faces the pointer, while the solver's
    // target is this object's own position.
    solver.targetPosition = TransformOf(this)->get_position();
}

void AimPointer::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kAimPointerManualUrl).Get());
}

void AimPointer::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kAimPointerReferenceUrl).Get());
}

void GroundAimTarget::Describe(managed::ClassBuilder<GroundAimTarget>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "GroundAimTarget", kAppAssembly).Flags(kTypeSealed);
    d.Field("aimIk", &GroundAimTarget::aimIk, kFieldPublic);
    d.Field("offset", &GroundAimTarget::offset, kFieldPublic);
    d.Field("minimumHeight", &GroundAimTarget::minimumHeight, kFieldPublic);
    d.Field("maximumHeight", &GroundAimTarget::maximumHeight, kFieldPublic);
    d.Field("smoothing", &GroundAimTarget::smoothing, kFieldPublic);
    // The last ray hit and the smoothed height are working state; heightOffset has to survive
    // between frames because each LateUpdate eases on from it.
    d.Field("hit", &GroundAimTarget::hit, kFieldPrivate | kFieldNotSerialized);
    d.Field("heightOffset", &GroundAimTarget::heightOffset, kFieldPrivate | kFieldNotSerialized);
    d.Method<&GroundAimTarget::LateUpdate>("LateUpdate", kMethodPrivate);
    d.Method<&GroundAimTarget::GroundOffset>("GroundOffset", kMethodPrivate).Params({"point"});
    d.Method<&GroundAimTarget::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&GroundAimTarget::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(GroundAimTarget)

VeltoEngine::Vector3 GroundAimTarget::GroundOffset(VeltoEngine::Vector3 point)
{
    using VeltoEngine::Vector3;
    // Twice the offset height lets the ray reach as far below an upright character's origin as it
    // starts above it: with offset.y 1.5 it runs from 1.5 above to 1.5 below.
    const float reach = 2.0f * offset.y;
    // Draws the same segment the ray tests, in green.
    VeltoEngine::Debug::DrawLineColored(point, point + Vector3::get_down() * reach, VeltoEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    // Without ground in reach the wanted offset is zero, so the caller eases back to the
    // character's own level instead of holding the last height.
    if (!VeltoEngine::Physics::RaycastHitDistance(point, Vector3::get_down(), hit, reach))
        return Vector3(0.0f, 0.0f, 0.0f);
    // Height is measured from the character's origin, not from the probe point, so ground level
    // with the origin gives 0.
    const float height = hit.get_point().y - TransformOf(this)->get_position().y;
    // With limits of -0.5 and 1, a ledge 2 above the origin counts as 1. Only y is ever set.
    return Vector3(0.0f, VeltoEngine::Mathf::Clamp(height, minimumHeight, maximumHeight), 0.0f);
}

void GroundAimTarget::LateUpdate()
{
    using VeltoEngine::Vector3;
    if (!IsPresent(aimIk.Get()) || !aimIk->solver || !IsPresent(aimIk->solver->aimTransform.Get()))
        managed::RaiseNullReferenceException();
    VeltoEngine::Transform& character = *TransformOf(this);
    // The offset is given in the character's own axes; turning it keeps the probe ahead as the
    // character turns.
    const Vector3 turned = character.get_rotation() * offset;
    const Vector3 at = character.get_position();
    const Vector3 h = GroundOffset(at + turned);
    // Closes part of the gap each frame: a frame of 0.02 s with smoothing 5 covers a tenth of it.
    // While the time scale is 0 the height stays put.
    heightOffset = Vector3::Lerp(heightOffset, h, VeltoEngine::Time::get_deltaTime() * smoothing);
    // Dropping the turned y puts this point level with the character's origin, directly below or
    // above the probe point.
    const Vector3 ahead = at + Vector3(turned.x, 0.0f, turned.z);
    AimSolver& solver = *aimIk->solver;
    // The transform looks at the point without the ground height, and only the solver's target
    // gets it added. The difference between the two is therefore the height correction alone,
    // which is zero on level ground.
    solver.aimTransform->LookAt(ahead, Vector3::get_up());
    solver.targetPosition = ahead + heightOffset;
}

void GroundAimTarget::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kGroundAimTargetManualUrl).Get());
}

void GroundAimTarget::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kGroundAimTargetReferenceUrl).Get());
}

void LimitedLookAtBone::Describe(managed::ClassBuilder<LimitedLookAtBone>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LimitedLookAtBone", kAppAssembly).Flags(kTypeSealed).Serializable();
    d.Field("bone", &LimitedLookAtBone::bone, kFieldPublic);
    // Filled in by LimitedLookAt on first use, hence not serialized: it is a cached lookup, not a
    // setting.
    d.Field("rotationLimit", &LimitedLookAtBone::rotationLimit, kFieldPrivate | kFieldNotSerialized);
}
MANAGED_CLASS_DEFINE(LimitedLookAtBone)

void LimitedLookAt::Describe(managed::ClassBuilder<LimitedLookAt>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "LimitedLookAt", kAppAssembly).Flags(kTypeSealed);
    d.Field("target", &LimitedLookAt::target, kFieldPublic);
    d.Field("bones", &LimitedLookAt::bones, kFieldPublic);
    d.Method<&LimitedLookAt::LateUpdate>("LateUpdate", kMethodPrivate);
    d.Method<&LimitedLookAt::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&LimitedLookAt::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(LimitedLookAt)

LimitedLookAt::LimitedLookAt() : bones(managed::NewArray<managed::Ref<LimitedLookAtBone>>(0)) {}

void LimitedLookAt::LateUpdate()
{
    // The constructor supplies an empty array, so null can only come from a later assignment.
    if (!bones)
        managed::RaiseNullReferenceException();
    // Bones are handled in array order. Where one is an ancestor of another it should come first,
    // since turning it carries the later one along.
    for (int32_t i = 0; i < bones->GetLength(); ++i)
    {
        LimitedLookAtBone* element = bones->Data()[i].Get();
        // The target is tested inside the loop, so an empty bone list runs without one.
        if (element == nullptr || !IsPresent(element->bone.Get()) || !IsPresent(target.Get()))
            managed::RaiseNullReferenceException();
        VeltoEngine::Transform& bone = *element->bone;
        // Passing the bone's own up direction keeps its current roll as far as possible, where
        // world up would level it.
        bone.LookAt(target->get_position(), bone.get_up());
        // The lookup runs once per bone and again only if the cached limit has gone. A bone
        // without a limit component raises, after it has already been turned.
        if (!IsPresent(element->rotationLimit.Get()))
        {
            element->rotationLimit = bone.GetComponent<RotationLimitBase>();
            if (!IsPresent(element->rotationLimit.Get()))
                managed::RaiseNullReferenceException();
            // Disabled once when found; from then on this loop applies the limit by hand.
            element->rotationLimit->Disable();
        }
        // Has to follow LookAt, which would otherwise overwrite the limited rotation.
        element->rotationLimit->Apply();
    }
}

void LimitedLookAt::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kLimitedLookAtManualUrl).Get());
}

void LimitedLookAt::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kLimitedLookAtReferenceUrl).Get());
}

void SlowMotionKey::Describe(managed::ClassBuilder<SlowMotionKey>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "SlowMotionKey", kAppAssembly).Flags(kTypeSealed);
    d.Field("keyCodes", &SlowMotionKey::keyCodes, kFieldPublic);
    d.Field("leftMouseButton", &SlowMotionKey::leftMouseButton, kFieldPublic);
    d.Field("rightMouseButton", &SlowMotionKey::rightMouseButton, kFieldPublic);
    d.Field("slowTimeScale", &SlowMotionKey::slowTimeScale, kFieldPublic);
    d.Method<&SlowMotionKey::Update>("Update", kMethodPrivate);
    d.Method<&SlowMotionKey::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&SlowMotionKey::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(SlowMotionKey)

SlowMotionKey::SlowMotionKey() : keyCodes(managed::NewArray<VeltoEngine::KeyCode>(0)) {}

// One held input is enough. The mouse buttons count only when their flags are set, while each
// listed key always counts.
bool SlowMotionKey::SlowHeld()
{
    if (leftMouseButton && VeltoEngine::Input::GetMouseButton(0))
        return true;
    if (rightMouseButton && VeltoEngine::Input::GetMouseButton(1))
        return true;
    // A null key array simply ends the loop, leaving the mouse buttons usable.
    for (int32_t i = 0; keyCodes && i < keyCodes->GetLength(); ++i)
        if (VeltoEngine::Input::GetKey(keyCodes->Data()[i]))
            return true;
    return false;
}

void SlowMotionKey::Update()
{
    // The time scale is global and written on every Update, so a value set elsewhere lasts only
    // until then. Releasing the input returns to 1, not to an earlier scale.
    VeltoEngine::Time::set_timeScale(SlowHeld() ? slowTimeScale : 1.0f);
}

void SlowMotionKey::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kSlowMotionKeyManualUrl).Get());
}

void SlowMotionKey::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kSlowMotionKeyReferenceUrl).Get());
}

void WanderingTarget::Describe(managed::ClassBuilder<WanderingTarget>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "WanderingTarget", kAppAssembly).Flags(kTypeSealed);
    d.Field("maximumTurnAngle", &WanderingTarget::maximumTurnAngle, kFieldPublic);
    d.Field("minimumInterval", &WanderingTarget::minimumInterval, kFieldPublic);
    d.Field("randomInterval", &WanderingTarget::randomInterval, kFieldPublic);
    d.Field("turnSpeed", &WanderingTarget::turnSpeed, kFieldPublic);
    d.Field("moveOffset", &WanderingTarget::moveOffset, kFieldPublic);
    d.Field("maximumSpeed", &WanderingTarget::maximumSpeed, kFieldPublic);
    d.Field("startRotation", &WanderingTarget::startRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("targetRotation", &WanderingTarget::targetRotation, kFieldPrivate | kFieldNotSerialized);
    d.Field("targetPosition", &WanderingTarget::targetPosition, kFieldPrivate | kFieldNotSerialized);
    // SmoothDamp reads and updates this speed on each call, so it must persist between frames;
    // resetting it would make the motion start from rest every frame.
    d.Field("velocity", &WanderingTarget::velocity, kFieldPrivate | kFieldNotSerialized);
    d.Method<&WanderingTarget::Start>("Start", kMethodPrivate);
    d.Method<&WanderingTarget::Update>("Update", kMethodPrivate);
    d.Method<&WanderingTarget::PickRotations>("PickRotations", kMethodPrivate);
    d.Method<&WanderingTarget::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&WanderingTarget::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(WanderingTarget)

void WanderingTarget::Start()
{
    VeltoEngine::Transform& own = *TransformOf(this);
    // Must be stored before the coroutine starts, because each picked rotation is built on it.
    startRotation = own.get_rotation();
    targetRotation = startRotation;
    targetPosition = own.get_position() + moveOffset;
    StartCoroutine(PickRotations().Get());
}

// An endless coroutine: it picks a rotation, waits, and picks again, while Update does the actual
// turning towards targetRotation.
managed::Ref<managed::IEnumerator> WanderingTarget::PickRotations()
{
    for (;;)
    {
        const float angle = VeltoEngine::Random::Range(-maximumTurnAngle, maximumTurnAngle);
        // The turn is applied to the start rotation, not the current one, so picks do not add up:
        // with a maximum of 30 each target stays within 30 degrees of the start.
        targetRotation = VeltoEngine::Quaternion::AngleAxis(angle, VeltoEngine::Random::get_onUnitSphere()) * startRotation;
        // With a minimum of 1 and a random part of 2, the wait falls between 1 and 3 seconds.
        co_yield managed::New<VeltoEngine::WaitForSeconds>(minimumInterval + VeltoEngine::Random::get_value() * randomInterval);
    }
}

void WanderingTarget::Update()
{
    managed::Ref<VeltoEngine::Rigidbody> body = GetComponent<VeltoEngine::Rigidbody>();
    if (!IsPresent(body.Get()))
        managed::RaiseNullReferenceException();
    const float frameTime = VeltoEngine::Time::get_deltaTime();
    // Works from the body's position with a smoothing time of 1 second and at most maximumSpeed.
    const VeltoEngine::Vector3 moved =
        VeltoEngine::Vector3::SmoothDamp(body->get_position(), targetPosition, velocity, 1.0f, maximumSpeed, frameTime);
    body->MovePosition(moved);
    // SmoothDamp closes in ever more slowly, so being within 0.1 counts as arrived. The test uses
    // the newly computed position rather than reading the body back after MovePosition.
    if (VeltoEngine::Vector3::Distance(moved, targetPosition) < 0.1f)
    {
        // Flipping the sign before adding makes the target swing between two points. From 0 with
        // an offset of 4 the first target is 4; on arrival the offset becomes -4 and the target 0,
        // then 4 again. Adding first would send it on to 8.
        moveOffset = -moveOffset;
        targetPosition = targetPosition + moveOffset;
    }
    // Turn speed is in degrees per second: 90 with a frame of 0.02 s allows 1.8 degrees in this
    // step.
    body->MoveRotation(VeltoEngine::Quaternion::RotateTowards(body->get_rotation(), targetRotation, turnSpeed * frameTime));
}

void WanderingTarget::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kWanderingTargetManualUrl).Get());
}

void WanderingTarget::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kWanderingTargetReferenceUrl).Get());
}

void ResetToStartPose::Describe(managed::ClassBuilder<ResetToStartPose>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "ResetToStartPose", kAppAssembly).Flags(kTypeSealed);
    d.Field("delay", &ResetToStartPose::delay, kFieldPublic);
    d.Field("startPosition", &ResetToStartPose::startPosition, kFieldPrivate | kFieldNotSerialized);
    d.Field("startRotation", &ResetToStartPose::startRotation, kFieldPrivate | kFieldNotSerialized);
    d.Method<&ResetToStartPose::Start>("Start", kMethodPrivate);
    d.Method<&ResetToStartPose::ResetPose>("ResetPose", kMethodPublic);
    d.Method<&ResetToStartPose::ResetAfter>("ResetAfter", kMethodPrivate).Params({"time"});
    d.Method<&ResetToStartPose::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&ResetToStartPose::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(ResetToStartPose)

void ResetToStartPose::Start()
{
    // The pose is recorded in world space, so it stays usable after the object has been given
    // another parent.
    VeltoEngine::Transform& own = *TransformOf(this);
    startPosition = own.get_position();
    startRotation = own.get_rotation();
}

// Stopping the pending coroutine first makes a repeated call restart the delay: with a delay of 2,
// calls at 10 and 11 reset the object once, at 13. It stops every coroutine this behaviour runs.
void ResetToStartPose::ResetPose()
{
    StopAllCoroutines();
    StartCoroutine(ResetAfter(VeltoEngine::Time::get_time() + delay).Get());
}

managed::Ref<managed::IEnumerator> ResetToStartPose::ResetAfter(float time)
{
    // Waits frame by frame for an absolute time. With no delay the condition is false at once and
    // the reset follows without a yield.
    while (VeltoEngine::Time::get_time() < time)
        co_yield nullptr;
    VeltoEngine::Transform& own = *TransformOf(this);
    // A hand that held it stops following the grip's pose.
    if (IsPresent(own.get_parent().Get()))
    {
        // Has to happen while the object is still attached, since the follower is found through
        // the parent.
        managed::Ref<PoseFollowerBase> handPose = own.get_parent()->GetComponent<PoseFollowerBase>();
        if (IsPresent(handPose.Get()))
        {
            handPose->sourceRoot = nullptr;
            handPose->weight = 0.0f;
        }
    }
    // Detaching keeps the world pose, and the start pose is then set on an object without a
    // parent.
    own.SetParent(nullptr, true);
    own.set_position(startPosition);
    own.set_rotation(startRotation);
    // The body is optional. Clearing the kinematic flag comes last, so physics takes over from the
    // start pose and not from the place where the object was held.
    managed::Ref<VeltoEngine::Rigidbody> body = GetComponent<VeltoEngine::Rigidbody>();
    if (IsPresent(body.Get()))
        body->set_isKinematic(false);
}

void ResetToStartPose::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kResetToStartPoseManualUrl).Get());
}

void ResetToStartPose::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kResetToStartPoseReferenceUrl).Get());
}
void PickUpPivotFacing::Describe(managed::ClassBuilder<PickUpPivotFacing>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PickUpPivotFacing", kAppAssembly).Flags(kTypeSealed);
    // An override point: PrepareHold is registered as virtual, and both pivot behaviours here
    // differ only in how they orient the pivot.
    d.Method<&PickUpPivotFacing::PrepareHold>("PrepareHold", kMethodFamily | kMethodVirtual);
    d.Method<&PickUpPivotFacing::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&PickUpPivotFacing::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(PickUpPivotFacing)

void PickUpPivotFacing::PrepareHold()
{
    using VeltoEngine::Vector3;
    if (!IsPresent(pivot.Get()) || !IsPresent(interactionSystem.Get()) || !IsPresent(interactionObject.Get()))
        managed::RaiseNullReferenceException();
    const managed::Ref<VeltoEngine::Transform> character = TransformOf(interactionSystem.Get());
    const managed::Ref<VeltoEngine::Transform> object = TransformOf(interactionObject.Get());
    // Points from the character to the pivot. Its y part is dropped below in world space, before
    // the conversion into the object's axes, so a tilted object does not bring height back in.
    const Vector3 direction = Vector3::Normalize(pivot->get_position() - character->get_position());
    // Straight below the character there is no horizontal direction: the
    // zero vector's nearest axis is right.
    const Vector3 away = VectorUtility::NearestAxis(object->InverseTransformDirection(Vector3(direction.x, 0.0f, direction.z)));
    // Snapping to an axis makes the object keep its nearest side to the character: an object-space
    // direction of (0.3, 0.1, 0.9) becomes (0, 0, 1).
    const Vector3 up = VectorUtility::NearestAxis(object->InverseTransformDirection(character->get_up()));
    // Both axes are in the object's space, so this is written as a local rotation; it relies on
    // the pivot's parent having the same orientation as the object.
    pivot->set_localRotation(VeltoEngine::Quaternion::LookRotation(away, up));
}

void PickUpPivotFacing::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kPickUpPivotFacingManualUrl).Get());
}

void PickUpPivotFacing::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kPickUpPivotFacingReferenceUrl).Get());
}

void PickUpPivotTwoHanded::Describe(managed::ClassBuilder<PickUpPivotTwoHanded>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "PickUpPivotTwoHanded", kAppAssembly).Flags(kTypeSealed);
    d.Method<&PickUpPivotTwoHanded::PrepareHold>("PrepareHold", kMethodFamily | kMethodVirtual);
    d.Method<&PickUpPivotTwoHanded::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&PickUpPivotTwoHanded::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(PickUpPivotTwoHanded)

void PickUpPivotTwoHanded::PrepareHold()
{
    using VeltoEngine::Vector3;
    if (!IsPresent(pivot.Get()) || !IsPresent(interactionSystem.Get()) || !IsPresent(interactionObject.Get()))
        managed::RaiseNullReferenceException();
    const managed::Ref<IkSolverComponent> ik = interactionSystem->get_IkComponent();
    if (!IsPresent(ik.Get()))
        managed::RaiseNullReferenceException();
    const managed::Ref<IkSolverBase> solver = ik->GetSolver();
    // Kinds 5 and 6 are the pair this method treats as left and right.
    const managed::Ref<FullBodyEffector> left = EffectorOfKind(solver.Get(), 5);
    const managed::Ref<FullBodyEffector> right = EffectorOfKind(solver.Get(), 6);
    // The bones are required as well as the effectors, because the midpoint is taken from where
    // the bones are now and not from the effector targets.
    if (!left || !right || !IsPresent(left->bone.Get()) || !IsPresent(right->bone.Get()))
        managed::RaiseNullReferenceException();
    const Vector3 between = Vector3::Lerp(left->bone->get_position(), right->bone->get_position(), 0.5f);
    const Vector3 object = TransformOf(interactionObject.Get())->get_position();
    // Faces the pivot along the line from the midpoint of the two bones to the object, with world
    // up. Unlike PickUpPivotFacing this sets a world rotation and follows the direction smoothly,
    // without snapping to an axis.
    pivot->set_rotation(VeltoEngine::Quaternion::LookRotation(object - between, Vector3::get_up()));
}

void PickUpPivotTwoHanded::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kPickUpPivotTwoHandedManualUrl).Get());
}

void PickUpPivotTwoHanded::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kPickUpPivotTwoHandedReferenceUrl).Get());
}

void ShoulderRotator::Describe(managed::ClassBuilder<ShoulderRotator>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "ShoulderRotator", kAppAssembly).Flags(kTypeSealed);
    d.Field("weight", &ShoulderRotator::weight, kFieldPublic);
    d.Field("offset", &ShoulderRotator::offset, kFieldPublic);
    d.Field("fullBodyIk", &ShoulderRotator::fullBodyIk, kFieldPrivate | kFieldNotSerialized);
    // Set while this behaviour runs its own extra solve, so that the callback from that solve is
    // not answered with yet another one.
    d.Field("skip", &ShoulderRotator::skip, kFieldPrivate | kFieldNotSerialized);
    d.Method<&ShoulderRotator::Start>("Start", kMethodPrivate);
    d.Method<&ShoulderRotator::OnDestroy>("OnDestroy", kMethodPrivate);
    d.Method<&ShoulderRotator::AfterSolve>("AfterSolve", kMethodPrivate);
    d.Method<&ShoulderRotator::RotateShoulder>("RotateShoulder", kMethodPrivate).Params({"limb", "w", "o"});
    d.Method<&ShoulderRotator::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&ShoulderRotator::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(ShoulderRotator)

void ShoulderRotator::Start()
{
    // Looked up once and kept for AfterSolve and OnDestroy. Without the component or its solver
    // nothing is subscribed and the behaviour stays idle.
    fullBodyIk = GetComponent<FullBodyBipedIkComponent>();
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        return;
    FullBodySolver& solver = *fullBodyIk->solver;
    // Combine returns the joined handler and leaves its inputs as they were, so the result must be
    // stored back; handlers of other subscribers are kept.
    solver.afterUpdate =
        SolverUpdateHandler::Combine(solver.afterUpdate.Get(), SolverUpdateHandler::Create(this, &ShoulderRotator::AfterSolve).Get());
}

void ShoulderRotator::OnDestroy()
{
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        return;
    FullBodySolver& solver = *fullBodyIk->solver;
    // A newly created handler is enough to find the one added in Start, as delegates match by
    // target and method and not by identity. Leaving it subscribed would have the solver call into
    // a destroyed component.
    solver.afterUpdate =
        SolverUpdateHandler::Remove(solver.afterUpdate.Get(), SolverUpdateHandler::Create(this, &ShoulderRotator::AfterSolve).Get());
}

void ShoulderRotator::AfterSolve()
{
    if (!IsPresent(fullBodyIk.Get()) || !fullBodyIk->solver)
        return;
    // The callback of the second solve below.
    if (skip)
    {
        skip = false;
        return;
    }
    RotateShoulder(0, weight, offset);
    RotateShoulder(1, weight, offset);
    // Must be set before Update, which calls back into AfterSolve before it returns; set
    // afterwards, each solve would start another without end.
    skip = true;
    // Turning the shoulders has carried the solved arms along, so a second solve brings them back
    // to their effectors.
    fullBodyIk->solver->Update();
}

// Turns the limb's parent bone towards the effector by an amount that grows as the target nears or
// passes the arm's reach. It uses fullBodyIk unchecked, so the caller must have tested it, as
// AfterSolve does.
void ShoulderRotator::RotateShoulder(int32_t limb, float w, float o)
{
    using VeltoEngine::Quaternion;
    using VeltoEngine::Vector3;
    FullBodySolver& solver = *fullBodyIk->solver;
    const managed::Ref<LimbMapping> mapping = solver.GetLimbMapping(limb);
    const managed::Ref<FullBodyEffector> effector = solver.GetLimbEndEffector(limb);
    const managed::Ref<BodyChain> chain = solver.GetChainOfLimb(limb);
    // Two nodes are needed because the reach is the sum of the first two lengths.
    if (!mapping || !effector || !chain || !chain->nodes || chain->nodes->GetLength() < 2 || !IsPresent(mapping->parentBone.Get()) ||
        !IsPresent(mapping->bone1.Get()))
        managed::RaiseNullReferenceException();
    const managed::Ref<BoneMap> parentMap = mapping->GetBoneMap(0);
    if (!parentMap || !IsPresent(parentMap->transform.Get()))
        managed::RaiseNullReferenceException();
    // The full turn that would point the parent bone's swing direction straight at the effector;
    // only a share of it is applied below.
    const Quaternion toTarget =
        Quaternion::FromToRotation(parentMap->GetSwingDirection(), effector->position - parentMap->transform->get_position());
    const float reach = (*chain->nodes)[0]->length + (*chain->nodes)[1]->length;
    // An arm of no length has no reach to stretch beyond.
    if (!(reach > 0.0f))
        return;
    // Measured from bone1, where the reach begins, whereas the turn above is measured from the
    // parent bone.
    const float distance = Vector3::Distance(mapping->bone1->get_position(), effector->position);
    // Distance 0.6 with reach 0.5, o 0.1 and w 1.5 gives (1.2 - 1 + 0.1) * 1.5 = 0.45. With o 0
    // and a positive w, a target within reach gives zero or less and clamps to no turn; a positive
    // o starts the turn before full stretch.
    const float stretch = VeltoEngine::Mathf::Clamp01((distance / reach - 1.0f + o) * w);
    // The effector's weight scales the share again, so 0.45 at half weight applies 0.225 of the
    // full turn, and an effector without weight leaves the shoulder alone.
    const Quaternion turn = Quaternion::Slerp(Quaternion::get_identity(), toTarget, stretch * effector->positionWeight);
    // Multiplying from the left applies the turn in world space on top of the solved rotation,
    // which is kept.
    mapping->parentBone->set_rotation(turn * mapping->parentBone->get_rotation());
}

void ShoulderRotator::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kShoulderRotatorManualUrl).Get());
}

void ShoulderRotator::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kShoulderRotatorReferenceUrl).Get());
}
} // namespace Posing
