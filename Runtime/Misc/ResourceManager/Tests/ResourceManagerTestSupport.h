#pragma once

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/Tests/FileTestSupport.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Serialize/Persistent/PersistentManager.h"
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"
#include "Runtime/Serialize/Persistent/Tests/PersistentTestSupport.h"

// Stand-ins under the names and ids of asset classes this library does not
// link (their own modules define them), so that built-in rows of several
// types load here: the table finds types by name.
#define RESOURCE_TEST_STAND_IN(Class, BaseClass)                                                                                           \
    class Class : public BaseClass                                                                                                         \
    {                                                                                                                                      \
        VELTO_DECLARE_OBJECT_CLASS(Class, BaseClass)                                                                                       \
        VELTO_DECLARE_OBJECT_TRANSFER()                                                                                                    \
                                                                                                                                           \
    public:                                                                                                                                \
        Class(MemLabelId label, ObjectCreationMode mode) : BaseClass(label, mode) {}                                                       \
    };                                                                                                                                     \
    template <class TransferFunction> void Class::Transfer(TransferFunction& transfer)                                                     \
    {                                                                                                                                      \
        Super::Transfer(transfer);                                                                                                         \
    }                                                                                                                                      \
    VELTO_IMPLEMENT_OBJECT_TRANSFER_INLINE(Class)

namespace resourcetest
{
RESOURCE_TEST_STAND_IN(StandInTexture, NamedObject)
RESOURCE_TEST_STAND_IN(StandInTexture2D, StandInTexture)
RESOURCE_TEST_STAND_IN(StandInMaterial, NamedObject)
RESOURCE_TEST_STAND_IN(StandInFont, NamedObject)
} // namespace resourcetest

inline void EnsureResourceTestClasses()
{
    EnsurePersistentTestClasses();
    static const bool registered = []
    {
        VELTO_ENSURE_CLASS_FOR_TESTS(TextAsset, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(MonoScript, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(ResourceManager, "Core");
        RegisterObjectClass<resourcetest::StandInTexture>(27, "Texture", "", "Core");
        RegisterObjectClass<resourcetest::StandInTexture2D>(28, "Texture2D", "", "Core");
        RegisterObjectClass<resourcetest::StandInMaterial>(21, "Material", "", "Core");
        RegisterObjectClass<resourcetest::StandInFont>(128, "Font", "", "TextRendering");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
}

// A folder of the test's own files, the process's persistent manager and the
// manager slots; everything loaded is unloaded at the end.
class ResourceTestFolder : public FileTestFolder
{
protected:
    void SetUp() override
    {
        FileTestFolder::SetUp();
        EnsureResourceTestClasses();
        InitializeManagerContext();
        InitializeAsyncReadManager();
        InitPersistentManager();
    }
    void TearDown() override
    {
        for (const Type* type : {TypeOf<PersistentTestObject>(), TypeOf<NamedObject>(), TypeOf<ResourceManager>()})
        {
            dynamic_array<Object*> objects;
            Object::FindAllObjectsOfType(type, objects);
            for (Object* object : objects)
                Object::UnloadInstance(object);
        }
        CleanupPersistentManager();
        CleanupAsyncReadManager();
        FileTestFolder::TearDown();
    }

    // Writes the live objects at their path ids (references between them
    // resolve in the file) and deletes them.
    std::string WriteObjects(const std::string& name, const std::vector<std::pair<int64_t, Object*>>& objects)
    {
        SerializedFileWriter writer;
        writer.SetEngineVersion("5.0.0f1");
        for (const auto& [pathID, object] : objects)
            writer.MapInstanceID(object->GetInstanceID(), 0, pathID);
        for (const auto& [pathID, object] : objects)
            writer.AddObject(pathID, *object);
        for (const auto& entry : objects)
            Object::DeleteInstance(entry.second);
        const std::string path = Path(name);
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        return path;
    }

    static InstanceID IDOf(const std::string& path, int64_t pathID)
    {
        return GetPersistentManager().InstanceIDForPathAndLocalID(path.c_str(), pathID);
    }
};
