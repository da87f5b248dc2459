#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Tools/BundleMaker/KindRegistry/AssetDescription.h"

class Component;
class GameObject;
class Object;

// What a player Data folder holds, described in C++ (the JSON description is
// read into the same model). BundleMaker turns it into the folder's files.

// Finds what a description names while its objects are made: game objects of
// the scene being made by their path from a root ("Velto/Scene"), assets by
// name. Null when nothing has the name. FindDescribedComponent (below) finds
// a component of a found game object.
class DescribedObjects
{
public:
    virtual GameObject* FindGameObject(const char* path) const = 0;
    virtual Object* FindAsset(const char* name) const = 0;

protected:
    ~DescribedObjects() = default;
};

// A component of a described game object: its engine class and, optionally,
// what to set on it once every object of the scene exists (references to
// other objects included). A Transform is always made; naming "Transform"
// only adds a configuration to it.
// A script component names its managed class in script ("Namespace.Class",
// or "Class" without a namespace; the first assembly of the process's list
// that holds it) and is a MonoBehaviour (className empty or "MonoBehaviour").
// Its managed instance exists when configure runs (MonoBehaviour::GetInstance),
// and fields then names the class's serialized fields.
struct ComponentDescription
{
    std::string className;
    std::function<void(Component& component, const DescribedObjects& objects)> configure;
    // Field values as a JSON object by serialized field name (DescriptionFields.h).
    std::string fields;
    std::string script = {};
    // A script component's context-menu entries, run in order on its instance
    // once its fields are set, as an author choosing them on the component
    // (JSON "contextMenu": ["Auto-detect References"]): what they set up is
    // stored with the component.
    std::vector<std::string> contextMenu = {};
};

// The layout of a user-interface object, whose transform is then a
// RectTransform: anchors and pivot as fractions of the parent's rectangle and
// its own, the anchored position and the size delta in the canvas's units.
struct RectTransformDescription
{
    Vector2f anchorMin = Vector2f(0.5f, 0.5f);
    Vector2f anchorMax = Vector2f(0.5f, 0.5f);
    Vector2f anchoredPosition = Vector2f(0.0f, 0.0f);
    Vector2f sizeDelta = Vector2f(100.0f, 100.0f);
    Vector2f pivot = Vector2f(0.5f, 0.5f);
};

struct GameObjectDescription
{
    std::string name;
    // A tag name of the tag table; empty is "Untagged".
    std::string tag;
    int layer = 0;
    bool active = true;
    Vector3f localPosition = Vector3f::zero;
    Quaternionf localRotation = Quaternionf::identity();
    Vector3f localScale = Vector3f::one;
    // Set: the object's transform is a RectTransform with this layout.
    std::optional<RectTransformDescription> rectTransform = {};
    std::vector<ComponentDescription> components;
    std::vector<GameObjectDescription> children;
};

// Values set on a manager of "globalgamemanagers", or on a scene's own
// manager (its level managers: "RenderSettings", "LightmapSettings", ...),
// after the maker's own.
struct ManagerOverride
{
    std::string className;
    std::function<void(Object& manager)> apply;
    // Field values as a JSON object by serialized field name (DescriptionFields.h).
    std::string fields;
};

struct SceneDescription
{
    // The project path ("Assets/Scenes/Main.velto"); scene i of the list is
    // written as "level%d" with i.
    std::string path;
    std::vector<GameObjectDescription> roots;
    // The scene's level managers' values ("managers" in JSON); their
    // references may name the scene's game objects and assets as components'
    // do. Applied once every object of the scene is made.
    std::vector<ManagerOverride> managers = {};
};

struct DataFolderDescription
{
    std::vector<SceneDescription> scenes;
    std::vector<ManagerOverride> managers;
    // "boot.config" lines, in order.
    std::vector<std::pair<std::string, std::string>> bootOptions;
    std::vector<AssetDescription> assets;
};

// The first component of the class on the game object at the path: an
// engine class by its name ("BoxCollider"), a script component by its
// script's class ("Frames.FrameEditorA", or the class name alone). Null when
// there is none. Field values name one as {"gameObject": "Root/Child",
// "component": "Class"}.
Component* FindDescribedComponent(const DescribedObjects& objects, const char* path, const char* className);

// The cube scene "Assets/Scenes/Main.velto": the root "Velto" and its
// children "Scene" (holding "Cube": a MeshFilter on the built-in "Cube.fbx"
// and a MeshRenderer with "Unlit Color Material"), "Interface" (transform
// only), "Main Camera" (a camera at (0, 0, -5) looking at the origin) and
// "Directional Light", names, tags and layers from the shared names table.
SceneDescription MakeCubeSceneDescription();
// What every made folder of the program starts from, appended to the
// description: "boot.config" with "preload-manager-thread-stack-size=0";
// the graphics settings rendering forward (rendering path 1) on every tier;
// the built-in shaders (Kinds/ShaderKind.h), the default materials
// (Kinds/MaterialKind.h), the meshes (Kinds/MeshKind.h), the built-in
// splash texture and sprite "VeltoSplash-cube.png" (Kinds/TextureKind.h,
// Kinds/SpriteKind.h), the built-in font (Kinds/FontKind.h) and the
// built-in GUI skin (Kinds/GUISkinKind.h).
void AddDefaultDataFolderSettings(DataFolderDescription& description);
// The cube scene alone with the default settings and assets.
DataFolderDescription MakeCubeDataFolderDescription();
// Where the app's scenes begin: at the splash (the app as it ships), or at
// the main menu, for the tests of what follows it.
enum class AppOpening
{
    kSplash,
    kMenu,
};
// The app: the splash (AppSplashScene.h, left out for AppOpening::kMenu),
// the main menu (AppMainMenuScene.h), the mode-5 scene "FrameEditor"
// (AppFrameEditorScene.h), the scenes of modes 2, 1, 3 and 4 (also the tours
// of the first editor's demos) and of modes 6 and 7 (AppTourScene.h), with
// the default settings and assets, the app's player settings and what the
// scenes use (the frame editor's shared assets shared with the second
// editor's scenes). Making it needs the app's assemblies in the process's
// list (VeltoApp::GetPlayerAssemblies).
DataFolderDescription MakeAppDataFolderDescription(AppOpening opening = AppOpening::kSplash);
// The app's player settings: it starts in a landscape orientation and turns
// between the two landscape ones only (its screens are laid out for wide
// screens, AppSceneParts.h).
void AddAppPlayerSettings(DataFolderDescription& description);
// The description BundleMaker makes without one: the app's
// (MakeAppDataFolderDescription).
DataFolderDescription MakeDefaultDataFolderDescription();
