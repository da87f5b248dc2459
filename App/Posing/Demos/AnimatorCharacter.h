#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
class AimIkComponent;
class FullBodyBipedIkComponent;
class FullBodyEffector;
class TargetOrbitCamera;

// A figure without a rigid body that turns toward where the camera looks
// (never lagging more than maxTurnLag behind), feeds its smoothed local
// input to the animator (parameter names in KitTexts) and moves its
// transform on "OnAnimatorMove" by its own velocity, the root motion or a
// blend of both. Set-up on "Start"; Move comes from ThirdPersonInput's
// "Update". Main thread only.
class AnimatorCharacter : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AnimatorCharacter, VeltoEngine::MonoBehaviour)

public:
    AnimatorCharacter() = default;

    virtual void Start();
    // input in the character's local frame, faceDirection and lookPosition in
    // the world; the base does not look.
    virtual void Move(bool moving, VeltoEngine::Vector3 input, VeltoEngine::Vector3 faceDirection, VeltoEngine::Vector3 lookPosition);
    void OnAnimatorMove();

    float turnSpeed = 7.0f;
    float moveSmoothing = 10.0f;
    // Degrees.
    float maxTurnLag = 90.0f;
    float moveSpeed = 1.5f;
    float animatorDeltaWeight = 0.0f;
    managed::Ref<VeltoEngine::Behaviour> animator;
    VeltoEngine::Vector3 smoothedInput{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 moveInput{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 velocity{0.0f, 0.0f, 0.0f};

protected:
    VeltoEngine::Behaviour* Animator();
};

// The animator character with full-body IK: both hands on a prop (the
// limb-2 hand on the primary grip, the limb-1 hand on the secondary), an aim
// IK component and one bone aimed at the look point, and a head camera's
// roll levelled. 'c' switches the head camera, 'f' the IK. It disables both
// IK components at set-up and solves them inside Move.
class AnimatorCharacterWithIk final : public AnimatorCharacter
{
    MANAGED_CLASS(AnimatorCharacterWithIk, AnimatorCharacter)

public:
    AnimatorCharacterWithIk() = default;

    void Start() override;
    void Move(bool moving, VeltoEngine::Vector3 input, VeltoEngine::Vector3 faceDirection, VeltoEngine::Vector3 lookPosition) override;
    // The two instruction lines ("OnGUI").
    void OnGui();
    managed::Ref<FullBodyEffector> GetLimb1Hand();
    managed::Ref<FullBodyEffector> GetLimb2Hand();

    bool ikActive = true;
    managed::Ref<VeltoEngine::Transform> primaryGripTarget;
    managed::Ref<VeltoEngine::Transform> secondaryGripTarget;
    managed::Ref<VeltoEngine::Transform> aimedBone;
    VeltoEngine::Vector3 aimedBoneAxis{0.0f, 0.0f, 1.0f};
    float aimedBoneWeight = 1.0f;
    managed::Ref<VeltoEngine::Behaviour> headCamera;
    managed::Ref<AimIkComponent> aimIk;
    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    VeltoEngine::Quaternion heldRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Quaternion headCameraRestRotation{0.0f, 0.0f, 0.0f, 1.0f};

private:
    FullBodyBipedIkComponent& FullBody();
    AimIkComponent& Aim();
    VeltoEngine::Behaviour& HeadCamera();
    void LevelHeadCamera();
    void OnGUI() { OnGui(); }
};

// The player's movement axes ("Horizontal", "Vertical") into the animator
// character's Move each frame ("Update"), after it moved the orbit camera,
// whose own entries its set-up ("Start") disabled.
class ThirdPersonInput final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ThirdPersonInput, VeltoEngine::MonoBehaviour)

public:
    ThirdPersonInput() = default;

    void SetUpEntry();
    void FrameEntry();
    // (horizontal, 0, vertical), smoothed and raw.
    VeltoEngine::Vector3 get_InputVector();
    VeltoEngine::Vector3 get_RawInputVector();

    managed::Ref<TargetOrbitCamera> cameraController;
    managed::Ref<AnimatorCharacter> character;

private:
    void Start() { SetUpEntry(); }
    void Update() { FrameEntry(); }
};
} // namespace Posing
