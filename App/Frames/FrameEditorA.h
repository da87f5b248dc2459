#pragma once

#include <cstdint>

#include "App/Frames/FrameNavigationServices.h"
#include "App/Frames/FrameSnapshot.h"
#include "App/Frames/ModeSwitchRecord.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Enumerator.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/Core/Transform.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/UI/InputField.h"

namespace Posing
{
class IkComponentRoot;
}

namespace Frames
{
class FrameEditorA;
class FrameEditorAGhost;
class FrameEditorLink;
namespace delegate_tags
{
struct FrameChangedHandlerTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

// The frame list editor of the first editor's scenes: the animation as a
// list of snapshots (entry 0 the figure's start pose, frames numbered from
// 1) with a parallel list of per-frame texts, stepping and jumping between
// frames, the per-frame key-frame mark, the feedback graphics the part
// controllers drive and the message label. Main thread only; entries are
// serialised by the busy and modal flags, not by locks.
class FrameEditorA final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(FrameEditorA, VeltoEngine::MonoBehaviour)

public:
    using FrameChangedHandler = managed::DelegateOf<delegate_tags::FrameChangedHandlerTag, void()>;
    using SnapshotList = managed::Collections::Generic::List<managed::Ref<FrameSnapshot>>;
    using TextList = managed::Collections::Generic::List<managed::Ref<managed::String>>;
    using TextTable = managed::Collections::Generic::Dictionary<managed::Ref<managed::String>, managed::Ref<managed::String>>;
    using FrameNumberStack = managed::Collections::Generic::Stack<int32_t>;
    using SnapshotStack = managed::Collections::Generic::Stack<managed::Ref<FrameSnapshot>>;
    using TextStack = managed::Collections::Generic::Stack<managed::Ref<managed::String>>;

    // The upper bound of the frame count of every new editor.
    static constexpr int32_t kFrameLimit = 999;

    FrameEditorA();

    // The static frame-changed event, raised before a step to the next
    // frame. Combined and removed under a lock, from any thread; a value of
    // another delegate class in it is an invalid cast.
    static void add_FrameChanged(FrameChangedHandler* value);
    static void remove_FrameChanged(FrameChangedHandler* value);
    static managed::Ref<FrameChangedHandler> GetFrameChanged();
    static int32_t get_FrameLimit();
    // Whether the active scene is one of the two this editor serves (the
    // others have the second editor).
    static bool IsActiveSceneFirstEditors();

    // The guard every button entry starts with: while playing, the entry
    // stops playback (true) instead of doing its work.
    bool StopPlaybackInstead();

    // The "next frame" and "previous frame" entries of the buttons and keys.
    void GoToNextFrame();
    void GoToPreviousFrame();
    // The steps themselves, also run by playback, undo and scrubbing.
    void StepForward();
    void StepBackward();
    // A jump to `frame` (1 .. frameCount, unchecked) from a timeline.
    void OnTimelineMoved(int32_t frame);

    void SaveCurrentFrame();
    // Through the editor's hooks, whose answers are the three below.
    void CaptureFrame(int32_t frame);
    void ApplyFrame(int32_t index, bool skipExtraRotations);
    void SetHandlesVisible(bool visible);
    void StopPlayback();

    // The figure's pose into entry `index` of the frame list (0 the start
    // pose) with the frame's text, carried on into the unedited frames that
    // follow it.
    void CaptureFigure(int32_t index);
    // Entry `index` of the frame list onto the figure: the root, the rotated
    // and positioned parts, then (unless skipped) the bones' rotations.
    void PoseFigure(int32_t index, bool skipBoneRotations);
    // The part handles, the handle root, the root handle and the free part.
    void ShowHandles(bool visible);
    // Hides the ghosts, then shows the previous frame in slot 0 and the next
    // one in slot 2 while ghosts are enabled.
    void ShowNeighbourGhosts();
    // Ghost `slot` (0 to 2; any other value the fourth) posed as frame
    // `index`.
    void PlaceGhost(int32_t index, int32_t slot);
    void ShowGhostOfFrame(int32_t index);
    // One update of the IK components' solvers, in order.
    void UpdateIkSolvers();

    // The pose library of the app mode: up to kPoseLimit poses, five typed
    // arrays each in the preference store, with a JPG thumbnail file.
    static constexpr int32_t kPoseLimit = 10;
    managed::Ref<managed::String> PoseCountKey();
    // Key `k` (1 to 5) of pose `pose`.
    managed::Ref<managed::String> PoseKey(int32_t k, int32_t pose);
    managed::Ref<managed::String> PoseThumbnailPath(int32_t pose);
    void OnSavePose();
    void SavePoseToLibrary();
    void LoadPoseFromLibrary(int32_t pose);
    // Deletes the pose whose 0-based index the delete panel's label shows.
    void DeleteLibraryPose();
    // Stores a screen capture: the thumbnail of the pose being saved, else
    // PNG text under the start-state value.
    void SaveCapturedImage(VeltoEngine::Texture2D* texture);
    // The capture preview's rectangle set to the whole screen and shown.
    void ShowCapturePreview();
    // One step of the preview shrinking toward its target.
    void ShrinkPreview();
    // The thumbnails of the stored poses, a placeholder for each file that
    // is missing or does not decode.
    void LoadPoseThumbnails();
    managed::Ref<managed::IEnumerator> LoadThumbnailsRoutine();
    managed::Ref<managed::IEnumerator> ApplyLoadedPoseRoutine();
    // The thumbnail capture and the stored-frame restore
    // (FrameEditorThumbnails.cpp), the second editor's copies on this
    // editor's members; the hooks' StartThumbnailCapture and
    // RestoreStoredAnimation start them.
    void StartThumbnailCapture();
    void StartScreenGrab(int32_t width, int32_t height);
    managed::Ref<managed::IEnumerator> ThumbnailCaptureRoutine();
    managed::Ref<managed::IEnumerator> ScreenGrabRoutine(int32_t width, int32_t height);
    managed::Ref<managed::IEnumerator> StoredFrameRestoreRoutine();
    // Set from the capture texture's creation until the interface shows
    // again. Scene-configured: the follower and the object hidden while the
    // screen is grabbed (none: nothing is hidden there).
    bool captureRunning = false;
    managed::Ref<VeltoEngine::GameObject> follower;
    managed::Ref<VeltoEngine::GameObject> captureHideObject;
    // The rotary dial's jump (FrameEditorHandlers.cpp): the second editor's
    // JumpToFrame on this editor's members.
    void JumpToFrame(int32_t frame);

    // Project files: the animation written to a file (replacing it) and
    // read back, or read from a text shipped with the app (reference yaws
    // turned by 270 degrees); then the editor is put at the opened frame.
    void SaveProjectFile(managed::String* path);
    void LoadProjectFile(managed::String* path);
    void LoadProjectText(managed::String* text);
    void FinishProjectLoad();

    // Ignored while the animation has a single frame.
    void SetCurrentFrameEdited(bool value);
    bool IsCurrentFrameEdited();

    // 'B' both feedback graphics, 'T' the first, 'R' the second; white with
    // the alpha. Any other code changes nothing.
    void SetFeedbackAlpha(char16_t code, float alpha);

    // The text on the message label, hidden one second after the last
    // message.
    void ShowMessage(managed::String* text);
    // The text-table message under `key`; a missing key shows nothing.
    void ShowTableMessage(const char* key, managed::String* suffix = nullptr);
    managed::Ref<managed::IEnumerator> HideMessageLater();
    // The text table from the editor's text resource.
    void LoadTextTable();
    // The table from resource text: "key:text" lines.
    void FillTextTable(managed::String* source);

    managed::Ref<managed::IEnumerator> PulseFrameLabel();
    managed::Ref<managed::IEnumerator> ShowMaxReachedPopup();

    // Frame insert and delete (FrameEditorInsertDelete.cpp): a copy of
    // frame i put after it, frame i removed, and the undo actions that run
    // them the other way.
    managed::Ref<managed::IEnumerator> InsertFrameRoutine(int32_t i);
    managed::Ref<managed::IEnumerator> DeleteFrameRoutine(int32_t i);
    managed::Ref<managed::IEnumerator> RemoveEntryRoutine(int32_t i);
    void StartInsertFrame(int32_t i);
    void StartDeleteFrame(int32_t i);
    managed::Ref<VeltoEngine::Coroutine> StartRemoveEntry(int32_t i);
    void UndoAddFrame();
    void UndoDeleteFrame();
    // The small coroutines only scenes start by name: the 0.4 s hold of
    // pauseHold and the plain 0.1 s wait, the blocker refresh, the delayed
    // scene load.
    managed::Ref<managed::IEnumerator> ShortPauseRoutine();
    managed::Ref<managed::IEnumerator> PlainWaitRoutine();
    managed::Ref<managed::IEnumerator> BlockerRefreshRoutine();
    managed::Ref<managed::IEnumerator> DelayedSceneLoadRoutine();
    // The blocker shown exactly while a panel is open.
    void UpdateBlocker();
    // Frame numbers before deleted frames, the deleted records and their
    // texts; the one-shot flags of the coroutines (16 while a delete runs,
    // 19 while an insert runs); set for the short pause's 0.4 s; the blocker
    // refresh's running flag, the blocker and the mode-switch record.
    managed::Ref<FrameNumberStack> deletedFrames;
    managed::Ref<SnapshotStack> deletedSnapshots;
    managed::Ref<TextStack> deletedTexts;
    managed::Ref<managed::Array<bool>> oneShotFlags;
    bool pauseHold = false;
    bool blockerRefreshRunning = false;
    managed::Ref<VeltoEngine::GameObject> blocker;
    managed::Ref<ModeSwitchRecord> modeSwitchRecord;

    // The animation.
    managed::Ref<SnapshotList> frames;
    managed::Ref<TextList> frameTexts;
    int32_t currentFrame = 1;
    int32_t frameCount = 1;
    int32_t maxFrames = kFrameLimit;
    int32_t rangeStart = 1;
    int32_t rangeEnd = 1;

    // Flags that serialise the user's actions.
    bool isPlaying = false;
    bool isBusy = false;
    bool isModal = false;
    int32_t openPanelCount = 0;
    bool captureOnLeave = true;
    bool updatedSinceStep = false;
    bool frameAppended = false;
    VeltoEngine::Vector3 anchorCache{0.0f, 0.0f, 0.0f};
    bool ghostsDirty = false;
    bool replayingUndo = false;
    // Set while the project-name entry is open: shortcuts and undo wait.
    bool textEntryOpen = false;
    bool scrubMode = false;

    // Frame numbers of the appended frames, for undoing them.
    managed::Ref<FrameNumberStack> addedFrames;
    // The figure's positioned parts; entry 2 is its anchor part.
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::Transform>>> positionedParts;

    // Scene objects found at start-up.
    managed::Ref<VeltoEngine::GameObject> feedbackGraphicA;
    managed::Ref<VeltoEngine::GameObject> feedbackGraphicB;
    managed::Ref<VeltoEngine::GameObject> messageLabel;
    managed::Ref<VeltoEngine::GameObject> frameLabel;
    managed::Ref<VeltoEngine::GameObject> maxReachedPopup;
    // The frame-number label's scale as start-up found it.
    VeltoEngine::Vector3 frameLabelScale{1.0f, 1.0f, 1.0f};

    managed::Ref<TextTable> textTable;
    bool messageTimerActive = false;
    float messageShownAt = 0.0f;

    // The figure as start-up finds it: parts whose local rotations a frame
    // stores, its bones in hierarchy order, the root handle, the free part,
    // the object whose local rotation is the figure's orientation, the part
    // handles with their root, and the IK components the late update drives.
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::Transform>>> rotatedParts;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::Transform>>> bones;
    managed::Ref<VeltoEngine::GameObject> rootHandle;
    managed::Ref<VeltoEngine::GameObject> freePart;
    managed::Ref<VeltoEngine::Transform> rootOrientation;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> handles;
    managed::Ref<VeltoEngine::GameObject> handleRoot;
    managed::Ref<managed::Array<managed::Ref<Posing::IkComponentRoot>>> ikComponents;
    // The four ghost figures (slots 0 to 3) and whether the neighbours are
    // shown.
    managed::Ref<managed::Array<managed::Ref<FrameEditorAGhost>>> ghosts;
    bool ghostsEnabled = true;

    // The pose library's state; the app mode and start-state value come from
    // the preference store at start-up.
    int32_t appMode = 1;
    int32_t startState = 1;
    int32_t poseCount = 0;
    managed::Ref<managed::Collections::Generic::List<managed::Ref<VeltoEngine::Texture2D>>> poseThumbnails;
    managed::Ref<VeltoEngine::Texture2D> placeholderThumbnail;
    managed::Ref<managed::Collections::Generic::Stack<managed::Ref<FrameSnapshot>>> poseUndoCopies;
    bool savingPose = false;
    managed::Ref<VeltoEngine::Texture2D> captureTexture;
    bool previewVisible = false;
    VeltoEngine::Rect previewRect;
    VeltoEngine::Rect previewTarget;
    // Set while a screen capture runs: the keyboard shortcuts wait.
    bool captureBlocksKeys = false;
    // A leave asked for during a capture happens once the preview is gone.
    bool leaveRequested = false;
    bool leavePending = false;
    managed::Ref<VeltoEngine::GameObject> quitQuestion;
    managed::Ref<VeltoEngine::GameObject> dimBackground;
    managed::Ref<VeltoEngine::GameObject> libraryFullPanel;
    managed::Ref<VeltoEngine::GameObject> deletePanelLabel;
    // The link that marks the current frame edited when a library pose is
    // loaded into it, keeping the old mark for the load's undo.
    managed::Ref<FrameEditorLink> editorLink;

    // Start-up, the per-frame update and the undo entries
    // (FrameEditorAStartup.cpp, FrameEditorAUndo.cpp).
    void Start();
    void Update();
    void UndoNext();
    void UndoPrevious();
    void UndoJump();
    void UndoPoseChange();
    void UndoFrameCountChange();
    // One undo entry of the kind onto the scene's undo history (the data is
    // on the editor's stacks already).
    void PushUndoEntry(FrameStepUndo kind);
    // The undo button and the Shift/Control/Command+Z keys.
    void RequestUndo();
    // The deferred unload and the automatic load of the late update.
    void RunDeferredUnload();
    void CancelDeferredUnload();

    // Panels, toggles and the mode switch (FrameEditorAPanels.cpp).
    void RefreshPanelBlocker();
    void SetSideObjects(bool value);
    void LoadPendingModeScene();
    void RequestLeave();
    void HideHelpOverlay();
    void RefreshTimelines();
    void ToggleSwitch(VeltoEngine::GameObject* switchObject);
    void ToggleGhosts(VeltoEngine::GameObject* button);
    void OnCameraLockButton(VeltoEngine::GameObject* button);
    void ToggleCameraLock();
    void ToggleHandleModeA();
    void ToggleHandleModeB();
    void ApplyHandleModes();
    void ToggleSketch(VeltoEngine::GameObject* button);
    void ToggleSketchTool(VeltoEngine::GameObject* button);
    void OpenPanelByTouch(VeltoEngine::GameObject* panel);
    void TogglePanelByTouch(VeltoEngine::GameObject* panel);
    void ClosePanel(VeltoEngine::GameObject* panel);
    // The menu panel: the scene switcher on it blinks and shows its entry.
    void ToggleMenuPanel(VeltoEngine::GameObject* panel);
    void OpenProjectListByTouch();
    void OpenNameEntryByTouch(VeltoEngine::GameObject* panel);
    void TogglePopupPanel();
    void ToggleSharePanel();
    void RestoreCameraView();
    void ToggleMute(VeltoEngine::GameObject* button);
    void ToggleSettingsPanel();
    void CloseSettingsPanel();
    void ToggleOverlayOption(VeltoEngine::GameObject* button);
    // Handlers that change nothing the editor reads: a character code, three
    // hold buttons' pressed and released states (bit i for button i; the
    // per-frame update clears the released bits), a log line with its flag,
    // and an empty one.
    void RecordCharacter(int32_t code);
    void SetHoldPressed(int32_t button);
    void SetHoldReleased(int32_t button);
    void LogNote();
    void IgnorePress();
    int32_t lastCharacter = 0;
    int32_t holdPressed = 0;
    int32_t holdReleased = 0;
    bool noteLogged = false;
    // The web links, each with its own address; B's also on touch.
    void OpenUrlA();
    void OpenUrlB();
    void OpenUrlC();
    void OpenUrlOnTouch();
    void OpenUrlNative(managed::String* address);
    void SaveAndSwitchMode(int32_t target);
    void LeaveToMenu();
    // The end of a save: close the side objects, or leave, or switch to the
    // target's mode.
    void FinishSave();
    // Loads the scene through the editor's scene loader; when the engine
    // refuses it (a scene the build lacks), gives the user the editor back
    // (ReturnAfterRefusedSceneLoad) and answers false.
    bool LoadSceneOrStay(managed::String* scene);
    // After a refused leave or mode switch: the overlays and the side panel
    // close, the mode switch is off, the app mode is the editor's again, the
    // capture texture and the pose thumbnails the leave let go of are back,
    // and the message names the scene.
    void ReturnAfterRefusedSceneLoad(managed::String* scene);
    // The texture the pose library's capture reads the screen into: 55 % of
    // the screen's width by 85 % of its height.
    void CreateCaptureTexture();
    // A save that failed: no leave or mode switch follows (the frames stay
    // in the editor to be saved again), the side objects close and the
    // message shows.
    void SaveFailed(managed::String* message);
    bool IsQuitQuestionUp();
    // A second touch-opened panel waits for this to clear.
    bool touchOpened = false;

    // Set by start-up.
    managed::Ref<VeltoEngine::GameObject> serviceObject;
    managed::Ref<VeltoEngine::GameObject> leavingOverlay;
    managed::Ref<VeltoEngine::GameObject> loadingOverlay;
    managed::Ref<VeltoEngine::GameObject> savingOverlay;
    managed::Ref<VeltoEngine::GameObject> sequenceHost;
    managed::Ref<VeltoEngine::GameObject> buttonParent;
    managed::Ref<VeltoEngine::GameObject> selectionHudObject;
    managed::Ref<VeltoEngine::GameObject> figure;
    managed::Ref<VeltoEngine::GameObject> backgroundQuad;
    managed::Ref<VeltoEngine::GameObject> guideObject;
    managed::Ref<VeltoEngine::GameObject> guideSwitch;
    managed::Ref<VeltoEngine::GameObject> sketchObject;
    managed::Ref<VeltoEngine::GameObject> settingsObject;
    // Scene-configured: the menu panel a reopened project opens, the
    // settings button, the overlay option's object.
    managed::Ref<VeltoEngine::GameObject> menuPanel;
    managed::Ref<VeltoEngine::GameObject> settingsButton;
    managed::Ref<VeltoEngine::GameObject> optionOverlay;
    managed::Ref<VeltoEngine::GameObject> libraryPanel;
    managed::Ref<VeltoEngine::GameObject> libraryStrip;
    managed::Ref<VeltoEngine::GameObject> frameTimeline;
    managed::Ref<VeltoEngine::GameObject> frameTimelineB;
    managed::Ref<VeltoEngine::GameObject> handleButtonA;
    managed::Ref<VeltoEngine::GameObject> handleButtonB;
    managed::Ref<VeltoEngine::GameObject> feedbackCompanionA;
    managed::Ref<VeltoEngine::GameObject> feedbackCompanionB;
    managed::Ref<VeltoEngine::GameObject> projectPanelObject;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> popups;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> guideGroup;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> handleSetA;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> handleSetB;
    managed::Ref<VeltoEngine::Material> highlightMaterial;
    managed::Ref<managed::String> modeName;
    float startTime = 0.0f;
    int32_t extraValue = 0;
    // The start-state rules' two flags.
    bool startFlagA = false;
    bool startFlagB = false;

    // The undo entries' stacks beside addedFrames, the deleted-frame stacks
    // and poseUndoCopies: the frames a scrub or playback left, the counts
    // before a count change with the frames and texts it cut away (null
    // when it cut nothing).
    managed::Ref<FrameNumberStack> jumpHistory;
    managed::Ref<FrameNumberStack> countChanges;
    managed::Ref<managed::Collections::Generic::Stack<managed::Ref<SnapshotList>>> countCutFrames;
    managed::Ref<managed::Collections::Generic::Stack<managed::Ref<TextList>>> countCutTexts;

    // Scrubbing: the pointer and frame at the press.
    VeltoEngine::Vector3 scrubPosition{0.0f, 0.0f, 0.0f};
    int32_t pressFrame = 1;

    // The toggles and the mode switch.
    bool handleModeA = true;
    bool handleModeB = false;
    bool cameraLocked = false;
    bool sketchOn = false;
    bool switchAfterSave = false;
    int32_t switchTarget = 0;
    bool deferredUnload = false;

    // The pose library's panels (FrameEditorALibraryPanels.cpp): the strip
    // of thumbnails (items 153.6 wide) with a load and a delete button each,
    // the pose panel and the delete panel with their labels, the
    // scene-configured library-open switch; and the project file picker.
    static constexpr float kStripItemWidth = 153.6f;
    void OpenPoseLibrary();
    void ClosePoseLibrary();
    void BuildPoseStrip();
    void ShowPosePanel(int32_t pose);
    void ShowDeletePanel(int32_t index);
    void LoadSelectedPose();
    // After a delete: strip item `index` gone, the items after it renamed,
    // pictured and bound to their new indices, the strip laid out again
    // (nothing when the strip has no such item).
    void CloseStripGap(int32_t index);
    void PickProjectFile(managed::String* kind);
    void OnProjectFilePicked(managed::String* path);
    managed::Ref<VeltoEngine::GameObject> posePanel;
    managed::Ref<VeltoEngine::GameObject> posePanelLabel;
    managed::Ref<VeltoEngine::GameObject> deletePanel;
    managed::Ref<VeltoEngine::GameObject> stripContent;
    managed::Ref<VeltoEngine::GameObject> stripTemplate;
    managed::Ref<managed::Collections::Generic::List<managed::Ref<VeltoEngine::GameObject>>> stripItems;
    bool libraryOpen = false;
    managed::Ref<managed::String> pickedKind;

    // Playback, export, recording and the frame list edits
    // (FrameEditorAPlayback.cpp). The entries start with the common guard: a
    // running playback (or export or recording) is stopped instead.
    void BeginPlayback();
    void PlayAnimation();
    void BeginVideoRecording();
    void BeginFrameExport();
    // The stop itself, which StopPlayback reaches through the hooks.
    void StopPlaybackNow();
    void DeleteCurrentFrame();
    void InsertFrame();
    void SetFrameCountFromInput();
    void ResizeFrameList();
    void ResetCurrentPose(bool confirmed);
    void ResetProject(bool confirmed);
    void HandOverFrames();
    managed::Ref<managed::IEnumerator> LeaveLater();
    // Run by Update once per frame: starts the frame stepper of a new
    // playback.
    void PlaybackStepperHook();
    // The finished video's path: logged and kept in recordedVideoPath.
    void OnRecordingFinished(managed::String* path);
    managed::Ref<managed::IEnumerator> PlaybackRoutine();
    managed::Ref<managed::IEnumerator> FrameStepperRoutine();
    managed::Ref<managed::IEnumerator> FrameExportRoutine();
    managed::Ref<managed::IEnumerator> VideoRecordRoutine();
    void StartFrameStepper();

    // Playback's state: the one-pass flag (the main play entry and the
    // recording set it; it also picks the play button reset at the stop),
    // the stepper's flags and next frame, its shared 0.1 s wait, whether the
    // running playback pushed its start frame onto jumpHistory.
    bool playViaMainButton = false;
    bool playStepping = false;
    bool playStepperStarted = false;
    // Counts the playbacks handed to a stepper; a stepper ends once it is
    // not the current one's.
    int32_t playbackNumber = 0;
    int32_t playFrame = 0;
    managed::Ref<VeltoEngine::WaitForSeconds> wait100ms;
    bool startFramePushed = false;
    // The export: set from its start until its end; the folder's prefix (the
    // app mode's name once start-up read it), the folder it chose, the
    // screenshots it took, the frame rate named in the files, the size
    // multiplier.
    bool exportRunning = false;
    managed::Ref<managed::String> exportPrefix;
    managed::Ref<managed::String> exportFolderName;
    int32_t exportFrameCounter = 0;
    int32_t exportFrameRate = 12;
    int32_t exportSizeMultiplier = 1;
    managed::Ref<managed::String> recordedVideoPath;
    // Scene-configured: the frame-count entry, the renderers whose layer
    // playback switches, the two play buttons' animators, the menu object,
    // the three menu buttons, the modal overlay, the controls the export and
    // the recording switch off, the recording indicator, the overlay
    // option's button, the nine objects start-over turns back (the part
    // controllers on the first children of the first two are marked
    // dragging).
    managed::Ref<VeltoEngine::UI::InputField> frameCountEntry;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::Component>>> rendererGroup;
    managed::Ref<VeltoEngine::GameObject> playButton;
    managed::Ref<VeltoEngine::GameObject> menuPlayButton;
    managed::Ref<VeltoEngine::GameObject> menuObject;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> menuButtons;
    managed::Ref<VeltoEngine::GameObject> modalOverlay;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> coroutineGroup;
    managed::Ref<VeltoEngine::GameObject> recordIndicator;
    managed::Ref<VeltoEngine::GameObject> optionButton;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> resetObjects;
    // Where start-up found the root handle.
    VeltoEngine::Vector3 rootStartPosition{0.0f, 0.0f, 0.0f};

    // The guided demonstration (GuidedDemo.cpp), the second editor's copy
    // over this editor's members: started and stopped by its name, its flag
    // flash, the skip command. Its members are scene-configured but for the
    // runs counter (start-up reads its preference when present).
    managed::Ref<managed::IEnumerator> GuidedDemo();
    managed::Ref<managed::IEnumerator> FlagFlashRoutine(int32_t index);
    managed::Ref<VeltoEngine::Coroutine> StartFlagFlash(int32_t index);
    void SkipGuidedDemo();
    bool demoRunning = false;
    managed::Ref<managed::Array<managed::Ref<VeltoEngine::GameObject>>> coroutineObjects;
    managed::Ref<VeltoEngine::GameObject> demoPointer;
    managed::Ref<VeltoEngine::GameObject> demoTarget;
    VeltoEngine::Vector2 pointerRestA{0.0f, 0.0f};
    VeltoEngine::Vector2 pointerRestB{0.0f, 0.0f};
    int32_t demoRunCount = 0;
    float demoTimer = 0.0f;

private:
    void LateUpdate();
    void LoadProject(managed::String* text, bool builtIn);
    // The capture half of leaving the current frame.
    void CaptureLeftFrame();
    void LeaveCurrentFrame();
    FrameSnapshot& CurrentSnapshot();
    void UnloadAssetsAtEveryFifthFrame();
    void StartNamedCoroutine(const char* name);
    void ScrubWithPointer();
    void SetSketch(bool on, const char* keptButton);
};

class FrameEditorAStatics final : public managed::Object
{
    MANAGED_CLASS(FrameEditorAStatics, managed::Object)

public:
    void Initialize() { FrameLimit = FrameEditorA::kFrameLimit; }

    managed::Ref<FrameEditorA::FrameChangedHandler> FrameChanged;
    int32_t FrameLimit = 0;
};

template <class R, class... A, class Builder> void delegate_tags::FrameChangedHandlerTag::Describe(Builder& d)
{
    d.Name("Frames", "FrameChangedHandler", "VeltoApp.dll").template NestedIn<FrameEditorA>();
}
} // namespace Frames
