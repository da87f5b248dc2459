#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

// What the player-settings tests and the fuzz target need: the settings class,
// the records of the classes it references (as the engine's class list
// registers them) and a texture class that can be made.

class Texture;

// Registered as derived from Texture2D, so that a default cursor resolves to it.
class TestCursorTexture : public NamedObject
{
    VELTO_DECLARE_OBJECT_CLASS(TestCursorTexture, NamedObject)

public:
    TestCursorTexture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// A class another test's set-up registered already keeps its record: a second
// registration of one id stops the process.
inline void RegisterPlayerSettingsTestRecord(Type* record, const Type* base, const char* name, int32_t persistentTypeID,
                                             ObjectFactory factory = nullptr)
{
    if (FindTypeByPersistentTypeID(persistentTypeID) != nullptr)
        return;
    TypeRegistrationDesc desc;
    desc.type = record;
    desc.init.base = base;
    desc.init.factory = factory;
    desc.init.className = name;
    desc.init.moduleName = "Core";
    desc.init.persistentTypeID = persistentTypeID;
    RegisterEngineType(desc);
}

// Registers once per process and runs the settings' initialise hook (the old
// field names).
inline void EnsurePlayerSettingsClassesForTests()
{
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        RegisterPlayerSettingsTestRecord(MutableTypeOf<Texture>(), TypeOf<NamedObject>(), "Texture", 27);
        RegisterPlayerSettingsTestRecord(MutableTypeOf<Texture2D>(), TypeOf<Texture>(), "Texture2D", 28);
        RegisterPlayerSettingsTestRecord(MutableTypeOf<Sprite>(), TypeOf<NamedObject>(), "Sprite", 213);
        RegisterPlayerSettingsTestRecord(MutableTypeOf<TestCursorTexture>(), TypeOf<Texture2D>(), "TestCursorTexture", 900201,
                                         &ProduceObject<TestCursorTexture>);
        VELTO_ENSURE_CLASS_FOR_TESTS(PlayerSettings, "Core");
        InitializeTypeRegistry();
        InitializeObjectSerialization();
        PlayerSettings::InitializeClass();
        return true;
    }();
    (void)registered;
}

inline std::vector<uint8_t> WriteSettingsBinary(Object& settings)
{
    return WriteBinaryWith([&settings](StreamBinaryWriter& writer) { settings.DispatchTransferWrite(writer); });
}

// Reads with the plain binary reader; answers the bytes consumed.
inline uint64_t ReadSettingsBinary(const std::vector<uint8_t>& bytes, Object& settings)
{
    BytesCache blocks(bytes);
    StreamBinaryReader reader;
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    settings.DispatchTransferRead(reader);
    return reader.GetCachedReader().End();
}

// Reads bytes stored under the tree with the type-converting reader.
inline void SafeReadSettings(const std::vector<uint8_t>& bytes, const TypeTree& tree, Object& settings)
{
    BytesCache blocks(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    settings.DispatchTransferSafeRead(reader);
}

// Settings as older data (or a hostile file) stored them: the fields `Fields`
// states, under a root "PlayerSettings" of the given version.
template <class Fields> struct StoredSettings
{
    static const char* GetTypeString() { return "PlayerSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        fields.Transfer(transfer);
    }
    int version = PlayerSettings::kVersion;
    Fields fields;
};

template <class Stored> void SafeReadStoredInto(Stored& stored, Object& settings)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    SafeReadSettings(WriteBinary(stored), tree, settings);
}

// One stored field of any type under a given name.
template <class T> struct OneField
{
    const char* name = "";
    T value{};
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(value, name); }
};

// The value of one stored field of the settings as they write themselves.
template <class T> T ReadBackField(Object& settings, const char* name)
{
    TypeTree tree;
    GenerateTypeTree(settings, tree, kNoTransferFlags);
    StoredSettings<OneField<T>> field;
    field.fields.name = name;
    SafeReadValue(WriteSettingsBinary(settings), tree, field);
    return field.fields.value;
}
