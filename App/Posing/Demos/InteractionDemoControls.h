#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"

// Demo controls that drive the interaction system from the immediate-mode
// GUI (drawn through the kit's DemoGUI seam). A missing interaction system
// or object is the null-reference failure in the entry that meets it. Main
// thread only.
namespace Posing
{
class InteractionObjectComponent;
class InteractionSystemComponent;

// Two figures reach with their right hands (kind 6) for one object, which
// stays at the midpoint of the two hand bones.
class SharedObjectDemo final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(SharedObjectDemo, VeltoEngine::MonoBehaviour)

public:
    SharedObjectDemo() = default;

    // The engine-run entries ("OnGUI", "Update").
    void OnGui();
    void FrameEntry();

    managed::Ref<InteractionSystemComponent> interactionSystemA;
    managed::Ref<InteractionSystemComponent> interactionSystemB;
    managed::Ref<InteractionObjectComponent> sharedObject;

private:
    void OnGUI() { OnGui(); }
    void Update() { FrameEntry(); }
};

// A panel of fixed interactions: the interrupt toggle, five single buttons
// and one that starts a whole-body group, released by a button once the
// group's interactions have stopped running.
class InteractionButtonsDemo final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(InteractionButtonsDemo, VeltoEngine::MonoBehaviour)

public:
    InteractionButtonsDemo() = default;

    // The engine-run GUI entry ("OnGUI").
    void OnGui();

    managed::Ref<InteractionSystemComponent> interactionSystem;
    bool interrupt = false;
    managed::Ref<InteractionObjectComponent> targetObject1;
    managed::Ref<InteractionObjectComponent> targetObject2;
    managed::Ref<InteractionObjectComponent> targetObject3;
    managed::Ref<InteractionObjectComponent> targetObject4;
    managed::Ref<InteractionObjectComponent> targetObject5;
    managed::Ref<InteractionObjectComponent> targetObject6;
    bool groupActive = false;

private:
    void StartWithInterrupt(int32_t effectorKind, InteractionObjectComponent* object);
    void OnGUI() { OnGui(); }
};

// A start button for one object with the listed effector kinds, and a
// resume button while the first kind's interaction is paused.
class ObjectInteractionButtons final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ObjectInteractionButtons, VeltoEngine::MonoBehaviour)

public:
    using KindArray = managed::Array<int32_t>;

    ObjectInteractionButtons() = default;

    // The engine-run entries ("Start", "OnGUI"). The set-up finds the
    // interaction system on the component's own object; without one the GUI
    // draws nothing; a missing kind array is the null-reference failure.
    void SetUpEntry();
    void OnGui();

    managed::Ref<InteractionObjectComponent> interactionObject;
    managed::Ref<KindArray> effectorKinds;
    managed::Ref<InteractionSystemComponent> interactionSystem;

private:
    void Start() { SetUpEntry(); }
    void OnGUI() { OnGui(); }
};
} // namespace Posing
