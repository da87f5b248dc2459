#include "App/Posing/Demos/CharacterAnimation.h"

#include <cmath>

#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/PosingKit.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"

namespace Posing
{
using VeltoEngine::Quaternion;
using VeltoEngine::Time;
using VeltoEngine::Vector3;

void CharacterAnimationBase::Describe(managed::ClassBuilder<CharacterAnimationBase>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "CharacterAnimationBase", kAppAssembly).Flags(kTypeAbstract);
    d.Field("character", &CharacterAnimationBase::character, kFieldPublic);
    d.Field("cameraController", &CharacterAnimationBase::cameraController, kFieldPublic);
    d.Field("smoothFollow", &CharacterAnimationBase::smoothFollow, kFieldPublic);
    d.Field("smoothFollowSpeed", &CharacterAnimationBase::smoothFollowSpeed, kFieldPublic);
    d.Field("groundedAnimation", &CharacterAnimationBase::groundedAnimation, kFieldPrivate | kFieldNotSerialized);
    d.Method<&CharacterAnimationBase::GetPivotPoint>("GetPivotPoint", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&CharacterAnimationBase::Start>("Start", kMethodFamily | kMethodVirtual);
    d.Method<&CharacterAnimationBase::LateUpdate>("LateUpdate", kMethodFamily | kMethodVirtual);
    d.Method<&CharacterAnimationBase::UpdateState>("UpdateState", kMethodPublic | kMethodVirtual | kMethodAbstract).Params({"state"});
    d.Method<&CharacterAnimationBase::get_groundedAnimation>("get_groundedAnimation", kMethodPublic);
    d.Method<&CharacterAnimationBase::set_groundedAnimation>("set_groundedAnimation", kMethodPublic).Params({"value"});
    d.Method<&CharacterAnimationBase::SignedYawTo>("SignedYawTo", kMethodPublic).Params({"direction"});
    d.Method<&CharacterAnimationBase::SmoothFollow>("SmoothFollow", kMethodFamily);
    d.Method<&CharacterAnimationBase::DriveCamera>("DriveCamera", kMethodFamily);
}
MANAGED_CLASS_DEFINE(CharacterAnimationBase)

RigidbodyCharacterBase& CharacterAnimationBase::Character()
{
    if (!IsPresent(character.Get()))
        managed::RaiseNullReferenceException();
    return *character;
}

void CharacterAnimationBase::Start()
{
    if (!IsPresent(cameraController.Get()))
        managed::RaiseNullReferenceException();
    cameraController->set_enabled(false);
}

void CharacterAnimationBase::LateUpdate()
{
    SmoothFollow();
    DriveCamera();
}

void CharacterAnimationBase::DriveCamera()
{
    if (!IsPresent(cameraController.Get()))
        managed::RaiseNullReferenceException();
    cameraController->UpdateInput();
    cameraController->UpdateTransform();
}

float CharacterAnimationBase::SignedYawTo(Vector3 direction)
{
    const Vector3 local = TransformOf(this)->InverseTransformDirection(direction);
    return std::atan2(local.x, local.z) * 57.29578f;
}

void CharacterAnimationBase::SmoothFollow()
{
    VeltoEngine::Transform& figure = *TransformOf(this);
    VeltoEngine::Transform& body = *TransformOf(&Character());
    if (smoothFollow)
    {
        const float t = Time::get_deltaTime() * smoothFollowSpeed;
        figure.set_position(Vector3::Lerp(figure.get_position(), body.get_position(), t));
        figure.set_rotation(Quaternion::Lerp(figure.get_rotation(), body.get_rotation(), t));
    }
    else
    {
        figure.set_position(body.get_position());
        figure.set_rotation(body.get_rotation());
    }
}
} // namespace Posing
