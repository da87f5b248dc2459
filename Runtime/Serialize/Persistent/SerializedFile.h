#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/File/CacheReaderBase.h"
#include "Runtime/File/ResourceImage.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

struct Type;
class Object;

// A serialized file: a 20-byte big-endian header, a metadata block (type
// records with their type trees when the file carries them, the object table,
// the script types and the external references) and the objects' bytes, each
// written by its class's transfer routine. From format version 9 the metadata
// follows the header; below 9 it is the file's tail, its first byte the byte
// order. Versions 2 to 17 are read; higher ones are refused as newer.
//
// A SerializedFile is the in-memory form of one such file, opened over a block
// cache: the header and metadata are read and checked once, at open; objects
// are then found by path id. It is shared by reference count.

constexpr uint32_t kSerializedFileHeaderSize = 20;
constexpr uint32_t kMinimumSerializedFileVersion = 2;
constexpr uint32_t kLatestSerializedFileVersion = 17;
// The only build target this player loads.
constexpr int32_t kSerializedFileTargetPlatform = 9;
// The largest file a 32-bit byte start can address.
constexpr uint64_t kMaximumSerializedFileSize = 0xFFFFFFFEull;

enum SerializedFileOpenResult : int32_t
{
    kSerializedFileOpenSucceeded = 0,
    kSerializedFileInvalid = -1,
    kSerializedFileNewerVersion = 1,
    kSerializedFileTooLarge = 2,
};

// One class used by the file's objects.
struct SerializedTypeRecord
{
    SerializedTypeRecord() = default;
    SerializedTypeRecord(const SerializedTypeRecord& other);
    SerializedTypeRecord& operator=(const SerializedTypeRecord& other);
    ~SerializedTypeRecord();

    int32_t GetClassID() const;

    // The registered type of the stored class id (a placeholder for ids nobody
    // registered); null for none.
    const Type* type = nullptr;
    Hash128 scriptID;
    Hash128 typeHash;
    uint8_t stripped = 0;
    // Cleared for records whose type was unknown or had to be replaced: their
    // layout is never compared with the running code's.
    uint8_t comparable = 1;
    int16_t scriptTypeIndex = -1;
    // Owned; null when the file carries no type trees.
    TypeTree* tree = nullptr;
    // -1 not yet compared, 0 equal to the running code's layout, 1 different.
    int32_t layoutState = -1;
};

struct SerializedObjectEntry
{
    int64_t pathID = 0;
    // Relative to the stream start, the data offset already added.
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    uint32_t typeIndex = 0;
};

struct SerializedScriptType
{
    int32_t fileIndex = 0;
    int64_t localID = 0;
};

struct ExternalFileReference
{
    core::string path;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

class SerializedFile
{
public:
    explicit SerializedFile(MemLabelId label = kMemSerialization);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file of a path through a FileCacherRead of the block size.
    // The stream limit -1 means the cache's data length. Options get 0x100
    // (the file was opened) added. Takes over the resource images. Answers a
    // SerializedFileOpenResult; the caller reports results other than 0
    // (ReportOpenResult).
    int32_t Open(const char* path, uint64_t blockSize, bool readAhead, uint64_t streamStart, int64_t streamLimit, TransferFlags options,
                 const ResourceImageGroup& images = {});
    // The same over a cache the file takes over (allocated with
    // NewFileObject under the file's label, like the resource images).
    int32_t OpenFromCache(CacheReaderBase* cache, uint64_t streamStart, int64_t streamLimit, TransferFlags options,
                          const ResourceImageGroup& images = {});
    // The same over a copy of bytes in memory.
    int32_t OpenFromMemory(const void* bytes, size_t size, TransferFlags options = kNoTransferFlags);

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys the file at the last release.
    void Release();

    // The entry of a path id, else null (binary search: files list their
    // objects in ascending path-id order).
    const SerializedObjectEntry* FindObject(int64_t pathID) const;
    const dynamic_array<SerializedObjectEntry>& GetObjects() const { return m_Objects; }
    dynamic_array<SerializedTypeRecord>& GetTypes() { return m_Types; }
    const dynamic_array<SerializedTypeRecord>& GetTypes() const { return m_Types; }
    const dynamic_array<SerializedScriptType>& GetScriptTypes() const { return m_ScriptTypes; }
    const dynamic_array<ExternalFileReference>& GetExternals() const { return m_Externals; }

    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    bool IsBigEndian() const { return m_BigEndian; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    TransferFlags GetOptions() const { return m_Options; }
    uint64_t GetStreamStart() const { return m_StreamStart; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    CacheReaderBase* GetCache() const { return m_Cache; }
    ResourceImageGroup& GetResourceImageGroup() { return m_ResourceImages; }
    core::string GetPathName() const;

    // Index of the record of (type, stripped, script type index), appended
    // when none matches; a given source record (index, or -1) must have the
    // same class id to match, and a new record takes its tree and type hash.
    uint32_t FindOrAddTypeRecord(const Type* type, bool stripped, int16_t scriptTypeIndex, int32_t sourceIndex);

    // Swaps in a FileCacherRead with 1 MiB blocks and read-ahead over the same
    // path for a bulk load, and puts the previous cache back afterwards.
    class TemporaryReadCache
    {
    public:
        explicit TemporaryReadCache(SerializedFile& file);
        ~TemporaryReadCache();
        TemporaryReadCache(const TemporaryReadCache&) = delete;
        TemporaryReadCache& operator=(const TemporaryReadCache&) = delete;

    private:
        SerializedFile& m_File;
        CacheReaderBase* m_Previous;
    };

private:
    friend class SerializedFileMetadataParser;
    ~SerializedFile();

    int32_t ReadHeader();
    bool ParseMetadata(const uint8_t* metadata, uint64_t size, uint32_t dataOffset, uint64_t dataEnd);
    void PostLoad();
    void BuildObjectIndex();
    void GiveObjectClassID(SerializedObjectEntry& entry, int32_t classID);

    MemLabelId m_Label;
    dynamic_array<SerializedTypeRecord> m_Types;
    dynamic_array<SerializedObjectEntry> m_Objects;
    // Entry index by path id for a file whose path ids are small and
    // non-negative (-1: none); empty when they are not, and FindObject
    // searches the sorted entries instead.
    dynamic_array<int32_t> m_ObjectIndexByPathID;
    dynamic_array<SerializedScriptType> m_ScriptTypes;
    dynamic_array<ExternalFileReference> m_Externals;
    uint64_t m_StreamStart = 0;
    uint64_t m_StreamLimit = 0;
    uint32_t m_FormatVersion = 0;
    bool m_BigEndian = false;
    bool m_HasTypeTrees = true;
    int32_t m_TargetPlatform = 0;
    TransferFlags m_Options = kNoTransferFlags;
    CacheReaderBase* m_Cache = nullptr;
    bool m_OpenedFromPath = false;
    ResourceImageGroup m_ResourceImages;
    std::atomic<int32_t> m_RefCount{1};
};

// Logs the open step's result for a path: -1 "Unknown error occurred while
// loading '%s'.", 1 the newer-version message, 2 the size message (with the
// file's length); nothing for 0.
void ReportSerializedFileOpenResult(int32_t result, const char* path, uint64_t fileSize);

// Logs the layout mismatch of an object read with more or fewer bytes than its
// entry records.
void ReportLayoutMismatch(const Type* type, uint32_t expectedSize, uint64_t bytesRead, Object* object);

// The class name of an object's script, for messages; null when unknown.
// Filled by the script component module.
using ScriptClassNameQuery = const char* (*)(Object& object);

struct ScriptClassNameServices
{
    ScriptClassNameQuery query = nullptr;
};
VELTO_SEAM(ScriptClassNameServices, GetScriptClassNameServices, "VeltoScriptComponent")

// Former class ids: a stored class id a class used to have, mapped to its
// current one. The lookup answers -1 for a negative id, the mapped id, or the
// id itself.
void RegisterFormerClassID(int32_t formerClassID, int32_t currentClassID);
int32_t LookupCurrentClassID(int32_t classID);
void ClearFormerClassIDs();

// The registered type of a class id: none for -1, else the registered type or
// the registry's placeholder for an unregistered id.
const Type* TypeForSerializedClassID(int32_t classID);
