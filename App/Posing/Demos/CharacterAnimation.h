#pragma once

#include "App/Posing/Demos/DemoCharacter.h"
#include "App/Posing/Demos/OrbitCamera.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Curves.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
class FullBodyBipedIkComponent;
class FullBodyEffector;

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

// The driver of an animator figure: the character's state into the
// animator's parameters (names in KitTexts), its root motion back to the
// character, and the figure's tilt (after a wall run) into full-body
// effector offsets. It disables the full-body IK component at "Start" and
// runs it itself: the bones restored on "Update", solved on "LateUpdate"
// after the offsets; the camera moves after the solve.
class AnimatorCharacterAnimation final : public CharacterAnimationBase
{
    MANAGED_CLASS(AnimatorCharacterAnimation, CharacterAnimationBase)

public:
    AnimatorCharacterAnimation() = default;

    VeltoEngine::Vector3 GetPivotPoint() override;
    void Start() override;
    void LateUpdate() override;
    void UpdateState(CharacterAnimState state) override;
    // The figure's bones back to their default pose before animation.
    void FrameEntry();
    // The root-motion entry ("OnAnimatorMove").
    void OnAnimatorMove();
    // After the full-body solve: the camera.
    void OnSolverUpdated();
    // The effector's offset by the rotation about the transform's position,
    // times the weight.
    void OffsetByRotation(FullBodyEffector* effector, VeltoEngine::Quaternion rotation, float weight);

    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    float turnInputGain = 0.2f;
    float turnSmoothing = 5.0f;
    float legCycleOffset = 0.2f;
    float groundedPlaybackSpeed = 1.0f;
    managed::Ref<VeltoEngine::Behaviour> animator;
    VeltoEngine::Vector3 lastForward{0.0f, 0.0f, 1.0f};

private:
    VeltoEngine::Behaviour* Animator();
    FullBodyBipedIkComponent& FullBody();
    void Update() { FrameEntry(); }
};

// The driver of a legacy-animation figure: an idle and a moving clip, and
// the character moved forward by the speed curve of the forward amount.
class LegacyCharacterAnimation final : public CharacterAnimationBase
{
    MANAGED_CLASS(LegacyCharacterAnimation, CharacterAnimationBase)

public:
    LegacyCharacterAnimation() = default;

    VeltoEngine::Vector3 GetPivotPoint() override;
    void Start() override;
    void UpdateState(CharacterAnimState state) override;

    managed::Ref<VeltoEngine::Behaviour> animationComponent;
    float pivotForwardOffset = 0.0f;
    managed::Ref<managed::String> idleClip;
    managed::Ref<managed::String> moveClip;
    float idlePlaybackSpeed = 0.3f;
    float movePlaybackSpeed = 0.75f;
    managed::Ref<VeltoEngine::AnimationCurve> moveSpeedCurve;
};

// A driver that animates nothing: the figure follows the body, which moves
// by its own physics; the character never jumps (no grounded animation).
class PassThroughCharacterAnimation final : public CharacterAnimationBase
{
    MANAGED_CLASS(PassThroughCharacterAnimation, CharacterAnimationBase)

public:
    PassThroughCharacterAnimation() = default;

    VeltoEngine::Vector3 GetPivotPoint() override;
    void UpdateState(CharacterAnimState) override {}
};
} // namespace Posing
