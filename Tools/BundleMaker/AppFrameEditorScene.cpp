#include "Tools/BundleMaker/AppFrameEditorScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FrameEditorLink.h"
#include "App/Frames/FramesTexts.h"
#include "App/Frames/ProjectFilePanel.h"
#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Manipulation/SelectionHud.h"
#include "App/Manipulation/Timeline/FrameTimeline.h"
#include "App/Manipulation/UndoAndSelectionTexts.h"
#include "App/Screens/HelpScreens.h"
#include "App/Screens/MoviePlayer.h"
#include "App/Screens/OrbitCameras.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/New.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Math/MathConstants.h"
#include "ScriptingApi/UI/ScrollRect.h"
#include "Tools/BundleMaker/AppFigure.h"
#include "Tools/BundleMaker/AppSceneParts.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/Kinds/AnimatorControllerKind.h"
#include "Tools/BundleMaker/Kinds/GUISkinKind.h"
#include "Tools/BundleMaker/Kinds/MaterialKind.h"
#include "Tools/BundleMaker/Kinds/MeshKind.h"
#include "Tools/BundleMaker/Kinds/ShaderKind.h"
#include "Tools/BundleMaker/Kinds/SpriteKind.h"
#include "Tools/BundleMaker/Kinds/TextAssetKind.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"
#include "Tools/BundleMaker/SceneComponents.h"

using namespace AppScene;

namespace
{
namespace Names = ContentNames;
namespace ATexts = Frames::FrameEditorATexts;
namespace PTexts = Frames::PlaybackTexts;

int LayerNumber(const char* name)
{
    for (const Names::NumberedName& layer : Names::kLayers)
        if (std::string(layer.name) == name)
            return layer.number;
    return 0;
}

// The posing screens' ambient: the trilight's sky term is the flat ambient
// the made lit shader adds to every face, lifting the faces neither light
// reaches to about a third of the brightest.
constexpr const char* kPosingAmbient = R"({"m_AmbientMode": 1, "m_AmbientSkyColor": {"r": 0.62, "g": 0.64, "b": 0.68, "a": 1},)"
                                       R"( "m_AmbientEquatorColor": {"r": 0.46, "g": 0.47, "b": 0.5, "a": 1},)"
                                       R"( "m_AmbientGroundColor": {"r": 0.3, "g": 0.28, "b": 0.26, "a": 1}})";

// The view camera stands 2.4 m before the figure (which faces +z) at the
// height of its middle, 30 degrees to the figure's left, and looks at it:
// a three-quarter view, where turns toward and away from the camera show.
constexpr float kViewCameraYaw = 30.0f;
constexpr float kViewCameraDistance = 2.4f;
const Vector3f kViewCameraPosition(kViewCameraDistance* std::sin(Deg2Rad(kViewCameraYaw)), 0.95f,
                                   kViewCameraDistance* std::cos(Deg2Rad(kViewCameraYaw)));
const Quaternionf kViewCameraRotation = EulerToQuaternion(Vector3f(0.0f, Deg2Rad(180.0f + kViewCameraYaw), 0.0f), kOrderDefault);
// The camera's own (the engine's default) vertical field of view.
constexpr float kViewCameraFieldOfView = 60.0f;

ComponentDescription MeshOf(const char* mesh)
{
    return Engine("MeshFilter",
                  [mesh](Component& component, const DescribedObjects& objects)
                  {
                      ::Object* found = objects.FindAsset(mesh);
                      static_cast<MeshFilter&>(component).SetMeshReference(found != nullptr ? found->GetInstanceID() : kInstanceIDNone);
                  });
}

ComponentDescription RendererWith(const char* material)
{
    return Engine("MeshRenderer",
                  [material](Component& component, const DescribedObjects& objects)
                  {
                      MeshRenderer& renderer = static_cast<MeshRenderer&>(component);
                      ::Object* found = objects.FindAsset(material);
                      renderer.SetMaterialCount(1);
                      renderer.SetMaterial(found != nullptr ? found->GetInstanceID() : kInstanceIDNone, 0);
                  });
}

GameObjectDescription MakeViewCamera()
{
    GameObjectDescription camera = Described(Names::kMainCameraObjectName, Names::kMainCameraTag, kViewCameraPosition);
    camera.localRotation = kViewCameraRotation;
    // The frame strip's layer is the strip camera's alone, the goal
    // markers' their own camera's.
    const uint32_t stripLayerBit = 1u << LayerNumber(Names::kUILayer);
    const uint32_t goalsLayerBit = 1u << LayerNumber(Names::kIkGoalsLayer);
    camera.components.push_back(Engine("Camera", [stripLayerBit, goalsLayerBit](Component& component, const DescribedObjects&)
                                       { static_cast<Camera&>(component).SetCullingMask(~(stripLayerBit | goalsLayerBit)); }));
    camera.components.push_back(Script("Manipulation.UndoHistory"));
    // The camera rig: a finger moved over the view (not over a part, which
    // the picker finds) orbits the camera about the figure's pivot, two pan
    // or pinch. It starts where the camera stands (the pivot at the figure's
    // middle, the camera's distance and yaw), so the view does not jump.
    camera.components.push_back(Script("Screens.PointerPicker"));
    camera.components.push_back(Script<Screens::CameraRig>("Screens.CameraRig",
                                                           [](Screens::CameraRig& rig, const DescribedObjects&)
                                                           {
                                                               rig.radius = kViewCameraDistance;
                                                               rig.shownYaw = Deg2Rad(kViewCameraYaw);
                                                               rig.shownPitch = 0.0f;
                                                           }));
    // The touch orbit camera the knobs ask for, on the view camera's
    // companion (its camera off), orbiting with the rig.
    GameObjectDescription second = Described(Names::kCameraCompanionObjectName, Names::kSecondCameraTag);
    second.components.push_back(
        Engine("Camera", [](Component& component, const DescribedObjects&) { static_cast<Camera&>(component).SetEnabled(false); }));
    second.components.push_back(Script<Screens::TouchOrbitCamera>("Screens.TouchOrbitCamera",
                                                                  [](Screens::TouchOrbitCamera& orbit, const DescribedObjects& objects)
                                                                  {
                                                                      orbit.target = TransformAt(objects, kTourFigurePivotName);
                                                                      orbit.radius = kViewCameraDistance;
                                                                      orbit.shownYaw = Deg2Rad(kViewCameraYaw);
                                                                      orbit.shownPitch = 0.0f;
                                                                  }));
    camera.children.push_back(second);
    // The goal markers' camera: the view's, drawn after it over its depth,
    // so the markers show over the parts they sit in; the pointer's hit on
    // a marker through it replaces the view's hit on the part.
    GameObjectDescription goals = Described(Names::kGoalsCameraObjectName, Names::kUntaggedTag);
    goals.components.push_back(Engine("Camera",
                                      [goalsLayerBit](Component& component, const DescribedObjects&)
                                      {
                                          Camera& markers = static_cast<Camera&>(component);
                                          markers.SetDepth(0.5f);
                                          markers.SetClearFlags(kCameraClearDepthOnly);
                                          markers.SetCullingMask(goalsLayerBit);
                                      }));
    camera.children.push_back(goals);
    return camera;
}

// The goal drag's press area: `PartDragController101` goes on with a step
// only while the finger, taken through this camera, lies in a box about the
// reference body ("Pelvis": 0.1 of its height below to 0.38 above, 0.375 of
// its width left to 0.35 right). The camera is orthographic, 25 m before the
// pelvis, and shows that box's height over the screen above the frame strip
// (the bottom 12 %) and all of its width: a goal follows the finger anywhere
// over the figure's view. It draws nothing. (The body marker must stay in a
// smaller box about the same body: the pelvis, whose place it is.)
constexpr float kGoalBoxBodyHeight = 0.16f;
constexpr float kGoalBoxBelow = 0.1f * kGoalBoxBodyHeight;
constexpr float kGoalBoxAbove = 0.38f * kGoalBoxBodyHeight;
constexpr float kGoalBoxStrip = 0.12f;
constexpr float kGoalBoxHalfHeight = (kGoalBoxAbove + kGoalBoxBelow) / (2.0f - 2.0f * kGoalBoxStrip);

GameObjectDescription MakeGoalBoxCamera()
{
    const Vector3f body = PosableFigureBonePosition("Pelvis");
    const float middle = kGoalBoxAbove - kGoalBoxHalfHeight;
    GameObjectDescription goalCamera =
        Described(Names::kGoalBoxCameraObjectName, Names::kGoalBoxCameraTag, Vector3f(body.x, body.y + middle, body.z - 25.0f));
    goalCamera.components.push_back(Engine("Camera",
                                           [](Component& component, const DescribedObjects&)
                                           {
                                               Camera& camera = static_cast<Camera&>(component);
                                               camera.SetOrthographic(true);
                                               camera.SetOrthographicSize(kGoalBoxHalfHeight);
                                               camera.SetEnabled(false);
                                           }));
    return goalCamera;
}

// The key light comes from the figure's front left and above, casting soft
// shadows (its shadow falls on the ground behind the figure and to its
// right): the lit shader compares the 2 x 2 texels about each point of its
// map in the pass that draws the light, and no pass over the screen
// resolves them (cascades are off). The fill comes from behind on the other
// side, shadowless and weaker, so that the sides the key leaves dark read
// with the ambient (kPosingAmbient) at every angle the view's rigs reach.
GameObjectDescription MakeLight()
{
    // The interface's and the goal markers' cameras draw nothing it should
    // light or shadow: it leaves their layers out, and they render no
    // shadow of it.
    const uint32_t layers = ~((1u << LayerNumber(Names::kUILayer)) | (1u << LayerNumber(Names::kIkGoalsLayer)));
    GameObjectDescription light = Described(Names::kDirectionalLightObjectName, Names::kUntaggedTag, Vector3f(0.0f, 3.0f, 3.0f));
    light.localRotation = EulerToQuaternion(Vector3f(Deg2Rad(50.0f), Deg2Rad(150.0f), 0.0f), kOrderDefault);
    light.components.push_back(Engine("Light", nullptr,
                                      R"({"m_Type": 1, "m_Intensity": 0.8, "m_CullingMask": {"m_Bits": )" + std::to_string(layers) +
                                          R"(}, "m_Shadows": {"m_Type": 2, "m_Strength": 0.7}})"));
    return light;
}

// The fill lights the figure and its markers alone: the ground lies in the
// key light and the ambient, and is not drawn a second time for it.
GameObjectDescription MakeFillLight()
{
    const uint32_t layers = (1u << LayerNumber(Names::kEditingLayer)) | (1u << LayerNumber(Names::kPlaybackLayer)) |
                            (1u << LayerNumber(Names::kIkGoalsLayer));
    GameObjectDescription fill = Described(kPosingFillLightName, Names::kUntaggedTag, Vector3f(0.0f, 3.0f, -3.0f));
    fill.localRotation = EulerToQuaternion(Vector3f(Deg2Rad(30.0f), Deg2Rad(-30.0f), 0.0f), kOrderDefault);
    fill.components.push_back(Engine("Light", nullptr,
                                     R"({"m_Type": 1, "m_Intensity": 0.35, "m_CullingMask": {"m_Bits": )" + std::to_string(layers) +
                                         R"(}, "m_Shadows": {"m_Type": 0}})"));
    return fill;
}

// The ground the figure stands on: a plane at the soles' height (the
// figure's origin), the handles' plates lying on it; it takes the key
// light's shadow and no touch, so a drag over it still turns the view. It
// casts no shadow: it would fill the key light's map and widen its bounds to
// the whole plane, leaving the figure a few texels of it.
GameObjectDescription MakeGround()
{
    GameObjectDescription ground = Described(kPosingGroundName, Names::kUntaggedTag, Vector3f::zero);
    ComponentDescription renderer = RendererWith(kPosingGroundMaterialName);
    renderer.fields = R"({"m_CastShadows": 0})";
    ground.components = {MeshOf(kPosingGroundMeshName), std::move(renderer)};
    return ground;
}

// The editor's object: its frame link first (the editor takes it), then the
// editor with what the scene gives it: the parts whose positions each frame
// keeps (the figure's root, the root handle and the free part, the anchor,
// third), the figure's part renderers that playback moves to the playback
// layer, the play button, the interface the export hides (the button column,
// its first three buttons and the group of the other editing controls), the
// modal overlay, the recording indicator and the menu panel with its button.
GameObjectDescription MakeEditorObject()
{
    GameObjectDescription editor = Described(Names::kFrameEditorObjectName, Names::kFrameEditorTag);
    editor.components.push_back(Script("Frames.FrameEditorLink"));
    editor.components.push_back(Script<Frames::FrameEditorA>(
        "Frames.FrameEditorA",
        [](Frames::FrameEditorA& instance, const DescribedObjects& objects)
        {
            const std::string canvas = std::string(kFrameEditorCanvasName) + "/";
            const std::string column = canvas + Names::kButtonParentName + "/";
            instance.editorLink = ScriptAt<Frames::FrameEditorLink>(objects, Names::kFrameEditorObjectName);
            instance.positionedParts = TransformsAt(objects, {PosableFigureBonePath("Root"), MoveHandlePath(), Names::kFreePartName});
            std::vector<managed::Ref<VeltoEngine::Component>> renderers;
            for (size_t i = 0; i < kFigurePartSetupCount; ++i)
                if (GameObject* part = objects.FindGameObject(PosableFigureBonePath(kFigurePartSetups[i].bone).c_str()))
                    if (MeshRenderer* renderer = part->QueryComponent<MeshRenderer>())
                        renderers.push_back(managed::As<VeltoEngine::Component>(GetOrCreateScriptingWrapper(renderer).Get()));
            instance.rendererGroup = managed::NewArray<managed::Ref<VeltoEngine::Component>>(static_cast<int32_t>(renderers.size()));
            for (size_t i = 0; i < renderers.size(); ++i)
                (*instance.rendererGroup)[static_cast<int32_t>(i)] = renderers[i];
            instance.playButton = GameObjectAt(objects, column + Names::kPlayFrameButtonName);
            instance.menuPlayButton = GameObjectAt(objects, column + Names::kPlayFrameButtonName);
            instance.menuObject = GameObjectAt(objects, canvas + Names::kButtonParentName);
            instance.menuButtons = GameObjectsAt(objects, {column + Names::kPreviousFrameButtonName, column + Names::kNextFrameButtonName,
                                                           column + Names::kPlayFrameButtonName});
            instance.modalOverlay = GameObjectAt(objects, canvas + Names::kModalOverlayName);
            // Every editing control the exported frames and the recording
            // must not show: the handle-mode buttons, the guide switch, the
            // projects button, the drag feedback, the tour's demo buttons,
            // the goal markers, the turn handle and the frame strip (its
            // camera draws it).
            std::vector<std::string> group = {canvas + Names::kHandleButtonTName, canvas + Names::kHandleButtonRName,
                                              canvas + Names::kGuideSwitchName,   canvas + Names::kProjectsButtonName,
                                              canvas + Names::kDragFeedbackObjectName};
            for (size_t d = 0; d < kTourDemoCount; ++d)
                group.push_back(std::string(kTourCanvasName) + "/" + kTourDemos[d].name);
            group.push_back(Names::kIkGoalsObjectName);
            group.push_back(Names::kFigureHandlesObjectName);
            group.push_back(Names::kStripCameraObjectName);
            instance.coroutineGroup = GameObjectsAt(objects, group);
            instance.recordIndicator = GameObjectAt(objects, canvas + Names::kRecordIndicatorName);
            instance.optionOverlay = GameObjectAt(objects, canvas + Names::kMenuPanelObjectName);
            instance.menuPanel = GameObjectAt(objects, canvas + Names::kMenuPanelObjectName);
            instance.optionButton = GameObjectAt(objects, column + Names::kEditorMenuButtonName);
        }));
    return editor;
}

// A ghost: the mannequin again, its transforms below its root bone those of
// the edited figure (they pair up by index), its counter label after them.
GameObjectDescription MakeGhost(const char* name, float x, int layer)
{
    GameObjectDescription ghost = MakeFigureObjectDescription(name, "");
    ghost.localPosition = Vector3f(x, 0.0f, -0.3f);
    ghost.layer = layer;
    if (!ghost.children.empty())
    {
        GameObjectDescription& root = ghost.children.front();
        MatchPosableFigureBones(root);
        GameObjectDescription label = Described(Names::kGhostLabelName, Names::kUntaggedTag, Vector3f(0.0f, 2.0f, 0.0f), layer);
        // Read from the view camera.
        label.localRotation = kViewCameraRotation;
        TextMeshSettings settings;
        settings.characterSize = 0.05f;
        AddTextMesh(label, settings);
        root.children.push_back(label);
    }
    return ghost;
}

// The background quad behind the figure (a plane stood up to face the
// camera) and the blocking panel, whose box the editor sizes.
GameObjectDescription MakeBackdrop()
{
    GameObjectDescription backdrop = Described(Names::kBackdropName, Names::kUntaggedTag, Vector3f(0.0f, 0.95f, -2.0f));
    backdrop.localRotation = EulerToQuaternion(Vector3f(Deg2Rad(90.0f), 0.0f, 0.0f), kOrderDefault);
    backdrop.components = {MeshOf("New-Plane.fbx"), RendererWith("Standard Material")};
    return backdrop;
}

GameObjectDescription MakeBlocker()
{
    GameObjectDescription blocker = Described(Names::kBlockerName, Names::kUntaggedTag, Vector3f(0.0f, 0.95f, 1.0f));
    blocker.localRotation = EulerToQuaternion(Vector3f(Deg2Rad(90.0f), 0.0f, 0.0f), kOrderDefault);
    blocker.components.push_back(Engine("BoxCollider"));
    return blocker;
}

// The selection display: its highlight frame is placed in screen fractions
// over the selected part (anchors), its two indicators show the handle modes.
GameObjectDescription MakeSelectionHud()
{
    RectTransformDescription whole;
    whole.anchorMin = Vector2f(0.0f, 0.0f);
    whole.anchorMax = Vector2f(1.0f, 1.0f);
    whole.sizeDelta = Vector2f(0.0f, 0.0f);
    GameObjectDescription hud = MakeUIObjectDescription(Names::kSelectionHudObjectName, whole);
    const std::string path = std::string(kFrameEditorCanvasName) + "/" + Names::kSelectionHudObjectName;
    hud.components.push_back(Script<Manipulation::SelectionHud>(
        "Manipulation.SelectionHud",
        [path](Manipulation::SelectionHud& selection, const DescribedObjects& objects)
        {
            selection.highlight = GameObjectAt(objects, path + "/" + Names::kSelectionFrameName);
            selection.indicatorA = GameObjectAt(objects, path + "/" + Names::kSelectionIndicatorTName);
            selection.indicatorB = GameObjectAt(objects, path + "/" + Names::kSelectionIndicatorRName);
            GameObject* camera = objects.FindGameObject(Names::kMainCameraObjectName);
            if (camera != nullptr)
                selection.viewCamera =
                    managed::As<VeltoEngine::Camera>(GetOrCreateScriptingWrapper(camera->QueryComponent<Camera>()).Get());
            // Every part of the figure a touch drags is an A part, marked
            // itself and framed where its joint is.
            const std::vector<std::string> picked = PosableFigurePickedPaths();
            selection.partsA = GameObjectsAt(objects, picked);
            selection.visualsA = GameObjectsAt(objects, picked);
            selection.offsetsA = managed::NewArray<VeltoEngine::Vector2>(static_cast<int32_t>(picked.size()));
            for (auto* parts : {&selection.partsB, &selection.pairedParts, &selection.visualsB, &selection.pairedVisuals})
                *parts = GameObjectsAt(objects, {});
        }));
    // The selection display's key handler: Space clicks at the desktop's
    // cursor.
    hud.components.push_back(Script("Manipulation.ClickOnSpaceKey"));
    RectTransformDescription frame;
    frame.anchorMin = Vector2f(0.45f, 0.45f);
    frame.anchorMax = Vector2f(0.55f, 0.55f);
    frame.sizeDelta = Vector2f(0.0f, 0.0f);
    GameObjectDescription highlight = MakeUIObjectDescription(Names::kSelectionFrameName, frame);
    AddImage(highlight, ColorRGBAf(0.2f, 0.65f, 1.0f, 0.25f), {}, false);
    RectTransformDescription indicator;
    indicator.anchorMin = indicator.anchorMax = indicator.pivot = Vector2f(0.0f, 0.0f);
    indicator.sizeDelta = Vector2f(24.0f, 24.0f);
    GameObjectDescription indicatorT = MakeUIObjectDescription(Names::kSelectionIndicatorTName, indicator);
    indicator.anchoredPosition = Vector2f(28.0f, 0.0f);
    GameObjectDescription indicatorR = MakeUIObjectDescription(Names::kSelectionIndicatorRName, indicator);
    hud.children = {highlight, indicatorT, indicatorR};
    return hud;
}

// The frame strip along the bottom of the screen, seen only by its own
// camera (orthographic, drawn over the view): the start and end knobs of the
// play range with their counter labels, the bar between them and the marker
// they share. Far below the figure, on the UI layer.
const Vector3f kStripOrigin(0.0f, -50.0f, 0.0f);
constexpr float kStripViewHeight = 0.12f;

GameObjectDescription Labelled(GameObjectDescription object, const char* label)
{
    GameObjectDescription text = Described(label, Names::kUntaggedTag, Vector3f(0.0f, 0.0f, -0.1f), object.layer);
    TextMeshSettings settings;
    settings.characterSize = 0.05f;
    AddTextMesh(text, settings);
    object.children.insert(object.children.begin(), text);
    return object;
}

// The strip's pieces are drawn unlit, in the same shades whichever way the
// scene's lights fall.
GameObjectDescription StripQuad(const char* name, Vector3f position, Vector3f scale, int layer)
{
    GameObjectDescription quad = Described(name, Names::kUntaggedTag, kStripOrigin + position, layer);
    quad.localScale = scale;
    quad.components = {MeshOf("Cube.fbx"), RendererWith(kFrameStripKnobMaterialName)};
    return quad;
}

// The bar between the knobs: the timeline stretches it across their gap and
// gives it a height scale of 1.1 and a depth scale of 1 whenever it lays it
// out, so it is a flat strip facing the strip's camera (a plane stood up,
// its thin axis the scaled height), its height in its mesh.
GameObjectDescription StripBar(int layer)
{
    GameObjectDescription bar = Described(Names::kRangeBarObjectName, Names::kUntaggedTag, kStripOrigin + Vector3f(0.0f, 0.0f, 0.05f), layer);
    bar.localRotation = EulerToQuaternion(Vector3f(Deg2Rad(-90.0f), 0.0f, 0.0f), kOrderDefault);
    bar.components = {MeshOf(kFrameStripBarMeshName), RendererWith(kFrameStripBarMaterialName)};
    return bar;
}

std::vector<GameObjectDescription> MakeFrameStrip()
{
    const int layer = LayerNumber(Names::kUILayer);
    GameObjectDescription camera =
        Described(Names::kStripCameraObjectName, Names::kUntaggedTag, kStripOrigin + Vector3f(0.0f, 0.0f, -5.0f), layer);
    camera.components.push_back(Engine("Camera",
                                       [layer](Component& component, const DescribedObjects&)
                                       {
                                           Camera& strip = static_cast<Camera&>(component);
                                           strip.SetOrthographic(true);
                                           strip.SetOrthographicSize(0.5f);
                                           strip.SetDepth(1.0f);
                                           strip.SetClearFlags(kCameraClearDepthOnly);
                                           strip.SetCullingMask(1u << layer);
                                           strip.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, kStripViewHeight));
                                       }));
    const Vector3f knobScale(0.25f, 0.6f, 0.05f);
    GameObjectDescription endKnob =
        Labelled(StripQuad(Names::kFrameTimelineName, Vector3f(2.0f, 0.0f, 0.0f), knobScale, layer), "EndKnobLabel");
    endKnob.components.push_back(Engine("BoxCollider"));
    endKnob.components.push_back(Script<Manipulation::FrameTimeline>("Manipulation.FrameTimeline",
                                                                     [](Manipulation::FrameTimeline& knob, const DescribedObjects& objects)
                                                                     {
                                                                         knob.rangeBar = GameObjectAt(objects, Names::kRangeBarObjectName);
                                                                         knob.startKnobObject =
                                                                             GameObjectAt(objects, Names::kFrameTimelineBName);
                                                                     }));
    GameObjectDescription startKnob =
        Labelled(StripQuad(Names::kFrameTimelineBName, Vector3f(-2.0f, 0.0f, 0.0f), knobScale, layer), "StartKnobLabel");
    startKnob.components.push_back(Engine("BoxCollider"));
    startKnob.components.push_back(Script<Manipulation::FrameTimelineB>(
        "Manipulation.FrameTimelineB", [](Manipulation::FrameTimelineB& knob, const DescribedObjects& objects)
        { knob.endKnobObject = GameObjectAt(objects, Names::kFrameTimelineName); }));
    return {camera, StripBar(layer),
            StripQuad(Names::kRangeMarkerObjectName, Vector3f(0.0f, 0.35f, 0.0f), Vector3f(0.05f, 0.1f, 0.02f), layer), startKnob, endKnob};
}

// The editor's overlay canvas (the app's 1024 x 768 reference points,
// scaled with the screen's height): the objects its start-up finds by name, the feedback
// graphics, the labels and the button column.
RectTransformDescription WholeParent()
{
    RectTransformDescription layout;
    layout.anchorMin = Vector2f(0.0f, 0.0f);
    layout.anchorMax = Vector2f(1.0f, 1.0f);
    layout.sizeDelta = Vector2f(0.0f, 0.0f);
    return layout;
}

// A rectangle of the size whose pivot sits at the anchor (both the same
// fraction of the parent), moved by the offset.
RectTransformDescription Placed(Vector2f anchor, Vector2f offset, Vector2f size)
{
    RectTransformDescription layout;
    layout.anchorMin = anchor;
    layout.anchorMax = anchor;
    layout.pivot = anchor;
    layout.anchoredPosition = offset;
    layout.sizeDelta = size;
    return layout;
}

GameObjectDescription Panel(const char* name, const RectTransformDescription& layout, const ColorRGBAf& colour, bool raycastTarget = true)
{
    GameObjectDescription panel = MakeUIObjectDescription(name, layout);
    AddImage(panel, colour, {}, raycastTarget);
    return panel;
}

GameObjectDescription Label(const char* name, const RectTransformDescription& layout, const std::string& text, int fontSize,
                            int alignment = 4)
{
    GameObjectDescription label = MakeUIObjectDescription(name, layout);
    TextSettings settings;
    settings.text = text;
    settings.fontSize = fontSize;
    settings.alignment = alignment;
    AddText(label, settings);
    return label;
}

constexpr const char* kProjectListName = "ProjectList";
constexpr const char* kProjectListViewName = "ProjectListView";
constexpr const char* kProjectListViewportName = "ProjectListViewport";
constexpr const char* kProjectRowLabelName = "ProjectRowLabel";

// The project file panel and the list its start-up finds: the list panel is
// the list content's third ancestor, hidden at start.
GameObjectDescription MakeProjectPanel()
{
    GameObjectDescription panel = MakeUIObjectDescription(Names::kProjectPanelObjectName, WholeParent());
    panel.components.push_back(Script<Frames::ProjectFilePanel>(
        "Frames.ProjectFilePanel",
        [](Frames::ProjectFilePanel& files, const DescribedObjects& objects)
        {
            const std::string content = std::string(kFrameEditorCanvasName) + "/" + Names::kProjectPanelObjectName + "/" +
                                        kProjectListName + "/" + kProjectListViewName + "/" + kProjectListViewportName + "/" +
                                        Frames::ProjectPanelTexts::kListContentName;
            files.listContent = GameObjectAt(objects, content);
            files.rowTemplate = GameObjectAt(objects, content + "/" + Frames::ProjectPanelTexts::kRowTemplateName);
            const std::vector<FrameEditorSampleProject> samples = MakeFrameEditorSampleProjects();
            files.builtInProjects = managed::NewArray<managed::Ref<VeltoEngine::TextAsset>>(static_cast<int32_t>(samples.size()));
            for (size_t i = 0; i < samples.size(); ++i)
                if (::Object* asset = objects.FindAsset(samples[i].name))
                    (*files.builtInProjects)[static_cast<int32_t>(i)] =
                        managed::As<VeltoEngine::TextAsset>(GetOrCreateScriptingWrapper(asset).Get());
        }));
    GameObjectDescription list = Panel(kProjectListName, Placed(Vector2f(0.5f, 0.5f), Vector2f::zero, kFrameEditorProjectListSize),
                                       ColorRGBAf(0.12f, 0.13f, 0.16f, 0.92f));
    const std::string viewPath = std::string(kFrameEditorCanvasName) + "/" + Names::kProjectPanelObjectName + "/" + kProjectListName +
                                 "/" + kProjectListViewName;
    // The scroll view the panel turns vertical scrolling on in when its rows
    // run past the list: a finger on the rows moves them up and down (held
    // at the ends by an elastic spring), the viewport clipping what lies
    // outside it.
    GameObjectDescription view = MakeUIObjectDescription(kProjectListViewName, WholeParent());
    view.components.push_back(Script<VeltoEngine::UI::ScrollRect>(
        "VeltoEngine.UI.ScrollRect",
        [viewPath](VeltoEngine::UI::ScrollRect& scroll, const DescribedObjects& objects)
        {
            const std::string viewport = viewPath + "/" + kProjectListViewportName;
            scroll.set_viewport(managed::Cast<VeltoEngine::RectTransform>(TransformAt(objects, viewport).Get()).Get());
            scroll.set_content(managed::Cast<VeltoEngine::RectTransform>(
                                   TransformAt(objects, viewport + "/" + Frames::ProjectPanelTexts::kListContentName).Get())
                                   .Get());
            scroll.set_horizontal(false);
        }));
    GameObjectDescription viewport = MakeUIObjectDescription(kProjectListViewportName, WholeParent());
    viewport.components.push_back(Script("VeltoEngine.UI.RectMask2D"));
    GameObjectDescription content = MakeUIObjectDescription(Frames::ProjectPanelTexts::kListContentName, WholeParent());
    // The panel only parents its rows under the content: the content's
    // vertical group stacks them from the top, one row pitch (the height the
    // panel sizes the content by) apart, each at its own size.
    ComponentDescription rows;
    rows.script = "VeltoEngine.UI.VerticalLayoutGroup";
    rows.fields = "{\"m_ChildAlignment\": 1, \"m_Spacing\": " + std::to_string(Frames::ProjectFilePanel::kRowHeight - kFrameEditorProjectRowSize.y) +
                  ", \"m_ChildForceExpandWidth\": false, \"m_ChildForceExpandHeight\": false, \"m_ChildControlWidth\": false, "
                  "\"m_ChildControlHeight\": false}";
    content.components.push_back(rows);
    // The row the list copies for each project: a button with its label,
    // hidden (each copy is shown), handed to the panel through its field.
    GameObjectDescription row =
        Panel(Frames::ProjectPanelTexts::kRowTemplateName,
              Placed(Vector2f(0.5f, 1.0f), Vector2f::zero, kFrameEditorProjectRowSize), ColorRGBAf(0.2f, 0.22f, 0.26f, 1.0f));
    AddButton(row, {});
    row.children.push_back(Label(kProjectRowLabelName, WholeParent(), "", 18));
    row.active = false;
    content.children.push_back(row);
    viewport.children.push_back(content);
    view.children.push_back(viewport);
    list.children.push_back(view);
    panel.children.push_back(list);
    return panel;
}

GameObjectDescription WithCaption(GameObjectDescription panel, const std::string& caption, int fontSize = 20)
{
    panel.children.push_back(Label((std::string(panel.name) + "Caption").c_str(), WholeParent(), caption, fontSize));
    return panel;
}

// The help screens' places, in canvas points from the panel's middle (y
// up): the page tabs' row along the top, the pages under it, the sub-page
// tabs and the sub pages inside page 3, the close button at the bottom.
const Vector2f kHelpTabSize(120.0f, 40.0f);
constexpr float kHelpTabPitch = 130.0f;
constexpr float kHelpTabRowY = 170.0f;
const Vector2f kHelpPageOffset(0.0f, -10.0f);
const Vector2f kHelpPageSize(540.0f, 280.0f);
// In the page, from its middle.
const Vector2f kHelpSubTabSize(120.0f, 36.0f);
constexpr float kHelpSubTabPitch = 140.0f;
constexpr float kHelpSubTabRowY = 70.0f;
const Vector2f kHelpSubPageOffset(0.0f, -50.0f);
const Vector2f kHelpSubPageSize(400.0f, 140.0f);
// In the movie sub page, from its middle.
const Vector2f kHelpMovieButtonOffset(0.0f, -12.0f);
const Vector2f kHelpMovieButtonSize(160.0f, 40.0f);
constexpr const char* kHelpMovieButtonName = "HelpMovieButton";
const Vector2f kHelpCloseOffset(0.0f, -175.0f);
const Vector2f kHelpCloseSize(100.0f, 36.0f);

Vector2f HelpTabOffset(int page)
{
    return Vector2f((static_cast<float>(page) - 0.5f * static_cast<float>(kFrameEditorHelpPageCount - 1)) * kHelpTabPitch, kHelpTabRowY);
}

Vector2f HelpSubTabOffset(int sub)
{
    return Vector2f((static_cast<float>(sub) - 0.5f * static_cast<float>(kFrameEditorHelpSubPageCount - 1)) * kHelpSubTabPitch,
                    kHelpSubTabRowY);
}

std::string HelpName(const char* what, int index)
{
    return std::string(what) + std::to_string(index + 1);
}

// A tab: a button calling the switcher's method with its index.
GameObjectDescription HelpTab(const std::string& name, const RectTransformDescription& layout, const std::string& path,
                              const char* method, int index, const std::string& caption)
{
    GameObjectDescription tab = Panel(name.c_str(), layout, ColorRGBAf(0.2f, 0.22f, 0.26f, 1.0f));
    PersistentListenerDescription show;
    show.targetObject = std::string(kFrameEditorCanvasName) + "/" + Names::kMenuPanelObjectName;
    show.targetComponent = "Screens.SceneSwitcher";
    show.method = method;
    show.argument = PersistentListenerDescription::Argument::kInt;
    show.intValue = index;
    AddButton(tab, {show}, path);
    ComponentDescription marker;
    marker.className = "Animator";
    marker.fields = std::string(R"({"m_Controller": {"asset": ")") + kHelpMarkerControllerName + "\"}}";
    tab.components.push_back(std::move(marker));
    tab.children.push_back(Label((name + "Label").c_str(), WholeParent(), caption, 18));
    return tab;
}

// The menu panel as the help screens: the page switcher over the pages and
// their tabs (each tab its page's marker), hidden until the Help button
// shows it; its close button hands the panel back to the editor.
GameObjectDescription MakeHelpScreens(const ColorRGBAf& ground)
{
    const Vector2f middle(0.5f, 0.5f);
    const std::string panelPath = std::string(kFrameEditorCanvasName) + "/" + Names::kMenuPanelObjectName;
    GameObjectDescription help = Panel(Names::kMenuPanelObjectName, Placed(middle, Vector2f::zero, kFrameEditorHelpPanelSize), ground);
    help.active = false;
    static const char* const kPageTitles[kFrameEditorHelpPageCount] = {"Posing", "Frames", "Playback", "Export"};
    static const char* const kSubPageTitles[kFrameEditorHelpSubPageCount] = {"Images", "Movie"};
    std::vector<std::string> pages;
    std::vector<std::string> tabs;
    std::vector<std::string> subPages;
    std::vector<std::string> subTabs;
    for (int page = 0; page < kFrameEditorHelpPageCount; ++page)
    {
        const std::string tabName = HelpName("HelpTab", page);
        tabs.push_back(panelPath + "/" + tabName);
        help.children.push_back(HelpTab(tabName, Placed(middle, HelpTabOffset(page), kHelpTabSize), tabs.back(), "ShowPanel", page,
                                        kPageTitles[page]));
    }
    for (int page = 0; page < kFrameEditorHelpPageCount; ++page)
    {
        const std::string pageName = HelpName("HelpPage", page);
        pages.push_back(panelPath + "/" + pageName);
        GameObjectDescription shown =
            Panel(pageName.c_str(), Placed(middle, kHelpPageOffset, kHelpPageSize), kFrameEditorHelpPageColours[page], false);
        shown.active = page == 0;
        shown.children.push_back(
            Label((pageName + "Title").c_str(), Placed(Vector2f(0.5f, 1.0f), Vector2f(0.0f, -8.0f), Vector2f(400.0f, 36.0f)),
                  kPageTitles[page], 24));
        if (page == 3)
            for (int sub = 0; sub < kFrameEditorHelpSubPageCount; ++sub)
            {
                const std::string subTabName = HelpName("HelpSubTab", sub);
                subTabs.push_back(pages.back() + "/" + subTabName);
                shown.children.push_back(HelpTab(subTabName, Placed(middle, HelpSubTabOffset(sub), kHelpSubTabSize), subTabs.back(),
                                                 "ShowSubPanel", sub, kSubPageTitles[sub]));
            }
        if (page == 3)
            for (int sub = 0; sub < kFrameEditorHelpSubPageCount; ++sub)
            {
                const std::string subPageName = HelpName("HelpSubPage", sub);
                subPages.push_back(pages.back() + "/" + subPageName);
                GameObjectDescription subPage = Panel(subPageName.c_str(), Placed(middle, kHelpSubPageOffset, kHelpSubPageSize),
                                                      kFrameEditorHelpSubPageColours[sub], false);
                subPage.active = sub == 0;
                subPage.children.push_back(Label((subPageName + "Title").c_str(),
                                                 Placed(Vector2f(0.5f, 1.0f), Vector2f(0.0f, -6.0f), Vector2f(380.0f, 30.0f)),
                                                 kSubPageTitles[sub], 22));
                // The movie page's button plays the help movie.
                if (sub == 1)
                {
                    GameObjectDescription play = Panel(kHelpMovieButtonName, Placed(middle, kHelpMovieButtonOffset, kHelpMovieButtonSize),
                                                       ColorRGBAf(0.2f, 0.22f, 0.26f, 1.0f));
                    PersistentListenerDescription playing;
                    playing.targetObject = panelPath;
                    playing.targetComponent = "Screens.SceneSwitcher";
                    playing.method = "PlayHelpMovie";
                    playing.argument = PersistentListenerDescription::Argument::kInt;
                    playing.intValue = 0;
                    AddButton(play, {playing}, subPages.back() + "/" + kHelpMovieButtonName);
                    play.children.push_back(Label("HelpMovieButtonLabel", WholeParent(), "Play movie", 18));
                    subPage.children.push_back(play);
                }
                shown.children.push_back(subPage);
            }
        help.children.push_back(shown);
    }
    // The screen the help movie plays on: dark over the pages while the
    // movie shows.
    GameObjectDescription screen = Panel(Names::kMovieScreenName, WholeParent(), kFrameEditorHelpMovieScreenColour, false);
    screen.active = false;
    help.children.push_back(screen);
    GameObjectDescription close = Panel("HelpClose", Placed(middle, kHelpCloseOffset, kHelpCloseSize), ColorRGBAf(0.2f, 0.22f, 0.26f, 1.0f));
    // Closing the help stops its movie and hides the movie's screen first.
    PersistentListenerDescription stopping;
    stopping.targetObject = panelPath;
    stopping.targetComponent = "Screens.SceneSwitcher";
    stopping.method = "Hide";
    PersistentListenerDescription closing;
    closing.targetObject = Names::kFrameEditorObjectName;
    closing.targetComponent = "Frames.FrameEditorA";
    closing.method = "ClosePanel";
    closing.argument = PersistentListenerDescription::Argument::kObject;
    closing.objectPath = panelPath;
    AddButton(close, {stopping, closing}, panelPath + "/HelpClose");
    close.children.push_back(Label("HelpCloseLabel", WholeParent(), "Close", 18));
    help.children.push_back(close);
    help.components.push_back(Script<Screens::SceneSwitcher>("Screens.SceneSwitcher",
                                                             [pages, tabs, subPages, subTabs, panelPath](Screens::SceneSwitcher& switcher,
                                                                                              const DescribedObjects& objects)
                                                             {
                                                                 switcher.mainPages = GameObjectsAt(objects, pages);
                                                                 switcher.mainMarkers = GameObjectsAt(objects, tabs);
                                                                 switcher.subPages = GameObjectsAt(objects, subPages);
                                                                 switcher.subMarkers = GameObjectsAt(objects, subTabs);
                                                                 switcher.helpMovies = managed::NewArray<managed::Ref<VeltoEngine::TextAsset>>(1);
                                                                 if (::Object* movie = objects.FindAsset(kHelpMovieAssetName))
                                                                     (*switcher.helpMovies)[0] =
                                                                         managed::As<VeltoEngine::TextAsset>(GetOrCreateScriptingWrapper(movie).Get());
                                                                 switcher.movieScreen =
                                                                     GameObjectAt(objects, panelPath + "/" + Names::kMovieScreenName);
                                                             }));
    return help;
}

// The object that carries the help movies' player, found by its tag. It
// draws the movie into the screen's rectangle over the help screens.
GameObjectDescription MakeHelpMovieObject()
{
    GameObjectDescription object = Described(kHelpMovieObjectName, Names::kHelpMovieTag);
    object.components.push_back(Script<Screens::MoviePlayer>("Screens.MoviePlayer",
                                                             [](Screens::MoviePlayer& player, const DescribedObjects& objects)
                                                             {
                                                                 if (::Object* close = objects.FindAsset(kHelpMovieCloseSpriteName))
                                                                     player.closeSprite =
                                                                         managed::As<VeltoEngine::Sprite>(GetOrCreateScriptingWrapper(close).Get());
                                                             }));
    return object;
}

// The help movie as its bytes: an uncompressed AVI, written by the movie
// kit's writer, of kFrameEditorHelpMovieFrames frames in their colours.
std::string HelpMovieBytes()
{
    managed::Ref<managed::MemoryStream> stream = managed::New<managed::MemoryStream>();
    managed::Ref<MovieKit::AviContainerWriter> writer = managed::New<MovieKit::AviContainerWriter>();
    managed::Ref<MovieKit::VideoTrackInfo> video = managed::New<MovieKit::VideoTrackInfo>();
    video->width = kFrameEditorHelpMovieWidth;
    video->height = kFrameEditorHelpMovieHeight;
    video->bitsPerPixel = 24;
    video->frameRate = kFrameEditorHelpMovieFrameRate;
    video->frameCount = 0;
    writer->Init(stream.Get(), video.Get(), nullptr);
    const int32_t pixels = kFrameEditorHelpMovieWidth * kFrameEditorHelpMovieHeight;
    for (const ColorRGBAf& colour : kFrameEditorHelpMovieColours)
    {
        managed::Ref<managed::Array<uint8_t>> frame = managed::NewArray<uint8_t>(pixels * 3);
        const uint8_t bgr[3] = {static_cast<uint8_t>(colour.b * 255.0f + 0.5f), static_cast<uint8_t>(colour.g * 255.0f + 0.5f),
                                static_cast<uint8_t>(colour.r * 255.0f + 0.5f)};
        for (int32_t p = 0; p < pixels; ++p)
            for (int c = 0; c < 3; ++c)
                frame->Data()[p * 3 + c] = bgr[c];
        writer->WriteVideoFrame(frame.Get(), -1);
    }
    writer->Finish();
    managed::Ref<managed::Array<uint8_t>> bytes = stream->ToArray();
    return std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->GetLength()));
}

// Bytes as a JSON string that reads back one for one: the quote, the
// backslash and control bytes escaped, every other byte as it is.
std::string JsonStringOfBytes(const std::string& bytes)
{
    std::string text = "\"";
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            text += std::string("\\") + c;
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            text += escaped;
        }
        else
            text += c;
    }
    return text + "\"";
}
} // namespace

// The editor's buttons, top to bottom in the column at the canvas's right
// edge: each a UI button calling one handler of the editor.
const FrameEditorButton kFrameEditorButtons[] = {
    {ContentNames::kPreviousFrameButtonName, "Previous", "GoToPreviousFrame", false},
    {ContentNames::kNextFrameButtonName, "Next", "GoToNextFrame", false},
    {ContentNames::kPlayFrameButtonName, "Play", "PlayAnimation", false},
    {ContentNames::kExportButtonName, "Export", "BeginFrameExport", false},
    {ContentNames::kRecordButtonName, "Record", "BeginVideoRecording", false},
    {ContentNames::kUndoButtonName, "Undo", "RequestUndo", false},
    {ContentNames::kInsertFrameButtonName, "Insert", "InsertFrame", false},
    {ContentNames::kDeleteFrameButtonName, "Delete", "DeleteCurrentFrame", false},
    {ContentNames::kResetPoseButtonName, "Reset", "ResetCurrentPose", true},
    {ContentNames::kEditorMenuButtonName, "Menu", "LeaveToMenu", false},
    {ContentNames::kHelpButtonName, "Help", "ToggleMenuPanel", false, ContentNames::kMenuPanelObjectName},
};
const size_t kFrameEditorButtonCount = sizeof(kFrameEditorButtons) / sizeof(kFrameEditorButtons[0]);

namespace
{
// Button `index`'s top right corner from the canvas's top right corner, in
// canvas points.
Vector2f ButtonCornerOffset(size_t index)
{
    return Vector2f(-kFrameEditorButtonMargin,
                    -kFrameEditorButtonMargin - static_cast<float>(index) * (kFrameEditorButtonSize.y + kFrameEditorButtonGap));
}

// The projects button's top left corner from the canvas's top left corner.
const Vector2f kProjectsButtonOffset(12.0f, -64.0f);
} // namespace

Vector2f FrameEditorButtonCentre(size_t index, const Vector2f& screen)
{
    const float scale = AppCanvasScale(screen);
    const Vector2f corner = ButtonCornerOffset(index);
    return Vector2f(screen.x + scale * (corner.x - 0.5f * kFrameEditorButtonSize.x), scale * (-corner.y + 0.5f * kFrameEditorButtonSize.y));
}

Vector2f FrameEditorProjectsButtonCentre(const Vector2f& screen)
{
    const float scale = AppCanvasScale(screen);
    return Vector2f(scale * (kProjectsButtonOffset.x + 0.5f * kFrameEditorButtonSize.x),
                    scale * (-kProjectsButtonOffset.y + 0.5f * kFrameEditorButtonSize.y));
}

Vector2f FrameEditorProjectRowCentre(size_t row, const Vector2f& screen, float scrolled)
{
    const float scale = AppCanvasScale(screen);
    // The rows stand from the list's top, one pitch apart.
    const float top = 0.5f * screen.y / scale - 0.5f * kFrameEditorProjectListSize.y;
    const float fromTop = static_cast<float>(row) * Frames::ProjectFilePanel::kRowHeight + 0.5f * kFrameEditorProjectRowSize.y - scrolled;
    return Vector2f(0.5f * screen.x, scale * (top + fromTop));
}

float FrameEditorProjectListScrollRange(size_t rows)
{
    return std::max(0.0f, static_cast<float>(rows) * Frames::ProjectFilePanel::kRowHeight - kFrameEditorProjectListSize.y);
}

namespace
{
// A point at the offset from the help panel's middle (canvas points, y up)
// on the screen.
Vector2f HelpScreenPoint(const Vector2f& offset, const Vector2f& screen)
{
    const float scale = AppCanvasScale(screen);
    return Vector2f(0.5f * screen.x + scale * offset.x, 0.5f * screen.y - scale * offset.y);
}
} // namespace

Vector2f FrameEditorHelpTabCentre(int page, const Vector2f& screen)
{
    return HelpScreenPoint(HelpTabOffset(page), screen);
}

Vector2f FrameEditorHelpSubTabCentre(int sub, const Vector2f& screen)
{
    return HelpScreenPoint(kHelpPageOffset + HelpSubTabOffset(sub), screen);
}

Vector2f FrameEditorHelpCloseCentre(const Vector2f& screen)
{
    return HelpScreenPoint(kHelpCloseOffset, screen);
}

Vector2f FrameEditorHelpMovieButtonCentre(const Vector2f& screen)
{
    return HelpScreenPoint(kHelpPageOffset + kHelpSubPageOffset + kHelpMovieButtonOffset, screen);
}

Vector2f FrameEditorHelpPagePoint(const Vector2f& screen)
{
    // Left of the sub pages, below the sub-page tabs.
    return HelpScreenPoint(kHelpPageOffset + Vector2f(-0.5f * kHelpPageSize.x + 30.0f, -90.0f), screen);
}

Vector2f FrameEditorHelpSubPagePoint(const Vector2f& screen)
{
    // Near the sub page's left edge, below its title.
    return HelpScreenPoint(kHelpPageOffset + kHelpSubPageOffset + Vector2f(-0.5f * kHelpSubPageSize.x + 40.0f, -45.0f), screen);
}

namespace
{
GameObjectDescription MakeButtonColumn()
{
    GameObjectDescription column = MakeUIObjectDescription(Names::kButtonParentName, WholeParent());
    const std::string columnPath = std::string(kFrameEditorCanvasName) + "/" + Names::kButtonParentName;
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
    {
        const FrameEditorButton& entry = kFrameEditorButtons[i];
        // Placed from the canvas's top right corner by its own.
        GameObjectDescription button = Panel(entry.name, Placed(Vector2f(1.0f, 1.0f), ButtonCornerOffset(i), kFrameEditorButtonSize),
                                             ColorRGBAf(0.2f, 0.22f, 0.26f, 0.9f));
        PersistentListenerDescription listener;
        listener.targetObject = Names::kFrameEditorObjectName;
        listener.targetComponent = "Frames.FrameEditorA";
        listener.method = entry.handler;
        if (entry.confirmed)
        {
            listener.argument = PersistentListenerDescription::Argument::kBool;
            listener.boolValue = true;
        }
        if (entry.panel != nullptr)
        {
            listener.argument = PersistentListenerDescription::Argument::kObject;
            listener.objectPath = std::string(kFrameEditorCanvasName) + "/" + entry.panel;
        }
        AddButton(button, {listener}, columnPath + "/" + entry.name);
        button.children.push_back(Label((std::string(entry.name) + "Label").c_str(), WholeParent(), entry.caption, 18));
        column.children.push_back(button);
    }
    return column;
}

GameObjectDescription MakeProjectsButton()
{
    GameObjectDescription button =
        Panel(Names::kProjectsButtonName, Placed(Vector2f(0.0f, 1.0f), kProjectsButtonOffset, kFrameEditorButtonSize),
              ColorRGBAf(0.2f, 0.22f, 0.26f, 0.9f));
    PersistentListenerDescription listener;
    listener.targetObject = std::string(kFrameEditorCanvasName) + "/" + Names::kProjectPanelObjectName;
    listener.targetComponent = "Frames.ProjectFilePanel";
    listener.method = "ToggleProjectList";
    AddButton(button, {listener}, std::string(kFrameEditorCanvasName) + "/" + Names::kProjectsButtonName);
    button.children.push_back(Label((std::string(Names::kProjectsButtonName) + "Label").c_str(), WholeParent(), "Projects", 18));
    return button;
}

GameObjectDescription MakeEditorCanvas()
{
    CanvasSettings settings;
    settings.referenceResolution = kFrameEditorCanvasSize;
    GameObjectDescription canvas = MakeCanvasObjectDescription(kFrameEditorCanvasName, settings);
    const ColorRGBAf clear(1.0f, 1.0f, 1.0f, 0.0f);
    const ColorRGBAf shade(0.0f, 0.0f, 0.0f, 0.6f);
    const ColorRGBAf panel(0.12f, 0.13f, 0.16f, 0.92f);
    const Vector2f centre(0.5f, 0.5f);
    const Vector2f topLeft(0.0f, 1.0f);
    const Vector2f topCentre(0.5f, 1.0f);
    const Vector2f bottomLeft(0.0f, 0.0f);
    canvas.children = {
        Panel(Names::kDimBackgroundName, WholeParent(), shade),
        Label(Names::kFrameLabelName, Placed(topLeft, Vector2f(12.0f, -8.0f), Vector2f(120.0f, 48.0f)), "1", 36, 0),
        Label(Names::kMessageLabelName, Placed(topCentre, Vector2f(0.0f, -12.0f), Vector2f(480.0f, 36.0f)), "", 20),
        // The feedback graphics at the left edge: white, their alpha the
        // drag's feedback.
        Panel(Names::kFeedbackGraphicTName, Placed(Vector2f(0.0f, 0.5f), Vector2f(12.0f, 40.0f), Vector2f(36.0f, 36.0f)), clear, false),
        Panel(Names::kFeedbackGraphicRName, Placed(Vector2f(0.0f, 0.5f), Vector2f(12.0f, -8.0f), Vector2f(36.0f, 36.0f)), clear, false),
        Panel(Names::kAlternateGraphicTName, Placed(Vector2f(0.0f, 0.5f), Vector2f(56.0f, 40.0f), Vector2f(36.0f, 36.0f)), clear, false),
        Panel(Names::kAlternateGraphicRName, Placed(Vector2f(0.0f, 0.5f), Vector2f(56.0f, -8.0f), Vector2f(36.0f, 36.0f)), clear, false),
        Panel(Names::kDragFeedbackObjectName, Placed(Vector2f(0.0f, 0.5f), Vector2f(12.0f, -56.0f), Vector2f(80.0f, 36.0f)), clear, false),
        // The handle-mode buttons and the guide switch above the frame strip.
        WithCaption(Panel(Names::kHandleButtonTName, Placed(bottomLeft, Vector2f(12.0f, 84.0f), Vector2f(56.0f, 40.0f)), panel), "T"),
        WithCaption(Panel(Names::kHandleButtonRName, Placed(bottomLeft, Vector2f(76.0f, 84.0f), Vector2f(56.0f, 40.0f)), panel), "R"),
        WithCaption(Panel(Names::kGuideSwitchName, Placed(bottomLeft, Vector2f(140.0f, 84.0f), Vector2f(56.0f, 40.0f)), panel), "?"),
        MakeUIObjectDescription(Names::kKeyToggleObjectName, Placed(bottomLeft, Vector2f(204.0f, 84.0f), Vector2f(56.0f, 40.0f))),
        MakeSelectionHud(),
        MakeButtonColumn(),
        MakeProjectsButton(),
        // The panels and popups, in the middle; the start-up hides them.
        WithCaption(Panel(Names::kPopupNames[0], Placed(centre, Vector2f::zero, Vector2f(360.0f, 200.0f)), panel), ""),
        WithCaption(Panel(Names::kPopupNames[1], Placed(centre, Vector2f::zero, Vector2f(360.0f, 200.0f)), panel), ""),
        WithCaption(Panel(Names::kPopupNames[2], Placed(centre, Vector2f::zero, Vector2f(360.0f, 200.0f)), panel), ""),
        WithCaption(Panel(Names::kPopupNames[3], Placed(centre, Vector2f::zero, Vector2f(360.0f, 200.0f)), panel), ""),
        WithCaption(Panel(Names::kMaxReachedPopupName, Placed(centre, Vector2f::zero, Vector2f(360.0f, 120.0f)), panel),
                    "999 frames at most"),
        WithCaption(Panel(Names::kSettingsObjectName, Placed(centre, Vector2f::zero, Vector2f(420.0f, 300.0f)), panel), ""),
        WithCaption(Panel(Names::kEscapePanelName, Placed(centre, Vector2f::zero, Vector2f(360.0f, 160.0f)), panel), "Leave the editor?"),
        Panel(Names::kPoseStripName, Placed(Vector2f(0.5f, 0.0f), Vector2f(0.0f, 132.0f), Vector2f(600.0f, 96.0f)), panel),
        [&]
        {
            GameObjectDescription library =
                MakeUIObjectDescription(Names::kLibraryPanelName, Placed(centre, Vector2f::zero, Vector2f(420.0f, 300.0f)));
            library.children.push_back(
                Label(Names::kDeletePanelLabelName, Placed(centre, Vector2f::zero, Vector2f(200.0f, 40.0f)), "", 20));
            return library;
        }(),
        MakeProjectPanel(),
        [&]
        {
            // Over the editor while an export or a recording runs.
            GameObjectDescription modal = Panel(Names::kModalOverlayName, WholeParent(), clear);
            modal.active = false;
            return modal;
        }(),
        [&]
        {
            GameObjectDescription indicator =
                Panel(Names::kRecordIndicatorName, Placed(topLeft, Vector2f(140.0f, -16.0f), Vector2f(24.0f, 24.0f)),
                      ColorRGBAf(0.9f, 0.1f, 0.1f, 1.0f), false);
            indicator.active = false;
            return indicator;
        }(),
        MakeHelpScreens(panel),
        WithCaption(Panel(Names::kLoadingOverlayName, WholeParent(), shade), "Loading", 28),
        WithCaption(Panel(Names::kSavingOverlayName, WholeParent(), shade), "Saving", 28),
        WithCaption(Panel(Names::kLeavingOverlayName, WholeParent(), shade), "Please wait", 28),
    };
    return canvas;
}
} // namespace

Vector2f FrameEditorScreenPoint(const Vector3f& world, const Vector2f& screen)
{
    // In the camera's space (x right, y up, z ahead).
    const Vector3f local = RotateVectorByQuat(Inverse(kViewCameraRotation), world - kViewCameraPosition);
    const float right = local.x;
    const float up = local.y;
    const float ahead = local.z;
    const float halfHeight = ahead * std::tan(Deg2Rad(0.5f * kViewCameraFieldOfView));
    const float halfWidth = halfHeight * screen.x / screen.y;
    return Vector2f(0.5f * screen.x * (1.0f + right / halfWidth), 0.5f * screen.y * (1.0f - up / halfHeight));
}

const char* FrameEditorScenePath()
{
    static const std::string path = ScenePathOf(Names::ModeSceneName(5));
    return path.c_str();
}

std::string FrameEditorTextsAssetName()
{
    const std::string resource = Names::kFrameEditorTextsResource;
    return resource.substr(resource.rfind('/') + 1);
}

SceneDescription MakeFrameEditorSceneDescription()
{
    const int editing = LayerNumber(Names::kEditingLayer);
    const int playback = LayerNumber(Names::kPlaybackLayer);
    SceneDescription scene;
    scene.path = FrameEditorScenePath();
    GameObjectDescription record = Described(Names::kModeSwitchRecordObjectName);
    record.components.push_back(Script("Frames.ModeSwitchRecord"));
    scene.roots.push_back(record);
    scene.roots.push_back(MakeViewCamera());
    scene.roots.push_back(MakeGoalBoxCamera());
    scene.roots.push_back(MakeLight());
    scene.roots.push_back(MakeFillLight());
    scene.roots.push_back(MakeGround());
    for (GameObjectDescription& object : MakePosableFigureObjects(editing))
        scene.roots.push_back(std::move(object));
    const float ghostOffsets[] = {-0.9f, 0.0f, 0.9f, 1.8f};
    for (int g = 0; g < 4; ++g)
        scene.roots.push_back(MakeGhost(Names::kGhostFigureNames[g], ghostOffsets[g], playback));
    scene.roots.push_back(MakeBackdrop());
    scene.roots.push_back(MakeBlocker());
    for (GameObjectDescription& object : MakeFrameStrip())
        scene.roots.push_back(std::move(object));
    scene.roots.push_back(Described(Names::kSketchOverlayName));
    scene.roots.push_back(MakeEditorCanvas());
    scene.roots.push_back(MakeHelpMovieObject());
    scene.roots.push_back(MakeEventSystemObjectDescription("EventSystem"));
    // The guided tour's canvas (its pointer is the sequence host), the
    // camera rig and its pivot (AppTourScene.h).
    AddFrameEditorTour(scene);
    // Last: its start-up runs after its partners' (the knobs take the editor
    // object at theirs, which the editor's first capture asks them for).
    scene.roots.push_back(MakeEditorObject());
    ManagerOverride ambient;
    ambient.className = "RenderSettings";
    ambient.fields = kPosingAmbient;
    scene.managers.push_back(std::move(ambient));
    return scene;
}

const char* FrameEditorTextTable()
{
    static const std::string table = []
    {
        const struct
        {
            const char* key;
            const char* text;
        } lines[] = {
            {Frames::FramesTexts::kNextFrameKey, "Next frame"},
            {Frames::FramesTexts::kNewFrameKey, "New frame"},
            {Frames::FramesTexts::kPreviousFrameKey, "Previous frame"},
            {Frames::FramesTexts::kDeletingPoseKey, "Deleting the pose"},
            {ATexts::kWaitKey, "Please wait"},
            {ATexts::kSceneRefusedKey, "Could not open "},
            {ATexts::kNothingToUndoKey, "Nothing to undo"},
            {ATexts::kSwitchOnKey, "Guide on"},
            {ATexts::kSwitchOffKey, "Guide off"},
            {ATexts::kGhostsOnKey, "Ghosts on"},
            {ATexts::kGhostsOffKey, "Ghosts off"},
            {ATexts::kSketchOnKey, "Sketch on"},
            {ATexts::kSketchOffKey, "Sketch off"},
            {ATexts::kCameraLockedKey, "Camera locked"},
            {ATexts::kCameraUnlockedKey, "Camera unlocked"},
            {ATexts::kSavingKey, "Saving"},
            {ATexts::kLoadingPoseKey, "Loading the pose"},
            {ATexts::kViewRestoredKey, "View restored"},
            // The panel the Help button opens is the help screens.
            {ATexts::kMenuOpenKey, "Help"},
            {ATexts::kSoundOnKey, "Sound on"},
            {ATexts::kSoundOffKey, "Sound off"},
            {ATexts::kOptionOnKey, "Option on"},
            {ATexts::kOptionOffKey, "Option off"},
            {PTexts::kPlayKey, "Play"},
            {PTexts::kStopKey, "Stop"},
            {PTexts::kDeleteKey, "Frame deleted"},
            {PTexts::kInsertKey, "Frame inserted"},
            {PTexts::kResetPoseKey, "Pose reset"},
            {Frames::FrameEditorBTexts::kFrameCountKey, "Frames"},
            {Frames::FrameEditorBTexts::kPanelConfirmedKey, "Done"},
            {Manipulation::UndoAndSelectionTexts::kUndoMessageKey, "Undone"},
        };
        std::string text;
        for (const auto& line : lines)
            text += std::string(line.key) + ":" + line.text + "\n";
        return text;
    }();
    return table.c_str();
}

namespace
{
// The built-in projects' folder under the resources.
constexpr const char* kFrameEditorSampleProjectFolder = "Projects/FrameEditor";

std::string JsonEscaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '"' || c == '\\')
            escaped += std::string("\\") + c;
        else
            escaped += c;
    }
    return escaped;
}

// A described object's place in the world, with the turns of the pose.
struct PlacedObject
{
    Vector3f position = Vector3f::zero;
    Quaternionf rotation = Quaternionf::identity();
    Vector3f scale = Vector3f::one;
};

PlacedObject PlaceChild(const PlacedObject& parent, const GameObjectDescription& child, const Quaternionf& extraTurn)
{
    PlacedObject placed;
    placed.position = parent.position + RotateVectorByQuat(parent.rotation, Scale(parent.scale, child.localPosition));
    placed.rotation = Normalize(parent.rotation * child.localRotation * extraTurn);
    placed.scale = Scale(parent.scale, child.localScale);
    return placed;
}

// A bone's turn in a sample pose (local, after its rest turn), in degrees.
struct PoseTurn
{
    const char* bone;
    Vector3f degrees;
};

Quaternionf TurnOf(const std::vector<PoseTurn>& pose, const std::string& name)
{
    for (const PoseTurn& turn : pose)
        if (name == turn.bone)
            return EulerToQuaternion(Vector3f(Deg2Rad(turn.degrees.x), Deg2Rad(turn.degrees.y), Deg2Rad(turn.degrees.z)), kOrderDefault);
    return Quaternionf::identity();
}

const GameObjectDescription* ChildNamed(const std::vector<GameObjectDescription>& objects, const std::string& name)
{
    for (const GameObjectDescription& object : objects)
        if (object.name == name)
            return &object;
    return nullptr;
}

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.5f", static_cast<double>(value));
    return text;
}

std::string Numbers(std::initializer_list<float> values)
{
    std::string text;
    for (float value : values)
    {
        if (!text.empty())
            text += ',';
        text += Number(value);
    }
    return text;
}

// Depth first, each object before its children: the editor's list of the
// figure's transforms.
void AppendBoneItems(const GameObjectDescription& object, const PlacedObject& placed, const std::vector<PoseTurn>& pose,
                     std::vector<std::string>& items)
{
    const Vector3f euler = QuaternionToEuler(placed.rotation, kOrderDefault);
    items.push_back(
        Numbers({placed.position.x, placed.position.y, placed.position.z, Rad2Deg(euler.x), Rad2Deg(euler.y), Rad2Deg(euler.z)}));
    for (const GameObjectDescription& child : object.children)
        AppendBoneItems(child, PlaceChild(placed, child, TurnOf(pose, child.name)), pose, items);
}

// One frame line of the posable figure in the pose.
std::string SampleFrameLine(const std::vector<GameObjectDescription>& roots, const std::vector<PoseTurn>& pose)
{
    const GameObjectDescription* holder = ChildNamed(roots, Names::kOrientationHolderName);
    const GameObjectDescription* figure = holder != nullptr ? ChildNamed(holder->children, Names::kFigureName) : nullptr;
    if (figure == nullptr || figure->children.empty())
        return "";
    const PlacedObject holderPlace = PlaceChild(PlacedObject{}, *holder, Quaternionf::identity());
    const PlacedObject figurePlace = PlaceChild(holderPlace, *figure, Quaternionf::identity());
    const GameObjectDescription& root = figure->children.front();
    const PlacedObject rootPlace = PlaceChild(figurePlace, root, TurnOf(pose, root.name));
    std::vector<std::string> items;
    AppendBoneItems(root, rootPlace, pose, items);
    std::string line;
    for (size_t i = 0; i < items.size(); ++i)
        line += (i == 0 ? "" : "*") + items[i];
    line += "#";
    // The positioned parts: the figure's root, the move handle, the free part.
    line += Numbers({rootPlace.position.x, rootPlace.position.y, rootPlace.position.z});
    if (const GameObjectDescription* moveHolder = ChildNamed(roots, Names::kMoveHandleHolderName))
        if (const GameObjectDescription* move = ChildNamed(moveHolder->children, Names::kMoveHandleName))
        {
            const Vector3f at = moveHolder->localPosition + move->localPosition;
            line += "," + Numbers({at.x, at.y, at.z});
        }
    if (const GameObjectDescription* part = ChildNamed(roots, Names::kFreePartName))
        line += "," + Numbers({part->localPosition.x, part->localPosition.y, part->localPosition.z});
    // The turned parts: the local turn of each part the second editor's
    // frames hold, in the order it finds them (the first editor finds
    // none and reads past them).
    line += "#";
    std::string turns;
    VisitSecondEditorRotationParts(*figure,
                                   [&pose, &turns](const GameObjectDescription& part)
                                   {
                                       const Quaternionf local = Normalize(part.localRotation * TurnOf(pose, part.name));
                                       turns += (turns.empty() ? "" : ",") + Numbers({local.x, local.y, local.z, local.w});
                                   });
    line += turns;
    // The reference turn 270 degrees of yaw short of the root's own, as a
    // built-in project is read.
    line += "#";
    Vector3f reference = QuaternionToEuler(root.localRotation, kOrderDefault);
    reference.y -= Deg2Rad(270.0f);
    const Quaternionf written = EulerToQuaternion(reference, kOrderDefault);
    line += Numbers({written.x, written.y, written.z, written.w}) + "#1";
    return line;
}

std::string SampleProjectText(const std::vector<std::vector<PoseTurn>>& poses)
{
    const std::vector<GameObjectDescription> roots = MakePosableFigureObjects(LayerNumber(Names::kEditingLayer));
    std::string text =
        std::to_string(poses.size()) + "\n" + std::to_string(poses.size() + 1) + "\n" + Frames::FramesTexts::kNoSoundMarker + "\n";
    for (const std::vector<PoseTurn>& pose : poses)
        text += SampleFrameLine(roots, pose) + "\n";
    return text;
}
} // namespace

std::vector<FrameEditorSampleProject> MakeFrameEditorSampleProjects()
{
    // A wave of the right arm, and a step forward with the left leg (the
    // two rows of every mode's panel that lists any), then a reach of the
    // left arm, a squat, a kick, a bow, a twist of the trunk and a nod.
    return {
        // The arm's bones run along their z axis; the right arm's x axis
        // points back, so a turn by a negative x raises it.
        {"Wave", SampleProjectText({{{"RightUpperArm", Vector3f(-60.0f, 0.0f, 0.0f)}},
                                    {{"RightUpperArm", Vector3f(-70.0f, 0.0f, 0.0f)}, {"RightForearm", Vector3f(-40.0f, 0.0f, 0.0f)}},
                                    {{"RightUpperArm", Vector3f(-70.0f, 0.0f, 0.0f)}, {"RightForearm", Vector3f(20.0f, 0.0f, 0.0f)}},
                                    {{"RightUpperArm", Vector3f(-70.0f, 0.0f, 0.0f)}, {"RightForearm", Vector3f(-40.0f, 0.0f, 0.0f)}}})},
        {"Step", SampleProjectText({{},
                                    {{"LeftUpperLeg", Vector3f(-30.0f, 0.0f, 0.0f)}, {"LeftLowerLeg", Vector3f(30.0f, 0.0f, 0.0f)}},
                                    {{"LeftUpperLeg", Vector3f(-35.0f, 0.0f, 0.0f)}, {"RightUpperLeg", Vector3f(15.0f, 0.0f, 0.0f)}}})},
        // The rest of the largest panel's rows (the mode-4 scene's eight).
        {"Reach", SampleProjectText({{{"LeftUpperArm", Vector3f(-40.0f, 0.0f, 0.0f)}},
                                     {{"LeftUpperArm", Vector3f(-80.0f, 0.0f, 0.0f)}, {"LeftForearm", Vector3f(-10.0f, 0.0f, 0.0f)}},
                                     {{"LeftUpperArm", Vector3f(-110.0f, 0.0f, 0.0f)}, {"Chest", Vector3f(0.0f, 0.0f, 10.0f)}}})},
        {"Squat", SampleProjectText({{},
                                     {{"LeftUpperLeg", Vector3f(-40.0f, 0.0f, 0.0f)}, {"RightUpperLeg", Vector3f(-40.0f, 0.0f, 0.0f)},
                                      {"LeftLowerLeg", Vector3f(60.0f, 0.0f, 0.0f)}, {"RightLowerLeg", Vector3f(60.0f, 0.0f, 0.0f)}},
                                     {{"LeftUpperLeg", Vector3f(-70.0f, 0.0f, 0.0f)}, {"RightUpperLeg", Vector3f(-70.0f, 0.0f, 0.0f)},
                                      {"LeftLowerLeg", Vector3f(100.0f, 0.0f, 0.0f)}, {"RightLowerLeg", Vector3f(100.0f, 0.0f, 0.0f)}}})},
        {"Kick", SampleProjectText({{{"RightUpperLeg", Vector3f(20.0f, 0.0f, 0.0f)}, {"RightLowerLeg", Vector3f(40.0f, 0.0f, 0.0f)}},
                                    {{"RightUpperLeg", Vector3f(-50.0f, 0.0f, 0.0f)}, {"RightLowerLeg", Vector3f(10.0f, 0.0f, 0.0f)}},
                                    {{"RightUpperLeg", Vector3f(-80.0f, 0.0f, 0.0f)}}})},
        {"Bow", SampleProjectText({{},
                                   {{"Spine", Vector3f(20.0f, 0.0f, 0.0f)}, {"Chest", Vector3f(15.0f, 0.0f, 0.0f)}},
                                   {{"Spine", Vector3f(35.0f, 0.0f, 0.0f)}, {"Chest", Vector3f(25.0f, 0.0f, 0.0f)}, {"Head", Vector3f(15.0f, 0.0f, 0.0f)}}})},
        {"Twist", SampleProjectText({{{"Spine", Vector3f(0.0f, 20.0f, 0.0f)}},
                                     {{"Spine", Vector3f(0.0f, 35.0f, 0.0f)}, {"Chest", Vector3f(0.0f, 20.0f, 0.0f)}},
                                     {{"Spine", Vector3f(0.0f, -35.0f, 0.0f)}, {"Chest", Vector3f(0.0f, -20.0f, 0.0f)}}})},
        {"Nod", SampleProjectText({{{"Head", Vector3f(20.0f, 0.0f, 0.0f)}},
                                   {{"Head", Vector3f(-15.0f, 0.0f, 0.0f)}, {"Neck", Vector3f(-10.0f, 0.0f, 0.0f)}},
                                   {{"Head", Vector3f(25.0f, 0.0f, 0.0f)}, {"Neck", Vector3f(10.0f, 0.0f, 0.0f)}}})},
    };
}

void AddFrameEditorSceneAssets(DataFolderDescription& description)
{
    AssetDescription& texts = description.assets.emplace_back();
    texts.kind = kTextAssetKind;
    texts.name = FrameEditorTextsAssetName();
    texts.resourcePath = Names::kFrameEditorTextsResource;
    texts.parameters = "{\"text\": \"" + JsonEscaped(FrameEditorTextTable()) + "\"}";
    // The built-in projects the project file panel offers.
    for (const FrameEditorSampleProject& sample : MakeFrameEditorSampleProjects())
    {
        AssetDescription& project = description.assets.emplace_back();
        project.kind = kTextAssetKind;
        project.name = sample.name;
        project.resourcePath = std::string(kFrameEditorSampleProjectFolder) + "/" + sample.name;
        project.parameters = "{\"text\": \"" + JsonEscaped(sample.text) + "\"}";
    }
    // The help movie's close control is drawn in the skin's style of its
    // name (the default settings come first and hold the skin).
    for (AssetDescription& asset : description.assets)
        if (asset.kind == kBuiltinGUISkinAssetKind)
            asset.parameters = std::string("{\"buttonStyles\": [\"") + Screens::MoviePlayer::kCloseStyleName + "\"]}";
    // The close control's picture.
    {
        const ColorRGBAf& c = kHelpMovieCloseColour;
        AssetDescription& picture = description.assets.emplace_back();
        picture.kind = kTextureAssetKind;
        picture.name = std::string(kHelpMovieCloseSpriteName) + " Picture";
        picture.parameters = "{\"generator\": \"cross\", \"width\": " + std::to_string(kHelpMovieCloseSize) +
                             ", \"height\": " + std::to_string(kHelpMovieCloseSize) + ", \"color\": [" + std::to_string(c.r) + ", " +
                             std::to_string(c.g) + ", " + std::to_string(c.b) + ", 1]}";
        AssetDescription& sprite = description.assets.emplace_back();
        sprite.kind = kSpriteAssetKind;
        sprite.name = kHelpMovieCloseSpriteName;
        sprite.parameters = "{\"texture\": \"" + picture.name + "\", \"meshType\": 0}";
    }
    AssetDescription& movie = description.assets.emplace_back();
    movie.kind = kTextAssetKind;
    movie.name = kHelpMovieAssetName;
    movie.parameters = "{\"text\": " + JsonStringOfBytes(HelpMovieBytes()) + "}";
    AddFigureHighlightMaterials(description);
    AddFigureTetherLineAssets(description);
    // The help tabs' marker controller.
    {
        const std::string current = Screens::HelpScreenTexts::kMarkerParameter;
        const std::string idle = kHelpMarkerIdleState;
        const std::string shown = kHelpMarkerCurrentState;
        AssetDescription& markers = description.assets.emplace_back();
        markers.kind = kAnimatorControllerKind;
        markers.name = kHelpMarkerControllerName;
        markers.parameters = R"({"parameters": [{"name": ")" + current + R"(", "type": "bool"}], "layers": [{"name": "Base", )" +
                             R"("stateMachine": {"defaultState": ")" + idle + R"(", "states": [{"name": ")" + idle + R"("}, {"name": ")" +
                             shown + R"("}], "transitions": [{"from": ")" + idle + R"(", "to": ")" + shown +
                             R"(", "conditions": [{"parameter": ")" + current + R"(", "mode": "if"}]}, {"from": ")" + shown +
                             R"(", "to": ")" + idle + R"(", "conditions": [{"parameter": ")" + current + R"(", "mode": "ifNot"}]}]}}]})";
    }

    // One cell, two triangles: the ground's shader works out the light per
    // vertex, which is the same over the whole plane, and its shadow
    // coordinates are affine in the position, so a finer grid draws the same
    // pixels (but for a few along the far edge, by a few levels); it only
    // gives the driver more triangles to set up and the blocks along every
    // inner edge to shade once for each side.
    description.assets.push_back(AssetDescription{kMeshAssetKind, kPosingGroundMeshName, 0,
                                                  R"({"generator": "plane", "width": 40, "depth": 40, "cellsX": 1, "cellsZ": 1})"});
    description.assets.push_back(AssetDescription{kShaderAssetKind, kPosingGroundShaderName, 0, ""});
    description.assets.push_back(AssetDescription{kMaterialAssetKind, kPosingGroundMaterialName, 0,
                                                  std::string(R"({"shader": ")") + kPosingGroundShaderName +
                                                      R"(", "colors": {"_Color": [0.46, 0.5, 0.54, 1]}})"});
    // The bar's plane: 1 m across (the timeline's unit width) and 0.2 m high.
    description.assets.push_back(AssetDescription{kMeshAssetKind, kFrameStripBarMeshName, 0,
                                                  R"({"generator": "plane", "width": 1, "depth": 0.2, "cellsX": 1, "cellsZ": 1})"});
    description.assets.push_back(AssetDescription{kMaterialAssetKind, kFrameStripKnobMaterialName, 0,
                                                  R"({"shader": "Unlit/Color", "colors": {"_Color": [0.86, 0.88, 0.92, 1]}})"});
    description.assets.push_back(AssetDescription{kMaterialAssetKind, kFrameStripBarMaterialName, 0,
                                                  R"({"shader": "Unlit/Color", "colors": {"_Color": [0.36, 0.46, 0.62, 1]}})"});

    // The key light's map is fitted to its casters (close fit: the figure,
    // its handles and markers, the ground casting none), so its lowest
    // resolution (512 texels a side at the editor's screen) gives the figure
    // finer texels than a map over the whole shadow distance's sphere at
    // twice the size, for a quarter of the texels to clear and fill.
    ManagerOverride quality;
    quality.className = "QualitySettings";
    quality.fields = R"({"m_CurrentQuality": 0, "m_QualitySettings": [{"name": "Posing", "pixelLightCount": 2, "shadows": 2,)"
                     R"( "shadowResolution": 0, "shadowProjection": 0, "shadowCascades": 1, "shadowDistance": 12, "antiAliasing": )" +
                     std::to_string(kPosingAntiAliasing) + R"(, "lodBias": 1}]})";
    description.managers.push_back(std::move(quality));
}

DataFolderDescription MakeFrameEditorDataFolderDescription()
{
    DataFolderDescription description;
    description.scenes.push_back(MakeFrameEditorSceneDescription());
    AddDefaultDataFolderSettings(description);
    AddFrameEditorSceneAssets(description);
    return description;
}
