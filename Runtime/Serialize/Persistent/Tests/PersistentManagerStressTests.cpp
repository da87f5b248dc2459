/*
 * Races the main thread, which integrates an object that has been read, against a second thread
 * that keeps asking for the same ID. Each round reads the object from the file, lets both threads
 * run, looks for anything beyond the one expected object, and unloads it so that the next round
 * starts afresh. Wrong results are counted and checked after the rounds, so a round that goes
 * wrong still joins its thread and cleans up.
 */
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

namespace
{
class PersistentManagerStress : public FileTestFolder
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
    }
    void TearDown() override
    {
        // Objects still in the queue are integrated first, so that UnloadAll gets to them as well.
        m_Manager->IntegrateAllQueuedObjects();
        UnloadAll();
        delete m_Manager;
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }

    // The number returned doubles as the test's check: after a round it must be exactly 1.
    static size_t UnloadAll()
    {
        dynamic_array<Object*> objects;
        Object::FindAllObjectsOfType(TypeOf<PersistentTestObject>(), objects);
        for (Object* object : objects)
            Object::UnloadInstance(object);
        return objects.size();
    }

    std::string WriteOneObjectFile()
    {
        SerializedFileWriter writer;
        PersistentTestObject* object = CreateObjectFromCode<PersistentTestObject>();
        writer.MapInstanceID(object->GetInstanceID(), 0, 1);
        writer.AddObject(1, *object);
        // The source can go before the file is written, because AddObject has already taken its
        // data.
        Object::DeleteInstance(object);
        const std::string path = Path("shared.assets");
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        return path;
    }

    PathNamePersistentManager* m_Manager = nullptr;
};

// The main thread integrates an object that was read while a second thread
// keeps asking for the same identifier: as the loading thread does when it
// meets a reference in what it reads, or when it dereferences one. Whichever
// comes first, one object exists for the id: the second thread never leaves a
// second one queued behind the integrated one.
TEST_F(PersistentManagerStress, IntegratingWhileAnotherThreadAsksForTheSameObject)
{
    // One way of asking for an ID. The captureless lambdas below convert to the plain function
    // pointer.
    struct Asker
    {
        const char* name;
        Object* (*ask)(PersistentManager& manager, InstanceID id);
    };
    // PreallocateObject provides the object without reading it, while LoadObjectLocked also reads
    // it.
    const Asker askers[] = {
        {"reference", [](PersistentManager& manager, InstanceID id) { return manager.PreallocateObject(id, kLockFlagNone); }},
        {"dereference", [](PersistentManager& manager, InstanceID id) { return manager.LoadObjectLocked(id, kLockFlagNone); }},
    };
    const std::string path = WriteOneObjectFile();
    const InstanceID id = m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1);
    LogCapture log;
    for (const Asker& asker : askers)
    {
        SCOPED_TRACE(asker.name);
        int duplicates = 0;
        int wrongObjects = 0;
        for (int round = 0; round < 200; ++round)
        {
            // The object is read but only queued; it is registered under its ID once it is
            // integrated.
            Object* read = m_Manager->LoadObjectLocked(id, kLockFlagNone);
            ASSERT_NE(read, nullptr);
            std::atomic<bool> started{false};
            std::atomic<bool> stop{false};
            std::thread other(
                [&]
                {
                    started.store(true);
                    while (!stop.load())
                        asker.ask(*m_Manager, id);
                });
            // Integration waits until the other thread is running, or the two might never overlap.
            while (!started.load())
                std::this_thread::yield();
            // IntegrateQueuedObject is called with this lock taken. An attempt can fail, so it is
            // repeated.
            while (!m_Manager->TryLockIntegration())
                std::this_thread::yield();
            m_Manager->IntegrateQueuedObject(id);
            // Let the other thread run on against the integrated object for a moment.
            for (int spin = 0; spin < 200; ++spin)
                std::this_thread::yield();
            stop.store(true);
            other.join();
            // The object read above has left the queue, so whatever is in it now was put there by
            // the other thread.
            if (m_Manager->GetQueuedObjectCount() != 0)
                ++duplicates;
            if (InstanceIDToObjectIfLoaded(id) != read)
                ++wrongObjects;
            // Moves a leftover out of the queue, so that UnloadAll can count it and the next round
            // does not inherit it.
            m_Manager->IntegrateAllQueuedObjects();
            if (UnloadAll() != 1)
                ++duplicates;
        }
        EXPECT_EQ(duplicates, 0);
        EXPECT_EQ(wrongObjects, 0);
    }
    EXPECT_TRUE(log.Messages().empty());
}
} // namespace
