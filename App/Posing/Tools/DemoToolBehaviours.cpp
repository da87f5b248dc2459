#include "App/Posing/Tools/DemoToolBehaviours.h"

#include "App/Posing/Components/AimIkComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/Limits/RotationLimitBase.h"
#include "App/Posing/PosingKit.h"
#include "App/Posing/Solvers/AimSolver.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/Mathf.h"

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
} // namespace Posing
