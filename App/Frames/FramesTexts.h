#pragma once

#include "App/Shared/ContentNames.h"

// Every text the frame records and helpers write to the log or to the
// preference store of their own, in one place.
namespace Frames::FramesTexts
{
// PrefsStore's errors. Each is a fixed text followed by the key, or the key
// followed by a fixed text.
inline constexpr const char* kCorruptEntry = "PrefsStore: the stored array is damaged and reads as empty: ";
inline constexpr const char* kNotAFlagArray = " does not hold a flag array in the preference store.";
inline constexpr const char* kNotATextArray = " does not hold a text array in the preference store.";
inline constexpr const char* kAbsentText = "PrefsStore: a text of the array is null, nothing stored under ";
inline constexpr const char* kTextTooLong = "PrefsStore: a text of the array is longer than 255 characters, nothing stored under ";

// The wrong-type error (key, kWrongType, type name, kTypeClosing) and the
// type report (key, kStoredType, type name, kTypeClosing).
inline constexpr const char* kWrongType = " does not hold an array of type ";
inline constexpr const char* kStoredType = " holds an array of type ";
inline constexpr const char* kTypeClosing = " in the preference store.";

// The names printed for the type codes 0 to 7; another code prints as
// kUnknownTypePrefix followed by its number.
inline constexpr const char* kArrayTypeNames[] = {"Float", "Int32", "Bool", "String", "Vector2", "Vector3", "Quaternion", "Color"};
inline constexpr const char* kUnknownTypePrefix = "code ";

// The two entries of a 64-bit integer: the key followed by these.
inline constexpr const char* kLowHalfSuffix = "_low32";
inline constexpr const char* kHighHalfSuffix = "_high32";

// Ends the Base64 header of a text array; outside the Base64 alphabet and
// not its padding.
inline constexpr char16_t kTextArraySeparator = u'|';

// The frame list editor's text table: the resource it is read from, the
// error logged when it is missing (followed by the path) and the keys of the
// messages its steps show. The new-frame message is followed by the
// separator and the new frame's number.
inline constexpr const char* kTextTableResource = ContentNames::kFrameEditorTextsResource;
inline constexpr const char* kTextTableMissing = "FrameEditorA: no text table found under ";
inline constexpr const char* kNextFrameKey = "NextFrame";
inline constexpr const char* kNewFrameKey = "NewFrame";
inline constexpr const char* kPreviousFrameKey = "PreviousFrame";
inline constexpr const char* kNewFrameSeparator = " ";
// Written before the frame number while the label pulses for a new frame.
inline constexpr const char* kAppendedFrameLabel = "+";

// The two scenes whose frame editor is FrameEditorA (every other scene has
// the second editor), and the tag of the object that carries the scene's
// frame editor.
inline constexpr const char* kFirstEditorScenes[] = {ContentNames::kModeSceneNames[5], ContentNames::kFrameEditorTourSceneName};
inline constexpr const char* kFrameEditorTag = ContentNames::kFrameEditorTag;

// The figure's parts the capture and the application tell apart by name:
// the root part (its local rotation is the frame's reference rotation), the
// free part, and the two rotated parts set only after the positioned parts
// have moved.
inline constexpr const char* kRootPartName = "Root";
inline constexpr const char* kFreePartName = "FreeHandle";
inline constexpr const char* kFirstDeferredPartName = "LeftHand";
inline constexpr const char* kSecondDeferredPartName = "RightHand";
// The number format of the vector and rotation texts of a frame's text.
inline constexpr const char* kFrameTextNumberFormat = "F5";
// Logged before the frame number a single ghost shows.
inline constexpr const char* kGhostOfFrameLog = "FrameEditorA: ghost of frame ";

// The pose library: the count key (prefix + app mode), the prefixes of the
// five keys of a pose (prefix + app mode + pose number), the thumbnail file
// of a pose in the persistent data folder (prefix + app mode + pose number +
// extension), and what the library logs and shows.
inline constexpr const char* kPoseCountPrefix = "PoseCount";
inline constexpr const char* kPoseKeyPrefixes[] = {"PosePartPositions", "PoseReference", "PosePartRotations", "PoseBonePositions",
                                                   "PoseBoneRotations"};
inline constexpr const char* kThumbnailPrefix = "PoseThumbnail";
inline constexpr const char* kThumbnailExtension = ".jpg";
inline constexpr const char* kPoseSavedLog = "FrameEditorA: saving pose ";
inline constexpr const char* kPoseKeyStoredLog = "FrameEditorA: stored frame ";
inline constexpr const char* kPoseKeyStoredUnder = " under ";
inline constexpr const char* kPoseKeyCopiedLog = "FrameEditorA: moved pose key ";
inline constexpr const char* kLibraryFullLog = "FrameEditorA: the pose library is full";
inline constexpr const char* kCapturedImageLog = "FrameEditorA: captured image bytes ";
inline constexpr const char* kNoCapturedImage = "FrameEditorA: the capture could not be encoded";
inline constexpr const char* kLoadedReferenceLog = "FrameEditorA: loaded pose reference ";
inline constexpr const char* kDeletingPoseLog = "FrameEditorA: deleting pose ";
inline constexpr const char* kDeletingPoseKey = "DeletingPose";
inline constexpr const char* kApplyLoadedPoseCoroutine = "ApplyLoadedPoseRoutine";

// Project texts: the sound line of a project without a sound, the suffix of
// the sound key after the app mode, and the save's log (followed by the
// seconds it took).
inline constexpr const char* kNoSoundMarker = "NoSound";
// A project's sound line that leads out of the app's folders: the warning
// around the line.
inline constexpr const char* kSoundRefusedLog = "The project's sound \"";
inline constexpr const char* kSoundRefusedLogEnd = "\" lies outside the app's folders and was not taken; the project opens without a sound.";
inline constexpr const char* kSoundKeySuffix = "Sound";
inline constexpr const char* kProjectSavedLog = "FrameEditorA: project saved in seconds ";

// The editor's coroutines started by name.
inline constexpr const char* kHideMessageCoroutine = "HideMessageLater";
inline constexpr const char* kPulseCoroutine = "PulseFrameLabel";
inline constexpr const char* kMaxReachedCoroutine = "ShowMaxReachedPopup";
// The first editor's small coroutines that scenes start by name.
inline constexpr const char* kShortPauseRoutineA = "ShortPauseRoutine";
inline constexpr const char* kPlainWaitRoutineA = "PlainWaitRoutine";
inline constexpr const char* kBlockerRefreshRoutineA = "BlockerRefreshRoutine";
inline constexpr const char* kDelayedSceneLoadRoutineA = "DelayedSceneLoadRoutine";
// The frame dial's log line when a drag step touches the centre object or
// belongs to a touch that began there.
inline constexpr const char* kDialCentreTouched = "FrameDial: the touch is on the dial's centre";
} // namespace Frames::FramesTexts

// The second frame editor's configuration texts: the number format of the
// frame line's vectors and rotations and its separators, the part names that
// storing and applying a frame treat apart. Its step messages, scenes and
// tag are the first editor's (FramesTexts).
namespace Frames::FrameEditorTexts
{
inline constexpr const char* kNumberFormat = "F5";
inline constexpr char16_t kSectionSeparator = u'#';
inline constexpr char16_t kItemSeparator = u'*';
inline constexpr const char* kRootPartName = "Root";
inline constexpr const char* kYawPartName = "Pelvis";
inline constexpr const char* kMarkerPartName = "Marker";
inline constexpr const char* kLateRotatedPartNameA = "LeftHand";
inline constexpr const char* kLateRotatedPartNameB = "RightHand";
// The first part of an image-export folder's name until Start names the
// app mode.
inline constexpr const char* kExportPrefix = "Animation";
inline constexpr const char* kWebLinkCaption = "Velto on the web";
inline constexpr const char* kWebLinkAddress = "https://velto3d.example/";
// The frame-count change is logged as these, each followed by its value:
// the old count, the current frame, the two timelines' label texts.
inline constexpr const char* kCountLogPrefix = "Frame count change: old count ";
inline constexpr const char* kCountLogFrame = ", current frame ";
inline constexpr const char* kCountLogLabels = ", timeline labels ";
} // namespace Frames::FrameEditorTexts

// The second frame editor's start-up, undo, panels and coroutines: the keys
// of the text-table messages it shows, the animator parameters and fixed
// names its commands read, the coroutines it starts by name, what it logs
// and the files and preference keys its start-up reads.
namespace Frames::FrameEditorBTexts
{
// Text-table keys.
inline constexpr const char* kNothingToUndoKey = "NothingToUndo";
inline constexpr const char* kCleanupKey = "Cleanup";
inline constexpr const char* kToolOpenKey = "ToolOpen";
inline constexpr const char* kToolClosedKey = "ToolClosed";
inline constexpr const char* kPanelOpenKey = "PanelOpen";
inline constexpr const char* kMenuOpenKey = "MenuOpen";
inline constexpr const char* kMenuClosedKey = "MenuClosed";
inline constexpr const char* kViewRestoredKey = "ViewRestored";
inline constexpr const char* kCameraUnlockedKey = "CameraUnlocked";
inline constexpr const char* kCameraLockedKey = "CameraLocked";
inline constexpr const char* kCameraUnlockedCaptionKey = "CameraUnlockedCaption";
inline constexpr const char* kCameraLockedCaptionKey = "CameraLockedCaption";
inline constexpr const char* kOnionOnKey = "OnionOn";
inline constexpr const char* kOnionOffKey = "OnionOff";
inline constexpr const char* kOnionOnCaptionKey = "OnionOnCaption";
inline constexpr const char* kOnionOffCaptionKey = "OnionOffCaption";
inline constexpr const char* kMusicOnKey = "MusicOn";
inline constexpr const char* kMusicOffKey = "MusicOff";
inline constexpr const char* kSketchOnKey = "SketchOn";
inline constexpr const char* kSketchOffKey = "SketchOff";
inline constexpr const char* kResetPoseKey = "ResetPose";
// The frame-count message (ShowFrameCountMessage) and a panel button's
// confirm message (EditorPanelButton, either editor).
inline constexpr const char* kFrameCountKey = "FrameCount";
inline constexpr const char* kPanelConfirmedKey = "PanelConfirmed";

// Animator bool parameters: a panel's open state, its parent's highlight, a
// button's own state.
inline constexpr const char* kOpenParameter = "Open";
inline constexpr const char* kHighlightParameter = "Highlight";
inline constexpr const char* kButtonParameter = "On";

// ClosePanelObject keeps the modal flags for these two panels.
inline constexpr const char* kKeepModalPanelNames[] = {"ModeDialog", "RequestedFramePanel"};
// Sketch mode leaves this child of the selectables root interactable, the
// light sketch mode these two.
inline constexpr const char* kSketchKeptSelectable = "SketchButton";
inline constexpr const char* kSketchLightKeptSelectables[] = {"SketchButton", "SketchLightButton"};
// A part button of the first handle set whose name holds this switches its
// box collider, the others their capsule collider.
inline constexpr const char* kBoxHandleNameText = "Box";

// The links and the scene the delayed scene load opens: the editors leave
// for the main menu.
inline constexpr const char* kWebsiteAddress = "https://velto3d.example/";
inline constexpr const char* kHelpAddress = "https://velto3d.example/help";
inline constexpr const char* kDelayedSceneName = ContentNames::kMainMenuSceneName;

// Coroutines started by name.
inline constexpr const char* kMessageHideRoutine = "MessageHideRoutine";
inline constexpr const char* kLimitWarningRoutine = "LimitWarningRoutine";
inline constexpr const char* kDelayedSceneLoadRoutine = "DelayedSceneLoadRoutine";
// The cleanup before leaving ends in the leave's scene load.
inline constexpr const char* kCleanupRoutine = kDelayedSceneLoadRoutine;
inline constexpr const char* kStaticPauseRoutine = "StaticPauseRoutine";
// The guided sequence begun after a pending mode switch (modes 1 to 5).
inline constexpr int32_t kGuidedSequenceModes = 5;

// Logged by the undo actions, the coroutines and the sound toggle.
inline constexpr const char* kUndoNextLog = "FrameEditorB: undo of a step forward";
inline constexpr const char* kUndoPreviousLog = "FrameEditorB: undo of a step back";
inline constexpr const char* kUndoJumpLog = "FrameEditorB: undo of a jump back to frame ";
inline constexpr const char* kUndoAddLog = "FrameEditorB: undo of an added frame";
inline constexpr const char* kUndoDeleteLog = "FrameEditorB: undo of a deleted frame ";
inline constexpr const char* kUndoPoseLog = "FrameEditorB: undo of a pose change ";
inline constexpr const char* kUndoCountLog = "FrameEditorB: undo of a count change to ";
inline constexpr const char* kUndoCountRecordsLog = "FrameEditorB: records before and after ";
inline constexpr const char* kInsertDoneLog = "Frame insert took seconds ";
inline constexpr const char* kDeleteDoneLog = "Frame delete took seconds ";
inline constexpr const char* kDeleteStartLog = "Deleting a frame ";
inline constexpr const char* kDeleteUndoneLog = "Frame delete undone";
inline constexpr const char* kDeleteRefreshLog = "Refreshing the timelines after a delete";
inline constexpr const char* kApplyLoadedPoseLog = "FrameEditorB: applying the loaded pose";
inline constexpr const char* kMusicMutedLog = "FrameEditorB: the music source is muted: ";
inline constexpr const char* kToggleValueLog = "FrameEditorB: toggle value ";

// Start-up: the launch counter, the demonstration count and the restore
// flag (integer preferences), the sound key's suffix after the app mode, the
// thumbnail folder after the persistent data folder, the restore and
// mode-switch project files, the titles of app modes 1 to 4, the resource of
// the highlight material and the frame label's alpha.
inline constexpr const char* kLaunchCounterKey = "LaunchCounter";
inline constexpr const char* kDemoRunCountKey = "DemoRunCount";
inline constexpr const char* kRestoreFlagKey = "RestoreProject";
inline constexpr const char* kThumbnailFolder = "/Thumbnails";
// The restore and mode-switch files are the ones the project file panel's
// automatic save writes (outside and during a mode switch).
inline constexpr const char* kRestoreFileName = "/Autosaves/Autosave_Latest.vprj";
inline constexpr const char* kModeSwitchFileName = "/Autosaves/Guided_Latest.vprj";
inline constexpr const char* kModeTitles[] = {"ModeOne", "ModeTwo", "ModeThree", "ModeFour"};
inline constexpr const char* kHighlightMaterialResource = "Materials/FrameHighlight";
inline constexpr float kFrameLabelAlpha = 0.74f;
} // namespace Frames::FrameEditorBTexts

// The first frame editor's start-up, per-frame update, undo entries, panels
// and mode switch.
namespace Frames::FrameEditorATexts
{
// Preferences: the value read into extraValue when present, the last app
// mode an autosave stored, the flag set before leaving to the menu and the
// flag that opens the autosave on the next start.
inline constexpr const char* kExtraValueKey = "EditorExtraValue";
inline constexpr const char* kLastModeKey = "LastAppMode";
inline constexpr const char* kReturningFlagKey = "ReturningToMenu";
inline constexpr const char* kOpenAutosaveFlagKey = "OpenAutosave";
// The folder start-up makes under the persistent data folder.
inline constexpr const char* kEditorFolder = "/FrameEditor";
// The autosave and the guided project after the persistent data folder (the
// project file panel's autosave names).
inline constexpr const char* kAutosavePath = "/Autosaves/Autosave_Latest.vprj";
inline constexpr const char* kGuidedProjectPath = "/Autosaves/Guided_Latest.vprj";
// The names of app modes 1 to 5 (the others keep the constructor's).
inline constexpr const char* kModeNames[] = {"ModeOne", "ModeTwo", "ModeThree", "ModeFour", "ModeFive"};
inline constexpr const char* kDefaultModeName = "Mode";
// Text-table keys of the messages. The refused-scene message is followed by
// the scene's name.
inline constexpr const char* kWaitKey = "Wait";
inline constexpr const char* kSceneRefusedKey = "SceneRefused";
inline constexpr const char* kNothingToUndoKey = "NothingToUndo";
inline constexpr const char* kSwitchOnKey = "SwitchOn";
inline constexpr const char* kSwitchOffKey = "SwitchOff";
inline constexpr const char* kGhostsOnKey = "OnionOn";
inline constexpr const char* kGhostsOffKey = "OnionOff";
inline constexpr const char* kSketchOnKey = "SketchOn";
inline constexpr const char* kSketchOffKey = "SketchOff";
inline constexpr const char* kCameraLockedKey = "CameraLocked";
inline constexpr const char* kCameraUnlockedKey = "CameraUnlocked";
inline constexpr const char* kSavingKey = "Saving";
inline constexpr const char* kLoadingPoseKey = "LoadingPose";
inline constexpr const char* kViewRestoredKey = "ViewRestored";
inline constexpr const char* kMenuOpenKey = "MenuOpen";
inline constexpr const char* kSoundOnKey = "MusicOn";
inline constexpr const char* kSoundOffKey = "MusicOff";
// Logged by the undo entries and the panels.
inline constexpr const char* kUndoNextLog = "FrameEditorA: undo of a step forward";
inline constexpr const char* kUndoPreviousLog = "FrameEditorA: undo of a step back";
inline constexpr const char* kUndoAddLog = "FrameEditorA: undo of an added frame";
inline constexpr const char* kUndoDeleteLog = "FrameEditorA: undo of a deleted frame ";
inline constexpr const char* kUndoJumpLog = "FrameEditorA: undo of a jump back to frame ";
inline constexpr const char* kUndoPoseLog = "FrameEditorA: undo of a pose change ";
inline constexpr const char* kUndoCountLog = "FrameEditorA: frame entries ";
inline constexpr const char* kScrubReleaseLog = "FrameEditorA: scrub released";
inline constexpr const char* kPanelCountLog = "FrameEditorA: open panels ";
inline constexpr const char* kUndoBusyLog = "FrameEditorA: undo asked while busy ";
inline constexpr const char* kPickKindLog = "FrameEditorA: picking a document of kind ";
inline constexpr const char* kNameEntryLog = "FrameEditorA: the name entry opens";
inline constexpr const char* kNameEntryFrameLog = "FrameEditorA: the name entry keeps frame ";
// Animator bool parameters of the toggles.
inline constexpr const char* kSwitchParameter = "On";
// The sketch overlay leaves this child of the button parent interactable.
inline constexpr const char* kSketchKeptButton = "SketchButton";
inline constexpr const char* kSketchToolKeptButton = "SketchToolButton";
} // namespace Frames::FrameEditorATexts

// The settings panel, the overlay option and the three web links of the first
// editor (each link's own address: the site, the help page, the apps page).
namespace Frames::FrameEditorATexts
{
inline constexpr const char* kSettingsOpenParameter = "Open";
inline constexpr const char* kOptionOnKey = "OptionOn";
inline constexpr const char* kOptionOffKey = "OptionOff";
inline constexpr const char* kWebAddressA = "https://velto3d.example/";
inline constexpr const char* kWebAddressB = "https://velto3d.example/help";
inline constexpr const char* kWebAddressC = "https://velto3d.example/apps";
// The note handler's log line.
inline constexpr const char* kNoteLog = "FrameEditorA: note";
} // namespace Frames::FrameEditorATexts

// The second frame editor's project files, resets, mode switch, sound
// loader and guided demonstration.
namespace Frames::FrameEditorBProjectTexts
{
// The cleaning of a frame line, in this order: where one written vector ends
// and the next begins, then every opening and closing parenthesis and every
// blank (vectors are written as "(x, y, z)" with the number format "F5").
inline constexpr const char* kCleanSteps[4][2] = {{")(", ","}, {"(", ""}, {")", ""}, {" ", ""}};
// The sound line of a project without a sound (the first editor's marker).
inline constexpr const char* kNoSoundMarker = FramesTexts::kNoSoundMarker;
// Logs: the export's seconds, an import's path and time, a frame line's
// flag, a refused project (followed by the reason), the line it stopped at.
inline constexpr const char* kExportedLog = "FrameEditorB: project written in seconds ";
inline constexpr const char* kImportingLog = "FrameEditorB: importing the project ";
inline constexpr const char* kImportingAtLog = " at ";
inline constexpr const char* kFlagReadLog = "FrameEditorB: frame flag ";
inline constexpr const char* kImportRefusedLog = "FrameEditorB: the project was not imported: ";
inline constexpr const char* kImportLineLog = " (line ";
inline constexpr const char* kImportLineEnd = ")";
inline constexpr const char* kTooFewRecords = "it holds fewer than two frame records";
inline constexpr const char* kTooManyRecords = "it holds more frame records than an animation has";
inline constexpr const char* kBadFrameCount = "its frame count is outside 1 to the records after frame 0";
// The leave flag the save-and-leave command sets (the first editor's key).
inline constexpr const char* kLeaveFlagKey = FrameEditorATexts::kReturningFlagKey;
// The tag of the object the frame list is handed to.
inline constexpr const char* kReceiverTag = ContentNames::kFrameReceiverTag;
// The demonstration: the coroutine's name (started and stopped by it), the
// flag flash's name, the object it highlights, the counter's preference.
inline constexpr const char* kGuidedDemoRoutine = "GuidedDemo";
inline constexpr const char* kFlagFlashRoutine = "FlagFlashRoutine";
inline constexpr const char* kDemoHighlightName = ContentNames::kDemoHighlightName;
inline constexpr const char* kDemoRunCountKey = FrameEditorBTexts::kDemoRunCountKey;
// The sound loader: the list's title, the load coroutine's name, the local
// file URL's prefix length.
inline constexpr const char* kSoundListTitle = "Sounds";
inline constexpr const char* kLoadSoundRoutine = "LoadSoundFile";
inline constexpr int32_t kFileUrlPrefixLength = 7;
} // namespace Frames::FrameEditorBProjectTexts

// The project file panel of both frame editors.
namespace Frames::ProjectPanelTexts
{
// The eight app folders under the persistent data folder: one per app mode 1
// to 7, then the autosaves'.
inline constexpr const char* kAppFolders[] = {"ModeOneProjects",   "ModeTwoProjects", "ModeThreeProjects", "ModeFourProjects",
                                              "ModeFiveProjects",  "ModeSixProjects", "ModeSevenProjects", "Autosaves"};
// The project extension (five characters: the collision number goes before
// it) and the listing pattern.
inline constexpr const char* kExtension = ".vprj";
inline constexpr const char* kFilePattern = "*.vprj";
// What a saved name is made of: the name prefix before the entered text, the
// autosave's name and its two prefixes (a path under the autosaves' folder),
// the separator between folders, the collision brackets.
inline constexpr const char* kNamePrefix = "";
inline constexpr const char* kAutosaveName = "Latest";
inline constexpr const char* kAutosavePrefix = "Autosaves/Autosave_";
inline constexpr const char* kGuidedPrefix = "Autosaves/Guided_";
inline constexpr const char* kSeparator = "/";
inline constexpr const char* kOpenBracket = "(";
inline constexpr const char* kCloseBracket = ")";
// The date-and-time name's three replacements: the path separator and the
// space by these, the time's colon by the name prefix.
inline constexpr const char* kDateSeparatorReplacement = "-";
inline constexpr const char* kDateSpaceReplacement = "_";
inline constexpr const char* kDateColon = ":";
// What replaces a path separator, "..", or a control character of an
// entered name.
inline constexpr const char* kNameReplacement = "_";
// The editor's text-table keys of the panel's messages, and its log lines.
inline constexpr const char* kSavingKey = "Saving";
inline constexpr const char* kNameTakenLog = "ProjectFilePanel: the name is taken, trying ";
inline constexpr const char* kLoadFailedLog = "ProjectFilePanel: the project did not open: ";
// A save that failed: the log line (followed by the error, which names the
// file) and the message on screen (the system's reason between the two
// parts, short enough for the message line); the old file and the editor's
// frames are kept.
inline constexpr const char* kSaveFailedLog = "ProjectFilePanel: the project was not saved; the file on disk and the frames are kept: ";
inline constexpr const char* kSaveFailedMessage = "Not saved: ";
inline constexpr const char* kSaveFailedKeptMessage = ". Frames kept.";
// The scene's objects, found by name: the list content, the row template,
// the entry field.
inline constexpr const char* kListContentName = "ProjectListContent";
inline constexpr const char* kRowTemplateName = "ProjectRowTemplate";
inline constexpr const char* kEntryFieldName = "ProjectNameEntry";
} // namespace Frames::ProjectPanelTexts

// Playback, image export, video recording and the screenshot sequence of
// both frame editors: the text-table keys of their messages, the animator
// parameters, the time stamp's three replacements, the folder separator, the
// file-name formats, the group switch's fixed name part, the log lines and
// the hand-over tag.
namespace Frames::PlaybackTexts
{
inline constexpr const char* kPlayKey = "Play";
inline constexpr const char* kStopKey = "Stop";
inline constexpr const char* kDeleteKey = "DeleteFrame";
inline constexpr const char* kInsertKey = "InsertFrame";
inline constexpr const char* kResetPoseKey = "ResetPose";
// Between the delete and insert messages and the frame number.
inline constexpr const char* kFrameSeparator = " ";
// The play buttons' play-state bool; the menu buttons' open bool (the
// second menu button's decides the first one's return, the third one's the
// menu panel's).
inline constexpr const char* kPlayStateParameter = "Playing";
inline constexpr const char* kMenuOpenParameter = "Open";
inline constexpr const char* kMenuPanelParameter = "Open";
// The timestamp: the default date-time text ("MM/dd/yyyy HH:mm:ss") with
// "/", ":" and " " replaced, in this order, so that it is one file-name
// element ("12-27-2026_23-05-09").
inline constexpr const char* kStampFormat = "%m/%d/%Y %H:%M:%S";
inline constexpr const char* kStampSlash = "/";
inline constexpr const char* kStampSlashReplacement = "-";
inline constexpr const char* kStampColon = ":";
inline constexpr const char* kStampColonReplacement = "-";
inline constexpr const char* kStampSpace = " ";
inline constexpr const char* kStampSpaceReplacement = "_";
inline constexpr const char* kFolderSeparator = "/";
// A frame's file: {0} the folder, {1} the frame's number from 1 (four
// digits, so that names sort in frame order), {2} the frame rate.
inline constexpr const char* kExportFileFormat = "{0}/{1:D4}_{2}fps.png";
// The group switch: an object whose name holds this text keeps active and
// has its UI button switched instead (shown, but not pressable).
inline constexpr const char* kGroupSwitchNamePart = "Keep";
// Logs.
inline constexpr const char* kClipReadyLog = "Playback: the sound's clip is ready to play: ";
inline constexpr const char* kPlaybackStartLog = "Playback: starting at frame ";
inline constexpr const char* kPlayOnceLog = "Playback: one pass: ";
inline constexpr const char* kStepperFrameLog = "Playback: frame ";
inline constexpr const char* kExportStartLog = "Export: writing the frames' images";
inline constexpr const char* kExportFailedLog = "Export: the folder could not be made: ";
inline constexpr const char* kRecordStartLog = "Record: preparing the recording";
inline constexpr const char* kRecordPlayLog = "Record: playing the frames";
inline constexpr const char* kRecordBeginLog = "Record: start requested";
inline constexpr const char* kRecordingFinishedLog = "Record: the video is written to ";
inline constexpr const char* kPickerLog = "File picker: asking for a file of kind ";
inline constexpr const char* kCountEntryLog = "Frame count entry: ";
inline constexpr const char* kCountBelowOneLog = "Frame count entry: below 1, set to 1";
inline constexpr const char* kCountChangedLog = "Frame count entry: the count is now ";
// The object the animation is handed over to, found by this tag.
inline constexpr const char* kHandOverTag = ContentNames::kFrameReceiverTag;
// The screenshot sequence: its folder's base name, its file format ({0} the
// folder, {1} the shot's number, {2} the frame rate) and the capture frame
// rate's two log lines (each followed by the rate).
inline constexpr const char* kSequenceFolder = "Sequence";
inline constexpr const char* kSequenceFileFormat = "{0}/{1:D4}_{2}fps.png";
inline constexpr const char* kCaptureRateBeforeLog = "ScreenshotSequence: capture frame rate was ";
inline constexpr const char* kCaptureRateAfterLog = "ScreenshotSequence: capture frame rate is now ";
} // namespace Frames::PlaybackTexts

// The second editor's saved-pose library, both editors' thumbnail capture
// and the stored-frame restore: the second editor's thumbnail files (the
// persistent data folder, the thumbnail folder, this separator, the app mode
// and pose number, the library's extension; its keys are the library's
// prefixes of FramesTexts), the restore keys (prefix + frame number +
// launch counter; the count's prefix + launch counter), the text-table keys
// of the messages and the log lines.
namespace Frames::PoseLibraryTexts
{
inline constexpr const char* kThumbnailSeparator = "/";
inline constexpr const char* kRestoreCountPrefix = "StoredFrameCount";
inline constexpr const char* kRestoreKeyPrefixes[] = {"StoredPartPositions", "StoredFigureRotation", "StoredPartRotations",
                                                      "StoredBonePositions", "StoredBoneRotations"};
// Text-table keys: the load, the delete, the capture, the bool result.
inline constexpr const char* kLoadingPoseKey = "LoadingPose";
inline constexpr const char* kDeletingPoseKey = "DeletingPose";
inline constexpr const char* kPoseCapturedKey = "PoseCaptured";
inline constexpr const char* kResultTrueKey = "ResultYes";
inline constexpr const char* kResultFalseKey = "ResultNo";
// Logs.
inline constexpr const char* kPoseKeyStoredLog = "FrameEditorB: stored a pose entry of frame ";
inline constexpr const char* kPoseKeyStoredUnder = " under ";
inline constexpr const char* kLibraryFullLog = "FrameEditorB: the pose library is full";
inline constexpr const char* kLoadingPoseLog = "FrameEditorB: loading pose ";
inline constexpr const char* kDeletePanelLog = "FrameEditorB: the delete panel asks about pose index ";
inline constexpr const char* kDeletingPoseLog = "FrameEditorB: deleting pose index ";
inline constexpr const char* kPoseKeyCopiedLog = "FrameEditorB: moved pose key ";
inline constexpr const char* kNoCapturedImage = "FrameEditorB: the capture could not be encoded";
inline constexpr const char* kBoolResultLog = "FrameEditorB: result ";
inline constexpr const char* kThumbnailUnreadable = "FrameEditorB: the thumbnail file could not be read: ";
} // namespace Frames::PoseLibraryTexts
