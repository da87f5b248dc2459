#pragma once

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
class AimIkComponent;
class FullBodyBipedIkComponent;
class PointerLookRotator;

// A first-person rig on a full-body figure: the pointer turns the look
// camera, the body follows only past bodyTurnLimit, the aim IK points the
// upper body ahead of the camera and the gun blends from its animated hold
// to the sights with both hands kept on it by the full-body IK. Set-up on
// "Start" (the look rotator and both IK components disabled: the rig runs
// them), the fixed-step mark on "FixedUpdate", the rig on "LateUpdate".
// Main thread only.
class FirstPersonAimRig final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FirstPersonAimRig, VeltoEngine::MonoBehaviour)

public:
    FirstPersonAimRig() = default;

    void SetUpEntry();
    void MarkFixedStep();
    void UpdateRig();
    void TurnBody();
    void Aim();
    void HoldGun();

    float aimWeight = 1.0f;
    float sightWeight = 1.0f;
    // Degrees.
    float bodyTurnLimit = 80.0f;
    bool syncWithFixedStep = false;
    managed::Ref<VeltoEngine::Transform> gunHoldAnchor;
    managed::Ref<VeltoEngine::Transform> gun;
    managed::Ref<FullBodyBipedIkComponent> fullBodyIk;
    managed::Ref<AimIkComponent> aimIk;
    managed::Ref<PointerLookRotator> lookRotator;
    VeltoEngine::Vector3 gunRestLocalPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion gunRestLocalRotation{0.0f, 0.0f, 0.0f, 1.0f};
    VeltoEngine::Vector3 cameraRestLocalPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 cameraInGun{0.0f, 0.0f, 0.0f};
    bool fixedStepSeen = false;

private:
    FullBodyBipedIkComponent& FullBody();
    AimIkComponent& AimComponent();
    VeltoEngine::Transform& Camera();
    VeltoEngine::Transform& Gun();
    VeltoEngine::Transform& Anchor();

    void Start() { SetUpEntry(); }
    void FixedUpdate() { MarkFixedStep(); }
    void LateUpdate() { UpdateRig(); }
};

// The aim rig's demo: a layered aiming clip on the legacy animation (layer
// 1, limited to the mixing root's part) and the sights blended in while the
// right pointer button is held. Set-up on "Start", the blend on "Update",
// the label on "OnGUI".
class AimRigDemo final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(AimRigDemo, VeltoEngine::MonoBehaviour)

public:
    AimRigDemo() = default;

    void SetUpEntry();
    void FrameEntry();
    void OnGui();

    managed::Ref<managed::String> aimClip;
    managed::Ref<VeltoEngine::Transform> mixingRoot;
    managed::Ref<FirstPersonAimRig> aimRig;
    float sightVelocity = 0.0f;

private:
    void Start() { SetUpEntry(); }
    void Update() { FrameEntry(); }
    void OnGUI() { OnGui(); }
};
} // namespace Posing
