#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/SceneComponents.h"

// The guided tour's objects in a frame editor's scene: the canvas the
// guided sequence draws on (the app's 1024 x 768 reference points, scaled
// with the screen's height, SceneComponents.h; an overlay over the
// editor's), holding, back to front,
// - "TourCover": the cover the script fades between chapters, black over
//   the whole canvas, inactive;
// - "TourCaptions": one caption panel "Caption<i>" per text of the member's
//   table (kSequence<N>Captions), 760 x 80 at the top centre, inactive;
// - "SecondPointer" (sequence 1 only, the one that glides two pointers): a
//   pointer image like the first, inactive;
// - "TourPanel": the panel the script confirms, inactive, drawing nothing,
//   with the `EditorPanelButton` that hides it (the member's confirm button;
//   the second editor's frame strip's panel button too);
// - "GuidedSequences" (ContentNames::kSequenceHostName): the pointer image,
//   48 x 48 at the centre, carrying the scene's sequence member; the editor
//   finds it by name at start-up, hides it and shows it for a tour;
// - the demo buttons (kTourDemos, top to bottom): each asks the first
//   editor for a tour (`SaveAndSwitchMode` with its target; "DemoButton": 4,
//   the tour of app mode 5 in this scene; "DemoButtonTwo": 1, the second
//   editor's tour of app mode 2 in "PoseModeTwo"; "DemoButtonOne": 0, that
//   of app mode 1 in "PoseModeOne"; "DemoButtonThree": 3, that of app mode 3
//   in "PoseModeThree"; "DemoButtonFour": 2, that of app mode 4 in
//   "PoseModeFour").
// The camera rig the sequences orbit, pan and zoom is the view camera's
// `OrbitCameraRig` about the object tagged "FigurePivot".

inline constexpr const char* kTourCanvasName = "TourCanvas";
inline constexpr const char* kTourCoverName = "TourCover";
inline constexpr const char* kTourCaptionsName = "TourCaptions";
inline constexpr const char* kTourSecondPointerName = "SecondPointer";
inline constexpr const char* kTourPanelButtonName = "TourPanel";
inline constexpr const char* kTourDemoButtonName = "DemoButton";
inline constexpr const char* kTourSecondDemoButtonName = "DemoButtonTwo";
inline constexpr const char* kTourModeOneDemoButtonName = "DemoButtonOne";
inline constexpr const char* kTourModeThreeDemoButtonName = "DemoButtonThree";
inline constexpr const char* kTourModeFourDemoButtonName = "DemoButtonFour";
inline constexpr const char* kTourFigurePivotName = "FigurePivot";
inline const Vector2f kTourCanvasSize = kAppCanvasReference;
inline const Vector2f kTourPointerSize(48.0f, 48.0f);
inline const Vector2f kTourCaptionSize(760.0f, 80.0f);
// The demo buttons: 96 x 36 points in a column at the left edge, 12 in,
// the first 112 down from the top (under the editor's projects button, clear
// of the figure, the editor's column at the right and the tour's captions at
// the top centre).
inline const Vector2f kTourDemoButtonSize(96.0f, 36.0f);
inline const Vector2f kTourDemoButtonInset(12.0f, 112.0f);
// The next demo button stands this far below the one before.
inline constexpr float kTourDemoButtonStep = 40.0f;
struct TourDemo
{
    const char* name;
    const char* caption;
    int target;
};
extern const TourDemo kTourDemos[];
extern const size_t kTourDemoCount;
// The pointer's and the cover's colours.
inline const ColorRGBAf kTourPointerColour(1.0f, 0.55f, 0.1f, 1.0f);
inline const ColorRGBAf kTourCoverColour(0.0f, 0.0f, 0.0f, 0.0f);

// The caption texts of sequence `member` (1 to 5) and their count.
const char* const* TourCaptionTexts(int member, size_t* count);

// Where demo button `index`'s centre lies on a screen of the size (points
// from the top left corner, as touches give them).
Vector2f TourDemoButtonCentre(const Vector2f& screen, size_t index = 0);

// The first frame editor's tour (sequence 5, the app mode of its scene):
// adds the tour canvas, the camera rig on "Main Camera" and its pivot at the
// figure's middle to the scene of `MakeFrameEditorSceneDescription`, the
// member's references wired to the scene's editor, selection display,
// panel button holder, captions and cover, and under "TourDrags" the
// position drags its script drives (the hands' goals and the body's).
void AddFrameEditorTour(SceneDescription& scene);

// The second editor's tour scene of app mode 2, "PoseModeTwo"
// (ContentNames::kModeSceneNames[2], "Assets/Scenes/PoseModeTwo.velto"): the
// frame editor's scene with `FrameEditorB` on "FrameEditor" in place of the
// first editor, the objects its start-up finds that the first editor's
// scene lacks, and the tour canvas with `ScriptedSequence2` (the editor's
// sequence host), the position drags its script drives under "TourDrags".
// The first editor's tour target 1 names this scene; the script's hand-over
// returns to the mode the tour was asked from.
const char* SecondEditorTourScenePath();
SceneDescription MakeSecondEditorTourSceneDescription();
// That scene alone, as scene 0, with the default settings and the frame
// editor's assets (for the content check and the tour's player run).
DataFolderDescription MakeSecondEditorTourDataFolderDescription();

// The second editor's tour scene of app mode 1, "PoseModeOne"
// (ContentNames::kModeSceneNames[1]): the scene of "PoseModeTwo" with
// `ScriptedSequence1` on the pointer in place of sequence 2 (its second
// pointer shown, the body drag its slot 4, the editor's button column the
// buttons it aims at). The first editor's tour target 0 names this scene.
const char* ModeOneTourScenePath();
SceneDescription MakeModeOneTourSceneDescription();
// That scene alone, as scene 0, with the default settings and the frame
// editor's assets.
DataFolderDescription MakeModeOneTourDataFolderDescription();

// The second editor's tour scene of app mode 3, "PoseModeThree"
// (ContentNames::kModeSceneNames[3]): the scene of "PoseModeTwo" with
// `ScriptedSequence3` on the pointer: the body drag its slot 4, the figure's
// left upper arm, forearm and hand (each turning about its own axes with its
// `PartDragController08`) its `dragParts08`, the left and the right hand's
// goal drags (`PartDragController11`) its `dragParts11`. The first editor's
// tour target 3 names this scene.
const char* ModeThreeTourScenePath();
SceneDescription MakeModeThreeTourSceneDescription();
DataFolderDescription MakeModeThreeTourDataFolderDescription();

// The second editor's tour scene of app mode 4, "PoseModeFour"
// (ContentNames::kModeSceneNames[4]): the scene of "PoseModeTwo" with
// `ScriptedSequence4` on the pointer, its `dragParts` in the script's order:
// the left and the right hand's goal drags (`PartDragController11`; the
// right one's holder stands on its goal, whose screen point the script aims
// at), the neck turned with the view (`PartDragController07` in place of its
// own controller), the body drag (`PartDragController10`) and the left
// shoulder turned about the view's axes (`PartDragController09` in place of
// its own). The first editor's tour target 2 names this scene.
const char* ModeFourTourScenePath();
SceneDescription MakeModeFourTourSceneDescription();
DataFolderDescription MakeModeFourTourDataFolderDescription();

// The second editor's scenes of app modes 6 and 7, "PoseModeSix" and
// "PoseModeSeven" (ContentNames::kModeSceneNames[6] and [7]): the scene of
// "PoseModeTwo" with the tour canvas's pointer carrying no sequence (these
// modes run no guided tour; the editor hides the pointer). The modes differ
// from the others in the editor and the controllers themselves (the
// selection display, the highlight left on a released part, the project
// list of saved files only), by the app mode they read. They are reached
// through the editors' mode switch: a switch asked from mode 6 or 7 returns
// to its scene. Any other mode gives an empty scene.
const char* ModeWithoutTourScenePath(int mode);
SceneDescription MakeModeWithoutTourSceneDescription(int mode);
// Each scene alone, as scene 0, with the default settings and the frame
// editor's assets.
DataFolderDescription MakeModeSixDataFolderDescription();
DataFolderDescription MakeModeSevenDataFolderDescription();
