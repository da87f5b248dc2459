#pragma once

#include "App/Posing/Demos/DemoCharacter.h"
#include "App/Posing/Demos/OrbitCamera.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
// The animated figure of a physics character: it takes the character's
// animation state each frame, animates the figure from it and hands the
// displacement back through the character's MoveByDelta; on "LateUpdate"
// it moves the figure onto the body and then the orbit camera, which its
// "Start" disabled so that the camera moves only after the figure. Main
// thread only.
class CharacterAnimationBase : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(CharacterAnimationBase, VeltoEngine::MonoBehaviour)

public:
    // The point about which the character turns.
    virtual VeltoEngine::Vector3 GetPivotPoint() = 0;
    virtual void Start();
    virtual void LateUpdate();
    // Called by the character at the end of its Move.
    virtual void UpdateState(CharacterAnimState state) = 0;

    bool get_groundedAnimation() const { return groundedAnimation; }
    void set_groundedAnimation(bool value) { groundedAnimation = value; }
    float SignedYawTo(VeltoEngine::Vector3 direction);
    // The figure onto the character's body: eased by smoothFollowSpeed when
    // smoothFollow is set, else copied.
    void SmoothFollow();
    // The orbit camera's two steps, input then transform.
    void DriveCamera();

    managed::Ref<RigidbodyCharacterBase> character;
    managed::Ref<TargetOrbitCamera> cameraController;
    bool smoothFollow = true;
    float smoothFollowSpeed = 30.0f;
    bool groundedAnimation = false;

protected:
    CharacterAnimationBase() = default;

    RigidbodyCharacterBase& Character();
};
} // namespace Posing
