/*
 * Exercises the persistent manager from file to live object: it maps paths and path IDs to
 * instance IDs, reads objects into a queue, integrates them into the registry and wakes them, and
 * can reload objects or close files. Many tests write a small file with WriteFile and then ask for
 * its objects by ID, which reaches the manager because SetUp installs it as the loader. The test
 * class reports reads and wake-ups through static fields, and takes orders through others, such as
 * what to dereference or delete. Two tests cover the insertion-ordered map on its own and need no
 * manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <string>
#include <vector>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
class PersistentManagerTest : public FileTestFolder
{
protected:
    Seam<IPersistentObjectLoader>::ScopedOverride m_PersistentObjectLoaderSeam;
    void SetUp() override
    {
        FileTestFolder::SetUp();
        EnsurePersistentTestClasses();
        RegisterAwakeQueueIndices();
        InitializeAsyncReadManager();
        m_Manager = new PathNamePersistentManager();
        m_PersistentObjectLoaderSeam.Install(m_Manager);
        // Both are static and would otherwise carry over from the test that ran before.
        PersistentTestObject::s_Awakened.clear();
        PersistentTestObject::s_ThreadedAwakes = 0;
    }
    void TearDown() override
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<PersistentTestObject>(), objects);
        for (Object* object : objects)
            Object::UnloadInstance(object);
        // Integrating registers the objects a test left in the queue, which is why a second search
        // and unload follows.
        m_Manager->IntegrateAllQueuedObjects();
        objects.clear();
        Object::FindAllObjectsOfType(TypeOf<PersistentTestObject>(), objects);
        for (Object* object : objects)
            Object::UnloadInstance(object);
        // The manager goes before the async reading that was started ahead of it in SetUp.
        delete m_Manager;
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }

    // Objects at the path ids, each with m_Speed = its path id and m_Other
    // naming the object at otherOf[i] of the same file (0: none).
    std::string WriteFile(const std::string& name, const std::vector<int64_t>& pathIDs, const std::vector<int64_t>& otherOf = {})
    {
        SerializedFileWriter writer;
        std::vector<PersistentTestObject*> objects;
        // All objects are created and mapped before any is added, so that a reference to a later
        // object is already known to the writer.
        for (int64_t pathID : pathIDs)
        {
            objects.push_back(CreateObjectFromCode<PersistentTestObject>());
            writer.MapInstanceID(objects.back()->GetInstanceID(), 0, pathID);
        }
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            objects[i]->m_Speed = static_cast<float>(pathIDs[i]);
            // Object 1 holds the single value 10, object 2 holds 20, and so on.
            objects[i]->m_Values.push_back(static_cast<int32_t>(pathIDs[i]) * 10);
            for (size_t j = 0; j < pathIDs.size(); ++j)
            {
                // otherOf names path IDs, not indexes: with the path IDs {1, 2, 5} and otherOf {5,
                // 0, 0}, the first object refers to the third. A list that is too short leaves the
                // remaining objects without a reference.
                if (i < otherOf.size() && otherOf[i] == pathIDs[j])
                    objects[i]->m_Other = objects[j];
            }
        }
        for (size_t i = 0; i < pathIDs.size(); ++i)
            writer.AddObject(pathIDs[i], *objects[i]);
        // The sources are of the same class as the loaded objects, so any left alive would be
        // found by the searches that count those.
        for (PersistentTestObject* object : objects)
            Object::DeleteInstance(object);
        const std::string path = Path(name);
        // An ASSERT can't be used here, since it would return without a value from a function that
        // has to return one.
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        return path;
    }

    // Loads the object if it is not loaded yet, as any dereference does, and gives null when that
    // is not possible.
    PersistentTestObject* Load(InstanceID id) { return PPtr<PersistentTestObject>::FromInstanceID(id).Get(); }

    PathNamePersistentManager* m_Manager = nullptr;
};

// A console hook that appends the formatted text to a string. userData must be the std::string
// passed to SetConsoleHook, which has to outlive the hook.
bool CaptureConsole(void* userData, const char* format, va_list args)
{
    static_cast<std::string*>(userData)->append(VFormat(format, args).c_str());
    return true;
}
} // namespace

TEST_F(PersistentManagerTest, InstanceIDsArePositiveEvenAndStablePerIdentifier)
{
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("Data/level0", 7), 2);
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("Data/level0", 8), 4);
    // Paths match regardless of case, so this is the first identifier again and gets its 2 back
    // instead of a new 6.
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("data/LEVEL0", 7), 2);
    EXPECT_EQ(m_Manager->InsertPathName("DATA/Level0", false), 0);
    EXPECT_EQ(m_Manager->InsertPathName("other", false), -1);
    // Asked a second time because the first call must not have added the path: with false it is
    // only looked up.
    EXPECT_EQ(m_Manager->InsertPathName("other", false), -1);
    // The spelling that was given first is the one that is kept.
    EXPECT_EQ(m_Manager->GetPathName(0), "Data/level0");
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(m_Manager->InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(identifier.pathID, 8);
    // 6 is the next ID in line, but no identifier has been given it yet.
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(6, identifier));
    EXPECT_EQ(PPtrBase::Resolve(0), nullptr);
    EXPECT_EQ(PPtrBase::Resolve(-2), nullptr);
}

TEST_F(PersistentManagerTest, DereferenceLoadsOnDemandAndAwakensWhatItRead)
{
    const std::string path = WriteFile("a.assets", {1, 2}, {2, 0});
    const InstanceID first = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
    PersistentTestObject* object = Load(first);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Speed, 1.0f);
    ASSERT_EQ(object->m_Values.size(), 1u);
    EXPECT_EQ(object->m_Values[0], 10);
    EXPECT_TRUE(object->IsPersistent());
    EXPECT_EQ(InstanceIDToObjectIfLoaded(first), object);
    EXPECT_EQ(object->lastAwakeMode, kAwakeLoadedByPersistentManager);
    // One threaded awake shows that only object 1 was read; the object it refers to was left
    // alone.
    EXPECT_EQ(PersistentTestObject::s_ThreadedAwakes, 1);
    // The reference names the other object of the file, not yet loaded.
    const InstanceID second = object->m_Other.GetInstanceID();
    // References in a file are turned into IDs by the same mapping, so asking for path ID 2 gives
    // the number m_Other already holds.
    EXPECT_EQ(second, m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 2));
    EXPECT_FALSE(object->m_Other.IsLoaded());
    EXPECT_EQ(PPtr<PersistentTestObject>::FromInstanceID(second)->m_Speed, 2.0f);
    // The file has no object 3. It still gets an ID, but dereferencing that gives null.
    EXPECT_EQ(PPtr<PersistentTestObject>::FromInstanceID(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 3)).Get(), nullptr);
}

TEST_F(PersistentManagerTest, WholeFileLoadWithCreatedReferencesAwakensInOrder)
{
    const std::string path = WriteFile("b.assets", {1, 2, 3}, {3, 0, 0});
    LoadProgress progress;
    // With an explicit list the test sets the total itself. done ends at 1 although object 3 is
    // read on top of the one requested.
    progress.total = 1;
    const int64_t pathIDs[] = {1};
    // The load fills in the ID for each path ID in the list.
    InstanceID ids[] = {0};
    // False means success. The objects are read here but stay queued until
    // IntegrateAllQueuedObjects registers and wakes them.
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded(path.c_str(), pathIDs, ids, 1, kLoadFileCreateReferencedObjects, progress, kLockFlagNone));
    // Object 3 was created because object 1 refers to it, and read too.
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 2u);
    EXPECT_EQ(progress.done, 1.0f);
    dynamic_array<InstanceID> queued;
    m_Manager->CollectQueuedInstanceIDs(queued, kLockFlagNone);
    EXPECT_EQ(queued.size(), 2u);
    dynamic_array<const Type*> types;
    dynamic_array<SerializedObjectIdentifier> identifiers;
    // Type and identifier can be asked for while the object is still in the queue.
    m_Manager->GetSerializedTypes(ids, 1, types, identifiers);
    EXPECT_EQ(types[0], TypeOf<PersistentTestObject>());
    EXPECT_EQ(identifiers[0].pathID, 1);
    m_Manager->IntegrateAllQueuedObjects();
    const InstanceID third = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 3);
    // Both objects have the same rank, so the lower ID goes first, which is that of object 1.
    const std::vector<InstanceID> expected = {ids[0], third};
    EXPECT_EQ(PersistentTestObject::s_Awakened, expected);
    EXPECT_EQ(Load(third)->m_Speed, 3.0f);

    EXPECT_TRUE(m_Manager->LoadFileCompletely(Path("missing.assets").c_str()));
    // Objects 1 and 3 are live by now, so this load still has to bring in object 2, which nothing
    // referred to.
    EXPECT_FALSE(m_Manager->LoadFileCompletely(path.c_str()));
    EXPECT_NE(InstanceIDToObjectIfLoaded(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 2)), nullptr);
}

TEST_F(PersistentManagerTest, AWholeFileLoadReadsEachObjectOnceWhenEarlierObjectsCreateLaterOnesTheyReferTo)
{
    // Objects 1 and 2 refer to 4 and 3, which reading them creates and
    // queues before the file's walk reaches them.
    const std::string path = WriteFile("forward.assets", {1, 2, 3, 4, 5}, {4, 3, 0, 0, 0});
    PersistentTestObject::s_ThreadedAwakes = 0;
    LoadProgress progress;
    // Null lists with a count of -1 ask for the whole file.
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded(path.c_str(), nullptr, nullptr, -1, kLoadFileCreateReferencedObjects, progress,
                                                       kLockFlagNone));
    // Objects 3 and 4 are met twice, by reference and by the walk, but each may be queued only
    // once: 5 in all and not 7.
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 5u);
    m_Manager->IntegrateAllQueuedObjects();
    // There is one threaded awake for each object, so a second read of 3 or 4 would raise the
    // count.
    EXPECT_EQ(PersistentTestObject::s_ThreadedAwakes, 5);
    for (int64_t pathID = 1; pathID <= 5; ++pathID)
    {
        const InstanceID id = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), pathID);
        PersistentTestObject* object = static_cast<PersistentTestObject*>(InstanceIDToObjectIfLoaded(id));
        ASSERT_NE(object, nullptr) << pathID;
        EXPECT_EQ(object->m_Speed, static_cast<float>(pathID)) << pathID;
    }
    const InstanceID first = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
    EXPECT_EQ(static_cast<PersistentTestObject*>(InstanceIDToObjectIfLoaded(first))->m_Other.GetInstanceID(),
              m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 4));
}

TEST_F(PersistentManagerTest, ReservedRangeGivesContiguousIdsWithoutRemapperEntries)
{
    // Uses up the IDs 2 to 10, so the reserved block starts at 12. An object's ID is then 12 plus
    // twice its path ID, which gives 14, 16 and 22 for the path IDs 1, 2 and 5.
    for (int64_t pathID = 1; pathID <= 5; ++pathID)
        m_Manager->InstanceIDForPathAndLocalID("elsewhere", pathID);
    const std::string path = WriteFile("c.assets", {1, 2, 5}, {5, 0, 0});
    LoadProgress progress;
    EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded(path.c_str(), nullptr, nullptr, -1, kLoadFileReserveInstanceIDs, progress, kLockFlagNone));
    // Here the load sets the total itself. It is the number of objects, not the span of their path
    // IDs.
    EXPECT_EQ(progress.total, 3.0f);
    m_Manager->IntegrateAllQueuedObjects();
    PersistentTestObject* first = static_cast<PersistentTestObject*>(InstanceIDToObjectIfLoaded(14));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_Speed, 1.0f);
    // No identifier is kept for the IDs of a reserved block, so the object does not count as
    // persistent and its ID can't be traced back to the file.
    EXPECT_FALSE(first->IsPersistent());
    // The reference to path ID 5 follows the same rule: 12 + 2 * 5 = 22.
    EXPECT_EQ(first->m_Other.GetInstanceID(), 22);
    ASSERT_NE(InstanceIDToObjectIfLoaded(16), nullptr);
    ASSERT_NE(InstanceIDToObjectIfLoaded(22), nullptr);
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(m_Manager->InstanceIDToSerializedObjectIdentifier(14, identifier));
    // The next id continues after the block.
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("elsewhere", 6), 24);
}

TEST_F(PersistentManagerTest, ReservedRangeThatDoesNotFitFailsTheLoadOnly)
{
    // A block has to reach up to the highest path ID, and twice 2^40 is far beyond a 32-bit ID.
    const std::string path = WriteFile("huge.assets", {1, int64_t(1) << 40});
    LogCapture capture;
    LoadProgress progress;
    EXPECT_TRUE(m_Manager->LoadFileCompletelyThreaded(path.c_str(), nullptr, nullptr, -1, kLoadFileReserveInstanceIDs, progress, kLockFlagNone));
    EXPECT_TRUE(capture.Contains("its path ids do not fit in the instance-id range"));
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
    // The failed load has used up no IDs, so the first one handed out is still 2.
    EXPECT_EQ(m_Manager->InstanceIDForPathAndLocalID("next", 1), 2);
}

TEST_F(PersistentManagerTest, DereferenceWhileReadingIsRefused)
{
    const std::string path = WriteFile("d.assets", {1, 2});
    const InstanceID first = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
    // Makes the test class dereference object 2 while object 1 is being read.
    PersistentTestObject::s_DereferenceWhileReading = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 2);
    // Starts as a marker that is neither null nor a real object, so that finding null later proves
    // the attempt was made and refused. It must never be dereferenced.
    PersistentTestObject::s_DereferencedDuringRead = reinterpret_cast<Object*>(1);
    LogCapture capture;
    PersistentTestObject* object = Load(first);
    // Reset before the next ASSERT, which could otherwise leave it set for later tests.
    PersistentTestObject::s_DereferenceWhileReading = kInstanceIDNone;
    // Only the nested request is refused; the object that was being read still loads.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(PersistentTestObject::s_DereferencedDuringRead, nullptr);
    EXPECT_TRUE(capture.Contains("Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors of C# "
                                 "classes may not load objects either. See stacktrace.)"));
}

TEST_F(PersistentManagerTest, UnproducibleClassesAreReported)
{
    SerializedFileWriter writer;
    const uint8_t data[4] = {};
    // Stores four raw bytes under a class ID that no class is registered for. The file can be
    // opened, and the failure comes only when the object is to be made.
    writer.AddObject(1, writer.AddType(777777, nullptr), data, 4);
    const std::string path = Path("e.assets");
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    LogCapture capture;
    EXPECT_EQ(PPtrBase::Resolve(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1)), nullptr);
    EXPECT_TRUE(capture.Contains("Could not produce class with ID 777777.\nThis could be caused by a class being stripped from the build even "
                                 "though it is needed. Try disabling 'Strip Engine Code' in Player Settings."));
    // An object that could not be made must not leave an entry in the queue.
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
}

TEST_F(PersistentManagerTest, UnloadUnusedStreamsKeepsFilesWithDestroyedObjects)
{
    const std::string kept = WriteFile("f.assets", {1, 2});
    const std::string closed = WriteFile("g.assets", {1});
    PersistentTestObject* destroyed = Load(m_Manager->InstanceIDForPathAndLocalID(kept.c_str(), 1));
    ASSERT_NE(destroyed, nullptr);
    const InstanceID destroyedID = destroyed->GetInstanceID();
    const InstanceID other = m_Manager->InstanceIDForPathAndLocalID(closed.c_str(), 1);
    ASSERT_NE(Load(other), nullptr);
    Object::DeleteInstance(destroyed);
    std::string console;
    SetConsoleHook(&CaptureConsole, &console);
    m_Manager->UnloadUnusedStreams();
    // Removed straight after the call, because the hook holds the address of a local string.
    SetConsoleHook(nullptr, nullptr);
    // Both files were open. The one whose object was destroyed stays open, while the other is
    // closed although its object is still alive.
    EXPECT_EQ(console, "Unloading 1 Unused Serialized files (Serialized files now loaded: 1)\n");
    // DeleteInstance is final: dereferencing the ID does not read the object again. UnloadInstance
    // below, in contrast, lets the next request load it anew.
    EXPECT_EQ(PPtrBase::Resolve(destroyedID), nullptr);
    // A closed file opens again on the next request.
    Object::UnloadInstance(InstanceIDToObjectIfLoaded(other));
    EXPECT_NE(Load(other), nullptr);
}

TEST_F(PersistentManagerTest, ReloadFromDiskRestoresTheStoredFields)
{
    const std::string path = WriteFile("h.assets", {4});
    PersistentTestObject* object = Load(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 4));
    ASSERT_NE(object, nullptr);
    object->m_Speed = 99.0f;
    // Here true means success, unlike in the functions that load whole files.
    EXPECT_TRUE(m_Manager->ReloadFromDisk(*object));
    EXPECT_EQ(object->m_Speed, 4.0f);
    // Created in memory and never stored, so there is no identifier to read it from.
    PersistentTestObject* fresh = CreateObjectFromCode<PersistentTestObject>();
    LogCapture capture;
    EXPECT_FALSE(m_Manager->ReloadFromDisk(*fresh));
    EXPECT_TRUE(capture.Contains("Trying to reload asset from disk that is not stored on disk"));
    Object::DeleteInstance(fresh);
}

TEST_F(PersistentManagerTest, ChangedLayoutsReadThroughTheConvertingReader)
{
    PersistentTestObject* source = CreateObjectFromCode<PersistentTestObject>();
    source->m_Speed = 6.5f;
    TypeTree tree;
    GenerateTypeTree(*source, tree, kNoTransferFlags);
    // Version 2 makes the stored layout differ from that of the class while the fields stay the
    // same, so the values must come through the conversion unchanged.
    tree.GetNode(0).m_Version = 2;
    SerializedFileWriter writer;
    const uint32_t record = writer.AddType(kPersistentTestObjectClassID, &tree);
    // This second writer only serves to get the object's serialized bytes. Its file is written to
    // memory, opened there, and the bytes are located through the entry's start and size.
    SerializedFileWriter bytesOnly;
    bytesOnly.AddObject(1, *source);
    Object::DeleteInstance(source);
    dynamic_array<uint8_t> file;
    bytesOnly.Write(file);
    int32_t result = 0;
    SerializedFile* parsed = NewFileObject<SerializedFile>(kMemSerialization);
    result = parsed->OpenFromMemory(file.data(), file.size());
    ASSERT_EQ(result, kSerializedFileOpenSucceeded);
    const SerializedObjectEntry& entry = parsed->GetObjects()[0];
    // The same bytes are stored twice under the altered type, so that a second object can be
    // loaded after the first has settled the layout question.
    writer.AddObject(1, record, file.data() + entry.byteStart, entry.byteSize);
    writer.AddObject(2, record, file.data() + entry.byteStart, entry.byteSize);
    // The entry belongs to parsed and must not be used after this. Its last use was the line
    // above.
    parsed->Release();
    const std::string path = Path("i.assets");
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));

    PersistentTestObject* object = Load(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_Speed, 6.5f);
    SerializedFile* opened = m_Manager->GetSerializedFile(path.c_str(), kLockFlagNone);
    ASSERT_NE(opened, nullptr);
    // The state is kept with the type in the open file, so object 2 is read with it already at 1.
    EXPECT_EQ(opened->GetTypes()[0].layoutState, 1);
    EXPECT_EQ(Load(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 2))->m_Speed, 6.5f);
}

TEST_F(PersistentManagerTest, DefaultResourcesHideTheirObjects)
{
    SerializedFileWriter writer(17, false, false);
    // The file names a different engine version and is still expected to load.
    writer.SetEngineVersion("another engine");
    PersistentTestObject* source = CreateObjectFromCode<PersistentTestObject>();
    writer.AddObject(3, *source);
    Object::DeleteInstance(source);
    const std::string path = Path("default resources");
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    // From here on the library name stands for the file in the test folder, and objects are
    // requested by that name.
    m_Manager->SetPathRemap("library/velto default resources", path.c_str());
    // As every path of the manager, remapped ones match ignoring case.
    EXPECT_EQ(m_Manager->RemapPath("Library/Velto Default Resources"), path.c_str());
    PersistentTestObject* object = Load(m_Manager->InstanceIDForPathAndLocalID("Library/velto default resources", 3));
    ASSERT_NE(object, nullptr);
    // The test gave the source no hide flags, so these are set by loading through this path.
    EXPECT_EQ(object->GetHideFlags(), 0x3Fu);
}

TEST_F(PersistentManagerTest, MissingFileOpensOnceItExists)
{
    const std::string path = Path("later.assets");
    const InstanceID id = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
    // This failure must not be remembered, because the same ID has to work once the file exists.
    EXPECT_EQ(Load(id), nullptr);
    WriteFile("later.assets", {1});
    EXPECT_NE(Load(id), nullptr);
}

TEST_F(PersistentManagerTest, NoLoadLookupFindsReadButNotIntegratedObjects)
{
    const std::string path = WriteFile("q.assets", {1, 2});
    const InstanceID id = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
    const InstanceID unread = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 2);
    // Created by reference but not read yet: nobody may see it.
    Object* preallocated = m_Manager->PreallocateObject(id, kLockFlagNone);
    ASSERT_NE(preallocated, nullptr);
    EXPECT_EQ(m_Manager->FindQueuedObject(id), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLoad(id), nullptr);

    // Reading fills in the object made by PreallocateObject instead of making another one.
    Object* read = m_Manager->LoadObjectLocked(id, kLockFlagNone);
    ASSERT_EQ(read, preallocated);
    // The object is read but not integrated: the registry does not know it yet, while the two
    // lookups below already find it in the queue.
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), nullptr);
    EXPECT_EQ(m_Manager->FindQueuedObject(id), read);
    EXPECT_EQ(InstanceIDToObjectNoLoad(id), read);
    // Ids of objects not read stay unread, whatever their sign.
    const size_t queued = m_Manager->GetQueuedObjectCount();
    EXPECT_EQ(InstanceIDToObjectNoLoad(unread), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLoad(-2), nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLoad(0), nullptr);
    // The failed lookups must not have queued anything as a side effect.
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), queued);

    m_Manager->IntegrateAllQueuedObjects();
    // Integrating takes the object out of the queue and registers it, so from here on it is found
    // through the registry.
    EXPECT_EQ(m_Manager->FindQueuedObject(id), nullptr);
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), read);
    EXPECT_EQ(InstanceIDToObjectNoLoad(id), read);

    // Without a loader there is no queue to ask, and the lookup has to answer null.
    m_PersistentObjectLoaderSeam.Install(nullptr);
    EXPECT_EQ(InstanceIDToObjectNoLoad(unread), nullptr);
    m_PersistentObjectLoaderSeam.Install(m_Manager);
}

// Another thread may integrate the object between a caller's registry check
// and its read; the read then hands out the live object, unread, and makes no
// second object for the id.
TEST_F(PersistentManagerTest, ReadingAnIntegratedObjectAgainGivesTheLiveObject)
{
    const std::string path = WriteFile("live.assets", {1});
    const InstanceID id = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
    PersistentTestObject* live = Load(id);
    ASSERT_NE(live, nullptr);
    // The file stores 1 for this field, so a second read would show by overwriting the 42.
    live->m_Speed = 42.0f;
    LogCapture log;
    EXPECT_EQ(m_Manager->LoadObjectLocked(id, kLockFlagNone), live);
    EXPECT_EQ(m_Manager->PreallocateObject(id, kLockFlagNone), live);
    EXPECT_EQ(m_Manager->GetQueuedObjectCount(), 0u);
    EXPECT_EQ(live->m_Speed, 42.0f);
    m_Manager->IntegrateAllQueuedObjects();
    EXPECT_EQ(InstanceIDToObjectIfLoaded(id), live);
    dynamic_array<Object*> objects;
    Object::FindAllObjectsOfType(TypeOf<PersistentTestObject>(), objects);
    // A second object for the ID, even one that was only queued before, would be counted here
    // after the integration.
    EXPECT_EQ(objects.size(), 1u);
    EXPECT_TRUE(log.Messages().empty());
}

// The answer is false in each state tried: before the file is opened, while it is in use, after
// its stream is unloaded, and for a path never mentioned before.
TEST_F(PersistentManagerTest, NoPathIsMemoryResident)
{
    const std::string path = WriteFile("r.assets", {1});
    EXPECT_FALSE(m_Manager->IsMemoryResident(path.c_str()));
    ASSERT_NE(Load(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1)), nullptr);
    EXPECT_FALSE(m_Manager->IsMemoryResident(path.c_str()));
    m_Manager->UnloadStream(path.c_str(), false);
    EXPECT_FALSE(m_Manager->IsMemoryResident(path.c_str()));
    EXPECT_FALSE(m_Manager->IsMemoryResident("never/seen"));
}

TEST_F(PersistentManagerTest, IdentifiersOfSmallHugeAndNegativePathIdsMapBothWaysUntilForgotten)
{
    const int32_t known = m_Manager->InsertPathName("Data/known", true);
    // A file index the path table does not hold is kept apart.
    const int32_t unknown = 99;
    // Mixes small, huge, zero and negative path IDs, including some with the unknown file index.
    // IDs are handed out in list order, so these ten get 2, 4 and so on up to 20.
    const std::vector<SerializedObjectIdentifier> identifiers = {
        {known, 1},  {known, 2},       {known, 5000},  {known, int64_t(1) << 40}, {known, -3},
        {known, 0},  {unknown, 1},     {unknown, -7},  {known, 3},                {known, 1023},
    };
    std::vector<InstanceID> ids;
    for (const SerializedObjectIdentifier& identifier : identifiers)
        ids.push_back(m_Manager->SerializedObjectIdentifierToInstanceID(identifier));
    for (size_t i = 0; i < identifiers.size(); ++i)
    {
        EXPECT_EQ(ids[i], static_cast<InstanceID>(2 * (i + 1))) << i;
        EXPECT_EQ(m_Manager->SerializedObjectIdentifierToInstanceID(identifiers[i]), ids[i]) << i;
        SerializedObjectIdentifier back;
        ASSERT_TRUE(m_Manager->InstanceIDToSerializedObjectIdentifier(ids[i], back)) << i;
        EXPECT_EQ(back, identifiers[i]) << i;
    }

    // Forgotten ones answer nothing by id and a fresh id by identifier; the
    // others stay as they were.
    for (size_t forgotten : {size_t(1), size_t(3), size_t(4), size_t(7)})
        m_Manager->MakeObjectUnpersistent(ids[forgotten], 0);
    // With ten identifiers this is 22. IDs of forgotten identifiers are not used again: the one at
    // index 1 had 4 and now gets 22, and the one at index 3 gets 24.
    InstanceID next = static_cast<InstanceID>(2 * (identifiers.size() + 1));
    for (size_t i = 0; i < identifiers.size(); ++i)
    {
        SerializedObjectIdentifier back;
        const bool forgotten = i == 1 || i == 3 || i == 4 || i == 7;
        EXPECT_EQ(m_Manager->InstanceIDToSerializedObjectIdentifier(ids[i], back), !forgotten) << i;
        const InstanceID again = m_Manager->SerializedObjectIdentifierToInstanceID(identifiers[i]);
        if (forgotten)
        {
            EXPECT_EQ(again, next) << i;
            next += 2;
        }
        else
        {
            EXPECT_EQ(again, ids[i]) << i;
        }
    }
    // -1 is what InsertPathName answers for a path it does not know, and no ID is handed out for
    // it.
    EXPECT_EQ(m_Manager->SerializedObjectIdentifierToInstanceID(SerializedObjectIdentifier{-1, 4}), kInstanceIDNone);
}

TEST_F(PersistentManagerTest, AFileOfMixedKindsAwakensRankByRankInAscendingIdsWhateverTheFilesOrder)
{
    SetTypeAwakeOrder(TypeOf<PersistentTestRankedObject>(), 3, 0);
    const std::vector<int64_t> pathIDs = {1, 2, 3, 4, 5, int64_t(1) << 40, 7};
    const std::vector<bool> ranked = {false, true, false, true, true, false, true};
    SerializedFileWriter writer;
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        PersistentTestObject* object =
            ranked[i] ? CreateObjectFromCode<PersistentTestRankedObject>() : CreateObjectFromCode<PersistentTestObject>();
        // Uses the index and not the path ID, so that each object can be matched with its entry in
        // the lists below.
        object->m_Speed = static_cast<float>(i);
        writer.AddObject(pathIDs[i], *object);
        Object::DeleteInstance(object);
    }
    const std::string path = Path("mixed.assets");
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    // Ids handed out before the load in another order than the file's.
    const std::vector<size_t> firstAsked = {4, 5, 0, 3, 6, 1, 2};
    std::vector<InstanceID> ids(pathIDs.size());
    // IDs follow the order of asking: index 4 gets 2, index 5 gets 4, index 0 gets 6, and so on.
    // Ascending IDs therefore match neither the order in the file nor that of the path IDs.
    for (size_t i : firstAsked)
        ids[i] = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), pathIDs[i]);

    EXPECT_FALSE(m_Manager->LoadFileCompletely(path.c_str()));
    // This fixture's TearDown leaves the ranks alone, so 21 is set again here.
    SetTypeAwakeOrder(TypeOf<PersistentTestRankedObject>(), 21, 0);

    // Rank 3 (the ranked kind) before rank 7, each in ascending ids.
    std::vector<InstanceID> rankedIDs;
    std::vector<InstanceID> plainIDs;
    for (size_t i = 0; i < pathIDs.size(); ++i)
        (ranked[i] ? rankedIDs : plainIDs).push_back(ids[i]);
    std::sort(rankedIDs.begin(), rankedIDs.end());
    std::sort(plainIDs.begin(), plainIDs.end());
    // By index, the ranked objects wake in the order 4, 3, 6, 1 (IDs 2, 8, 10, 12), then the plain
    // ones in the order 5, 0, 2 (IDs 4, 6, 14).
    std::vector<InstanceID> expected = rankedIDs;
    expected.insert(expected.end(), plainIDs.begin(), plainIDs.end());
    EXPECT_EQ(PersistentTestObject::s_Awakened, expected);
    for (size_t i = 0; i < pathIDs.size(); ++i)
    {
        PersistentTestObject* object = static_cast<PersistentTestObject*>(InstanceIDToObjectIfLoaded(ids[i]));
        ASSERT_NE(object, nullptr) << i;
        EXPECT_EQ(object->m_Speed, static_cast<float>(i)) << i;
        EXPECT_EQ(object->IsDerivedFrom<PersistentTestRankedObject>(), ranked[i]) << i;
    }
}

TEST(InsertionOrderedMapTest, WalksInInsertionOrderAcrossErasesAndThePackingTheyCause)
{
    InsertionOrderedMap32<int> map(kMemTempAlloc);
    std::vector<int32_t> order;
    // Keys out of their numeric order, some erased, enough to pack.
    for (int32_t i = 0; i < 200; ++i)
    {
        // 37 and 211 share no factor, so the 200 keys are all different: 1, 38, 75 and so on,
        // falling back to 12 at i = 6. Adding 1 avoids key 0, which marks an erased place.
        const int32_t key = (i * 37) % 211 + 1;
        map.Insert(key, i);
        order.push_back(key);
    }
    // Inserting a key that is present gives back its entry unchanged: the value stays 5 and does
    // not become -1.
    EXPECT_EQ(map.Insert(order[5], -1).value, 5);
    std::vector<int32_t> kept;
    for (size_t i = 0; i < order.size(); ++i)
    {
        // Every third key stays, 67 of the 200, which leaves far more erased places than live
        // ones.
        if (i % 3 != 0)
        {
            map.Erase(map.Find(order[i]));
            continue;
        }
        kept.push_back(order[i]);
    }
    // A key inserted after the erasures has to come last in the walk.
    map.Insert(500, 1000);
    kept.push_back(500);
    std::vector<int32_t> walked;
    map.ForEach([&walked](InsertionOrderedMap32<int>::Entry& entry) { walked.push_back(entry.key); });
    EXPECT_EQ(walked, kept);
    EXPECT_EQ(map.size(), kept.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        // Packing moves entries, so this checks that a lookup by key still leads to the right ones
        // and no longer finds the erased ones.
        const auto* entry = map.Find(order[i]);
        ASSERT_EQ(entry != nullptr, i % 3 == 0) << i;
        if (entry != nullptr)
        {
            EXPECT_EQ(entry->value, static_cast<int>(i)) << i;
        }
    }
    EXPECT_EQ(map.Find(500)->value, 1000);
    map.Clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.Find(order[0]), nullptr);
}

TEST(InsertionOrderedMapTest, AKeptPlaceFindsItsKeysEntryOrNoneWhateverChangedSince)
{
    InsertionOrderedMap32<int> map(kMemTempAlloc);
    std::vector<std::pair<int32_t, size_t>> places;
    for (int32_t key = 1; key <= 120; ++key)
        places.emplace_back(key, map.PlaceOf(map.Insert(key, key * 10)));
    // Erasing two thirds packs the array, so most kept places now hold other
    // keys; one erased key comes back at the end.
    for (int32_t key = 1; key <= 120; ++key)
    {
        if (key % 3 != 0)
            map.Erase(map.Find(key));
    }
    // Key 1 was erased above and returns with another value, so its kept place is out of date and
    // the lookup must give 7 and not 10.
    map.Insert(1, 7);
    map.Insert(121, 1210);
    for (const auto& [key, place] : places)
    {
        // The place is only a hint. It counts if the entry there has the wanted key; otherwise the
        // key has to be looked up.
        const auto* entry = map.FindAt(place, key);
        // The keys still present are the multiples of three and 1, which was put back.
        if (key % 3 != 0 && key != 1)
        {
            EXPECT_EQ(entry, nullptr) << key;
            continue;
        }
        ASSERT_NE(entry, nullptr) << key;
        EXPECT_EQ(entry->key, key);
        EXPECT_EQ(entry->value, key == 1 ? 7 : key * 10);
        EXPECT_EQ(entry, map.Find(key)) << key;
    }
    // A place past the end, and key 0 (what an erased place holds), ask the index.
    EXPECT_EQ(map.FindAt(100000, 121)->value, 1210);
    // An erased place holds key 0, so comparing keys alone would wrongly accept it as a match.
    EXPECT_EQ(map.FindAt(0, 0), nullptr);
}

TEST_F(PersistentManagerTest, AnObjectOfTheFileIntegratedWhileTheFileLoadsIsNotMadeTwice)
{
    const std::string path = WriteFile("integrated.assets", {1, 2, 3, 4});
    const InstanceID third = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 3);
    // The first object's threaded awake loads the third, which integrates
    // everything queued so far, before the file's own read reaches it.
    PersistentTestObject::s_DereferenceWhenAwakenedThreaded = third;
    LogCapture log;
    EXPECT_FALSE(m_Manager->LoadFileCompletely(path.c_str()));
    // The test class clears the order when it carries it out, so this shows that the nested load
    // took place, and only once.
    EXPECT_EQ(PersistentTestObject::s_DereferenceWhenAwakenedThreaded, kInstanceIDNone);
    EXPECT_FALSE(log.Contains("already registered"));

    dynamic_array<Object*> objects;
    Object::FindAllObjectsOfType(TypeOf<PersistentTestObject>(), objects);
    // There are four objects, although the third was already live when the file's own read came to
    // it.
    EXPECT_EQ(objects.size(), 4u);
    for (int64_t pathID = 1; pathID <= 4; ++pathID)
    {
        const InstanceID id = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), pathID);
        PersistentTestObject* object = static_cast<PersistentTestObject*>(InstanceIDToObjectIfLoaded(id));
        ASSERT_NE(object, nullptr) << pathID;
        EXPECT_EQ(object->m_Speed, static_cast<float>(pathID));
    }
    // It woke when the nested load integrated it and must not wake again with the rest of the
    // file.
    EXPECT_EQ(std::count(PersistentTestObject::s_Awakened.begin(), PersistentTestObject::s_Awakened.end(), third), 1);
}

TEST_F(PersistentManagerTest, AnObjectDestroyedByAnEarlierAwakeOfItsFileIsNotAwakened)
{
    const std::string path = WriteFile("destroyed.assets", {1, 2, 3, 4});
    std::vector<InstanceID> ids;
    // Asking in file order gives ascending IDs for the path IDs 1 to 4, which is also the order in
    // which these objects of equal rank wake.
    for (int64_t pathID = 1; pathID <= 4; ++pathID)
        ids.push_back(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), pathID));
    // Makes an object that wakes earlier delete the third one while that is still waiting for its
    // turn.
    PersistentTestObject::s_DeleteWhenAwakened = ids[2];
    EXPECT_FALSE(m_Manager->LoadFileCompletely(path.c_str()));
    EXPECT_EQ(PersistentTestObject::s_DeleteWhenAwakened, kInstanceIDNone);
    const std::vector<InstanceID> expected = {ids[0], ids[1], ids[3]};
    EXPECT_EQ(PersistentTestObject::s_Awakened, expected);
    // The deleted object must be gone from the registry too, not merely left out of the log.
    EXPECT_EQ(InstanceIDToObjectIfLoaded(ids[2]), nullptr);
}
