/*
 * Runs the scene manager against a made-up build list, with no scene data behind it. The fixture
 * starts the object model and the manager before each test, installs the list through a seam, and
 * undoes its setup afterwards. Tests get scenes in two ways: created directly, or requested as an
 * additive load that nobody advances, so it stays in the loading state. Objects put in scenes are
 * tracked by pointer and instance ID, because unloading a scene destroys its roots. A counter fed
 * by a global callback shows how often objects change scene.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Physics2DInterface.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneLoadServices.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The position in this array is the build index, so Town is 2 and Forest is 3. The count of 4 is
// repeated in the lambdas below and has to follow any change here.
const char* const kTestBuildScenes[] = {"Assets/Boot.velto", "Assets/Menu.velto", "Assets/Town.velto", "Assets/Levels/Forest.velto"};

BuildSceneList MakeTestBuildSceneList()
{
    BuildSceneList list;
    list.getSceneCount = [] { return 4; };
    // Indexes the array directly, so only 0 to 3 are valid.
    list.getScenePath = [](int32_t index) { return kTestBuildScenes[index]; };
    // The name must fill the space between a slash and a dot: "Town" finds "/Town." and gives 2,
    // "Forest" matches inside its subfolder and gives 3, while a fragment such as "Tow" gives -1.
    list.getSceneIndex = [](const char* name) {
        for (int32_t i = 0; i < 4; ++i)
            if (std::string(kTestBuildScenes[i]).find(std::string("/") + name + ".") != std::string::npos)
                return i;
        return -1;
    };
    return list;
}
// The seam is handed this object's address, so it lives at namespace scope and outlasts every
// fixture.
const BuildSceneList s_TestBuildScenes = MakeTestBuildSceneList();

int s_ChangedSceneCalls = 0;
void CountChangedScene(GameObject*, SceneHandle)
{
    ++s_ChangedSceneCalls;
}

class SceneManagerTest : public ::testing::Test
{
protected:
    // Being a fixture member, the override lasts until after TearDown, so the cleanup there still
    // runs with the test list installed.
    Seam<BuildSceneList>::ScopedOverride m_BuildSceneListSeam;
    void SetUp() override
    {
        EnsureObjectModelForTests();
        InitSceneManager();
        m_BuildSceneListSeam.Install(&s_TestBuildScenes);
        s_ChangedSceneCalls = 0;
        GetGlobalCallbacks().gameObjectChangedScene.Register(&CountChangedScene);
    }
    void TearDown() override
    {
        // SetUp registers the callback again for the next test, so it has to come off here. Doing
        // it first also keeps the destruction below out of the count.
        GetGlobalCallbacks().gameObjectChangedScene.Unregister(&CountChangedScene);
        // A test may have unloaded a scene and destroyed its roots, which leaves a dangling
        // pointer in m_Made. The instance ID is therefore looked up first, and the pointer is used
        // only while the ID still resolves.
        for (size_t i = 0; i < m_Made.size(); ++i)
            if (InstanceIDToObjectIfLoaded(m_MadeIDs[i]) != nullptr)
                DestroyObjectImmediate(m_Made[i]);
        // Queued loads never started: they are released unperformed.
        CleanupPreloadManager();
        CleanupSceneManager();
    }
    // An additive load queued and left waiting (nothing updates preloading).
    Scene* LoadSceneForTest(const BuildSceneFiles& files)
    {
        LoadSceneParameters parameters;
        parameters.mode = LoadSceneOperation::kAdditive;
        LoadSceneOperation* operation = GetSceneManager().LoadSceneAsync(files.path.c_str(), files.sceneFile.c_str(),
                                                                         files.sharedAssetsFile.c_str(), nullptr, files.buildIndex, parameters);
        Scene* scene = &operation->GetScene();
        // Gives up this function's reference to the operation. The returned scene stays usable
        // because the manager lists it from the request on.
        operation->Release();
        return scene;
    }
    // Creates an object, makes it a root of the given scene and records it for TearDown. Objects
    // created by other means have to be added to both vectors by hand.
    GameObject& MakeRoot(Scene& scene, const char* name)
    {
        GameObject& gameObject = MakeTestGameObject(name);
        GetSceneManager().AddRootToScene(scene, gameObject.GetTransform());
        m_Made.push_back(&gameObject);
        m_MadeIDs.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    // Parallel to m_MadeIDs: entry i of both describes the same object, so they must grow
    // together.
    std::vector<GameObject*> m_Made;
    std::vector<InstanceID> m_MadeIDs;
};

TEST_F(SceneManagerTest, BuildScenesResolveToTheirFiles)
{
    BuildSceneFiles files;
    // A null name selects by build index; further down, an index of -1 selects by name. Index 3 is
    // carried into both file names.
    ASSERT_TRUE(GetSceneFileNames(nullptr, 3, files));
    EXPECT_EQ(files.sceneFile, "level3");
    EXPECT_EQ(files.sharedAssetsFile, "sharedassets3.assets");
    EXPECT_EQ(files.path, "Assets/Levels/Forest.velto");
    ASSERT_TRUE(GetSceneFileNames("Town", -1, files));
    EXPECT_EQ(files.buildIndex, 2);
    Scene* scene = LoadSceneForTest(files);
    EXPECT_EQ(scene->GetName(), "Town");
    EXPECT_EQ(scene->GetLoadState(), Scene::kLoading);
    EXPECT_EQ(GetSceneManager().GetSceneCount(), 1u); // listed from the request on
}

TEST_F(SceneManagerTest, UnknownScenesAreRefusedWithTheirMessages)
{
    struct Case
    {
        const char* name;
        int32_t index;
        const char* message;
    };
    // The three cases cover the choice of message: an index of 7, outside 0 to 3, is reported by
    // number even with an empty name; a name without an index is reported by name; with neither,
    // the request itself is called invalid.
    const Case cases[] = {
        {"", 7,
         "Scene with build index: 7 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to the build "
         "settings use the menu File->Build Settings..."},
        {"Nowhere", -1,
         "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been "
         "loaded.\nTo add a scene to the build settings use the menu File->Build Settings..."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so a message logged by an earlier case cannot satisfy a
        // later one.
        LogCapture log;
        BuildSceneFiles files;
        EXPECT_FALSE(ResolveSceneToLoad(c.name, c.index, files));
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
}

TEST_F(SceneManagerTest, HandlesAreNegativeEvenAndTheDontDestroyOnLoadSceneIsFoundByHandle)
{
    RuntimeSceneManager& manager = GetSceneManager();
    Scene* first = manager.CreateScene(0);
    Scene* second = manager.CreateScene(0);
    for (Scene* scene : {first, second, &manager.GetDontDestroyOnLoadScene()})
    {
        EXPECT_LT(scene->GetHandle(), 0);
        // The remainder of a negative odd number is -1 in C++, so comparing with 0 catches odd
        // handles of either sign.
        EXPECT_EQ(scene->GetHandle() % 2, 0);
        EXPECT_EQ(manager.GetSceneByHandle(scene->GetHandle()), scene);
    }
    EXPECT_NE(first->GetHandle(), second->GetHandle());
    EXPECT_EQ(manager.GetDontDestroyOnLoadScene().GetPath(), "DontDestroyOnLoad");
    // Three scenes exist but two are counted: the DontDestroyOnLoad scene can be found by handle
    // without being in the list.
    EXPECT_EQ(manager.GetSceneCount(), 2u);
    EXPECT_EQ(first->GetSceneMask(), 0x8000000000000000ull);
}

// The game objects of every scene report the scene's mask, the value the
// overlay canvases and culling test against the cameras' default mask; an
// object outside any scene reports the active scene's.
TEST_F(SceneManagerTest, GameObjectsReportTheirScenesMaskAsTheirSceneValue)
{
    RuntimeSceneManager& manager = GetSceneManager();
    Scene* active = manager.CreateEmptyActiveScene();
    Scene* other = manager.CreateScene(0);
    GameObject& root = MakeRoot(*other, "root");
    GameObject& child = MakeTestGameObject("child");
    m_Made.push_back(&child);
    m_MadeIDs.push_back(child.GetInstanceID());
    child.GetTransform().SetParent(&root.GetTransform());
    GameObject& sceneless = MakeTestGameObject("sceneless");
    m_Made.push_back(&sceneless);
    m_MadeIDs.push_back(sceneless.GetInstanceID());
    // The two handles differ, so the equal values below can only come from the mask and not from
    // the handles.
    ASSERT_NE(active->GetHandle(), other->GetHandle());
    EXPECT_EQ(root.GetSceneHandle(), kDefaultCameraSceneHandle);
    EXPECT_EQ(child.GetSceneHandle(), kDefaultCameraSceneHandle);
    EXPECT_EQ(sceneless.GetSceneHandle(), kDefaultCameraSceneHandle);
    EXPECT_EQ(MakeRoot(manager.GetDontDestroyOnLoadScene(), "kept").GetSceneHandle(), kDefaultCameraSceneHandle);
}

TEST_F(SceneManagerTest, TheLastLoadedSceneIsNotUnloadedAndTheActiveOneHandsOver)
{
    RuntimeSceneManager& manager = GetSceneManager();
    Scene* first = manager.CreateEmptyActiveScene();
    Scene* second = manager.CreateScene(0);
    // Only the ID is kept, because the object is destroyed together with its scene.
    const InstanceID rootID = MakeRoot(*first, "inFirst").GetInstanceID();
    EXPECT_FALSE(manager.SetActiveScene(first)); // already active
    EXPECT_TRUE(manager.UnloadScene(*first, true));
    EXPECT_EQ(manager.GetActiveScene(), second);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(rootID), nullptr);
    LogCapture log;
    // With the first scene gone this is the only loaded one, so the request is refused and the
    // scene stays listed. It was created at run time, hence the build index of -1 in the message.
    EXPECT_FALSE(manager.UnloadScene(*second, true));
    EXPECT_TRUE(log.Contains("Unloading the last loaded scene (build index: -1), is not supported. Please use "
                             "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene."));
    EXPECT_EQ(manager.GetSceneCount(), 1u);
}

TEST_F(SceneManagerTest, SceneStillLoadingCannotBecomeActive)
{
    BuildSceneFiles files;
    ASSERT_TRUE(GetSceneFileNames(nullptr, 1, files));
    Scene* loading = LoadSceneForTest(files);
    // Nothing performs the queued load, so the scene is still in its loading state when it is
    // asked to become active.
    EXPECT_FALSE(GetSceneManager().SetActiveScene(loading));
    EXPECT_FALSE(GetSceneManager().UnloadScene(*loading, false));
}

TEST_F(SceneManagerTest, DontDestroyOnLoadMovesRootsAndRefusesChildren)
{
    RuntimeSceneManager& manager = GetSceneManager();
    Scene* scene = manager.CreateEmptyActiveScene();
    GameObject& root = MakeRoot(*scene, "root");
    GameObject& child = MakeTestChild(root, "child");
    {
        LogCapture log;
        EXPECT_FALSE(manager.DontDestroyOnLoad(child));
        EXPECT_TRUE(log.Contains("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects."));
    }
    // Discards whatever the setup counted, so the checks below see the move alone.
    s_ChangedSceneCalls = 0;
    EXPECT_TRUE(manager.DontDestroyOnLoad(root.GetTransform())); // a component of a root
    EXPECT_EQ(root.GetTransform().GetScene(), &manager.GetDontDestroyOnLoadScene());
    EXPECT_TRUE(scene->GetRoots().empty());
    EXPECT_EQ(manager.GetDontDestroyOnLoadScene().GetRoots().size(), 1u);
    // One call although the root has a child: the notification is per moved root, not per object
    // in the hierarchy.
    EXPECT_EQ(s_ChangedSceneCalls, 1);
    // Moving a root that is already there succeeds but notifies nobody, so the count stays at 1.
    EXPECT_TRUE(manager.DontDestroyOnLoad(root));
    EXPECT_EQ(s_ChangedSceneCalls, 1);
}

TEST_F(SceneManagerTest, MergeMovesRootsAndUnloadsTheSource)
{
    RuntimeSceneManager& manager = GetSceneManager();
    Scene* destination = manager.CreateEmptyActiveScene();
    Scene* source = manager.CreateScene(0);
    GameObject& moved = MakeRoot(*source, "moved");
    // The source is unloaded as part of the merge, taking the count from 2 to 1, so its pointer is
    // not used afterwards.
    manager.MergeScenes(*source, *destination);
    EXPECT_EQ(moved.GetTransform().GetScene(), destination);
    EXPECT_EQ(manager.GetSceneCount(), 1u);
    EXPECT_TRUE(moved.IsActive()); // same physics scenes: not reactivated away
}
TEST_F(SceneManagerTest, ShutDownUnloadsTheScenesStillLoading)
{
    RuntimeSceneManager& manager = GetSceneManager();
    Scene* kept = manager.CreateEmptyActiveScene();
    BuildSceneFiles files;
    ASSERT_TRUE(GetSceneFileNames(nullptr, 2, files));
    Scene* loading = LoadSceneForTest(files);
    // The root joins the scene before its load has run, to show that dropping the scene destroys
    // such early objects too.
    const InstanceID rootID = MakeRoot(*loading, "early").GetInstanceID();
    loading->Retain(); // looked at after the manager lets it go
    manager.UnloadAllLoadingScenes();
    EXPECT_EQ(loading->GetLoadState(), Scene::kNotLoaded);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(rootID), nullptr);
    ASSERT_EQ(manager.GetSceneCount(), 1u);
    EXPECT_EQ(manager.GetSceneAt(0), kept);
    EXPECT_EQ(manager.GetActiveScene(), kept);
    loading->Release();
}

TEST_F(SceneManagerTest, ModulesAboveHearThroughTheSceneLoadServices)
{
    // Static so that the hooks, which capture nothing, can reach it. It outlives the test body and
    // is cleared in case the test is repeated in the same process.
    static std::vector<std::string> events;
    events.clear();
    SceneLoadServices hooks;
    hooks.managedSceneUnloaded = [](SceneHandle) { events.push_back("unloaded"); };
    // A previous handle of 0 means that no scene was active before.
    hooks.managedActiveSceneChanged = [](SceneHandle previous, SceneHandle) { events.push_back(previous == 0 ? "first active" : "active"); };
    hooks.createLocalPhysicsScene = [] { return 7; };
    hooks.createLocalPhysics2DScene = [] { return 9; };
    // Held in an optional so that the override can be ended in the middle of the test.
    std::optional<Seam<SceneLoadServices>::ScopedOverride> sceneLoadServicesSeam(std::in_place, hooks);
    RuntimeSceneManager& manager = GetSceneManager();
    Scene* shared = manager.CreateEmptyActiveScene();
    // Bit 0x1 asks for an own 2D physics scene and bit 0x2 for an own 3D one. 0x3 therefore yields
    // 9 and 7, while 0x1 yields 9 and leaves the 3D handle at the default 0.
    Scene* own = manager.CreateScene(0x3);
    Scene* own2D = manager.CreateScene(0x1);
    EXPECT_EQ(shared->GetPhysicsSceneHandle(), 0);
    EXPECT_EQ(own->GetPhysicsSceneHandle(), 7);
    EXPECT_EQ(own->GetPhysics2DSceneHandle(), 9);
    EXPECT_EQ(own2D->GetPhysicsSceneHandle(), 0);
    EXPECT_EQ(own2D->GetPhysics2DSceneHandle(), 9);
    EXPECT_TRUE(manager.SetActiveScene(own));
    EXPECT_TRUE(manager.UnloadScene(*shared, true));
    sceneLoadServicesSeam.reset();
    EXPECT_TRUE(manager.UnloadScene(*own2D, true)); // heard by nobody
    // Creating the active scene gave the first event, activating the second scene the next, and
    // unloading the first scene the last. That scene was no longer active, so its unloading adds
    // no further change of active scene.
    EXPECT_EQ(events, (std::vector<std::string>{"first active", "active", "unloaded"}));
}
} // namespace

namespace
{
// The 2D physics module as the scene manager sees it: scenes by handle, the
// default one 0.
class ScenesOf2DPhysics final : public IPhysics2D
{
public:
    GameObject* Raycast(GameObject&, const Ray&, float, int32_t) override { return nullptr; }
    // Handles count up from 1, so a created scene never shares the default's 0.
    int32_t CreateScene() override { return next++; }
    void DestroyScene(int32_t handle) override { destroyed.push_back(handle); }
    int32_t GetDefaultScene() const override { return 0; }

    int32_t next = 1;
    std::vector<int32_t> destroyed;
};

TEST_F(SceneManagerTest, AScenesOwn2DPhysicsSceneGoesWithItAndTheDefaultStays)
{
    ScenesOf2DPhysics physics2D;
    // Declared after the fake, so it is removed before the fake is destroyed.
    Seam<IPhysics2D>::ScopedOverride physics2DSeam(&physics2D);
    RuntimeSceneManager& manager = GetSceneManager();
    Scene* shared = manager.CreateEmptyActiveScene();
    Scene* own2D = manager.CreateScene(0x1);
    EXPECT_EQ(shared->GetPhysics2DSceneHandle(), 0);
    EXPECT_EQ(own2D->GetPhysics2DSceneHandle(), 1);
    Scene* none = manager.CreateScene(0x0);
    // Sets the 2D handle to -1 and keeps the 3D one, giving a scene with no 2D physics scene at
    // all.
    none->SetPhysicsSceneHandles(none->GetPhysicsSceneHandle(), -1);
    Scene* zero = manager.CreateScene(0x0);
    EXPECT_EQ(zero->GetPhysics2DSceneHandle(), 0);
    EXPECT_TRUE(manager.UnloadScene(*own2D, true));
    EXPECT_TRUE(manager.UnloadScene(*none, true));
    EXPECT_TRUE(manager.UnloadScene(*zero, true));
    manager.RemoveUnloadedScenes();
    // Of the three unloaded scenes, with handles 1, -1 and 0, only the first owned a physics
    // scene. Passing on 0 would destroy the default that the remaining scene still uses.
    EXPECT_EQ(physics2D.destroyed, std::vector<int32_t>{1});
}
} // namespace
