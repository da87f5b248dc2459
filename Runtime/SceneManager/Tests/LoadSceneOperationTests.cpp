/*
 * Exercises scene loading from files on disk to awakened objects. The fixture serializes small
 * scenes and asset files, remaps their build names to the test folder and replaces the build's
 * scene list; a test then protects the objects that existed before it, makes an empty active
 * scene, starts a load and usually drains the preload manager before checking.
 * PersistentTestObject::s_Awakened is the shared record of which objects awoke and in what order,
 * so it is cleared before a load whose order matters. Operations from asynchronous loads are
 * released by the test after their scene has been read.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Archive/ArchiveFileSystem.h"
#include "Runtime/Archive/ArchiveWriter.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/Tests/LoadingTestClasses.h"
#include "Runtime/SceneManager/SceneLoadServices.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

namespace
{
// The position is the build index: index 0 goes with the file level0 and index 1 with level1. The
// loaded scene is named after the path's stem, so the first becomes "First".
const char* const kLoadTestScenes[] = {"Assets/First.velto", "Assets/Second.velto"};

BuildSceneList MakeLoadTestScenes()
{
    BuildSceneList list;
    list.getSceneCount = [] { return 2; };
    list.getScenePath = [](int32_t index) { return kLoadTestScenes[index]; };
    // Looking a scene up by path fails for any path, so the tests that use this list load by
    // index.
    list.getSceneIndex = [](const char*) { return -1; };
    return list;
}
// The seam is given this object's address, so it lives at namespace scope and outlasts the
// fixtures.
const BuildSceneList s_LoadTestScenes = MakeLoadTestScenes();

class LoadSceneOperationTest : public FileTestFolder
{
protected:
    // As a member it lives until gtest destroys the fixture, which is after TearDown, so the
    // replaced list is still there during the clean-up.
    Seam<BuildSceneList>::ScopedOverride m_BuildSceneListSeam;
    void SetUp() override
    {
        FileTestFolder::SetUp();
        EnsurePersistentTestClasses();
        RegisterAwakeQueueIndices();
        // The scene manager comes up after the reads and the persistent manager; TearDown takes
        // the three down in the opposite order.
        InitializeAsyncReadManager();
        InitPersistentManager();
        InitSceneManager();
        m_BuildSceneListSeam.Install(&s_LoadTestScenes);
        PersistentTestObject::s_Awakened.clear();
        // Notes each object alive before the test together with its flags, under the registry lock
        // because the id map is walked directly. ProtectEarlierObjects and TearDown both work from
        // this list.
        ObjectRegistryLock lock;
        for (const auto& item : GetInstanceIDMapLocked())
            m_Kept.push_back({item.value, item.value->GetHideFlags()});
    }
    void TearDown() override
    {
        // The preload manager goes first, ahead of the objects and managers that its loads work
        // on.
        CleanupPreloadManager();
        // Puts back the flags that ProtectEarlierObjects changed. The stored pointers are used
        // without a check, so a test must not destroy an object that existed before it.
        for (auto& entry : m_Kept)
            entry.first->SetHideFlags(entry.second);
        // Loaded objects go: the next test's persistent manager hands out
        // their ids again.
        for (const Type* type : {TypeOf<PersistentTestObject>(), TypeOf<PreloadData>()})
        {
            // The objects are gathered into an array before the first one is unloaded, so
            // unloading does not disturb the search.
            dynamic_array<Object*> objects;
            Object::FindAllObjectsOfType(type, objects);
            for (Object* object : objects)
                Object::UnloadInstance(object);
        }
        CleanupSceneManager();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        // Its files are closed only now.
        if (m_Archive != nullptr)
        {
            // The file system was mounted with a raw pointer, so the archive is unmounted before
            // it is destroyed.
            GetFileSystem().Unmount(m_Archive.get());
            m_Archive.reset();
        }
        FileTestFolder::TearDown();
    }
    // A scene file of ranked and plain objects, mapped from its build name.
    void WriteScene(const char* buildName, int count, bool withMesh = false)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MakeScene(count, bytes, withMesh);
        const std::string path = Path(buildName);
        WriteText(path, std::string(bytes.begin(), bytes.end()));
        // The load asks for the build name, such as level0, and the remap leads it to the file in
        // the test folder.
        GetPersistentManager().SetPathRemap(buildName, path.c_str());
    }
    // A scene's bytes: ranked and plain objects (a mesh first when asked),
    // after a root game object with its transform when asked.
    static void MakeScene(int count, dynamic_array<uint8_t>& bytes, bool withMesh = false, const char* rootName = nullptr)
    {
        SerializedFileWriter writer;
        std::vector<Object*> objects;
        GameObject* root = rootName != nullptr ? &MakeTestGameObject(rootName) : nullptr;
        if (root != nullptr)
        {
            // The root takes path id 1 and its transform path id 2, so with a root the other
            // objects start at 3.
            objects.push_back(root);
            objects.push_back(&root->GetTransform());
        }
        for (int i = 0; i < count; ++i)
        {
            // Kinds alternate by position: a count of 4 gives plain, ranked, plain, ranked, and a
            // count of 3 with a mesh gives mesh, ranked, plain. Tests work out an object's type
            // from its place, so changing this order breaks them.
            if (withMesh && i == 0)
                objects.push_back(CreateObjectFromCode<LoadingTestMesh>());
            else
                objects.push_back(i % 2 == 0 ? CreateObjectFromCode<PersistentTestObject>() : CreateObjectFromCode<PersistentTestRankedObject>());
        }
        // All path ids are mapped before the first object is added, so a reference between two of
        // them, as between a root and its transform, can be resolved whichever is added first.
        for (size_t i = 0; i < objects.size(); ++i)
            writer.MapInstanceID(objects[i]->GetInstanceID(), 0, static_cast<int64_t>(i + 1));
        for (size_t i = 0; i < objects.size(); ++i)
            writer.AddObject(static_cast<int64_t>(i + 1), *objects[i]);
        // With a root, indices 0 and 1 are skipped: destroying the game object below takes its
        // transform along, and deleting the transform here as well would free it twice.
        for (size_t i = root != nullptr ? 2 : 0; i < objects.size(); ++i)
            Object::DeleteInstance(objects[i]);
        if (root != nullptr)
            DestroyObjectImmediate(root);
        // The source objects are already gone, so the bytes come from what AddObject gathered.
        // Deleting them first also leaves no originals for a later search by type to find.
        writer.Write(bytes);
    }
    // Plain objects at path ids 1..count of a file known by its name.
    std::vector<InstanceID> WriteAssets(const char* name, int count)
    {
        SerializedFileWriter writer;
        std::vector<PersistentTestObject*> objects;
        for (int i = 0; i < count; ++i)
        {
            objects.push_back(CreateObjectFromCode<PersistentTestObject>());
            writer.MapInstanceID(objects.back()->GetInstanceID(), 0, i + 1);
            writer.AddObject(i + 1, *objects.back());
        }
        for (PersistentTestObject* object : objects)
            Object::DeleteInstance(object);
        const std::string path = Path(name);
        // EXPECT and not ASSERT, because gtest's fatal assertions can return only from a void
        // function.
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        GetPersistentManager().SetPathRemap(name, path.c_str());
        // These ids stand for a file and path id pair in the persistent manager, and are not those
        // of the deleted originals. Asking for them does not load the assets, which the preload
        // test relies on.
        std::vector<InstanceID> ids;
        for (int i = 0; i < count; ++i)
            ids.push_back(GetPersistentManager().InstanceIDForPathAndLocalID(name, i + 1));
        return ids;
    }
    // A shared-assets file whose object at path id 1 is a PreloadData listing
    // the given ids of the named file, or a plain object.
    void WriteSharedAssets(const char* name, const char* listedFile, const std::vector<InstanceID>& listed, bool withPreloadData)
    {
        SerializedFileWriter writer;
        Object* first = nullptr;
        if (withPreloadData)
        {
            PreloadData* data = CreateObjectFromCode<PreloadData>();
            // The listed assets live in another file, so their ids are mapped to this external's
            // index and not to 0, the file itself. Element i is taken to have path id i + 1, so
            // the list must be a leading part of what WriteAssets returned: its first two ids map
            // to 1 and 2.
            const int32_t external = writer.AddExternal(listedFile);
            for (size_t i = 0; i < listed.size(); ++i)
            {
                writer.MapInstanceID(listed[i], external, static_cast<int64_t>(i + 1));
                data->m_Assets.push_back(PPtr<Object>::FromInstanceID(listed[i]));
            }
            first = data;
        }
        else
            first = CreateObjectFromCode<PersistentTestObject>();
        // Either kind of object lands on path id 1, so the two variants differ in that object's
        // type and not in its place.
        writer.MapInstanceID(first->GetInstanceID(), 0, 1);
        writer.AddObject(1, *first);
        Object::DeleteInstance(first);
        const std::string path = Path(name);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        GetPersistentManager().SetPathRemap(name, path.c_str());
    }
    // Call this before the load starts. It covers the objects recorded in SetUp, not those the
    // test has made since, and adds one flag to the saved ones so that TearDown can restore the
    // exact value.
    void ProtectEarlierObjects()
    {
        for (auto& entry : m_Kept)
            entry.first->SetHideFlags(entry.second | kHideFlagsValue32);
    }

    std::vector<std::pair<Object*, HideFlags>> m_Kept;
    // Held by the fixture and not by the test, because the persistent manager may keep files
    // inside the archive open until TearDown cleans it up.
    std::unique_ptr<ArchiveFileSystem> m_Archive;
};

TEST_F(LoadSceneOperationTest, AdditiveThenSingleLoadsThroughTheSceneManager)
{
    WriteScene("level0", 4);
    WriteScene("level1", 3);
    ProtectEarlierObjects();
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();

    // The name is null, so the build index picks the scene. The returned operation carries a
    // reference that the test releases at the end.
    LoadSceneOperation* additive = LoadSceneAsyncByNameOrIndex(nullptr, 0, LoadSceneOperation::kAdditive, false);
    ASSERT_NE(additive, nullptr);
    // The new scene joins the list when the load is requested, not when it finishes: the empty
    // scene and the loading one make two.
    EXPECT_EQ(scenes.GetSceneCount(), 2u);
    EXPECT_EQ(additive->GetScene().GetLoadState(), Scene::kLoading);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(additive->IsDone());
    Scene& first = additive->GetScene();
    EXPECT_EQ(first.GetLoadState(), Scene::kLoaded);
    EXPECT_EQ(first.GetName(), "First");
    // Owned objects: one contiguous block of even ids, all awakened.
    ASSERT_EQ(first.GetOwnedObjects().size(), 4u);
    // A copy, because the array belongs to a scene that the single load below ends, and the last
    // id is needed after that.
    std::vector<InstanceID> ids(first.GetOwnedObjects().begin(), first.GetOwnedObjects().end());
    for (size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 2);
    for (InstanceID id : ids)
    {
        EXPECT_NE(InstanceIDToObjectIfLoaded(id), nullptr);
        EXPECT_NE(std::find(PersistentTestObject::s_Awakened.begin(), PersistentTestObject::s_Awakened.end(), id),
                  PersistentTestObject::s_Awakened.end());
    }
    EXPECT_EQ(scenes.GetSceneCount(), 2u);

    LoadSceneOperation* single = LoadSceneAsyncByNameOrIndex(nullptr, 1, LoadSceneOperation::kSingle, false);
    ASSERT_NE(single, nullptr);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(single->IsDone());
    // The single load replaces both the empty scene and the additive one, so the count falls from
    // two to one.
    EXPECT_EQ(scenes.GetSceneCount(), 1u);
    EXPECT_EQ(scenes.GetActiveScene(), &single->GetScene());
    ASSERT_EQ(single->GetScene().GetOwnedObjects().size(), 3u);
    EXPECT_GT(single->GetScene().GetOwnedObjects()[0], ids.back()); // another block
    additive->Release();
    single->Release();
}

TEST_F(LoadSceneOperationTest, SingleLoadEndsTheWorldButKeepsDontDestroyOnLoadRoots)
{
    WriteScene("level0", 1);
    ProtectEarlierObjects();
    RuntimeSceneManager& scenes = GetSceneManager();
    Scene* old = scenes.CreateEmptyActiveScene();
    GameObject& doomed = MakeTestGameObject("doomed");
    // Both objects start as roots of the same scene, so the call to DontDestroyOnLoad is what
    // separates their fates.
    scenes.AddRootToScene(*old, doomed.GetTransform());
    GameObject& survivor = MakeTestGameObject("survivor");
    scenes.AddRootToScene(*old, survivor.GetTransform());
    ASSERT_TRUE(scenes.DontDestroyOnLoad(survivor));
    // The ids are taken now because the reference to the doomed object dangles once the load has
    // run; afterwards it can be looked up by id alone.
    const InstanceID doomedID = doomed.GetInstanceID();
    const InstanceID survivorID = survivor.GetInstanceID();
    // Noted before the load, to show that surviving it leaves no change in the flags.
    const HideFlags survivorFlags = survivor.GetHideFlags();

    LoadSceneOperation* single = LoadSceneAsyncByNameOrIndex(nullptr, 0, LoadSceneOperation::kSingle, false);
    ASSERT_NE(single, nullptr);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(InstanceIDToObjectIfLoaded(doomedID), nullptr);
    ASSERT_NE(InstanceIDToObjectIfLoaded(survivorID), nullptr);
    EXPECT_EQ(survivor.GetHideFlags(), survivorFlags);
    EXPECT_EQ(survivor.GetTransform().GetScene(), &scenes.GetDontDestroyOnLoadScene());
    // The survivor's scene is not part of this count, which is why one scene remains and not two.
    EXPECT_EQ(scenes.GetSceneCount(), 1u);
    EXPECT_EQ(scenes.GetActiveScene(), &single->GetScene());
    single->Release();
    // No loaded scene owns the survivor, so the test destroys it to keep it out of later tests.
    DestroyObjectImmediate(&survivor);
}
TEST_F(LoadSceneOperationTest, TheSharedAssetsPreloadListIsLoadedBeforeTheScene)
{
    // The second round is the control: path id 1 holds a plain object and no list, so none of the
    // assets may load. It uses another asset file, since the first round's assets are still
    // loaded.
    for (bool withPreloadData : {true, false})
    {
        SCOPED_TRACE(withPreloadData);
        PersistentTestObject::s_Awakened.clear();
        const std::vector<InstanceID> assets = WriteAssets(withPreloadData ? "preloaded.assets" : "other.assets", 3);
        // Two of the three assets are listed; the third shows that a listed file is not loaded
        // whole.
        WriteSharedAssets("sharedassets0.assets", withPreloadData ? "preloaded.assets" : "other.assets", {assets[0], assets[1]},
                          withPreloadData);
        WriteScene("level0", 2);
        ProtectEarlierObjects();
        GetSceneManager().CreateEmptyActiveScene();
        LoadSceneOperation* operation = LoadSceneAsyncByNameOrIndex(nullptr, 0, LoadSceneOperation::kAdditive, false);
        ASSERT_NE(operation, nullptr);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        ASSERT_TRUE(operation->IsDone());
        const std::vector<InstanceID>& awakened = PersistentTestObject::s_Awakened;
        // An id that is not found gives the size of the list, so a position below the size means
        // that the object was awakened.
        const auto position = [&](InstanceID id) { return std::find(awakened.begin(), awakened.end(), id) - awakened.begin(); };
        const dynamic_array<InstanceID>& owned = operation->GetScene().GetOwnedObjects();
        ASSERT_EQ(owned.size(), 2u);
        for (InstanceID sceneObject : owned)
            EXPECT_LT(position(sceneObject), static_cast<std::ptrdiff_t>(awakened.size()));
        for (size_t i = 0; i < assets.size(); ++i)
        {
            // True for the first two assets of the first round; false for its third asset and for
            // all three of the second round.
            const bool listed = withPreloadData && i < 2;
            EXPECT_EQ(InstanceIDToObjectIfLoaded(assets[i]) != nullptr, listed) << i;
            if (listed)
            {
                // Awakening order stands in for load order here: a listed asset has to come before
                // the scene's first object.
                EXPECT_LT(position(assets[i]), position(owned[0])) << i;
            }
        }
        operation->Release();
    }
}
TEST_F(LoadSceneOperationTest, ScenesPackedInAMountedArchiveLoadAdditivelyThenSinglyInRankOrder)
{
    // Gives the ranked type an early awake order, so that the expected order differs from the
    // file's, where plain objects come first. The setting is global and is put back at the end of
    // the test.
    SetTypeAwakeOrder(TypeOf<PersistentTestRankedObject>(), 1, 0);
    ArchiveWriter packer;
    const char* const kScenes[] = {"Assets/Levels/Forest.velto", "Assets/Levels/Cave.velto"};
    for (const char* scene : kScenes)
    {
        core::string sceneFile;
        core::string sharedAssets;
        MakeBundleScenePaths("", scene, nullptr, sceneFile, sharedAssets);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MakeScene(6, bytes, false, "root");
        // Skips the nine characters of the prefix, so names are stored relative to the archive's
        // root. Mounted under scenes/, BuildPlayer-Forest is then found at
        // archive:/scenes/BuildPlayer-Forest.
        packer.AddFile(sceneFile.c_str() + std::strlen("archive:/"), bytes.data(), bytes.size());
    }
    // In a folder of its own: the handler also answers for the archive's folder.
    std::filesystem::create_directories(Path("bundles"));
    const std::string archivePath = Path("bundles/scenes.bundle");
    ArchiveWriter::Options options;
    options.blockCompression = kArchiveCompressionLz4;
    // Small blocks make it likelier that the reads cross from one block to the next.
    options.blockSize = 512;
    ASSERT_TRUE(packer.WriteToFile(options, archivePath.c_str()));
    m_Archive = std::make_unique<ArchiveFileSystem>(kArchivePrefix);
    ASSERT_TRUE(m_Archive->MountArchive(archivePath.c_str(), "scenes/"));
    ASSERT_TRUE(GetFileSystem().Mount(m_Archive.get()));
    ProtectEarlierObjects();

    RuntimeSceneManager& scenes = GetSceneManager();
    Scene* empty = scenes.CreateEmptyActiveScene();
    std::vector<Scene*> loaded;
    std::vector<InstanceID> rootIDs;
    for (int i = 0; i < 2; ++i)
    {
        core::string sceneFile;
        core::string sharedAssets;
        MakeBundleScenePaths("scenes", kScenes[i], nullptr, sceneFile, sharedAssets);
        EXPECT_EQ(sceneFile, i == 0 ? "archive:/scenes/BuildPlayer-Forest" : "archive:/scenes/BuildPlayer-Cave");
        PersistentTestObject::s_Awakened.clear();
        LoadSceneParameters parameters;
        parameters.mode = i == 0 ? LoadSceneOperation::kAdditive : LoadSceneOperation::kSingle;
        // The scenes come from an archive and not from the build list, hence the build index of -1
        // and the explicit file paths.
        LoadSceneOperation* operation =
            scenes.LoadSceneAsync(kScenes[i], sceneFile.c_str(), sharedAssets.c_str(), nullptr, -1, parameters);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        ASSERT_TRUE(operation->IsDone());
        Scene& scene = operation->GetScene();
        loaded.push_back(&scene);
        // Keeps the scene alive past the release of its operation, and past the second load in the
        // case of the first scene, whose state is read afterwards. The loop at the end of the test
        // gives these references back.
        scene.Retain();
        operation->Release();
        EXPECT_EQ(scene.GetLoadState(), Scene::kLoaded);
        EXPECT_EQ(scene.GetName(), i == 0 ? "Forest" : "Cave");
        // The file holds eight objects; the root and its transform are reached through the scene's
        // roots and are not among the owned ones.
        EXPECT_EQ(scene.GetOwnedObjects().size(), 6u);
        ASSERT_EQ(scene.GetRoots().size(), 1u);
        EXPECT_STREQ(scene.GetRoots()[0]->GetGameObjectPtr()->GetName(), "root");
        rootIDs.push_back(scene.GetRoots()[0]->GetGameObjectPtr()->GetInstanceID());
        if (i == 0)
        {
            EXPECT_EQ(scenes.GetActiveScene(), empty); // an additive load leaves it
        }
        // Every object awakened once, rank by rank: the ranked objects (every
        // other one in the file) before the plain ones. The single load's
        // objects are unused assets by the time it completes, so the type of
        // each is taken from its place in the scene.
        const std::vector<InstanceID>& awakened = PersistentTestObject::s_Awakened;
        ASSERT_EQ(awakened.size(), 6u);
        const dynamic_array<InstanceID>& owned = scene.GetOwnedObjects();
        // Starts below any rank, so the first object passes; from then on a rank may repeat but
        // not fall.
        int lastRank = -1;
        for (InstanceID id : awakened)
        {
            const auto at = std::find(owned.begin(), owned.end(), id);
            ASSERT_NE(at, owned.end());
            // Mirrors the alternation in MakeScene: owned positions 1, 3 and 5 are ranked, 0, 2
            // and 4 plain. This holds because the owned ids keep the file's order.
            const bool ranked = (at - owned.begin()) % 2 == 1;
            const int rank = GetAwakeQueueIndex(ranked ? TypeOf<PersistentTestRankedObject>() : TypeOf<PersistentTestObject>());
            EXPECT_GE(rank, lastRank);
            lastRank = rank;
        }
        // If the plain type had rank 1 as well, the order check above would pass for any order and
        // prove nothing.
        EXPECT_NE(GetAwakeQueueIndex(TypeOf<PersistentTestObject>()), 1);
    }
    // The additive load kept the empty scene; the single one ended both.
    EXPECT_EQ(scenes.GetSceneCount(), 1u);
    EXPECT_EQ(scenes.GetSceneAt(0), loaded[1]);
    EXPECT_EQ(loaded[0]->GetLoadState(), Scene::kUnloading);
    EXPECT_TRUE(loaded[0]->GetRoots().empty());
    EXPECT_EQ(InstanceIDToObjectIfLoaded(rootIDs[0]), nullptr); // the single load destroyed it
    // The last scene's root is destroyed by hand. A missing one is reported without ending the
    // test, so the releases and the reset of the awake order below still run.
    if (Object* root = InstanceIDToObjectIfLoaded(rootIDs[1]))
        DestroyObjectImmediate(root);
    else
        ADD_FAILURE() << "the single load's root is gone";
    EXPECT_EQ(scenes.GetActiveScene(), loaded[1]);
    for (Scene* scene : loaded)
        scene->Release();
    SetTypeAwakeOrder(TypeOf<PersistentTestRankedObject>(), 21, 0);
}
TEST_F(LoadSceneOperationTest, AGlobalManagerStoredInASceneFileIsNotLoaded)
{
    SerializedFileWriter writer;
    Object* manager = CreateObjectFromCode<LoadingTestGlobalManager>();
    // The plain object is the control: it shows that the file was read and that the manager alone
    // was left out.
    Object* plain = CreateObjectFromCode<PersistentTestObject>();
    writer.MapInstanceID(manager->GetInstanceID(), 0, 1);
    writer.MapInstanceID(plain->GetInstanceID(), 0, 2);
    writer.AddObject(1, *manager);
    writer.AddObject(2, *plain);
    Object::DeleteInstance(manager);
    Object::DeleteInstance(plain);
    ASSERT_TRUE(writer.WriteToFile(Path("level0").c_str()));
    GetPersistentManager().SetPathRemap("level0", Path("level0").c_str());
    ProtectEarlierObjects();
    GetSceneManager().CreateEmptyActiveScene();
    LoadSceneOperation* operation = LoadSceneAsyncByNameOrIndex(nullptr, 0, LoadSceneOperation::kAdditive, false);
    ASSERT_NE(operation, nullptr);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    // Two objects were written and one is owned, the plain one.
    EXPECT_EQ(operation->GetScene().GetOwnedObjects().size(), 1u);
    dynamic_array<Object*> managers;
    // The search goes by type because a loaded copy would have a new id. The original was deleted
    // above, so anything found here would have come from the file.
    Object::FindAllObjectsOfType(TypeOf<LoadingTestGlobalManager>(), managers);
    EXPECT_TRUE(managers.empty());
    EXPECT_EQ(PersistentTestObject::s_Awakened.size(), 1u);
    operation->Release();
}

TEST_F(LoadSceneOperationTest, AssetsOfTheSceneFileAreIntegratedInTimeSlicesBeforeTheSceneBatch)
{
    // Three objects with a mesh: the mesh at path id 1, then a ranked and a plain one.
    WriteScene("level0", 3, true);
    ProtectEarlierObjects();
    GetSceneManager().CreateEmptyActiveScene();
    LoadSceneOperation* operation = LoadSceneAsyncByNameOrIndex(nullptr, 0, LoadSceneOperation::kAdditive, false);
    ASSERT_NE(operation, nullptr);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    const dynamic_array<InstanceID>& owned = operation->GetScene().GetOwnedObjects();
    ASSERT_EQ(owned.size(), 3u);
    // The mesh (path id 1) is owned by the scene but awakened on its own,
    // before the batch of the scene's other objects.
    const std::vector<InstanceID>& awakened = PersistentTestObject::s_Awakened;
    ASSERT_EQ(awakened.size(), 3u);
    EXPECT_EQ(awakened[0], owned[0]);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(owned[0])->GetType(), TypeOf<LoadingTestMesh>());
    // Looks past the first entry, so it asks just that the object awoke after the mesh; the order
    // within the batch is left open.
    EXPECT_NE(std::find(awakened.begin() + 1, awakened.end(), owned[1]), awakened.end());
    operation->Release();
}

TEST_F(LoadSceneOperationTest, TheFirstSceneLoadsSynchronouslyThroughTheHooks)
{
    WriteScene("level0", 2);
    ProtectEarlierObjects();
    // Static, so that the lambdas below can reach it without a capture. It would keep its contents
    // if the test ran again in the same process, hence the clear.
    static std::vector<std::string> events;
    events.clear();
    SceneLoadServices hooks;
    hooks.beforeSceneLoad = [] { events.push_back("before load"); };
    hooks.textInputLostFocus = [] { events.push_back("text input"); };
    hooks.audioSceneChanging = [] { events.push_back("audio"); };
    hooks.resetInputTouches = [] { events.push_back("touches"); };
    hooks.postLoadSceneReset = [] { events.push_back("post-load reset"); };
    hooks.managedSceneLoaded = [](SceneHandle, int mode) { events.push_back("managed loaded " + std::to_string(mode)); };
    hooks.afterFirstSceneLoaded = [] { events.push_back("after first scene"); };
    hooks.sceneLoadCompleted = [] { events.push_back("load completed"); };
    // The optional lets the override end by reset right after the load, so scene changes in the
    // checks and the clean-up add no events.
    std::optional<Seam<SceneLoadServices>::ScopedOverride> sceneLoadServicesSeam(std::in_place, hooks);
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();
    LoadSceneParameters parameters;
    parameters.mode = LoadSceneOperation::kFirstScene;
    // The synchronous call returns the finished scene itself, so there is no operation to wait for
    // or release.
    Scene* scene = scenes.LoadScene("Assets/First.velto", "level0", "", nullptr, 0, parameters);
    sceneLoadServicesSeam.reset();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetLoadState(), Scene::kLoaded);
    EXPECT_EQ(scenes.GetActiveScene(), scene);
    EXPECT_EQ(scenes.GetSceneCount(), 1u);
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_EQ(PersistentTestObject::s_Awakened.size(), 2u);
    // Comparing whole lists checks the order and also that no hook ran twice. The 2 is the mode
    // that the managed hook was given for this kFirstScene load.
    EXPECT_EQ(events, (std::vector<std::string>{"before load", "text input", "audio", "touches", "post-load reset", "managed loaded 2",
                                                "after first scene", "load completed"}));
}
// At namespace scope because the callback is a plain function and has no other way to reach the
// test's data.
std::vector<int> s_LevelLoadedMessages;
void RecordLevelLoaded(void*, Object&, int32_t, MessageData& data)
{
    s_LevelLoadedMessages.push_back(data.intValue);
}

TEST_F(LoadSceneOperationTest, OnlyASingleModeLoadSendsOnLevelWasLoaded)
{
    // The message handler is global, so the callback is registered once per process, even if the
    // test is repeated. The support table is rebuilt after it, so that the new entry is taken in.
    static const bool registered = []
    {
        GetMessageHandler().RegisterMessageCallback(TypeOf<TestPlainComponent>(), kOnLevelWasLoaded, &RecordLevelLoaded, TypeOf<int>());
        GetMessageHandler().BuildSupportTable();
        return true;
    }();
    (void)registered;
    WriteScene("level1", 1);
    ProtectEarlierObjects();
    RuntimeSceneManager& scenes = GetSceneManager();
    Scene* first = scenes.CreateEmptyActiveScene();
    // A listener that survives every load.
    GameObject& listener = MakeTestGameObject("listener");
    // The component is what receives the message: the callback is registered for its type, and a
    // bare game object would record nothing.
    listener.AddComponentInternal(CreateObjectFromCode<TestPlainComponent>());
    scenes.AddRootToScene(*first, listener.GetTransform());
    ASSERT_TRUE(scenes.DontDestroyOnLoad(listener));
    struct Case
    {
        LoadSceneOperation::Mode mode;
        std::vector<int> expected;
    };
    // All three cases load build index 1, so the expected 1 is the index of the scene that was
    // loaded. An empty list means that no message arrived.
    const Case cases[] = {
        {LoadSceneOperation::kAdditive, {}},
        {LoadSceneOperation::kSingle, {1}},
        {LoadSceneOperation::kFirstScene, {}},
    };
    for (const Case& test : cases)
    {
        // Cleared for each case, otherwise the message of the single load would also be counted
        // for the case after it.
        s_LevelLoadedMessages.clear();
        LoadSceneOperation* operation = LoadSceneAsyncByNameOrIndex(nullptr, 1, test.mode, false);
        ASSERT_NE(operation, nullptr);
        GetPreloadManager().WaitForAllAsyncOperationsToComplete();
        EXPECT_TRUE(operation->IsDone());
        // The mode is added to the failure text to tell which case went wrong.
        EXPECT_EQ(s_LevelLoadedMessages, test.expected) << test.mode;
        operation->Release();
    }
    // The listener outlived the loads, so the test has to destroy it.
    DestroyObjectImmediate(&listener);
}
} // namespace
