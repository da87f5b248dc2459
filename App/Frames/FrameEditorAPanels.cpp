// The first frame editor's panels, toggles and mode switch: the blocking
// panel shown while a panel is open, the side objects, the touch-opened
// panels, the guide switch, ghosts, camera lock, handle modes and the sketch
// overlay, leaving the editor and switching to a guided tour's scene with the
// autosave between. Every lower of the panel count stops at 0.
#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAServices.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/PrefsStore.h"
#include "App/Frames/ProjectFilePanel.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/UI/Selectable.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
namespace PTexts = FrameEditorATexts;

namespace
{
// Raises with the given text when the reference is empty. Methods that call it before their first
// change leave the editor as it was when an object is missing.
GameObject* PRequire(const Ref<GameObject>& object, const char* what)
{
    if (!object)
        managed::RaiseNullReferenceException(what);
    return object.Get();
}

// No touch at all also passes, so a press without a touch is accepted; two or more fingers are
// refused.
bool PSingleTouch()
{
    return VeltoEngine::Input::get_touchCount() <= 1;
}

// One animator parameter name serves all the on/off buttons here. Most toggles below read their
// state back from it, so the animator holds the state and not only the look.
Ref<String> PParameter()
{
    return String::Create(PTexts::kSwitchParameter);
}

// A missing group or an empty slot in it is skipped, so partly filled groups are allowed.
void PSetAll(managed::Array<Ref<GameObject>>* group, bool active)
{
    if (group == nullptr)
        return;
    for (const Ref<GameObject>& member : *group)
        if (member)
            member->SetActive(active);
}

// Skips missing groups and empty slots as PSetAll does.
void PSetColliders(managed::Array<Ref<GameObject>>* group, bool enabled)
{
    if (group == nullptr)
        return;
    for (const Ref<GameObject>& member : *group)
        if (member)
            GetEditorService<EditorColliders>().SetColliderEnabled(member.Get(), true, enabled);
}

// Every selectable child of the root interactable or not, the kept name
// always interactable.
void PSetButtons(GameObject* root, bool interactable, const char* kept)
{
    const Ref<VeltoEngine::Transform> transform = managed::Cast<VeltoEngine::Transform>(root->get_transform().Get());
    // Looks at direct children only; deeper ones are not reached, and a child without a selectable
    // is passed over.
    for (int32_t c = 0; c < transform->get_childCount(); ++c)
    {
        const Ref<GameObject> child = transform->GetChild(c)->get_gameObject();
        const Ref<VeltoEngine::UI::Selectable> selectable = child->GetComponent<VeltoEngine::UI::Selectable>();
        if (!selectable)
            continue;
        // The name must match exactly. The kept button stays usable while the others are off, so
        // that the sketch can be ended with the button that began it.
        const bool keep = String::ToUTF8(child->get_name().Get()) == kept;
        selectable->set_interactable(interactable || keep);
    }
}

// The button's selectable made interactable or not.
void PSetInteractable(const Ref<GameObject>& button, bool interactable)
{
    const Ref<VeltoEngine::UI::Selectable> selectable =
        PRequire(button, "The settings button is missing.")->GetComponent<VeltoEngine::UI::Selectable>();
    if (!selectable)
        managed::RaiseNullReferenceException("The settings button has no selectable.");
    selectable->set_interactable(interactable);
}

// The project file panel on its object, which makes the autosave.
Ref<ProjectFilePanel> PProjectPanel(const Ref<GameObject>& holder)
{
    // A missing holder and a holder without the component end in the same error.
    Ref<ProjectFilePanel> panel = holder ? holder->GetComponent<ProjectFilePanel>() : Ref<ProjectFilePanel>();
    if (!panel)
        managed::RaiseNullReferenceException("The frame editor has no project file panel.");
    return panel;
}
} // namespace

bool FrameEditorA::IsQuitQuestionUp()
{
    // Reads the question's own active flag; an editor without a quit question counts as not
    // asking.
    return quitQuestion && quitQuestion->get_activeSelf();
}

// Shows the blocker for any count but 0. It reads openPanelCount as it stands, so callers change
// the count first.
void FrameEditorA::RefreshPanelBlocker()
{
    VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(PTexts::kPanelCountLog).Get(), managed::Strings::ToString(openPanelCount).Get()).Get());
    PRequire(blocker, "The blocking panel is missing.")->SetActive(openPanelCount != 0);
}

void FrameEditorA::SetSideObjects(bool value)
{
    // The two flags move together here: touchOpened holds off further touch-opened panels, isModal
    // most other buttons. openPanelCount is not touched, so a caller that closes a panel lowers it
    // separately.
    touchOpened = isModal = value;
    if (dimBackground)
        dimBackground->SetActive(value);
    if (libraryPanel)
        libraryPanel->SetActive(value);
}

void FrameEditorA::LoadPendingModeScene()
{
    if (!modeSwitchRecord)
        managed::RaiseNullReferenceException("The mode-switch record is missing.");
    ModeSwitchRecord& record = *modeSwitchRecord.Get();
    // The record is settled before the range check, so a target outside the app modes also ends
    // the pending switch, without a scene load.
    record.pending = false;
    record.openFrame = true;
    const int32_t target = record.targetMode;
    if (target < ContentNames::kFirstAppMode || target > ContentNames::kLastAppMode)
        return;
    // The mode is stored before the load; if the scene is refused, ReturnAfterRefusedSceneLoad
    // writes the editor's own mode back.
    VeltoEngine::PlayerPrefs::SetInt(String::Create(ContentNames::kAppModeKey).Get(), target);
    LoadSceneOrStay(String::Create(ContentNames::ModeSceneName(target)).Get());
}

void FrameEditorA::RequestLeave()
{
    // While captureBlocksKeys is set the leave is only noted as a request; otherwise it goes to
    // leavePending, the same flag FinishSave raises after a save.
    if (captureBlocksKeys)
        leaveRequested = true;
    else
        leavePending = true;
}

// The help overlay is the menu panel, whose switcher plays the help movies
// (the sequence host is the tour's pointer).
void FrameEditorA::HideHelpOverlay()
{
    GetEditorService<EditorSceneSwitcher>().Hide(menuPanel.Get());
}

// Takes the frame numbers from the editor, so currentFrame must be up to date before this is
// called.
void FrameNavigationServices::RefreshTimelines(FrameEditorA& editor)
{
    FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
    widgets.TimelineBShowCounter(editor.frameTimelineB.Get());
    widgets.TimelineMarkChanged(editor.frameTimeline.Get());
    widgets.TimelineRefreshFromEditor(editor.frameTimeline.Get());
    widgets.TimelineUpdateLabel(editor.frameTimeline.Get(), editor.currentFrame);
    widgets.TimelineBRefreshFromEditor(editor.frameTimelineB.Get());
    widgets.TimelineBUpdateLabel(editor.frameTimelineB.Get());
    widgets.TimelineMarkChanged(editor.frameTimeline.Get());
}

// The first timeline's label takes the frame from the argument and not from editor.currentFrame,
// so the caller decides which number is shown.
void FrameNavigationServices::RefreshTimelinesAfterAppend(FrameEditorA& editor, int32_t currentFrame)
{
    FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
    widgets.TimelineRefreshFromEditor(editor.frameTimeline.Get());
    widgets.TimelineUpdateLabel(editor.frameTimeline.Get(), currentFrame);
    widgets.TimelineBRefreshFromEditor(editor.frameTimelineB.Get());
    widgets.TimelineBUpdateLabel(editor.frameTimelineB.Get());
}

void FrameNavigationServices::RefreshTimelinesAfterInsert(FrameEditorA& editor)
{
    FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
    widgets.TimelineRefreshFromEditor(editor.frameTimeline.Get());
    // The label takes the frame count here, not the current frame.
    widgets.TimelineUpdateLabel(editor.frameTimeline.Get(), editor.frameCount);
    widgets.TimelineBRefreshFromEditor(editor.frameTimelineB.Get());
    widgets.TimelineBUpdateLabel(editor.frameTimelineB.Get());
}

void FrameNavigationServices::RefreshTimelinesAfterDelete(FrameEditorA& editor)
{
    FrameDisplayWidgets& widgets = GetFrameDisplayWidgets();
    widgets.TimelineRefreshFromEditor(editor.frameTimeline.Get());
    // If the range ended beyond the frames that are left, the first timeline's value is pulled
    // back to the last one: with rangeEnd 10 and 9 frames left it becomes 9. With rangeEnd 5 only
    // the label changes.
    if (editor.frameCount < editor.rangeEnd)
        widgets.TimelineSetValue(editor.frameTimeline.Get(), editor.frameCount);
    else
        widgets.TimelineUpdateLabel(editor.frameTimeline.Get(), editor.frameCount);
    widgets.TimelineBRefreshFromEditor(editor.frameTimelineB.Get());
    // For a range of a single frame the second timeline steps back by one but not below 1: from
    // frame 4 it goes to 3, from frame 1 it stays at 1.
    if (editor.rangeEnd == editor.rangeStart)
        widgets.TimelineBSetValue(editor.frameTimelineB.Get(), editor.currentFrame == 1 ? 1 : editor.currentFrame - 1);
    else
        widgets.TimelineBUpdateLabel(editor.frameTimelineB.Get());
}

void FrameNavigationServices::SetGhostNumber(VeltoEngine::GameObject* counterLabel, int32_t number)
{
    GetFrameDisplayWidgets().SetCounterNumber(counterLabel, number);
}

void FrameEditorA::RefreshTimelines()
{
    GetFrameNavigationServices().RefreshTimelines(*this);
    deferredUnload = true;
}

void FrameEditorA::ToggleSwitch(GameObject* switchObject)
{
    // Checked before the animator service gets the pointer; the returned pointer is not needed.
    PRequire(Ref<GameObject>(switchObject), "The switch is missing.");
    EditorAnimatorParameters& animators = GetEditorService<EditorAnimatorParameters>();
    const Ref<VeltoEngine::Transform> parent = managed::Cast<VeltoEngine::Transform>(switchObject->get_transform().Get())->get_parent();
    // A switch without a parent stands in for it, and the second SetBool then just repeats the
    // first.
    GameObject* parentObject = parent ? parent->get_gameObject().Get() : switchObject;
    // The new state is the opposite of what the switch's animator holds; the parent, the guide
    // group and the message all follow this one value.
    const bool on = !animators.GetBool(switchObject, PParameter().Get());
    animators.SetBool(switchObject, PParameter().Get(), on);
    animators.SetBool(parentObject, PParameter().Get(), on);
    PSetAll(guideGroup.Get(), on);
    ShowTableMessage(on ? PTexts::kSwitchOnKey : PTexts::kSwitchOffKey);
}

void FrameEditorA::ToggleGhosts(GameObject* button)
{
    if (StopPlaybackInstead() || sketchOn || isModal)
        return;
    PRequire(Ref<GameObject>(button), "The ghosts button is missing.");
    EditorAnimatorParameters& animators = GetEditorService<EditorAnimatorParameters>();
    const bool on = !animators.GetBool(button, PParameter().Get());
    animators.SetBool(button, PParameter().Get(), on);
    ShowTableMessage(on ? PTexts::kGhostsOnKey : PTexts::kGhostsOffKey);
    // Only the wish is stored: no ghost is shown or hidden here, and ghostsDirty marks that the
    // change is still to be applied.
    ghostsEnabled = on;
    ghostsDirty = true;
}

void FrameEditorA::OnCameraLockButton(GameObject* button)
{
    if (StopPlaybackInstead() || sketchOn || isModal)
        return;
    // Runs before the flip, so the negation is the state to come: with cameraLocked false the
    // button is set to true, and ToggleCameraLock then makes the field true as well.
    GetEditorService<EditorAnimatorParameters>().SetBool(PRequire(Ref<GameObject>(button), "The lock button is missing."), PParameter().Get(),
                                                          !cameraLocked);
    ToggleCameraLock();
}

void FrameEditorA::ToggleCameraLock()
{
    EditorCameraRig& rig = GetEditorService<EditorCameraRig>();
    GameObject* camera = PRequire(serviceObject, "The frame editor has no service object.");
    // The old value is passed on purpose of the order: a locked camera (true) gets its rig and
    // input enabled, and only then does the field turn false. With the flip moved above these
    // calls, the rig would run while locked.
    rig.SetEnabled(camera, cameraLocked);
    rig.SetInputEnabled(camera, cameraLocked);
    cameraLocked = !cameraLocked;
    ShowTableMessage(cameraLocked ? PTexts::kCameraLockedKey : PTexts::kCameraUnlockedKey);
}

void FrameEditorA::ToggleHandleModeA()
{
    // The second mode is always set to the opposite of the first, so exactly one is on afterwards,
    // whatever the two were before.
    handleModeA = !handleModeA;
    handleModeB = !handleModeA;
    EditorAnimatorParameters& animators = GetEditorService<EditorAnimatorParameters>();
    animators.SetBool(PRequire(handleButtonA, "The handle-mode button is missing."), PParameter().Get(), handleModeA);
    animators.SetBool(PRequire(handleButtonB, "The handle-mode button is missing."), PParameter().Get(), handleModeB);
    ApplyHandleModes();
}

void FrameEditorA::ToggleHandleModeB()
{
    // Once one mode is on, this does the same as ToggleHandleModeA. They differ when both are off:
    // this one turns B on, the other A.
    handleModeB = !handleModeB;
    handleModeA = !handleModeB;
    EditorAnimatorParameters& animators = GetEditorService<EditorAnimatorParameters>();
    animators.SetBool(PRequire(handleButtonA, "The handle-mode button is missing."), PParameter().Get(), handleModeA);
    animators.SetBool(PRequire(handleButtonB, "The handle-mode button is missing."), PParameter().Get(), handleModeB);
    ApplyHandleModes();
}

// Brings graphics, companions and colliders in line with the two flags, so it must follow each
// change of them.
void FrameEditorA::ApplyHandleModes()
{
    PRequire(feedbackGraphicA, "The feedback graphic is missing.")->SetActive(handleModeA);
    PRequire(feedbackCompanionA, "The feedback companion is missing.")->SetActive(handleModeA);
    PRequire(feedbackGraphicB, "The feedback graphic is missing.")->SetActive(handleModeB);
    PRequire(feedbackCompanionB, "The feedback companion is missing.")->SetActive(handleModeB);
    PSetColliders(handleSetB.Get(), handleModeB);
    // Set A comes last, so for an object that is in both sets handleModeA decides.
    PSetColliders(handleSetA.Get(), handleModeA);
}

void FrameEditorA::SetSketch(bool on, const char* keptButton)
{
    // The overlay and the service object are looked up before the first change.
    GameObject* overlay = PRequire(sketchObject, "The sketch overlay is missing.");
    GameObject* service = PRequire(serviceObject, "The frame editor has no service object.");
    // Undo, part colliders and the other buttons run opposite to the overlay: off while it is up,
    // back on when it closes.
    GetEditorService<EditorUndoManager>().SetEnabled(service, !on);
    GetEditorService<EditorSelectionColliders>().SetPartCollidersEnabled(PRequire(selectionHudObject, "The selection display is missing."), !on);
    PSetButtons(PRequire(buttonParent, "The button parent is missing."), !on, keptButton);
    GetEditorService<EditorSketchOverlay>().SetEnabled(overlay, on);
    // The overlay counts as one open panel. A second call with the same value would count it
    // twice, so the callers pass the opposite of the overlay's present state.
    if (on)
        ++openPanelCount;
    else
        LowerPanelCount(openPanelCount);
    RefreshPanelBlocker();
    sketchOn = on;
}

void FrameEditorA::ToggleSketch(GameObject* button)
{
    if (StopPlaybackInstead())
        return;
    PRequire(Ref<GameObject>(button), "The sketch button is missing.");
    EditorSketchOverlay& sketch = GetEditorService<EditorSketchOverlay>();
    GameObject* overlay = PRequire(sketchObject, "The sketch overlay is missing.");
    const bool enabled = sketch.IsEnabled(overlay);
    // Two flags share the overlay: this button owns Drawing, ToggleSketchTool owns DrawingActive.
    // While the other flag is on, a press flips only its own and the overlay stays up; otherwise
    // the press switches the whole overlay.
    if (enabled && sketch.GetDrawingActive(overlay))
        sketch.SetDrawing(overlay, !sketch.GetDrawing(overlay));
    else
    {
        SetSketch(!enabled, PTexts::kSketchKeptButton);
        // The record is optional here, while SaveAndSwitchMode raises without it.
        if (modeSwitchRecord)
            modeSwitchRecord->sketchActive = !enabled;
        sketch.SetDrawing(overlay, !enabled);
        // The lock is flipped, not set: a camera that was free is locked when the overlay opens
        // and freed when it closes. It shows a message of its own, so the sketch message comes
        // after it.
        ToggleCameraLock();
        ShowTableMessage(!enabled ? PTexts::kSketchOnKey : PTexts::kSketchOffKey);
    }
    // sketchOn tells whether the overlay is up, so flipping Drawing alone does not change what the
    // button is given.
    GetEditorService<EditorAnimatorParameters>().SetBool(button, PParameter().Get(), sketchOn);
}

void FrameEditorA::ToggleSketchTool(GameObject* button)
{
    if (isModal)
        return;
    PRequire(Ref<GameObject>(button), "The sketch tool button is missing.");
    EditorSketchOverlay& sketch = GetEditorService<EditorSketchOverlay>();
    GameObject* overlay = PRequire(sketchObject, "The sketch overlay is missing.");
    const bool enabled = sketch.IsEnabled(overlay);
    // The mirror of ToggleSketch: with Drawing on, the overlay is still in use by the other
    // button, so only DrawingActive flips.
    if (enabled && sketch.GetDrawing(overlay))
        sketch.SetDrawingActive(overlay, !sketch.GetDrawingActive(overlay));
    else if (enabled)
    {
        // Drawing is off here, so nothing else uses the overlay and it closes, with this tool's
        // flag cleared and the camera lock flipped back.
        SetSketch(false, PTexts::kSketchToolKeptButton);
        sketch.SetDrawingActive(overlay, false);
        ToggleCameraLock();
    }
    else
    {
        SetSketch(true, PTexts::kSketchToolKeptButton);
        sketch.SetDrawingActive(overlay, true);
        ToggleCameraLock();
    }
    GetEditorService<EditorAnimatorParameters>().SetBool(button, PParameter().Get(), sketchOn);
}

void FrameEditorA::OpenPanelByTouch(GameObject* panel)
{
    // touchOpened works as a latch: once a panel was opened by touch, further touch presses do
    // nothing until SetSideObjects(false) clears it, as ClosePanel does for most panels.
    if (StopPlaybackInstead() || IsQuitQuestionUp() || touchOpened || !PSingleTouch())
        return;
    touchOpened = true;
    ++openPanelCount;
    PRequire(Ref<GameObject>(panel), "The panel is missing.")->SetActive(true);
}

void FrameEditorA::TogglePanelByTouch(GameObject* panel)
{
    if (StopPlaybackInstead() || IsQuitQuestionUp() || touchOpened)
        return;
    touchOpened = true;
    GameObject* shown = PRequire(Ref<GameObject>(panel), "The panel is missing.");
    // The count follows the state before the flip: a shown panel is about to close and lowers it,
    // a hidden one raises it.
    if (shown->get_activeSelf())
        LowerPanelCount(openPanelCount);
    else
        ++openPanelCount;
    shown->SetActive(!shown->get_activeSelf());
    RefreshPanelBlocker();
}

void FrameEditorA::ClosePanel(GameObject* panel)
{
    GameObject* closed = PRequire(Ref<GameObject>(panel), "The panel is missing.");
    // The quit question is handled first because the check further down refuses to close any other
    // panel while it is up.
    if (closed == quitQuestion.Get())
    {
        // A count of 1 means the question is the only open panel, so isModal can go; with 2 or
        // more, another panel is still open and the flag stays as it is.
        if (openPanelCount == 1)
        {
            isModal = false;
            RefreshPanelBlocker();
        }
        closed->SetActive(false);
        LowerPanelCount(openPanelCount);
        PRequire(blocker, "The blocking panel is missing.")->SetActive(false);
        return;
    }
    if (IsQuitQuestionUp())
        return;
    // Panels named in the list leave touchOpened, isModal and the library panel as they are;
    // closing any other panel resets them all through SetSideObjects.
    bool keepsSideObjects = false;
    for (const char* name : FrameEditorBTexts::kKeepModalPanelNames)
        keepsSideObjects = keepsSideObjects || String::ToUTF8(closed->get_name().Get()) == name;
    if (!keepsSideObjects)
        SetSideObjects(false);
    closed->SetActive(false);
    if (dimBackground)
        dimBackground->SetActive(false);
    // Lowered before the refresh, so that the blocker goes away with the last panel.
    LowerPanelCount(openPanelCount);
    RefreshPanelBlocker();
}

void FrameEditorA::ToggleMenuPanel(GameObject* panel)
{
    // With isModal set the press is refused, so the menu does not open over another modal panel or
    // over the sketch.
    if (StopPlaybackInstead() || sketchOn || isModal || IsQuitQuestionUp())
        return;
    GameObject* menu = PRequire(Ref<GameObject>(panel), "The menu panel is missing.");
    isModal = true;
    if (menu->get_activeSelf())
    {
        LowerPanelCount(openPanelCount);
        menu->SetActive(false);
    }
    else
    {
        ShowTableMessage(PTexts::kMenuOpenKey);
        ++openPanelCount;
        if (dimBackground)
            dimBackground->SetActive(true);
        menu->SetActive(true);
        EditorSceneSwitcher& switcher = GetEditorService<EditorSceneSwitcher>();
        switcher.RestartBlinkCoroutine(menu);
        switcher.HighlightCurrent(menu);
    }
    RefreshPanelBlocker();
}

void FrameEditorA::OpenProjectListByTouch()
{
    if (StopPlaybackInstead() || IsQuitQuestionUp() || touchOpened || !PSingleTouch())
        return;
    // The latch is set before the list is toggled, so a further touch press is refused from here
    // on.
    touchOpened = true;
    PProjectPanel(projectPanelObject)->ToggleProjectList();
}

void FrameEditorA::OpenNameEntryByTouch(GameObject* panel)
{
    if (StopPlaybackInstead() || IsQuitQuestionUp() || touchOpened || !PSingleTouch())
        return;
    VeltoEngine::Debug::Log(String::Create(PTexts::kNameEntryLog).Get());
    VeltoEngine::Debug::Log(managed::Strings::Concat(String::Create(PTexts::kNameEntryFrameLog).Get(), managed::Strings::ToString(currentFrame).Get()).Get());
    touchOpened = true;
    // The current frame is captured before the entry panel opens, so a save made from there has
    // the frame as it stands now.
    CaptureFrame(currentFrame);
    textEntryOpen = true;
    PProjectPanel(projectPanelObject)->OpenEntryPanel(panel);
}

void FrameEditorA::TogglePopupPanel()
{
    if (StopPlaybackInstead() || isBusy || isModal)
        return;
    isModal = true;
    // A missing popup array becomes an empty reference, so it raises the same error as an empty
    // first slot instead of being indexed.
    GameObject* popup = PRequire(popups ? (*popups)[0] : Ref<GameObject>(), "The first popup is missing.");
    if (popup->get_activeSelf())
    {
        LowerPanelCount(openPanelCount);
        popup->SetActive(false);
    }
    else
    {
        ++openPanelCount;
        if (dimBackground)
            dimBackground->SetActive(true);
        popup->SetActive(true);
    }
    RefreshPanelBlocker();
}

void FrameEditorA::ToggleSharePanel()
{
    // isModal is not asked, so the share popup can be toggled while a modal panel is open.
    if (StopPlaybackInstead())
        return;
    // Slot 1 is the share popup; slot 0 belongs to TogglePopupPanel.
    GameObject* share = PRequire(popups ? (*popups)[1] : Ref<GameObject>(), "The share popup is missing.");
    if (share->get_activeSelf())
        LowerPanelCount(openPanelCount);
    else
        ++openPanelCount;
    share->SetActive(!share->get_activeSelf());
    RefreshPanelBlocker();
}

void FrameEditorA::RestoreCameraView()
{
    if (StopPlaybackInstead() || sketchOn || isModal)
        return;
    GetEditorService<EditorCameraRig>().ApplyStoredView(PRequire(serviceObject, "The frame editor has no service object."));
    ShowTableMessage(PTexts::kViewRestoredKey);
}

void FrameEditorA::ToggleMute(GameObject* button)
{
    if (StopPlaybackInstead() || isModal)
        return;
    PRequire(Ref<GameObject>(button), "The sound button is missing.");
    EditorAnimatorParameters& animators = GetEditorService<EditorAnimatorParameters>();
    // True in the animator means muted. The state is kept there, and the audio source is given the
    // same value.
    const bool muted = !animators.GetBool(button, PParameter().Get());
    animators.SetBool(button, PParameter().Get(), muted);
    ShowTableMessage(muted ? PTexts::kSoundOffKey : PTexts::kSoundOnKey);
    GetEditorService<EditorAudioSource>().SetMuted(PRequire(serviceObject, "The frame editor has no service object."), muted);
}

void FrameEditorA::ToggleSettingsPanel()
{
    if (StopPlaybackInstead() || isModal)
        return;
    GameObject* settings = PRequire(settingsObject, "The settings object is missing.");
    isModal = true;
    EditorAnimatorParameters& animators = GetEditorService<EditorAnimatorParameters>();
    const Ref<String> open = String::Create(PTexts::kSettingsOpenParameter);
    // The animator's own parameter decides whether the settings are open, not the active flag: the
    // closing branch clears the parameter and leaves the object active.
    if (animators.GetBool(settings, open.Get()))
    {
        animators.SetBool(settings, open.Get(), false);
        LowerPanelCount(openPanelCount);
    }
    else
    {
        if (dimBackground)
            dimBackground->SetActive(true);
        settings->SetActive(true);
        animators.SetBool(settings, open.Get(), true);
        ++openPanelCount;
    }
    EditorSettingsBehaviour& behaviour = GetEditorSettingsBehaviour();
    behaviour.SetEnabled(settings, true);
    behaviour.SetClosed(settings, false);
    RefreshPanelBlocker();
    // The button stays dead until CloseSettingsPanel makes it interactable again.
    PSetInteractable(settingsButton, false);
}

void FrameEditorA::CloseSettingsPanel()
{
    if (IsQuitQuestionUp() || !PSingleTouch())
        return;
    // With touchOpened set, isModal and the dimming are left for SetSideObjects(false), which
    // clears all of them together.
    if (!touchOpened)
    {
        isModal = false;
        if (dimBackground)
            dimBackground->SetActive(false);
    }
    LowerPanelCount(openPanelCount);
    // The object is only marked as closed through its behaviour and not deactivated here.
    GetEditorSettingsBehaviour().SetClosed(PRequire(settingsObject, "The settings object is missing."), true);
    PSetInteractable(settingsButton, true);
    RefreshPanelBlocker();
}

void FrameEditorA::ToggleOverlayOption(GameObject* button)
{
    // No guard on playback, modal panels or the quit question: the option can be switched at any
    // time.
    PRequire(Ref<GameObject>(button), "The option button is missing.");
    EditorAnimatorParameters& animators = GetEditorService<EditorAnimatorParameters>();
    const bool on = !animators.GetBool(button, PParameter().Get());
    animators.SetBool(button, PParameter().Get(), on);
    PRequire(optionOverlay, "The option's overlay object is missing.")->SetActive(on);
    ShowTableMessage(on ? PTexts::kOptionOnKey : PTexts::kOptionOffKey);
}

void FrameEditorA::RecordCharacter(int32_t code)
{
    lastCharacter = code;
}

void FrameEditorA::SetHoldPressed(int32_t button)
{
    // Only buttons 0 to 2 have a bit; any other number is ignored, which also keeps the shifts in
    // range.
    if (button < 0 || button > 2)
        return;
    // Each button is one bit (1, 2, 4) and leaves one mask as it enters the other, so it is never
    // in both. With holdPressed 1, pressing button 1 gives 1 | 2 = 3 and clears bit 2 in
    // holdReleased.
    holdPressed |= 1 << button;
    holdReleased &= ~(1 << button);
}

void FrameEditorA::SetHoldReleased(int32_t button)
{
    if (button < 0 || button > 2)
        return;
    // The reverse move: with holdPressed 3, releasing button 0 leaves 2 there and sets bit 1 in
    // holdReleased.
    holdPressed &= ~(1 << button);
    holdReleased |= 1 << button;
}

void FrameEditorA::LogNote()
{
    VeltoEngine::Debug::Log(String::Create(PTexts::kNoteLog).Get());
    noteLogged = true;
}

// Accepts a press and changes nothing.
void FrameEditorA::IgnorePress() {}

void FrameEditorA::OpenUrlA()
{
    if (IsQuitQuestionUp())
        return;
    const Ref<String> address = String::Create(PTexts::kWebAddressA);
    VeltoEngine::Application::OpenURL(address.Get());
    OpenUrlNative(address.Get());
}

void FrameEditorA::OpenUrlB()
{
    // Also refuses presses with two or more fingers, which OpenUrlA lets through.
    if (IsQuitQuestionUp() || !PSingleTouch())
        return;
    const Ref<String> address = String::Create(PTexts::kWebAddressB);
    VeltoEngine::Application::OpenURL(address.Get());
    OpenUrlNative(address.Get());
}

void FrameEditorA::OpenUrlC()
{
    if (IsQuitQuestionUp() || sketchOn || isModal)
        return;
    const Ref<String> address = String::Create(PTexts::kWebAddressC);
    VeltoEngine::Application::OpenURL(address.Get());
    OpenUrlNative(address.Get());
}

void FrameEditorA::OpenUrlOnTouch()
{
    const Ref<String> address = String::Create(PTexts::kWebAddressB);
    // The touch count decides only about this call; the native bridge below gets the address in
    // either case.
    if (PSingleTouch())
        VeltoEngine::Application::OpenURL(address.Get());
    OpenUrlNative(address.Get());
}

void FrameEditorA::OpenUrlNative(String* address)
{
    GetEditorService<EditorUrlBridge>().OpenUrl(address);
}

void FrameEditorA::SaveAndSwitchMode(int32_t target)
{
    PRequire(savingOverlay, "The saving overlay is missing.")->SetActive(true);
    // switchTarget holds where to go and is read by FinishSave once the autosave is done.
    switchTarget = target;
    if (!modeSwitchRecord)
        managed::RaiseNullReferenceException("The mode-switch record is missing.");
    modeSwitchRecord->pending = true;
    // Despite its name, the record's targetMode takes the mode stored now, before the switch, and
    // requestedFrame the present frame. Together they are the way back: LoadPendingModeScene loads
    // the scene of this mode.
    modeSwitchRecord->targetMode = VeltoEngine::PlayerPrefs::GetInt(String::Create(ContentNames::kAppModeKey).Get(), 0);
    modeSwitchRecord->requestedFrame = currentFrame;
    // Set before the save starts, because FinishSave reads it to tell a switch from a plain save.
    switchAfterSave = true;
    CaptureFrame(currentFrame);
    PProjectPanel(projectPanelObject)->SaveAutosave();
}

void FrameEditorA::LeaveToMenu()
{
    // touchOpened keeps a second press from starting another save while the first leave is under
    // way.
    if (!PSingleTouch() || StopPlaybackInstead() || IsQuitQuestionUp() || touchOpened)
        return;
    touchOpened = true;
    PrefsStore::TrySetInt(String::Create(PTexts::kReturningFlagKey).Get(), true);
    CaptureFrame(currentFrame);
    // The record is not marked as pending here, and that is how FinishSave tells a leave from a
    // mode switch.
    switchAfterSave = true;
    if (savingOverlay)
        savingOverlay->SetActive(true);
    PProjectPanel(projectPanelObject)->SaveAutosave();
}

void FrameEditorA::FinishSave()
{
    // A plain save just closes the side objects; the rest is for saves that were started by a
    // leave or a mode switch.
    if (!switchAfterSave)
    {
        GetFrameNavigationServices().CloseSideObjects(*this);
        return;
    }
    // Cleared at once, so that the next save counts as a plain one even if no scene is loaded
    // below.
    switchAfterSave = false;
    // Without a pending record the save belonged to a leave, which is passed on through
    // leavePending.
    if (!modeSwitchRecord || !modeSwitchRecord->pending)
    {
        leavePending = true;
        return;
    }
    const int32_t mode = ContentNames::ModeSwitchTargetMode(switchTarget);
    // A mode of 0 means there is no scene for this target: the stored mode stays and nothing is
    // loaded.
    if (mode == 0)
        return;
    // Stored before the load, as in LoadPendingModeScene; a refused load puts the old mode back.
    VeltoEngine::PlayerPrefs::SetInt(String::Create(ContentNames::kAppModeKey).Get(), mode);
    LoadSceneOrStay(String::Create(ContentNames::ModeSceneName(mode)).Get());
}

bool FrameEditorA::LoadSceneOrStay(String* scene)
{
    // True means the loader took the scene. On a refusal the editor is made usable again before
    // false is returned.
    if (GetEditorSceneLoader().LoadScene(scene))
        return true;
    ReturnAfterRefusedSceneLoad(scene);
    return false;
}

void FrameEditorA::ReturnAfterRefusedSceneLoad(String* scene)
{
    if (leavingOverlay)
        leavingOverlay->SetActive(false);
    if (savingOverlay)
        savingOverlay->SetActive(false);
    // The switch that asked for the scene is over: the next save closes the
    // side objects, the next leave leaves.
    if (modeSwitchRecord)
        modeSwitchRecord->Cancel();
    switchAfterSave = false;
    // Undoes the mode stored just before the refused load. It is written only if this editor's own
    // mode is a valid one, so a bad value never replaces the stored one.
    if (appMode >= ContentNames::kFirstAppMode && appMode <= ContentNames::kLastAppMode)
        VeltoEngine::PlayerPrefs::SetInt(String::Create(ContentNames::kAppModeKey).Get(), appMode);
    // The leave marked the side panel as opened by touch, which holds off
    // every further leave.
    SetSideObjects(false);
    // Made only if it is gone, so a texture that is still there is kept.
    if (!captureTexture)
        CreateCaptureTexture();
    // Thumbnails are loaded again only when the list exists but is empty and a pose count is
    // stored; a filled list is not loaded twice.
    if (poseThumbnails && poseThumbnails->GetCount() == 0 && VeltoEngine::PlayerPrefs::HasKey(PoseCountKey().Get()))
        StartCoroutine(LoadThumbnailsRoutine().Get());
    ShowTableMessage(PTexts::kSceneRefusedKey, scene);
}

void FrameEditorA::SaveFailed(String* message)
{
    // Read before the flag is cleared, since the check below still needs to know whether this save
    // belonged to a leave or a switch.
    const bool wasSwitching = switchAfterSave;
    switchAfterSave = false;
    // Without this, a later leave would find the record still pending, and FinishSave would take
    // it for the mode switch that failed.
    if (wasSwitching && modeSwitchRecord)
        modeSwitchRecord->pending = false;
    if (savingOverlay)
        savingOverlay->SetActive(false);
    // The editor stays open after a failed save: the side objects are closed as after a plain
    // save, and no scene is loaded.
    GetFrameNavigationServices().CloseSideObjects(*this);
    if (messageLabel)
        ShowMessage(message);
}
} // namespace Frames
