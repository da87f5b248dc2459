#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

namespace
{
class LoadOperationTest : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        EnsurePersistentTestClasses();
        RegisterAwakeQueueIndices();
        InitializeAsyncReadManager();
        InitPersistentManager();
        PersistentTestObject::s_Awakened.clear();
    }
    void TearDown() override
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<PersistentTestObject>(), objects);
        for (Object* object : objects)
            Object::UnloadInstance(object);
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }

    std::string WriteAssets(const std::string& name, const std::vector<int64_t>& pathIDs)
    {
        SerializedFileWriter writer;
        std::vector<PersistentTestObject*> objects;
        for (int64_t pathID : pathIDs)
        {
            objects.push_back(CreateObjectFromCode<PersistentTestObject>());
            objects.back()->m_Speed = static_cast<float>(pathID);
            writer.MapInstanceID(objects.back()->GetInstanceID(), 0, pathID);
        }
        for (size_t i = 0; i < pathIDs.size(); ++i)
            writer.AddObject(pathIDs[i], *objects[i]);
        for (PersistentTestObject* object : objects)
            Object::DeleteInstance(object);
        const std::string path = Path(name);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        return path;
    }
};

TEST_F(LoadOperationTest, LoadsTheListOnThePreloadThreadAndIntegratesOnTheMainThread)
{
    const std::string path = WriteAssets("assets", {1, 2, 3});
    PreloadManager manager;
    LoadOperation* operation = NewAsyncOperation<LoadOperation>(kMemDefault);
    std::vector<InstanceID> ids;
    for (int64_t pathID : {3, 1})
        ids.push_back(GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), pathID));
    operation->GetInstanceIDsToLoad().assign(ids.data(), ids.data() + ids.size());
    manager.AddToQueue(operation);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(ids[0]), nullptr);
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_FALSE(operation->HasIntegrationQueues());
    for (InstanceID id : ids)
    {
        Object* object = InstanceIDToObjectIfLoaded(id);
        ASSERT_NE(object, nullptr);
        EXPECT_NE(std::find(PersistentTestObject::s_Awakened.begin(), PersistentTestObject::s_Awakened.end(), id),
                  PersistentTestObject::s_Awakened.end());
    }
    EXPECT_FLOAT_EQ(static_cast<PersistentTestObject*>(InstanceIDToObjectIfLoaded(ids[0]))->m_Speed, 3.0f);
    EXPECT_EQ(GetPersistentManager().GetQueuedObjectCount(), 0u);
    operation->Release();
}

TEST_F(LoadOperationTest, UnloadUnusedAssetsOperationCollectsOnTheMainThread)
{
    const std::string path = WriteAssets("unused", {1});
    const InstanceID id = GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), 1);
    ASSERT_NE(PPtr<PersistentTestObject>::FromInstanceID(id).Get(), nullptr);
    // Objects made before this test stay.
    std::vector<std::pair<Object*, HideFlags>> kept;
    {
        ObjectRegistryLock lock;
        for (const auto& item : GetInstanceIDMapLocked())
            if (item.value->GetInstanceID() != id)
                kept.push_back({item.value, item.value->GetHideFlags()});
    }
    for (auto& entry : kept)
        entry.first->SetHideFlags(entry.second | kHideFlagsValue32);

    PreloadManager& manager = GetPreloadManager();
    UnloadUnusedAssetsOperation* operation = CreateUnloadUnusedAssetsOperation(true, false);
    EXPECT_TRUE(operation->GetScanManagedHeap());
    EXPECT_FALSE(operation->GetKeepRuntimeObjects());
    EXPECT_FALSE(operation->CanPerformWhileIntegrating());
    manager.WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
    // Unloaded, not destroyed: it loads again from its file.
    EXPECT_NE(PPtr<PersistentTestObject>::FromInstanceID(id).Get(), nullptr);
    operation->Release();
    for (auto& entry : kept)
        entry.first->SetHideFlags(entry.second);
    CleanupPreloadManager();
}
} // namespace
