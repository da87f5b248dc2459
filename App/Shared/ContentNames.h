#pragma once

#include <cstddef>

// Names shared by the content the data maker writes and the code that looks
// that content up (scene paths, object names, tags, layers, preference keys).
// One table, header only and free of engine headers, so that the data maker
// and the app include the same spelling.
namespace ContentNames
{
// Scenes, in build order: scene i is written as "level%d" with i. A scene
// loads by its name, the file name of its path without the extension.
// The cube scene of the data maker's own tests.
constexpr const char* kMainScenePath = "Assets/Scenes/Main.velto";
// The app's scene 0: the splash, whose sequence shows its screens A, then B
// and C, and then loads the main menu; the objects under its canvas.
constexpr const char* kSplashSceneName = "Splash";
constexpr const char* kSplashCanvasName = "SplashCanvas";
constexpr const char* kSplashScreenAName = "SplashScreenA";
constexpr const char* kSplashScreenBName = "SplashScreenB";
constexpr const char* kSplashScreenCName = "SplashScreenC";
// The app's scene 1: the main menu, whose mode buttons open the mode scenes
// (kModeSceneNames below); the splash leads to it and the frame editors
// leave for it. The data maker writes a scene under the scene folder as
// "<name>.velto".
constexpr const char* kMainMenuSceneName = "MainMenu";

// Objects of the main scene, found by their paths.
constexpr const char* kRootObjectName = "Velto";
constexpr const char* kSceneObjectName = "Scene";
constexpr const char* kInterfaceObjectName = "Interface";
// Under "Scene": the built-in cube drawn with the unlit colour material.
constexpr const char* kCubeObjectName = "Cube";
constexpr const char* kMainCameraObjectName = "Main Camera";
// Under the root, after the camera: the scene's directional light.
constexpr const char* kDirectionalLightObjectName = "Directional Light";

struct NumberedName
{
    int number;
    const char* name;
};

// The made tag table, kTags, closes this file: it numbers every tag named
// here.

// Named layers (0 to 31); the others stay unnamed.
constexpr NumberedName kLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
    // The frame editors' figure while it is edited and while its frames play
    // back (or are exported or recorded).
    {8, "FigureEditing"}, {9, "FigurePlayback"},
    // The IK goal markers: drawn over the figure by their own camera, which
    // also takes the touches on them first (they sit at the joints they
    // pull, inside the parts).
    {10, "IkGoals"},
};
constexpr size_t kLayerCount = sizeof(kLayers) / sizeof(kLayers[0]);

constexpr const char* kUntaggedTag = "Untagged";
// The tag of the object that carries a scene's frame editor, and the first
// frame editor's text table under the resources.
constexpr const char* kFrameEditorTag = "FrameEditor";
constexpr const char* kFrameEditorTextsResource = "Texts/FrameEditorTexts";
// The whole-figure placement tools' tags (the stage, the turned figure and
// its parts) and the tag of the object frame playback hands the animation to.
constexpr const char* kStageTag = "Stage";
constexpr const char* kTurnedFigureTag = "TurnedFigure";
constexpr const char* kFigurePartTag = "FigurePart";
constexpr const char* kFrameReceiverTag = "FrameReceiver";
// The first frame editor's guided scene (beside the mode-5 scene
// kModeSceneNames[5]), the selection display's highlight material under the
// resources and the main menu's two loading indicators.
constexpr const char* kFrameEditorTourSceneName = "FrameEditorTour";
constexpr const char* kSelectionHighlightMaterialPath = "Materials/SelectionHighlight";
constexpr const char* kLoadingIndicatorAName = "LoadingIndicatorA";
constexpr const char* kLoadingIndicatorBName = "LoadingIndicatorB";
constexpr const char* kMainCameraTag = "MainCamera";
constexpr const char* kDefaultLayer = "Default";
constexpr const char* kUILayer = "UI";
constexpr const char* kEditingLayer = "FigureEditing";
constexpr const char* kPlaybackLayer = "FigurePlayback";

// Body-part manipulation: the names its scenes must give the objects, tags,
// resources and axes the drag controllers and the figure rig look up.
// The integer preference holding the app mode (1 to 7).
constexpr const char* kAppModeKey = "AppMode";
// The selection display's object.
constexpr const char* kSelectionHudObjectName = "SelectionHud";
// The highlight material of a pressed part, under the resources.
constexpr const char* kHighlightMaterialPath = "Materials/PartHighlight";
// The behaviour a controller switches on while its part is dragged.
constexpr const char* kDragBehaviourTypeName = "DragIndicator";
// The own feedback graphic of the controllers that have one.
constexpr const char* kDragFeedbackObjectName = "DragFeedback";
// The pointer-motion axes that drive the turns (and the posing kit's demo
// cameras' orbit and look), and the scroll wheel's axis (their zoom).
constexpr const char* kDragHorizontalAxis = "Mouse X";
constexpr const char* kDragVerticalAxis = "Mouse Y";
constexpr const char* kScrollWheelAxis = "Mouse ScrollWheel";
// The movement axes of the posing kit's demo characters.
constexpr const char* kHorizontalMoveAxis = "Horizontal";
constexpr const char* kVerticalMoveAxis = "Vertical";
// A bend controller whose parent's name holds this bends it further.
constexpr const char* kWideBendNameKeyword = "Torso";
// A part (or a curl controller) whose name holds this sits on the figure's
// other side: its turns run the other way.
constexpr const char* kSideMarkerNameText = "Left";
// The turn handles' marker: carries the drag behaviour, its first two
// children hide while a handle is dragged.
constexpr const char* kTurnHandleMarkerName = "TurnHandleMarker";
// The figure rig's joints, from the first control point to the last.
constexpr const char* kRigJointAName = "RigJointA";
constexpr const char* kRigJointBName = "RigJointB";
constexpr const char* kRigJointCName = "RigJointC";
constexpr const char* kRigJointDName = "RigJointD";
constexpr const char* kRigJointEName = "RigJointE";
constexpr const char* kRigJointLastName = "RigJointLast";
// The figure's turn and move handles.
constexpr const char* kTurnHandleName = "TurnHandle";
constexpr const char* kMoveHandleName = "MoveHandle";
// The root the move handle stands under: a move carries the handle's parent.
constexpr const char* kMoveHandleHolderName = "MoveHandleHolder";
// The group over the turn handle: a figure move carries the turn handle's
// parent.
constexpr const char* kFigureHandlesObjectName = "FigureHandles";
// The figure whose biped IK component holds its place outside the first
// editor's scenes, the handles switched together, the object holding the
// figure's position in those scenes and the two leg controllers that take
// their held pivot rotation again after a turn.
constexpr const char* kPosedFigureTag = "PosedFigure";
constexpr const char* kFigureHandleGroupTag = "FigureHandles";
constexpr const char* kPivotReferenceName = "FigurePivotReference";
constexpr const char* kLegControllerAName = "LegControllerA";
constexpr const char* kLegControllerBName = "LegControllerB";
// The object carrying the figure rig.
constexpr const char* kFigureRigTag = "FigureRig";
// A chain drag's reference part named with this stands on the higher floor
// below which it passes no vertical motion to its followers; so does the
// pivot of the turn that carries two targets.
constexpr const char* kHighFloorNameKeyword = "Foot";
// The goal markers of the biped IK goal drag: the limb goals, the spine goal
// (also the object the body drag carries along), the body and the marker
// whose release puts the limb goals back.
constexpr const char* kLeftFootGoalName = "LeftFootGoal";
constexpr const char* kLeftHandGoalName = "LeftHandGoal";
constexpr const char* kRightFootGoalName = "RightFootGoal";
constexpr const char* kRightHandGoalName = "RightHandGoal";
constexpr const char* kSpineGoalName = "SpineGoal";
constexpr const char* kBodyGoalName = "BodyGoal";
constexpr const char* kResetGoalsName = "ResetGoals";
// The body whose renderer's bounds frame the goal drag, and the camera that
// converts the finger for the press-area box.
constexpr const char* kGoalReferenceBodyTag = "GoalReferenceBody";
constexpr const char* kGoalBoxCameraTag = "GoalBoxCamera";
constexpr const char* kGoalBoxCameraObjectName = "GoalBoxCamera";

// The frame-editing rotators and position drags. A held-rotation turn
// (PartDragController43) reads its part's name: the yaw fragment turns it
// about its own up axis too and drives its first child, the sync fragment
// keeps the held rotation in step and moves the drag behaviour to a leg
// handle, the side fragments pick the leg controller (kLegControllerAName
// or kLegControllerBName) and its handle.
constexpr const char* kHeldTurnYawFragment = "Hip";
constexpr const char* kHeldTurnSyncFragment = "Knee";
constexpr const char* kHeldTurnSecondSideFragment = "Right";
constexpr const char* kHeldTurnFirstSideFragment = "Left";
constexpr const char* kLegHandleAName = "LegHandleA";
constexpr const char* kLegHandleBName = "LegHandleB";
// The body drag's reference (the figure's body child, the one the stage
// turntable turns) and the object it carries along; its handles are the
// objects with kFigureHandleGroupTag.
constexpr const char* kFigureBodyChildName = "Pelvis";
constexpr const char* kBodyDragFollowerName = "BodyDragFollower";

// The app's modes 1 to 7 and the scene each one opens, for the main menu and
// the frame editors' own mode switch alike (entry 0 is no mode). Mode 5's
// scene is the first frame editor's.
constexpr int kFirstAppMode = 1;
constexpr int kLastAppMode = 7;
constexpr const char* kModeSceneNames[kLastAppMode + 1] = {
    nullptr, "PoseModeOne", "PoseModeTwo", "PoseModeThree", "PoseModeFour", "FrameEditor", "PoseModeSix", "PoseModeSeven",
};
// The mode's scene, or null for a number outside 1 to 7.
constexpr const char* ModeSceneName(int mode)
{
    return mode >= kFirstAppMode && mode <= kLastAppMode ? kModeSceneNames[mode] : nullptr;
}

// The frame editors' mode switch: target 0 to 5 (the tours' buttons) visits
// the app mode of that entry, the mode the tour runs in.
constexpr int kModeSwitchTargetModes[] = {1, 2, 4, 3, 5, 2};
constexpr int kModeSwitchTargetCount = sizeof(kModeSwitchTargetModes) / sizeof(kModeSwitchTargetModes[0]);
// The target's mode, or 0 for a target outside 0 to 5.
constexpr int ModeSwitchTargetMode(int target)
{
    return target >= 0 && target < kModeSwitchTargetCount ? kModeSwitchTargetModes[target] : 0;
}

// The main menu's mode buttons: the button named for mode i (1 to 7; entry 0
// is no mode) opens that mode. Modes 3 and above open only while the integer
// preference kModeGateKey is 1.
constexpr const char* kModeButtonNames[kLastAppMode + 1] = {
    nullptr, "ModeButton1", "ModeButton2", "ModeButton3", "ModeButton4", "ModeButton5", "ModeButton6", "ModeButton7",
};
constexpr const char* kModeGateKey = "ModesUnlocked";

// Preference keys beside the app mode's (kAppModeKey): the value the frame
// editors start from, the flag that makes them load the sample project, and
// the flag the splash sequence sets once the menu has been seen.
constexpr const char* kEditorStartKey = "EditorStart";
constexpr const char* kSampleProjectKey = "LoadSampleProject";
constexpr const char* kMenuVisitedKey = "MenuVisited";
// The small scene scripts: the splash leads to the main menu scene
// (kMainMenuSceneName above); the main menu's tag (its object carries the
// MainMenu), the app mode the sample project opens in, and the tags the
// scripts find their objects by: the spin prop's hint, the four notices, the
// two texts the font scaler sizes and the range selector's low handle.
constexpr const char* kMainMenuTag = "MainMenu";
constexpr const char* kSampleProjectModeKey = "SampleProjectMode";
constexpr const char* kSpinHintTag = "SpinHint";
constexpr const char* kNoticeTags[4] = {"NoticeA", "NoticeB", "NoticeC", "NoticeD"};
constexpr const char* kScaledTextATag = "ScaledTextA";
constexpr const char* kScaledTextBTag = "ScaledTextB";
constexpr const char* kRangeLowHandleTag = "RangeLowHandle";
// The help screens: the object carrying the help movies' player, found by
// the page switcher; the remote banner's stored list address and the setting
// of its index address (a string preference; unset, the banner's no-address
// text, so that nothing is fetched).
constexpr const char* kHelpMovieTag = "HelpMovie";
// The menu's remote banner (its picture and link, the banner behaviour) and
// its offline notice, a child shown when the device has no network.
constexpr const char* kRemoteBannerObjectName = "RemoteBanner";
constexpr const char* kOfflineNoticeObjectName = "OfflineNotice";
constexpr const char* kBannerListAddressKey = "RemoteBannerListAddress";
constexpr const char* kBannerIndexAddressKey = "RemoteBannerIndexAddress";
// The posing screens' cameras: the tag of the pivot they orbit, the tags the
// view turn-back finds the second camera and its pivot by, the name of the
// second camera's object (the orbit rig's companion) and the key that turns a
// one-finger orbit into a pan. The frame editors' mode-switch record is
// kModeSwitchRecordObjectName below.
constexpr const char* kFigurePivotTag = "FigurePivot";
constexpr const char* kSecondCameraTag = "SecondCamera";
constexpr const char* kSecondPivotTag = "SecondPivot";
constexpr const char* kCameraCompanionObjectName = "SecondCamera";
// The goal markers' camera, the view camera's second child, and their layer.
constexpr const char* kGoalsCameraObjectName = "GoalsCamera";
constexpr const char* kIkGoalsLayer = "IkGoals";
constexpr const char* kOrbitModifierKey = "left shift";
// The named view objects that turn the cameras back (view 1 to view 6).
constexpr const char* kViewObjectNames[6] = {"ViewFront", "ViewRight", "ViewBack", "ViewLeft", "ViewTop", "ViewBottom"};

// The second frame editor's scene: the objects its start-up finds by name
// and the tags it finds groups by. Its service object is the view camera's
// (kMainCameraTag), which carries the undo history, the camera rig, the
// audio source and the sound loader.
constexpr const char* kModeSwitchRecordObjectName = "ModeSwitchRecord";
constexpr const char* kMenuButtonNames[] = {"MenuButtonA", "MenuButtonB", "MenuButtonC"};
constexpr const char* kModalOverlayName = "ModalOverlay";
constexpr const char* kMessageLabelName = "MessageLabel";
constexpr const char* kBusyObjectName = "BusyIndicator";
constexpr const char* kSketchModeObjectName = "SketchModeIndicator";
constexpr const char* kMenuPanelObjectName = "MenuPanel";
// The second editor's sample frame loaders (a scene's ready-made frames).
constexpr const char* kSampleFramesObjectName = "SampleFrames";
constexpr const char* kFigurePivotName = "Pivot";
constexpr const char* kSelectablesRootName = "Selectables";
constexpr const char* kHeaderTag = "EditorHeader";
constexpr const char* kDemoPointerName = "DemoPointer";
// The control the guided demonstration highlights, found by name.
constexpr const char* kDemoHighlightName = "DemoHighlight";
constexpr const char* kEditingPanelName = "EditingPanel";
constexpr const char* kFigureName = "Figure";
constexpr const char* kFrameLabelName = "FrameLabel";
constexpr const char* kBackdropName = "Backdrop";
constexpr const char* kBlockerName = "Blocker";
constexpr const char* kFollowerName = "Follower";
constexpr const char* kMarkerName = "Marker";
constexpr const char* kGhostFigureNames[] = {"GhostA", "GhostB", "GhostC", "GhostD"};
constexpr const char* kGhostLabelName = "GhostLabel";
constexpr const char* kRotationPartTag = "RotationPart";
constexpr const char* kEditingToolTag = "EditingTool";
constexpr const char* kSketchOverlayName = "SketchOverlay";
constexpr const char* kMenuTag = "EditorMenu";
constexpr const char* kKeyToggleObjectName = "KeyToggle";
constexpr const char* kFrameTimelineName = "FrameTimeline";
constexpr const char* kFrameTimelineBName = "FrameTimelineB";
constexpr const char* kPopupNames[] = {"PopupA", "PopupB", "PopupC", "PopupD"};
constexpr const char* kPoseStripName = "PoseStrip";
constexpr const char* kLibraryPanelName = "LibraryPanel";
constexpr const char* kToolGroupTag = "ToolGroup";
constexpr const char* kHandleButtonTName = "HandleButtonT";
constexpr const char* kHandleButtonRName = "HandleButtonR";
constexpr const char* kFeedbackGraphicTName = "FeedbackT";
constexpr const char* kFeedbackGraphicRName = "FeedbackR";
constexpr const char* kAlternateGraphicTName = "AlternateT";
constexpr const char* kAlternateGraphicRName = "AlternateR";
constexpr const char* kCoroutineGroupTag = "CoroutineGroup";
constexpr const char* kModeDialogName = "ModeDialog";
constexpr const char* kEscapePanelName = "EscapePanel";
// The input manager's button that toggles playback.
constexpr const char* kPlayButtonName = "Play";

// The app's shaders the data maker writes and the app finds by name: the
// camera recording's copy into frames of the recording's shape, and the
// sketch strokes' line material (vertex colours, blended).
constexpr const char* kRecordingCameraCopyShader = "Hidden/Recording/CameraCopy";
constexpr const char* kSketchLineShader = "Hidden/Sketch/Line";
// The particle renderer's built-in shader: the quad layout's colour times a
// texture, alpha blended in the transparent queue.
constexpr const char* kParticleShader = "Particles/Alpha Blended";

// The first frame editor's scene (the "FrameEditor" scene). Beside the
// second editor's names it shares (the record, message and frame labels, the
// figure, backdrop, blocker, ghosts and their label, the rotated-part tag,
// the sketch overlay, timelines, popups, library panel and strip, the handle
// buttons, feedback graphics and their companions, the quit question
// (kEscapePanelName), the guide object (kKeyToggleObjectName) and the play
// button), its start-up finds these by name or tag. Its service object is the
// view camera's (kMainCameraTag): the undo history, the camera rig and the
// audio source.
constexpr const char* kDimBackgroundName = "DimBackground";
constexpr const char* kLeavingOverlayName = "LeavingOverlay";
constexpr const char* kLoadingOverlayName = "LoadingOverlay";
constexpr const char* kSavingOverlayName = "SavingOverlay";
constexpr const char* kSequenceHostName = "GuidedSequences";
constexpr const char* kButtonParentName = "Buttons";
constexpr const char* kOrientationHolderName = "FigureOrientation";
constexpr const char* kHandleRootName = "HandleRoot";
constexpr const char* kFreePartName = "FreePart";
constexpr const char* kPartHandleTag = "PartHandle";
constexpr const char* kRootHandleTag = "RootHandle";
constexpr const char* kGuideSwitchName = "GuideSwitch";
constexpr const char* kGuideGroupTag = "GuideGroup";
constexpr const char* kHandleSetATag = "HandleSetA";
constexpr const char* kHandleSetBTag = "HandleSetB";
constexpr const char* kSettingsObjectName = "Settings";
constexpr const char* kMaxReachedPopupName = "MaxReachedPopup";
constexpr const char* kDeletePanelLabelName = "DeletePanelLabel";
constexpr const char* kLibraryFullPanelName = "LibraryFullPanel";
constexpr const char* kProjectPanelObjectName = "ProjectFiles";
// The IK components start-up disables and the late update solves are every
// IK component on the figure rig's object and under it.
constexpr const char* kEditorIkRigTag = kFigureRigTag;
// The play-range knobs of the frame strip: the object carrying the strip's
// camera (every screen and world conversion of the strip goes through it),
// the marker the two knobs share, and the camera tags of the view camera
// (the camera rig and the undo history) and of the orbit camera (the touch
// orbit camera).
constexpr const char* kStripCameraObjectName = "StripCamera";
constexpr const char* kRangeMarkerObjectName = "RangeMarker";
constexpr const char* kKnobViewCameraTag = kMainCameraTag;
constexpr const char* kKnobOrbitCameraTag = kSecondCameraTag;

// The first frame editor's scene as the data maker makes it: the objects it
// hands the scripts through their fields (the editor's, the controllers',
// the rig's, the selection display's and the knobs') and the object the
// buttons' listeners call, placed and bound by these names. The editor's
// object (tagged kFrameEditorTag) and its overlay canvas; the recording
// indicator; the group of the IK goals (kLeftFootGoalName ...) and of the
// rig's control points (kRigPointNamePrefix + 1 to the joint count, one per
// rig joint); a part's handle under kHandleRootName (the bone's name + kPartHandleSuffix);
// the selection display's frame and its two mode indicators; the frame
// strip's range bar.
constexpr const char* kFrameEditorObjectName = "FrameEditor";
constexpr const char* kEditorCanvasName = "EditorCanvas";
constexpr const char* kRecordIndicatorName = "RecordIndicator";
constexpr const char* kIkGoalsObjectName = "IkGoals";
// The sphere under each goal marker that shows it.
constexpr const char* kGoalKnobName = "Knob";
constexpr const char* kRigPointsObjectName = "RigPoints";
constexpr const char* kRigPointNamePrefix = "RigPoint";
constexpr const char* kPartHandleSuffix = "Handle";
// A part's pivot on its parent bone, where the part turns about its joint
// (the bone's name + kPartPivotSuffix; "Helper" keeps the biped bone
// detection from taking it for a bone of the limb its name names).
constexpr const char* kPartPivotSuffix = "PivotHelper";
constexpr const char* kSelectionFrameName = "SelectionFrame";
constexpr const char* kSelectionIndicatorTName = "IndicatorT";
constexpr const char* kSelectionIndicatorRName = "IndicatorR";
constexpr const char* kRangeBarObjectName = "RangeBar";
// The first editor's buttons in its column (kButtonParentName), top to
// bottom: the editor's fields hold the play button, the menu button and the
// first three (hidden while a frame is exported).
constexpr const char* kPreviousFrameButtonName = "PreviousFrameButton";
constexpr const char* kNextFrameButtonName = "NextFrameButton";
constexpr const char* kPlayFrameButtonName = "PlayButton";
constexpr const char* kExportButtonName = "ExportButton";
constexpr const char* kRecordButtonName = "RecordButton";
constexpr const char* kUndoButtonName = "UndoButton";
constexpr const char* kInsertFrameButtonName = "InsertFrameButton";
constexpr const char* kDeleteFrameButtonName = "DeleteFrameButton";
constexpr const char* kResetPoseButtonName = "ResetPoseButton";
constexpr const char* kEditorMenuButtonName = "MenuButton";
// Opens the menu panel, which holds the help screens.
constexpr const char* kHelpButtonName = "HelpButton";
constexpr const char* kProjectsButtonName = "ProjectsButton";
// The main menu's overlay canvas and the movie screen on it (the menu's
// field).
constexpr const char* kMenuCanvasName = "MenuCanvas";
constexpr const char* kMovieScreenName = "MovieScreen";

// Tags: 0 is the untagged value, 5 the tag cameras look for; the app's own
// tags are numbered from 20000 in the order they were named, the frame
// editor's first. Every tag the app's scenes give an object or find one by
// is here.
constexpr NumberedName kTags[] = {
    {0, kUntaggedTag},
    {5, kMainCameraTag},
    {20000, kFrameEditorTag},
    {20001, kPosedFigureTag},
    {20002, kFigureHandleGroupTag},
    {20003, kFigureRigTag},
    {20004, kGoalReferenceBodyTag},
    {20005, kGoalBoxCameraTag},
    {20006, kFigurePivotTag},
    {20007, kSecondCameraTag},
    {20008, kSecondPivotTag},
    {20009, kHeaderTag},
    {20010, kRotationPartTag},
    {20011, kEditingToolTag},
    {20012, kMenuTag},
    {20013, kToolGroupTag},
    {20014, kCoroutineGroupTag},
    {20015, kPartHandleTag},
    {20016, kRootHandleTag},
    {20017, kGuideGroupTag},
    {20018, kHandleSetATag},
    {20019, kHandleSetBTag},
    {20020, kStageTag},
    {20021, kTurnedFigureTag},
    {20022, kFigurePartTag},
    {20023, kFrameReceiverTag},
    {20024, kMainMenuTag},
    {20025, kSpinHintTag},
    {20026, kNoticeTags[0]},
    {20027, kNoticeTags[1]},
    {20028, kNoticeTags[2]},
    {20029, kNoticeTags[3]},
    {20030, kScaledTextATag},
    {20031, kScaledTextBTag},
    {20032, kRangeLowHandleTag},
    {20033, kHelpMovieTag},
};
constexpr size_t kTagCount = sizeof(kTags) / sizeof(kTags[0]);
} // namespace ContentNames
