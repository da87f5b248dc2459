/*
 * Describes the scenes in which a scripted sequence drives the frame editor, and the Data folders
 * that hold one such scene each. The first editor's scene gets its tour added in place; the second
 * editor's scenes start from that same scene, which MakeSecondEditorSceneBase strips and rebuilds
 * before a caller adds its own drags, sequence and tour canvas. While a scene is being described
 * no real object exists, so references are kept as path strings inside wiring functions and looked
 * up later. Object names are thus a contract between the code that makes an object and the code
 * that wires it. Pointers into the description's vectors hold only until that vector grows.
 */
#include "Tools/BundleMaker/AppTourScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "App/Frames/EditorPanelButton.h"
#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorB.h"
#include "App/Manipulation/Camera/OrbitCameraRig.h"
#include "App/Manipulation/Controllers/FrameEditingPositionDrags.h"
#include "App/Manipulation/Controllers/FrameEditingRotators.h"
#include "App/Manipulation/Controllers/PartDragController01.h"
#include "App/Manipulation/Controllers/PartDragController03.h"
#include "App/Manipulation/Controllers/PartDragController06.h"
#include "App/Manipulation/Controllers/PartDragController07.h"
#include "App/Manipulation/Controllers/PositionDragMembers.h"
#include "App/Manipulation/Rig/SegmentFollower.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Screens/HelpScreens.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Screens/SplashSequence.h"
#include "App/Screens/Sequences/ScriptedSequence1.h"
#include "App/Screens/Sequences/ScriptedSequence2.h"
#include "App/Screens/Sequences/ScriptedSequence3.h"
#include "App/Screens/Sequences/ScriptedSequence4.h"
#include "App/Screens/Sequences/ScriptedSequence5.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "Tools/BundleMaker/AppFigure.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppSceneParts.h"
#include "Tools/BundleMaker/SceneComponents.h"

using namespace AppScene;

namespace
{
namespace Names = ContentNames;
namespace STexts = Screens::ScreensTexts;

// The path of the tour scene of an app mode (1 to 4).
const char* TourScenePath(int mode)
{
    // The strings are static because callers keep the bare character pointer: it stays valid after
    // the return, which a local string's would not. Mode 1 reads the first entry and mode 4 the
    // last, so the argument has to lie in 1 to 4.
    static const std::string paths[] = {ScenePathOf(Names::ModeSceneName(1)), ScenePathOf(Names::ModeSceneName(2)),
                                        ScenePathOf(Names::ModeSceneName(3)), ScenePathOf(Names::ModeSceneName(4))};
    return paths[mode - 1].c_str();
}

// A Data folder of one tour scene alone, with the app's settings and the
// frame editor's assets it reads.
DataFolderDescription TourDataFolderDescription(SceneDescription scene)
{
    DataFolderDescription description;
    // The scene is taken by value and moved in, so a caller's temporary passes through without
    // copying its whole object tree.
    description.scenes.push_back(std::move(scene));
    AddDefaultDataFolderSettings(description);
    AddFrameEditorSceneAssets(description);
    return description;
}

// The view camera's distance from the figure's middle, which the rig keeps.
constexpr float kRigDistance = 2.4f;
constexpr float kRigZoomSpeed = 0.1f;
constexpr float kRigPanGain = 0.002f;
// Shared by the figure pivots, the selectables root, the follower, the marker and the body drag's
// follower, which all start at this height on the vertical axis. Changing it moves them together;
// giving one of them a height of its own would part it from the others.
constexpr float kFigureMiddleHeight = 0.95f;
// The second editor's tour: the figure's goal markers and the holders of the
// position drags the script drives.
constexpr const char* kTourGoalsName = Names::kIkGoalsObjectName;
// TourDragPath and MakeFirstEditorTourDrags write the same name out as a literal. The second
// editor's scenes remove the first editor's drags by this constant and then add a root of the same
// name, so the spellings have to change together, or both sets of drags would stand in one scene.
constexpr const char* kTourDragsName = "TourDrags";
constexpr const char* kTourBodyDragName = "BodyDrag";
constexpr const char* kTourGoalDragName = "GoalDrag";

RectTransformDescription Whole()
{
    // Stretches over the parent: the anchors sit on its opposite corners and nothing is added to
    // the size. The pivot is left at the description's default.
    RectTransformDescription layout;
    layout.anchorMin = Vector2f(0.0f, 0.0f);
    layout.anchorMax = Vector2f(1.0f, 1.0f);
    layout.sizeDelta = Vector2f(0.0f, 0.0f);
    return layout;
}

// Both anchors share one point, so the size is fixed and does not follow the parent. The offset
// runs from that point to the pivot. A caption uses (0.5, 1) for anchor and pivot with an offset
// of (0, -24), which puts its top edge 24 units below the parent's top, centred.
RectTransformDescription At(Vector2f anchor, Vector2f pivot, Vector2f offset, Vector2f size)
{
    RectTransformDescription layout;
    layout.anchorMin = anchor;
    layout.anchorMax = anchor;
    layout.pivot = pivot;
    layout.anchoredPosition = offset;
    layout.sizeDelta = size;
    return layout;
}

// Makes one caption panel, hidden until the sequence shows it. The index becomes part of the name,
// and CaptionPaths builds the same name again for the wiring, so the two must number alike, from
// 0.
GameObjectDescription Caption(size_t index, const char* text)
{
    GameObjectDescription panel = MakeUIObjectDescription(
        "Caption" + std::to_string(index), At(Vector2f(0.5f, 1.0f), Vector2f(0.5f, 1.0f), Vector2f(0.0f, -24.0f), kTourCaptionSize));
    AddImage(panel, ColorRGBAf(0.08f, 0.09f, 0.12f, 0.85f), {}, false);
    panel.active = false;
    GameObjectDescription label = MakeUIObjectDescription("Text", Whole());
    TextSettings settings;
    settings.text = text;
    settings.fontSize = 24;
    AddText(label, settings);
    // The label is copied into the panel here, so changes to it after this line would not reach
    // the scene.
    panel.children.push_back(label);
    return panel;
}

GameObjectDescription Pointer(const std::string& name)
{
    GameObjectDescription pointer =
        MakeUIObjectDescription(name, At(Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f::zero, kTourPointerSize));
    AddImage(pointer, kTourPointerColour, {}, false);
    return pointer;
}

std::string CanvasPath(const char* child)
{
    return std::string(kTourCanvasName) + "/" + child;
}

// Gives the paths of the captions in script order: the entry at 2 ends in "/Caption2". The count
// has to be the one MakeTourCanvas used for the same member, which holds because both take it from
// TourCaptionTexts.
std::vector<std::string> CaptionPaths(size_t count)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i)
        paths.push_back(CanvasPath(kTourCaptionsName) + "/Caption" + std::to_string(i));
    return paths;
}

// The tour canvas with the member on the pointer (the member's component
// description comes with its wiring).
GameObjectDescription MakeTourCanvas(int member, ComponentDescription sequence, bool demoButton)
{
    CanvasSettings settings;
    // Over the editor's overlay canvas (sorting order 0).
    settings.sortingOrder = 1;
    // The canvas is laid out in units of this reference size, so the button insets and sizes below
    // are canvas units, not pixels. TourDemoButtonCentre does the conversion to the screen.
    settings.referenceResolution = kTourCanvasSize;
    GameObjectDescription canvas = MakeCanvasObjectDescription(kTourCanvasName, settings);

    // The cover goes in first so that the captions and pointers, as later siblings, are drawn over
    // it.
    GameObjectDescription cover = MakeUIObjectDescription(kTourCoverName, Whole());
    AddImage(cover, kTourCoverColour, {}, false);
    cover.active = false;
    canvas.children.push_back(cover);

    GameObjectDescription captions = MakeUIObjectDescription(kTourCaptionsName, Whole());
    size_t count = 0;
    // Member 0, used for modes without a tour, gets a null table and a count of 0. The loop then
    // does not run, so the null table is not read.
    const char* const* texts = TourCaptionTexts(member, &count);
    for (size_t i = 0; i < count; ++i)
        captions.children.push_back(Caption(i, texts[i]));
    canvas.children.push_back(captions);

    // Sequence 1 is the one whose wiring asks for a second pointer, so the other canvases go
    // without it.
    if (member == 1)
    {
        GameObjectDescription second = Pointer(kTourSecondPointerName);
        second.active = false;
        canvas.children.push_back(second);
    }

    // The panel the script confirms: its button hides it (inactive, drawing
    // nothing).
    GameObjectDescription panel = MakeUIObjectDescription(kTourPanelButtonName, Whole());
    panel.active = false;
    // The button hides the object it sits on. It still has to find that object by path, since the
    // real object does not exist while the description is being made.
    panel.components.push_back(Script<Frames::EditorPanelButton>(
        "Frames.EditorPanelButton", [](Frames::EditorPanelButton& button, const DescribedObjects& objects)
        { button.panel = GameObjectAt(objects, CanvasPath(kTourPanelButtonName)); }));
    canvas.children.push_back(panel);

    GameObjectDescription pointer = Pointer(Names::kSequenceHostName);
    // A member is inactive until its tour begins (the start activates it).
    // The first editor finds its host by name and hides it itself; the
    // second is given it, so outside a tour it stays hidden.
    pointer.active = member == 5;
    // A default component description has an empty script name and means that no sequence belongs
    // here. The pointer itself is added all the same, because the second editor is wired to it as
    // its sequence host.
    if (!sequence.script.empty())
        pointer.components.push_back(std::move(sequence));
    canvas.children.push_back(pointer);

    // The demo buttons call Frames.FrameEditorA by name. The second editor's scenes have that
    // component removed, so their canvases end here.
    if (!demoButton)
        return canvas;
    for (size_t d = 0; d < kTourDemoCount; ++d)
    {
        // The anchor is the canvas's top left corner and y grows upwards, hence the negated inset
        // and step. The button at index 2 lies two steps below the first. TourDemoButtonCentre
        // repeats this sum with y counted downwards, so a change of layout has to be made in both.
        const TourDemo& entry = kTourDemos[d];
        GameObjectDescription demo = MakeUIObjectDescription(
            entry.name, At(Vector2f(0.0f, 1.0f), Vector2f(0.0f, 1.0f),
                           Vector2f(kTourDemoButtonInset.x, -kTourDemoButtonInset.y - static_cast<float>(d) * kTourDemoButtonStep),
                           kTourDemoButtonSize));
        AddImage(demo, ColorRGBAf(0.2f, 0.22f, 0.26f, 0.9f));
        // The click is stored as data: an object name, a component name, a method name and one
        // integer. Nothing here checks those names against the real class, so renaming
        // SaveAndSwitchMode means changing this string too.
        PersistentListenerDescription listener;
        listener.targetObject = Names::kFrameEditorObjectName;
        listener.targetComponent = "Frames.FrameEditorA";
        listener.method = "SaveAndSwitchMode";
        listener.argument = PersistentListenerDescription::Argument::kInt;
        listener.intValue = entry.target;
        // The path given is the place the button will have in the finished scene, so it is right
        // only while the button stays a direct child of the tour canvas.
        AddButton(demo, {listener}, CanvasPath(entry.name));
        GameObjectDescription label = MakeUIObjectDescription(std::string(entry.name) + "Label", Whole());
        TextSettings text;
        text.text = entry.caption;
        text.fontSize = 18;
        AddText(label, text);
        demo.children.push_back(label);
        canvas.children.push_back(demo);
    }
    return canvas;
}

// The first editor's tour drags (sequence 5's slots 5 and 6): two
// PartDragController06 moving the hands' goals (each the other's partner)
// and a PartDragController05 lifting the body's goal, with the chain, the
// followers and the segment followers they carry along as objects of their
// own under "TourDrags". The holders take no touch.
constexpr const char* kTourHandDragNames[] = {"LeftHandDrag", "RightHandDrag"};
constexpr const char* kTourBodyLiftName = "BodyLift";
constexpr const char* kTourGoalsObjectName = Names::kIkGoalsObjectName;

std::string TourDragPath(const std::string& name)
{
    return std::string("TourDrags/") + name;
}

std::string GoalObjectPath(const char* goal)
{
    return std::string(kTourGoalsObjectName) + "/" + goal;
}

// Both paths are captured by value. The wiring runs after this function has returned, when
// references to its parameters would no longer be valid.
ComponentDescription Follower(const std::string& start, const std::string& end)
{
    return Script<Manipulation::SegmentFollower>("Manipulation.SegmentFollower",
                                                 [start, end](Manipulation::SegmentFollower& follower, const DescribedObjects& objects)
                                                 {
                                                     follower.segmentStart = TransformAt(objects, start);
                                                     follower.segmentEnd = TransformAt(objects, end);
                                                 });
}

// Builds one holder for each hand and one for the body lift. Each holder's controller is wired to
// children of that same holder, so the wiring functions and the loops that create the children
// must use the same names and counts.
GameObjectDescription MakeFirstEditorTourDrags()
{
    GameObjectDescription drags = Described("TourDrags");
    const char* goals[] = {Names::kLeftHandGoalName, Names::kRightHandGoalName};
    for (int side = 0; side < 2; ++side)
    {
        const std::string part = GoalObjectPath(goals[side]);
        // With side 0 the left hand's goal is the part and index 1 - 0 gives the right one as
        // partner; with side 1 they trade places. Each hand thus names the other.
        const std::string partner = GoalObjectPath(goals[1 - side]);
        const std::string prefix = std::string(kTourHandDragNames[side]);
        GameObjectDescription holder = Described(prefix);
        holder.components.push_back(Script("Frames.FrameEditorLink"));
        holder.components.push_back(Script<Manipulation::PartDragController06>(
            "Manipulation.PartDragController06",
            [part, partner, prefix](Manipulation::PartDragController06& controller, const DescribedObjects& objects)
            {
                controller.highlightObject = GameObjectAt(objects, part);
                controller.dragBehaviourHolder = GameObjectAt(objects, part);
                controller.part = GameObjectAt(objects, part);
                controller.partner = GameObjectAt(objects, partner);
                // The list is created here and filled in order from Chain1 up to kChainLength. For
                // the left hand the first path is "TourDrags/LeftHandDrag/Chain1". The loop that
                // creates the children counts the same way, from 1 and up to the same constant.
                controller.chain = managed::New<Manipulation::GameObjectList>();
                for (int k = 1; k <= Manipulation::PartDragController06::kChainLength; ++k)
                    controller.chain->Add(GameObjectAt(objects, TourDragPath(prefix + "/Chain" + std::to_string(k))));
                controller.followerA = GameObjectAt(objects, TourDragPath(prefix + "/FollowerA"));
                controller.followerB = GameObjectAt(objects, TourDragPath(prefix + "/FollowerB"));
                controller.followerC = GameObjectAt(objects, TourDragPath(prefix + "/FollowerC"));
                controller.followerD = GameObjectAt(objects, TourDragPath(prefix + "/FollowerD"));
                controller.segmentFollower1 = GameObjectAt(objects, TourDragPath(prefix + "/Segment1"));
                controller.segmentFollower2 = GameObjectAt(objects, TourDragPath(prefix + "/Segment2"));
                controller.segmentFollower3 = GameObjectAt(objects, TourDragPath(prefix + "/Segment3"));
                controller.segmentFollower4 = GameObjectAt(objects, TourDragPath(prefix + "/Segment4"));
            }));
        for (int k = 1; k <= Manipulation::PartDragController06::kChainLength; ++k)
            holder.children.push_back(Described("Chain" + std::to_string(k)));
        // These four names are also spelled out in the wiring above; a name changed in one place
        // alone would leave its lookup without an object.
        for (const char* follower : {"FollowerA", "FollowerB", "FollowerC", "FollowerD"})
            holder.children.push_back(Described(follower));
        for (int k = 1; k <= 4; ++k)
        {
            GameObjectDescription segment = Described("Segment" + std::to_string(k));
            // The four segments of a hand share the same ends, from this hand's goal to the other
            // hand's.
            segment.components.push_back(Follower(part, partner));
            holder.children.push_back(segment);
        }
        drags.children.push_back(holder);
    }
    const std::string body = GoalObjectPath(Names::kBodyGoalName);
    GameObjectDescription lift = Described(kTourBodyLiftName);
    lift.components.push_back(Script("Frames.FrameEditorLink"));
    lift.components.push_back(Script<Manipulation::PartDragController05>(
        "Manipulation.PartDragController05",
        [body](Manipulation::PartDragController05& controller, const DescribedObjects& objects)
        {
            controller.highlightObject = GameObjectAt(objects, body);
            controller.dragBehaviourHolder = GameObjectAt(objects, body);
            controller.part = GameObjectAt(objects, body);
            controller.coupledObject = GameObjectAt(objects, TourDragPath(std::string(kTourBodyLiftName) + "/Coupled"));
            controller.followerObject = GameObjectAt(objects, TourDragPath(std::string(kTourBodyLiftName) + "/Segment"));
        }));
    lift.children.push_back(Described("Coupled"));
    GameObjectDescription segment = Described("Segment");
    // The lift's one segment runs from the body's goal to the spine's, so it needs both to be
    // children of the goals object.
    segment.components.push_back(Follower(body, GoalObjectPath(Names::kSpineGoalName)));
    lift.children.push_back(segment);
    drags.children.push_back(lift);
    return drags;
}

// Returns the first root of that name, or null when there is none. The pointer goes into
// scene.roots, and adding a root may move that vector's contents, so callers finish with the
// pointer before they append roots.
GameObjectDescription* FindRoot(SceneDescription& scene, const char* name)
{
    for (GameObjectDescription& root : scene.roots)
        if (root.name == name)
            return &root;
    return nullptr;
}
} // namespace

// The one source for a member's captions and their number. The canvas builds its panels from it
// and the wiring takes its paths from it, so the two agree without a separate constant. The count
// is written on each branch and must not be null; an unknown member gives 0 and a null table.
const char* const* TourCaptionTexts(int member, size_t* count)
{
    switch (member)
    {
    case 1:
        *count = std::size(STexts::kSequence1Captions);
        return STexts::kSequence1Captions;
    case 2:
        *count = std::size(STexts::kSequence2Captions);
        return STexts::kSequence2Captions;
    case 3:
        *count = std::size(STexts::kSequence3Captions);
        return STexts::kSequence3Captions;
    case 4:
        *count = std::size(STexts::kSequence4Captions);
        return STexts::kSequence4Captions;
    case 5:
        *count = std::size(STexts::kSequence5Captions);
        return STexts::kSequence5Captions;
    default:
        *count = 0;
        return nullptr;
    }
}

// The tour of app mode 5 in this scene, then the second editor's of app
// modes 2 ("PoseModeTwo"), 1 ("PoseModeOne"), 3 ("PoseModeThree") and 4
// ("PoseModeFour"); the targets are the first editor's (target 2 opens
// mode 4, target 3 mode 3).
const TourDemo kTourDemos[] = {{kTourDemoButtonName, "Demo", 4},
                               {kTourSecondDemoButtonName, "Demo 2", 1},
                               {kTourModeOneDemoButtonName, "Demo 1", 0},
                               {kTourModeThreeDemoButtonName, "Demo 3", 3},
                               {kTourModeFourDemoButtonName, "Demo 4", 2}};
// Taken from the table itself, so a new row also gets its button from the loop in MakeTourCanvas.
const size_t kTourDemoCount = sizeof(kTourDemos) / sizeof(kTourDemos[0]);

// Gives a demo button's middle in screen pixels, with y counted down from the top edge. The layout
// places the button's top left corner, so half its size is added to reach the middle. With a scale
// of 2 and index 1, y is twice the sum of the inset, one step and half the height.
Vector2f TourDemoButtonCentre(const Vector2f& screen, size_t index)
{
    const float scale = AppCanvasScale(screen);
    return Vector2f(scale * (kTourDemoButtonInset.x + 0.5f * kTourDemoButtonSize.x),
                    scale * (kTourDemoButtonInset.y + static_cast<float>(index) * kTourDemoButtonStep + 0.5f * kTourDemoButtonSize.y));
}

// Turns a frame editor scene into its touring form by appending to it. The scene must already hold
// the camera, the editor object, its canvas and the figure's goals, because the sequence and the
// drags are wired to them by name. A scene without the main camera gets no rig.
void AddFrameEditorTour(SceneDescription& scene)
{
    // Used up before the first root is appended below, since that may move the roots and leave
    // this pointer dangling.
    GameObjectDescription* camera = FindRoot(scene, Names::kMainCameraObjectName);
    if (camera != nullptr)
        camera->components.push_back(Script<Manipulation::OrbitCameraRig>("Manipulation.OrbitCameraRig",
                                                                          [](Manipulation::OrbitCameraRig& rig, const DescribedObjects&)
                                                                          {
                                                                              rig.distance = kRigDistance;
                                                                              rig.zoomSpeed = kRigZoomSpeed;
                                                                              rig.panGain = kRigPanGain;
                                                                          }));
    scene.roots.push_back(Described(kTourFigurePivotName, Names::kFigurePivotTag, Vector3f(0.0f, kFigureMiddleHeight, 0.0f)));

    size_t captionCount = 0;
    // Called for the count alone; the texts themselves went into the caption panels or will do so
    // in MakeTourCanvas.
    TourCaptionTexts(5, &captionCount);
    const std::vector<std::string> captions = CaptionPaths(captionCount);
    // The parts the script drags by position: the hands' goals, then the
    // body's.
    scene.roots.push_back(MakeFirstEditorTourDrags());
    const std::vector<std::string> dragParts = {TourDragPath(kTourHandDragNames[0]), TourDragPath(kTourHandDragNames[1]),
                                                TourDragPath(kTourBodyLiftName)};
    ComponentDescription sequence = Script<Screens::ScriptedSequence5>(
        "Screens.ScriptedSequence5",
        [captions, dragParts](Screens::ScriptedSequence5& member, const DescribedObjects& objects)
        {
            member.cameraRig = ScriptAt<Manipulation::OrbitCameraRig>(objects, Names::kMainCameraObjectName);
            member.selectionHud = GameObjectAt(objects, std::string(kFrameEditorCanvasName) + "/" + Names::kSelectionHudObjectName);
            member.frameEditor = ScriptAt<Frames::FrameEditorA>(objects, Names::kFrameEditorObjectName);
            member.confirmButton = GameObjectAt(objects, CanvasPath(kTourPanelButtonName));
            member.captions = GameObjectsAt(objects, captions);
            member.cover = GameObjectAt(objects, CanvasPath(kTourCoverName));
            member.dragParts = GameObjectsAt(objects, dragParts);
        });
    // Member 5 makes the pointer active from the start, and the last argument adds the demo
    // buttons, which only this scene can serve.
    scene.roots.push_back(MakeTourCanvas(5, std::move(sequence), true));
}

namespace
{
// An object the second editor finds and shows or hides, drawing nothing of
// its own.
GameObjectDescription Marked(const std::string& name, const RectTransformDescription& layout, const char* tag = "")
{
    GameObjectDescription object = MakeUIObjectDescription(name, layout);
    object.tag = tag;
    return object;
}

// This name and the two after it are used on both sides: SecondEditor looks the objects up by them
// and MakeSecondEditorSceneBase creates them. The strip view's name is used only where that view
// is made.
constexpr const char* kSecondEditorSidePanelName = "SidePanel";
constexpr const char* kSecondEditorToolAnimatorName = "ToolAnimator";
constexpr const char* kSecondEditorNumberPanelName = "NumberPanel";
constexpr const char* kSecondEditorPoseStripViewName = "PoseStripView";

std::string EditorCanvasPath(const char* child)
{
    return std::string(kFrameEditorCanvasName) + "/" + child;
}

// The second editor on the editor object, wired to what its start-up does
// not find by name.
ComponentDescription SecondEditor()
{
    return Script<Frames::FrameEditorB>("Frames.FrameEditorB",
                                        [](Frames::FrameEditorB& editor, const DescribedObjects& objects)
                                        {
                                            const std::string column = EditorCanvasPath(Names::kButtonParentName) + "/";
                                            // This object lies on the tour canvas, as does the
                                            // strip panel button below. The scene base does not
                                            // build that canvas, so each caller has to add it,
                                            // including the modes without a tour.
                                            editor.sequenceHost = GameObjectAt(objects, CanvasPath(Names::kSequenceHostName));
                                            // Assets and components come as native objects, while
                                            // the editor's fields hold managed ones: the wrapper
                                            // is fetched or created, then cast. If the asset is
                                            // not found, the field keeps its initial value.
                                            if (::Object* table = objects.FindAsset(FrameEditorTextsAssetName().c_str()))
                                                editor.textTableAsset =
                                                    managed::As<VeltoEngine::TextAsset>(GetOrCreateScriptingWrapper(table).Get());
                                            // Both the object and its camera component are tested,
                                            // so a scene lacking either leaves projectionCamera as
                                            // it was and the rest of the wiring goes on.
                                            if (GameObject* camera = objects.FindGameObject(Names::kMainCameraObjectName))
                                                if (::Camera* component = camera->QueryComponent<::Camera>())
                                                    editor.projectionCamera =
                                                        managed::As<VeltoEngine::Camera>(GetOrCreateScriptingWrapper(component).Get());
                                            editor.toolToggle = TransformAt(objects, EditorCanvasPath(Names::kKeyToggleObjectName));
                                            // This path is written out, while the panel is created
                                            // at the end of the canvas changes under
                                            // Names::kEditingPanelName with a child "ToolPanel".
                                            // The spellings have to stay the same.
                                            editor.initialToolPanel = GameObjectAt(objects, EditorCanvasPath("EditingPanel/ToolPanel"));
                                            // The same object as sequenceHost: the pointer serves
                                            // both fields.
                                            editor.pendingSwitchObject = GameObjectAt(objects, CanvasPath(Names::kSequenceHostName));
                                            editor.recordIndicator = GameObjectAt(objects, EditorCanvasPath(Names::kRecordIndicatorName));
                                            editor.sidePanel = GameObjectAt(objects, EditorCanvasPath(kSecondEditorSidePanelName));
                                            editor.toolAnimatorObject =
                                                GameObjectAt(objects, EditorCanvasPath(kSecondEditorToolAnimatorName));
                                            editor.numberPanel = GameObjectAt(objects, EditorCanvasPath(kSecondEditorNumberPanelName));
                                            editor.stripPanelButton =
                                                ScriptAt<Frames::EditorPanelButton>(objects, CanvasPath(kTourPanelButtonName));
                                            // The play button's behaviours stand for its animator (the
                                            // playback takes their object).
                                            editor.playButton = ScriptAt<VeltoEngine::MonoBehaviour>(objects, column + Names::kPlayFrameButtonName);
                                            editor.menuPlayButton = ScriptAt<VeltoEngine::MonoBehaviour>(objects, column + Names::kPlayFrameButtonName);
                                            // Found because the scene base adds a
                                            // Screens.HelpOverlay script to the menu panel. The
                                            // field takes a plain component, hence the cast.
                                            editor.helpOverlay = managed::As<VeltoEngine::Component>(
                                                ScriptAt<Screens::HelpOverlay>(objects, EditorCanvasPath(Names::kMenuPanelObjectName)).Get());
                                        });
}
// The first editor's button listeners call the second editor, by the
// second editor's names of the commands where they differ (the play,
// export, recording, insert, delete, leave and help buttons, the help
// screens' close).
void RetargetListeners(GameObjectDescription& object)
{
    // Works on the text of the serialized fields, over the object and its children. First the
    // component name is exchanged, then the method names that differ; a method not in the table
    // keeps its name and is called by it on the second editor.
    static const std::string first = "Frames.FrameEditorA";
    static const std::pair<const char*, const char*> renamed[] = {
        {"PlayAnimation", "PlayCommand"},       {"BeginFrameExport", "ExportImagesCommand"}, {"BeginVideoRecording", "RecordCommand"},
        {"InsertFrame", "InsertFrameCommand"}, {"DeleteCurrentFrame", "DeleteFrameCommand"}, {"LeaveToMenu", "SaveAndLeave"},
        {"ToggleMenuPanel", "ToggleModalPanel"}, {"ClosePanel", "ClosePanelObject"},
    };
    for (ComponentDescription& component : object.components)
    {
        // The search may go on from the same position, because the new text does not contain the
        // old one; otherwise the loop would not end.
        for (size_t at = component.fields.find(first); at != std::string::npos; at = component.fields.find(first, at))
            component.fields.replace(at, first.size(), "Frames.FrameEditorB");
        for (const auto& [ofFirst, ofSecond] : renamed)
        {
            // The key and both quotes are part of the search, so only a whole method name matches.
            // "InsertFrame" is replaced, while "InsertFrameCommand" is left alone because its
            // closing quote comes later. The single space after the colon must match the way the
            // fields are written.
            const std::string from = std::string("\"m_TargetMethod\": \"") + ofFirst + "\"";
            const std::string to = std::string("\"m_TargetMethod\": \"") + ofSecond + "\"";
            // The search goes on behind the inserted text, so a replacement is not looked at again
            // for the same entry.
            for (size_t at = component.fields.find(from); at != std::string::npos; at = component.fields.find(from, at + to.size()))
                component.fields.replace(at, from.size(), to);
        }
    }
    for (GameObjectDescription& child : object.children)
        RetargetListeners(child);
}
// The controllers without a set-up of their own show their parts on the
// selection display in app mode 2: they are given it.
void GiveSelectionDisplay(GameObjectDescription& object)
{
    // Wraps the wiring function of each matching controller instead of replacing it. The earlier
    // function is copied into the new one, runs first and keeps its references; the selection
    // display is added after it.
    for (ComponentDescription& component : object.components)
        if (component.script == "Manipulation.PartDragController01")
            component.configure = [earlier = component.configure](Component& made, const DescribedObjects& objects)
            {
                // A controller may have come without a wiring function, so the copy is tested
                // before the call.
                if (earlier)
                    earlier(made, objects);
                // Goes from the native component to the script object behind it and casts that to
                // the controller's type. The result is tested, so the display is set only where
                // there is such an object.
                managed::Ref<Manipulation::PartDragController01> controller =
                    managed::As<Manipulation::PartDragController01>(static_cast<MonoBehaviour&>(made).GetInstance().Get());
                if (controller)
                    controller->selectionHud =
                        ScriptAt<Manipulation::SelectionHud>(objects, EditorCanvasPath(Names::kSelectionHudObjectName));
            };
    for (GameObjectDescription& child : object.children)
        GiveSelectionDisplay(child);
}
} // namespace

const char* SecondEditorTourScenePath()
{
    return TourScenePath(2);
}

namespace
{
GameObjectDescription* FindAt(SceneDescription& scene, const std::string& path);
void ReplacePartController(SceneDescription& scene, const char* bone, ComponentDescription controller);

// The frame editor's scene with the second editor and the position drags,
// without a tour canvas.
SceneDescription MakeSecondEditorSceneBase(const char* path)
{
    // Starts from the complete first editor scene and changes it in steps: take out the first
    // tour, exchange the editor, adjust the figure's parts, rework the canvas, set the tags, then
    // append the new roots. Some steps rely on earlier ones, so their order matters. The caller
    // adds the tour canvas.
    SceneDescription scene = MakeFrameEditorSceneDescription();
    scene.path = path;
    // The first editor's tour canvas and drags give way to the second's.
    std::erase_if(scene.roots,
                  [](const GameObjectDescription& root) { return root.name == kTourCanvasName || root.name == kTourDragsName; });
    if (GameObjectDescription* editor = FindRoot(scene, Names::kFrameEditorObjectName))
    {
        // The old editor is taken off before the new one goes on, so the object carries one editor
        // and listeners that name the second find it here.
        std::erase_if(editor->components, [](const ComponentDescription& component) { return component.script == "Frames.FrameEditorA"; });
        editor->components.push_back(SecondEditor());
    }
    // Has to come before the tagging further down, which looks for the tethered handle among the
    // free part's children.
    AddFigureTetheredHandle(scene.roots);
    // The second editor's frames hold the figure's parts by their tag.
    TagSecondEditorRotationParts(scene.roots);
    // The second editor's sequence swings the left upper leg about its
    // joint.
    ReplacePartController(scene, "LeftUpperLeg", MakePivotTurnController("LeftUpperLeg"));
    // Runs after the upper leg's controller has been exchanged, so that a replacement of the
    // matching type gets the display as well. Controllers put in later by a caller are not
    // reached; mode 4 adds only types this step would pass over.
    for (GameObjectDescription& root : scene.roots)
        GiveSelectionDisplay(root);
    if (GameObjectDescription* canvas = FindRoot(scene, kFrameEditorCanvasName))
    {
        // The second editor finds these and hides them itself; the first
        // editor's waiting overlays, which it hides at start, stay hidden.
        for (GameObjectDescription& child : canvas->children)
        {
            // The help screens on the menu panel are the second editor's
            // help overlay too: its modal panels restart and mark them, a
            // closed help movie hides through them.
            if (child.name == Names::kMenuPanelObjectName)
                child.components.push_back(Script("Screens.HelpOverlay"));
            if (child.name == Names::kModalOverlayName || child.name == Names::kMenuPanelObjectName)
                child.active = true;
            if (child.name == Names::kLoadingOverlayName || child.name == Names::kSavingOverlayName ||
                child.name == Names::kLeavingOverlayName || child.name == Names::kMaxReachedPopupName ||
                child.name == Names::kSettingsObjectName || child.name == Names::kDimBackgroundName)
                child.active = false;
            // Found by the second editor, drawn by the first's pose library.
            if (child.name == Names::kPoseStripName)
                child.components.clear();
        }
        const Vector2f small(56.0f, 40.0f);
        const Vector2f topRight(1.0f, 1.0f);
        GameObjectDescription menu = MakeUIObjectDescription("EditorMenu", Whole());
        menu.tag = Names::kMenuTag;
        // Anchor and pivot are both the top right corner, so x is the distance of a button's right
        // edge from the canvas's. The three stand at -120, -182 and -244: a step of 62 for a width
        // of 56 leaves gaps of 6.
        for (size_t b = 0; b < 3; ++b)
            menu.children.push_back(Marked(Names::kMenuButtonNames[b],
                                           At(topRight, topRight, Vector2f(-120.0f - 62.0f * static_cast<float>(b), -10.0f), small)));
        canvas->children.push_back(menu);
        for (const char* name : {Names::kBusyObjectName, Names::kSketchModeObjectName, Names::kDemoPointerName, Names::kModeDialogName})
            canvas->children.push_back(Marked(name, At(Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f::zero, small)));
        // The pose strip lays itself out in its parent's scroll view.
        for (GameObjectDescription& child : canvas->children)
            if (child.name == Names::kPoseStripName)
            {
                // The strip is moved into the new view first, and the view then takes the strip's
                // old slot, so the order among the siblings stays. The strip is now one level
                // deeper, which is why the loop above, which sees direct children only, had to
                // clear its components before this.
                GameObjectDescription view = MakeUIObjectDescription(kSecondEditorPoseStripViewName, Whole());
                view.components.push_back(Script("VeltoEngine.UI.ScrollRect"));
                view.children.push_back(std::move(child));
                child = std::move(view);
                break;
            }
        // The number panel the second editor opens for a pose of its
        // library: its first child's text holds the pose's number.
        GameObjectDescription number = MakeUIObjectDescription(
            kSecondEditorNumberPanelName, At(Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f::zero, Vector2f(200.0f, 80.0f)));
        AddImage(number, ColorRGBAf(0.08f, 0.09f, 0.12f, 0.85f), {}, false);
        number.active = false;
        GameObjectDescription numberLabel = MakeUIObjectDescription("Text", Whole());
        TextSettings numberText;
        numberText.text = "0";
        numberText.fontSize = 24;
        AddText(numberLabel, numberText);
        number.children.push_back(numberLabel);
        canvas->children.push_back(number);
        // The tool panel's animated button the second editor opens and
        // closes (a selectable it makes interactable again).
        GameObjectDescription tool =
            MakeUIObjectDescription(kSecondEditorToolAnimatorName, At(Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f::zero, small));
        // With an alpha of 0 the image gives the button a graphic that cannot be seen. The empty
        // listener list below means a click calls nothing.
        AddImage(tool, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), {}, false);
        AddButton(tool, {}, EditorCanvasPath(kSecondEditorToolAnimatorName));
        canvas->children.push_back(tool);
        // The side panel the second editor shows with its modal panels.
        GameObjectDescription side = Marked(kSecondEditorSidePanelName, Whole());
        side.active = false;
        canvas->children.push_back(side);
        // Covers the whole canvas as it stands now. Needed because the first editor's component is
        // gone: a listener still naming it would have no target on the editor object.
        RetargetListeners(*canvas);
        // The editing controls the image export, the video recording and the
        // thumbnail capture switch off, found by their tag: the button
        // column, the projects button, the handle-mode buttons, the guide
        // switch and the drag feedback here, the goal markers, the figure's
        // handles and the frame strip's camera below.
        for (GameObjectDescription& child : canvas->children)
            for (const char* name : {Names::kButtonParentName, Names::kProjectsButtonName, Names::kHandleButtonTName,
                                     Names::kHandleButtonRName, Names::kGuideSwitchName, Names::kDragFeedbackObjectName})
                if (child.name == name)
                    child.tag = Names::kCoroutineGroupTag;
        // Added after the retargeting and the tagging, neither of which it needs, as it has no
        // listeners and is not in the tagged group. The editor takes its child as the first tool
        // panel, and sequence 1 is wired to the panel itself.
        GameObjectDescription panel = MakeUIObjectDescription(Names::kEditingPanelName, Whole());
        panel.children.push_back(MakeUIObjectDescription("ToolPanel", Whole()));
        canvas->children.push_back(panel);
    }
    // The figure's handles belong to the group too: the move handle's plate
    // under the feet and the free part's tethered handle (its knob and line).
    const std::string tetherPath = PosableFigureTetherHandlePath();
    // Keeps what follows the last slash: "A/B/Knob" gives "Knob". Without a slash, rfind returns
    // npos, and adding 1 wraps to 0, so the whole string is kept.
    const std::string tetherName = tetherPath.substr(tetherPath.rfind('/') + 1);
    for (GameObjectDescription& root : scene.roots)
    {
        if (root.name == Names::kIkGoalsObjectName || root.name == Names::kFigureHandlesObjectName ||
            root.name == Names::kStripCameraObjectName || root.name == Names::kMoveHandleHolderName)
            root.tag = Names::kCoroutineGroupTag;
        if (root.name == Names::kFreePartName)
            for (GameObjectDescription& child : root.children)
                if (child.name == tetherName)
                    child.tag = Names::kCoroutineGroupTag;
    }
    for (const char* name : {Names::kFigurePivotName, Names::kSelectablesRootName})
        scene.roots.push_back(Described(name, "", Vector3f(0.0f, kFigureMiddleHeight, 0.0f)));
    // The follower turns with the figure's frames and is a handle of the
    // whole figure: its controller puts it back at its stored place when
    // the editor restores it (before ready-made frames are handed over). It
    // has no collider and takes no touch.
    GameObjectDescription follower = Described(Names::kFollowerName, "", Vector3f(0.0f, kFigureMiddleHeight, 0.0f));
    follower.components.push_back(Script<Manipulation::PartDragController03>(
        "Manipulation.PartDragController03",
        [](Manipulation::PartDragController03& controller, const DescribedObjects& objects)
        {
            controller.highlightObject = GameObjectAt(objects, Names::kFollowerName);
            controller.dragBehaviourHolder = GameObjectAt(objects, Names::kFollowerName);
            controller.turnHandle = GameObjectAt(objects, Names::kFollowerName);
            controller.figurePivot = GameObjectAt(objects, Names::kOrientationHolderName);
            // No paths are given here or for the segment followers, so the follower carries
            // nothing along. The optional group is created at its full length with no slot filled
            // in by this wiring.
            controller.carriedObjects = GameObjectsAt(objects, {});
            controller.optionalGroup =
                managed::NewArray<managed::Ref<VeltoEngine::GameObject>>(Manipulation::PartDragController03::kOptionalCount);
            controller.segmentFollowerObjects = GameObjectsAt(objects, {});
        }));
    scene.roots.push_back(follower);
    // The editor fades the marker's material while the figure is edited.
    GameObjectDescription marker = Described(Names::kMarkerName, "", Vector3f(0.0f, kFigureMiddleHeight, 0.0f));
    marker.localScale = Vector3f(0.05f, 0.05f, 0.05f);
    marker.components.push_back(Engine("MeshFilter",
                                       [](Component& component, const DescribedObjects& objects)
                                       {
                                           ::Object* mesh = objects.FindAsset("New-Sphere.fbx");
                                           // The mesh is referred to by instance ID, not by
                                           // pointer. If the asset is not found the filter gets
                                           // the empty ID, and the scene is still built.
                                           static_cast<MeshFilter&>(component).SetMeshReference(mesh != nullptr ? mesh->GetInstanceID()
                                                                                                                : kInstanceIDNone);
                                       }));
    marker.components.push_back(Engine("MeshRenderer",
                                       [](Component& component, const DescribedObjects& objects)
                                       {
                                           MeshRenderer& renderer = static_cast<MeshRenderer&>(component);
                                           ::Object* material = objects.FindAsset("Standard Material");
                                           // The slot has to exist before a material is put into
                                           // it, so the count is set first and then index 0.
                                           renderer.SetMaterialCount(1);
                                           renderer.SetMaterial(material != nullptr ? material->GetInstanceID() : kInstanceIDNone, 0);
                                       }));
    scene.roots.push_back(marker);

    // The position drags the script drives: the body as a whole by its goal
    // marker (its follower found by name, its two markers kept before their
    // anchors) and the left hand's goal; neither takes a touch of its own.
    const std::string bodyGoal = std::string(kTourGoalsName) + "/" + Names::kBodyGoalName;
    const std::string handGoal = std::string(kTourGoalsName) + "/" + Names::kLeftHandGoalName;
    GameObjectDescription drags = Described(kTourDragsName);
    GameObjectDescription body = Described(kTourBodyDragName);
    body.components.push_back(Script("Frames.FrameEditorLink"));
    body.components.push_back(Script<Manipulation::PartDragController10>(
        "Manipulation.PartDragController10",
        [bodyGoal](Manipulation::PartDragController10& controller, const DescribedObjects& objects)
        {
            controller.highlightObject = GameObjectAt(objects, bodyGoal);
            controller.dragBehaviourHolder = GameObjectAt(objects, bodyGoal);
            controller.target = GameObjectAt(objects, bodyGoal);
            // The anchors and markers are looked up directly under "TourDrags", as siblings of the
            // body's holder and not its children. The list that fills the drags object below has
            // to keep them there.
            const std::string root = std::string(kTourDragsName) + "/";
            controller.anchorA = GameObjectAt(objects, root + "AnchorA");
            controller.markerA = GameObjectAt(objects, root + "MarkerA");
            controller.anchorB = GameObjectAt(objects, root + "AnchorB");
            controller.markerB = GameObjectAt(objects, root + "MarkerB");
        }));
    GameObjectDescription goal = Described(kTourGoalDragName);
    goal.components.push_back(Script("Frames.FrameEditorLink"));
    goal.components.push_back(Script<Manipulation::PartDragController11>(
        "Manipulation.PartDragController11",
        [handGoal](Manipulation::PartDragController11& controller, const DescribedObjects& objects)
        {
            controller.highlightObject = GameObjectAt(objects, handGoal);
            controller.dragBehaviourHolder = GameObjectAt(objects, handGoal);
            controller.target = GameObjectAt(objects, handGoal);
        }));
    // The two holders are copied here, so their components must be complete by now. The anchors
    // start 0.1 to either side on the x axis, 0.2 apart; the markers start at the default place.
    drags.children = {body,
                      goal,
                      Described("AnchorA", "", Vector3f(-0.1f, 0.0f, 0.0f)),
                      Described("MarkerA"),
                      Described("AnchorB", "", Vector3f(0.1f, 0.0f, 0.0f)),
                      Described("MarkerB")};
    scene.roots.push_back(drags);
    scene.roots.push_back(Described(Names::kBodyDragFollowerName, "", Vector3f(0.0f, kFigureMiddleHeight, 0.0f)));

    // The sample frame loaders: the scene's ready-made frames are the first
    // built-in project, held as its project text (the editor's saved form)
    // and read by the editor's own reader at their start.
    GameObjectDescription samples = Described(Names::kSampleFramesObjectName);
    // Needs at least one sample project, since front() on an empty list is not allowed. The
    // project's name doubles as the name of its text asset.
    const std::string sample = MakeFrameEditorSampleProjects().front().name;
    // The name is captured by value, and this function is in turn copied into both loaders'
    // wiring, so it still works after the scene description has been returned.
    const auto projectOf = [sample](const DescribedObjects& objects)
    {
        ::Object* text = objects.FindAsset(sample.c_str());
        // A text that is not found gives the loader an empty reference.
        return text != nullptr ? managed::As<VeltoEngine::TextAsset>(GetOrCreateScriptingWrapper(text).Get())
                               : managed::Ref<VeltoEngine::TextAsset>();
    };
    samples.components.push_back(Script<Screens::SampleFramesLoader>(
        "Screens.SampleFramesLoader",
        [projectOf](Screens::SampleFramesLoader& loader, const DescribedObjects& objects) { loader.project = projectOf(objects); }));
    samples.components.push_back(Script<Screens::SampleFramesApplier>("Screens.SampleFramesApplier",
                                                                      [projectOf](Screens::SampleFramesApplier& applier, const DescribedObjects& objects)
                                                                      {
                                                                          applier.project = projectOf(objects);
                                                                          applier.editorObject =
                                                                              GameObjectAt(objects, Names::kFrameEditorObjectName);
                                                                      }));
    scene.roots.push_back(samples);
    return scene;
}

// The second editor's tour members' common references.
template <typename Member>
void WireSecondEditorMember(Member& member, const DescribedObjects& objects, const std::vector<std::string>& captions)
{
    // Sets the fields that sequences 1 to 4 have in common; the template fits any type with these
    // members. Sequence 5 is wired on its own because its frameEditor is the first editor's type.
    // The confirm button, captions and cover are on the tour canvas, so that has to be in the
    // scene too.
    member.cameraRig = ScriptAt<Manipulation::OrbitCameraRig>(objects, Names::kMainCameraObjectName);
    member.selectionHud = GameObjectAt(objects, EditorCanvasPath(Names::kSelectionHudObjectName));
    member.frameEditor = ScriptAt<Frames::FrameEditorB>(objects, Names::kFrameEditorObjectName);
    member.confirmButton = GameObjectAt(objects, CanvasPath(kTourPanelButtonName));
    member.captions = GameObjectsAt(objects, captions);
    member.cover = GameObjectAt(objects, CanvasPath(kTourCoverName));
}

// Called while the scene is being described: the finished paths are stored in the wiring function,
// which then does not need the member's number.
std::vector<std::string> MemberCaptionPaths(int member)
{
    size_t count = 0;
    TourCaptionTexts(member, &count);
    return CaptionPaths(count);
}

std::string TourDragsChild(const char* name)
{
    return std::string(kTourDragsName) + "/" + name;
}
} // namespace

SceneDescription MakeSecondEditorTourSceneDescription()
{
    SceneDescription scene = MakeSecondEditorSceneBase(SecondEditorTourScenePath());
    ComponentDescription sequence = Script<Screens::ScriptedSequence2>(
        "Screens.ScriptedSequence2",
        [captions = MemberCaptionPaths(2)](Screens::ScriptedSequence2& member, const DescribedObjects& objects)
        {
            WireSecondEditorMember(member, objects, captions);
            // The figure's own bone, whose controller the scene base exchanged for the pivot turn.
            // The other two drag parts are holders under "TourDrags".
            member.dragPart01 = GameObjectAt(objects, PosableFigureBonePath("LeftUpperLeg"));
            member.dragPart10 = GameObjectAt(objects, TourDragsChild(kTourBodyDragName));
            member.dragPart11 = GameObjectAt(objects, TourDragsChild(kTourGoalDragName));
        });
    // The number selects the caption texts and must be the one given to MemberCaptionPaths above;
    // with another one the wiring would look for more or fewer captions than the canvas has.
    scene.roots.push_back(MakeTourCanvas(2, std::move(sequence), false));
    return scene;
}

DataFolderDescription MakeSecondEditorTourDataFolderDescription()
{
    return TourDataFolderDescription(MakeSecondEditorTourSceneDescription());
}

const char* ModeOneTourScenePath()
{
    return TourScenePath(1);
}

SceneDescription MakeModeOneTourSceneDescription()
{
    SceneDescription scene = MakeSecondEditorSceneBase(ModeOneTourScenePath());
    ComponentDescription sequence = Script<Screens::ScriptedSequence1>(
        "Screens.ScriptedSequence1",
        [captions = MemberCaptionPaths(1)](Screens::ScriptedSequence1& member, const DescribedObjects& objects)
        {
            WireSecondEditorMember(member, objects, captions);
            // Exists because the canvas is made with member 1 below; for any other number this
            // path would lead nowhere.
            member.secondPointer = GameObjectAt(objects, CanvasPath(kTourSecondPointerName));
            member.dragPart10 = GameObjectAt(objects, TourDragsChild(kTourBodyDragName));
            // The panel the script closes and the column whose first button
            // it aims at.
            member.buttonObject = GameObjectAt(objects, EditorCanvasPath(Names::kEditingPanelName));
            member.targetButtonParent = GameObjectAt(objects, EditorCanvasPath(Names::kButtonParentName));
        });
    scene.roots.push_back(MakeTourCanvas(1, std::move(sequence), false));
    return scene;
}

DataFolderDescription MakeModeOneTourDataFolderDescription()
{
    return TourDataFolderDescription(MakeModeOneTourSceneDescription());
}

namespace
{
// The object at a path of root and child names ('/' between), or null.
GameObjectDescription* FindAt(SceneDescription& scene, const std::string& path)
{
    // Walks down one level for each name. With "A/B" the first round takes "A" among the roots and
    // the second "B" among its children; begin is then 4, past the size of 3, and the loop ends.
    // As with FindRoot, the result holds only until a vector along the path grows.
    std::vector<GameObjectDescription>* level = &scene.roots;
    GameObjectDescription* found = nullptr;
    for (size_t begin = 0; begin <= path.size();)
    {
        // For the last name find returns npos, which min cuts down to the path's length, so the
        // same substring step serves with and without a slash.
        const size_t end = std::min(path.find('/', begin), path.size());
        const std::string name = path.substr(begin, end - begin);
        // Cleared for each level, so a name that is missing further down gives null and not the
        // parent found before it.
        found = nullptr;
        for (GameObjectDescription& object : *level)
            if (object.name == name)
            {
                found = &object;
                break;
            }
        if (found == nullptr)
            return nullptr;
        level = &found->children;
        begin = end + 1;
    }
    return found;
}

// The tour drags' holder names below "TourDrags".
constexpr const char* kTourRightGoalDragName = "RightGoalDrag";

// The right hand's goal drag next to the left one's: a holder standing where
// the goal stands at the start (the aim at a part takes the holder's place),
// its PartDragController11 moving the goal.
void AddRightGoalDrag(SceneDescription& scene)
{
    // Adds the right hand's drag for modes 3 and 4. The scene base must have run first, as it
    // creates the drags object. If that object, the goals or the goal itself is missing, the scene
    // stays unchanged.
    const std::string goalPath = std::string(kTourGoalsName) + "/" + Names::kRightHandGoalName;
    GameObjectDescription* drags = FindAt(scene, kTourDragsName);
    const GameObjectDescription* goals = FindAt(scene, kTourGoalsName);
    const GameObjectDescription* goal = FindAt(scene, goalPath);
    if (drags == nullptr || goals == nullptr || goal == nullptr)
        return;
    // The goal's position is relative to its parent, so the two are added: a parent at (0, 1, 0)
    // and a goal at (-0.3, 0.2, 0) give (-0.3, 1.2, 0). This equals the goal's place in the scene
    // while the parent is a root without turn or scale and the drags object stands at the origin.
    GameObjectDescription holder = Described(kTourRightGoalDragName, "", goals->localPosition + goal->localPosition);
    holder.components.push_back(Script("Frames.FrameEditorLink"));
    holder.components.push_back(Script<Manipulation::PartDragController11>(
        "Manipulation.PartDragController11",
        [goalPath](Manipulation::PartDragController11& controller, const DescribedObjects& objects)
        {
            controller.highlightObject = GameObjectAt(objects, goalPath);
            controller.dragBehaviourHolder = GameObjectAt(objects, goalPath);
            controller.target = GameObjectAt(objects, goalPath);
        }));
    drags->children.push_back(std::move(holder));
}

// The figure's part `bone` takes `controller` in place of the controller it
// turns with in the editor's scene.
void ReplacePartController(SceneDescription& scene, const char* bone, ComponentDescription controller)
{
    // Overwrites the first PartDragController08 or PartDragController01 in its own slot, so the
    // order of the part's components is kept. If the part or such a controller is missing, nothing
    // changes and the new one is dropped. Other controller types do not match, so a part already
    // given PartDragController07 or 09 is not exchanged again.
    GameObjectDescription* part = FindAt(scene, PosableFigureBonePath(bone));
    if (part == nullptr)
        return;
    for (ComponentDescription& component : part->components)
        if (component.script == "Manipulation.PartDragController08" || component.script == "Manipulation.PartDragController01")
        {
            component = std::move(controller);
            return;
        }
}

// Sequence 3's parts turned by PartDragController08 (their own), left to
// right along the arm.
constexpr const char* kModeThreeTurnedParts[] = {"LeftUpperArm", "LeftForearm", "LeftHand"};
// Sequence 4's parts turned with the view and about the view's axes.
constexpr const char* kModeFourViewTurnedPart = "Neck";
constexpr const char* kModeFourViewAxesPart = "LeftShoulder";
} // namespace

const char* ModeThreeTourScenePath()
{
    return TourScenePath(3);
}

SceneDescription MakeModeThreeTourSceneDescription()
{
    SceneDescription scene = MakeSecondEditorSceneBase(ModeThreeTourScenePath());
    // Has to run on the finished base, and the path of the holder it adds is used in goalDrags
    // below.
    AddRightGoalDrag(scene);
    // The paths keep the order of kModeThreeTurnedParts, and that order becomes the index in
    // dragParts08. These bones keep the controllers they came with, so nothing is replaced here.
    std::vector<std::string> turned;
    for (const char* bone : kModeThreeTurnedParts)
        turned.push_back(PosableFigureBonePath(bone));
    const std::vector<std::string> goalDrags = {TourDragsChild(kTourGoalDragName), TourDragsChild(kTourRightGoalDragName)};
    ComponentDescription sequence = Script<Screens::ScriptedSequence3>(
        "Screens.ScriptedSequence3",
        [captions = MemberCaptionPaths(3), turned, goalDrags](Screens::ScriptedSequence3& member, const DescribedObjects& objects)
        {
            WireSecondEditorMember(member, objects, captions);
            member.dragPart10 = GameObjectAt(objects, TourDragsChild(kTourBodyDragName));
            member.dragParts08 = GameObjectsAt(objects, turned);
            member.dragParts11 = GameObjectsAt(objects, goalDrags);
        });
    scene.roots.push_back(MakeTourCanvas(3, std::move(sequence), false));
    return scene;
}

DataFolderDescription MakeModeThreeTourDataFolderDescription()
{
    return TourDataFolderDescription(MakeModeThreeTourSceneDescription());
}

const char* ModeFourTourScenePath()
{
    return TourScenePath(4);
}

SceneDescription MakeModeFourTourSceneDescription()
{
    SceneDescription scene = MakeSecondEditorSceneBase(ModeFourTourScenePath());
    AddRightGoalDrag(scene);
    const std::string viewTurned = PosableFigureBonePath(kModeFourViewTurnedPart);
    const std::string viewAxes = PosableFigureBonePath(kModeFourViewAxesPart);
    // The neck is exchanged before the sequence is attached, because slot 2 of the parts list
    // below expects this controller on the bone. The bone is its own highlight, drag holder and
    // part.
    ReplacePartController(scene, kModeFourViewTurnedPart,
                          Script<Manipulation::PartDragController07>(
                              "Manipulation.PartDragController07",
                              [viewTurned](Manipulation::PartDragController07& controller, const DescribedObjects& objects)
                              {
                                  controller.highlightObject = GameObjectAt(objects, viewTurned);
                                  controller.dragBehaviourHolder = GameObjectAt(objects, viewTurned);
                                  controller.part = GameObjectAt(objects, viewTurned);
                              }));
    ReplacePartController(scene, kModeFourViewAxesPart,
                          Script<Manipulation::PartDragController09>(
                              "Manipulation.PartDragController09",
                              [viewAxes](Manipulation::PartDragController09& controller, const DescribedObjects& objects)
                              {
                                  controller.highlightObject = GameObjectAt(objects, viewAxes);
                                  controller.dragBehaviourHolder = GameObjectAt(objects, viewAxes);
                              }));
    // Slots 0 and 1 PartDragController11, 2 PartDragController07, 3
    // PartDragController10, 4 PartDragController09.
    const std::vector<std::string> parts = {TourDragsChild(kTourGoalDragName), TourDragsChild(kTourRightGoalDragName), viewTurned,
                                            TourDragsChild(kTourBodyDragName), viewAxes};
    ComponentDescription sequence = Script<Screens::ScriptedSequence4>(
        "Screens.ScriptedSequence4",
        [captions = MemberCaptionPaths(4), parts](Screens::ScriptedSequence4& member, const DescribedObjects& objects)
        {
            WireSecondEditorMember(member, objects, captions);
            // One array holds drags of four controller types, so a part's position is all that
            // tells the script what it has. A new part must not shift the existing ones.
            member.dragParts = GameObjectsAt(objects, parts);
        });
    scene.roots.push_back(MakeTourCanvas(4, std::move(sequence), false));
    return scene;
}

DataFolderDescription MakeModeFourTourDataFolderDescription()
{
    return TourDataFolderDescription(MakeModeFourTourSceneDescription());
}

const char* ModeWithoutTourScenePath(int mode)
{
    // Index 0 is mode 6 and index 1 is mode 7; any other mode gives null, which the scene builder
    // below takes as a sign to stop. The strings are static so that the returned pointer stays
    // valid.
    static const std::string paths[] = {ScenePathOf(Names::ModeSceneName(6)), ScenePathOf(Names::ModeSceneName(7))};
    return mode == 6 || mode == 7 ? paths[mode - 6].c_str() : nullptr;
}

SceneDescription MakeModeWithoutTourSceneDescription(int mode)
{
    // Asked for first, so that a mode other than 6 or 7 gives an empty description before any of
    // the scene is built.
    const char* path = ModeWithoutTourScenePath(mode);
    if (path == nullptr)
        return {};
    // The pointer stays, carrying no member: the editor finds its sequence
    // host and pending-switch object by name and hides them.
    SceneDescription scene = MakeSecondEditorSceneBase(path);
    // Modes 6 and 7 open saved files only: no sample frames.
    std::erase_if(scene.roots, [](const GameObjectDescription& root) { return root.name == Names::kSampleFramesObjectName; });
    // Member 0 brings no captions, and the empty component leaves the pointer without a script.
    // The cover, the panel button and the pointer are still made, so the second editor's lookups
    // on this canvas find their objects.
    scene.roots.push_back(MakeTourCanvas(0, ComponentDescription{}, false));
    return scene;
}

DataFolderDescription MakeModeSixDataFolderDescription()
{
    return TourDataFolderDescription(MakeModeWithoutTourSceneDescription(6));
}

DataFolderDescription MakeModeSevenDataFolderDescription()
{
    return TourDataFolderDescription(MakeModeWithoutTourSceneDescription(7));
}
