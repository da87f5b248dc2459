#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Tools/BundleMaker/DataFolderDescription.h"

// The frame editor's posable figure as scene objects: the mannequin of the
// biped figure's table (Kinds/FigureKind.h) under the orientation holder,
// drawn by its parts, with a collider, a renderer, a frame link and a drag
// controller on each movable part, the "Biped IK" component with its bones
// bound, the figure rig and its joints, the IK goal markers, the part
// handles and the turn and move handles.

// What a body part of the figure carries besides its collider and renderer.
enum class FigurePartController
{
    // Turned about its joint while a handle follows the finger, the figure
    // re-solved (PartDragController01).
    kTurnAboutPivot,
    // Turned about its own axes (PartDragController08).
    kOwnAxes,
};

enum class FigurePartCollider
{
    kBox,
    // Along the part's longest side, as wide as its widest other side.
    kCapsule,
};

struct FigurePartSetup
{
    const char* bone;
    FigurePartController controller;
    FigurePartCollider collider;
};

// Every body part of the figure that takes a touch, in table order: the
// eyes, inside the head's collider, take none.
extern const FigurePartSetup kFigurePartSetups[];
extern const size_t kFigurePartSetupCount;

// The parts a guided sequence may swing about their joint (the second
// editor's tour drags the left upper leg so): each has a handle under the
// handle root and a pivot ("<part>Pivot") on its parent bone at its joint.
extern const char* const kFigurePivotTurnedParts[];
extern const size_t kFigurePivotTurnedPartCount;

// The scene path of the move handle (under its holder, which its moves
// carry) and the turn handle (under the handle group).
std::string MoveHandlePath();
std::string TurnHandlePath();

// The scene paths of everything of the figure a touch picks and drags: the
// body parts, the goal markers, the move and turn handles (the selection
// display's parts).
std::vector<std::string> PosableFigurePickedPaths();

// The PartDragController01 of one of those parts: it swings the part about
// its pivot's right axis while the part's handle follows the finger up and
// down, and the figure re-solves.
ComponentDescription MakePivotTurnController(const char* bone);

// The scene path of the edited figure's root object and of a bone under it.
std::string PosableFigurePath();
std::string PosableFigureBonePath(const char* bone);

// The middle of a body part's mesh at rest, in the scene (the figure stands
// at the origin).
Vector3f PosableFigurePartCentre(const char* bone);
// A bone object's position at rest, in the scene.
Vector3f PosableFigureBonePosition(const char* bone);
// A point of a bone's own space at rest, in the scene.
Vector3f PosableFigureRestPoint(const char* bone, const Vector3f& local);

// The free part's tethered handle (its knob drawn, its tether a line to
// the tether's end) and the tether's end, which stands where the handle
// rests: the line has no length until the handle is dragged away.
inline constexpr const char* kTetherHandleName = "TetherHandle";
inline constexpr const char* kTetherKnobName = "TetherKnob";
inline constexpr const char* kTetherEndName = "TetherEnd";
inline constexpr const char* kTetherLineMaterialName = "Tether Line Material";
// The tether's colour, unlike anything else the editor draws.
inline constexpr float kTetherLineColour[3] = {1.0f, 0.0f, 1.0f};
// The handle's and the tether end's place in the scene at rest.
Vector3f PosableFigureTetherHandlePosition();
// The scene path of the tethered handle (under the free part).
std::string PosableFigureTetherHandlePath();
// Gives the free part of the figure's root objects its tethered handle and
// puts the tether's end after it. The handle's drag reports to the second
// frame editor, so only that editor's scenes have it.
void AddFigureTetheredHandle(std::vector<GameObjectDescription>& roots);

// The figure's parts whose local turns the second frame editor's frames
// hold: every body part that takes a touch but the pelvis, which carries
// the goal reference's tag. That editor finds them by their tag
// ("RotationPart") when it shows the figure at its start, so it lists them
// in the order the figure's objects activate: each object before its
// children, depth first.
bool IsSecondEditorRotationPart(const std::string& bone);
// Tags those parts of the posable figure among the roots (the second
// editor's scenes; the first editor finds its parts otherwise).
void TagSecondEditorRotationParts(std::vector<GameObjectDescription>& roots);
// Calls `visit` on each of them below `object` (and on `object` itself), in
// the second editor's order.
template <typename Visit> void VisitSecondEditorRotationParts(const GameObjectDescription& object, Visit&& visit)
{
    if (IsSecondEditorRotationPart(object.name))
        visit(object);
    for (const GameObjectDescription& child : object.children)
        VisitSecondEditorRotationParts(child, visit);
}

// The figure's root objects in scene order: the orientation holder with the
// figure and the rig points under it, the handle root with the part
// handles, the move and turn handles, the free part, the pivot reference and
// the IK goal markers. Objects drawn while editing are on `layer`.
std::vector<GameObjectDescription> MakePosableFigureObjects(int layer);

// Gives the bone objects of another mannequin (a ghost, from
// MakeFigureObjectDescription) the same transforms below its root bone, in
// the same order, as the posable figure's, so that the figure's bones and
// the other's pair up by index: a place holder ("<joint>Place") where the
// figure has a rig joint.
void MatchPosableFigureBones(GameObjectDescription& rootBone);

// The highlight materials as resources: "Materials/PartHighlight" (a
// pressed part) and "Materials/SelectionHighlight" (the selection display).
void AddFigureHighlightMaterials(DataFolderDescription& description);

// The tether line's material and its texture, of the tether's colour.
void AddFigureTetherLineAssets(DataFolderDescription& description);
