/*
 * Collects type records, object bytes, script types and external references, then lays them out as
 * one serialized file whose shape follows the format version and byte order. Live objects are
 * first turned into bytes with this writer installed as the thread's identifier mapping, so
 * references resolve through the map that MapInstanceID fills. Stored bytes gather in one shared
 * buffer, and the object entries keep offsets into it. Write sorts the entries, fixes each
 * object's place, builds the metadata and then assembles header, metadata and data. Records,
 * externals and mappings must therefore be in place before whatever refers to them by index or
 * instance id is added.
 */
#include "Runtime/Serialize/Persistent/SerializedFileWriter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/File/AtomicFileWriter.h"
#include "Runtime/File/MemoryCacher.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineVersion.h"
#include "Runtime/Serialize/SwapEndian.h"
#include "Runtime/Serialize/TypeTreeIO.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Appends values in the file's byte order; aligns from the buffer's start.
class MetadataOutput
{
public:
    MetadataOutput(dynamic_array<uint8_t>& out, bool swap) : m_Out(out), m_Swap(swap) {}

    template <class T> void Put(T value)
    {
        // The value was passed by copy, so swapping it leaves the caller's variable alone.
        if (m_Swap)
            SwapEndianBytes(value);
        const size_t at = m_Out.size();
        m_Out.resize_uninitialized(at + sizeof(T));
        std::memcpy(m_Out.data() + at, &value, sizeof(T));
    }
    // Raw bytes are never swapped, whatever the file's byte order: strings and hashes go through
    // here.
    void PutBytes(const void* bytes, size_t size)
    {
        const size_t at = m_Out.size();
        m_Out.resize_uninitialized(at + size);
        if (size != 0)
            std::memcpy(m_Out.data() + at, bytes, size);
    }
    // The terminating zero is stored too, so a text of 5 characters takes 6 bytes and an empty one
    // takes 1.
    void PutString(const core::string& text) { PutBytes(text.c_str(), text.size() + 1); }
    void Align()
    {
        while ((m_Out.size() & 3) != 0)
            m_Out.push_back(0);
    }

private:
    // No position is kept besides the buffer's size, so the type tree writers can append to the
    // same buffer between two Puts.
    dynamic_array<uint8_t>& m_Out;
    bool m_Swap;
};

// The header's words use this order even in a little-endian file. 0x00012345 is stored as 00 01 23
// 45.
void PutBigEndianWord(uint8_t* at, uint32_t value)
{
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

// The alignment must be a power of two, since the mask clears the low bits. With alignment 8, 13
// becomes 20 & ~7 = 16, while 16 becomes 23 & ~7 and stays 16.
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

// Swaps the stored field at the position; answers the position after it, or
// false when the bytes end first.
bool SwapStoredField(TypeTreeIterator node, uint8_t* bytes, size_t size, uint64_t& position, bool bigEndian, uint32_t depth)
{
    // Bounds the recursion, so a tree nested too deeply fails instead of exhausting the stack.
    if (depth > kMaxTypeTreeDepth)
        return false;
    if (node.IsArray())
    {
        // An array node has two children: the size field, then one element node that describes
        // every element.
        const TypeTreeIterator sizeNode = node.FirstChild();
        const TypeTreeIterator element = sizeNode ? sizeNode.Next() : TypeTreeIterator();
        if (!element || position + 4 > size)
            return false;
        // The count has to be read in host order before its stored bytes are reversed; afterwards
        // it could no longer drive the loop. When the bytes are big-endian, only this local copy
        // is swapped for reading.
        uint32_t count = 0;
        std::memcpy(&count, bytes + position, 4);
        if (bigEndian)
            SwapEndianBytes(count);
        SwapEndianArray(bytes + position, 4, 1);
        position += 4;
        // The element node is walked again for each item, with the position moving on. A count
        // larger than the data fails once an element no longer fits.
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!SwapStoredField(element, bytes, size, position, bigEndian, depth + 1))
                return false;
        }
    }
    else if (const TypeTreeIterator child = node.FirstChild())
    {
        // A node with children has no bytes of its own: its fields are visited in order and its
        // own byte size is not consulted.
        for (TypeTreeIterator it = child; it; it = it.Next())
        {
            if (!SwapStoredField(it, bytes, size, position, bigEndian, depth + 1))
                return false;
        }
    }
    else
    {
        // A leaf is swapped only at widths 2, 4 and 8; at other widths it is just stepped over. A
        // negative width gives no length to step by, so it fails.
        const int32_t width = node.ByteSize();
        if (width < 0 || position + static_cast<uint64_t>(width) > size)
            return false;
        if (width == 2 || width == 4 || width == 8)
            SwapEndianArray(bytes + position, static_cast<size_t>(width), 1);
        position += static_cast<uint64_t>(width);
    }
    // Padding counts from the start of the object. An aligned array of 3 single bytes at position
    // 0 ends at 4 + 3 = 7 and moves on to 8.
    if ((node.MetaFlags() & kAlignBytesFlag) != 0)
        position = AlignUp(position, 4);
    // Final padding may be absent from the bytes, so the position may pass the size up to the next
    // multiple of four: with size 7, position 8 is accepted. Any field after that fails its own
    // bounds check.
    return position <= AlignUp(size, 4);
}
} // namespace

bool SwapObjectBytesByTypeTree(const TypeTree& tree, uint8_t* bytes, size_t size, bool bytesAreBigEndian)
{
    // Bytes beyond the tree's last field are left as they are and do not cause a failure. After a
    // failure, the fields already passed stay swapped.
    uint64_t position = 0;
    return SwapStoredField(tree.Root(), bytes, size, position, bytesAreBigEndian, 0);
}

SerializedFileWriter::SerializedFileWriter(uint32_t formatVersion, bool bigEndian, bool typeTrees)
    : m_Version(formatVersion), m_BigEndian(bigEndian), m_TypeTrees(typeTrees), m_EngineVersion(GetEngineVersionString()),
      m_Types(kMemSerialization), m_Objects(kMemSerialization), m_ObjectBytes(kMemSerialization), m_ScriptTypes(kMemSerialization),
      m_Externals(kMemSerialization)
{
    DebugAssertMsg(formatVersion >= kMinimumSerializedFileVersion && formatVersion <= kLatestSerializedFileVersion, "a readable format version");
    // Versions below 13 always carry type trees.
    if (formatVersion < 13)
        m_TypeTrees = true;
}

// Appends without looking for an equal record, so calling twice gives two indices. Indices stay
// valid because records are never removed or reordered.
uint32_t SerializedFileWriter::AddType(int32_t classID, const TypeTree* tree, int16_t scriptTypeIndex, bool stripped, const Hash128& scriptID,
                                       const Hash128& typeHash)
{
    TypeEntry& entry = m_Types.emplace_back();
    entry.classID = classID;
    entry.stripped = stripped ? 1 : 0;
    entry.scriptTypeIndex = scriptTypeIndex;
    entry.scriptID = scriptID;
    entry.typeHash = typeHash;
    entry.hasTree = tree != nullptr;
    if (tree != nullptr)
        entry.tree = *tree;
    return static_cast<uint32_t>(m_Types.size() - 1);
}

void SerializedFileWriter::AddObject(int64_t pathID, uint32_t typeIndex, const void* bytes, size_t size)
{
    // Each object starts at a multiple of 8 in the shared buffer, with zeros filling the gap. The
    // entry keeps an offset, not a pointer, because the buffer may move as it grows. The type
    // index must come from a record already added, since WriteMetadata looks it up directly.
    const uint64_t start = AlignUp(m_ObjectBytes.size(), 8);
    m_ObjectBytes.resize_initialized(start, 0);
    m_ObjectBytes.resize_uninitialized(start + size);
    if (size != 0)
        std::memcpy(m_ObjectBytes.data() + start, bytes, size);
    m_Objects.push_back(ObjectEntry{pathID, typeIndex, start, size});
}

uint32_t SerializedFileWriter::AddObject(int64_t pathID, Object& object, TransferFlags flags, int16_t scriptTypeIndex)
{
    return AddLiveObject(pathID, object, flags, scriptTypeIndex, nullptr);
}

uint32_t SerializedFileWriter::AddObject(int64_t pathID, Object& object, const BinaryFormWriter& writeBinaryForm, TransferFlags flags)
{
    // An empty function becomes a null pointer, which makes AddLiveObject fall back to the class's
    // own routine.
    return AddLiveObject(pathID, object, flags, -1, writeBinaryForm ? &writeBinaryForm : nullptr);
}

uint32_t SerializedFileWriter::AddLiveObject(int64_t pathID, Object& object, TransferFlags flags, int16_t scriptTypeIndex,
                                             const BinaryFormWriter* writeBinaryForm)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTree(object, tree, flags);
    const int32_t classID = object.GetType()->GetPersistentTypeID();
    uint32_t typeIndex = 0;
    // The first record with the same class id and script type index is shared, including one added
    // by hand through AddType. Its stored tree is not replaced by the one generated here.
    for (; typeIndex < m_Types.size(); ++typeIndex)
    {
        if (m_Types[typeIndex].classID == classID && m_Types[typeIndex].scriptTypeIndex == scriptTypeIndex)
            break;
    }
    if (typeIndex == m_Types.size())
        AddType(classID, &tree, scriptTypeIndex);

    // Mapped before the write, so that an object referring to itself finds its own path id. This
    // replaces an earlier mapping of the same instance id.
    MapInstanceID(object.GetInstanceID(), 0, pathID);
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    StreamBinaryWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cache);
    // The mapping and m_Writing are set just for the write: InstanceIDToLocalIdentifier needs
    // m_Writing and the path id to record who held an unmapped reference. Both pointers are
    // cleared right after, so later lookups record nothing.
    SetThreadWriteIdentifierMapping(this);
    m_Writing = &object;
    m_WritingPathID = pathID;
    if (writeBinaryForm != nullptr)
        (*writeBinaryForm)(writer);
    else
        object.DispatchTransferWrite(writer);
    m_Writing = nullptr;
    SetThreadWriteIdentifierMapping(nullptr);
    const uint64_t size = writer.GetCachedWriter().GetPosition();
    writer.GetCachedWriter().CompleteWriting();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size);
    // The cache holds its data in separate blocks, while the swap and AddObject need one
    // contiguous run, so the bytes are copied out first.
    MemoryCacherReadBlocks reader(cache.GetBlocks(), static_cast<int32_t>(size), BlockMemoryCacheWriter::kBlockSize);
    if (size != 0)
        reader.DirectRead(bytes.data(), 0, size);
    // The swap follows the tree just generated, so a form written by a BinaryFormWriter has to
    // match the class's tree as well.
    if (m_BigEndian)
        SwapObjectBytesByTypeTree(tree, bytes.data(), bytes.size(), false);
    AddObject(pathID, typeIndex, bytes.data(), bytes.size());
    return typeIndex;
}

void SerializedFileWriter::MapInstanceID(InstanceID instanceID, int32_t fileID, int64_t pathID)
{
    m_Identifiers[instanceID] = LocalSerializedObjectIdentifier{fileID, pathID};
}

LocalSerializedObjectIdentifier SerializedFileWriter::InstanceIDToLocalIdentifier(InstanceID instanceID)
{
    const auto found = m_Identifiers.find(instanceID);
    if (found != m_Identifiers.end())
        return found->second;
    // Null references and lookups outside a live write are not recorded. The same missing target
    // met twice gives two entries.
    if (m_Writing != nullptr && instanceID != kInstanceIDNone)
        m_Unmapped.push_back(UnmappedReference{m_Writing->GetInstanceID(), m_WritingPathID, instanceID});
    return LocalSerializedObjectIdentifier{};
}

int32_t SerializedFileWriter::AddScriptType(int32_t fileIndex, int64_t localID)
{
    m_ScriptTypes.push_back(SerializedScriptType{fileIndex, localID});
    return static_cast<int32_t>(m_ScriptTypes.size() - 1);
}

int32_t SerializedFileWriter::AddExternal(const char* path, const uint32_t guid[4], int32_t type)
{
    ExternalFileReference& external = m_Externals.emplace_back();
    external.path = path;
    external.type = type;
    if (guid != nullptr)
        std::memcpy(external.guid, guid, sizeof(external.guid));
    // The size after the append is the id, which leaves 0 to mean the file itself.
    return static_cast<int32_t>(m_Externals.size());
}

// Below version 16 objects name their record by a key: its class id, or a
// negative number for a script record (and for a second record of a class).
int32_t SerializedFileWriter::StoredTypeKey(uint32_t typeIndex) const
{
    if (m_Version >= 16)
        return static_cast<int32_t>(typeIndex);
    const TypeEntry& type = m_Types[typeIndex];
    bool firstOfClass = true;
    // Only earlier records count, so the first of a class keeps the plain id. Records of classes
    // 1, 4 and 1 without scripts get keys 1, 4 and -1 - 2 = -3.
    for (uint32_t i = 0; i < typeIndex; ++i)
        firstOfClass = firstOfClass && m_Types[i].classID != type.classID;
    if (type.scriptTypeIndex < 0 && firstOfClass)
        return type.classID;
    return -1 - static_cast<int32_t>(typeIndex);
}

// The order of the Puts is the file format: moving or adding one shifts everything after it. The
// starts must run parallel to the sorted objects, as entry i of both is written together.
void SerializedFileWriter::WriteMetadata(dynamic_array<uint8_t>& out, const dynamic_array<ObjectEntry>& objects,
                                         const dynamic_array<uint64_t>& starts) const
{
    MetadataOutput meta(out, m_BigEndian);
    if (m_Version >= 7)
        meta.PutString(m_EngineVersion);
    if (m_Version >= 8)
        meta.Put<int32_t>(m_TargetPlatform);
    // Below 13 there is no flag to say that trees are missing, which is why the constructor forces
    // them on there.
    if (m_Version >= 13)
        meta.Put<uint8_t>(m_TypeTrees ? 1 : 0);

    meta.Put<int32_t>(static_cast<int32_t>(m_Types.size()));
    for (uint32_t i = 0; i < m_Types.size(); ++i)
    {
        const TypeEntry& type = m_Types[i];
        const int32_t key = StoredTypeKey(i);
        // From version 16 a record stores its class id and objects refer to it by index. Below
        // that the record stores the same key its objects repeat.
        meta.Put<int32_t>(m_Version >= 16 ? type.classID : key);
        if (m_Version >= 16)
            meta.Put<uint8_t>(type.stripped);
        if (m_Version >= 17)
            meta.Put<int16_t>(type.scriptTypeIndex);
        if (m_Version >= 13)
        {
            // Below 16 a negative key counts as class -1 here, so script records and repeated
            // records of a class also store a script id.
            const int32_t classID = m_Version >= 16 ? type.classID : (key < 0 ? -1 : key);
            if (classID == -1 || classID == 114 || (m_Version >= 17 && type.scriptTypeIndex >= 0))
                meta.PutBytes(&type.scriptID, sizeof(Hash128));
            meta.PutBytes(&type.typeHash, sizeof(Hash128));
        }
        if (m_TypeTrees)
        {
            // A record added without a tree gets a bare root, so that every
            // name offset names a text.
            TypeTree bare(kMemTempAlloc);
            bare.GetNode(0).m_TypeStrOffset = bare.StoreName("Object");
            bare.GetNode(0).m_NameStrOffset = bare.StoreName("Base");
            const TypeTree& tree = type.hasTree ? type.tree : bare;
            if (m_Version == 10 || m_Version >= 12)
                WriteTypeTreeBlob(tree, out, m_BigEndian);
            else
                WriteTypeTreeRecursive(tree, out, static_cast<int>(m_Version), m_BigEndian);
        }
    }
    if (m_Version >= 7 && m_Version <= 13)
        meta.Put<int32_t>(0);

    meta.Put<int32_t>(static_cast<int32_t>(objects.size()));
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const ObjectEntry& object = objects[i];
        const TypeEntry& type = m_Types[object.typeIndex];
        if (m_Version >= 14)
        {
            // Aligned for each entry because entries can end off a multiple of four: in version 16
            // one takes 8 + 4 + 4 + 4 + 2 + 1 = 23 bytes, so one byte of padding precedes the
            // next.
            meta.Align();
            meta.Put<int64_t>(object.pathID);
        }
        else
            meta.Put<int32_t>(static_cast<int32_t>(object.pathID));
        meta.Put<uint32_t>(static_cast<uint32_t>(starts[i]));
        meta.Put<uint32_t>(static_cast<uint32_t>(object.size));
        meta.Put<int32_t>(StoredTypeKey(object.typeIndex));
        // The key may be negative or shared in meaning with an index, so below 16 the class id is
        // stored beside it.
        if (m_Version < 16)
            meta.Put<int16_t>(static_cast<int16_t>(type.classID));
        if (m_Version <= 10)
            meta.Put<uint16_t>(0);
        if (m_Version >= 11 && m_Version <= 16)
            meta.Put<int16_t>(type.scriptTypeIndex);
        if (m_Version == 15 || m_Version == 16)
            meta.Put<uint8_t>(type.stripped);
    }

    if (m_Version >= 11)
    {
        meta.Put<int32_t>(static_cast<int32_t>(m_ScriptTypes.size()));
        for (const SerializedScriptType& script : m_ScriptTypes)
        {
            meta.Put<int32_t>(script.fileIndex);
            if (m_Version >= 14)
            {
                meta.Align();
                meta.Put<int64_t>(script.localID);
            }
            else
                meta.Put<int32_t>(static_cast<int32_t>(script.localID));
        }
    }
    meta.Put<int32_t>(static_cast<int32_t>(m_Externals.size()));
    for (const ExternalFileReference& external : m_Externals)
    {
        if (m_Version >= 6)
            meta.PutString(core::string());
        if (m_Version >= 5)
        {
            for (uint32_t word : external.guid)
                meta.Put<uint32_t>(word);
            meta.Put<int32_t>(external.type);
        }
        meta.PutString(external.path);
    }
    if (m_Version >= 5)
        meta.PutString(m_UserInformation);
}

void SerializedFileWriter::Write(dynamic_array<uint8_t>& output) const
{
    // Sorting a copy leaves the entries in the order they were added and lets Write be const. The
    // stable sort keeps objects with equal path ids in that order too.
    dynamic_array<ObjectEntry> objects(m_Objects, kMemTempAlloc);
    std::stable_sort(objects.begin(), objects.end(), [](const ObjectEntry& a, const ObjectEntry& b) { return a.pathID < b.pathID; });
    // Object byte starts, relative to the data offset; below version 9 the data
    // follows the header.
    const uint64_t base = m_Version >= 9 ? 0 : kSerializedFileHeaderSize;
    dynamic_array<uint64_t> starts(kMemTempAlloc);
    // Places are assigned in sorted order. Sizes 5 and 12 give starts 0 and 8 and a data size of
    // 20, with no padding after the last object.
    uint64_t dataSize = 0;
    for (const ObjectEntry& object : objects)
    {
        dataSize = AlignUp(dataSize, 8);
        starts.push_back(base + dataSize);
        dataSize += object.size;
    }
    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    // The starts do not depend on the metadata's length, so the metadata can be built before the
    // data offset, which does depend on it, is known.
    WriteMetadata(metadata, objects, starts);

    output.clear();
    uint64_t dataOffset = 0;
    uint64_t fileSize = 0;
    uint32_t metadataSize = 0;
    if (m_Version >= 9)
    {
        metadataSize = static_cast<uint32_t>(metadata.size());
        // The metadata comes first here, so its length decides where the data begins: an end at
        // 100 puts the data at 112. The zero fill covers the gap.
        dataOffset = AlignUp(kSerializedFileHeaderSize + metadata.size(), 16);
        fileSize = dataOffset + dataSize;
        output.resize_initialized(fileSize, 0);
        std::memcpy(output.data() + kSerializedFileHeaderSize, metadata.data(), metadata.size());
        output[16] = m_BigEndian ? 1 : 0;
    }
    else
    {
        // The byte order flag leads the metadata at the end of the file and counts toward its
        // size, hence the extra one.
        metadataSize = static_cast<uint32_t>(metadata.size() + 1);
        const uint64_t metadataStart = kSerializedFileHeaderSize + dataSize;
        fileSize = metadataStart + metadataSize;
        output.resize_initialized(fileSize, 0);
        output[metadataStart] = m_BigEndian ? 1 : 0;
        std::memcpy(output.data() + metadataStart + 1, metadata.data(), metadata.size());
    }
    for (size_t i = 0; i < objects.size(); ++i)
    {
        // The source offset follows the order of adding, the target offset the sorted order. Below
        // version 9 the data offset is 0 and the starts already include the header.
        if (objects[i].size != 0)
            std::memcpy(output.data() + dataOffset + starts[i], m_ObjectBytes.data() + objects[i].start, objects[i].size);
    }
    PutBigEndianWord(output.data(), metadataSize);
    PutBigEndianWord(output.data() + 4, static_cast<uint32_t>(fileSize));
    PutBigEndianWord(output.data() + 8, m_Version);
    PutBigEndianWord(output.data() + 12, static_cast<uint32_t>(dataOffset));
}

bool SerializedFileWriter::WriteToFile(const char* path) const
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    Write(bytes);
    AtomicFileWriter file;
    // Each step runs only if the one before succeeded, so Commit is never reached after a failed
    // Write.
    const bool written = file.Begin(path) && file.Write(bytes.data(), bytes.size()) && file.Commit();
    if (!written)
        ErrorString(Format("Could not write the serialized file '%s'.", path).c_str());
    return written;
}
