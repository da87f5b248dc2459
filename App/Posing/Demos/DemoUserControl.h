#pragma once

#include "App/Posing/Demos/DemoCharacter.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"

// Keyboard and axis input for the demo character: each "Update" turns the
// move axes (relative to the main camera), crouch, jump and the walk key into
// the character's move state. Main thread only.
namespace Posing
{
class InteractionSystemComponent;

class DemoUserControl : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(DemoUserControl, VeltoEngine::MonoBehaviour)

public:
    DemoUserControl() = default;

    // Takes the main camera's transform and the character of its own object;
    // no main camera is the null-reference failure.
    void SetUpEntry();
    // The frame's input handed to the character; without a camera or a
    // character the null-reference failure.
    virtual void FrameEntry();

    bool walkByDefault = false;
    bool canCrouch = true;
    bool canJump = true;
    managed::Ref<VeltoEngine::Transform> cameraTransform;
    managed::Ref<DemoCharacter> character;
    CharacterUserState moveState;

protected:
    DemoCharacter& Character();

private:
    void Start() { SetUpEntry(); }
    void Update() { FrameEntry(); }
    void OpenUserManual();
    void OpenScriptReference();
};

// The user control that keeps the character still while an interaction is
// early in its course and offers, on the GUI, the key that resumes paused
// interactions or triggers the closest trigger in range.
class InteractionUserControl final : public DemoUserControl
{
    MANAGED_CLASS(InteractionUserControl, DemoUserControl)

public:
    InteractionUserControl() = default;

    void FrameEntry() override;
    // The immediate-mode GUI entry ("OnGUI"), drawn through the kit's DemoGUI
    // seam.
    void OnGui();

    managed::Ref<InteractionSystemComponent> interactionSystem;
    bool holdStillDuringInteraction = true;
    float inputReturnProgress = 0.8f;

private:
    void OnGUI() { OnGui(); }
    void OpenUserManual();
    void OpenScriptReference();
};
} // namespace Posing
