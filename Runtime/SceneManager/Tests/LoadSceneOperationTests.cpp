#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

namespace
{
const char* const kLoadTestScenes[] = {"Assets/First.velto", "Assets/Second.velto"};

BuildSceneList MakeLoadTestScenes()
{
    BuildSceneList list;
    list.getSceneCount = [] { return 2; };
    list.getScenePath = [](int32_t index) { return kLoadTestScenes[index]; };
    list.getSceneIndex = [](const char*) { return -1; };
    return list;
}
const BuildSceneList s_LoadTestScenes = MakeLoadTestScenes();

class LoadSceneOperationTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        EnsurePersistentTestClasses();
        RegisterAwakeQueueIndices();
        InitializeAsyncReadManager();
        InitPersistentManager();
        InitSceneManager();
        SetBuildSceneList(&s_LoadTestScenes);
        PersistentTestObject::s_Awakened.clear();
        ObjectRegistryLock lock;
        for (const auto& item : GetInstanceIDMapLocked())
            m_Kept.push_back({item.value, item.value->GetHideFlags()});
    }
    void TearDown() override
    {
        CleanupPreloadManager();
        for (auto& entry : m_Kept)
            entry.first->SetHideFlags(entry.second);
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<PersistentTestObject>(), objects);
        for (Object* object : objects)
            Object::UnloadInstance(object);
        SetBuildSceneList(nullptr);
        CleanupSceneManager();
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }
    // A scene file of ranked and plain objects, mapped from its build name.
    void WriteScene(const char* buildName, int count)
    {
        SerializedFileWriter writer;
        std::vector<PersistentTestObject*> objects;
        for (int i = 0; i < count; ++i)
        {
            objects.push_back(i % 2 == 0 ? CreateObjectFromCode<PersistentTestObject>() : CreateObjectFromCode<PersistentTestRankedObject>());
            writer.MapInstanceID(objects.back()->GetInstanceID(), 0, i + 1);
        }
        for (int i = 0; i < count; ++i)
            writer.AddObject(i + 1, *objects[i]);
        for (PersistentTestObject* object : objects)
            Object::DeleteInstance(object);
        const std::string path = Path(buildName);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        GetPersistentManager().SetPathRemap(buildName, path.c_str());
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
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        GetPersistentManager().SetPathRemap(name, path.c_str());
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
        writer.MapInstanceID(first->GetInstanceID(), 0, 1);
        writer.AddObject(1, *first);
        Object::DeleteInstance(first);
        const std::string path = Path(name);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        GetPersistentManager().SetPathRemap(name, path.c_str());
    }
    void ProtectEarlierObjects()
    {
        for (auto& entry : m_Kept)
            entry.first->SetHideFlags(entry.second | kHideFlagsValue32);
    }

    std::vector<std::pair<Object*, HideFlags>> m_Kept;
};

TEST_F(LoadSceneOperationTest, AdditiveThenSingleLoadsThroughTheSceneManager)
{
    WriteScene("level0", 4);
    WriteScene("level1", 3);
    ProtectEarlierObjects();
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.CreateEmptyActiveScene();

    LoadSceneOperation* additive = LoadSceneAsyncByNameOrIndex(nullptr, 0, LoadSceneOperation::kAdditive, false);
    ASSERT_NE(additive, nullptr);
    EXPECT_EQ(scenes.GetSceneCount(), 2u);
    EXPECT_EQ(additive->GetScene().GetLoadState(), Scene::kLoading);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(additive->IsDone());
    Scene& first = additive->GetScene();
    EXPECT_EQ(first.GetLoadState(), Scene::kLoaded);
    EXPECT_EQ(first.GetName(), "First");
    // Owned objects: one contiguous block of even ids, all awakened.
    ASSERT_EQ(first.GetOwnedObjects().size(), 4u);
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
    scenes.AddRootToScene(*old, doomed.GetTransform());
    GameObject& survivor = MakeTestGameObject("survivor");
    scenes.AddRootToScene(*old, survivor.GetTransform());
    ASSERT_TRUE(scenes.DontDestroyOnLoad(survivor));
    const InstanceID doomedID = doomed.GetInstanceID();
    const InstanceID survivorID = survivor.GetInstanceID();
    const HideFlags survivorFlags = survivor.GetHideFlags();

    LoadSceneOperation* single = LoadSceneAsyncByNameOrIndex(nullptr, 0, LoadSceneOperation::kSingle, false);
    ASSERT_NE(single, nullptr);
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_EQ(InstanceIDToObjectIfLoaded(doomedID), nullptr);
    ASSERT_NE(InstanceIDToObjectIfLoaded(survivorID), nullptr);
    EXPECT_EQ(survivor.GetHideFlags(), survivorFlags);
    EXPECT_EQ(survivor.GetTransform().GetScene(), &scenes.GetDontDestroyOnLoadScene());
    EXPECT_EQ(scenes.GetSceneCount(), 1u);
    EXPECT_EQ(scenes.GetActiveScene(), &single->GetScene());
    single->Release();
    DestroyObjectImmediate(&survivor);
}
TEST_F(LoadSceneOperationTest, TheSharedAssetsPreloadListIsLoadedBeforeTheScene)
{
    for (bool withPreloadData : {true, false})
    {
        SCOPED_TRACE(withPreloadData);
        PersistentTestObject::s_Awakened.clear();
        const std::vector<InstanceID> assets = WriteAssets(withPreloadData ? "preloaded.assets" : "other.assets", 3);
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
        const auto position = [&](InstanceID id) { return std::find(awakened.begin(), awakened.end(), id) - awakened.begin(); };
        const dynamic_array<InstanceID>& owned = operation->GetScene().GetOwnedObjects();
        ASSERT_EQ(owned.size(), 2u);
        for (InstanceID sceneObject : owned)
            EXPECT_LT(position(sceneObject), static_cast<std::ptrdiff_t>(awakened.size()));
        for (size_t i = 0; i < assets.size(); ++i)
        {
            const bool listed = withPreloadData && i < 2;
            EXPECT_EQ(InstanceIDToObjectIfLoaded(assets[i]) != nullptr, listed) << i;
            if (listed)
            {
                EXPECT_LT(position(assets[i]), position(owned[0])) << i;
            }
        }
        operation->Release();
    }
}
} // namespace
