// The first frame editor's engine messages: Start prepares the scene in the
// order the editor's partners rely on, Update runs the leave sequence, the
// frame label, the keys and mouse scrubbing, and the late update's deferred
// unload with the automatic load of the autosave or the guided project.
#include <filesystem>
#include <string>
#include <system_error>

#include "App/Frames/EditorSceneServices.h"
#include "App/Frames/EditorStartup.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorAGhost.h"
#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/PrefsStore.h"
#include "App/Posing/Components/IkComponentRoot.h"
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
#include "ScriptingApi/Core/ResourcesAndScenes.h"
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
namespace ANames = ContentNames;
namespace ATexts = FrameEditorATexts;

namespace
{
using ObjectArray = managed::Array<Ref<GameObject>>;

// The first editor's scene; a missing partner names it.
constexpr EditorSceneLookup kAScene("The first editor's scene has no ");

Ref<ObjectArray> AFindAllTagged(const char* tag)
{
    Ref<ObjectArray> found = GameObject::FindGameObjectsWithTag(String::Create(tag).Get());
    return found ? found : managed::NewArray<Ref<GameObject>>(0);
}

Ref<managed::Array<Ref<Transform>>> ATransformsOf(ObjectArray& group)
{
    Ref<managed::Array<Ref<Transform>>> transforms = managed::NewArray<Ref<Transform>>(group.GetLength());
    for (int32_t i = 0; i < group.GetLength(); ++i)
        (*transforms)[i] = EditorTransformOf(group[i].Get());
    return transforms;
}
} // namespace

void FrameEditorA::Start()
{
    // 1. The record and the scene objects found by name; the dim background
    // hidden.
    modeSwitchRecord =
        kAScene.RequireComponent<ModeSwitchRecord>(kAScene.FindNamed(ANames::kModeSwitchRecordObjectName).Get(), "mode-switch record");
    dimBackground = kAScene.FindNamed(ANames::kDimBackgroundName);
    sequenceHost = kAScene.FindNamed(ANames::kSequenceHostName);
    leavingOverlay = kAScene.FindNamed(ANames::kLeavingOverlayName);
    dimBackground->SetActive(false);

    // 2. The service object (the view camera's, with the undo history and
    // the audio source) and the mode's stored sound.
    serviceObject = kAScene.FindTagged(ANames::kMainCameraTag);
    appMode = VeltoEngine::PlayerPrefs::GetInt(String::Create(ANames::kAppModeKey).Get(), 0);
    const Ref<String> soundKey =
        managed::Strings::Concat(managed::Strings::ToString(appMode).Get(), String::Create(FramesTexts::kSoundKeySuffix).Get());
    if (VeltoEngine::PlayerPrefs::HasKey(soundKey.Get()))
        GetFrameNavigationServices().PlayBackgroundSound(*this, VeltoEngine::PlayerPrefs::GetString(soundKey.Get()).Get());

    // 3. The text table; the start time; ghosts on.
    textTable = managed::New<TextTable>();
    LoadTextTable();
    startTime = VeltoEngine::Time::get_time();
    ghostsEnabled = true;

    // 4. The message label and the overlays hidden, the IK components off,
    // the flags clear, the range at frame 1.
    messageLabel = kAScene.FindNamed(ANames::kMessageLabelName);
    messageLabel->SetActive(false);
    messageTimerActive = false;
    loadingOverlay = kAScene.FindNamed(ANames::kLoadingOverlayName);
    savingOverlay = kAScene.FindNamed(ANames::kSavingOverlayName);
    loadingOverlay->SetActive(false);
    savingOverlay->SetActive(false);
    leavingOverlay->SetActive(false);
    Ref<GameObject> rig = kAScene.FindTagged(ANames::kEditorIkRigTag);
    ikComponents = rig->GetComponentsInChildren<Posing::IkComponentRoot>();
    for (const Ref<Posing::IkComponentRoot>& component : *ikComponents)
        if (component)
            component->Disable();
    isBusy = isModal = touchOpened = false;
    rangeEnd = rangeStart = 1;

    // 5. The button parent, the selection display, the editor's folder.
    buttonParent = kAScene.FindNamed(ANames::kButtonParentName);
    selectionHudObject = kAScene.FindNamed(ANames::kSelectionHudObjectName);
    std::error_code ignored;
    std::filesystem::create_directories(String::ToUTF8(EditorPersistentPath(ATexts::kEditorFolder).Get()).c_str(), ignored);

    // 6. The figure and its partners.
    rootOrientation = EditorTransformOf(kAScene.FindNamed(ANames::kOrientationHolderName).Get());
    handleRoot = kAScene.FindNamed(ANames::kHandleRootName);
    figure = kAScene.FindNamed(ANames::kFigureName);
    isPlaying = false;
    captureOnLeave = true;
    if (!EditorTransformOf(figure.Get())->Find(String::Create(FramesTexts::kRootPartName).Get()))
        kAScene.RaiseMissing("root part under the figure");
    figure->SetActive(false);
    frameLabel = kAScene.FindNamed(ANames::kFrameLabelName);
    backgroundQuad = kAScene.FindNamed(ANames::kBackdropName);
    blocker = kAScene.FindNamed(ANames::kBlockerName);
    rootHandle = kAScene.FindTagged(ANames::kRootHandleTag);
    rootStartPosition = EditorTransformOf(rootHandle.Get())->get_position();
    freePart = kAScene.FindNamed(ANames::kFreePartName);
    anchorCache = EditorTransformOf(freePart.Get())->get_position();

    // 7. The start-state value, stored as 1 when absent.
    startState = ReadEditorCounterStoredAsOne(ANames::kEditorStartKey);

    // 8. The highlight material: anything else is an invalid cast.
    highlightMaterial = LoadEditorHighlightMaterial(ANames::kHighlightMaterialPath);

    // 9, 10. One frame; the frame label's alpha.
    frameCount = currentFrame = 1;
    previewVisible = false;
    kAScene.SetFrameLabelAlpha(frameLabel.Get(), 0.74f);

    // 11. The four ghosts with the counter labels of slots 0 and 2.
    ghosts = managed::NewArray<Ref<FrameEditorAGhost>>(4);
    for (int32_t g = 0; g < 4; ++g)
    {
        Ref<FrameEditorAGhost> ghost = managed::New<FrameEditorAGhost>();
        ghost->figure = kAScene.FindNamed(ANames::kGhostFigureNames[g]);
        const Ref<Transform> label = kAScene.FirstChild(ghost->figure.Get())->Find(String::Create(ANames::kGhostLabelName).Get());
        if (g == 0 || g == 2)
        {
            if (!label)
                kAScene.RaiseMissing("counter label on a ghost");
            ghost->counterLabel = label->get_gameObject();
        }
        (*ghosts)[g] = ghost;
    }

    // 12. The figure shown again; rotated parts and handles; the bones
    // collected with the handles hidden; each ghost's bones.
    figure->SetActive(true);
    rotatedParts = ATransformsOf(*AFindAllTagged(ANames::kRotationPartTag));
    handles = AFindAllTagged(ANames::kPartHandleTag);
    SetHandlesVisible(false);
    bones = kAScene.FirstChild(figure.Get())->GetComponentsInChildren<Transform>();
    SetHandlesVisible(true);
    for (const Ref<FrameEditorAGhost>& ghost : *ghosts)
        ghost->bones = kAScene.FirstChild(ghost->figure.Get())->GetComponentsInChildren<Transform>();

    // 13. The switches clear; frames 0 and 1 fresh and marked edited.
    for (int32_t f = 0; f < oneShotFlags->GetLength(); ++f)
        (*oneShotFlags)[f] = false;
    frames->Clear();
    frameTexts->Clear();
    for (int32_t r = 0; r < 2; ++r)
    {
        Ref<FrameSnapshot> snapshot = managed::New<FrameSnapshot>();
        snapshot->edited = true;
        frames->Add(snapshot);
        frameTexts->Add(String::Create(""));
    }

    // 14. The label's scale, the sketch overlay, the preview size, the
    // background over the screen and the blocker's collider over it.
    frameLabelScale = EditorTransformOf(frameLabel.Get())->get_localScale();
    sketchObject = kAScene.FindNamed(ANames::kSketchOverlayName);
    const int32_t screenWidth = VeltoEngine::Screen::get_width();
    const int32_t screenHeight = VeltoEngine::Screen::get_height();
    previewRect = VeltoEngine::Rect(0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    // The view camera projects the corner (the geometry's answer says what
    // a missing camera means).
    const Ref<VeltoEngine::Camera> camera = serviceObject->GetComponent<VeltoEngine::Camera>();
    FitEditorBackdropOverTheScreen(camera.Get(), backgroundQuad.Get(), blocker.Get(), screenWidth, screenHeight);

    // 15. The start-state rules (values 0 to 12).
    startFlagA = startFlagB = false;
    if (startState == 5 || startState == 6 || startState == 8)
        startFlagA = true;
    if (startState == 9 || startState == 10 || startState == 12)
    {
        startFlagB = true;
        GetFrameNavigationServices().RestoreStoredAnimation(*this);
    }
    if (!startFlagA && !startFlagB)
        for (const Ref<FrameEditorAGhost>& ghost : *ghosts)
            ghost->figure->SetActive(false);

    // 16. The background and blocker hidden; the later set-up; the extra
    // value.
    backgroundQuad->SetActive(false);
    blocker->SetActive(false);
    GetFrameNavigationServices().SetUpLater(*this);
    const Ref<String> extraKey = String::Create(ATexts::kExtraValueKey);
    if (VeltoEngine::PlayerPrefs::HasKey(extraKey.Get()))
        extraValue = VeltoEngine::PlayerPrefs::GetInt(extraKey.Get(), 0);
    // The guided demonstration's runs, as the second editor keeps them.
    const Ref<String> demoKey = String::Create(FrameEditorBProjectTexts::kDemoRunCountKey);
    if (VeltoEngine::PlayerPrefs::HasKey(demoKey.Get()))
        demoRunCount = VeltoEngine::PlayerPrefs::GetInt(demoKey.Get(), 0);

    // 17. The mode's name; the pose library's thumbnails.
    if (appMode >= 1 && appMode <= 5)
    {
        modeName = String::Create(ATexts::kModeNames[appMode - 1]);
        exportPrefix = modeName;
    }
    const Ref<String> countKey = PoseCountKey();
    if (VeltoEngine::PlayerPrefs::HasKey(countKey.Get()))
        StartCoroutine(LoadThumbnailsRoutine().Get());
    else
        VeltoEngine::PlayerPrefs::SetInt(countKey.Get(), 0);

    // 18. The platform's frame rate; the capture texture.
    VeltoEngine::Application::set_targetFrameRate(-1);
    CreateCaptureTexture();

    // 19. Timelines, popups, the library, the guide switch's group, the
    // handle modes' buttons and graphics, the project panel, the quit
    // question; what starts hidden.
    frameTimeline = kAScene.FindNamed(ANames::kFrameTimelineName);
    frameTimelineB = kAScene.FindNamed(ANames::kFrameTimelineBName);
    popups = managed::NewArray<Ref<GameObject>>(4);
    for (int32_t p = 0; p < 4; ++p)
        (*popups)[p] = kAScene.FindNamed(ANames::kPopupNames[p]);
    libraryStrip = kAScene.FindNamed(ANames::kPoseStripName);
    libraryPanel = kAScene.FindNamed(ANames::kLibraryPanelName);
    deletePanelLabel = kAScene.FindNamed(ANames::kDeletePanelLabelName);
    guideGroup = AFindAllTagged(ANames::kGuideGroupTag);
    guideSwitch = kAScene.FindNamed(ANames::kGuideSwitchName);
    guideObject = kAScene.FindNamed(ANames::kKeyToggleObjectName);
    handleButtonA = kAScene.FindNamed(ANames::kHandleButtonTName);
    handleButtonB = kAScene.FindNamed(ANames::kHandleButtonRName);
    feedbackGraphicA = kAScene.FindNamed(ANames::kFeedbackGraphicTName);
    feedbackGraphicB = kAScene.FindNamed(ANames::kFeedbackGraphicRName);
    feedbackCompanionA = kAScene.FindNamed(ANames::kAlternateGraphicTName);
    feedbackCompanionB = kAScene.FindNamed(ANames::kAlternateGraphicRName);
    feedbackGraphicB->SetActive(false);
    feedbackCompanionB->SetActive(false);
    handleSetA = AFindAllTagged(ANames::kHandleSetATag);
    handleSetB = AFindAllTagged(ANames::kHandleSetBTag);
    projectPanelObject = kAScene.FindNamed(ANames::kProjectPanelObjectName);
    maxReachedPopup = kAScene.FindNamed(ANames::kMaxReachedPopupName);
    settingsObject = kAScene.FindNamed(ANames::kSettingsObjectName);
    quitQuestion = kAScene.FindNamed(ANames::kEscapePanelName);
    quitQuestion->SetActive(false);
    libraryStrip->SetActive(false);
    for (int32_t p = 0; p < 4; ++p)
        (*popups)[p]->SetActive(false);
    settingsObject->SetActive(false);
    // The maximum-reached popup is shown only for a moment by its coroutine
    // (which starts only while the popup is hidden): left shown, it would
    // cover the figure from the start and never be shown at the limit.
    maxReachedPopup->SetActive(false);

    // 20. The guide switch once; the start pose into frame 0.
    ToggleSwitch(guideSwitch.Get());
    CaptureFrame(0);

    // 21. After a requested tour: the transparent dim background and the
    // mode's guided sequence.
    if (modeSwitchRecord->pending)
    {
        // Modes 1 to 5 have a guided sequence.
        BeginPendingEditorTour(kAScene, dimBackground.Get(), "image on the dim background", sequenceHost.Get(), "sequence host",
                               sequenceHost.Get(), appMode, 5);
    }
    else
    {
        // The host (the sequence's pointer) shows only for a tour; the scene
        // keeps it active so that it is found by name.
        sequenceHost->SetActive(false);
    }
}

void FrameEditorA::CreateCaptureTexture()
{
    const int32_t screenWidth = VeltoEngine::Screen::get_width();
    const int32_t screenHeight = VeltoEngine::Screen::get_height();
    captureTexture = managed::New<VeltoEngine::Texture2D>();
    captureTexture->ConstructWithFormat(screenWidth * 55 / 100, screenHeight * 85 / 100, VeltoEngine::TextureFormat::RGB24, false);
}

void FrameEditorA::Update()
{
    // A new playback's stepper starts on the frame after the toggle.
    PlaybackStepperHook();
    // The hold buttons' released states last one frame.
    holdReleased = 0;
    // 1. The leave sequence, once per request.
    if (leavePending)
    {
        leavePending = false;
        leavingOverlay->SetActive(true);
        ShowTableMessage(ATexts::kWaitKey);
        if (captureTexture)
            VeltoEngine::Object::DestroyWithoutDelay(captureTexture.Get());
        captureTexture = nullptr;
        for (int32_t t = 0; t < poseThumbnails->GetCount(); ++t)
            if (Ref<VeltoEngine::Texture2D> thumbnail = poseThumbnails->GetItem(t))
                VeltoEngine::Object::DestroyWithoutDelay(thumbnail.Get());
        poseThumbnails->Clear();
        VeltoEngine::Resources::UnloadUnusedAssets();
        managed::CollectGarbage();
        VeltoEngine::PlayerPrefs::Save();
        StartNamedCoroutine(FramesTexts::kDelayedSceneLoadRoutineA);
    }

    // 2. The frame label: red on a key frame, empty while playing.
    const Ref<VeltoEngine::UI::Text> label = kAScene.RequireComponent<VeltoEngine::UI::Text>(frameLabel.Get(), "text on the frame label");
    label->set_color(IsCurrentFrameEdited() ? VeltoEngine::Color(1.0f, 0.0f, 0.0f, 1.0f) : VeltoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    if (isPlaying)
        label->set_text(String::Create("").Get());
    else if (!frameAppended)
        label->set_text(managed::Strings::ToString(currentFrame).Get());

    // 3. Keys, first match wins; all but Escape wait during a capture or
    // the name entry.
    switch (ReadEditorShortcut(captureBlocksKeys || textEntryOpen, ANames::kPlayButtonName))
    {
    case EditorShortcut::kQuitQuestion:
        isModal = true;
        if (!quitQuestion->get_activeSelf())
            ++openPanelCount;
        quitQuestion->SetActive(true);
        break;
    case EditorShortcut::kPlayback:
        GetFrameNavigationServices().BeginPlayback(*this);
        break;
    case EditorShortcut::kShowGuide:
        guideObject->SetActive(true);
        break;
    case EditorShortcut::kHideGuide:
        guideObject->SetActive(false);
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

    // 4 to 6. The press, scrubbing, the release's jump-undo entry.
    ScrubWithPointer();

    // 7.
    updatedSinceStep = true;
}

void FrameEditorA::ScrubWithPointer()
{
    if (VeltoEngine::Input::GetMouseButtonDown(0))
    {
        scrubPosition = VeltoEngine::Input::get_mousePosition();
        pressFrame = currentFrame;
    }
    if (scrubMode && VeltoEngine::Input::GetMouseButton(0) && !isPlaying && (frameCount > 1 || rangeEnd > 0))
    {
        const Vector3 pointer = VeltoEngine::Input::get_mousePosition();
        const int32_t width = VeltoEngine::Screen::get_width();
        const int32_t change = width == 0 ? 0 : static_cast<int32_t>(pointer.x - scrubPosition.x) * 100 / width;
        if (change < 0 && rangeStart < currentFrame)
        {
            const int32_t steps = change == -1 ? 1 : change >= -3 ? 2 : 3;
            for (int32_t s = 0; s < steps; ++s)
                StepBackward();
        }
        else if (change > 0 && rangeEnd >= currentFrame + 1)
            OnTimelineMoved(currentFrame + 1);
        if (change != 0)
            scrubPosition = pointer;
    }
    if (VeltoEngine::Input::GetMouseButtonUp(0) && scrubMode)
    {
        VeltoEngine::Debug::Log(String::Create(ATexts::kScrubReleaseLog).Get());
        if (currentFrame != pressFrame && !isPlaying)
        {
            jumpHistory->Push(pressFrame);
            PushUndoEntry(FrameStepUndo::Jump);
        }
        scrubMode = false;
    }
}

void FrameEditorA::RunDeferredUnload()
{
    if (!deferredUnload)
        return;
    deferredUnload = false;
    VeltoEngine::Resources::UnloadUnusedAssets();
    const Ref<String> openKey = String::Create(ATexts::kOpenAutosaveFlagKey);
    if (PrefsStore::GetFlag(openKey.Get()))
    {
        PrefsStore::TrySetInt(openKey.Get(), false);
        LoadProjectFile(EditorPersistentPath(ATexts::kAutosavePath).Get());
    }
    else if (modeSwitchRecord && modeSwitchRecord->openFrame)
        LoadProjectFile(EditorPersistentPath(ATexts::kGuidedProjectPath).Get());
}

void FrameEditorA::CancelDeferredUnload()
{
    deferredUnload = false;
}
} // namespace Frames
