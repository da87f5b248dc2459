// The second frame editor's engine messages: Start finds the scene and
// prepares the frame list, Update reads the keys, the play button and the
// pointer, LateUpdate (PerFrameChecks) refreshes the onion skin and looks for
// a project to restore, OnGUI shrinks the capture after a pose is saved.
#include <filesystem>
#include <string>
#include <system_error>

#include "App/Frames/EditorSceneServices.h"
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
// The engine's key codes Update reads.
constexpr int32_t kEscapeKey = 27;
constexpr int32_t kGKey = 103;
constexpr int32_t kHKey = 104;
constexpr int32_t kZKey = 122;
constexpr int32_t kXKey = 120;
constexpr int32_t kLeftControlKey = 306;
constexpr int32_t kLeftCommandKey = 310;
constexpr int32_t kLeftShiftKey = 304;

bool StartupKeyDown(int32_t key)
{
    return VeltoEngine::Input::GetKeyDown(static_cast<VeltoEngine::KeyCode>(key));
}

bool StartupKeyHeld(int32_t key)
{
    return VeltoEngine::Input::GetKey(static_cast<VeltoEngine::KeyCode>(key));
}

[[noreturn]] void StartupRaiseMissing(const std::string& what)
{
    managed::RaiseNullReferenceException(("The scene has no " + what + ".").c_str());
}

Ref<GameObject> StartupFindNamed(const char* name)
{
    Ref<GameObject> found = GameObject::Find(String::Create(name).Get());
    if (!found)
        StartupRaiseMissing(std::string("object named ") + name);
    return found;
}

Ref<GameObject> StartupFindTagged(const char* tag)
{
    Ref<GameObject> found = GameObject::FindWithTag(String::Create(tag).Get());
    if (!found)
        StartupRaiseMissing(std::string("object tagged ") + tag);
    return found;
}

Ref<GameObjectArray> StartupFindAllTagged(const char* tag)
{
    return GameObject::FindGameObjectsWithTag(String::Create(tag).Get());
}

Ref<Transform> StartupTransformOf(GameObject* gameObject)
{
    if (gameObject == nullptr)
        managed::RaiseNullReferenceException("The object is missing.");
    return managed::Cast<Transform>(gameObject->get_transform().Get());
}

Ref<Transform> StartupFirstChild(GameObject* gameObject)
{
    const Ref<Transform> transform = StartupTransformOf(gameObject);
    if (transform->get_childCount() == 0)
        StartupRaiseMissing(std::string("first child under ") + String::ToUTF8(gameObject->get_name().Get()).c_str());
    return transform->GetChild(0);
}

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

Ref<String> StartupPersistentPath(const char* fileName)
{
    return managed::Strings::Concat(VeltoEngine::Application::get_persistentDataPath().Get(), String::Create(fileName).Get());
}

template <class T> Ref<T> StartupRequireComponent(GameObject* gameObject, const char* what)
{
    Ref<T> component = gameObject != nullptr ? gameObject->GetComponent<T>() : Ref<T>();
    if (!component)
        StartupRaiseMissing(what);
    return component;
}
} // namespace

void FrameEditorB::LoadTextTable()
{
    if (!textTable)
        textTable = managed::New<TextTable>();
    if (!textTableAsset)
        managed::RaiseNullReferenceException("The frame editor has no text table asset.");
    FillTextTable(*textTable, textTableAsset->get_text().Get());
}

void FrameEditorB::Start()
{
    // 1. The mode-switch record, the menu buttons, the overlay, the service
    // object.
    modeSwitchRecord = StartupRequireComponent<ModeSwitchRecord>(StartupFindNamed(StartupNames::kModeSwitchRecordObjectName).Get(), "mode-switch record");
    menuButtons = managed::NewArray<Ref<GameObject>>(3);
    for (int32_t b = 0; b < 3; ++b)
        (*menuButtons)[b] = StartupFindNamed(StartupNames::kMenuButtonNames[b]);
    modalOverlay = StartupFindNamed(StartupNames::kModalOverlayName);
    modalOverlay->SetActive(false);
    serviceObject = StartupTransformOf(StartupFindTagged(StartupNames::kMainCameraTag).Get());

    // 2. The app mode and its sound, noted by the sound loader (the sound
    // itself arrives through the loader's load).
    appMode = VeltoEngine::PlayerPrefs::GetInt(String::Create(StartupNames::kAppModeKey).Get(), 0);
    const Ref<String> soundKey = managed::Strings::Concat(StartupDecimal(appMode).Get(), String::Create(FramesTexts::kSoundKeySuffix).Get());
    if (VeltoEngine::PlayerPrefs::HasKey(soundKey.Get()))
        if (Ref<SoundLoader> loader = serviceObject->get_gameObject()->GetComponent<SoundLoader>())
            loader->NoteSoundName(VeltoEngine::PlayerPrefs::GetString(soundKey.Get()).Get());

    // 3. The text table.
    textTable = managed::New<TextTable>();
    LoadTextTable();

    // 4. Flags and the objects hidden at start.
    playStepping = false;
    ghostsEnabled = true;
    messageLabel = StartupFindNamed(StartupNames::kMessageLabelName);
    messageLabel->SetActive(false);
    messageTimerArmed = false;
    busyObject = StartupFindNamed(StartupNames::kBusyObjectName);
    busyObject->SetActive(false);
    sketchModeObject = StartupFindNamed(StartupNames::kSketchModeObjectName);
    sketchModeObject->SetActive(false);
    menuPanelObject = StartupFindNamed(StartupNames::kMenuPanelObjectName);
    menuPanelObject->SetActive(false);
    busy = modalOpen = touchTaken = false;
    scrubLast = scrubFirst = 1;

    // 5. The pivot, the selectables, the selection display, the thumbnails'
    // folder.
    pivot = StartupFindNamed(StartupNames::kFigurePivotName);
    selectablesRoot = StartupFindNamed(StartupNames::kSelectablesRootName);
    selectionHudObject = StartupFindNamed(StartupNames::kSelectionHudObjectName);
    std::error_code ignored;
    std::filesystem::create_directories(String::ToUTF8(StartupPersistentPath(StartupTexts::kThumbnailFolder).Get()).c_str(), ignored);

    // 6. The header objects and the figure.
    headerObjects = StartupFindAllTagged(StartupNames::kHeaderTag);
    updatedSinceStep = false;
    poseDirty = true;
    demoPointer = StartupFindNamed(StartupNames::kDemoPointerName);
    ikComponent = StartupRequireComponent<Posing::BipedIkComponent>(StartupFindTagged(StartupNames::kPosedFigureTag).Get(), "IK component on the posed figure");
    editingPanel = StartupFindNamed(StartupNames::kEditingPanelName);
    playing = false;
    figure = StartupFindNamed(StartupNames::kFigureName);
    const Ref<Transform> root = StartupTransformOf(figure.Get())->Find(String::Create(FrameEditorTexts::kRootPartName).Get());
    if (!root)
        StartupRaiseMissing("root part under the figure");
    figureRoot = root->get_gameObject();
    figureTransforms = figure->GetComponentsInChildren<Transform>();
    figure->SetActive(false);

    // 7. The label, backdrop, blocker, follower and marker.
    frameLabel = StartupFindNamed(StartupNames::kFrameLabelName);
    backdrop = StartupFindNamed(StartupNames::kBackdropName);
    blocker = StartupFindNamed(StartupNames::kBlockerName);
    follower = StartupFindNamed(StartupNames::kFollowerName);
    marker = StartupFindNamed(StartupNames::kMarkerName);
    markerStart = StartupTransformOf(marker.Get())->get_position();

    // 8. The launch counter, stored as 1 when absent.
    const Ref<String> launchKey = String::Create(StartupTexts::kLaunchCounterKey);
    if (VeltoEngine::PlayerPrefs::HasKey(launchKey.Get()))
    {
        launchCounter = VeltoEngine::PlayerPrefs::GetInt(launchKey.Get(), 0);
    }
    else
    {
        VeltoEngine::PlayerPrefs::SetInt(launchKey.Get(), 1);
        launchCounter = 1;
    }

    // 9. The highlight material.
    highlightMaterial = managed::Cast<VeltoEngine::Material>(
        VeltoEngine::Resources::Load(String::Create(StartupTexts::kHighlightMaterialResource).Get(), VeltoEngine::TypeObjectOf<VeltoEngine::Material>().Get())
            .Get());

    // 10. One frame; the label's colour.
    frameCount = currentFrame = 1;
    shrinkActive = 0;
    const Ref<VeltoEngine::UI::Text> labelText = StartupRequireComponent<VeltoEngine::UI::Text>(frameLabel.Get(), "text on the frame label");
    VeltoEngine::Color labelColour = labelText->get_color();
    labelColour.a = StartupTexts::kFrameLabelAlpha;
    labelText->set_color(labelColour);
    poseOffsetMode = true;

    // 11. The onion-skin figures and their labels.
    ghostFigureA = StartupFindNamed(StartupNames::kGhostFigureNames[0]);
    ghostFigureB = StartupFindNamed(StartupNames::kGhostFigureNames[1]);
    ghostFigureC = StartupFindNamed(StartupNames::kGhostFigureNames[2]);
    ghostFigureD = StartupFindNamed(StartupNames::kGhostFigureNames[3]);
    const Ref<String> ghostLabel = String::Create(StartupNames::kGhostLabelName);
    const Ref<Transform> labelBefore = StartupFirstChild(ghostFigureA.Get())->Find(ghostLabel.Get());
    const Ref<Transform> labelAfter = StartupFirstChild(ghostFigureC.Get())->Find(ghostLabel.Get());
    if (!labelBefore || !labelAfter)
        StartupRaiseMissing("onion-skin label");
    ghostLabelBefore = labelBefore->get_gameObject();
    ghostLabelAfter = labelAfter->get_gameObject();

    // 12. The figure shown; its rotated parts, the editing tools, the
    // skeleton.
    figure->SetActive(true);
    rotationParts = StartupFindAllTagged(StartupNames::kRotationPartTag);
    editingGroup = StartupFindAllTagged(StartupNames::kEditingToolTag);
    skeleton = StartupFirstChild(figure.Get())->get_gameObject();

    // 13. The bones, collected with the headers and tools hidden.
    StartupSetAllActive(headerObjects, false);
    SetEditingVisible(false);
    bones = skeleton->GetComponentsInChildren<Transform>();
    StartupSetAllActive(headerObjects, true);
    SetEditingVisible(true);

    // 14. The onion-skin figures' bones.
    ghostBonesA = StartupFirstChild(ghostFigureA.Get())->GetComponentsInChildren<Transform>();
    ghostBonesB = StartupFirstChild(ghostFigureB.Get())->GetComponentsInChildren<Transform>();
    ghostBonesC = StartupFirstChild(ghostFigureC.Get())->GetComponentsInChildren<Transform>();
    ghostBonesD = StartupFirstChild(ghostFigureD.Get())->GetComponentsInChildren<Transform>();

    // 15, 16. The one-shot flags; frames 0 and 1.
    for (int32_t f = 0; f < oneShotFlags->GetLength(); ++f)
        (*oneShotFlags)[f] = false;
    for (int32_t r = 0; r < 2; ++r)
    {
        Ref<FrameSnapshot> record = managed::New<FrameSnapshot>();
        record->edited = true;
        frames->Add(record);
    }
    frameLines->Add(String::Create(""));
    frameLines->Add(String::Create(""));

    // 17. The label's scale, the sketch overlay, the shrink size.
    frameLabelScale = StartupTransformOf(frameLabel.Get())->get_localScale();
    sketchOverlayObject = StartupFindNamed(StartupNames::kSketchOverlayName);
    const int32_t screenWidth = VeltoEngine::Screen::get_width();
    const int32_t screenHeight = VeltoEngine::Screen::get_height();
    shrinkSize = VeltoEngine::Vector2(static_cast<float>(screenWidth), static_cast<float>(screenHeight));
    shrinkPosition.x = 0.0f;

    // 18. The backdrop over the screen, the blocker's collider over it.
    EditorSceneGeometry& geometry = GetEditorService<EditorSceneGeometry>();
    screenCorner = geometry.ScreenToWorldPoint(projectionCamera.Get(),
                                               Vector3(static_cast<float>(screenWidth), static_cast<float>(screenHeight), 0.0f));
    const Vector3 bounds = geometry.RendererBoundsSize(backdrop.Get());
    StartupTransformOf(backdrop.Get())->set_localScale(Vector3(2.0f * screenCorner.x / bounds.x, 2.0f * screenCorner.y / bounds.y, 1.0f));
    const Vector3 scaled = geometry.RendererBoundsSize(backdrop.Get());
    GetEditorService<EditorColliders>().SetBoxSize(blocker.Get(), Vector3(2.0f * scaled.x, 0.2f, 2.0f * scaled.y));
    backdropScale = Vector3(1.0f, 1.0f, 1.0f);

    // 19. The launch flags.
    if (launchCounter == 5 || launchCounter == 6 || launchCounter == 8)
        launchFlagA = true;
    if (launchCounter == 9 || launchCounter == 10 || launchCounter == 12)
    {
        launchFlagB = true;
        StartStoredFrameRestore();
    }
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
    backdrop->SetActive(false);
    blocker->SetActive(false);
    blockerRefreshRunning = false;
    StartStartupDelay();

    // 21. The demonstration count, the menu, the key toggle.
    const Ref<String> demoKey = String::Create(StartupTexts::kDemoRunCountKey);
    if (VeltoEngine::PlayerPrefs::HasKey(demoKey.Get()))
        demoRunCount = VeltoEngine::PlayerPrefs::GetInt(demoKey.Get(), 0);
    menuObject = StartupFindTagged(StartupNames::kMenuTag);
    keyToggleObject = StartupFindNamed(StartupNames::kKeyToggleObjectName);

    // 22. The app mode's export title and pose library.
    appMode = VeltoEngine::PlayerPrefs::GetInt(String::Create(StartupNames::kAppModeKey).Get(), 0);
    if (appMode >= 1 && appMode <= 4)
        exportPrefix = String::Create(StartupTexts::kModeTitles[appMode - 1]);
    const Ref<String> libraryKey = managed::Strings::Concat(String::Create(FramesTexts::kPoseCountPrefix).Get(), StartupDecimal(appMode).Get());
    if (VeltoEngine::PlayerPrefs::HasKey(libraryKey.Get()))
        StartLibraryLoad();
    else
        VeltoEngine::PlayerPrefs::SetInt(libraryKey.Get(), 0);

    // 23, 24. The platform's frame rate; the capture texture.
    VeltoEngine::Application::set_targetFrameRate(-1);
    captureTexture = managed::New<VeltoEngine::Texture2D>();
    captureTexture->ConstructWithFormat(screenWidth * 11 / 20, screenHeight * 17 / 20, VeltoEngine::TextureFormat::RGB24, false);

    // 25. Timelines, popups, panels and the feedback graphics.
    frameTimeline = StartupFindNamed(StartupNames::kFrameTimelineName);
    frameTimelineB = StartupFindNamed(StartupNames::kFrameTimelineBName);
    popupPanels = managed::NewArray<Ref<GameObject>>(4);
    for (int32_t p = 0; p < 4; ++p)
        (*popupPanels)[p] = StartupFindNamed(StartupNames::kPopupNames[p]);
    poseStrip = StartupFindNamed(StartupNames::kPoseStripName);
    libraryPanel = StartupFindNamed(StartupNames::kLibraryPanelName);
    toolGroup = StartupFindAllTagged(StartupNames::kToolGroupTag);
    animatedButtonA = StartupFindNamed(StartupNames::kHandleButtonTName);
    animatedButtonB = StartupFindNamed(StartupNames::kHandleButtonRName);
    feedbackGraphicT = StartupFindNamed(StartupNames::kFeedbackGraphicTName);
    feedbackGraphicR = StartupFindNamed(StartupNames::kFeedbackGraphicRName);
    alternateGraphicT = StartupFindNamed(StartupNames::kAlternateGraphicTName);
    alternateGraphicR = StartupFindNamed(StartupNames::kAlternateGraphicRName);
    coroutineGroup = StartupFindAllTagged(StartupNames::kCoroutineGroupTag);
    feedbackGraphicR->SetActive(false);
    alternateGraphicR->SetActive(false);
    modeDialog = StartupFindNamed(StartupNames::kModeDialogName);
    frameLabelText = labelText;
    escapePanel = StartupFindNamed(StartupNames::kEscapePanelName);

    // 26. Panels hidden; the tool panel as the scene starts it.
    escapePanel->SetActive(false);
    libraryPanel->SetActive(false);
    for (int32_t p = 0; p < 4; ++p)
        (*popupPanels)[p]->SetActive(false);
    if (!toolToggle)
        StartupRaiseMissing("tool toggle");
    toolToggle->get_gameObject()->SetActive(false);
    ToggleToolPanel(initialToolPanel.Get());

    // 27. The start pose into frame 0.
    StoreFrame(0);

    // 28. After a mode switch: the transparent overlay and the app mode's
    // guided sequence.
    if (modeSwitchRecord->pending)
    {
        const Ref<VeltoEngine::UI::Image> overlayImage = StartupRequireComponent<VeltoEngine::UI::Image>(modalOverlay.Get(), "image on the modal overlay");
        VeltoEngine::Color clear = overlayImage->get_color();
        clear.a = 0.0f;
        overlayImage->set_color(clear);
        modalOverlay->SetActive(true);
        if (!pendingSwitchObject)
            StartupRaiseMissing("pending-switch object");
        pendingSwitchObject->SetActive(true);
        if (appMode >= 1 && appMode <= StartupTexts::kGuidedSequenceModes)
            GetEditorService<EditorGuidedSequences>().Begin(sequenceHost.Get(), appMode);
    }
}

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
    GetEditorService<EditorSceneGeometry>().SetFirstMaterialAlpha(marker.Get(), 0.1f);
    follower->SetActive(false);
    marker->SetActive(false);
}

void FrameEditorB::ToggleToolPanel(GameObject* panel)
{
    if (panel == nullptr)
        managed::RaiseNullReferenceException("The tool panel is missing.");
    const Ref<Transform> parentTransform = StartupTransformOf(panel)->get_parent();
    if (!parentTransform)
        StartupRaiseMissing("parent of the tool panel");
    GameObject* parent = parentTransform->get_gameObject().Get();
    EditorAnimatorParameters& animators = GetEditorService<EditorAnimatorParameters>();
    const Ref<String> open = String::Create(StartupTexts::kOpenParameter);
    const Ref<String> highlight = String::Create(StartupTexts::kHighlightParameter);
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
        cleanupRequested = false;
        busyObject->SetActive(true);
        ShowTableMessage(StartupTexts::kCleanupKey);
        if (captureTexture)
            VeltoEngine::Object::DestroyWithoutDelay(captureTexture.Get());
        for (int32_t t = 0; t < thumbnails->GetCount(); ++t)
            VeltoEngine::Object::DestroyWithoutDelay(thumbnails->GetItem(t).Get());
        thumbnails->Clear();
        VeltoEngine::Resources::UnloadUnusedAssets();
        managed::CollectGarbage();
        VeltoEngine::PlayerPrefs::Save();
        StartNamedRoutine(StartupTexts::kCleanupRoutine);
    }

    // 2, 3. The frame label.
    ColourFrameLabel();
    if (playing)
        frameLabelText->set_text(String::Create("").Get());
    else if (!timelinesShown)
        frameLabelText->set_text(StartupDecimal(currentFrame).Get());

    // 4. Keys, first match wins.
    const bool locked = inputLockA || inputLockB;
    if (StartupKeyHeld(kEscapeKey))
    {
        modalOpen = true;
        if (!escapePanel->get_activeSelf())
            ++openPanelCount;
        escapePanel->SetActive(true);
    }
    else if (!locked && VeltoEngine::Input::GetButtonDown(String::Create(StartupNames::kPlayButtonName).Get()))
    {
        GetFrameEditorBCommands().TogglePlayback(*this);
    }
    else if (!locked && StartupKeyDown(kGKey))
    {
        keyToggleObject->SetActive(true);
    }
    else if (!locked && StartupKeyDown(kHKey))
    {
        keyToggleObject->SetActive(false);
    }
    else if (!locked && StartupKeyDown(kZKey) && (StartupKeyHeld(kLeftControlKey) || StartupKeyHeld(kLeftCommandKey) || StartupKeyHeld(kLeftShiftKey)))
    {
        RequestUndo();
    }
    else if (!locked && StartupKeyDown(kZKey))
    {
        GoToPreviousFrame();
    }
    else if (!locked && StartupKeyDown(kXKey))
    {
        GoToNextFrame();
    }

    // 5 to 7. Drag-scrubbing, the pointer flags, the step mark.
    UpdateScrubbing();
    if (releaseFlag)
        pressFlag = releaseFlag = false;
    updatedSinceStep = true;
}

void FrameEditorB::PerFrameChecks()
{
    if (ghostsDirty)
    {
        ghostsDirty = false;
        RefreshOnionSkin();
    }
    if (!pendingImport)
        return;
    pendingImport = false;
    VeltoEngine::Resources::UnloadUnusedAssets();
    const Ref<String> restoreKey = String::Create(StartupTexts::kRestoreFlagKey);
    if (PrefsStore::GetFlag(restoreKey.Get()))
    {
        VeltoEngine::PlayerPrefs::SetInt(restoreKey.Get(), 0);
        ImportProjectFile(StartupPersistentPath(StartupTexts::kRestoreFileName).Get());
    }
    else if (modeSwitchRecord && modeSwitchRecord->openFrame)
    {
        ImportProjectFile(StartupPersistentPath(StartupTexts::kModeSwitchFileName).Get());
    }
}

void FrameEditorB::OnGUI()
{
    EditorTextureDraw& draw = GetEditorService<EditorTextureDraw>();
    draw.SetDepth(1);
    if (guiHidden || overlaySuppressed || exportRunning || shrinkActive != 1)
        return;
    draw.DrawTexture(VeltoEngine::Rect(shrinkPosition.x, shrinkPosition.y, shrinkSize.x, shrinkSize.y), captureTexture.Get());
    ShrinkStep();
}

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
    shrinkPosition = VeltoEngine::Vector2(shrinkTarget.get_x() + shrinkTarget.get_width() * 0.55f, shrinkTarget.get_y() + shrinkTarget.get_height() * 0.55f);
    if (static_cast<float>(VeltoEngine::Screen::get_height()) * 0.05f > shrinkSize.y)
    {
        shrinkActive = 0;
        inputLockA = false;
        savingPose = false;
        if (cleanupAfterShrink)
            cleanupRequested = true;
    }
}

void FrameEditorB::ClearPendingImport()
{
    pendingImport = false;
}

void FrameEditorB::RequestCleanup()
{
    if (inputLockA)
        cleanupAfterShrink = true;
    else
        cleanupRequested = true;
}

} // namespace Frames
