#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"

namespace Posing
{
class InteractionObjectComponent;
class InteractionSystemComponent;

// The base of the demos in which a figure picks an object up with both
// hands. It listens to its interaction system's started, paused and resumed
// events for the left hand (kind 5) on its object: at the start the
// subclass turns the object's pivot for the grip (PrepareHold) and the hold
// point takes the object's rotation; when the hands have reached the object
// it is carried by the figure (kinematic while held) and blends from where
// it was picked up to the hold point; when they let go it is let loose
// again. One button picks it up or drops it. The handlers are removed when
// the demo is destroyed while its interaction system is still there. Main
// thread only.
class TwoHandPickUpDemo : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(TwoHandPickUpDemo, VeltoEngine::MonoBehaviour)

public:
    // The engine-run entries ("Start", "OnGUI", "Update", "OnDestroy").
    void SetUpEntry();
    // The pick-up or drop button, after guiIndent of space.
    void OnGui();
    // While held, blends the object from its pick-up pose to the hold point.
    void FrameEntry();
    void DestroyEntry();

    // Whether the left hand's interaction is paused on an object.
    bool IsHolding();

    // The interaction event handlers; each acts only for kind 5 and the
    // demo's own object.
    void OnStarted(int32_t effectorKind, InteractionObjectComponent* object);
    void OnPaused(int32_t effectorKind, InteractionObjectComponent* object);
    void OnResumed(int32_t effectorKind, InteractionObjectComponent* object);

    float guiIndent = 0.0f;
    managed::Ref<InteractionSystemComponent> interactionSystem;
    managed::Ref<InteractionObjectComponent> interactionObject;
    // The transform in the object that its interaction targets turn with.
    managed::Ref<VeltoEngine::Transform> pivot;
    managed::Ref<VeltoEngine::Transform> holdPoint;
    float holdSmoothTime = 0.3f;
    float holdBlend = 0.0f;
    float holdBlendVelocity = 0.0f;
    VeltoEngine::Vector3 pickUpPosition{0.0f, 0.0f, 0.0f};
    VeltoEngine::Quaternion pickUpRotation{0.0f, 0.0f, 0.0f, 1.0f};

protected:
    TwoHandPickUpDemo() = default;

    // Turns the pivot for the grip before the hands set off.
    virtual void PrepareHold() = 0;

private:
    bool IsOwnLeftHand(int32_t effectorKind, InteractionObjectComponent* object) const;
    void Start() { SetUpEntry(); }
    void OnGUI() { OnGui(); }
    void Update() { FrameEntry(); }
    void OnDestroy() { DestroyEntry(); }
};
} // namespace Posing
