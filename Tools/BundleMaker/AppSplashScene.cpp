/*
 * Builds descriptions of a camera root and a canvas root, joins them into one scene and wraps that
 * scene alone in a Data folder. The script on the camera needs the three screens on the canvas, so
 * it is given a wiring function that looks them up by path among the described objects. The names
 * given to the canvas and its children must therefore stay the ones ScreenPath puts together.
 */
#include "Tools/BundleMaker/AppSplashScene.h"

#include <string>

#include "App/Screens/SplashSequence.h"
#include "App/Shared/ContentNames.h"
#include "Tools/BundleMaker/AppSceneParts.h"
#include "Tools/BundleMaker/SceneComponents.h"

using namespace AppScene;

namespace
{
namespace Names = ContentNames;

RectTransformDescription WholeScreen()
{
    // Anchors on opposite corners with no offset and no added size make the rectangle follow its
    // parent at any resolution.
    return {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(0.5f, 0.5f)};
}

std::string ScreenPath(const char* screen)
{
    return std::string(Names::kSplashCanvasName) + "/" + screen;
}

GameObjectDescription MakeSplashCamera()
{
    GameObjectDescription camera = Described(Names::kMainCameraObjectName, Names::kMainCameraTag, Vector3f(0.0f, 0.0f, -5.0f));
    camera.components.push_back(Engine("Camera"));
    camera.components.push_back(Script<Screens::SplashSequence>("Screens.SplashSequence",
                                                                [](Screens::SplashSequence& splash, const DescribedObjects& objects)
                                                                {
                                                                    // The canvas is described after the camera, so these
                                                                    // lookups can only work when the wiring runs on the
                                                                    // complete scene.
                                                                    splash.screenA = GameObjectAt(objects, ScreenPath(Names::kSplashScreenAName));
                                                                    splash.screenB = GameObjectAt(objects, ScreenPath(Names::kSplashScreenBName));
                                                                    splash.screenC = GameObjectAt(objects, ScreenPath(Names::kSplashScreenCName));
                                                                }));
    return camera;
}

// Screen A over the whole screen; B over the whole screen behind C, C a
// panel in the middle with the app's name (each carries its graphic, which
// the fading form of the sequence tints).
GameObjectDescription MakeSplashCanvas()
{
    GameObjectDescription canvas = MakeCanvasObjectDescription(Names::kSplashCanvasName, CanvasSettings{});
    GameObjectDescription a = MakeUIObjectDescription(Names::kSplashScreenAName, WholeScreen());
    AddImage(a, kSplashScreenAColour, {}, false);
    GameObjectDescription b = MakeUIObjectDescription(Names::kSplashScreenBName, WholeScreen());
    AddImage(b, kSplashScreenBColour, {}, false);
    // The anchors are fractions around the middle: a width of 0.5 gives 0.25 to 0.75 across, a
    // height of 0.3 gives 0.35 to 0.65 up.
    const Vector2f low(0.5f - kSplashPanelWidth * 0.5f, 0.5f - kSplashPanelHeight * 0.5f);
    const Vector2f high(0.5f + kSplashPanelWidth * 0.5f, 0.5f + kSplashPanelHeight * 0.5f);
    GameObjectDescription c =
        MakeUIObjectDescription(Names::kSplashScreenCName, {low, high, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(0.5f, 0.5f)});
    AddImage(c, kSplashScreenCColour, {}, false);
    GameObjectDescription title = MakeUIObjectDescription("Title", WholeScreen());
    AddText(title, TextSettings{"Velto Poser", 48, 4, ColorRGBAf(0.10f, 0.16f, 0.32f, 1.0f)});
    c.children = {title};
    // The list copies the three screens, so the title has to be in C before this line. The order
    // puts C in front of B.
    canvas.children = {a, b, c};
    return canvas;
}
} // namespace

SceneDescription MakeSplashSceneDescription()
{
    SceneDescription scene;
    scene.path = ScenePathOf(Names::kSplashSceneName);
    scene.roots.push_back(MakeSplashCamera());
    scene.roots.push_back(MakeSplashCanvas());
    return scene;
}

DataFolderDescription MakeSplashDataFolderDescription()
{
    DataFolderDescription description;
    description.scenes.push_back(MakeSplashSceneDescription());
    AddDefaultDataFolderSettings(description);
    return description;
}
