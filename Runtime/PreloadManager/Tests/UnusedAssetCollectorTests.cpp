/*
 * Runs whole collections over objects made by each test and then looks up their instance IDs to
 * see which survived. The fixture shields everything that existed earlier, so a collection can
 * delete only what the test itself made. Collect also captures the console text, which lets a test
 * check the printed summary. IDs are taken before a collection, because a pointer to a deleted
 * object must not be used afterwards. The last test leaves marking out and drives the batch
 * deletion and its thread directly.
 */
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/PreloadManager/UnusedAssetCollector.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

namespace
{
// At file scope, because the console hook is a plain function and is registered without user data.
std::string s_CollectorConsole;

bool CaptureCollectorConsole(void*, const char* format, va_list args)
{
    char buffer[512];
    // Cuts a message at 511 characters and always ends it with a null.
    vsnprintf(buffer, sizeof(buffer), format, args);
    // Appends, because a collection prints in more than one call.
    s_CollectorConsole += buffer;
    return true;
}

// Objects made before a test (the object model's managers) are kept out of
// its collections with hide flag 32, restored afterwards.
class UnusedAssetCollectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePersistentTestClasses();
        ObjectRegistryLock lock;
        // Keeps IDs and not pointers, so an object that is gone by the end of the test is simply
        // not found.
        for (const auto& item : GetInstanceIDMapLocked())
            m_Kept.push_back({item.value->GetInstanceID(), item.value->GetHideFlags()});
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr, nullptr);
        for (const auto& kept : m_Kept)
            if (Object* object = InstanceIDToObjectIfLoaded(kept.first))
                object->SetHideFlags(kept.second);
    }
    void ProtectEarlierObjects()
    {
        // Starts from the recorded flags, so calling this before each collection of a test adds
        // nothing further.
        for (const auto& kept : m_Kept)
            if (Object* object = InstanceIDToObjectIfLoaded(kept.first))
                object->SetHideFlags(kept.second | kHideFlagsValue32);
    }
    std::string Collect(bool keepRuntimeObjects)
    {
        ProtectEarlierObjects();
        s_CollectorConsole.clear();
        SetConsoleHook(&CaptureCollectorConsole, nullptr);
        CollectUnusedObjects(false, keepRuntimeObjects);
        SetConsoleHook(nullptr, nullptr);
        return s_CollectorConsole;
    }
    // Nothing refers to the new object and it has no hide flags, so a full collection deletes it
    // unless the test links or marks it.
    static PersistentTestObject& MakeAsset(bool persistent)
    {
        PersistentTestObject* object = CreateObjectFromCode<PersistentTestObject>();
        object->SetIsPersistent(persistent);
        return *object;
    }
    static bool Alive(InstanceID id) { return InstanceIDToObjectIfLoaded(id) != nullptr; }

    std::vector<std::pair<InstanceID, HideFlags>> m_Kept;
};

TEST_F(UnusedAssetCollectorTest, HideFlag32KeepsTheObjectAndWhatItReferences)
{
    PersistentTestObject& root = MakeAsset(true);
    PersistentTestObject& referenced = MakeAsset(true);
    PersistentTestObject& unused = MakeAsset(true);
    PersistentTestObject& runtimeUnused = MakeAsset(false);
    root.SetHideFlags(kHideFlagsValue32);
    // This reference is the only thing that keeps the second object alive.
    root.m_Other = PPtr<Object>::FromInstanceID(referenced.GetInstanceID());
    const InstanceID ids[] = {root.GetInstanceID(), referenced.GetInstanceID(), unused.GetInstanceID(), runtimeUnused.GetInstanceID()};
    const std::string console = Collect(false);
    EXPECT_TRUE(Alive(ids[0]));
    EXPECT_TRUE(Alive(ids[1]));
    EXPECT_FALSE(Alive(ids[2]));
    EXPECT_FALSE(Alive(ids[3]));
    char summary[160];
    // The two are the unused persistent object and the unused runtime one. The count is read after
    // the collection, as the collector does for its own message.
    snprintf(summary, sizeof(summary), "\nUnloading 2 unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
             static_cast<int>(GetRegisteredObjectCount()));
    // A search that may match only at position 0 tests for a prefix.
    EXPECT_EQ(console.rfind(summary, 0), 0u) << console;
    // The times differ from run to run, so only the labels are checked.
    EXPECT_NE(console.find("Total: "), std::string::npos);
    EXPECT_NE(console.find(" ms (FindLiveObjects: "), std::string::npos);
    EXPECT_NE(console.find(" ms  DeleteObjects: "), std::string::npos);
    // The survivors are deleted by hand, or they would stay loaded for later tests.
    Object::DeleteInstance(&root);
    Object::DeleteInstance(&referenced);
}

TEST_F(UnusedAssetCollectorTest, RuntimeGameObjectsAreNeverCollectedButRuntimeAssetsCanBeKept)
{
    GameObject& gameObject = MakeTestGameObject("runtime");
    PersistentTestObject& runtimeAsset = MakeAsset(false);
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    const InstanceID transformID = gameObject.GetTransform().GetInstanceID();
    const InstanceID assetID = runtimeAsset.GetInstanceID();
    // Keeping runtime objects turns the asset into a root. The second collection drops that, and
    // only the asset goes.
    Collect(true);
    EXPECT_TRUE(Alive(assetID));
    Collect(false);
    EXPECT_TRUE(Alive(gameObjectID));
    EXPECT_TRUE(Alive(transformID));
    EXPECT_FALSE(Alive(assetID));
    DestroyObjectImmediate(&gameObject);
}

TEST_F(UnusedAssetCollectorTest, LoadDuringMarkingIsReported)
{
    static InstanceID s_Created;
    s_Created = kInstanceIDNone;
    // Roots callbacks run after the objects were listed, so this creation changes the registered
    // count, and that is what the collector reports.
    auto createDuringMarking = [](UnusedAssetCollectorContext&) {
        PersistentTestObject* object = CreateObjectFromCode<PersistentTestObject>();
        object->SetHideFlags(kHideFlagsValue32);
        s_Created = object->GetInstanceID();
    };
    GetGlobalCallbacks().unusedAssetCollectionRoots.Register(createDuringMarking);
    LogCapture log;
    Collect(false);
    // Unregistered before the checks, so that no later collection creates another object.
    GetGlobalCallbacks().unusedAssetCollectionRoots.Unregister(createDuringMarking);
    EXPECT_TRUE(log.Contains("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes."));
    // Not listed, so it survives.
    EXPECT_TRUE(Alive(s_Created));
    Object::DeleteInstance(InstanceIDToObjectIfLoaded(s_Created));
}

// A project-wide manager is a root; a no-traversal one (the resource
// manager) keeps nothing else alive. What a roots callback marks is followed
// even without any other root.
TEST_F(UnusedAssetCollectorTest, ProjectManagersAndCallbackRootsAreFollowed)
{
    PersistentTestObject& manager = MakeAsset(true);
    PersistentTestObject& managed = MakeAsset(true);
    PersistentTestObject& marked = MakeAsset(true);
    PersistentTestObject& markedReference = MakeAsset(true);
    // Two separate chains: one hangs on the manager slot, the other on the ID that the callback
    // marks.
    manager.m_Other = PPtr<Object>::FromInstanceID(managed.GetInstanceID());
    marked.m_Other = PPtr<Object>::FromInstanceID(markedReference.GetInstanceID());
    Object* earlier = GetManagerFromSlot(19);
    SetManagerInSlot(19, &manager);
    static InstanceID s_Marked;
    s_Marked = marked.GetInstanceID();
    auto markOne = [](UnusedAssetCollectorContext& context) { GarbageCollectorMarkReachable(s_Marked, context); };
    GetGlobalCallbacks().unusedAssetCollectionRoots.Register(markOne);
    const InstanceID ids[] = {manager.GetInstanceID(), managed.GetInstanceID(), marked.GetInstanceID(), markedReference.GetInstanceID()};
    Collect(false);
    GetGlobalCallbacks().unusedAssetCollectionRoots.Unregister(markOne);
    // The slot gets its earlier manager back before the test's one is deleted, so it never points
    // to a deleted object.
    SetManagerInSlot(19, earlier);
    for (InstanceID id : ids)
        EXPECT_TRUE(Alive(id)) << id;
    for (InstanceID id : ids)
        Object::DeleteInstance(InstanceIDToObjectIfLoaded(id));
}

TEST_F(UnusedAssetCollectorTest, BatchesHoldAtMost256AndTheThreadDestroysThem)
{
    StartBatchDeleteThread();
    EXPECT_TRUE(IsBatchDeleteThreadRunning());
    BatchDelete probe = ReserveBatchDelete(1000);
    EXPECT_EQ(probe.capacity, 256u);
    // With nothing filled, the commit sets all 256 slots to null, and the thread has to accept
    // them.
    probe.filled = 0;
    CommitBatchDelete(probe); // all slots null: nothing to delete

    EnsureObjectModelForTests();
    const int destructedBefore = TestAsset::s_Destructed;
    std::vector<InstanceID> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(CreateObjectFromCode<TestAsset>()->GetInstanceID());
    // An ID without an object becomes a null slot. The 601 entries go out as batches of 256, 256
    // and 89.
    ids.push_back(kInstanceIDNone);
    DeleteObjectsInBatches(ids.data(), ids.size());
    // Checked while the thread may still be destroying: the IDs must stop resolving once the
    // batches are committed.
    for (size_t i = 0; i + 1 < ids.size(); ++i)
        EXPECT_FALSE(Alive(ids[i]));
    // Stopping waits for the thread to work off its batches, so the destructor count below is
    // final.
    StopBatchDeleteThread();
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
    EXPECT_EQ(TestAsset::s_Destructed - destructedBefore, 600);
}
} // namespace
