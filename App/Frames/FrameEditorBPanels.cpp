// The second frame editor's message line, panel bookkeeping and UI
// commands. The open-panel count never goes below 0 (LowerPanelCount), and
// the blocker is shown exactly while it is not 0. Main thread only.
#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FramesTexts.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/UI/Graphic.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/Selectable.h"
#include "ScriptingApi/UI/Text.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
namespace PanelTexts = FrameEditorBTexts;

namespace
{
// Raises a managed null reference exception with the given text when the reference is empty, so
// callers can chain a call straight onto the result. The returned pointer is borrowed: the
// caller's reference keeps the object alive.
GameObject* PanelRequire(const Ref<GameObject>& gameObject, const char* what)
{
    if (!gameObject)
        managed::RaiseNullReferenceException(what);
    return gameObject.Get();
}

// The same check for a plain pointer, which lets panels handed in as arguments and lookups that
// may yield null share one failure path.
GameObject* PanelRequire(GameObject* gameObject, const char* what)
{
    if (gameObject == nullptr)
        managed::RaiseNullReferenceException(what);
    return gameObject;
}

// A missing object counts as inactive instead of raising, so guards can test escapePanel or
// blocker without a null check of their own.
bool PanelIsActive(const Ref<GameObject>& gameObject)
{
    return gameObject && gameObject->get_activeSelf();
}

// Compares the UTF-8 form of the object's name with a plain literal. The object itself is not
// checked, so pass one that is already known to exist.
bool PanelNameIs(GameObject* gameObject, const char* name)
{
    return String::ToUTF8(gameObject->get_name().Get()) == name;
}

// Hands back an owning reference. Callers use .Get() on the temporary inside the call's own
// expression, which keeps the string alive until that call returns; a stored raw pointer would
// outlive it.
Ref<String> PanelKey(const char* text)
{
    return String::Create(text);
}

EditorAnimatorParameters& PanelAnimators()
{
    return GetEditorService<EditorAnimatorParameters>();
}

// Several commands below keep their open or on state in an animator parameter and read it back
// here, so for them the parameter is the state and not just its display.
bool PanelGetParameter(GameObject* animated, const char* name)
{
    return PanelAnimators().GetBool(animated, PanelKey(name).Get());
}

void PanelSetParameter(GameObject* animated, const char* name, bool value)
{
    PanelAnimators().SetBool(animated, PanelKey(name).Get(), value);
}

GameObject* PanelObjectOf(const Ref<VeltoEngine::Component>& component, const char* what)
{
    if (!component)
        managed::RaiseNullReferenceException(what);
    return component->get_gameObject().Get();
}

// Raises when the component is absent, unlike PanelSetChildSelectables, which skips such objects.
Ref<VeltoEngine::UI::Selectable> PanelSelectableOf(GameObject* gameObject)
{
    Ref<VeltoEngine::UI::Selectable> selectable = gameObject->GetComponent<VeltoEngine::UI::Selectable>();
    if (!selectable)
        managed::RaiseNullReferenceException("The object has no selectable.");
    return selectable;
}

// Every selectable child of the root interactable or not, but the kept
// names interactable.
void PanelSetChildSelectables(GameObject* root, bool interactable, const char* const* kept, int keptCount)
{
    // A null root raises here, before a child has been changed.
    const Ref<VeltoEngine::Transform> transform = managed::Cast<VeltoEngine::Transform>(PanelRequire(root, "The selectables root is missing.")->get_transform().Get());
    const int32_t children = transform->get_childCount();
    for (int32_t c = 0; c < children; ++c)
    {
        // Direct children are visited, not grandchildren. A selectable nested deeper keeps its
        // state.
        const Ref<GameObject> child = transform->GetChild(c)->get_gameObject();
        const Ref<VeltoEngine::UI::Selectable> selectable = child->GetComponent<VeltoEngine::UI::Selectable>();
        // Plain decoration among the children has no selectable and is left alone.
        if (!selectable)
            continue;
        bool keep = false;
        for (int k = 0; k < keptCount; ++k)
            keep = keep || PanelNameIs(child.Get(), kept[k]);
        // With interactable false, a child whose name is in the kept list still gets true and the
        // others get false. With interactable true the list makes no difference. The earlier state
        // of a child is not remembered, so switching off and on again leaves each selectable child
        // interactable.
        selectable->set_interactable(interactable || keep);
    }
}

void PanelSetTextOf(GameObject* holder, String* text)
{
    Ref<VeltoEngine::UI::Text> label = PanelRequire(holder, "The label is missing.")->GetComponent<VeltoEngine::UI::Text>();
    if (!label)
        managed::RaiseNullReferenceException("The label has no text.");
    label->set_text(text);
}
} // namespace

// Puts the text on the message label and starts the routine that hides it. A messageTimerArmed
// flag set beforehand suppresses that start for one message, because the flag is cleared here on
// both paths.
void FrameEditorB::ShowMessage(String* text)
{
    PanelSetTextOf(messageLabel.Get(), text);
    if (!messageTimerArmed)
        StartNamedRoutine(PanelTexts::kMessageHideRoutine);
    messageTimerArmed = false;
}

// Looks the key up with TableText and shows the result. The temporary reference lives until
// ShowMessage returns, so the label receives a live string.
void FrameEditorB::ShowTableMessage(const char* key)
{
    ShowMessage(TableText(key).Get());
}

// Hides popups 0 to 3 in one go, whichever of them is open, and lowers the panel count by one for
// the whole group. The array must therefore hold at least four entries, or the call raises.
void FrameEditorB::ClosePopup()
{
    LowerPanelCount(openPanelCount);
    if (!popupPanels || popupPanels->GetLength() < 4)
        managed::RaiseNullReferenceException("The popups are missing.");
    PanelRequire((*popupPanels)[0], "A popup is missing.")->SetActive(false);
    SetEditingVisible(true);
    for (int32_t p = 1; p < 4; ++p)
        PanelRequire((*popupPanels)[p], "A popup is missing.")->SetActive(false);
    // The blocker follows openPanelCount, so it is refreshed after the count has changed. The
    // other methods that call UpdateBlocker after a change rely on the same order.
    UpdateBlocker();
}

// Moves four things together: the modal flag, the touch claim, the overlay and the side panel.
// Passing false thus also releases a touch claimed by TakesSingleTouch and hides the side panel.
void FrameEditorB::SetModalFlags(bool on)
{
    modalOpen = on;
    touchTaken = on;
    PanelRequire(modalOverlay, "The modal overlay is missing.")->SetActive(on);
    PanelRequire(sidePanel, "The side panel is missing.")->SetActive(on);
}

// Opens or closes the given panel according to its own active flag. It does nothing in sketch
// mode, while another modal panel holds modalOpen, or while the escape panel is up.
void FrameEditorB::ToggleModalPanel(GameObject* panel)
{
    if (StopsAtCommonGuard())
        return;
    if (sketchMode || modalOpen || PanelIsActive(escapePanel))
        return;
    PanelRequire(panel, "The panel is missing.");
    // Set for both directions. Until something such as SetModalFlags(false) or CloseSidePanel
    // clears it, further calls to this and the other commands that test modalOpen return early.
    modalOpen = true;
    if (panel->get_activeSelf())
    {
        panel->SetActive(false);
        LowerPanelCount(openPanelCount);
    }
    else
    {
        ShowTableMessage(PanelTexts::kPanelOpenKey);
        ++openPanelCount;
        PanelRequire(modalOverlay, "The modal overlay is missing.")->SetActive(true);
        panel->SetActive(true);
        EditorSceneSwitcher& switcher = GetEditorService<EditorSceneSwitcher>();
        GameObject* overlay = PanelObjectOf(helpOverlay, "The help overlay is missing.");
        switcher.RestartBlinkCoroutine(overlay);
        switcher.HighlightCurrent(overlay);
    }
    UpdateBlocker();
}

// Closes a panel along one of two routes. While the escape panel is inactive the first block
// handles the request; while it is active that block is skipped, so a request for a panel with
// another name changes nothing.
void FrameEditorB::ClosePanelObject(GameObject* panel)
{
    PanelRequire(panel, "The panel is missing.");
    if (!PanelIsActive(escapePanel))
    {
        bool keepsModal = false;
        // Panels on this list skip SetModalFlags(false), so modalOpen, touchTaken and the side
        // panel keep their state. The modal overlay is hidden further down in either case.
        for (const char* name : PanelTexts::kKeepModalPanelNames)
            keepsModal = keepsModal || PanelNameIs(panel, name);
        if (!keepsModal)
            SetModalFlags(false);
        panel->SetActive(false);
        PanelRequire(modalOverlay, "The modal overlay is missing.")->SetActive(false);
        LowerPanelCount(openPanelCount);
        UpdateBlocker();
    }
    // The escape panel is recognised by name, not by pointer, so a different object carrying the
    // same name takes this route too.
    if (escapePanel && String::Equals(panel->get_name().Get(), escapePanel->get_name().Get()))
    {
        // The count still includes the panel being closed, so 1 means it is the last one. With 2,
        // another panel is still open and modalOpen stays as it was.
        if (openPanelCount == 1)
        {
            modalOpen = false;
            UpdateBlocker();
        }
        panel->SetActive(false);
        LowerPanelCount(openPanelCount);
        PanelRequire(blocker, "The blocker is missing.")->SetActive(false);
    }
}

// Recolours the feedback graphics picked by the code: 'T' or 'R' for one, 'B' for both. Other
// codes change nothing and raise nothing.
void FrameEditorB::SetFeedbackAlpha(char16_t code, float alpha)
{
    // The whole colour is replaced, not just its alpha, so a tint set earlier turns to white.
    const VeltoEngine::Color colour(1.0f, 1.0f, 1.0f, alpha);
    auto colourOf = [&colour](const Ref<GameObject>& holder)
    {
        Ref<VeltoEngine::UI::Graphic> graphic = PanelRequire(holder, "The feedback graphic is missing.")->GetComponent<VeltoEngine::UI::Graphic>();
        if (!graphic)
            managed::RaiseNullReferenceException("The feedback object has no graphic.");
        graphic->set_color(colour);
    };
    switch (code)
    {
    case u'B':
        colourOf(feedbackGraphicR);
        colourOf(feedbackGraphicT);
        break;
    case u'T':
        colourOf(feedbackGraphicT);
        break;
    case u'R':
        colourOf(feedbackGraphicR);
        break;
    default:
        break;
    }
}

// A test with side effects: true means the press was used up by stopping playback or closing the
// popup, and the caller must return. Callers put it first in their conditions, so it acts even
// when a later test would refuse the command. Playback comes first; with both flags set, this call
// leaves the popup to a later press.
bool FrameEditorB::StopsAtCommonGuard()
{
    if (playing)
    {
        GetFrameEditorBCommands().StopPlayback(*this);
        return true;
    }
    if (popupOpen)
    {
        GetFrameEditorBCommands().ClosePopup(*this);
        return true;
    }
    return false;
}

// Succeeds for exactly one finger and claims it through touchTaken, so a second call during the
// same claim fails. The claim is not released here; SetModalFlags(false) is one place that does
// it.
bool FrameEditorB::TakesSingleTouch()
{
    if (PanelIsActive(escapePanel) || touchTaken || VeltoEngine::Input::get_touchCount() != 1)
        return false;
    touchTaken = true;
    return true;
}

void FrameEditorB::OpenPanelOnTouch(GameObject* panel)
{
    // The order matters: a press spent on the common guard returns before TakesSingleTouch can
    // claim the touch.
    if (StopsAtCommonGuard() || !TakesSingleTouch())
        return;
    ++openPanelCount;
    PanelRequire(panel, "The panel is missing.")->SetActive(true);
}

// Claims the touch like TakesSingleTouch but does not look at the touch count, so it also runs
// with no finger or several reported.
void FrameEditorB::TogglePanelOnTouch(GameObject* panel)
{
    if (StopsAtCommonGuard() || PanelIsActive(escapePanel) || touchTaken)
        return;
    touchTaken = true;
    PanelRequire(panel, "The panel is missing.");
    if (panel->get_activeSelf())
    {
        panel->SetActive(false);
        LowerPanelCount(openPanelCount);
    }
    else
    {
        panel->SetActive(true);
        ++openPanelCount;
    }
    UpdateBlocker();
}

// Toggles popup 0 as a modal panel: it refuses while modalOpen or busy is set, and opening also
// brings up the modal overlay.
void FrameEditorB::TogglePopupA()
{
    if (StopsAtCommonGuard() || busy || modalOpen)
        return;
    modalOpen = true;
    GameObject* popup = PanelRequire((*popupPanels)[0], "A popup is missing.");
    if (popup->get_activeSelf())
    {
        popup->SetActive(false);
        LowerPanelCount(openPanelCount);
    }
    else
    {
        popup->SetActive(true);
        PanelRequire(modalOverlay, "The modal overlay is missing.")->SetActive(true);
        ++openPanelCount;
    }
    UpdateBlocker();
}

// Unlike TogglePopupA this neither tests nor sets modalOpen and leaves the overlay alone, so popup
// 1 can be toggled while a modal panel is open.
void FrameEditorB::TogglePopupB()
{
    if (StopsAtCommonGuard())
        return;
    GameObject* popup = PanelRequire((*popupPanels)[1], "A popup is missing.");
    if (popup->get_activeSelf())
    {
        popup->SetActive(false);
        LowerPanelCount(openPanelCount);
    }
    else
    {
        popup->SetActive(true);
        ++openPanelCount;
    }
    UpdateBlocker();
}

void FrameEditorB::ToggleSidePanel()
{
    if (StopsAtCommonGuard() || modalOpen)
        return;
    modalOpen = true;
    // Branches on the sidePanelOpen flag and not on an object's active state, as the other toggles
    // do.
    if (sidePanelOpen)
    {
        LowerPanelCount(openPanelCount);
        PanelRequire(libraryPanel, "The library panel is missing.")->SetActive(false);
    }
    else
    {
        ++openPanelCount;
        PanelRequire(sidePanel, "The side panel is missing.")->SetActive(true);
        BuildPoseStrip();
    }
    UpdateBlocker();
}

// The side and library panels go away together for a single step of the count, matching the single
// step ToggleSidePanel adds on opening. The call is ignored while the escape panel is up.
void FrameEditorB::CloseSidePanel()
{
    if (PanelIsActive(escapePanel))
        return;
    modalOpen = false;
    LowerPanelCount(openPanelCount);
    PanelRequire(sidePanel, "The side panel is missing.")->SetActive(false);
    PanelRequire(libraryPanel, "The library panel is missing.")->SetActive(false);
    UpdateBlocker();
}

void FrameEditorB::ToggleToolAnimatorPanel()
{
    if (StopsAtCommonGuard() || modalOpen)
        return;
    modalOpen = true;
    GameObject* animated = PanelRequire(toolAnimatorObject, "The tool animator is missing.");
    GameObject* toggle = PanelObjectOf(toolToggle, "The tool toggle is missing.");
    // The open state lives in the animator parameter, so it is read from there and written back in
    // both branches.
    if (PanelGetParameter(animated, PanelTexts::kOpenParameter))
    {
        PanelSetParameter(animated, PanelTexts::kOpenParameter, false);
        LowerPanelCount(openPanelCount);
    }
    else
    {
        PanelRequire(modalOverlay, "The modal overlay is missing.")->SetActive(true);
        toggle->SetActive(true);
        PanelSetParameter(animated, PanelTexts::kOpenParameter, true);
        ++openPanelCount;
    }
    // The cast gives null when the toggle is not a behaviour, and enabling is then skipped. A
    // missing toggle has already raised in PanelObjectOf above.
    if (Ref<VeltoEngine::Behaviour> behaviour = managed::As<VeltoEngine::Behaviour>(toolToggle.Get()))
        behaviour->set_enabled(true);
    PanelSetParameter(toggle, PanelTexts::kButtonParameter, false);
    UpdateBlocker();
    // Locks the tool button while the panel has the screen. CloseToolPanelOnTouch reverses this
    // and the toggle's button parameter.
    PanelSelectableOf(animated)->set_interactable(false);
}

// Needs exactly one finger that is not yet claimed. It reads touchTaken without setting it, so the
// touch stays free for another handler.
void FrameEditorB::CloseToolPanelOnTouch()
{
    if (PanelIsActive(escapePanel) || VeltoEngine::Input::get_touchCount() != 1 || touchTaken)
        return;
    modalOpen = false;
    PanelRequire(modalOverlay, "The modal overlay is missing.")->SetActive(false);
    LowerPanelCount(openPanelCount);
    PanelSetParameter(PanelObjectOf(toolToggle, "The tool toggle is missing."), PanelTexts::kButtonParameter, true);
    PanelSelectableOf(PanelRequire(toolAnimatorObject, "The tool animator is missing."))->set_interactable(true);
    UpdateBlocker();
}

// Derives the new state by inverting the button's own parameter, then applies it to the button,
// the menu panel and the message. It skips the common guard and does not count as an open panel,
// so it works during playback and has no effect on the blocker.
void FrameEditorB::ToggleMenuButton(GameObject* button)
{
    PanelRequire(button, "The menu button is missing.");
    const bool open = !PanelGetParameter(button, PanelTexts::kOpenParameter);
    PanelSetParameter(button, PanelTexts::kOpenParameter, open);
    PanelRequire(menuPanelObject, "The menu panel is missing.")->SetActive(open);
    ShowTableMessage(open ? PanelTexts::kMenuOpenKey : PanelTexts::kMenuClosedKey);
}

void FrameEditorB::RestoreCameraView()
{
    if (StopsAtCommonGuard() || sketchMode || modalOpen)
        return;
    GetEditorService<EditorCameraRig>().ApplyStoredView(ServiceGameObject());
    ShowTableMessage(PanelTexts::kViewRestoredKey);
}

// Flips the lock, keeping cameraLocked the opposite of the rig's enabled state, and updates
// caption and message to match. It has no guards of its own: CameraLockButton adds them, while the
// sketch modes call it directly.
void FrameEditorB::ToggleCameraControl()
{
    EditorCameraRig& rig = GetEditorService<EditorCameraRig>();
    // Checked before the rig is touched, so a missing label cannot leave the rig switched with
    // cameraLocked unchanged.
    if (!cameraToggleLabel)
        managed::RaiseNullReferenceException("The camera toggle's label is missing.");
    if (cameraLocked)
    {
        rig.SetEnabled(ServiceGameObject(), true);
        cameraLocked = false;
        cameraToggleLabel->set_text(TableText(PanelTexts::kCameraUnlockedCaptionKey).Get());
        ShowTableMessage(PanelTexts::kCameraUnlockedKey);
    }
    else
    {
        rig.SetEnabled(ServiceGameObject(), false);
        cameraLocked = true;
        cameraToggleLabel->set_text(TableText(PanelTexts::kCameraLockedCaptionKey).Get());
        ShowTableMessage(PanelTexts::kCameraLockedKey);
    }
}

void FrameEditorB::CameraLockButton(GameObject* button)
{
    if (StopsAtCommonGuard() || sketchMode || modalOpen)
        return;
    // Written before the toggle, hence the negation: if the camera is unlocked, the button gets
    // true and the next call locks it. After the toggle the same expression would show the wrong
    // state.
    PanelSetParameter(PanelRequire(button, "The lock button is missing."), PanelTexts::kButtonParameter, !cameraLocked);
    ToggleCameraControl();
}

// The button's parameter decides the direction, not ghostsEnabled, which is set to follow it.
void FrameEditorB::ToggleOnionSkin(GameObject* button)
{
    if (StopsAtCommonGuard() || sketchMode || modalOpen)
        return;
    PanelRequire(button, "The onion-skin button is missing.");
    const bool wasOn = PanelGetParameter(button, PanelTexts::kButtonParameter);
    PanelSetParameter(button, PanelTexts::kButtonParameter, !wasOn);
    const Ref<VeltoEngine::Transform> transform = managed::Cast<VeltoEngine::Transform>(button->get_transform().Get());
    // The caption is expected on the first child. A button without children gives null here, and
    // PanelSetTextOf then raises.
    GameObject* caption = transform->get_childCount() > 0 ? transform->GetChild(0)->get_gameObject().Get() : nullptr;
    if (wasOn)
    {
        ShowTableMessage(PanelTexts::kOnionOffKey);
        PanelSetTextOf(caption, TableText(PanelTexts::kOnionOffCaptionKey).Get());
        ghostsEnabled = false;
    }
    else
    {
        ShowTableMessage(PanelTexts::kOnionOnKey);
        PanelSetTextOf(caption, TableText(PanelTexts::kOnionOnCaptionKey).Get());
        ghostsEnabled = true;
    }
    // Set for both directions, since switching the ghosts off changes the picture as much as
    // switching them on.
    ghostsDirty = true;
}

// The two handle sets exclude each other: this method and SelectHandleSetR set one flag, clear the
// other, copy both to the buttons and let ApplyHandleSets carry them to graphics and colliders.
void FrameEditorB::SelectHandleSetT()
{
    if (StopsAtCommonGuard())
        return;
    handlesTActive = true;
    handlesRActive = false;
    PanelSetParameter(PanelRequire(animatedButtonA, "The first handle button is missing."), PanelTexts::kButtonParameter, handlesTActive);
    PanelSetParameter(PanelRequire(animatedButtonB, "The second handle button is missing."), PanelTexts::kButtonParameter, handlesRActive);
    ApplyHandleSets();
}

void FrameEditorB::SelectHandleSetR()
{
    if (StopsAtCommonGuard())
        return;
    handlesTActive = false;
    handlesRActive = true;
    PanelSetParameter(PanelRequire(animatedButtonA, "The first handle button is missing."), PanelTexts::kButtonParameter, handlesTActive);
    PanelSetParameter(PanelRequire(animatedButtonB, "The second handle button is missing."), PanelTexts::kButtonParameter, handlesRActive);
    ApplyHandleSets();
}

// Pushes the two flags out to the scene and changes neither, so it can be repeated without harm to
// the selection. Both flags must be set before the call.
void FrameEditorB::ApplyHandleSets()
{
    PanelRequire(feedbackGraphicT, "The feedback graphic is missing.")->SetActive(handlesTActive);
    PanelRequire(alternateGraphicT, "The feedback graphic is missing.")->SetActive(handlesTActive);
    PanelRequire(feedbackGraphicR, "The feedback graphic is missing.")->SetActive(handlesRActive);
    PanelRequire(alternateGraphicR, "The feedback graphic is missing.")->SetActive(handlesRActive);
    EditorColliders& colliders = GetEditorService<EditorColliders>();
    if (!partButtonsA || !partButtonsB)
        managed::RaiseNullReferenceException("The part buttons are missing.");
    for (const Ref<GameObject>& part : *partButtonsB)
        colliders.SetColliderEnabled(PanelRequire(part, "A part button is missing."), true, handlesRActive);
    for (const Ref<GameObject>& part : *partButtonsA)
    {
        GameObject* button = PanelRequire(part, "A part button is missing.");
        // In this group the collider kind depends on the button: a name containing the box text
        // selects true, other names select false. The group above passes true for each part.
        const bool box = String::ToUTF8(button->get_name().Get()).find(PanelTexts::kBoxHandleNameText) != std::string::npos;
        colliders.SetColliderEnabled(button, box, handlesTActive);
    }
}

// A true button parameter stands for silence. Pressing with true sets it to false and the volume
// to 1; pressing with false sets it to true and the volume to 0.
void FrameEditorB::ToggleMusic(GameObject* button)
{
    if (StopsAtCommonGuard() || modalOpen)
        return;
    PanelRequire(button, "The music button is missing.");
    EditorAudioSource& audio = GetEditorService<EditorAudioSource>();
    if (PanelGetParameter(button, PanelTexts::kButtonParameter))
    {
        ShowTableMessage(PanelTexts::kMusicOnKey);
        PanelSetParameter(button, PanelTexts::kButtonParameter, false);
        audio.SetVolume(ServiceGameObject(), 1.0f);
    }
    else
    {
        ShowTableMessage(PanelTexts::kMusicOffKey);
        PanelSetParameter(button, PanelTexts::kButtonParameter, true);
        // The log line reports the audio source's own mute state, which is separate from the
        // volume that is set to 0 afterwards.
        VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(PanelTexts::kMusicMutedLog).Get(),
                                                         String::Create(audio.IsMuted(ServiceGameObject()) ? "True" : "False").Get())
                                    .Get());
        audio.SetVolume(ServiceGameObject(), 0.0f);
    }
}

// Enters or leaves sketch mode, judged by whether the overlay is enabled. Undo, the part colliders
// and the selectables are switched opposite to the mode, so the drawing does not compete with
// normal editing.
void FrameEditorB::ToggleSketchMode(GameObject* button)
{
    if (StopsAtCommonGuard() || modalOpen)
        return;
    PanelRequire(button, "The sketch button is missing.");
    EditorSketchOverlay& sketch = GetEditorService<EditorSketchOverlay>();
    GameObject* overlay = PanelRequire(sketchOverlayObject, "The sketch overlay is missing.");
    // Needed only further down, but checked here so that a missing record raises before undo,
    // colliders or panels have been switched.
    if (!modeSwitchRecord)
        managed::RaiseNullReferenceException("The mode-switch record is missing.");
    const bool enabled = sketch.IsEnabled(overlay);
    // This method marks its own session with SetDrawing, and ToggleSketchModeLight marks its own
    // with SetDrawingActive. If the other mark is found on an enabled overlay, this button flips
    // its own mark and the sketch mode stays on. The light version mirrors this test.
    if (enabled && sketch.GetDrawingActive(overlay))
    {
        sketch.SetDrawing(overlay, !sketch.GetDrawing(overlay));
        PanelSetParameter(button, PanelTexts::kButtonParameter, sketchMode);
        return;
    }
    const bool entering = !enabled;
    GetEditorService<EditorUndoManager>().SetEnabled(ServiceGameObject(), !entering);
    PanelRequire(sketchModeObject, "The sketch-mode object is missing.")->SetActive(entering);
    GetEditorService<EditorSelectionColliders>().SetPartCollidersEnabled(PanelRequire(selectionHudObject, "The selection display is missing."),
                                                                         !entering);
    const char* kept[] = {PanelTexts::kSketchKeptSelectable};
    PanelSetChildSelectables(selectablesRoot.Get(), !entering, kept, 1);
    sketch.SetEnabled(overlay, entering);
    // Sketch mode counts as one open panel, which keeps the blocker up for its duration; leaving
    // takes that step back.
    if (entering)
        ++openPanelCount;
    else
        LowerPanelCount(openPanelCount);
    modeSwitchRecord->sketchActive = entering;
    UpdateBlocker();
    sketch.SetDrawing(overlay, entering);
    // The lock is flipped, not set, so the flip on leaving undoes the one on entering.
    // CameraLockButton refuses while sketchMode is on, which keeps a press there from upsetting
    // the pair.
    ToggleCameraControl();
    // Comes after ToggleCameraControl, which shows a camera message of its own; in the reverse
    // order that one would replace the sketch message.
    ShowTableMessage(entering ? PanelTexts::kSketchOnKey : PanelTexts::kSketchOffKey);
    // Updated before the next line, which copies it to the button.
    sketchMode = entering;
    PanelSetParameter(button, PanelTexts::kButtonParameter, sketchMode);
}

// The lighter variant of ToggleSketchMode. It closes an open popup but does not stop playback,
// keeps two named selectables usable instead of one, leaves modeSwitchRecord untouched and shows
// no sketch message, so the camera message remains on the label.
void FrameEditorB::ToggleSketchModeLight(GameObject* button)
{
    if (popupOpen)
    {
        GetFrameEditorBCommands().ClosePopup(*this);
        return;
    }
    if (modalOpen)
        return;
    PanelRequire(button, "The sketch button is missing.");
    EditorSketchOverlay& sketch = GetEditorService<EditorSketchOverlay>();
    GameObject* overlay = PanelRequire(sketchOverlayObject, "The sketch overlay is missing.");
    const bool enabled = sketch.IsEnabled(overlay);
    if (enabled && sketch.GetDrawing(overlay))
    {
        sketch.SetDrawingActive(overlay, !sketch.GetDrawingActive(overlay));
        PanelSetParameter(button, PanelTexts::kButtonParameter, sketchMode);
        return;
    }
    const bool entering = !enabled;
    GetEditorService<EditorUndoManager>().SetEnabled(ServiceGameObject(), !entering);
    PanelRequire(sketchModeObject, "The sketch-mode object is missing.")->SetActive(entering);
    GetEditorService<EditorSelectionColliders>().SetPartCollidersEnabled(PanelRequire(selectionHudObject, "The selection display is missing."),
                                                                         !entering);
    PanelSetChildSelectables(selectablesRoot.Get(), !entering, PanelTexts::kSketchLightKeptSelectables, 2);
    sketch.SetEnabled(overlay, entering);
    if (entering)
        ++openPanelCount;
    else
        LowerPanelCount(openPanelCount);
    UpdateBlocker();
    sketch.SetDrawingActive(overlay, entering);
    ToggleCameraControl();
    sketchMode = entering;
    PanelSetParameter(button, PanelTexts::kButtonParameter, sketchMode);
}

void FrameEditorB::SetToggleValue(bool value)
{
    VeltoEngine::Debug::Log(
        managed::Strings::Concat(String::Create(PanelTexts::kToggleValueLog).Get(), String::Create(value ? "True" : "False").Get()).Get());
    toggleValue = value;
}

// Together with PointerReleased this keeps the two flags opposite: after either call exactly one
// of them is true.
void FrameEditorB::PointerPressed()
{
    pressFlag = true;
    releaseFlag = false;
}

void FrameEditorB::PointerReleased()
{
    pressFlag = false;
    releaseFlag = true;
}

void FrameEditorB::OpenWebsiteLink()
{
    if (StopsAtCommonGuard())
        return;
    const Ref<String> address = String::Create(PanelTexts::kWebsiteAddress);
    VeltoEngine::Application::OpenURL(address.Get());
    GetEditorService<EditorUrlBridge>().OpenUrl(address.Get());
}

// Stricter than OpenWebsiteLink: the link opens for exactly one finger, and not in sketch mode or
// over a modal or escape panel.
void FrameEditorB::OpenHelpLink()
{
    if (StopsAtCommonGuard() || PanelIsActive(escapePanel) || sketchMode || modalOpen || VeltoEngine::Input::get_touchCount() != 1)
        return;
    const Ref<String> address = String::Create(PanelTexts::kHelpAddress);
    VeltoEngine::Application::OpenURL(address.Get());
    GetEditorService<EditorUrlBridge>().OpenUrl(address.Get());
}

void FrameEditorB::OpenUrlNative(String* address)
{
    GetEditorService<EditorUrlBridge>().OpenUrl(address);
}

void FrameEditorB::HideHelpOverlay()
{
    GetEditorService<EditorSceneSwitcher>().Hide(PanelObjectOf(helpOverlay, "The help overlay is missing."));
}

void FrameEditorB::RestoreFollowerPart()
{
    GetEditorService<EditorFollowerPart>().RestoreStoredPosition(PanelRequire(follower, "The follower is missing."));
}

void FrameEditorB::EmptyCallback() {}

namespace
{
void SetFrameLabelNumber(const Ref<VeltoEngine::UI::Text>& label, int32_t number)
{
    if (!label)
        managed::RaiseNullReferenceException("The frame label is missing.");
    label->set_text(managed::Strings::ToString(number).Get());
}
} // namespace

// Shows the total, while ShowFrameNumber writes one less to the same label: with a frameCount of 5
// this gives 5 and the other gives 4. The count is read after RefreshTimelines has run.
void FrameEditorB::ShowFrameCountMessage()
{
    ShowTableMessage(PanelTexts::kFrameCountKey);
    RefreshTimelines();
    SetFrameLabelNumber(frameLabelText, frameCount);
}

void FrameEditorB::ShowFrameNumber()
{
    SetFrameLabelNumber(frameLabelText, frameCount - 1);
}

void FrameEditorB::OnTouchStrip()
{
    // A pending record lets the strip be confirmed without a finger on the screen and even under
    // the blocker. A missing record counts as not pending, so the usual tests apply.
    const bool tourPending = modeSwitchRecord && modeSwitchRecord->pending;
    if (!tourPending && (VeltoEngine::Input::get_touchCount() != 1 || PanelIsActive(blocker)))
        return;
    if (!stripPanelButton)
        managed::RaiseNullReferenceException("The frame strip's panel button is missing.");
    stripPanelButton->Confirm(0);
}

// Closes the number panel through ClosePanelObject, so the modal flags, the count and the blocker
// are handled there. A visible blocker makes the touch do nothing.
void FrameEditorB::OnTouchPanel()
{
    if (VeltoEngine::Input::get_touchCount() != 1 || PanelIsActive(blocker))
        return;
    ClosePanelObject(numberPanel.Get());
}
} // namespace Frames
