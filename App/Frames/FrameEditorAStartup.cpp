// The first frame editor's engine messages: Start prepares the scene in the
// order the editor's partners rely on, Update runs the leave sequence, the
// frame label, the keys and mouse scrubbing, and the late update's deferred
// unload with the automatic load of the autosave or the guided project.
#include <filesystem>
#include <string>
#include <system_error>

#include "App/Frames/EditorSceneServices.h"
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

// The engine's key codes Update reads.
constexpr int32_t kAEscapeKey = 27;
constexpr int32_t kAGKey = 103;
constexpr int32_t kAHKey = 104;
constexpr int32_t kAZKey = 122;
constexpr int32_t kAXKey = 120;
constexpr int32_t kALeftControlKey = 306;
constexpr int32_t kALeftCommandKey = 310;
constexpr int32_t kALeftShiftKey = 304;

bool AKeyDown(int32_t key)
{
    return VeltoEngine::Input::GetKeyDown(static_cast<VeltoEngine::KeyCode>(key));
}

bool AKeyHeld(int32_t key)
{
    return VeltoEngine::Input::GetKey(static_cast<VeltoEngine::KeyCode>(key));
}

[[noreturn]] void ARaiseMissing(const std::string& what)
{
    managed::RaiseNullReferenceException(("The first editor's scene has no " + what + ".").c_str());
}

Ref<GameObject> AFindNamed(const char* name)
{
    Ref<GameObject> found = GameObject::Find(String::Create(name).Get());
    if (!found)
        ARaiseMissing(std::string("object named ") + name);
    return found;
}

Ref<GameObject> AFindTagged(const char* tag)
{
    Ref<GameObject> found = GameObject::FindWithTag(String::Create(tag).Get());
    if (!found)
        ARaiseMissing(std::string("object tagged ") + tag);
    return found;
}

Ref<ObjectArray> AFindAllTagged(const char* tag)
{
    Ref<ObjectArray> found = GameObject::FindGameObjectsWithTag(String::Create(tag).Get());
    return found ? found : managed::NewArray<Ref<GameObject>>(0);
}

Ref<Transform> ATransformOf(GameObject* gameObject)
{
    if (gameObject == nullptr)
        managed::RaiseNullReferenceException("The object is missing.");
    return managed::Cast<Transform>(gameObject->get_transform().Get());
}

Ref<Transform> AFirstChild(GameObject* gameObject)
{
    const Ref<Transform> transform = ATransformOf(gameObject);
    if (transform->get_childCount() == 0)
        ARaiseMissing(std::string("first child under ") + String::ToUTF8(gameObject->get_name().Get()).c_str());
    return transform->GetChild(0);
}

Ref<String> APersistentPath(const char* tail)
{
    return managed::Strings::Concat(VeltoEngine::Application::get_persistentDataPath().Get(), String::Create(tail).Get());
}

template <class T> Ref<T> ARequireComponent(GameObject* gameObject, const char* what)
{
    Ref<T> component = gameObject != nullptr ? gameObject->GetComponent<T>() : Ref<T>();
    if (!component)
        ARaiseMissing(what);
    return component;
}

Ref<managed::Array<Ref<Transform>>> ATransformsOf(ObjectArray& group)
{
    Ref<managed::Array<Ref<Transform>>> transforms = managed::NewArray<Ref<Transform>>(group.GetLength());
    for (int32_t i = 0; i < group.GetLength(); ++i)
        (*transforms)[i] = ATransformOf(group[i].Get());
    return transforms;
}
} // namespace

void FrameEditorA::Start()
{
    // 1. The record and the scene objects found by name; the dim background
    // hidden.
    modeSwitchRecord = ARequireComponent<ModeSwitchRecord>(AFindNamed(ANames::kModeSwitchRecordObjectName).Get(), "mode-switch record");
    dimBackground = AFindNamed(ANames::kDimBackgroundName);
    sequenceHost = AFindNamed(ANames::kSequenceHostName);
    leavingOverlay = AFindNamed(ANames::kLeavingOverlayName);
    dimBackground->SetActive(false);

    // 2. The service object (the view camera's, with the undo history and
    // the audio source) and the mode's stored sound.
    serviceObject = AFindTagged(ANames::kMainCameraTag);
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
    messageLabel = AFindNamed(ANames::kMessageLabelName);
    messageLabel->SetActive(false);
    messageTimerActive = false;
    loadingOverlay = AFindNamed(ANames::kLoadingOverlayName);
    savingOverlay = AFindNamed(ANames::kSavingOverlayName);
    loadingOverlay->SetActive(false);
    savingOverlay->SetActive(false);
    leavingOverlay->SetActive(false);
    Ref<GameObject> rig = AFindTagged(ANames::kEditorIkRigTag);
    ikComponents = rig->GetComponentsInChildren<Posing::IkComponentRoot>();
    for (const Ref<Posing::IkComponentRoot>& component : *ikComponents)
        if (component)
            component->Disable();
    isBusy = isModal = touchOpened = false;
    rangeEnd = rangeStart = 1;

    // 5. The button parent, the selection display, the editor's folder.
    buttonParent = AFindNamed(ANames::kButtonParentName);
    selectionHudObject = AFindNamed(ANames::kSelectionHudObjectName);
    std::error_code ignored;
    std::filesystem::create_directories(String::ToUTF8(APersistentPath(ATexts::kEditorFolder).Get()).c_str(), ignored);

    // 6. The figure and its partners.
    rootOrientation = ATransformOf(AFindNamed(ANames::kOrientationHolderName).Get());
    handleRoot = AFindNamed(ANames::kHandleRootName);
    figure = AFindNamed(ANames::kFigureName);
    isPlaying = false;
    captureOnLeave = true;
    if (!ATransformOf(figure.Get())->Find(String::Create(FramesTexts::kRootPartName).Get()))
        ARaiseMissing("root part under the figure");
    figure->SetActive(false);
    frameLabel = AFindNamed(ANames::kFrameLabelName);
    backgroundQuad = AFindNamed(ANames::kBackdropName);
    blocker = AFindNamed(ANames::kBlockerName);
    rootHandle = AFindTagged(ANames::kRootHandleTag);
    rootStartPosition = ATransformOf(rootHandle.Get())->get_position();
    freePart = AFindNamed(ANames::kFreePartName);
    anchorCache = ATransformOf(freePart.Get())->get_position();

    // 7. The start-state value, stored as 1 when absent.
    const Ref<String> startKey = String::Create(ANames::kEditorStartKey);
    if (VeltoEngine::PlayerPrefs::HasKey(startKey.Get()))
        startState = VeltoEngine::PlayerPrefs::GetInt(startKey.Get(), 0);
    else
    {
        VeltoEngine::PlayerPrefs::SetInt(startKey.Get(), 1);
        startState = 1;
    }

    // 8. The highlight material: anything else is an invalid cast.
    highlightMaterial = managed::Cast<VeltoEngine::Material>(
        VeltoEngine::Resources::Load(String::Create(ANames::kHighlightMaterialPath).Get(), VeltoEngine::TypeObjectOf<VeltoEngine::Material>().Get()).Get());

    // 9, 10. One frame; the frame label's alpha.
    frameCount = currentFrame = 1;
    previewVisible = false;
    const Ref<VeltoEngine::UI::Text> labelText = ARequireComponent<VeltoEngine::UI::Text>(frameLabel.Get(), "text on the frame label");
    VeltoEngine::Color labelColour = labelText->get_color();
    labelColour.a = 0.74f;
    labelText->set_color(labelColour);

    // 11. The four ghosts with the counter labels of slots 0 and 2.
    ghosts = managed::NewArray<Ref<FrameEditorAGhost>>(4);
    for (int32_t g = 0; g < 4; ++g)
    {
        Ref<FrameEditorAGhost> ghost = managed::New<FrameEditorAGhost>();
        ghost->figure = AFindNamed(ANames::kGhostFigureNames[g]);
        const Ref<Transform> label = AFirstChild(ghost->figure.Get())->Find(String::Create(ANames::kGhostLabelName).Get());
        if (g == 0 || g == 2)
        {
            if (!label)
                ARaiseMissing("counter label on a ghost");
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
    bones = AFirstChild(figure.Get())->GetComponentsInChildren<Transform>();
    SetHandlesVisible(true);
    for (const Ref<FrameEditorAGhost>& ghost : *ghosts)
        ghost->bones = AFirstChild(ghost->figure.Get())->GetComponentsInChildren<Transform>();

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
    frameLabelScale = ATransformOf(frameLabel.Get())->get_localScale();
    sketchObject = AFindNamed(ANames::kSketchOverlayName);
    const int32_t screenWidth = VeltoEngine::Screen::get_width();
    const int32_t screenHeight = VeltoEngine::Screen::get_height();
    previewRect = VeltoEngine::Rect(0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    EditorSceneGeometry& geometry = GetEditorService<EditorSceneGeometry>();
    // The view camera projects the corner (the geometry's answer says what
    // a missing camera means).
    const Ref<VeltoEngine::Camera> camera = serviceObject->GetComponent<VeltoEngine::Camera>();
    const Vector3 corner = geometry.ScreenToWorldPoint(camera.Get(), Vector3(static_cast<float>(screenWidth), static_cast<float>(screenHeight), 0.0f));
    const Vector3 bounds = geometry.RendererBoundsSize(backgroundQuad.Get());
    ATransformOf(backgroundQuad.Get())->set_localScale(Vector3(2.0f * corner.x / bounds.x, 2.0f * corner.y / bounds.y, 1.0f));
    const Vector3 covered = geometry.RendererBoundsSize(backgroundQuad.Get());
    GetEditorService<EditorColliders>().SetBoxSize(blocker.Get(), Vector3(2.0f * covered.x, 0.2f, 2.0f * covered.y));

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
    frameTimeline = AFindNamed(ANames::kFrameTimelineName);
    frameTimelineB = AFindNamed(ANames::kFrameTimelineBName);
    popups = managed::NewArray<Ref<GameObject>>(4);
    for (int32_t p = 0; p < 4; ++p)
        (*popups)[p] = AFindNamed(ANames::kPopupNames[p]);
    libraryStrip = AFindNamed(ANames::kPoseStripName);
    libraryPanel = AFindNamed(ANames::kLibraryPanelName);
    deletePanelLabel = AFindNamed(ANames::kDeletePanelLabelName);
    guideGroup = AFindAllTagged(ANames::kGuideGroupTag);
    guideSwitch = AFindNamed(ANames::kGuideSwitchName);
    guideObject = AFindNamed(ANames::kKeyToggleObjectName);
    handleButtonA = AFindNamed(ANames::kHandleButtonTName);
    handleButtonB = AFindNamed(ANames::kHandleButtonRName);
    feedbackGraphicA = AFindNamed(ANames::kFeedbackGraphicTName);
    feedbackGraphicB = AFindNamed(ANames::kFeedbackGraphicRName);
    feedbackCompanionA = AFindNamed(ANames::kAlternateGraphicTName);
    feedbackCompanionB = AFindNamed(ANames::kAlternateGraphicRName);
    feedbackGraphicB->SetActive(false);
    feedbackCompanionB->SetActive(false);
    handleSetA = AFindAllTagged(ANames::kHandleSetATag);
    handleSetB = AFindAllTagged(ANames::kHandleSetBTag);
    projectPanelObject = AFindNamed(ANames::kProjectPanelObjectName);
    maxReachedPopup = AFindNamed(ANames::kMaxReachedPopupName);
    settingsObject = AFindNamed(ANames::kSettingsObjectName);
    quitQuestion = AFindNamed(ANames::kEscapePanelName);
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
        const Ref<VeltoEngine::UI::Image> dim = ARequireComponent<VeltoEngine::UI::Image>(dimBackground.Get(), "image on the dim background");
        VeltoEngine::Color clear = dim->get_color();
        clear.a = 0.0f;
        dim->set_color(clear);
        dimBackground->SetActive(true);
        sequenceHost->SetActive(true);
        if (appMode >= 1 && appMode <= 5)
            GetEditorService<EditorGuidedSequences>().Begin(sequenceHost.Get(), appMode);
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
    const Ref<VeltoEngine::UI::Text> label = ARequireComponent<VeltoEngine::UI::Text>(frameLabel.Get(), "text on the frame label");
    label->set_color(IsCurrentFrameEdited() ? VeltoEngine::Color(1.0f, 0.0f, 0.0f, 1.0f) : VeltoEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    if (isPlaying)
        label->set_text(String::Create("").Get());
    else if (!frameAppended)
        label->set_text(managed::Strings::ToString(currentFrame).Get());

    // 3. Keys, first match wins; all but Escape wait during a capture or
    // the name entry.
    const bool blocked = captureBlocksKeys || textEntryOpen;
    if (AKeyHeld(kAEscapeKey))
    {
        isModal = true;
        if (!quitQuestion->get_activeSelf())
            ++openPanelCount;
        quitQuestion->SetActive(true);
    }
    else if (!blocked && VeltoEngine::Input::GetButtonDown(String::Create(ANames::kPlayButtonName).Get()))
        GetFrameNavigationServices().BeginPlayback(*this);
    else if (!blocked && AKeyDown(kAGKey))
        guideObject->SetActive(true);
    else if (!blocked && AKeyDown(kAHKey))
        guideObject->SetActive(false);
    else if (!blocked && AKeyDown(kAZKey) && (AKeyHeld(kALeftControlKey) || AKeyHeld(kALeftCommandKey) || AKeyHeld(kALeftShiftKey)))
        RequestUndo();
    else if (!blocked && AKeyDown(kAZKey))
        GoToPreviousFrame();
    else if (!blocked && AKeyDown(kAXKey))
        GoToNextFrame();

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
        LoadProjectFile(APersistentPath(ATexts::kAutosavePath).Get());
    }
    else if (modeSwitchRecord && modeSwitchRecord->openFrame)
        LoadProjectFile(APersistentPath(ATexts::kGuidedProjectPath).Get());
}

void FrameEditorA::CancelDeferredUnload()
{
    deferredUnload = false;
}
} // namespace Frames
