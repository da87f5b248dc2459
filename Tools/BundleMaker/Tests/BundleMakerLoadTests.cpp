/*
 * Makes data folders from descriptions, written in code or in JSON, and reads them back with the
 * player's own loading code, so that the maker and the loaders are held to the same format. A
 * typical test fills a DataFolderDescription, passes it to the fixture's Make, then loads files
 * through m_Manager or LoadAt and compares what comes back. Make has to run before anything is
 * loaded. Refusal tests call the maker directly and match the error text instead. Objects are
 * addressed by file name and identifier: a manager's identifier is its slot plus one, and a
 * PreloadData has identifier 1.
 */
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "App/Shared/ContentNames.h"
#include "Modules/CloudServices/VeltoConnectSettings.h"
#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// Builds a description with a name, a local position and children; fields not set here keep the
// defaults of GameObjectDescription. Children are taken by value and moved in, so that trees can
// be written as nested calls.
GameObjectDescription Described(const char* name, Vector3f position, std::vector<GameObjectDescription> children = {})
{
    GameObjectDescription object;
    object.name = name;
    object.localPosition = position;
    object.children = std::move(children);
    return object;
}

// Lists the direct children in sibling order, without going deeper, so comparing the result checks
// the order as well as the names.
std::vector<std::string> ChildNames(Transform& transform)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        names.push_back(transform.GetChild(i).GetGameObject().GetName());
    return names;
}

// Loads every file of the folder through the persistent manager, the scene
// last; answers the error and warning records the loads logged.
std::vector<std::string> LoadWholeFolder(PersistentManager& manager)
{
    // The capture has to exist before the first load, or records logged by that load would be
    // missed.
    LogCapture capture;
    // The scene refers to objects in the files before it, which is why level0 comes last. Only the
    // first scene and its shared assets are loaded; further scenes and resources.assets are left
    // to the tests that need them.
    for (const char* file :
         {"globalgamemanagers", "globalgamemanagers.assets", "sharedassets0.assets", "velto default resources", "level0"})
        EXPECT_FALSE(manager.LoadFileCompletely(file)) << file;
    std::vector<std::string> problems;
    // Plain log and debug records are dropped and the rest are kept as text. Callers compare the
    // result with an empty list, so a failing test prints the messages themselves.
    for (const LogCapture::Entry& record : capture.Records())
        if (record.type != kLogTypeLog && record.type != kLogTypeDebug)
            problems.push_back(record.message);
    return problems;
}

// How many manager slots of the range this build can fill.
size_t MadeManagerCount(int first, int end)
{
    // The range is half open: first is counted, end is not. Passing 0 and kGlobalManagerCount
    // covers the global managers, while kFirstLevelManagerSlot and kManagerCount cover those of a
    // scene file.
    size_t count = 0;
    for (int slot = first; slot < end; ++slot)
    {
        const Type* type = GetManagerSlotType(slot);
        // The condition adds one or zero. The null test must stay first, because a slot may have
        // no type; types without a factory, and abstract ones, cannot be instantiated and do not
        // count.
        count += type != nullptr && type->factory != nullptr && !type->IsAbstract();
    }
    return count;
}

// Opens the made files one at a time with SerializedFile, without the persistent manager, so that
// a fault in the file layout shows up apart from faults in loading objects.
TEST_F(BundleMakerTest, EveryFileOpensWithTheSerializedFileReader)
{
    Make(MakeCubeDataFolderDescription());
    struct Expected
    {
        const char* name;
        size_t objects;
        // Paths of the files this one refers to, compared as an ordered list: the same paths in
        // another order fail the test.
        std::vector<std::string> externals;
    };
    // The fixed counts follow from the parts listed beside them. For level0, six game objects, six
    // transforms, a filter, a renderer, a camera and a light make 16, on top of the scene's
    // managers. For sharedassets0.assets, 1 + 21 + 1 = 23, and for globalgamemanagers.assets, 1 +
    // 23 + 2 = 26. Adding a built-in shader therefore changes a count here and also the preload
    // count in the archive test below.
    const Expected expected[] = {
        {"globalgamemanagers", MadeManagerCount(0, kGlobalManagerCount), {"globalgamemanagers.assets", "library/velto default resources"}},
        // PreloadData, the twenty-three built-in shaders of the shared assets
        // (the two UI shaders, the five GUI shaders, the motion vectors', the
        // screen-space shadows', the four of the deferred paths, the three
        // cube filters and the app's camera copy, webcam preview and sketch
        // line among them) and the two default materials.
        {"globalgamemanagers.assets", 26, {"library/velto default resources"}},
        // Velto, Scene with the cube, Interface, the main camera and the
        // directional light: six game objects with their transforms, the
        // cube's filter and renderer, the camera and the light.
        {"level0",
         MadeManagerCount(kFirstLevelManagerSlot, kManagerCount) + 16,
         {"globalgamemanagers.assets", "sharedassets0.assets", "library/velto default resources"}},
        // PreloadData, the figure's 21 body parts and its skinned mesh.
        {"sharedassets0.assets", 23, {"globalgamemanagers.assets", "library/velto default resources"}},
        // The error shader, the four built-in meshes and the three light
        // volumes, the built-in font with its shader, material and texture,
        // the splash texture and its sprite.
        {"velto default resources", 14, {}},
    };
    for (const Expected& entry : expected)
    {
        // Allocated with new and given up through Release at the end of the loop body instead of
        // delete. The checks in between are EXPECT, not ASSERT, so a failed one does not leave the
        // function before Release is reached.
        SerializedFile* file = new SerializedFile();
        EXPECT_EQ(file->Open((DataFolder() + "/" + entry.name).c_str(), 4096, false, 0, -1, kNoTransferFlags), kSerializedFileOpenSucceeded)
            << entry.name;
        EXPECT_EQ(file->GetFormatVersion(), 17u);
        EXPECT_FALSE(file->IsBigEndian());
        EXPECT_TRUE(file->HasTypeTrees());
        EXPECT_EQ(file->GetTargetPlatform(), kSerializedFileTargetPlatform);
        EXPECT_EQ(file->GetObjects().size(), entry.objects) << entry.name;
        std::vector<std::string> externals;
        for (const ExternalFileReference& external : file->GetExternals())
            externals.push_back(external.path.c_str());
        EXPECT_EQ(externals, entry.externals) << entry.name;
        file->Release();
    }
}

// Adds the archive mode as a test parameter to the common fixture, so that one test body serves
// loose files and the packed forms.
class BundleMakerArchiveTest : public BundleMakerTest, public ::testing::WithParamInterface<ArchiveMode>
{
};

// The same checks run for each archive mode, which shows that packing does not change what the
// player reads. The load must log no warning or error before single objects are examined.
TEST_P(BundleMakerArchiveTest, DefaultFolderLoadsWithoutMismatchLooseOrPacked)
{
    Make(MakeCubeDataFolderDescription(), GetParam());
    // In a packed mode the data is read from data.velto3d, so the archive has to be installed in
    // the file system before the first load. With kNone the files lie loose in the folder and this
    // step is skipped.
    if (GetParam() != ArchiveMode::kNone)
    {
        InstallArchiveFileSystemFactory();
        ASSERT_TRUE(GetFileSystem().InstallPlayerDataArchive(DataFolder().c_str(), (DataFolder() + "/data.velto3d").c_str()));
    }
    EXPECT_EQ(LoadWholeFolder(*m_Manager), std::vector<std::string>());

    // Every manager the build can make loads as its class, empty records
    // included; the six start-up loads first are among them.
    EXPECT_GE(MadeManagerCount(0, kGlobalManagerCount), 6u);
    // Walks the global slots and skips those without a type or a factory. The slot number also
    // gives the identifier: slot 0 is object 1 of globalgamemanagers, slot 1 is object 2, and so
    // on.
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const Type* type = GetManagerSlotType(slot);
        if (type == nullptr || type->factory == nullptr)
            continue;
        Object* manager = LoadAt<Object>("globalgamemanagers", slot + 1);
        ASSERT_NE(manager, nullptr) << slot;
        EXPECT_EQ(manager->GetType(), type);
    }
    // Loading must also register the manager in its slot, since the engine finds managers there
    // and not by file identifier. These are the six start-up managers whose number is the lower
    // bound above.
    for (int slot : {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot, kQualitySettingsSlot,
                     kRuntimeInitializeOnLoadManagerSlot})
        EXPECT_NE(GetManagerFromSlot(slot), nullptr) << slot;
    // The app's behaviours get their cursor messages.
    ASSERT_NE(GetBuildSettingsPtr(), nullptr);
    EXPECT_TRUE(GetBuildSettingsPtr()->GetUsesOnMouseEvents());
    // The quality levels are the six built-in ones with the class's current level.
    ASSERT_NE(GetQualitySettings(), nullptr);
    EXPECT_EQ(GetQualitySettings()->GetLevels().size(), 6u);
    // The index counts from zero, so 5 is the last of the six levels.
    EXPECT_EQ(GetQualitySettings()->GetCurrentIndex(), 5);
    PreloadData* preload = LoadAt<PreloadData>("globalgamemanagers.assets", 1);
    ASSERT_NE(preload, nullptr);
    // Start-up preloads the twenty-three built-in shaders of the shared
    // assets and the two default materials.
    EXPECT_EQ(preload->m_Assets.size(), 25u);
    // The motion vectors draw with the made motion shader.
    ASSERT_NE(GetGraphicsSettings(), nullptr);
    const Shader* motion = GetGraphicsSettings()->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).shader.Get();
    ASSERT_NE(motion, nullptr);
    EXPECT_STREQ(motion->GetName(), "Hidden/Internal-MotionVectors");
    ASSERT_NE(LoadAt<PreloadData>("sharedassets0.assets", 1), nullptr);

    GameObject* root = FindLoadedRoot(ContentNames::kRootObjectName);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ChildNames(root->GetTransform()),
              (std::vector<std::string>{ContentNames::kSceneObjectName, ContentNames::kInterfaceObjectName,
                                        ContentNames::kMainCameraObjectName, ContentNames::kDirectionalLightObjectName}));
    // Child 1 is the interface object, as the name list above has just confirmed. Its layer 5 is
    // the one the tag manager names "UI".
    EXPECT_EQ(root->GetTransform().GetChild(1).GetGameObject().GetLayer(), 5);
    // Loaded as assets, scene objects stay persistent, so only their own
    // flags tell; the scene load makes them part of the world.
    EXPECT_TRUE(root->IsSelfActive());
}

// Gives the test above one run for each listed mode. A mode added to ArchiveMode is not covered
// until it is listed here.
INSTANTIATE_TEST_SUITE_P(Modes, BundleMakerArchiveTest,
                         ::testing::Values(ArchiveMode::kNone, ArchiveMode::kStored, ArchiveMode::kLz4, ArchiveMode::kLz4HC,
                                           ArchiveMode::kLzma));

// Reads the default axis list back and checks its length, its order and some fields of axes from
// both halves of the list.
TEST_F(BundleMakerTest, InputManagerComesBackWithTheDefaultAxes)
{
    Make(MakeCubeDataFolderDescription());
    ASSERT_FALSE(m_Manager->LoadFileCompletely("globalgamemanagers"));
    InputManager* input = LoadAt<InputManager>("globalgamemanagers", kInputManagerSlot + 1);
    ASSERT_NE(input, nullptr);
    const dynamic_array<InputAxis>& axes = input->GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    // Names repeat on purpose: several axes may share a name, so an axis is identified here by its
    // index. "Vertical" stands at 1 and again at 10, and "Submit" at 15 and 16.
    const char* names[] = {"Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Mouse X", "Mouse Y", "Mouse ScrollWheel",
                           "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump", "Submit", "Submit", "Cancel"};
    for (size_t i = 0; i < axes.size(); ++i)
        EXPECT_STREQ(axes[i].GetName().c_str(), names[i]) << i;
    EXPECT_EQ(axes[0].m_PositiveButton, KeyCodeFromName("right"));
    EXPECT_EQ(axes[2].m_AltPositiveButton, kKeyMouse0);
    EXPECT_EQ(axes[17].m_AltPositiveButton, KeyCodeFromName("joystick button 1"));
    // Index 10 is the second "Vertical", the joystick version, which differs from the one at index
    // 1 by its type and its inverted direction.
    EXPECT_EQ(axes[10].m_Type, InputAxis::kJoystickAxis);
    EXPECT_TRUE(axes[10].m_Invert);
    EXPECT_EQ(axes[10].m_Dead, 0.19f);
}

// A player started without a graphics API tries the made list in order:
// OpenGL ES 3, then 2 (without a list it would fall back to 2 alone).
TEST_F(BundleMakerTest, TheMadeBuildSettingsListOpenGLES3ThenOpenGLES2)
{
    Make(MakeCubeDataFolderDescription());
    ASSERT_FALSE(m_Manager->LoadFileCompletely("globalgamemanagers"));
    BuildSettings* settings = LoadAt<BuildSettings>("globalgamemanagers", kBuildSettingsSlot + 1);
    ASSERT_NE(settings, nullptr);
    const dynamic_array<int32_t>& apis = settings->GetGraphicsAPIs();
    // Compared as a list because the order carries meaning: the first entry is the API tried
    // first.
    EXPECT_EQ(std::vector<int32_t>(apis.begin(), apis.end()), (std::vector<int32_t>{kGfxRendererOpenGLES3x, kGfxRendererOpenGLES20}));
}

// An asset of the first scene's shared assets that the second scene uses
// too stays in the first's file: the second scene, loaded alone, refers to
// it there and its PreloadData lists it.
TEST_F(BundleMakerTest, ASceneReadsTheSharedAssetsAnotherSceneSharesWithIt)
{
    GameObjectDescription link = Described("Link", Vector3f(0, 0, 0));
    // The description is written before any object exists, so a reference cannot be set directly.
    // The maker calls this function with the created component and a lookup of the described
    // objects, and the asset is found there by its name.
    link.components.push_back({"BundleMakerTestLink",
                               [](Component& component, const DescribedObjects& objects)
                               { static_cast<BundleMakerTestLink&>(component).m_Asset = objects.FindAsset("Shared"); },
                               ""});
    DataFolderDescription description;
    description.scenes.push_back({"Assets/Scenes/First.velto", {Described("First root", Vector3f(0, 0, 0))}});
    description.scenes.push_back({"Assets/Scenes/Second.velto", {link}});
    // The asset belongs to scene 0, and the final list shares it with scene 1. It is stored once,
    // in sharedassets0.assets, while the next asset belongs to scene 1 and goes into
    // sharedassets1.assets.
    description.assets.push_back({"test-shared", "Shared", 0, "{}", "", {1}});
    description.assets.push_back({"test-shared", "Second's own", 1, "{}"});
    Make(description);
    {
        LogCapture capture;
        // The test asks for level1 alone and does not load level0 or either shared assets file by
        // hand, so the reference to "Shared" has to be followed from the scene file itself.
        EXPECT_FALSE(m_Manager->LoadFileCompletely("level1"));
        EXPECT_EQ(capture.Count(kLogTypeError), 0u);
    }
    GameObject* loaded = FindLoadedRoot("Link");
    ASSERT_NE(loaded, nullptr);
    auto* made = loaded->QueryComponent<BundleMakerTestLink>();
    ASSERT_NE(made, nullptr);
    auto* asset = dynamic_cast<BundleMakerTestAsset*>(made->m_Asset.Get());
    ASSERT_NE(asset, nullptr) << "the second scene does not reach the first's shared asset";
    EXPECT_STREQ(asset->GetName(), "Shared");
    // Comparing pointers proves that the reference leads to the object in the first scene's file,
    // and not to a copy with the same name. Identifier 2 is the first one after the PreloadData.
    EXPECT_EQ(asset, LoadAt<BundleMakerTestAsset>("sharedassets0.assets", 2));

    PreloadData* second = LoadAt<PreloadData>("sharedassets1.assets", 1);
    ASSERT_NE(second, nullptr);
    // The second scene's list holds the asset it borrows first and then its own. The first scene's
    // list, checked below, holds just the shared asset, so sharing does not work in the other
    // direction.
    ASSERT_EQ(second->m_Assets.size(), 2u);
    EXPECT_EQ(second->m_Assets[0].Get(), asset);
    EXPECT_STREQ(second->m_Assets[1]->GetName(), "Second's own");
    PreloadData* first = LoadAt<PreloadData>("sharedassets0.assets", 1);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->m_Assets.size(), 1u);
    EXPECT_EQ(first->m_Assets[0].Get(), asset);
}

// A scene object that refers to an asset of another scene's shared assets,
// which its scene does not read, cannot be written: the folder is refused,
// naming the referring object and the referenced one, and nothing is made
// rather than a reference the player would read as null.
TEST_F(BundleMakerTest, AReferenceNoFileCanExpressRefusesTheFolder)
{
    GameObjectDescription link = Described("Link", Vector3f(0, 0, 0));
    // FindAsset does find the asset by name, although it belongs to the other scene. The refusal
    // comes later, when the reference has to be written into a file of the second scene.
    link.components.push_back({"BundleMakerTestLink",
                               [](Component& component, const DescribedObjects& objects)
                               { static_cast<BundleMakerTestLink&>(component).m_Asset = objects.FindAsset("First's own"); },
                               ""});
    DataFolderDescription description;
    description.scenes.push_back({"Assets/Scenes/First.velto", {Described("First root", Vector3f(0, 0, 0))}});
    description.scenes.push_back({"Assets/Scenes/Second.velto", {link}});
    description.assets.push_back({"test-shared", "First's own", 0, "{}"});
    std::vector<MadeFile> files;
    std::string error;
    EXPECT_FALSE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error));
    EXPECT_TRUE(files.empty());
    // A search backwards that starts at position 0 can match nowhere but there, so this tests that
    // the error begins with the given text.
    EXPECT_EQ(error.rfind("test: level1: ", 0), 0u) << error;
    EXPECT_NE(error.find("BundleMakerTestLink \"Link\""), std::string::npos) << error;
    EXPECT_NE(error.find("refers to BundleMakerTestAsset \"First's own\""), std::string::npos) << error;
    EXPECT_NE(error.find("read as null"), std::string::npos) << error;

    // Shared with the second scene, the same reference is written.
    description.assets.back().alsoScenes = {1};
    EXPECT_TRUE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error)) << error;
}

// Describes two roots, a nested branch, an inactive object and a component with references, then
// checks that order, flags, transforms and pointers come back from the made files.
TEST_F(BundleMakerTest, SceneHierarchyComesBackAsDescribed)
{
    GameObjectDescription hidden = Described("Hidden", Vector3f(0, 0, 3));
    hidden.active = false;
    hidden.tag = "MainCamera";
    hidden.layer = 4;
    GameObjectDescription link = Described("Link", Vector3f(0, 2, 0));
    // A quarter turn about the y axis: the half angle is 45 degrees, whose sine and cosine are
    // both about 0.7071. The value is compared with a tolerance further down, because a rotation
    // may be normalised on its way.
    link.localRotation = Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    link.localScale = Vector3f(2, 2, 2);
    link.components.push_back({"BundleMakerTestLink",
                               [](Component& component, const DescribedObjects& objects)
                               {
                                   auto& made = static_cast<BundleMakerTestLink&>(component);
                                   // Game objects are looked up by the path of names from the
                                   // root, joined with slashes. The target sits in another branch
                                   // than the link, so the reference crosses the hierarchy.
                                   made.m_Target = objects.FindGameObject("Root/Branch/Hidden");
                                   made.m_Asset = objects.FindAsset("Start-up asset");
                                   made.m_Count = 42;
                               },
                               ""});
    GameObjectDescription root = Described("Root", Vector3f(1, 0, 0),
                                           {Described("Branch", Vector3f(0, 1, 0), {Described("Leaf", Vector3f(1, 1, 1)), hidden}), link,
                                            Described("Last", Vector3f(-1, 0, 0))});
    root.layer = 5;
    DataFolderDescription description;
    description.scenes.push_back({"Assets/Scenes/Test.velto", {root, Described("Second root", Vector3f(9, 9, 9))}});
    // The kind of the asset decides on its file: "test-global" ends up in
    // globalgamemanagers.assets and "test-shared" in the shared assets of its scene, as the
    // preload lists at the end confirm.
    description.assets.push_back({"test-global", "Start-up asset", 0, "{\"abc\":1}"});
    description.assets.push_back({"test-shared", "Scene asset", 0, "{}"});
    Make(description);
    EXPECT_EQ(LoadWholeFolder(*m_Manager), std::vector<std::string>());

    GameObject* loaded = FindLoadedRoot("Root");
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(FindLoadedRoot("Second root"), nullptr);
    Transform& top = loaded->GetTransform();
    EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"Branch", "Link", "Last"}));
    EXPECT_EQ(ChildNames(top.GetChild(0)), (std::vector<std::string>{"Leaf", "Hidden"}));
    EXPECT_EQ(loaded->GetLayer(), 5);
    EXPECT_EQ(top.GetLocalPosition(), Vector3f(1, 0, 0));
    // The world position adds up the local ones, as no parent of the leaf is rotated or scaled:
    // (1, 0, 0) + (0, 1, 0) + (1, 1, 1) = (2, 2, 1). This fails if a parent link was lost in the
    // file.
    EXPECT_EQ(top.GetChild(0).GetChild(0).GetPosition(), Vector3f(2, 2, 1));

    // Child 1 of the branch, after "Leaf". Its tag was described by name and comes back as a
    // number, here 5 for "MainCamera".
    GameObject& hiddenLoaded = top.GetChild(0).GetChild(1).GetGameObject();
    EXPECT_FALSE(hiddenLoaded.IsSelfActive());
    EXPECT_EQ(hiddenLoaded.GetTag(), 5);
    EXPECT_EQ(hiddenLoaded.GetLayer(), 4);
    // The sibling stays active, so the flag belongs to the one object it was described for.
    EXPECT_TRUE(top.GetChild(0).GetChild(0).GetGameObject().IsSelfActive());

    Transform& linkTransform = top.GetChild(1);
    EXPECT_EQ(linkTransform.GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_NEAR(linkTransform.GetLocalRotation().y, 0.70710677f, 1e-6f);
    auto* made = linkTransform.GetGameObject().QueryComponent<BundleMakerTestLink>();
    ASSERT_NE(made, nullptr);
    // A component keeps a reference to its game object, which must lead to the object that lists
    // the component.
    EXPECT_EQ(made->GetGameObjectPtr(), &linkTransform.GetGameObject());
    EXPECT_EQ(made->m_Count, 42);
    // Compared by address: the reference must reach the very object found through the hierarchy,
    // although that object is inactive.
    EXPECT_EQ(made->m_Target.Get(), &hiddenLoaded);
    auto* asset = dynamic_cast<BundleMakerTestAsset*>(made->m_Asset.Get());
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetName(), "Start-up asset");
    EXPECT_EQ(asset->m_Value, 9);

    // The start-up and scene preload lists name their assets.
    PreloadData* startup = LoadAt<PreloadData>("globalgamemanagers.assets", 1);
    ASSERT_NE(startup, nullptr);
    // This description brings its own assets and none of the cube folder's built-in shaders and
    // materials, so the list has one entry where the cube folder's has 25.
    ASSERT_EQ(startup->m_Assets.size(), 1u);
    EXPECT_EQ(startup->m_Assets[0].Get(), asset);
    PreloadData* scene = LoadAt<PreloadData>("sharedassets0.assets", 1);
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->m_Assets.size(), 1u);
    EXPECT_STREQ(scene->m_Assets[0]->GetName(), "Scene asset");
}

// An object's whole stored form, references left null.
std::vector<uint8_t> StoredForm(Object& object)
{
    // The object is written alone, under identifier 1, into a file held in memory. Two objects
    // with equal stored fields give equal bytes, so a comparison covers fields that have no getter
    // as well. It compares objects of one class, since the bytes describe the whole file.
    SerializedFileWriter writer;
    writer.AddObject(1, object);
    dynamic_array<uint8_t> bytes;
    writer.Write(bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Changes four managers through their setters, records their stored form while the folder is made
// and compares it with the stored form of the loaded managers. A few getters at the end guard
// against the case that a setter had no effect, which equal bytes alone would not reveal.
TEST_F(BundleMakerTest, ManagerFieldsRoundTrip)
{
    struct Entry
    {
        int slot;
        // Receives the manager as a plain Object and casts it without a check, so the function
        // must fit the class of its slot.
        std::function<void(Object&)> set;
    };
    const Entry table[] = {
        {kTagManagerSlot,
         [](Object& manager)
         {
             auto& tags = static_cast<TagManager&>(manager);
             tags.SetTag(20000, "BodyPart");
             tags.SetLayerName(9, "Figure");
             // Sorting layers are set as a whole list. The entry pairs a name with a unique ID,
             // and the ID, such as 77, is independent of the position in the list.
             dynamic_array<TagManager::SortingLayerEntry> layers;
             layers.push_back({core::string("Default"), 0});
             layers.push_back({core::string("Front"), 77});
             tags.SetSortingLayers(layers);
         }},
        {kTimeManagerSlot,
         [](Object& manager)
         {
             auto& time = static_cast<TimeManager&>(manager);
             time.SetFixedTimestep(0.01f);
             time.SetMaximumTimestep(0.25f);
             time.SetTimeScale(0.5f);
             time.SetMaximumParticleTimestep(0.05f);
         }},
        {kPhysicsManagerSlot,
         [](Object& manager)
         {
             auto& physics = static_cast<PhysicsManager&>(manager);
             physics.SetGravity(Vector3f(0, -3, 1));
             physics.SetContactPairsMode(2);
             physics.SetWorldSubdivisions(5);
         }},
        {kBuildSettingsSlot,
         [](Object& manager)
         {
             dynamic_array<int32_t> apis(kMemDynamicArray);
             apis.push_back(11);
             apis.push_back(8);
             static_cast<BuildSettings&>(manager).SetGraphicsAPIs(apis);
         }},
    };
    DataFolderDescription description = MakeCubeDataFolderDescription();
    // Sized in full before the functions below are handed out, so that they can write to their own
    // element by index and no element moves.
    std::vector<std::vector<uint8_t>> made(std::size(table));
    for (size_t i = 0; i < std::size(table); ++i)
    {
        const Type* type = GetManagerSlotType(table[i].slot);
        ASSERT_NE(type, nullptr);
        // The function runs later, inside Make, so the index is captured by value: the loop
        // variable is gone by then. The table and the recorded forms are captured by reference and
        // must live until Make has returned.
        description.managers.push_back({type->GetName(),
                                        [&, i](Object& manager)
                                        {
                                            // The order matters: the fields are set first and then
                                            // recorded, so the recorded form is the one the loaded
                                            // manager should show.
                                            table[i].set(manager);
                                            made[i] = StoredForm(manager);
                                        },
                                        ""});
    }
    Make(description);
    EXPECT_EQ(LoadWholeFolder(*m_Manager), std::vector<std::string>());

    for (size_t i = 0; i < std::size(table); ++i)
    {
        Object* loaded = LoadAt<Object>("globalgamemanagers", table[i].slot + 1);
        ASSERT_NE(loaded, nullptr) << table[i].slot;
        // The loaded manager goes through the same writer as the made one, so differences in the
        // bytes come from the fields and not from the way they are written.
        EXPECT_EQ(StoredForm(*loaded), made[i]) << loaded->GetType()->GetName();
    }
    TagManager* tags = LoadAt<TagManager>("globalgamemanagers", kTagManagerSlot + 1);
    EXPECT_EQ(tags->StringToTag("BodyPart"), 20000);
    // Layer 5 was not touched by the table, which set layer 9. It still has the maker's name, so
    // setting one layer leaves the others alone.
    EXPECT_STREQ(tags->LayerToString(5).c_str(), "UI");
    EXPECT_EQ(LoadAt<TimeManager>("globalgamemanagers", kTimeManagerSlot + 1)->GetFixedTimestep(), 0.01f);
    EXPECT_EQ(LoadAt<PhysicsManager>("globalgamemanagers", kPhysicsManagerSlot + 1)->GetGravity(), Vector3f(0, -3, 1));
    EXPECT_EQ(LoadAt<BuildSettings>("globalgamemanagers", kBuildSettingsSlot + 1)->GetGraphicsAPIs().size(), 2u);
}

// Gives two fields of one manager in JSON and leaves the others out. The keys are the names under
// which the fields are stored, which is why "Fixed Timestep" has a space, and a number may also be
// given as a string such as "2.5".
TEST_F(BundleMakerTest, FieldValuesOfADescriptionReadBackFromTheMadeFile)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson("{\"scenes\": [{\"path\": \"A\", \"objects\": [{}]}], \"managers\": {\"TimeManager\": "
                                               "{\"Fixed Timestep\": 0.05, \"m_TimeScale\": \"2.5\"}}}",
                                               "test", description, error))
        << error;
    Make(description);
    // The file has not been loaded by hand here, so LoadAt has to bring in the object it is asked
    // for.
    TimeManager* time = LoadAt<TimeManager>("globalgamemanagers", kTimeManagerSlot + 1);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetFixedTimestep(), 0.05f);
    EXPECT_EQ(time->GetTimeScale(), 2.5f);
    // Fields the description leaves out keep the maker's values.
    EXPECT_EQ(time->GetMaximumTimestep(), TimeManager::kDefaultMaximumTimestep);
}

// Every manager class with fields reads JSON values; members the description
// leaves out keep the maker's values.
TEST_F(BundleMakerTest, ManagerFieldValuesOfAJsonDescriptionReadBack)
{
    // The place in the "layers" list is the layer number: "Default" is 0, "UI" is 5 and "Figure"
    // is 9, with empty names holding the places between.
    const char* const json = R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}], "managers": {
        "TagManager": {"layers": ["Default", "", "", "", "", "UI", "", "", "", "Figure"],
                       "m_SortingLayers": [{"name": "Default", "uniqueID": 0}, {"name": "Front", "uniqueID": 77}]},
        "PhysicsManager": {"m_Gravity": {"x": 0, "y": -3, "z": 1}, "m_WorldSubdivisions": 5},
        "InputManager": {"m_Axes": [{"m_Name": "Jump", "positiveButton": "space", "sensitivity": 1000}]},
        "PlayerSettings": {"companyName": "Velto", "productName": "Poser", "defaultScreenOrientation": 3}}})";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(json, "managers.json", description, error)) << error;
    Make(description);
    EXPECT_EQ(LoadWholeFolder(*m_Manager), std::vector<std::string>());

    TagManager* tags = LoadAt<TagManager>("globalgamemanagers", kTagManagerSlot + 1);
    ASSERT_NE(tags, nullptr);
    EXPECT_STREQ(tags->LayerToString(9).c_str(), "Figure");
    EXPECT_EQ(tags->StringToTag("MainCamera"), TagManager::kMainCameraTag) << "the tags left out stay";
    // The lookup turns the unique ID into a place in the order: "Front" with ID 77 is listed after
    // "Default" at 0, which gives 1.
    EXPECT_EQ(tags->GetSortingLayerValueFromID(77), 1);
    PhysicsManager* physics = LoadAt<PhysicsManager>("globalgamemanagers", kPhysicsManagerSlot + 1);
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->GetGravity(), Vector3f(0, -3, 1));
    EXPECT_EQ(physics->GetWorldSubdivisions(), 5);
    InputManager* input = LoadAt<InputManager>("globalgamemanagers", kInputManagerSlot + 1);
    ASSERT_NE(input, nullptr);
    // A list in the description replaces the maker's list and is not added to it: the 18 default
    // axes give way to this single one.
    ASSERT_EQ(input->GetAxes().size(), 1u);
    EXPECT_STREQ(input->GetAxes()[0].GetName().c_str(), "Jump");
    PlayerSettings* player = LoadAt<PlayerSettings>("globalgamemanagers", kPlayerSettingsSlot + 1);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetDefaultScreenOrientation(), 3);
}

// The cloud service settings are made with every service off and no
// endpoint, so that a made player sends nothing; a description turns them on.
TEST_F(BundleMakerTest, CloudServiceSettingsAreMadeWithoutEndpoints)
{
    Make(MakeCubeDataFolderDescription());
    VeltoConnectSettings* made = LoadAt<VeltoConnectSettings>("globalgamemanagers", kVeltoConnectSettingsSlot + 1);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->GetEnabled());
    EXPECT_TRUE(made->GetEventUrl().empty());
    EXPECT_TRUE(made->GetEventOldUrl().empty());
    EXPECT_TRUE(made->GetConfigUrl().empty());
    EXPECT_TRUE(made->GetCrashReportingSettings().GetEventUrl().empty());
    EXPECT_FALSE(made->GetCrashReportingSettings().GetEnabled());
    EXPECT_EQ(made->GetCrashReportingSettings().GetLogBufferSize(), 10u);
}

// Turns on the service as a whole and crash reporting within it, to show that nested settings can
// be given in part.
TEST_F(BundleMakerTest, CloudServiceSettingsOfAJsonDescriptionReadBack)
{
    const char* const json = R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}], "managers": {
        "VeltoConnectSettings": {"m_Enabled": true, "m_EventUrl": "http://127.0.0.1:9",
                                 "CrashReportingSettings": {"m_Enabled": true, "m_LogBufferSize": 20}}}})";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(json, "cloud.json", description, error)) << error;
    Make(description);
    VeltoConnectSettings* made = LoadAt<VeltoConnectSettings>("globalgamemanagers", kVeltoConnectSettingsSlot + 1);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->GetEnabled());
    EXPECT_EQ(made->GetEventUrl(), "http://127.0.0.1:9");
    EXPECT_TRUE(made->GetCrashReportingSettings().GetEnabled());
    EXPECT_EQ(made->GetCrashReportingSettings().GetLogBufferSize(), 20u);
    // Analytics is not mentioned in the description, so it stays off although the service around
    // it is on. A nested switch does not follow the outer one.
    EXPECT_FALSE(made->GetAnalyticsSettings().GetEnabled());
}

// What the analytics service reads: test mode, both endpoints, the test
// initialisation mode and the nested analytics switch.
TEST_F(BundleMakerTest, AnalyticsSettingsOfAJsonDescriptionReadBack)
{
    // "m_Enabled" occurs at two levels and "m_TestMode" at the outer one alone. The checks below
    // tell the levels apart, so a value that strayed into the wrong level would be noticed.
    const char* const json = R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}], "managers": {
        "VeltoConnectSettings": {"m_Enabled": true, "m_TestMode": true, "m_ConfigUrl": "http://127.0.0.1:9/config",
                                 "m_EventUrl": "http://127.0.0.1:9/events", "m_TestInitMode": 2,
                                 "VeltoAnalyticsSettings": {"m_Enabled": true, "m_InitializeOnStartup": false}}}})";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(json, "analytics.json", description, error)) << error;
    Make(description);
    VeltoConnectSettings* made = LoadAt<VeltoConnectSettings>("globalgamemanagers", kVeltoConnectSettingsSlot + 1);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->GetTestMode());
    EXPECT_EQ(made->GetConfigUrl(), "http://127.0.0.1:9/config");
    EXPECT_EQ(made->GetEventUrl(), "http://127.0.0.1:9/events");
    // The old event address is a setting of its own and is not filled from the new one.
    EXPECT_TRUE(made->GetEventOldUrl().empty());
    EXPECT_EQ(made->GetTestInitMode(), 2);
    EXPECT_TRUE(made->GetAnalyticsSettings().GetEnabled());
    EXPECT_FALSE(made->GetAnalyticsSettings().GetInitializeOnStartup());
    // Test mode was turned on for the service but not for analytics, which has a separate flag and
    // keeps it off.
    EXPECT_FALSE(made->GetAnalyticsSettings().GetTestMode());
}

// Adds a second scene to the cube folder and checks that count, paths and level names follow the
// order of the description. That order matters because a scene is addressed by its index.
TEST_F(BundleMakerTest, BuildSettingsNameTheDescribedScenesInOrder)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    description.scenes.push_back({"Assets/Scenes/Second.velto", {Described("Other", Vector3f(0, 0, 0))}});
    Make(description);
    EXPECT_EQ(LoadWholeFolder(*m_Manager), std::vector<std::string>());

    BuildSettings* settings = LoadAt<BuildSettings>("globalgamemanagers", kBuildSettingsSlot + 1);
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->GetSceneCount(), 2);
    EXPECT_STREQ(settings->GetScenePathAt(0).c_str(), ContentNames::kMainScenePath);
    EXPECT_STREQ(settings->GetScenePathAt(1).c_str(), "Assets/Scenes/Second.velto");
    // Level files are named after the index of the scene and not after its path, so reordering
    // scenes in a description changes which file holds which scene.
    EXPECT_EQ(settings->GetLevelNames(), (std::vector<core::string>{core::string("level0"), core::string("level1")}));
    // The scene is found by its file name without folder and extension, and without regard to
    // case: "second" matches "Assets/Scenes/Second.velto" at index 1.
    EXPECT_EQ(settings->GetSceneIndex("second"), 1);
    EXPECT_STREQ(settings->GetVersion().c_str(), GetEngineVersionString());
}

// Feeds descriptions that are valid JSON but cannot be made. An error has to begin with the path
// of the faulty member, so that it can be found in a long description, and has to give the reason
// or the accepted choices.
TEST_F(BundleMakerTest, RefusalsNameThePathAndWhatExists)
{
    struct Case
    {
        const char* json;
        // The start of the error: the source name "test", then the path within the description. An
        // index in the path counts from zero.
        const char* where;
        const char* reason;
    };
    // The cases move from component fields to managers, asset kinds, layers, sharing, scenes and
    // fonts. In the list [1, 0] the asset belongs to scene 0 because no scene is given. Scene 1 is
    // then accepted and the second element is refused, so the path ends in alsoScenes[1].
    const Case cases[] = {
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"components\": [{\"class\": \"BundleMakerTestLink\", \"fields\": {\"m_Cuont\": "
         "1}}]}]}]}",
         "test: scenes[0].objects[0].components[0].fields.m_Cuont: ",
         "its fields are \"m_GameObject\", \"m_Target\", \"m_Asset\", \"m_Count\""},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"components\": [{\"class\": \"BundleMakerTestLink\", \"fields\": {\"m_Count\": "
         "1}}]}]}]}",
         "test: scenes[0].objects[0].components[0].fields: ", "\"BundleMakerTestLink\" takes no field values"},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"components\": [{\"class\": \"Light\", \"fields\": {\"m_Type\": "
         "\"Directional\"}}]}]}]}",
         "test: scenes[0].objects[0].components[0].fields.m_Type: ", "a number is expected here (the field is of type \"int\")"},
        // A colour spelt as a list would keep the field's old value without a word.
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"components\": [{\"class\": \"Light\", \"fields\": {\"m_Color\": "
         "[1, 0, 0, 1]}}]}]}]}",
         "test: scenes[0].objects[0].components[0].fields.m_Color: ",
         "an object with the members \"r\", \"g\", \"b\", \"a\" is expected here (the field is of type \"ColorRGBA\")"},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{}]}], \"managers\": {\"TimeManagr\": {}}}",
         "test: managers.TimeManagr: ", "\"TimeManager\""},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{}]}], \"assets\": [{\"kind\": \"mesh\", \"name\": \"A\"}]}",
         "test: assets[0].kind: ", "\"test-shared\""},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{\"layer\": 32}]}]}", "test: scenes[0].objects[0].layer: ", "0 to 31"},
        // Sharing a scene's asset: with other scenes only, and only an asset
        // of a scene's shared assets.
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{}]}, {\"path\": \"B\", \"objects\": [{}]}], \"assets\": [{\"kind\": "
         "\"test-shared\", \"name\": \"S\", \"alsoScenes\": [1, 0]}]}",
         "test: assets[0].alsoScenes[1]: ", "no scene other than the asset's own has the index 0"},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{}]}], \"assets\": [{\"kind\": \"test-shared\", \"name\": \"S\", "
         "\"alsoScenes\": [1]}]}",
         "test: assets[0].alsoScenes[0]: ", "index 1"},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{}]}, {\"path\": \"B\", \"objects\": [{}]}], \"assets\": [{\"kind\": "
         "\"test-global\", \"name\": \"G\", \"alsoScenes\": [1]}]}",
         "test: assets[0].alsoScenes[0]: ", "only an asset of a scene's shared assets"},
        {"{\"scenes\": []}", "test: scenes: ", "at least one scene"},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{}]}], \"assets\": [{\"kind\": \"font\", \"name\": \"Arial.ttf\", \"family\": \"Nope "
         "Sans\"}]}",
         "test: assets[0]", "fontconfig finds no font of the family \"Nope Sans\""},
        {"{\"scenes\": [{\"path\": \"A\", \"objects\": [{}]}], \"assets\": [{\"kind\": \"font\", \"name\": \"Other.ttf\", \"family\": "
         "\"DejaVu Sans\"}]}",
         "test: assets[0]", "one font, \"Arial.ttf\""},
    };
    for (const Case& entry : cases)
    {
        DataFolderDescription description;
        std::string error;
        // Parsing succeeds for these cases; names, types and ranges are checked against the real
        // classes when the files are made. A check moved into the parser would end the test here.
        ASSERT_TRUE(ParseDataFolderDescriptionJson(entry.json, "test", description, error)) << error;
        std::vector<MadeFile> files;
        LogCapture quiet;
        EXPECT_FALSE(MakeDataFolderFiles(description, "test", ArchiveMode::kNone, files, error)) << entry.json;
        // A refusal must not hand back part of a folder, even if some files were finished before
        // the fault was found.
        EXPECT_TRUE(files.empty());
        EXPECT_EQ(error.rfind(entry.where, 0), 0u) << error;
        EXPECT_NE(error.find(entry.reason), std::string::npos) << error;
    }
    // Nothing made along the way outlives a refusal.
    dynamic_array<Object*> left;
    // Runs after all the cases, so objects left behind by one of them are still found. The manager
    // slot is checked too, because a manager that stayed registered could be mistaken for the one
    // of a folder made later.
    Object::FindAllObjectsOfType(TypeOf<GameObject>(), left);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(GetManagerFromSlot(kTagManagerSlot), nullptr);
}

// Built-in resources are addressed by fixed identifiers, so the asset must sit at the identifier
// its kind asks for, here 7, and not at the next free one after the cube folder's own built-in
// resources.
TEST_F(BundleMakerTest, BuiltinResourcesSitAtTheirKindsIds)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    description.assets.push_back({"test-builtin", "Built-in", 0, "{}"});
    Make(description);
    BundleMakerTestAsset* asset = LoadAt<BundleMakerTestAsset>("velto default resources", 7);
    ASSERT_NE(asset, nullptr);
    EXPECT_STREQ(asset->GetName(), "Built-in");
}
// Entries with a resource path, and entries of a kind that goes to the
// resources, are listed by the made resource manager; the other objects of
// an entry are what its asset depends on. Nothing preloads them.
TEST_F(BundleMakerTest, ResourcesAreListedByTheResourceManagerUnderTheirPaths)
{
    // Three ways into the resource manager follow: a shared asset with a path, a kind that goes to
    // the resources without a path being given, and a start-up asset whose path differs from the
    // first in case alone.
    DataFolderDescription description = MakeCubeDataFolderDescription();
    description.assets.push_back({"test-shared", "Thing", 0, "{}", "Things/Thing"});
    description.assets.push_back({"test-resource", "Other", 0, "{}"});
    description.assets.push_back({"test-global", "Second thing", 0, "{}", "things/thing"});
    Make(description);
    ResourceManager* manager = LoadAt<ResourceManager>("globalgamemanagers", kResourceManagerSlot + 1);
    ASSERT_NE(manager, nullptr);
    std::vector<std::string> named;
    // A path may stand for several assets, so the lookup gives a range. Asking for "THINGS/thing"
    // finds both spellings, in the order in which they were described.
    for (auto range = manager->GetPathRange("THINGS/thing"); range.first != range.second; ++range.first)
    {
        BundleMakerTestAsset* asset = dynamic_cast<BundleMakerTestAsset*>(range.first->second.Get());
        // An entry that does not resolve to the test's asset class becomes "(none)", so that the
        // comparison below fails with a readable list and no null pointer is used.
        named.push_back(asset != nullptr ? asset->GetName() : "(none)");
    }
    EXPECT_EQ(named, (std::vector<std::string>{"Thing", "Second thing"}));
    // No path was given for this asset, so it is listed under its name.
    auto other = manager->GetPathRange("Other");
    // An empty range would make the next line read past the end, hence ASSERT and not EXPECT.
    ASSERT_NE(other.first, other.second);
    const InstanceID otherID = other.first->second.GetInstanceID();
    // One of the three described assets has a further object to depend on, the one of the kind
    // "test-resource", so there is one entry and it belongs to "Other".
    ASSERT_EQ(manager->GetDependentAssets().size(), 1u);
    EXPECT_EQ(manager->GetDependentAssets()[0].m_Object.GetInstanceID(), otherID);
    manager->PreloadDependencies(otherID);
    ASSERT_EQ(manager->GetDependentAssets()[0].m_Dependencies.size(), 1u);
    // GetIfLoaded does not load anything itself, so a result here shows that PreloadDependencies
    // has brought the object in. Get in its place could load the object and hide a failed preload.
    BundleMakerTestAsset* data = dynamic_cast<BundleMakerTestAsset*>(manager->GetDependentAssets()[0].m_Dependencies[0].GetIfLoaded());
    ASSERT_NE(data, nullptr) << "preloaded";
    EXPECT_STREQ(data->GetName(), "Other data");

    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(m_Manager->InstanceIDToSerializedObjectIdentifier(otherID, identifier));
    EXPECT_EQ(m_Manager->GetPathName(identifier.fileIndex), "resources.assets");
    // Gives the index under which the persistent manager knows the file, so that the loop can
    // compare numbers and not paths.
    const int32_t resourcesFile = m_Manager->InsertPathName("resources.assets", false);
    // Goes through the start-up list and the scene's list and finds out in which file a preloaded
    // object lies. None may lie in resources.assets, because such objects are loaded on request.
    for (const char* file : {"globalgamemanagers.assets", "sharedassets0.assets"})
        for (const PPtr<Object>& preloaded : LoadAt<PreloadData>(file, 1)->m_Assets)
        {
            SerializedObjectIdentifier at;
            ASSERT_TRUE(m_Manager->InstanceIDToSerializedObjectIdentifier(preloaded.GetInstanceID(), at));
            EXPECT_NE(at.fileIndex, resourcesFile) << file;
        }
}

// The resources file is left out when nothing goes into it. The second half refuses a resource
// path on a kind that makes built-in resources, since those are already loaded by name.
TEST_F(BundleMakerTest, WithoutResourcesNoResourcesFileIsMade)
{
    Make(MakeCubeDataFolderDescription());
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "/resources.assets"));
    DataFolderDescription builtin = MakeCubeDataFolderDescription();
    builtin.assets.push_back({"test-builtin", "Built-in", 0, "{}", "Built/In"});
    std::string error;
    // Made under a path of its own, so the refusal does not touch the folder made above.
    EXPECT_EQ(MakeDataFolder(builtin, "test", Path("Refused"), ArchiveMode::kNone, false, error), MakeFolderResult::kFailed);
    // The whole message is compared here, not just a part. The entry was added last, so its index
    // is the size minus one, however many assets the cube description already has.
    EXPECT_EQ(error, "test: assets[" + std::to_string(builtin.assets.size() - 1) +
                         "].resource: the kind \"test-builtin\" makes built-in resources, which scripts load by name");
}
} // namespace
