/*
 * Turns key, button and axis input, read relative to the camera, into one request per frame and
 * hands it to the character's Move. SetUpEntry has to run before FrameEntry, since it finds the
 * camera transform and the character that each frame uses. The interaction variant shares the same
 * moveState: it holds the character still during part of an interaction and otherwise falls back
 * to the base frame. Its GUI pass offers to resume a paused interaction or to start the closest
 * one.
 */
#include "App/Posing/Demos/DemoUserControl.h"

#include "App/Posing/Demos/DemoGUI.h"
#include "App/Posing/Interaction/InteractionSystemComponent.h"
#include "App/Posing/Kit/Hierarchy.h"
#include "App/Posing/Kit/KitTexts.h"
#include "App/Posing/PosingKit.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/Core/Transform.h"

namespace Posing
{
using VeltoEngine::Input;
using VeltoEngine::KeyCode;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;

namespace
{
float Axis(const char* name)
{
    return Input::GetAxis(managed::String::Create(name).Get());
}
} // namespace

void DemoUserControl::Describe(managed::ClassBuilder<DemoUserControl>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "DemoUserControl", kAppAssembly);
    d.Field("walkByDefault", &DemoUserControl::walkByDefault, kFieldPublic);
    d.Field("canCrouch", &DemoUserControl::canCrouch, kFieldPublic);
    d.Field("canJump", &DemoUserControl::canJump, kFieldPublic);
    // The camera, the character and the request are found or rebuilt at run time, so they are kept
    // out of serialization.
    d.Field("cameraTransform", &DemoUserControl::cameraTransform, kFieldFamily | kFieldNotSerialized);
    d.Field("character", &DemoUserControl::character, kFieldFamily | kFieldNotSerialized);
    d.Field("moveState", &DemoUserControl::moveState, kFieldFamily | kFieldNotSerialized);
    d.Method<&DemoUserControl::SetUpEntry>("SetUpEntry");
    d.Method<&DemoUserControl::FrameEntry>("FrameEntry", kMethodPublic | kMethodVirtual);
    d.Method<&DemoUserControl::Start>("Start", kMethodPrivate);
    d.Method<&DemoUserControl::Update>("Update", kMethodPrivate);
    d.Method<&DemoUserControl::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&DemoUserControl::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(DemoUserControl)

void DemoUserControl::SetUpEntry()
{
    managed::Ref<VeltoEngine::Camera> main = VeltoEngine::Camera::get_main();
    if (!IsPresent(main.Get()))
        managed::RaiseNullReferenceException();
    // The transform is cached once, so a later change of main camera is not followed until set-up
    // runs again.
    cameraTransform = TransformOf(main.Get());
    // A missing character is not reported here; Character() raises the failure at its first use.
    character = GetComponent<DemoCharacter>();
}

DemoCharacter& DemoUserControl::Character()
{
    if (!IsPresent(character.Get()))
        managed::RaiseNullReferenceException();
    return *character;
}

void DemoUserControl::FrameEntry()
{
    if (!IsPresent(cameraTransform.Get()))
        managed::RaiseNullReferenceException();
    // Both flags are rebuilt from the held state each frame, so letting go of the key ends the
    // request. With canCrouch or canJump off, the input is not even read.
    moveState.crouch = canCrouch && Input::GetKey(KeyCode::C);
    moveState.jump = canJump && Input::GetButton(managed::String::Create(KitTexts::kDemoUserControlJumpButton).Get());

    const float h = Axis(ContentNames::kHorizontalMoveAxis);
    const float v = Axis(ContentNames::kVerticalMoveAxis);
    Transform& camera = *cameraTransform;
    Vector3 forward = camera.get_forward();
    // Dropping the height and normalizing again keeps the camera's pitch out of the blend with the
    // sideways axis. Looking 60 degrees down leaves a flat length of 0.5; unscaled, equal forward
    // and right input would head about 27 degrees from right instead of 45.
    forward.y = 0.0f;
    forward = forward.get_normalized();
    // Only the direction of the input survives: a diagonal of length 1.41 and a light push of 0.3
    // both come out at length 1. Walking then halves that.
    moveState.move = (forward * v + camera.get_right() * h).get_normalized();
    // Walking is the default or the Shift key's, not both.
    if (walkByDefault != Input::GetKey(KeyCode::LeftShift))
        moveState.move = moveState.move * 0.5f;
    // Measured from the character and not from the camera, so the direction from the body to the
    // target equals the view direction, pitch included.
    moveState.lookTarget = TransformOf(this)->get_position() + camera.get_forward() * 100.0f;
    Character().Move(moveState);
}

void DemoUserControl::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kDemoUserControlManualUrl).Get());
}

void DemoUserControl::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kDemoUserControlReferenceUrl).Get());
}

void InteractionUserControl::Describe(managed::ClassBuilder<InteractionUserControl>& d)
{
    using namespace managed;
    d.Name(kPosingNamespace, "InteractionUserControl", kAppAssembly).Flags(kTypeSealed);
    d.Field("interactionSystem", &InteractionUserControl::interactionSystem, kFieldPublic);
    d.Field("holdStillDuringInteraction", &InteractionUserControl::holdStillDuringInteraction, kFieldPublic);
    d.Field("inputReturnProgress", &InteractionUserControl::inputReturnProgress, kFieldPublic);
    d.Method<&InteractionUserControl::FrameEntry>("FrameEntry", kMethodPublic | kMethodVirtual);
    d.Method<&InteractionUserControl::OnGui>("OnGui");
    d.Method<&InteractionUserControl::OnGUI>("OnGUI", kMethodPrivate);
    d.Method<&InteractionUserControl::OpenUserManual>("OpenUserManual", kMethodPrivate).Attribute<VeltoEngine::ContextMenu>("User Manual");
    d.Method<&InteractionUserControl::OpenScriptReference>("OpenScriptReference", kMethodPrivate)
        .Attribute<VeltoEngine::ContextMenu>("Scrpt Reference");
}
MANAGED_CLASS_DEFINE(InteractionUserControl)

void InteractionUserControl::FrameEntry()
{
    InteractionSystemComponent* system = interactionSystem.Get();
    // An absent interaction system is accepted here and means plain base control, whereas OnGui
    // raises the null reference for it.
    if (holdStillDuringInteraction && IsPresent(system) && (system->IsInteracting() || system->IsAnyPaused()))
    {
        const float progress = system->GetMinProgress();
        // Both bounds are exclusive. With inputReturnProgress at 0.4, a progress of 0.2 holds the
        // character, while 0 or 0.4 leaves the input with the player.
        if (progress > 0.0f && progress < inputReturnProgress)
        {
            moveState.move = Vector3::get_zero();
            moveState.jump = false;
            // Move still runs, so the character keeps updating while held. Crouch and look target
            // keep the values of the last normal frame, because only move and jump are cleared.
            Character().Move(moveState);
            return;
        }
    }
    DemoUserControl::FrameEntry();
}

void InteractionUserControl::OnGui()
{
    // Readiness is the character's onGround flag, so no prompt appears and E does nothing here
    // while it is in the air.
    if (!Character().get_IsReady())
        return;
    if (!IsPresent(interactionSystem.Get()))
        managed::RaiseNullReferenceException();
    InteractionSystemComponent& system = *interactionSystem;
    DemoGUI& gui = GetDemoGUI();
    // All paused: no running interaction beside a paused one.
    if (system.IsAnyPaused() && system.ArePausesInStep())
    {
        gui.Label(KitTexts::kInteractionUserControlResumeHint);
        if (Input::GetKey(KeyCode::E))
            system.ResumeAll();
        // Returns whether or not E is held, so the trigger prompt cannot appear beside the resume
        // prompt.
        return;
    }
    const int32_t closest = system.GetClosestTriggerIndex();
    // The -1 for no trigger is tested first, so it is not passed on as an index.
    if (closest == -1 || !system.TriggerEffectorsReady(closest))
        return;
    gui.Label(KitTexts::kInteractionUserControlTriggerHint);
    if (Input::GetKey(KeyCode::E))
        system.TriggerInteraction(closest, false);
}

void InteractionUserControl::OpenUserManual()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionUserControlManualUrl).Get());
}

void InteractionUserControl::OpenScriptReference()
{
    VeltoEngine::Application::OpenURL(managed::String::Create(KitTexts::kInteractionUserControlReferenceUrl).Get());
}
} // namespace Posing
