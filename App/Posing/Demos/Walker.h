#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Curves.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

namespace Posing
{
class IkSolverComponent;
class WalkerLeg;
class WalkerController;

// What the walker needs of a particle system component: finding the one on
// an object, emitting a burst, its emission rate over time and its start
// colour. The base finds none and does nothing, so the walker walks without
// dust or thrusters; the default answers through the particle system
// module's class (VeltoEngine.ParticleSystemModule.dll) while it is loaded.
class WalkerParticles
{
public:
    virtual ~WalkerParticles() = default;
    virtual managed::Ref<VeltoEngine::Component> FindParticleSystem(VeltoEngine::Component*) { return nullptr; }
    virtual void Emit(VeltoEngine::Component*, int32_t) {}
    virtual void SetEmissionRate(VeltoEngine::Component*, float) {}
    virtual VeltoEngine::Color GetStartColor(VeltoEngine::Component*) { return VeltoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f); }
    virtual void SetStartColor(VeltoEngine::Component*, VeltoEngine::Color) {}
};
VELTO_SEAM_DEFAULT(WalkerParticles, GetWalkerParticles, "(tests)")

using WalkerLegArray = managed::Array<managed::Ref<WalkerLeg>>;

// The walker's body: tilted to the plane of its feet, kept at bodyHeight
// above them and at least 2 units above the ground below it, with a bobbing
// visual part. Its step runs on "Update". Main thread only.
class WalkerBody final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(WalkerBody, VeltoEngine::MonoBehaviour)

public:
    WalkerBody() = default;

    void FrameEntry();
    // The body's up turned toward each foot's tilt by the leg tilt weight.
    VeltoEngine::Vector3 GetLegsUp();
    // The mean of the foot positions.
    VeltoEngine::Vector3 GetLegsCentroid();

    int32_t groundLayers = 0;
    managed::Ref<VeltoEngine::Component> bobPart;
    managed::Ref<WalkerLegArray> legs;
    float legTiltWeight = 1.0f;
    float heightSpeed = 5.0f;
    float tiltSpeed = 30.0f;
    // Radians per second.
    float bobSpeed = 2.0f;
    float bobAmplitude = 0.2f;
    float bodyHeight = 3.5f;
    // Stored with the settings; the ground check keeps its own 2 units.
    float groundClearance = 2.0f;
    float raycastHeight = 10.0f;
    float raycastDepth = 5.0f;
    float bobPhase = 0.0f;
    VeltoEngine::RaycastHit groundHit;

private:
    WalkerLegArray& Legs();
    void Update() { FrameEntry(); }
};

// One leg of the walker, next to the leg's IK component whose target is the
// foot: the foot stays planted until the body has moved it far enough from
// its rest point, then steps (not while its partner steps, nor within
// minStepInterval of its last step) to the ground found ahead along a path
// lifted by liftCurve. Set-up on "Start", the step check on "Update".
class WalkerLeg final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(WalkerLeg, VeltoEngine::MonoBehaviour)

public:
    WalkerLeg() = default;

    VeltoEngine::Vector3 get_FootPosition();
    void set_FootPosition(VeltoEngine::Vector3 value);
    bool get_IsStepping() const { return stepProgress < 1.0f; }
    void StartEntry();
    // The ground point (raised by footHeight) of a ray toward the predicted
    // rest point, tilted by the degrees; found tells whether it hit.
    VeltoEngine::Vector3 GetStepTarget(bool& found, float tilt, float extraDepth);
    void FrameEntry();
    managed::Ref<managed::IEnumerator> Step(VeltoEngine::Vector3 from, VeltoEngine::Vector3 to);

    managed::Ref<WalkerBody> body;
    managed::Ref<WalkerLeg> partnerLeg;
    VeltoEngine::Vector3 rayOffset{0.0f, 0.0f, 0.0f};
    float minStepInterval = 0.2f;
    float stepDistance = 1.0f;
    float stepSpeed = 5.0f;
    float footHeight = 0.15f;
    float predictionFactor = 0.2f;
    // Degrees.
    float rayTilt = 0.1f;
    managed::Ref<VeltoEngine::AnimationCurve> liftCurve;
    managed::Ref<VeltoEngine::Component> landingEffect;
    managed::Ref<IkSolverComponent> legIk;
    float stepProgress = 1.0f;
    float lastStepTime = 0.0f;
    VeltoEngine::Vector3 restOffset{0.0f, 0.0f, 0.0f};
    VeltoEngine::RaycastHit groundHit;
    managed::Ref<managed::IEnumerator> stepRoutine;

private:
    WalkerBody& Body();
    IkSolverComponent& LegIk();
    void Start() { StartEntry(); }
    void Update() { FrameEntry(); }
};

// The player's movement axes ("Horizontal", "Vertical") move the walker's
// body along the camera's view, turned toward it. Its step runs on
// "Update".
class WalkerController final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(WalkerController, VeltoEngine::MonoBehaviour)

public:
    WalkerController() = default;

    VeltoEngine::Vector3 get_InputVector();
    void FrameEntry();

    managed::Ref<VeltoEngine::Transform> cameraTransform;
    float moveSpeed = 6.0f;
    // Degrees per second.
    float turnSpeed = 30.0f;

private:
    void Update() { FrameEntry(); }
};

// The walker's thruster: its particle system emits 30 to 50 per second and
// fades from alpha 0.4 to 1 with the controller's input. Set-up on "Start",
// the step on "Update".
class WalkerThrusterEffect final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(WalkerThrusterEffect, VeltoEngine::MonoBehaviour)

public:
    WalkerThrusterEffect() = default;

    void StartEntry();
    void FrameEntry();

    managed::Ref<WalkerController> controller;
    managed::Ref<VeltoEngine::Component> particles;

private:
    void Start() { StartEntry(); }
    void Update() { FrameEntry(); }
};
} // namespace Posing
