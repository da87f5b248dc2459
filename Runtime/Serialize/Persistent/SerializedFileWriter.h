#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "Runtime/BaseClasses/PersistentObjectLoader.h"
#include "Runtime/Serialize/Persistent/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class StreamBinaryWriter;

// Makes serialized files in any format version from 2 to 17, in either byte
// order, with or without type trees (blob trees for version 10 and from 12,
// recursive trees otherwise), metadata after the header from version 9 and at
// the end of the file below it. The engine only reads such files; the writer
// serves the data maker and the tests.
//
// Objects are added as the bytes their class's routine writes (in the file's
// byte order) or as live objects, which are written with StreamBinaryWriter
// and, for a big-endian file, swapped field by field along their type tree.
// The object table is written in ascending path-id order.
//
// References between objects are written as (file id, path id): a live
// object added maps its own instance id to (0, its path id); references to
// objects added later, or to objects of other files, are mapped beforehand
// (MapInstanceID). Unmapped references are written as null; each one met
// while a live object is written is kept (UnmappedReferences), so a maker
// that must not lose a reference can refuse the file.
class SerializedFileWriter : public IWriteIdentifierMapping
{
public:
    explicit SerializedFileWriter(uint32_t formatVersion = kLatestSerializedFileVersion, bool bigEndian = false, bool typeTrees = true);

    void SetEngineVersion(const char* version) { m_EngineVersion = version; }
    void SetTargetPlatform(int32_t platform) { m_TargetPlatform = platform; }
    void SetUserInformation(const char* text) { m_UserInformation = text; }

    // A type record; answers its index. The tree is copied (null: none).
    uint32_t AddType(int32_t classID, const TypeTree* tree, int16_t scriptTypeIndex = -1, bool stripped = false, const Hash128& scriptID = {},
                     const Hash128& typeHash = {});
    // An object of a record, as stored bytes.
    void AddObject(int64_t pathID, uint32_t typeIndex, const void* bytes, size_t size);
    // A live object: its class's tree (a record per class id and script type
    // index) and its binary form, written with the transfer flags (0x1, the
    // file's form of references, by default). Answers the object's record
    // index.
    uint32_t AddObject(int64_t pathID, Object& object, TransferFlags flags = kReadWriteFromSerializedFile, int16_t scriptTypeIndex = -1);
    // A live object whose binary form its maker writes in place of the
    // class's routine (with the class's tree), for data the class itself
    // never writes: the data maker's shader assets carry their compiled
    // programs this way.
    using BinaryFormWriter = std::function<void(StreamBinaryWriter& writer)>;
    uint32_t AddObject(int64_t pathID, Object& object, const BinaryFormWriter& writeBinaryForm,
                       TransferFlags flags = kReadWriteFromSerializedFile);
    // The identifier references to an instance id are written as.
    void MapInstanceID(InstanceID instanceID, int32_t fileID, int64_t pathID);
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID instanceID) override;
    // A non-null reference a live object held that nothing mapped, so it was
    // written as null: the object written, its path id and the instance id it
    // referred to.
    struct UnmappedReference
    {
        InstanceID referrer;
        int64_t referrerPathID;
        InstanceID referenced;
    };
    const dynamic_array<UnmappedReference>& UnmappedReferences() const { return m_Unmapped; }
    // Answers the index (file index 0 is the file itself, n its n-th external).
    int32_t AddScriptType(int32_t fileIndex, int64_t localID);
    // Answers the file id (1 for the first external).
    int32_t AddExternal(const char* path, const uint32_t guid[4] = nullptr, int32_t type = 0);

    void Write(dynamic_array<uint8_t>& output) const;
    // Writes the file atomically; false (logged) when it cannot be written.
    bool WriteToFile(const char* path) const;

private:
    struct TypeEntry
    {
        int32_t classID;
        uint8_t stripped;
        int16_t scriptTypeIndex;
        Hash128 scriptID;
        Hash128 typeHash;
        bool hasTree;
        TypeTree tree;
    };
    struct ObjectEntry
    {
        int64_t pathID;
        uint32_t typeIndex;
        uint64_t start;
        uint64_t size;
    };

    uint32_t AddLiveObject(int64_t pathID, Object& object, TransferFlags flags, int16_t scriptTypeIndex,
                           const BinaryFormWriter* writeBinaryForm);
    int32_t StoredTypeKey(uint32_t typeIndex) const;
    void WriteMetadata(dynamic_array<uint8_t>& out, const dynamic_array<ObjectEntry>& objects, const dynamic_array<uint64_t>& starts) const;

    uint32_t m_Version;
    bool m_BigEndian;
    bool m_TypeTrees;
    core::string m_EngineVersion;
    int32_t m_TargetPlatform = kSerializedFileTargetPlatform;
    core::string m_UserInformation;
    dynamic_array<TypeEntry> m_Types;
    dynamic_array<ObjectEntry> m_Objects;
    dynamic_array<uint8_t> m_ObjectBytes;
    dynamic_array<SerializedScriptType> m_ScriptTypes;
    dynamic_array<ExternalFileReference> m_Externals;
    std::map<InstanceID, LocalSerializedObjectIdentifier> m_Identifiers;
    // The live object being written, while its references are mapped.
    const Object* m_Writing = nullptr;
    int64_t m_WritingPathID = 0;
    dynamic_array<UnmappedReference> m_Unmapped;
};

// Reverses the byte order of an object's binary form in place, field by field
// along its type tree (counts, values and the elements of arrays); false when
// the bytes do not follow the tree.
bool SwapObjectBytesByTypeTree(const TypeTree& tree, uint8_t* bytes, size_t size, bool bytesAreBigEndian);
