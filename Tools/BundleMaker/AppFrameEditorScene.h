#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/SceneComponents.h"

// The first frame editor's scene "FrameEditor" (ContentNames::kModeSceneNames[5]):
// the editor on the object tagged "FrameEditor" with every partner its
// start-up finds by name or tag, the posable figure (AppFigure.h), the view
// camera with the undo history, the ghosts, the editor's overlay objects and
// buttons, and a light.

// The posing scenes' ground (a 40 x 40 m plane at the figure's soles, of
// its own mesh and material), the fill light beside the key light (the
// scene's directional light), and the frame strip's unlit materials (the
// knobs and the marker; the bar, of its own flat mesh).
inline constexpr const char* kPosingGroundName = "Ground";
inline constexpr const char* kPosingGroundMeshName = "Posing Ground";
inline constexpr const char* kPosingGroundMaterialName = "Posing Ground Material";
// The ground's shader, made for the posing scenes: one colour lit per vertex,
// its shadow read once a pixel (ShaderDescription.cpp).
inline constexpr const char* kPosingGroundShaderName = "Posing/Ground";
inline constexpr const char* kPosingFillLightName = "Fill Light";
inline constexpr const char* kFrameStripKnobMaterialName = "Frame Strip Knob Material";
inline constexpr const char* kFrameStripBarMaterialName = "Frame Strip Bar Material";
inline constexpr const char* kFrameStripBarMeshName = "Frame Strip Bar";
// The help screens' page and sub-page tabs, each its page's marker, carry an
// Animator of this controller: its bool "Current" (the marker parameter the
// page switcher sets) moves it between the states "Idle" and "Current".
inline constexpr const char* kHelpMarkerControllerName = "Help Marker Controller";
inline constexpr const char* kHelpMarkerIdleState = "Idle";
inline constexpr const char* kHelpMarkerCurrentState = "Current";
// The quality level the app draws at: the key light's soft shadows within
// 12 m, two per-pixel lights, and its samples a pixel at the edges, which the
// display, its read-backs (screenshots, exports) and the recorder all take.
// On Mesa's software renderer 4 samples cost more than the rest of the look
// together (clears, depth tests and shading of every sample).
inline constexpr int kPosingAntiAliasing = 4;

// The editor's overlay canvas: its object's name and its reference size in
// points, the app's (the canvas scales with the screen's height,
// SceneComponents.h).
inline constexpr const char* kFrameEditorCanvasName = ContentNames::kEditorCanvasName;
inline const Vector2f kFrameEditorCanvasSize = kAppCanvasReference;

// The editor's buttons, top to bottom in a column at the canvas's right
// edge, each calling one handler of the editor (with true, when confirmed
// is set).
struct FrameEditorButton
{
    const char* name;
    const char* caption;
    const char* handler;
    bool confirmed;
    // The panel under the canvas the handler is given, null for none.
    const char* panel = nullptr;
};
extern const FrameEditorButton kFrameEditorButtons[];
extern const size_t kFrameEditorButtonCount;
inline const Vector2f kFrameEditorButtonSize(96.0f, 40.0f);
inline constexpr float kFrameEditorButtonMargin = 10.0f;
inline constexpr float kFrameEditorButtonGap = 6.0f;
// Button `index`'s centre on a screen of the size (points from the top left
// corner, as touches give them): the column hangs from the canvas's top
// right corner.
Vector2f FrameEditorButtonCentre(size_t index, const Vector2f& screen);
// The button that opens and closes the project file panel's list, 96 x 40
// canvas points under the frame-number label at the top left: its centre on
// a screen of the size (points from the top left corner).
Vector2f FrameEditorProjectsButtonCentre(const Vector2f& screen);
// The open project list: kFrameEditorProjectListSize canvas points at the
// canvas's middle, holding the rows from its top, each
// kFrameEditorProjectRowHeight tall, one ProjectFilePanel::kRowHeight apart,
// in a scroll view clipped to the list.
inline const Vector2f kFrameEditorProjectListSize(420.0f, 320.0f);
inline const Vector2f kFrameEditorProjectRowSize(400.0f, 72.0f);
// Where row `row` (from 0) of the open project list shows on a screen of the
// size, its rows scrolled `scrolled` canvas points up.
Vector2f FrameEditorProjectRowCentre(size_t row, const Vector2f& screen, float scrolled = 0.0f);
// How far the rows of a list of `rows` scroll: what they run past the
// list's height, 0 when they fit.
float FrameEditorProjectListScrollRange(size_t rows);

// Where the view camera shows a point of the scene on a screen of the size
// (points from the top left corner, as touches give them): it stands 2.4 m
// before the figure, 30 degrees to its left, at the height of its middle,
// looking at it with a vertical field of view of 60 degrees.
Vector2f FrameEditorScreenPoint(const Vector3f& world, const Vector2f& screen);

// The help screens on the menu panel, which the "Help" button of the column
// opens: kFrameEditorHelpPanelSize canvas points at the canvas's middle, a
// row of kFrameEditorHelpPageCount page tabs along its top, the page under
// them (each its own colour, kFrameEditorHelpPageColours), page 3 (from 0)
// holding two sub-page tabs and its sub pages (kFrameEditorHelpSubPageColours),
// and the close button at its bottom. The page switcher on the panel shows
// one page at a time; a tab shows its page.
inline constexpr int kFrameEditorHelpPageCount = 4;
inline constexpr int kFrameEditorHelpSubPageCount = 2;
inline const Vector2f kFrameEditorHelpPanelSize(560.0f, 400.0f);
inline const ColorRGBAf kFrameEditorHelpPageColours[kFrameEditorHelpPageCount] = {
    {0.85f, 0.55f, 0.20f, 1.0f}, {0.25f, 0.60f, 0.35f, 1.0f}, {0.55f, 0.30f, 0.70f, 1.0f}, {0.20f, 0.45f, 0.80f, 1.0f}};
inline const ColorRGBAf kFrameEditorHelpSubPageColours[kFrameEditorHelpSubPageCount] = {{0.90f, 0.85f, 0.30f, 1.0f},
                                                                                         {0.35f, 0.80f, 0.85f, 1.0f}};
// On a screen of the size (points from the top left corner): the centre of
// page tab `page`, of sub-page tab `sub`, of the close button; a point of
// the page left of the sub pages and clear of its title, and a point of a
// sub page clear of its title.
Vector2f FrameEditorHelpTabCentre(int page, const Vector2f& screen);
Vector2f FrameEditorHelpSubTabCentre(int sub, const Vector2f& screen);
Vector2f FrameEditorHelpCloseCentre(const Vector2f& screen);
Vector2f FrameEditorHelpPagePoint(const Vector2f& screen);
// The movie sub page's button, which plays the help movie: its centre.
Vector2f FrameEditorHelpMovieButtonCentre(const Vector2f& screen);
// The help movie (made with the movie kit's writer, held as a text asset):
// kFrameEditorHelpMovieColours.size() frames of one colour each, at
// kFrameEditorHelpMovieFrameRate frames a second. It plays on the help
// panel's movie screen (kFrameEditorHelpMovieScreenColour) through the
// player on kHelpMovieObjectName.
inline constexpr int kFrameEditorHelpMovieWidth = 64;
inline constexpr int kFrameEditorHelpMovieHeight = 36;
inline constexpr float kFrameEditorHelpMovieFrameRate = 4.0f;
inline const ColorRGBAf kFrameEditorHelpMovieColours[] = {
    {0.90f, 0.20f, 0.20f, 1.0f}, {0.20f, 0.80f, 0.25f, 1.0f}, {0.20f, 0.35f, 0.90f, 1.0f}, {0.95f, 0.85f, 0.20f, 1.0f},
    {0.80f, 0.25f, 0.85f, 1.0f}, {0.20f, 0.85f, 0.85f, 1.0f}, {0.95f, 0.55f, 0.15f, 1.0f}, {0.95f, 0.95f, 0.95f, 1.0f}};
inline const ColorRGBAf kFrameEditorHelpMovieScreenColour(0.02f, 0.02f, 0.03f, 1.0f);
inline constexpr const char* kHelpMovieAssetName = "Help Movie";
inline constexpr const char* kHelpMovieObjectName = "HelpMovie";
// The picture of the movie's close control (the player's close sprite): a
// cross of the colour on transparent black, drawn over the movie's top
// right corner while it plays.
inline constexpr const char* kHelpMovieCloseSpriteName = "Movie Close";
inline constexpr int kHelpMovieCloseSize = 64;
inline const ColorRGBAf kHelpMovieCloseColour(0.95f, 0.25f, 0.2f, 1.0f);
Vector2f FrameEditorHelpSubPagePoint(const Vector2f& screen);

// The scene's project path ("Assets/Scenes/FrameEditor.velto": its loaded
// name is the mode-5 scene's).
const char* FrameEditorScenePath();
// The asset name of the editor's text table (the last part of its resource
// path, ContentNames::kFrameEditorTextsResource).
std::string FrameEditorTextsAssetName();

SceneDescription MakeFrameEditorSceneDescription();

// What the scene's scripts load from the resources (the editor's text table
// "Texts/FrameEditorTexts" and the highlight materials), the ground's and
// the frame strip's meshes and materials, and the quality level the posing
// screens are drawn at.
void AddFrameEditorSceneAssets(DataFolderDescription& description);

// The frame editor's scene alone, as scene 0, with the default settings and
// assets and its own (for the content check and the tests).
DataFolderDescription MakeFrameEditorDataFolderDescription();

// The editor's text table: one "key:text" line per message the first
// editor shows.
const char* FrameEditorTextTable();

// The project file panel's built-in projects, in the panel's row order: as
// many as the largest panel lists (the mode-4 scene's eight; the panel
// shows the first two in modes 1, 2, 3 and 5 and none in 6 and 7, by the
// mode it reads), each in every editor's scene. Each is a name (the panel's row shows it) and the
// editor's project text: every frame holds the world place and turn of each
// transform of the edited figure below it in the order the editor lists them
// (the figure's first child and all below it, depth first), the positions of
// the editor's positioned parts, the local turns of the parts the second
// editor's frames hold (IsSecondEditorRotationPart, in its order), the reference turn written
// as the panel reads a built-in project (270 degrees of yaw short of the
// figure's own) and the edited flag set.
struct FrameEditorSampleProject
{
    const char* name;
    std::string text;
};
std::vector<FrameEditorSampleProject> MakeFrameEditorSampleProjects();

