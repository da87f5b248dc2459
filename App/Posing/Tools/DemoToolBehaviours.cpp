#include "App/Posing/Tools/DemoToolBehaviours.h"

#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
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
    d.Method<&AimPointer::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&AimPointer::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(AimPointer)

void AimPointer::Update()
{
    if (!IsPresent(aimIk.Get()) || !aimIk->solver || !IsPresent(aimIk->solver->aimTransform.Get()) || !IsPresent(pointer.Get()))
        managed::RaiseNullReferenceException();
    AimSolver& solver = *aimIk->solver;
    solver.aimTransform->LookAt(pointer->get_position(), VeltoEngine::Vector3::get_up());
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
    const float reach = 2.0f * offset.y;
    VeltoEngine::Debug::DrawLineColored(point, Vector3::op_Addition(point, Vector3::op_Multiply(Vector3::get_down(), reach)),
                                        VeltoEngine::Color(0.0f, 1.0f, 0.0f, 1.0f));
    if (!VeltoEngine::Physics::RaycastHitDistance(point, Vector3::get_down(), hit, reach))
        return Vector3(0.0f, 0.0f, 0.0f);
    const float height = hit.get_point().y - TransformOf(this)->get_position().y;
    return Vector3(0.0f, VeltoEngine::Mathf::Clamp(height, minimumHeight, maximumHeight), 0.0f);
}

void GroundAimTarget::LateUpdate()
{
    using VeltoEngine::Vector3;
    if (!IsPresent(aimIk.Get()) || !aimIk->solver || !IsPresent(aimIk->solver->aimTransform.Get()))
        managed::RaiseNullReferenceException();
    VeltoEngine::Transform& character = *TransformOf(this);
    const Vector3 turned = VeltoEngine::Quaternion::op_MultiplyVector3(character.get_rotation(), offset);
    const Vector3 at = character.get_position();
    const Vector3 h = GroundOffset(Vector3::op_Addition(at, turned));
    heightOffset = Vector3::Lerp(heightOffset, h, VeltoEngine::Time::get_deltaTime() * smoothing);
    const Vector3 ahead = Vector3::op_Addition(at, Vector3(turned.x, 0.0f, turned.z));
    AimSolver& solver = *aimIk->solver;
    solver.aimTransform->LookAt(ahead, Vector3::get_up());
    solver.targetPosition = Vector3::op_Addition(ahead, heightOffset);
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
    if (!bones)
        managed::RaiseNullReferenceException();
    for (int32_t i = 0; i < bones->GetLength(); ++i)
    {
        LimitedLookAtBone* element = bones->Data()[i].Get();
        if (element == nullptr || !IsPresent(element->bone.Get()) || !IsPresent(target.Get()))
            managed::RaiseNullReferenceException();
        VeltoEngine::Transform& bone = *element->bone;
        bone.LookAt(target->get_position(), bone.get_up());
        if (!IsPresent(element->rotationLimit.Get()))
        {
            element->rotationLimit = bone.GetComponent<RotationLimitBase>();
            if (!IsPresent(element->rotationLimit.Get()))
                managed::RaiseNullReferenceException();
            element->rotationLimit->Disable();
        }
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

bool SlowMotionKey::SlowHeld()
{
    if (leftMouseButton && VeltoEngine::Input::GetMouseButton(0))
        return true;
    if (rightMouseButton && VeltoEngine::Input::GetMouseButton(1))
        return true;
    for (int32_t i = 0; keyCodes && i < keyCodes->GetLength(); ++i)
        if (VeltoEngine::Input::GetKey(keyCodes->Data()[i]))
            return true;
    return false;
}

void SlowMotionKey::Update()
{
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
    startRotation = own.get_rotation();
    targetRotation = startRotation;
    targetPosition = VeltoEngine::Vector3::op_Addition(own.get_position(), moveOffset);
    StartCoroutine(PickRotations().Get());
}

managed::Ref<managed::IEnumerator> WanderingTarget::PickRotations()
{
    for (;;)
    {
        const float angle = VeltoEngine::Random::Range(-maximumTurnAngle, maximumTurnAngle);
        targetRotation = VeltoEngine::Quaternion::op_Multiply(
            VeltoEngine::Quaternion::AngleAxis(angle, VeltoEngine::Random::get_onUnitSphere()), startRotation);
        co_yield managed::New<VeltoEngine::WaitForSeconds>(minimumInterval + VeltoEngine::Random::get_value() * randomInterval);
    }
}

void WanderingTarget::Update()
{
    managed::Ref<VeltoEngine::Rigidbody> body = GetComponent<VeltoEngine::Rigidbody>();
    if (!IsPresent(body.Get()))
        managed::RaiseNullReferenceException();
    const float frameTime = VeltoEngine::Time::get_deltaTime();
    const VeltoEngine::Vector3 moved =
        VeltoEngine::Vector3::SmoothDamp(body->get_position(), targetPosition, velocity, 1.0f, maximumSpeed, frameTime);
    body->MovePosition(moved);
    if (VeltoEngine::Vector3::Distance(moved, targetPosition) < 0.1f)
    {
        moveOffset = VeltoEngine::Vector3::op_UnaryNegation(moveOffset);
        targetPosition = VeltoEngine::Vector3::op_Addition(targetPosition, moveOffset);
    }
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
    VeltoEngine::Transform& own = *TransformOf(this);
    startPosition = own.get_position();
    startRotation = own.get_rotation();
}

void ResetToStartPose::ResetPose()
{
    StopAllCoroutines();
    StartCoroutine(ResetAfter(VeltoEngine::Time::get_time() + delay).Get());
}

managed::Ref<managed::IEnumerator> ResetToStartPose::ResetAfter(float time)
{
    while (VeltoEngine::Time::get_time() < time)
        co_yield nullptr;
    VeltoEngine::Transform& own = *TransformOf(this);
    own.SetParent(nullptr, true);
    own.set_position(startPosition);
    own.set_rotation(startRotation);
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
} // namespace Posing
