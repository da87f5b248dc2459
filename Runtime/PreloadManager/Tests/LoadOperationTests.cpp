/*
 * Tests loading through the PreloadManager against real serialized files: a list load, the
 * collection of unused assets and the order in which ids are sorted for loading. WriteAssets
 * creates objects, writes them to a file and deletes them, so a later lookup by instance id finds
 * nothing until the file is loaded. Operations are queued, and WaitForAllAsyncOperationsToComplete
 * then finishes them on the calling thread. The fixture starts the async read manager before the
 * persistent manager and shuts them down in reverse.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/Tests/LoadingTestClasses.h"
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
        // Objects are gathered into a list first, because unloading changes the registry being
        // searched. They must go before the persistent manager they were loaded through is cleaned
        // up.
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<PersistentTestObject>(), objects);
        for (Object* object : objects)
            Object::UnloadInstance(object);
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }

    // Negative path ids are written as scripts, at the positive path id.
    std::string WriteAssets(const std::string& name, std::vector<int64_t> pathIDs)
    {
        SerializedFileWriter writer;
        std::vector<PersistentTestObject*> objects;
        // Taken by reference to make negative ids positive in place; the second loop then writes
        // under the same ids that were mapped here. The vector is the function's own copy, so the
        // caller's list is untouched.
        for (int64_t& pathID : pathIDs)
        {
            objects.push_back(pathID < 0 ? CreateObjectFromCode<LoadingTestScript>() : CreateObjectFromCode<PersistentTestObject>());
            pathID = pathID < 0 ? -pathID : pathID;
            // The speed repeats the path id, so a test can tell which stored object it got back.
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
    // Queuing alone must not make the object visible; it appears once the main thread has
    // integrated it during the wait below.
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
    // The list was given as 3 then 1, so ids[0] is the object at path id 3, whose stored speed is
    // 3.
    EXPECT_FLOAT_EQ(static_cast<PersistentTestObject*>(InstanceIDToObjectIfLoaded(ids[0]))->m_Speed, 3.0f);
    EXPECT_EQ(GetPersistentManager().GetQueuedObjectCount(), 0u);
    // The test still holds the reference from creation, which is what let it query the operation
    // after the manager had finished with it.
    operation->Release();
}

TEST_F(LoadOperationTest, UnloadUnusedAssetsOperationCollectsOnTheMainThread)
{
    const std::string path = WriteAssets("unused", {1});
    const InstanceID id = GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), 1);
    // Get loads the object, but no reference to it is kept, so the collection is free to unload
    // it.
    ASSERT_NE(PPtr<PersistentTestObject>::FromInstanceID(id).Get(), nullptr);
    // Objects made before this test stay.
    std::vector<std::pair<Object*, HideFlags>> kept;
    {
        ObjectRegistryLock lock;
        for (const auto& item : GetInstanceIDMapLocked())
            if (item.value->GetInstanceID() != id)
                kept.push_back({item.value, item.value->GetHideFlags()});
    }
    // The collection covers every loaded object, not just this test's. The extra flag makes the
    // others survive it, and the saved flags are put back at the end.
    for (auto& entry : kept)
        entry.first->SetHideFlags(entry.second | kHideFlagsValue32);

    PreloadManager& manager = GetPreloadManager();
    // Creating the operation also queues it on the shared manager, which is why there is no
    // AddToQueue call and why the test waits on GetPreloadManager instead of a manager of its own.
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
    // The shared manager is cleaned up here, before TearDown shuts down the persistent and async
    // read managers.
    CleanupPreloadManager();
}
} // namespace

namespace
{
TEST_F(LoadOperationTest, SortingForLoadingPutsScriptsFirstThenFileAndPathOrder)
{
    const std::string first = WriteAssets("first", {5, 2, -9});
    const std::string second = WriteAssets("second", {-1, 3});
    PersistentManager& manager = GetPersistentManager();
    manager.InsertPathName(first.c_str(), true); // the lower file index
    manager.InsertPathName(second.c_str(), true);
    auto id = [&](const std::string& path, int64_t pathID) { return manager.InstanceIDForPathAndLocalID(path.c_str(), pathID); };
    // Deliberately mixed, with files and types interleaved, so that no expected order can come
    // from leaving the list as it was.
    const std::vector<InstanceID> given = {id(second, 3), id(first, 5), id(first, 9), id(first, 2), id(second, 1)};
    struct Case
    {
        bool scriptsOnly;
        std::vector<InstanceID> expected;
    };
    // Scripts lead: 9 of the first file precedes 1 of the second, as the file index counts before
    // the path id. The rest follow by the same rule: 2 and 5 of the first file, then 3 of the
    // second. With scriptsOnly the others are removed from the list.
    const Case cases[] = {
        {false, {id(first, 9), id(second, 1), id(first, 2), id(first, 5), id(second, 3)}},
        {true, {id(first, 9), id(second, 1)}},
    };
    for (const Case& test : cases)
    {
        dynamic_array<InstanceID> ids;
        ids.assign(given.data(), given.data() + given.size());
        SortInstanceIDsForLoading(ids, test.scriptsOnly);
        EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), test.expected) << test.scriptsOnly;
    }
    // Nothing was loaded to find the types.
    for (InstanceID each : given)
        EXPECT_EQ(InstanceIDToObjectIfLoaded(each), nullptr);
}
} // namespace
