#pragma once

#include <cstdint>

#include "App/Frames/EditorPanelButton.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/FrameEditorSeams.h"
#include "App/Frames/ModeSwitchRecord.h"
#include "App/Posing/Components/BipedIkComponent.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Camera.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UI/InputField.h"
#include "ScriptingApi/UI/Text.h"

namespace Frames
{
namespace delegate_tags
{
struct FrameEditorBFrameChangedHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

using GameObjectArray = managed::Array<managed::Ref<VeltoEngine::GameObject>>;
using TransformArray = managed::Array<managed::Ref<VeltoEngine::Transform>>;
using GameObjectList = managed::Collections::Generic::List<managed::Ref<VeltoEngine::GameObject>>;
using TextureList = managed::Collections::Generic::List<managed::Ref<VeltoEngine::Texture>>;
using SnapshotList = managed::Collections::Generic::List<managed::Ref<FrameSnapshot>>;
using LineList = managed::Collections::Generic::List<managed::Ref<managed::String>>;
using SnapshotArray = managed::Array<managed::Ref<FrameSnapshot>>;
using LineArray = managed::Array<managed::Ref<managed::String>>;
using IntStack = managed::Collections::Generic::Stack<int32_t>;
using SnapshotStack = managed::Collections::Generic::Stack<managed::Ref<FrameSnapshot>>;
using LineStack = managed::Collections::Generic::Stack<managed::Ref<managed::String>>;
// Stacks of System.Array: the cut-off records (SnapshotArray) and their
// lines (LineArray). The runtime makes no typed arrays of array elements.
using SnapshotArrayStack = managed::Collections::Generic::Stack<managed::Ref<managed::ArrayBase>>;
using LineArrayStack = managed::Collections::Generic::Stack<managed::Ref<managed::ArrayBase>>;
using TextTable = managed::Collections::Generic::Dictionary<managed::Ref<managed::String>, managed::Ref<managed::String>>;

// The frame list editor of every scene but the two of the first editor. It
// keeps the animation as FrameSnapshot records, frames[0] the start pose and
// frames[1] to frames[frameCount] the animation's frames, with the same
// frames as text lines beside them (frameLines[i] belongs to frames[i]);
// storing copies the posed figure into a record and its line, applying
// poses the figure from a record. Stepping to another frame raises the
// static FrameChanged event. Main thread only.
class FrameEditorB final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FrameEditorB, VeltoEngine::MonoBehaviour)

public:
    // "Frames.FrameEditorB/FrameChangedHandler", the type of the event's
    // parameterless handlers.
    using FrameChangedHandler = managed::DelegateOf<delegate_tags::FrameEditorBFrameChangedHandlerTag, void()>;

    // The largest frame count.
    static constexpr int32_t kMaxFrames = 999;
    // Items of a frame line's bone section, bones and filler together.
    static constexpr int32_t kBoneItems = FrameSnapshot::kBoneCapacity;

    FrameEditorB();

    // The static event. Add and remove replace the handler list under the
    // class's statics' monitor, from any thread.
    static void add_FrameChanged(FrameChangedHandler* value);
    static void remove_FrameChanged(FrameChangedHandler* value);
    // Calls every handler in the order added; nothing when none is added.
    static void RaiseFrameChanged();
    static int32_t get_MaxFrames();

    // Copies the figure into frames[index] and writes frameLines[index];
    // unedited records after it take its pose, and frame 0 refreshes the
    // timelines.
    void StoreFrame(int32_t index);
    void SaveCurrentFrame();
    // Poses the figure from frames[index]: part rotations and positions,
    // the yaw carried through the pose offset bone, which then applies.
    void ApplyFrame(int32_t index);
    bool IsCurrentFrameEdited();
    void SetCurrentFrameEdited(bool value);
    void SetAnswerFlag();
    // The text-table entry of the key; empty when there is none.
    managed::Ref<managed::String> TableText(const char* key);

    // Navigation.
    void GoToNextFrame();
    void GoToPreviousFrame();
    void StepForward();
    void StepBack();
    void OnTimelineMoved(int32_t frame);
    void JumpToFrame(int32_t frame);
    void SetFrameCountFromField();
    void ResizeToFieldCount();
    void RefreshTimelines();
    void RefreshOnionSkin();
    void PoseOnionFigure(int32_t index, int32_t which);
    void PoseOnionFigureBLogged(int32_t index);
    void ColourFrameLabel();
    void StartLabelPulse();
    // One Update's share of drag-scrubbing (only while scrubbing is set).
    void UpdateScrubbing();

    // Start-up and the per-frame messages (FrameEditorBStartup.cpp). The
    // second per-frame message is LateUpdate.
    void Start();
    void Update();
    void PerFrameChecks();
    void OnGUI();
    void ShrinkStep();
    void LoadTextTable();
    void SetEditingVisible(bool show);
    void ToggleToolPanel(VeltoEngine::GameObject* panel);
    void RequestCleanup();
    void ClearPendingImport();
    void StartStoredFrameRestore();
    void StartLibraryLoad();
    void StartStartupDelay();
    // The project import of a file (FrameEditorBProject.cpp).
    void ImportProjectFile(managed::String* path);
    // Rebuilds the saved-pose strip's entries from thumbnails and lays the
    // strip out.
    void BuildPoseStrip();

    // The saved-pose library of the app mode (FrameEditorBPoseLibrary.cpp):
    // up to kPoseLimit poses (more while a mode switch is pending), five
    // typed preference entries each and a JPG thumbnail file, shown as the
    // entries of the pose strip (kStripEntryWidth units each).
    static constexpr int32_t kPoseLimit = 10;
    static constexpr float kStripEntryWidth = 153.6f;
    managed::Ref<managed::String> PoseCountKey();
    // Key `k` (1 positions, 2 figure rotation, 3 rotations, 4 bone
    // positions, 5 bone rotations) of pose `poseNumber`.
    managed::Ref<managed::String> PoseKey(int32_t k, int32_t poseNumber);
    managed::Ref<managed::String> PoseThumbnailPath(int32_t poseNumber);
    void SavePoseCommand();
    void SavePoseToLibrary();
    // The screen grab's image: the thumbnail of the pose being saved, else
    // PNG text under the launch counter's key.
    void StoreCapturedImage(VeltoEngine::Texture2D* image);
    void OpenNumberPanel(int32_t poseNumber);
    void LoadPoseFromNumberPanel();
    void LoadPoseFromLibrary(int32_t poseNumber);
    void OpenDeletePanel(int32_t index);
    void DeleteSavedPose();
    void DeleteLastSavedPose();
    // The strip's layout: exactly as wide as its entries, scrolling only
    // when that is wider than the view.
    void LayOutPoseStrip();
    // The bool-result callback: a message for true, another for false.
    void OnBoolResult(bool value);
    // The thumbnail capture (FrameEditorThumbnails.cpp): the starter and
    // the screen grab of a width by height screen.
    void StartThumbnailCapture();
    void StartScreenGrab(int32_t width, int32_t height);
    managed::Ref<managed::IEnumerator> ThumbnailCaptureRoutine();
    managed::Ref<managed::IEnumerator> ScreenGrabRoutine(int32_t width, int32_t height);

    // Undo (FrameEditorBUndo.cpp): the request, the actions the undo history
    // runs, and the push of an action onto it.
    void RequestUndo();
    void UndoNextStep();
    void UndoAddFrame();
    void UndoPreviousStep();
    void UndoJump();
    void UndoCountChange();
    void UndoPoseChange();
    void UndoDeleteFrame();
    void PushUndoAction(FrameUndoAction action);
    void ResetCurrentPose(bool confirmed);
    // Project files, the project reset, the mode switch and the project
    // dialog's commands (FrameEditorBProject.cpp, FrameEditorBReset.cpp).
    // An import reads the whole text first and changes nothing when it
    // refuses it (logged with the line).
    void ExportProject(managed::String* path);
    // An export that failed: no leave or mode switch follows, the modal
    // flags clear and the message shows.
    void SaveFailed(managed::String* message);
    void ImportProjectText(managed::String* content);
    void ResetProject(bool confirmed);
    void OpenModeSwitch(int32_t choice);
    void LoadPendingModeScene();
    // Loads the scene through the editors' scene loader; when the engine
    // refuses it (a scene the build lacks), gives the user the editor back
    // and answers false: the busy object, the mode-switch panel and the modal
    // flags go, the switch is off, the app mode is the editor's again, the
    // capture texture and the library's thumbnails the cleanup let go of are
    // back, and the message names the scene.
    bool LoadSceneOrStay(managed::String* scene);
    void OpenRequestedFrame();
    void ToggleProjectList();
    void OpenSaveDialog(VeltoEngine::GameObject* panel);
    void SaveAndLeave();
    void HandFramesToReceiver();
    // The guided demonstration, started and stopped by its name, its flag
    // flash and the skip command (GuidedDemo.cpp).
    managed::Ref<managed::IEnumerator> GuidedDemo();
    managed::Ref<managed::IEnumerator> FlagFlashRoutine(int32_t index);
    managed::Ref<VeltoEngine::Coroutine> StartFlagFlash(int32_t index);
    void SkipGuidedDemo();
    // The service object's game object; null-reference failure when absent.
    VeltoEngine::GameObject* ServiceGameObject();

    // Panels, messages and commands (FrameEditorBPanels.cpp).
    void ShowMessage(managed::String* text);
    void ShowTableMessage(const char* key);
    void UpdateBlocker();
    void ClosePopup();
    // modalOpen and touchTaken, and the modal overlay and side panel shown
    // or hidden with them.
    void SetModalFlags(bool on);
    void ToggleModalPanel(VeltoEngine::GameObject* panel);
    void ClosePanelObject(VeltoEngine::GameObject* panel);
    void SetFeedbackAlpha(char16_t code, float alpha);
    // The commands' common guard: while playing it stops playback, while a
    // popup is open it closes it; true when the command stops there.
    bool StopsAtCommonGuard();
    // The single-touch checks after the guard: false while the escape panel
    // shows, a touch is taken or not exactly one finger is down; otherwise
    // takes the touch.
    bool TakesSingleTouch();
    void OpenPanelOnTouch(VeltoEngine::GameObject* panel);
    void TogglePanelOnTouch(VeltoEngine::GameObject* panel);
    void TogglePopupA();
    // The frame-count message, the timelines redrawn and the frame label
    // showing the frame count.
    void ShowFrameCountMessage();
    // The frame label showing the frame count - 1.
    void ShowFrameNumber();
    // The frame strip's touch: with exactly one touch and the blocking panel
    // down (either skipped while a tour is pending), confirms the strip's
    // panel button with choice 0.
    void OnTouchStrip();
    // The number panel's touch: with exactly one touch and the blocking
    // panel down, closes the number panel.
    void OnTouchPanel();
    void TogglePopupB();
    void ToggleSidePanel();
    void CloseSidePanel();
    void ToggleToolAnimatorPanel();
    void CloseToolPanelOnTouch();
    void ToggleMenuButton(VeltoEngine::GameObject* button);
    void RestoreCameraView();
    void ToggleCameraControl();
    void CameraLockButton(VeltoEngine::GameObject* button);
    void ToggleOnionSkin(VeltoEngine::GameObject* button);
    void SelectHandleSetT();
    void SelectHandleSetR();
    void ApplyHandleSets();
    void ToggleMusic(VeltoEngine::GameObject* button);
    void ToggleSketchMode(VeltoEngine::GameObject* button);
    void ToggleSketchModeLight(VeltoEngine::GameObject* button);
    void SetToggleValue(bool value);
    void PointerPressed();
    void PointerReleased();
    void OpenWebsiteLink();
    void OpenHelpLink();
    void OpenUrlNative(managed::String* address);
    void HideHelpOverlay();
    void RestoreFollowerPart();
    void EmptyCallback();

    // The small coroutines (FrameEditorBCoroutines.cpp) and their starters.
    managed::Ref<managed::IEnumerator> LabelPulseRoutine();
    managed::Ref<managed::IEnumerator> ApplyLoadedPoseRoutine();
    managed::Ref<managed::IEnumerator> StartupDelayRoutine();
    managed::Ref<managed::IEnumerator> MessageHideRoutine();
    managed::Ref<managed::IEnumerator> LimitWarningRoutine();
    managed::Ref<managed::IEnumerator> BlockerRefreshRoutine();
    managed::Ref<managed::IEnumerator> DelayedSceneLoadRoutine();
    managed::Ref<managed::IEnumerator> StoredFrameRestoreRoutine();
    managed::Ref<managed::IEnumerator> LibraryLoadRoutine();
    // The 0.4 s pause: its creator is static and binds no editor; the
    // instance routine hands it out so that it can be started by name.
    static managed::Ref<managed::IEnumerator> StaticPauseRoutine();
    managed::Ref<managed::IEnumerator> StaticPauseByName();
    void StartStaticCoroutine();
    void StartApplyLoadedPose();
    void StartLimitWarning();
    void StartBlockerRefresh();
    void RequestBlockerRefresh();
    void StartDelayedSceneLoad();

    // Frame insert and delete (FrameEditorInsertDelete.cpp).
    managed::Ref<managed::IEnumerator> InsertFrameRoutine(int32_t i);
    managed::Ref<managed::IEnumerator> DeleteFrameRoutine(int32_t i);
    managed::Ref<managed::IEnumerator> RemoveEntryRoutine(int32_t i);
    void StartInsertFrame(int32_t i);
    void StartDeleteFrame(int32_t i);
    managed::Ref<VeltoEngine::Coroutine> StartRemoveEntry(int32_t i);

    // Playback, recording, export and the frame commands
    // (FrameEditorBPlayback.cpp). Every command first stops a running
    // playback (or export or recording) or closes an open popup.
    void TogglePlayback();
    void PlayCommand();
    // Unless playing, a popup is open or the editor is busy: marks the
    // editor busy and starts a looping playback, which holds the busy mark
    // until it ends.
    void BeginPlayback();
    void RecordCommand();
    // Ends playback, export or recording: the stop text, the sound, the
    // play buttons, the editing tools, the layers, the menu panel, the
    // platform frame rate, and the undo jump back to where a playback
    // started (only a playback pushed that frame).
    void StopPlayback();
    void ExportImagesCommand();
    void DeleteFrameCommand();
    void InsertFrameCommand();
    void OpenFilePicker(managed::String* kind);
    void PickFile();
    // The picked file goes to the project import.
    void OnFilePicked(managed::String* path);
    // Run by Update once per frame: starts the frame stepper of a new
    // playback.
    void PlaybackStepperHook();
    // The finished video's path: logged and kept in recordedVideoPath.
    void OnRecordingFinished(managed::String* path);
    // The playback, export and record coroutines (FramePlaybackRoutines.cpp,
    // FrameExportRoutine.cpp, FrameRecordRoutine.cpp) and their starters.
    managed::Ref<managed::IEnumerator> PlayToggleRoutine();
    managed::Ref<managed::IEnumerator> FrameStepperRoutine();
    managed::Ref<managed::IEnumerator> ImageExportRoutine();
    managed::Ref<managed::IEnumerator> RecordRoutine();
    void StartPlayToggle();
    void StartFrameStepper();
    void StartRecordCoroutine();
    void StartImageExport();

    // The names StoreFrame and ApplyFrame treat apart among the parts.
    static managed::Ref<managed::String> RootPartName();
    static managed::Ref<managed::String> YawPartName();
    static managed::Ref<managed::String> MarkerPartName();
    static managed::Ref<managed::String> LateRotatedPartNameA();
    static managed::Ref<managed::String> LateRotatedPartNameB();

    managed::Ref<managed::String> pickerKind;
    bool playStepping = false;
    int32_t playFrame = 0;
    managed::Ref<VeltoEngine::GameObject> selectionHudObject;
    managed::Ref<VeltoEngine::GameObject> escapePanel;
    bool answerFlag = false;
    managed::Ref<GameObjectArray> coroutineGroup;
    managed::Ref<VeltoEngine::GameObject> ghostLabelBefore;
    managed::Ref<VeltoEngine::GameObject> ghostLabelAfter;
    managed::Ref<VeltoEngine::GameObject> limitWarning;
    managed::Ref<VeltoEngine::UI::Text> frameLabelText;
    managed::Ref<VeltoEngine::GameObject> feedbackGraphicT;
    managed::Ref<VeltoEngine::GameObject> feedbackGraphicR;
    managed::Ref<VeltoEngine::GameObject> alternateGraphicT;
    managed::Ref<VeltoEngine::GameObject> alternateGraphicR;
    managed::Ref<VeltoEngine::GameObject> modeDialog;
    managed::Ref<VeltoEngine::GameObject> animatedButtonA;
    managed::Ref<VeltoEngine::GameObject> animatedButtonB;
    int32_t openPanelCount = 0;
    managed::Ref<GameObjectList> poseStripEntries;
    managed::Ref<GameObjectArray> toolGroup;
    managed::Ref<VeltoEngine::GameObject> poseStripTemplate;
    managed::Ref<GameObjectArray> popupPanels;
    managed::Ref<VeltoEngine::GameObject> toolAnimatorObject;
    managed::Ref<VeltoEngine::Behaviour> playButton;
    managed::Ref<VeltoEngine::Behaviour> menuPlayButton;
    managed::Ref<VeltoEngine::Component> toolToggle;
    int32_t maxFrames = 999;
    int32_t scrubLast = 0;
    int32_t scrubFirst = 0;
    managed::Ref<GameObjectArray> partButtonsA;
    managed::Ref<GameObjectArray> partButtonsB;
    bool inputLockA = false;
    bool inputLockB = false;
    managed::Ref<GameObjectArray> coroutineObjects;
    int32_t frameCount = 0;
    int32_t currentFrame = 0;
    managed::Ref<TransformArray> figureTransforms;
    managed::Ref<GameObjectArray> headerObjects;
    bool updatedSinceStep = false;
    bool poseDirty = true;
    bool timelinesShown = false;
    VeltoEngine::Vector3 savedPartPosition{0.0f, 0.0f, 0.0f};
    bool cleanupRequested = false;
    bool overlaySuppressed = true;
    bool switchAfterExport = false;
    managed::Ref<VeltoEngine::GameObject> backdrop;
    managed::Ref<VeltoEngine::GameObject> figureRoot;
    managed::Ref<VeltoEngine::GameObject> demoTarget;
    managed::Ref<VeltoEngine::GameObject> follower;
    managed::Ref<VeltoEngine::GameObject> marker;
    managed::Ref<VeltoEngine::GameObject> editingPanel;
    bool playing = false;
    managed::Ref<GameObjectArray> editingGroup;
    managed::Ref<SnapshotList> frames;
    managed::Ref<LineList> frameLines;
    managed::Ref<VeltoEngine::GameObject> figure;
    managed::Ref<VeltoEngine::GameObject> skeleton;
    managed::Ref<VeltoEngine::UI::InputField> frameCountField;
    managed::Ref<VeltoEngine::GameObject> frameLabel;
    VeltoEngine::Vector3 frameLabelScale{0.0f, 0.0f, 0.0f};
    managed::Ref<Posing::BipedIkComponent> ikComponent;
    managed::Ref<GameObjectArray> positionParts;
    managed::Ref<GameObjectArray> rotationParts;
    managed::Ref<VeltoEngine::Texture> defaultThumbnail;
    int32_t launchCounter = 0;
    managed::Ref<VeltoEngine::GameObject> frameListReceiver;
    VeltoEngine::Vector2 shrinkSize{0.0f, 0.0f};
    VeltoEngine::Vector2 shrinkPosition{0.0f, 0.0f};
    int32_t shrinkActive = 0;
    VeltoEngine::Rect shrinkTarget{0.0f, 0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector2 pointerRestA{0.0f, 0.0f};
    VeltoEngine::Vector2 pointerRestB{0.0f, 0.0f};
    managed::Ref<VeltoEngine::GameObject> busyObject;
    managed::Ref<VeltoEngine::GameObject> sketchModeObject;
    managed::Ref<VeltoEngine::GameObject> menuPanelObject;
    managed::Ref<VeltoEngine::GameObject> messageLabel;
    bool messageTimerArmed = false;
    float messageShownAt = 0;
    bool poseOffsetMode = false;
    bool launchFlagA = false;
    bool launchFlagB = false;
    bool demoRunning = false;
    managed::Ref<VeltoEngine::Material> highlightMaterial;
    managed::Ref<managed::Array<bool>> oneShotFlags;
    managed::Ref<VeltoEngine::GameObject> demoPointer;
    float demoTimer = 0;
    VeltoEngine::Vector3 backdropScale{0.0f, 0.0f, 0.0f};
    VeltoEngine::Vector3 screenCorner{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Camera> projectionCamera;
    bool captureRunning = false;
    managed::Ref<VeltoEngine::Texture2D> captureTexture;
    managed::Ref<TransformArray> bones;
    managed::Ref<TransformArray> legacyBones;
    managed::Ref<TransformArray> ghostBonesA;
    managed::Ref<TransformArray> ghostBonesB;
    managed::Ref<TransformArray> ghostBonesC;
    managed::Ref<TransformArray> ghostBonesD;
    managed::Ref<VeltoEngine::GameObject> blocker;
    bool popupOpen = false;
    managed::Ref<VeltoEngine::GameObject> ghostFigureA;
    managed::Ref<VeltoEngine::GameObject> ghostFigureB;
    managed::Ref<VeltoEngine::GameObject> ghostFigureC;
    managed::Ref<VeltoEngine::GameObject> ghostFigureD;
    bool toggleValue = false;
    bool guiHidden = false;
    bool pressFlag = false;
    bool releaseFlag = false;
    bool blockerRefreshRunning = false;
    managed::Ref<VeltoEngine::GameObject> sketchOverlayObject;
    int32_t demoRunCount = 0;
    managed::Ref<managed::String> exportPrefix;
    int32_t exportFrameRate = 12;
    int32_t exportSizeMultiplier = 1;
    managed::Ref<managed::String> exportFolderName;
    bool exportRunning = false;
    int32_t exportFrameCounter = 0;
    bool sketchMode = false;
    bool playOnce = false;
    VeltoEngine::Vector3 scrubStart{0.0f, 0.0f, 0.0f};
    bool scrubbing = false;
    managed::Ref<VeltoEngine::GameObject> menuObject;
    managed::Ref<VeltoEngine::GameObject> keyToggleObject;
    int32_t appMode = 0;
    int32_t libraryCount = 0;
    bool savingPose = false;
    bool sidePanelOpen = false;
    managed::Ref<TextureList> thumbnails;
    bool cleanupAfterShrink = false;
    bool cameraLocked = false;
    bool ghostsDirty = false;
    VeltoEngine::Vector3 markerStart{0.0f, 0.0f, 0.0f};
    managed::Ref<VeltoEngine::Component> serviceObject;
    bool undoing = false;
    managed::Ref<IntStack> nextFrameUndoStack;
    managed::Ref<IntStack> previousFrameUndoStack;
    managed::Ref<SnapshotStack> snapshotStackA;
    // The lines of the records on snapshotStackA.
    managed::Ref<LineStack> snapshotStackB;
    managed::Ref<SnapshotStack> poseUndoStack;
    managed::Ref<IntStack> countUndoStack;
    managed::Ref<IntStack> intStackA;
    managed::Ref<IntStack> intStackB;
    managed::Ref<IntStack> intStackC;
    managed::Ref<SnapshotArrayStack> removedFramesStack;
    managed::Ref<LineArrayStack> removedLinesStack;
    managed::Ref<IntStack> jumpUndoStack;
    int32_t scrubStartFrame = 1;
    managed::Ref<VeltoEngine::GameObject> frameTimeline;
    managed::Ref<VeltoEngine::GameObject> frameTimelineB;
    managed::Ref<GameObjectArray> resetTargets;
    managed::Ref<VeltoEngine::GameObject> pivot;
    managed::Ref<VeltoEngine::GameObject> resetTargetB;
    managed::Ref<VeltoEngine::GameObject> captureHideObject;
    bool handlesRActive = false;
    bool handlesTActive = true;
    managed::Ref<VeltoEngine::GameObject> libraryPanel;
    managed::Ref<VeltoEngine::GameObject> poseStrip;
    managed::Ref<VeltoEngine::GameObject> selectablesRoot;
    bool modalOpen = false;
    bool touchTaken = false;
    bool busy = false;
    bool ghostsEnabled = false;
    managed::Ref<TextTable> textTable;
    managed::Ref<VeltoEngine::Component> helpOverlay;
    managed::Ref<VeltoEngine::TextAsset> textTableAsset;
    managed::Ref<VeltoEngine::GameObject> initialToolPanel;
    managed::Ref<VeltoEngine::GameObject> modalOverlay;
    managed::Ref<GameObjectArray> menuButtons;
    managed::Ref<VeltoEngine::GameObject> pendingSwitchObject;
    int32_t modeSwitchChoice = 0;
    managed::Ref<ModeSwitchRecord> modeSwitchRecord;
    managed::Ref<VeltoEngine::GameObject> requestedFramePanel;
    managed::Ref<VeltoEngine::GameObject> sequenceHost;
    managed::Ref<VeltoEngine::UI::Text> cameraToggleLabel;
    managed::Ref<VeltoEngine::GameObject> modeSwitchPanel;
    managed::Ref<VeltoEngine::GameObject> sidePanel;
    managed::Ref<VeltoEngine::GameObject> numberPanel;
    managed::Ref<VeltoEngine::GameObject> libraryFullPanel;
    managed::Ref<VeltoEngine::GameObject> deletePanel;
    managed::Ref<VeltoEngine::GameObject> recordIndicator;
    bool pendingImport = false;
    bool playStepperStarted = false;
    // Counts the playbacks handed to a stepper; a stepper ends once it is
    // not the current one's.
    int32_t playbackNumber = 0;
    managed::Ref<VeltoEngine::WaitForSeconds> wait100ms;
    // Set when a playback pushed its start frame onto jumpUndoStack; the
    // stop's undo bookkeeping is for such a playback only.
    bool startFramePushed = false;
    // The playback BeginPlayback started, whose end clears busy (0: none).
    int32_t busyPlayback = 0;
    // The frame strip's panel button (scene).
    managed::Ref<EditorPanelButton> stripPanelButton;
    managed::Ref<managed::String> recordedVideoPath;

private:
    // The commands' shared guard: an open popup is closed, a running
    // playback stopped, and while busy or modal nothing happens; true when
    // the command stops there.
    bool StopsAtCommandGuard();
    // Before leaving currentFrame: partPositions[2] into savedPartPosition,
    // the frame stored when needed, updatedSinceStep cleared.
    void LeaveCurrentFrame();
    // Whether the frame being left is stored (the pose changed, it is the
    // last frame, or it is not marked edited).
    bool ShouldStoreLeftFrame();
    managed::Ref<Posing::PoseOffsetBone> GetPoseOffsetBone();
    // The delete coroutine's refresh of the two timelines.
    void RefreshTimelinesAfterDelete();
    void StartNamedRoutine(const char* name);
};

// The class's statics: the event's handler list.
class FrameEditorBStatics final : public managed::Object
{
    MANAGED_CLASS(FrameEditorBStatics, managed::Object)

public:
    managed::Ref<FrameEditorB::FrameChangedHandler> frameChanged;
    int32_t maxFrames = FrameEditorB::kMaxFrames;
};

template <class R, class... A, class Builder> void delegate_tags::FrameEditorBFrameChangedHandlerTag::Describe(Builder& d)
{
    d.Name("Frames", "FrameChangedHandler", "VeltoApp.dll").template NestedIn<FrameEditorB>();
}
} // namespace Frames
