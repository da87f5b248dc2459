#include "Tools/BundleMaker/AppMainMenuScene.h"

#include <string>

#include "App/Screens/HelpScreens.h"
#include "App/Screens/MainMenu.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "Tools/BundleMaker/AppSceneParts.h"
#include "Tools/BundleMaker/Kinds/MaterialKind.h"
#include "Tools/BundleMaker/Kinds/SpriteKind.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"
#include "Tools/BundleMaker/SceneComponents.h"

using namespace AppScene;

namespace
{
namespace Names = ContentNames;

constexpr const char* kCanvasName = Names::kMenuCanvasName;
constexpr const char* kMovieScreenName = Names::kMovieScreenName;
constexpr const char* kButtonFaceName = "Face";
constexpr const char* kButtonLabelName = "Label";
constexpr const char* kButtonMaterialName = "Mode Button Material";
constexpr const char* kBannerTextureName = "Menu Banner Picture";
constexpr const char* kBannerSpriteName = "Menu Banner";
// The menu's button pictures, entries 1 to 5 of the menu's arrays.
constexpr int kPictureCount = Screens::MainMenu::kButtonCount - 1;
const ColorRGBAf kPictureColours[kPictureCount] = {
    {0.85f, 0.35f, 0.30f, 1.0f}, {0.95f, 0.65f, 0.25f, 1.0f}, {0.40f, 0.75f, 0.40f, 1.0f},
    {0.30f, 0.55f, 0.85f, 1.0f}, {0.60f, 0.45f, 0.80f, 1.0f},
};

// The camera stands 5 units before the origin and looks along +z; the mode
// buttons stand on the plane z = 0, where the menu's layout places them at
// run time over the menu's button rectangles (a fifth of the width each, side
// by side, a quarter of the height down). Made, they stand in a row across
// the origin at the size they take on the app's 4:3 reference screen.
const Vector3f kCameraPosition(0.0f, 0.0f, -5.0f);
constexpr float kButtonPlaneDistance = 5.0f;
constexpr float kButtonDepth = 0.02f;
// The view's height at the plane: 2 x 5 x tan(30 degrees).
constexpr float kViewHeightAtPlane = 5.7735027f;
const Vector3f kButtonSize(kViewHeightAtPlane * 4.0f / 3.0f * 0.2f, kViewHeightAtPlane * 0.4f, kButtonDepth);
constexpr float kButtonSpacing = kViewHeightAtPlane * 4.0f / 3.0f * 0.2f;
// The rectangles' middle lies 0.45 of the height down: 0.05 of it above the
// screen's middle.
constexpr float kButtonHeight = kViewHeightAtPlane * 0.05f;

// The label of each mode's button.
const char* ModeLabel(int mode)
{
    static const char* const labels[] = {"", "Mode 1", "Mode 2", "Mode 3", "Mode 4", "Frame editor", "Mode 6", "Mode 7"};
    return mode >= 0 && mode <= 7 ? labels[mode] : "";
}

std::string ButtonMaterialName(int mode)
{
    return std::string(kButtonMaterialName) + " " + std::to_string(mode);
}

std::string PictureName(int k)
{
    return "MenuButton" + std::to_string(k);
}

GameObjectDescription MakeMenuCamera()
{
    GameObjectDescription camera = Described(Names::kMainCameraObjectName, Names::kMainCameraTag, kCameraPosition);
    camera.components.push_back(Engine("Camera"));
    camera.components.push_back(Script<Screens::MainMenu>(
        "Screens.MainMenu",
        [](Screens::MainMenu& menu, const DescribedObjects& objects)
        {
            for (int k = 1; k <= kPictureCount; ++k)
            {
                const std::string name = PictureName(k);
                if (Object* picture = objects.FindAsset(name.c_str()))
                    (*menu.buttonTextures)[k] = managed::As<VeltoEngine::Texture2D>(GetOrCreateScriptingWrapper(picture).Get());
                managed::Ref<VeltoEngine::GUIStyle> style = VeltoEngine::GUIStyle::Create();
                style->set_name(managed::String::Create(name.c_str()).Get());
                (*menu.buttonStyles)[k] = style;
            }
            menu.movieScreen = GameObjectAt(objects, std::string(kCanvasName) + "/" + kMovieScreenName);
        }));
    ComponentDescription viewport = Script("Screens.CameraViewport");
    viewport.fields = R"({"useSafeArea": true, "fullRect": true, "camera": {"gameObject": ")" + std::string(Names::kMainCameraObjectName) +
                      R"(", "component": "Camera"}})";
    camera.components.push_back(std::move(viewport));
    ComponentDescription layout = Script("Screens.MenuButtonLayout");
    layout.fields = "{\"planeDistance\": " + std::to_string(kButtonPlaneDistance) + ", \"depth\": " + std::to_string(kButtonDepth) + "}";
    camera.components.push_back(std::move(layout));
    return camera;
}

RectTransformDescription Stretched()
{
    return {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), Vector2f(0.5f, 0.5f)};
}

// The banner: its picture (an image over the shipped banner sprite), the
// button that opens its link, the banner behaviour over them, and the
// offline notice, hidden. The shipped index address is none, so the banner
// fetches nothing and shows the shipped picture.
GameObjectDescription MakeRemoteBanner()
{
    const std::string path = std::string(kCanvasName) + "/" + Names::kRemoteBannerObjectName;
    GameObjectDescription banner = MakeUIObjectDescription(
        Names::kRemoteBannerObjectName,
        {Vector2f(0.5f, 0.0f), Vector2f(0.5f, 0.0f), Vector2f(0.0f, kMenuBannerLift), kMenuBannerSize, Vector2f(0.5f, 0.0f)});
    AddImage(banner, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), kBannerSpriteName);
    PersistentListenerDescription open;
    open.targetObject = path;
    open.targetComponent = "Screens.RemoteBanner";
    open.method = "OpenBannerLink";
    AddButton(banner, {open}, path);
    banner.components.push_back(Script<Screens::RemoteBanner>("Screens.RemoteBanner",
                                                              [path](Screens::RemoteBanner& remote, const DescribedObjects& objects)
                                                              {
                                                                  remote.bannerImage = ScriptAt<VeltoEngine::UI::Image>(objects, path);
                                                                  remote.offlineNotice =
                                                                      GameObjectAt(objects, path + "/" + Names::kOfflineNoticeObjectName);
                                                                  remote.linkAddress = managed::String::Create(kMenuBannerLink);
                                                              }));
    GameObjectDescription notice = MakeUIObjectDescription(Names::kOfflineNoticeObjectName, Stretched());
    notice.active = false;
    AddImage(notice, ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f), {}, false);
    GameObjectDescription noticeText = MakeUIObjectDescription("Caption", Stretched());
    AddText(noticeText, TextSettings{"Offline", 28, 4, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)});
    notice.children = {noticeText};
    banner.children = {notice};
    return banner;
}

// The overlay over the safe area: the dimming indicator, the "Loading"
// caption and the movie screen (hidden until the menu shows it).
GameObjectDescription MakeMenuCanvas()
{
    GameObjectDescription canvas = MakeCanvasObjectDescription(kCanvasName, CanvasSettings{});
    ComponentDescription safeArea = Script("Screens.SafeAreaPanel");
    safeArea.fields = R"({"applySafeArea": true, "sortingOffset": 0})";
    canvas.components.push_back(std::move(safeArea));

    GameObjectDescription dim = MakeUIObjectDescription(Names::kLoadingIndicatorAName, Stretched());
    AddImage(dim, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.6f), {}, false);
    GameObjectDescription caption =
        MakeUIObjectDescription(Names::kLoadingIndicatorBName, {Vector2f(0.5f, 0.5f), Vector2f(0.5f, 0.5f), Vector2f(0.0f, 0.0f),
                                                                Vector2f(400.0f, 60.0f), Vector2f(0.5f, 0.5f)});
    AddText(caption, TextSettings{"Loading", 32, 4, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f)});
    GameObjectDescription screen = MakeUIObjectDescription(kMovieScreenName, Stretched());
    screen.active = false;
    AddRawImage(screen, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    canvas.children = {dim, caption, MakeRemoteBanner(), screen};
    return canvas;
}

// The button's object carries the collider the touch picks and the press
// behaviour, which scales the object uniformly: the face (its picture's
// colour) and the label are its children, the face first (the layout scales
// it).
GameObjectDescription MakeModeButton(int mode, float x)
{
    GameObjectDescription button = Described(Names::kModeButtonNames[mode], "", Vector3f(x, kButtonHeight, 0.0f));
    button.components.push_back(MakeBoxColliderDescription(kButtonSize));
    button.components.push_back(Script("Manipulation.ModeButton"));

    GameObjectDescription face = Described(kButtonFaceName);
    face.localScale = kButtonSize;
    face.components.push_back(Engine("MeshFilter", nullptr, R"({"m_Mesh": {"asset": "Cube.fbx"}})"));
    face.components.push_back(
        Engine("MeshRenderer", nullptr, std::string(R"({"m_Materials": [{"asset": ")") + ButtonMaterialName(mode) + R"("}]})"));

    GameObjectDescription label = Described(kButtonLabelName, "", Vector3f(0.0f, 0.0f, -kButtonSize.z * 0.5f - 0.01f));
    AddTextMesh(label, TextMeshSettings{ModeLabel(mode), 0.035f, 48, 4, 1, ColorRGBAf(0.1f, 0.1f, 0.15f, 1.0f)});
    button.children = {face, label};
    return button;
}
} // namespace

SceneDescription MakeMainMenuSceneDescription()
{
    SceneDescription scene;
    scene.path = ScenePathOf(Names::kMainMenuSceneName);
    scene.roots.push_back(MakeMenuCamera());
    const int count = static_cast<int>(std::size(kMenuModes));
    for (int i = 0; i < count; ++i)
        scene.roots.push_back(
            MakeModeButton(kMenuModes[i], (static_cast<float>(i) - static_cast<float>(count - 1) * 0.5f) * kButtonSpacing));
    scene.roots.push_back(MakeMenuCanvas());
    // Turns touches into the canvas's events (the banner's tap).
    scene.roots.push_back(MakeEventSystemObjectDescription("EventSystem"));
    return scene;
}

Vector2f MainMenuButtonCentre(const Vector2f& screen, int mode)
{
    for (size_t i = 0; i < std::size(kMenuModes); ++i)
        if (kMenuModes[i] == mode)
            return Vector2f(screen.x * 0.2f * (static_cast<float>(i) + 0.5f), screen.y * (0.25f + 0.2f));
    return Vector2f(-1.0f, -1.0f);
}

void AddMainMenuSceneAssets(DataFolderDescription& description, int scene)
{
    for (int k = 1; k <= kPictureCount; ++k)
    {
        const ColorRGBAf& c = kPictureColours[k - 1];
        AssetDescription& picture = description.assets.emplace_back();
        picture.kind = kTextureAssetKind;
        picture.name = PictureName(k);
        picture.scene = scene;
        picture.parameters = "{\"generator\": \"solid\", \"width\": 64, \"height\": 64, \"color\": [" + std::to_string(c.r) + ", " +
                             std::to_string(c.g) + ", " + std::to_string(c.b) + ", " + std::to_string(c.a) + "]}";
    }
    // The shipped banner picture, as large as a banner server's.
    {
        const ColorRGBAf& c = kMenuBannerColour;
        AssetDescription& picture = description.assets.emplace_back();
        picture.kind = kTextureAssetKind;
        picture.name = kBannerTextureName;
        picture.scene = scene;
        picture.parameters = "{\"generator\": \"solid\", \"width\": " + std::to_string(Screens::RemoteBanner::kBannerWidth) +
                             ", \"height\": " + std::to_string(Screens::RemoteBanner::kBannerHeight) + ", \"color\": [" +
                             std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", 1]}";
        AssetDescription& sprite = description.assets.emplace_back();
        sprite.kind = kSpriteAssetKind;
        sprite.name = kBannerSpriteName;
        sprite.scene = scene;
        sprite.parameters = std::string("{\"texture\": \"") + kBannerTextureName + "\", \"meshType\": 0}";
    }
    // Each mode button's face in its picture's colour.
    for (int mode : kMenuModes)
    {
        const ColorRGBAf& c = kPictureColours[mode - 1];
        AssetDescription& material = description.assets.emplace_back();
        material.kind = kMaterialAssetKind;
        material.name = ButtonMaterialName(mode);
        material.parameters = "{\"shader\": \"Unlit/Color\", \"colors\": {\"_Color\": [" + std::to_string(c.r) + ", " + std::to_string(c.g) +
                              ", " + std::to_string(c.b) + ", 1]}}";
    }
}

DataFolderDescription MakeMainMenuDataFolderDescription()
{
    DataFolderDescription description;
    description.scenes.push_back(MakeMainMenuSceneDescription());
    AddDefaultDataFolderSettings(description);
    AddMainMenuSceneAssets(description, 0);
    return description;
}
