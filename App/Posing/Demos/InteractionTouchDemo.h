#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/Physics/PhysicsQueries.h"

// A figure touching the surfaces near it: each probe casts a sphere from a
// point of the figure toward where its interaction object sat at set-up,
// puts the object on the surface it finds and has the interaction system
// reach the probe's effector for it. Main thread only.
namespace Posing
{
class InteractionObjectComponent;
class InteractionSystemComponent;

// One touching effector of an InteractionTouchDemo.
class TouchProbe final : public managed::Object
{
    MANAGED_CLASS(TouchProbe, managed::Object)

public:
    TouchProbe() = default;

    // Measures the object's direction and distance from the origin, adds the
    // probe's handlers to the system's start, resume and stop events and
    // rests the object where it is. A missing origin, object or system is
    // the null-reference failure.
    void Initialize(InteractionSystemComponent* system);
    // The frame's cast, start or release and the object's move toward its
    // rest pose; nothing before Initialize.
    void Update(InteractionSystemComponent* system);
    // Removes the handlers Initialize added.
    void Unsubscribe(InteractionSystemComponent* system);

    // Whether the cast along `direction` found a surface at least
    // minDistance away; false without a cast when disabled.
    bool Probe(VeltoEngine::Vector3 direction);
    void Release(InteractionSystemComponent* system);
    void RestOnHit();

    // The system's event handlers: they act for the probe's effector and
    // object only.
    void OnStarted(int32_t effectorKind, InteractionObjectComponent* object);
    void OnResumed(int32_t effectorKind, InteractionObjectComponent* object);
    void OnStopped(int32_t effectorKind, InteractionObjectComponent* object);

    bool enabled = true;
    int32_t effector = 0;
    managed::Ref<InteractionObjectComponent> interactionObject;
    managed::Ref<VeltoEngine::Transform> origin;
    float radius = 0.1f;
    float minDistance = 0.3f;
    int32_t layers = 0;
    float followSpeed = 10.0f;
    float cooldown = 0.2f;
    float maxOffset = 0.4f;
    bool followSurface = false;
    VeltoEngine::Vector3 localDirection{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    bool active = false;
    VeltoEngine::RaycastHit hit;
    VeltoEngine::Vector3 restPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion restRotation{0.0f, 0.0f, 0.0f, 1.0f};
    bool initialized = false;
    float nextStartTime = 0.0f;
    float followWeight = 0.0f;

private:
    bool IsOwn(int32_t effectorKind, InteractionObjectComponent* object);
};

using TouchProbeArray = managed::Array<managed::Ref<TouchProbe>>;

// Runs its probes on the figure's interaction system: set-up on "Start",
// a step each "Update", the handlers removed on "OnDestroy" while the system
// is still there.
class InteractionTouchDemo final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(InteractionTouchDemo, VeltoEngine::MonoBehaviour)

public:
    InteractionTouchDemo();

    void SetUpEntry();
    void FrameEntry();
    void DestroyEntry();

    managed::Ref<InteractionSystemComponent> interactionSystem;
    managed::Ref<TouchProbeArray> probes;

private:
    void Start() { SetUpEntry(); }
    void Update() { FrameEntry(); }
    void OnDestroy() { DestroyEntry(); }
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
