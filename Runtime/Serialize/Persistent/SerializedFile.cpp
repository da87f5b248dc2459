/*
 * Opens a serialized file over a block cache, checks its header and then answers object look-ups
 * from tables held in memory. The ways to open end in OpenFromCache, which runs ReadHeader; that
 * locates the metadata block, has ParseMetadata fill the type, object, script and external tables,
 * and lets PostLoad index the objects and replace outdated class ids. Object entries name their
 * type record by index, so records are appended and keep their places. Former class ids sit in one
 * process-wide table under a mutex and affect the files opened after they are registered. The
 * remaining functions log errors and swap in a cache for bulk loads.
 */
#include "Runtime/Serialize/Persistent/SerializedFile.h"

#include <algorithm>
#include <limits>
#include <cstring>
#include <map>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/File/DamagedFiles.h"
#include "Runtime/File/FileCacherRead.h"
#include "Runtime/File/FileObjects.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Serialize/SwapEndian.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
constexpr int32_t kScriptClassID = 114;
constexpr int32_t kPrefabInstanceClassIDForLayoutState = 2089858483;
// PostLoad gives this class id to objects whose script has the local id below in one of the
// built-in externals it recognises.
constexpr int32_t kBuiltinScriptReplacementClassID = 218;
constexpr int64_t kBuiltinScriptLocalID = 12000;

// Assembles the word by shifts, so the result depends on neither the host's byte order nor the
// alignment of the bytes: 00 00 01 02 gives 258. Each byte is widened to unsigned first, because
// shifting a promoted int by 24 could reach its sign bit.
uint32_t BigEndianWord(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// The mutex and the map are function-local statics: they are built on first use, so a registration
// made while other statics are still being initialised finds them ready.
Mutex& FormerClassIDMutex()
{
    static Mutex mutex;
    return mutex;
}
// The reference is to the shared map itself, so callers hold FormerClassIDMutex for as long as
// they use it.
std::map<int32_t, int32_t>& FormerClassIDs()
{
    static std::map<int32_t, int32_t> map;
    return map;
}

// A null type counts as a script host because negative stored class ids are read as "no type". The
// null test has to come first, as the second test calls through the pointer.
bool IsScriptHostType(const Type* type)
{
    return type == nullptr || type->IsDerivedFrom(TypeOf<MonoBehaviour>());
}
} // namespace

// ---- Type records ---------------------------------------------------------

SerializedTypeRecord::SerializedTypeRecord(const SerializedTypeRecord& other)
    : type(other.type), scriptID(other.scriptID), typeHash(other.typeHash), stripped(other.stripped), comparable(other.comparable),
      scriptTypeIndex(other.scriptTypeIndex), layoutState(other.layoutState)
{
    // Each record deletes its tree when it is destroyed, so a copy needs a tree of its own;
    // sharing the pointer would delete one tree twice.
    if (other.tree != nullptr)
        tree = NewFileObject<TypeTree>(kMemTypeTree, *other.tree);
}

SerializedTypeRecord& SerializedTypeRecord::operator=(const SerializedTypeRecord& other)
{
    if (this == &other)
        return *this;
    // The new tree is built before the old one is deleted and stored after the plain fields, so
    // the record ends up owning one tree, or none if the source has none.
    TypeTree* copy = other.tree != nullptr ? NewFileObject<TypeTree>(kMemTypeTree, *other.tree) : nullptr;
    DeleteFileObject(tree, kMemTypeTree);
    type = other.type;
    scriptID = other.scriptID;
    typeHash = other.typeHash;
    stripped = other.stripped;
    comparable = other.comparable;
    scriptTypeIndex = other.scriptTypeIndex;
    layoutState = other.layoutState;
    tree = copy;
    return *this;
}

SerializedTypeRecord::~SerializedTypeRecord()
{
    DeleteFileObject(tree, kMemTypeTree);
}

int32_t SerializedTypeRecord::GetClassID() const
{
    // FindOrAddTypeRecord uses the same -1 for a null type, which lets records without a type
    // match each other.
    return type != nullptr ? type->GetPersistentTypeID() : -1;
}

// ---- Class ids ------------------------------------------------------------

void RegisterFormerClassID(int32_t formerClassID, int32_t currentClassID)
{
    // Registering the same former id again replaces the earlier mapping.
    Mutex::AutoUnlock lock(FormerClassIDMutex());
    FormerClassIDs()[formerClassID] = currentClassID;
}

// Follows a single step and not a chain: with 5 mapped to 7 and 7 mapped to 9, looking up 5
// answers 7. A class renumbered twice therefore needs each former id registered with the final
// one.
int32_t LookupCurrentClassID(int32_t classID)
{
    if (classID < 0)
        return -1;
    Mutex::AutoUnlock lock(FormerClassIDMutex());
    const auto found = FormerClassIDs().find(classID);
    return found != FormerClassIDs().end() ? found->second : classID;
}

// Files opened earlier keep the class ids PostLoad gave them; until something is registered again,
// look-ups answer non-negative ids unchanged.
void ClearFormerClassIDs()
{
    Mutex::AutoUnlock lock(FormerClassIDMutex());
    FormerClassIDs().clear();
}

// Only -1 means "no type" here. The metadata parser folds other negative ids to -1 before it calls
// this.
const Type* TypeForSerializedClassID(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    return LookupOrPlaceholderTypeByID(classID);
}

// ---- The file -------------------------------------------------------------

SerializedFile::SerializedFile(MemLabelId label)
    : m_Label(label), m_Types(label), m_Objects(label), m_ScriptTypes(label), m_Externals(label)
{
}

// The cache and the images are deleted under the file's own label, which is why whoever hands them
// over must have allocated them under it.
SerializedFile::~SerializedFile()
{
    DeleteFileObject(m_Cache, m_Label);
    for (ResourceImage*& image : m_ResourceImages.resourceImages)
    {
        DeleteFileObject(image, m_Label);
        // The image group is a member and is destroyed after this body, so no slot may still point
        // to a deleted image.
        image = nullptr;
    }
}

// The count starts at 1 for the creator, and fetch_sub answers the value before the subtraction,
// so 1 marks the last owner. The acquire-release order makes the other owners' earlier writes
// visible before the file is destroyed.
void SerializedFile::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Copied out first, since the member may not be read once the destructor has run and the
        // memory still has to be freed under this label.
        const MemLabelId label = m_Label;
        this->~SerializedFile();
        FreeMemory(this, label, __FILE__, __LINE__);
    }
}

core::string SerializedFile::GetPathName() const
{
    // Empty until a cache has been attached by one of the ways to open.
    return m_Cache != nullptr ? m_Cache->GetPathName() : core::string();
}

int32_t SerializedFile::Open(const char* path, uint64_t blockSize, bool readAhead, uint64_t streamStart, int64_t streamLimit,
                             TransferFlags options, const ResourceImageGroup& images)
{
    // The first label is the one the cache is allocated under and must match the destructor's; the
    // second is an argument of the cache's constructor.
    CacheReaderBase* cache = NewFileObject<FileCacherRead>(m_Label, m_Label, path, blockSize, readAhead);
    // Tells TemporaryReadCache that the cache's path names a file that can be opened a second
    // time.
    m_OpenedFromPath = true;
    return OpenFromCache(cache, streamStart, streamLimit, options, images);
}

namespace
{
// Bytes the file owns, handed out in 4 KiB blocks.
class SerializedFileMemoryCache : public CacheReaderBase
{
public:
    static constexpr uint64_t kBlockSize = 4096;

    SerializedFileMemoryCache(MemLabelId label, const void* bytes, size_t size) : m_Bytes(label)
    {
        m_Bytes.resize_uninitialized(size);
        // An empty input may come with a null pointer, which memcpy does not accept even for zero
        // bytes.
        if (size != 0)
            std::memcpy(m_Bytes.data(), bytes, size);
    }
    // Copies the whole range or none of it; a range outside the bytes zeroes the destination and
    // fails. Testing the position first keeps the subtraction from wrapping, and subtracting
    // avoids a sum of position and size that could overflow.
    bool DirectRead(void* destination, uint64_t position, uint64_t size) override
    {
        if (position > m_Bytes.size() || size > m_Bytes.size() - position)
        {
            std::memset(destination, 0, size);
            return false;
        }
        if (size != 0)
            std::memcpy(destination, m_Bytes.data() + position, size);
        return true;
    }
    // Both ends are clamped to the data, so the last block may be short and a block past the end
    // is empty. With 5000 bytes, block 0 covers 0 to 4096, block 1 covers 4096 to 5000, and block
    // 2 has begin equal to end.
    bool LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end) override
    {
        const uint64_t start = std::min<uint64_t>(uint64_t(block) * kBlockSize, m_Bytes.size());
        const uint64_t stop = std::min<uint64_t>(start + kBlockSize, m_Bytes.size());
        *begin = m_Bytes.data() + start;
        *end = m_Bytes.data() + stop;
        return true;
    }
    // Nothing to undo: a lock hands out pointers into m_Bytes, which stays in place as long as the
    // cache lives.
    void UnlockCacheBlock(int32_t) override {}
    uint64_t GetCacheSize() const override { return kBlockSize; }
    core::string GetPathName() const override { return core::string("memory"); }
    uint64_t GetFileLength() const override { return m_Bytes.size(); }
    const void* GetAddressOfMemory() override { return m_Bytes.data(); }

private:
    dynamic_array<uint8_t> m_Bytes;
};
} // namespace

// The cache copies the bytes, so the caller may free them once this returns. The start 0 and limit
// -1 make the whole copy the stream.
int32_t SerializedFile::OpenFromMemory(const void* bytes, size_t size, TransferFlags options)
{
    CacheReaderBase* cache = NewFileObject<SerializedFileMemoryCache>(m_Label, m_Label, bytes, size);
    return OpenFromCache(cache, 0, -1, options);
}

int32_t SerializedFile::OpenFromCache(CacheReaderBase* cache, uint64_t streamStart, int64_t streamLimit, TransferFlags options,
                                      const ResourceImageGroup& images)
{
    DebugAssertMsg(m_Cache == nullptr, "a serialized file is opened once");
    // Ownership is taken before any check, so the cache and images are freed with the file even
    // when opening fails.
    m_Cache = cache;
    m_ResourceImages = images;
    const uint64_t length = cache->GetFileLength();
    if (length > kMaximumSerializedFileSize)
        return kSerializedFileTooLarge;
    m_StreamStart = streamStart;
    // The limit is an absolute position in the cache, not a length counted from the stream start,
    // and is cut to the data that exists.
    m_StreamLimit = streamLimit < 0 ? length : std::min<uint64_t>(static_cast<uint64_t>(streamLimit), length);
    m_Options = options | kSerializedFileOpened;
    return ReadHeader();
}

// Uses the dense table when BuildObjectIndex made one and a binary search otherwise. Answers a
// pointer into m_Objects, or null for an unknown id; the table is -1 at ids below its end that no
// object has.
const SerializedObjectEntry* SerializedFile::FindObject(int64_t pathID) const
{
    if (!m_ObjectIndexByPathID.empty())
    {
        if (pathID < 0 || static_cast<uint64_t>(pathID) >= m_ObjectIndexByPathID.size())
            return nullptr;
        const int32_t index = m_ObjectIndexByPathID[static_cast<size_t>(pathID)];
        return index >= 0 ? &m_Objects[static_cast<size_t>(index)] : nullptr;
    }
    const SerializedObjectEntry* found =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                         [](const SerializedObjectEntry& entry, int64_t id) { return entry.pathID < id; });
    return found != m_Objects.end() && found->pathID == pathID ? found : nullptr;
}

// Checks the fixed header, finds the metadata for the file's version, and parses it from a
// temporary buffer. The header words are big-endian in every version, while the byte order flag
// applies to the metadata.
int32_t SerializedFile::ReadHeader()
{
    // The first test guards the subtraction, which would wrap to a huge length if the limit lay
    // before the start.
    if (m_StreamLimit < m_StreamStart || m_StreamLimit - m_StreamStart < kSerializedFileHeaderSize)
        return kSerializedFileInvalid;
    uint8_t header[kSerializedFileHeaderSize];
    if (!m_Cache->DirectRead(header, m_StreamStart, sizeof(header)))
        return kSerializedFileInvalid;
    const uint32_t metadataSize = BigEndianWord(header);
    const uint64_t fileSize = BigEndianWord(header + 4);
    m_FormatVersion = BigEndianWord(header + 8);
    const uint32_t dataOffset = BigEndianWord(header + 12);
    if (metadataSize == 0xFFFFFFFFu || m_FormatVersion < kMinimumSerializedFileVersion)
        return kSerializedFileInvalid;
    if (m_FormatVersion > kLatestSerializedFileVersion)
        return kSerializedFileNewerVersion;

    uint8_t byteOrder = 0;
    uint64_t metadataStart = 0;
    uint64_t metadataLength = 0;
    uint64_t dataEnd = 0;
    if (m_FormatVersion >= 9)
    {
        // From version 9 the metadata sits right behind the header and the data may run to the
        // file's end. With a metadata size of 100 and a file size of 4096, the metadata takes
        // bytes 20 to 119 and dataEnd is 4096.
        if (dataOffset > fileSize || m_StreamStart + fileSize > m_StreamLimit || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return kSerializedFileInvalid;
        // The metadata must lie inside the file before a buffer of its size is made.
        if (kSerializedFileHeaderSize + uint64_t(metadataSize) > fileSize)
            return kSerializedFileInvalid;
        byteOrder = header[16];
        metadataStart = kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        dataEnd = fileSize;
    }
    else
    {
        // Below version 9 the metadata is the tail and bounds the data. With a file size of 1000
        // and a metadata size of 200, byte 800 is the byte order, the metadata is the 199 bytes
        // from 801, and dataEnd is 800. A size of 0 would leave no byte for the order.
        if (metadataSize == 0 || metadataSize > fileSize || m_StreamStart + fileSize > m_StreamLimit)
            return kSerializedFileInvalid;
        if (!m_Cache->DirectRead(&byteOrder, m_StreamStart + fileSize - metadataSize, 1))
            return kSerializedFileInvalid;
        metadataStart = fileSize - metadataSize + 1;
        metadataLength = metadataSize - 1;
        dataEnd = fileSize - metadataSize;
    }
    if (byteOrder > 1)
        return kSerializedFileInvalid;
    m_BigEndian = byteOrder == 1;

    dynamic_array<uint8_t> metadata(kMemSerialization);
    metadata.resize_uninitialized(metadataLength);
    if (metadataLength != 0 && !m_Cache->DirectRead(metadata.data(), m_StreamStart + metadataStart, metadataLength))
        return kSerializedFileInvalid;
    // Below version 9 the objects' starts already count from the stream start, so the header's
    // data offset is not added.
    const uint32_t effectiveDataOffset = m_FormatVersion >= 9 ? dataOffset : 0;
    if (!ParseMetadata(metadata.data(), metadataLength, effectiveDataOffset, dataEnd))
        return kSerializedFileInvalid;
    // Runs after a complete parse because it needs the script types and externals, which come last
    // in the block.
    PostLoad();
    return kSerializedFileOpenSucceeded;
}

// A linear search, so the index it answers is the first match. Appending may move m_Types:
// references to records taken before the call must not be used after it, while indices stay good.
uint32_t SerializedFile::FindOrAddTypeRecord(const Type* type, bool stripped, int16_t scriptTypeIndex, int32_t sourceIndex)
{
    const int32_t classID = type != nullptr ? type->GetPersistentTypeID() : -1;
    // A source of another class id rules out every match, so giving an object a new class appends
    // a record and leaves the source, which other objects may share, as it was.
    const bool sourceMatches = sourceIndex < 0 || m_Types[sourceIndex].GetClassID() == classID;
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SerializedTypeRecord& record = m_Types[i];
        if (record.GetClassID() == classID && (record.stripped != 0) == stripped && record.scriptTypeIndex == scriptTypeIndex && sourceMatches)
            return static_cast<uint32_t>(i);
    }
    SerializedTypeRecord& added = m_Types.emplace_back();
    added.type = type;
    added.stripped = stripped ? 1 : 0;
    added.scriptTypeIndex = scriptTypeIndex;
    if (sourceIndex >= 0)
    {
        // The array may have moved when the record was appended.
        const SerializedTypeRecord& source = m_Types[sourceIndex];
        if (source.typeHash != added.typeHash)
        {
            if (source.tree != nullptr)
                added.tree = NewFileObject<TypeTree>(kMemTypeTree, *source.tree);
            added.typeHash = source.typeHash;
        }
    }
    return static_cast<uint32_t>(m_Types.size() - 1);
}

// The old record is passed as the source so that its layout data can carry over, and the script
// type index is reset to -1. The record reference is read just for the arguments, before an append
// can move the array.
void SerializedFile::GiveObjectClassID(SerializedObjectEntry& entry, int32_t classID)
{
    const SerializedTypeRecord& record = m_Types[entry.typeIndex];
    entry.typeIndex = FindOrAddTypeRecord(TypeForSerializedClassID(classID), record.stripped != 0, -1, static_cast<int32_t>(entry.typeIndex));
}

void SerializedFile::BuildObjectIndex()
{
    // Dense when every path id is below four times the count (plus some room
    // for a small file): files number their objects from 1 up.
    const int64_t limit = 4 * static_cast<int64_t>(m_Objects.size()) + 1024;
    int64_t largest = -1;
    for (const SerializedObjectEntry& entry : m_Objects)
    {
        // One id outside the range leaves the table empty, and FindObject then searches the
        // entries. With 100 objects the limit is 1424, so ids 0 to 1423 qualify and the table
        // holds at most 1424 slots.
        if (entry.pathID < 0 || entry.pathID >= limit)
            return;
        largest = std::max(largest, entry.pathID);
    }
    if (largest < 0)
        return;
    m_ObjectIndexByPathID.resize_initialized(static_cast<size_t>(largest) + 1, -1);
    // The entry the sorted search finds: the first of equal path ids.
    for (size_t i = m_Objects.size(); i-- > 0;)
        m_ObjectIndexByPathID[static_cast<size_t>(m_Objects[i].pathID)] = static_cast<int32_t>(i);
}

// Changes the entries' type indices and not their order or path ids, so the index built first
// stays valid. Records are appended during the loop, which is why the per-record table is sized
// once from the records that were read.
void SerializedFile::PostLoad()
{
    BuildObjectIndex();
    // The current class id of each record's, looked up once per record (the
    // table of former ids is locked for every look-up).
    constexpr int32_t kNotLookedUp = std::numeric_limits<int32_t>::min();
    dynamic_array<int32_t> currentOfRecord(m_Types.size(), kNotLookedUp, kMemTempAlloc);
    for (SerializedObjectEntry& entry : m_Objects)
    {
        const SerializedTypeRecord& record = m_Types[entry.typeIndex];
        if (IsScriptHostType(record.type))
        {
            // Out-of-range script or external indices mean "no script".
            const int32_t scriptIndex = record.scriptTypeIndex;
            if (scriptIndex < 0 || static_cast<size_t>(scriptIndex) >= m_ScriptTypes.size())
                continue;
            const SerializedScriptType& script = m_ScriptTypes[scriptIndex];
            // The file index counts from 1: index 1 is m_Externals[0]. Zero and negative values
            // name no external and leave the object as it is.
            if (script.fileIndex < 1 || static_cast<size_t>(script.fileIndex) > m_Externals.size())
                continue;
            const ExternalFileReference& external = m_Externals[script.fileIndex - 1];
            // Either the path or the guid is enough to recognise the built-in file; the local id
            // must match as well before the class is replaced.
            const bool builtin = external.path == "library/velto default resources" ||
                                 (external.guid[0] == 0 && external.guid[1] == 0 && external.guid[2] == 14 && external.guid[3] == 0);
            if (script.localID == kBuiltinScriptLocalID && builtin)
                GiveObjectClassID(entry, kBuiltinScriptReplacementClassID);
            continue;
        }
        const int32_t classID = record.GetClassID();
        int32_t current = entry.typeIndex < currentOfRecord.size() ? currentOfRecord[entry.typeIndex] : kNotLookedUp;
        if (current == kNotLookedUp)
        {
            current = LookupCurrentClassID(classID);
            if (entry.typeIndex < currentOfRecord.size())
                currentOfRecord[entry.typeIndex] = current;
        }
        // Objects whose class id is already current keep their record.
        if (current != classID && current >= 0)
            GiveObjectClassID(entry, current);
    }
}

// ---- Messages ---------------------------------------------------------------

void ReportSerializedFileOpenResult(int32_t result, const char* path, uint64_t fileSize)
{
    // A damaged file is named once, however often it is asked for.
    if (result == kSerializedFileInvalid && !NoteDamagedFile(path, "does not open as a serialized file"))
        return;
    if (result == kSerializedFileInvalid)
        ErrorString(Format("Unknown error occurred while loading '%s'.", path).c_str());
    else if (result == kSerializedFileNewerVersion)
        ErrorString(Format("Failed to load '%s' because it was serialized with a newer version of Velto. (Has a higher SerializedFile version)", path)
                        .c_str());
    else if (result == kSerializedFileTooLarge)
        ErrorString(Format("Serialized file size of %s (%llu bytes) exceeds maximum. File name: '%s'.  Serialized files over %s (%llu bytes) cannot "
                           "be loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, re-balancing asset locations, "
                           "or limiting their serialized size e.g. limiting the maximum texture sizes.",
                           FormatByteSize(static_cast<int64_t>(fileSize)).c_str(), static_cast<unsigned long long>(fileSize), path,
                           FormatByteSize(4294967295ll).c_str(), 4294967295ull)
                        .c_str());
}

// The scripting bridge names the class of an object's script; until it does,
// no script is known.
void ReportLayoutMismatch(const Type* type, uint32_t expectedSize, uint64_t bytesRead, Object* object)
{
    const int read = static_cast<int>(bytesRead);
    const int expected = static_cast<int>(expectedSize);
    // Without an object the message is logged under id 0.
    const int32_t instanceID = object != nullptr ? object->GetInstanceID() : 0;
    core::string message;
    if (type == nullptr)
        message = Format("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", read, expected);
    else if (type->IsDerivedFrom(TypeOf<MonoBehaviour>()))
    {
        // The query and the object are both tested before the call; if either is absent, or the
        // query answers null, the message says the script is unknown.
        const char* className =
            GetScriptClassNameServices().query != nullptr && object != nullptr ? GetScriptClassNameServices().query(*object) : nullptr;
        const core::string name = className != nullptr ? Format("probably %s?", className) : core::string("script unknown or not yet loaded");
        message = Format("A scripted object (%s) has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\n"
                         "Did you #ifdef VELTO_EDITOR a section of your serialized properties in any of your scripts?",
                         name.c_str(), read, expected);
    }
    else if (type->factory != nullptr)
        message = Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)", type->GetName(), read, expected);
    else
        message = Format("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but expected %d bytes)",
                         type->GetPersistentTypeID(), read, expected);
    ErrorStringObject(message.c_str(), instanceID);
}

// ---- Temporary read cache ---------------------------------------------------

SerializedFile::TemporaryReadCache::TemporaryReadCache(SerializedFile& file) : m_File(file), m_Previous(file.m_Cache)
{
    // A file opened from a cache or from memory keeps that cache, as its path need not name
    // anything on disk: the memory cache answers "memory". The destructor tests the same flag, so
    // it undoes just what was done here.
    if (!m_File.m_OpenedFromPath)
        return;
    const core::string path = m_Previous->GetPathName();
    m_File.m_Cache = NewFileObject<FileCacherRead>(kMemTempAlloc, kMemTempAlloc, path.c_str(), FileCacherRead::kBatchLoadBlockSize, true);
}

// Pointers to the temporary cache taken through GetCache during its lifetime end here, whereas the
// previous cache stayed open throughout. The file has to outlive this object, and nested ones must
// end in reverse order.
SerializedFile::TemporaryReadCache::~TemporaryReadCache()
{
    if (!m_File.m_OpenedFromPath)
        return;
    // The label has to be the one the constructor allocated the temporary cache under.
    DeleteFileObject(m_File.m_Cache, kMemTempAlloc);
    m_File.m_Cache = m_Previous;
}
