// The second frame editor's engine messages: Start finds the scene and
// prepares the frame list, Update reads the keys, the play button and the
// pointer, LateUpdate (PerFrameChecks) refreshes the onion skin and looks for
// a project to restore, OnGUI shrinks the capture after a pose is saved.
#include <filesystem>
#include <string>
#include <system_error>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/EditorStartup.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/FrameEditorShared.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/PrefsStore.h"
#include "App/Frames/SoundLoader.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Collector.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/Generics.h"
#include "ScriptingApi/Core/Input.h"
#include "ScriptingApi/Core/PlayerPrefs.h"
#include "ScriptingApi/Core/Screen.h"
#include "ScriptingApi/UI/Image.h"
#include "ScriptingApi/UI/Text.h"

namespace Frames
{
using managed::Ref;
using managed::String;
using VeltoEngine::GameObject;
using VeltoEngine::Transform;
using VeltoEngine::Vector3;
namespace StartupNames = ContentNames;
namespace StartupTexts = FrameEditorBTexts;

namespace
{
// The second editor's scene; a missing partner is the scene's.
constexpr EditorSceneLookup kBScene("The scene has no ");

Ref<GameObjectArray> StartupFindAllTagged(const char* tag)
{
    return GameObject::FindGameObjectsWithTag(String::Create(tag).Get());
}

// Stops with an exception at the first empty entry; the members before it have been switched
// already.
void StartupSetAllActive(const Ref<GameObjectArray>& group, bool active)
{
    if (!group)
        managed::RaiseNullReferenceException("The object group is missing.");
    for (const Ref<GameObject>& member : *group)
    {
        if (!member)
            managed::RaiseNullReferenceException("An object of the group is missing.");
        member->SetActive(active);
    }
}

Ref<String> StartupDecimal(int32_t value)
{
    return managed::Strings::ToString(value);
}
} // namespace

// Keeps an existing table object and fills it from the asset; without the asset it raises.
void FrameEditorB::LoadTextTable()
{
    if (!textTable)
        textTable = managed::New<TextTable>();
    if (!textTableAsset)
        managed::RaiseNullReferenceException("The frame editor has no text table asset.");
    FillTextTable(*textTable, textTableAsset->get_text().Get());
}

// The order of the steps matters: the text table must be filled before ToggleToolPanel shows a
// message, the tool group found before it is switched, and the frame records and bones in place
// before StoreFrame(0) near the end.
void FrameEditorB::Start()
{
    // 1. The mode-switch record, the menu buttons, the overlay, the service
    // object.
    modeSwitchRecord = kBScene.RequireComponent<ModeSwitchRecord>(kBScene.FindNamed(StartupNames::kModeSwitchRecordObjectName).Get(),
                                                                  "mode-switch record");
    menuButtons = managed::NewArray<Ref<GameObject>>(3);
    for (int32_t b = 0; b < 3; ++b)
        (*menuButtons)[b] = kBScene.FindNamed(StartupNames::kMenuButtonNames[b]);
    modalOverlay = kBScene.FindNamed(StartupNames::kModalOverlayName);
    modalOverlay->SetActive(false);
    // The service object is the transform of the object tagged as main camera; the sound loader is
    // looked up on that same object.
    serviceObject = EditorTransformOf(kBScene.FindTagged(StartupNames::kMainCameraTag).Get());

    // 2. The app mode and its sound, noted by the sound loader (the sound
    // itself arrives through the loader's load).
    appMode = VeltoEngine::PlayerPrefs::GetInt(String::Create(StartupNames::kAppModeKey).Get(), 0);
    const Ref<String> soundKey = managed::Strings::Concat(StartupDecimal(appMode).Get(), String::Create(FramesTexts::kSoundKeySuffix).Get());
    // A project opened without a sound has its key deleted by ApplySoundLine, so nothing is noted
    // for it here.
    if (VeltoEngine::PlayerPrefs::HasKey(soundKey.Get()))
        if (Ref<SoundLoader> loader = serviceObject->get_gameObject()->GetComponent<SoundLoader>())
            loader->NoteSoundName(VeltoEngine::PlayerPrefs::GetString(soundKey.Get()).Get());

    // 3. The text table.
    textTable = managed::New<TextTable>();
    LoadTextTable();

    // 4. Flags and the objects hidden at start.
    playStepping = false;
    ghostsEnabled = true;
    messageLabel = kBScene.FindNamed(StartupNames::kMessageLabelName);
    messageLabel->SetActive(false);
    messageTimerArmed = false;
    busyObject = kBScene.FindNamed(StartupNames::kBusyObjectName);
    busyObject->SetActive(false);
    sketchModeObject = kBScene.FindNamed(StartupNames::kSketchModeObjectName);
    sketchModeObject->SetActive(false);
    menuPanelObject = kBScene.FindNamed(StartupNames::kMenuPanelObjectName);
    menuPanelObject->SetActive(false);
    busy = modalOpen = touchTaken = false;
    scrubLast = scrubFirst = 1;

    // 5. The pivot, the selectables, the selection display, the thumbnails'
    // folder.
    pivot = kBScene.FindNamed(StartupNames::kFigurePivotName);
    selectablesRoot = kBScene.FindNamed(StartupNames::kSelectablesRootName);
    selectionHudObject = kBScene.FindNamed(StartupNames::kSelectionHudObjectName);
    // With an error code the call reports a failure instead of throwing, so startup goes on
    // without the folder. A folder that already exists is no failure.
    std::error_code ignored;
    std::filesystem::create_directories(String::ToUTF8(EditorPersistentPath(StartupTexts::kThumbnailFolder).Get()).c_str(), ignored);

    // 6. The header objects and the figure.
    headerObjects = StartupFindAllTagged(StartupNames::kHeaderTag);
    updatedSinceStep = false;
    poseDirty = true;
    demoPointer = kBScene.FindNamed(StartupNames::kDemoPointerName);
    ikComponent = kBScene.RequireComponent<Posing::BipedIkComponent>(kBScene.FindTagged(StartupNames::kPosedFigureTag).Get(),
                                                                     "IK component on the posed figure");
    editingPanel = kBScene.FindNamed(StartupNames::kEditingPanelName);
    playing = false;
    figure = kBScene.FindNamed(StartupNames::kFigureName);
    const Ref<Transform> root = EditorTransformOf(figure.Get())->Find(String::Create(FrameEditorTexts::kRootPartName).Get());
    if (!root)
        kBScene.RaiseMissing("root part under the figure");
    figureRoot = root->get_gameObject();
    // The root part and the transforms are taken while the figure is still switched on; it is
    // hidden only afterwards and shown again in step 12.
    figureTransforms = figure->GetComponentsInChildren<Transform>();
    figure->SetActive(false);

    // 7. The label, backdrop, blocker, follower and marker.
    frameLabel = kBScene.FindNamed(StartupNames::kFrameLabelName);
    backdrop = kBScene.FindNamed(StartupNames::kBackdropName);
    blocker = kBScene.FindNamed(StartupNames::kBlockerName);
    follower = kBScene.FindNamed(StartupNames::kFollowerName);
    marker = kBScene.FindNamed(StartupNames::kMarkerName);
    // ResetProject later moves the follower to this position, so it must be read before anything
    // can move the marker.
    markerStart = EditorTransformOf(marker.Get())->get_position();

    // 8. The launch counter, stored as 1 when absent.
    launchCounter = ReadEditorCounterStoredAsOne(StartupTexts::kLaunchCounterKey);

    // 9. The highlight material.
    highlightMaterial = LoadEditorHighlightMaterial(StartupTexts::kHighlightMaterialResource);

    // 10. One frame; the label's colour.
    frameCount = currentFrame = 1;
    shrinkActive = 0;
    const Ref<VeltoEngine::UI::Text> labelText = kBScene.SetFrameLabelAlpha(frameLabel.Get(), StartupTexts::kFrameLabelAlpha);
    // With this set, ResetProject turns back the eight reset targets and the pivot; otherwise it
    // only resets the figure's root part.
    poseOffsetMode = true;

    // 11. The onion-skin figures and their labels.
    ghostFigureA = kBScene.FindNamed(StartupNames::kGhostFigureNames[0]);
    ghostFigureB = kBScene.FindNamed(StartupNames::kGhostFigureNames[1]);
    ghostFigureC = kBScene.FindNamed(StartupNames::kGhostFigureNames[2]);
    ghostFigureD = kBScene.FindNamed(StartupNames::kGhostFigureNames[3]);
    const Ref<String> ghostLabel = String::Create(StartupNames::kGhostLabelName);
    // Only figures A and C are searched for a label: A's becomes the one before the current frame,
    // C's the one after.
    const Ref<Transform> labelBefore = kBScene.FirstChild(ghostFigureA.Get())->Find(ghostLabel.Get());
    const Ref<Transform> labelAfter = kBScene.FirstChild(ghostFigureC.Get())->Find(ghostLabel.Get());
    if (!labelBefore || !labelAfter)
        kBScene.RaiseMissing("onion-skin label");
    ghostLabelBefore = labelBefore->get_gameObject();
    ghostLabelAfter = labelAfter->get_gameObject();

    // 12. The figure shown; its rotated parts, the editing tools, the
    // skeleton.
    figure->SetActive(true);
    rotationParts = StartupFindAllTagged(StartupNames::kRotationPartTag);
    editingGroup = StartupFindAllTagged(StartupNames::kEditingToolTag);
    skeleton = kBScene.FirstChild(figure.Get())->get_gameObject();

    // 13. The bones, collected with the headers and tools hidden.
    StartupSetAllActive(headerObjects, false);
    SetEditingVisible(false);
    bones = skeleton->GetComponentsInChildren<Transform>();
    StartupSetAllActive(headerObjects, true);
    SetEditingVisible(true);

    // 14. The onion-skin figures' bones.
    ghostBonesA = kBScene.FirstChild(ghostFigureA.Get())->GetComponentsInChildren<Transform>();
    ghostBonesB = kBScene.FirstChild(ghostFigureB.Get())->GetComponentsInChildren<Transform>();
    ghostBonesC = kBScene.FirstChild(ghostFigureC.Get())->GetComponentsInChildren<Transform>();
    ghostBonesD = kBScene.FirstChild(ghostFigureD.Get())->GetComponentsInChildren<Transform>();

    // 15, 16. The one-shot flags; frames 0 and 1.
    for (int32_t f = 0; f < oneShotFlags->GetLength(); ++f)
        (*oneShotFlags)[f] = false;
    // Record 0 holds the start pose and record 1 the first frame the user edits. frames and
    // frameLines are read by the same index, so each record gets a line, empty for now.
    for (int32_t r = 0; r < 2; ++r)
    {
        Ref<FrameSnapshot> record = managed::New<FrameSnapshot>();
        record->edited = true;
        frames->Add(record);
    }
    frameLines->Add(String::Create(""));
    frameLines->Add(String::Create(""));

    // 17. The label's scale, the sketch overlay, the shrink size.
    frameLabelScale = EditorTransformOf(frameLabel.Get())->get_localScale();
    sketchOverlayObject = kBScene.FindNamed(StartupNames::kSketchOverlayName);
    const int32_t screenWidth = VeltoEngine::Screen::get_width();
    const int32_t screenHeight = VeltoEngine::Screen::get_height();
    // The shrinking capture starts at the full screen size, and ShrinkStep scales it down from
    // there.
    shrinkSize = VeltoEngine::Vector2(static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    shrinkPosition.x = 0.0f;

    // 18. The backdrop over the screen, the blocker's collider over it.
    screenCorner = FitEditorBackdropOverTheScreen(projectionCamera.Get(), backdrop.Get(), blocker.Get(), screenWidth, screenHeight);
    backdropScale = Vector3(1.0f, 1.0f, 1.0f);

    // 19. The launch flags.
    if (launchCounter == 5 || launchCounter == 6 || launchCounter == 8)
        launchFlagA = true;
    if (launchCounter == 9 || launchCounter == 10 || launchCounter == 12)
    {
        launchFlagB = true;
        StartStoredFrameRestore();
    }
    // On a launch that sets one of the flags the four onion-skin figures stay as they are;
    // otherwise they start hidden.
    if (!launchFlagA && !launchFlagB)
    {
        ghostFigureA->SetActive(false);
        ghostFigureB->SetActive(false);
        ghostFigureC->SetActive(false);
        ghostFigureD->SetActive(false);
    }

    // 20. No popup; the backdrop and blocker hidden; the overlay released
    // after 0.2 s.
    popupOpen = false;
    // Hidden only now, after both objects have been fitted to the screen in step 18.
    backdrop->SetActive(false);
    blocker->SetActive(false);
    blockerRefreshRunning = false;
    StartStartupDelay();

    // 21. The demonstration count, the menu, the key toggle.
    const Ref<String> demoKey = String::Create(StartupTexts::kDemoRunCountKey);
    if (VeltoEngine::PlayerPrefs::HasKey(demoKey.Get()))
        demoRunCount = VeltoEngine::PlayerPrefs::GetInt(demoKey.Get(), 0);
    menuObject = kBScene.FindTagged(StartupNames::kMenuTag);
    keyToggleObject = kBScene.FindNamed(StartupNames::kKeyToggleObjectName);

    // 22. The app mode's export title and pose library.
    appMode = VeltoEngine::PlayerPrefs::GetInt(String::Create(StartupNames::kAppModeKey).Get(), 0);
    // Modes 1 to 4 use titles 0 to 3. With another mode the prefix keeps the value it had.
    if (appMode >= 1 && appMode <= 4)
        exportPrefix = String::Create(StartupTexts::kModeTitles[appMode - 1]);
    const Ref<String> libraryKey = managed::Strings::Concat(String::Create(FramesTexts::kPoseCountPrefix).Get(), StartupDecimal(appMode).Get());
    // The key's presence decides, not its value. Without it 0 is stored, so the next start in this
    // mode finds the key and loads the library.
    if (VeltoEngine::PlayerPrefs::HasKey(libraryKey.Get()))
        StartLibraryLoad();
    else
        VeltoEngine::PlayerPrefs::SetInt(libraryKey.Get(), 0);

    // 23, 24. The platform's frame rate; the capture texture.
    VeltoEngine::Application::set_targetFrameRate(-1);
    captureTexture = managed::New<VeltoEngine::Texture2D>();
    // LoadSceneOrStay makes its replacement texture with the same fractions, so the two must
    // change together.
    captureTexture->ConstructWithFormat(screenWidth * 11 / 20, screenHeight * 17 / 20, VeltoEngine::TextureFormat::RGB24, false);

    // 25. Timelines, popups, panels and the feedback graphics.
    frameTimeline = kBScene.FindNamed(StartupNames::kFrameTimelineName);
    frameTimelineB = kBScene.FindNamed(StartupNames::kFrameTimelineBName);
    popupPanels = managed::NewArray<Ref<GameObject>>(4);
    for (int32_t p = 0; p < 4; ++p)
        (*popupPanels)[p] = kBScene.FindNamed(StartupNames::kPopupNames[p]);
    poseStrip = kBScene.FindNamed(StartupNames::kPoseStripName);
    libraryPanel = kBScene.FindNamed(StartupNames::kLibraryPanelName);
    toolGroup = StartupFindAllTagged(StartupNames::kToolGroupTag);
    animatedButtonA = kBScene.FindNamed(StartupNames::kHandleButtonTName);
    animatedButtonB = kBScene.FindNamed(StartupNames::kHandleButtonRName);
    feedbackGraphicT = kBScene.FindNamed(StartupNames::kFeedbackGraphicTName);
    feedbackGraphicR = kBScene.FindNamed(StartupNames::kFeedbackGraphicRName);
    alternateGraphicT = kBScene.FindNamed(StartupNames::kAlternateGraphicTName);
    alternateGraphicR = kBScene.FindNamed(StartupNames::kAlternateGraphicRName);
    coroutineGroup = StartupFindAllTagged(StartupNames::kCoroutineGroupTag);
    // Of the two graphic pairs only the second is hidden; the first stays as the scene has it.
    feedbackGraphicR->SetActive(false);
    alternateGraphicR->SetActive(false);
    modeDialog = kBScene.FindNamed(StartupNames::kModeDialogName);
    frameLabelText = labelText;
    escapePanel = kBScene.FindNamed(StartupNames::kEscapePanelName);

    // 26. Panels hidden; the tool panel as the scene starts it.
    escapePanel->SetActive(false);
    libraryPanel->SetActive(false);
    for (int32_t p = 0; p < 4; ++p)
        (*popupPanels)[p]->SetActive(false);
    if (!toolToggle)
        kBScene.RaiseMissing("tool toggle");
    toolToggle->get_gameObject()->SetActive(false);
    // This flips the panel's animator state rather than setting it, and needs the tool group found
    // in step 25.
    ToggleToolPanel(initialToolPanel.Get());

    // 27. The start pose into frame 0.
    StoreFrame(0);

    // 28. After a mode switch: the transparent overlay and the app mode's
    // guided sequence.
    if (modeSwitchRecord->pending)
    {
        // The mark is still set when a mode switch led to this scene. LoadPendingModeScene clears
        // it on the way back, so the returning editor does not start the tour again.
        BeginPendingEditorTour(kBScene, modalOverlay.Get(), "image on the modal overlay", pendingSwitchObject.Get(),
                               "pending-switch object", sequenceHost.Get(), appMode, StartupTexts::kGuidedSequenceModes);
    }
}

// Shows or hides all editing aids together. Start uses it to take them out of the way while the
// bones are collected.
void FrameEditorB::SetEditingVisible(bool show)
{
    if (show)
    {
        StartupSetAllActive(editingGroup, true);
        editingPanel->SetActive(true);
        follower->SetActive(true);
        marker->SetActive(true);
        return;
    }
    StartupSetAllActive(editingGroup, false);
    editingPanel->SetActive(false);
    // The marker is made faint while it is still active. The showing branch does not touch the
    // alpha, so the marker comes back at 0.1.
    GetEditorService<EditorSceneGeometry>().SetFirstMaterialAlpha(marker.Get(), 0.1f);
    follower->SetActive(false);
    marker->SetActive(false);
}

// The panel must have a parent, whose highlight always follows the panel's open state.
void FrameEditorB::ToggleToolPanel(GameObject* panel)
{
    if (panel == nullptr)
        managed::RaiseNullReferenceException("The tool panel is missing.");
    const Ref<Transform> parentTransform = EditorTransformOf(panel)->get_parent();
    if (!parentTransform)
        kBScene.RaiseMissing("parent of the tool panel");
    GameObject* parent = parentTransform->get_gameObject().Get();
    EditorAnimatorParameters& animators = GetEditorService<EditorAnimatorParameters>();
    const Ref<String> open = String::Create(StartupTexts::kOpenParameter);
    const Ref<String> highlight = String::Create(StartupTexts::kHighlightParameter);
    // The open state lives only in the panel's animator. Each call reads it, inverts it and passes
    // the result to the parent, the panel, the tool group and the message.
    const bool opened = !animators.GetBool(panel, open.Get());
    animators.SetBool(parent, highlight.Get(), opened);
    animators.SetBool(panel, open.Get(), opened);
    StartupSetAllActive(toolGroup, opened);
    ShowTableMessage(opened ? StartupTexts::kToolOpenKey : StartupTexts::kToolClosedKey);
}

void FrameEditorB::Update()
{
    // A new playback's stepper starts on the frame after the toggle.
    PlaybackStepperHook();
    // 1. A cleanup runs once per request.
    if (cleanupRequested)
    {
        // Cleared before the work starts, so the request is served once and one made during the
        // cleanup waits for the next Update.
        cleanupRequested = false;
        busyObject->SetActive(true);
        ShowTableMessage(StartupTexts::kCleanupKey);
        if (captureTexture)
            VeltoEngine::Object::DestroyWithoutDelay(captureTexture.Get());
        // The textures are destroyed first, while the list still refers to them. If the scene load
        // is refused afterwards, LoadSceneOrStay starts the library load that fills the empty list
        // again.
        for (int32_t t = 0; t < thumbnails->GetCount(); ++t)
            VeltoEngine::Object::DestroyWithoutDelay(thumbnails->GetItem(t).Get());
        thumbnails->Clear();
        VeltoEngine::Resources::UnloadUnusedAssets();
        managed::CollectGarbage();
        // Preferences are written out before the cleanup routine starts, so values stored while
        // leaving are on disk by then.
        VeltoEngine::PlayerPrefs::Save();
        StartNamedRoutine(StartupTexts::kCleanupRoutine);
    }

    // 2, 3. The frame label.
    ColourFrameLabel();
    // During playback the label is blank. While the timelines are shown and nothing plays, its
    // text is left as it is.
    if (playing)
        frameLabelText->set_text(String::Create("").Get());
    else if (!timelinesShown)
        frameLabelText->set_text(StartupDecimal(currentFrame).Get());

    // 4. Keys, first match wins.
    switch (ReadEditorShortcut(inputLockA || inputLockB, StartupNames::kPlayButtonName))
    {
    case EditorShortcut::kQuitQuestion:
        modalOpen = true;
        // The panel is counted only if it was hidden, so pressing the key again while it is open
        // does not raise the count twice.
        if (!escapePanel->get_activeSelf())
            ++openPanelCount;
        escapePanel->SetActive(true);
        break;
    case EditorShortcut::kPlayback:
        GetFrameEditorBCommands().TogglePlayback(*this);
        break;
    case EditorShortcut::kShowGuide:
        keyToggleObject->SetActive(true);
        break;
    case EditorShortcut::kHideGuide:
        keyToggleObject->SetActive(false);
        break;
    case EditorShortcut::kUndo:
        RequestUndo();
        break;
    case EditorShortcut::kPreviousFrame:
        GoToPreviousFrame();
        break;
    case EditorShortcut::kNextFrame:
        GoToNextFrame();
        break;
    case EditorShortcut::kNone:
        break;
    }

    // 5 to 7. Drag-scrubbing, the pointer flags, the step mark.
    UpdateScrubbing();
    // The flags are cleared after the scrubbing has run, so the Update in which the pointer is
    // released still sees both of them.
    if (releaseFlag)
        pressFlag = releaseFlag = false;
    updatedSinceStep = true;
}

// Redraws the onion skin when it is marked dirty and then starts at most one import. An import
// marks the onion skin dirty again, which the next call picks up.
void FrameEditorB::PerFrameChecks()
{
    if (ghostsDirty)
    {
        // Cleared before the redraw, so a request raised while redrawing is kept for the next
        // call.
        ghostsDirty = false;
        RefreshOnionSkin();
    }
    if (!pendingImport)
        return;
    // Cleared first, so the preferences and the record are looked at once per request, whether or
    // not an import follows or succeeds.
    pendingImport = false;
    VeltoEngine::Resources::UnloadUnusedAssets();
    const Ref<String> restoreKey = String::Create(StartupTexts::kRestoreFlagKey);
    // A stored restore request goes before the return from a mode switch; when both are set, only
    // the restore file is read here.
    if (PrefsStore::GetFlag(restoreKey.Get()))
    {
        // The flag is reset before the import, so a file that cannot be read is not tried again at
        // the next start.
        VeltoEngine::PlayerPrefs::SetInt(restoreKey.Get(), 0);
        ImportProjectFile(EditorPersistentPath(StartupTexts::kRestoreFileName).Get());
    }
    else if (modeSwitchRecord && modeSwitchRecord->openFrame)
    {
        // openFrame stays set for now, because OpenRequestedFrame needs it to choose the frame and
        // clears it itself.
        ImportProjectFile(EditorPersistentPath(StartupTexts::kModeSwitchFileName).Get());
    }
}

void FrameEditorB::OnGUI()
{
    EditorTextureDraw& draw = GetEditorService<EditorTextureDraw>();
    draw.SetDepth(1);
    // The depth above is set on each call, but drawing and shrinking go on only while shrinkActive
    // is 1 and none of the other three states holds.
    if (guiHidden || overlaySuppressed || exportRunning || shrinkActive != 1)
        return;
    draw.DrawTexture(VeltoEngine::Rect(shrinkPosition.x, shrinkPosition.y, shrinkSize.x, shrinkSize.y), captureTexture.Get());
    // The step follows the drawing, so the capture is seen once at its starting size before it
    // gets smaller.
    ShrinkStep();
}

// Scales the capture by a fixed factor per call until it is lower than a twentieth of the screen.
// From full height that takes 50 calls while a pose is being saved and 66 otherwise, so the speed
// depends on how often OnGUI draws.
void FrameEditorB::ShrinkStep()
{
    if (savingPose)
    {
        shrinkSize.x *= 0.941f;
        shrinkSize.y *= 0.941f;
    }
    else
    {
        shrinkSize.x *= 0.95f;
        shrinkSize.y *= 0.955f;
    }
    // The corner is the same at each step: 55 percent into the target rectangle. A target at x 100
    // with width 200 puts it at 210.
    shrinkPosition = VeltoEngine::Vector2(shrinkTarget.get_x() + shrinkTarget.get_width() * 0.55f, shrinkTarget.get_y() + shrinkTarget.get_height() * 0.55f);
    // On a screen 1080 high the shrinking ends once the height falls below 54.
    if (static_cast<float>(VeltoEngine::Screen::get_height()) * 0.05f > shrinkSize.y)
    {
        shrinkActive = 0;
        // The end of the shrinking gives the lock back. A cleanup that RequestCleanup postponed is
        // handed to the next Update here.
        inputLockA = false;
        savingPose = false;
        if (cleanupAfterShrink)
            cleanupRequested = true;
    }
}

// Withdraws an import that PerFrameChecks has not picked up yet; once that has happened, this
// changes nothing.
void FrameEditorB::ClearPendingImport()
{
    pendingImport = false;
}

void FrameEditorB::RequestCleanup()
{
    // While the lock is held the cleanup waits for ShrinkStep, because it destroys the capture
    // texture that OnGUI may still be drawing.
    if (inputLockA)
        cleanupAfterShrink = true;
    else
        cleanupRequested = true;
}

} // namespace Frames
