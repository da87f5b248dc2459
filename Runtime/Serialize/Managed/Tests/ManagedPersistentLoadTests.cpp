/*
 * Writes a script and a host object to a serialized file, loads them back through a persistent
 * manager and checks the managed instance the host receives. WriteHostFile fills an instance of a
 * chosen class and stores it, and LoadHost loads the script, binds it to the current class and
 * then loads the host. The order matters, as the host needs the resolved script to build its
 * instance. One test stores the current class and the other an older shape of it, and layoutState
 * tells which way the file was read.
 */
#include <functional>

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/Managed/Tests/ManagedSerializeTestSupport.h"
#include "Runtime/Serialize/Persistent/AwakeQueue.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"

namespace mstest
{
namespace
{
// Files holding a script (path id 1) and a host that names it (path id 2),
// written with the project's writers and loaded through the persistent
// manager.
class ManagedPersistentLoadTest : public FileTestFolder
{
protected:
    Seam<IPersistentObjectLoader>::ScopedOverride m_PersistentObjectLoaderSeam;
    void SetUp() override
    {
        FileTestFolder::SetUp();
        EnsureManagedSerializeEnvironment();
        InitializeObjectSerialization();
        RegisterAwakeQueueIndices();
        InitializeAsyncReadManager();
        m_Manager = new PathNamePersistentManager();
        // The manager must be installed before a test looks up objects by instance ID, since
        // LoadHost depends on those lookups loading from the file.
        m_PersistentObjectLoaderSeam.Install(m_Manager);
    }

    void TearDown() override
    {
        // Objects still waiting in the queue are integrated first, so that the search below can
        // find and unload them.
        m_Manager->IntegrateAllQueuedObjects();
        // Hosts go before the scripts they refer to, and both go before the manager that loaded
        // them is deleted.
        for (const Type* type : {TypeOf<ManagedRefTestHost>(), TypeOf<MonoScript>()})
        {
            dynamic_array<Object*> objects;
            Object::FindAllObjectsOfType(type, objects);
            for (Object* object : objects)
                Object::UnloadInstance(object);
        }
        delete m_Manager;
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }

    // The host's instance is of `writtenClass`, filled by `fill`.
    std::string WriteHostFile(const char* name, const managed::Class* writtenClass, const std::function<void(managed::Object*)>& fill)
    {
        MonoScript* script = CreateObjectFromCode<MonoScript>();
        script->SetClassName(core::string("Persisted"));
        script->SetNameSpace(core::string("Game"));
        ManagedRefTestHost* host = CreateObjectFromCode<ManagedRefTestHost>();
        // The instance is made from writtenClass, while the script ID set next points at a script
        // named Game.Persisted. That is how a file can hold old fields under the current script's
        // name.
        host->m_Reference.SetScriptByClass(*host, writtenClass, nullptr);
        host->m_Reference.SetScriptInstanceID(script->GetInstanceID());
        host->m_Number = 9;
        fill(host->m_Reference.GetInstance(*host).Get());

        SerializedFileWriter writer;
        writer.AddObject(1, *script);
        // Path id 1 is the script added just above. The index returned ties the host's entry to
        // that script, so the script type has to be added before the host.
        const int16_t scriptType = static_cast<int16_t>(writer.AddScriptType(0, 1));
        writer.AddObject(2, *host, kReadWriteFromSerializedFile, scriptType);
        // Both objects are gone before the file is written, so the writer must have taken their
        // data in AddObject. It also means that the load has to produce new objects.
        Object::DeleteInstance(host);
        Object::DeleteInstance(script);
        const std::string path = Path(name);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        return path;
    }

    // Loads the script, resolves it to the current class as the script
    // manager would, then loads the host.
    ManagedRefTestHost* LoadHost(const std::string& path)
    {
        MonoScript* script = PPtr<MonoScript>::FromInstanceID(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 1)).Get();
        if (script == nullptr)
            return nullptr;
        // Both tests bind the script to the current Persisted class, even when the file was
        // written from the older one. This has to happen before the host is loaded.
        script->Rebuild(Persisted::StaticClass());
        return PPtr<ManagedRefTestHost>::FromInstanceID(m_Manager->InstanceIDForPathAndLocalID(path.c_str(), 2)).Get();
    }

    // Owned by the fixture: created in SetUp and deleted in TearDown.
    PathNamePersistentManager* m_Manager = nullptr;
};

TEST_F(ManagedPersistentLoadTest, ProducedHostGetsItsScriptInstanceAndTheStoredFields)
{
    const std::string path = WriteHostFile("current.assets", Persisted::StaticClass(),
                                           [](managed::Object* instance)
                                           {
                                               auto* persisted = static_cast<Persisted*>(instance);
                                               // The number does not fit in 32 bits, so a read that
                                               // narrowed the field would not give it back.
                                               persisted->total = 123456789012;
                                               persisted->label = managed::String::Create("hello");
                                           });
    ManagedRefTestHost* host = LoadHost(path);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->m_Number, 9);
    ScriptingObjectRef instance = host->m_Reference.GetInstance(*host);
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->GetClass(), Persisted::StaticClass());
    // The managed instance has to lead back to the native host that owns it.
    EXPECT_EQ(GetCachedNativePointer(instance.Get()), host);
    auto* persisted = static_cast<Persisted*>(instance.Get());
    EXPECT_EQ(persisted->total, 123456789012);
    EXPECT_EQ(Utf8Of(persisted->label.Get()), "hello");
    EXPECT_EQ(host->m_Reference.GetScriptFullClassName(), "Game.Persisted");
    SerializedFile* file = m_Manager->GetSerializedFile(path.c_str(), kLockFlagNone);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetTypes()[file->FindObject(2)->typeIndex].layoutState, 0) << "read by the binary reader";
}
TEST_F(ManagedPersistentLoadTest, OlderLayoutLoadsThroughTheConvertingRead)
{
    // Since written: "count" became "total" (with its former name) and was
    // widened to 64 bits, "removed" was removed.
    const std::string path = WriteHostFile("older.assets", old::Persisted::StaticClass(),
                                           [](managed::Object* instance)
                                           {
                                               auto* persisted = static_cast<old::Persisted*>(instance);
                                               // Stored under the old name and width, 77 has to
                                               // arrive in total. The removed field has no
                                               // counterpart there and must not disturb label,
                                               // which is checked as well.
                                               persisted->count = 77;
                                               persisted->label = managed::String::Create("old");
                                               persisted->removed = 1.5f;
                                           });
    ManagedRefTestHost* host = LoadHost(path);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->m_Number, 9);
    ScriptingObjectRef instance = host->m_Reference.GetInstance(*host);
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->GetClass(), Persisted::StaticClass());
    auto* persisted = static_cast<Persisted*>(instance.Get());
    EXPECT_EQ(persisted->total, 77);
    EXPECT_EQ(Utf8Of(persisted->label.Get()), "old");
    SerializedFile* file = m_Manager->GetSerializedFile(path.c_str(), kLockFlagNone);
    ASSERT_NE(file, nullptr);
    // The matching layout in the test above gives 0 here; 1 marks a stored layout that differs
    // from the current class.
    EXPECT_EQ(file->GetTypes()[file->FindObject(2)->typeIndex].layoutState, 1);
}
} // namespace
} // namespace mstest
