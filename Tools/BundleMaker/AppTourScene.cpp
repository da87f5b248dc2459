#include "Tools/BundleMaker/AppTourScene.h"

#include <cmath>
#include <string>
#include <vector>

#include "App/Frames/FrameEditorA.h"
#include "App/Manipulation/Camera/OrbitCameraRig.h"
#include "App/Screens/ScreensTexts.h"
#include "App/Screens/Sequences/ScriptedSequence5.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/New.h"
#include "Tools/BundleMaker/AppFigure.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppSceneParts.h"
#include "Tools/BundleMaker/SceneComponents.h"

using namespace AppScene;

namespace
{
namespace Names = ContentNames;
namespace STexts = Screens::ScreensTexts;

// The first editor's tour target of app mode 5 (`SaveAndSwitchMode`).
constexpr int kFirstEditorTourTarget = 4;
// The view camera's distance from the figure's middle, which the rig keeps.
constexpr float kRigDistance = 2.4f;
constexpr float kRigZoomSpeed = 0.1f;
constexpr float kRigPanGain = 0.002f;
constexpr float kFigureMiddleHeight = 0.95f;

RectTransformDescription Whole()
{
    RectTransformDescription layout;
    layout.anchorMin = Vector2f(0.0f, 0.0f);
    layout.anchorMax = Vector2f(1.0f, 1.0f);
    layout.sizeDelta = Vector2f(0.0f, 0.0f);
    return layout;
}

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

std::vector<std::string> CaptionPaths(size_t count)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i)
        paths.push_back(CanvasPath(kTourCaptionsName) + "/Caption" + std::to_string(i));
    return paths;
}

// The tour canvas with the member on the pointer (the member's component
// description comes with its wiring).
GameObjectDescription MakeTourCanvas(int member, ComponentDescription sequence)
{
    CanvasSettings settings;
    settings.renderMode = 1;
    settings.camera = Names::kMainCameraObjectName;
    settings.planeDistance = 1.0f;
    settings.referenceResolution = kTourCanvasSize;
    GameObjectDescription canvas = MakeCanvasObjectDescription(kTourCanvasName, settings);

    GameObjectDescription cover = MakeUIObjectDescription(kTourCoverName, Whole());
    AddImage(cover, kTourCoverColour, {}, false);
    cover.active = false;
    canvas.children.push_back(cover);

    GameObjectDescription captions = MakeUIObjectDescription(kTourCaptionsName, Whole());
    size_t count = 0;
    const char* const* texts = TourCaptionTexts(member, &count);
    for (size_t i = 0; i < count; ++i)
        captions.children.push_back(Caption(i, texts[i]));
    canvas.children.push_back(captions);

    if (member == 1)
    {
        GameObjectDescription second = Pointer(kTourSecondPointerName);
        second.active = false;
        canvas.children.push_back(second);
    }

    GameObjectDescription pointer = Pointer(Names::kSequenceHostName);
    pointer.components.push_back(std::move(sequence));
    canvas.children.push_back(pointer);

    GameObjectDescription demo =
        MakeUIObjectDescription(kTourDemoButtonName, At(Vector2f(1.0f, 0.0f), Vector2f(1.0f, 0.0f),
                                                        Vector2f(-kTourDemoButtonInset.x, kTourDemoButtonInset.y), kTourDemoButtonSize));
    AddImage(demo, ColorRGBAf(0.2f, 0.22f, 0.26f, 0.9f));
    PersistentListenerDescription listener;
    listener.targetObject = "FrameEditor";
    listener.targetComponent = "Frames.FrameEditorA";
    listener.method = "SaveAndSwitchMode";
    listener.argument = PersistentListenerDescription::Argument::kInt;
    listener.intValue = kFirstEditorTourTarget;
    AddButton(demo, {listener}, CanvasPath(kTourDemoButtonName));
    GameObjectDescription label = MakeUIObjectDescription("DemoButtonLabel", Whole());
    TextSettings text;
    text.text = "Demo";
    text.fontSize = 22;
    AddText(label, text);
    demo.children.push_back(label);
    canvas.children.push_back(demo);
    return canvas;
}

GameObjectDescription* FindRoot(SceneDescription& scene, const char* name)
{
    for (GameObjectDescription& root : scene.roots)
        if (root.name == name)
            return &root;
    return nullptr;
}
} // namespace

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

Vector2f TourDemoButtonCentre(const Vector2f& screen)
{
    // The scaler matched half between width and height: the geometric mean
    // of the two ratios.
    const float scale = std::sqrt((screen.x / kTourCanvasSize.x) * (screen.y / kTourCanvasSize.y));
    return Vector2f(screen.x - scale * (kTourDemoButtonInset.x + 0.5f * kTourDemoButtonSize.x),
                    screen.y - scale * (kTourDemoButtonInset.y + 0.5f * kTourDemoButtonSize.y));
}

void AddFrameEditorTour(SceneDescription& scene)
{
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
    TourCaptionTexts(5, &captionCount);
    const std::vector<std::string> captions = CaptionPaths(captionCount);
    // The parts the script drags by position: the hands, then the pelvis.
    const std::vector<std::string> dragParts = {PosableFigureBonePath("LeftHand"), PosableFigureBonePath("RightHand"),
                                                PosableFigureBonePath("Pelvis")};
    ComponentDescription sequence = Script<Screens::ScriptedSequence5>(
        "Screens.ScriptedSequence5",
        [captions, dragParts](Screens::ScriptedSequence5& member, const DescribedObjects& objects)
        {
            member.cameraRig = ScriptAt<Manipulation::OrbitCameraRig>(objects, Names::kMainCameraObjectName);
            member.selectionHud = GameObjectAt(objects, std::string(kFrameEditorCanvasName) + "/" + Names::kSelectionHudObjectName);
            member.frameEditor = ScriptAt<Frames::FrameEditorA>(objects, "FrameEditor");
            member.confirmButton = GameObjectAt(objects, std::string(kFrameEditorCanvasName) + "/" + Names::kButtonParentName);
            member.captions = GameObjectsAt(objects, captions);
            member.cover = GameObjectAt(objects, CanvasPath(kTourCoverName));
            member.dragParts = GameObjectsAt(objects, dragParts);
        });
    scene.roots.push_back(MakeTourCanvas(5, std::move(sequence)));
}
