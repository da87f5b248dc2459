#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/File/MemoryCacher.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/StreamBinaryReader.h"
#include "Runtime/Serialize/StreamBinaryWriter.h"
#include "Runtime/Serialize/SwapEndian.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Bytes in memory read through a MemoryCacherReadBlocks, as a serialized
// file's cache would hand them out.
class BytesCache
{
public:
    explicit BytesCache(const std::vector<uint8_t>& bytes, uint64_t blockSize = 256) : m_Bytes(bytes)
    {
        const size_t blocks = m_Bytes.size() / blockSize + 1;
        m_Bytes.resize(blocks * blockSize);
        for (size_t i = 0; i < blocks; ++i)
            m_Blocks.push_back(m_Bytes.data() + i * blockSize);
        m_Cache = new MemoryCacherReadBlocks(m_Blocks.data(), static_cast<int32_t>(bytes.size()), blockSize);
    }
    ~BytesCache() { delete m_Cache; }
    BytesCache(const BytesCache&) = delete;
    BytesCache& operator=(const BytesCache&) = delete;

    CacheReaderBase& Cache() { return *m_Cache; }

private:
    std::vector<uint8_t> m_Bytes;
    std::vector<uint8_t*> m_Blocks;
    MemoryCacherReadBlocks* m_Cache;
};

// The bytes write(writer) puts through a StreamBinaryWriter.
template <class WriteFunction> std::vector<uint8_t> WriteBinaryWith(WriteFunction&& write, TransferFlags flags = kNoTransferFlags)
{
    BlockMemoryCacheWriter cache(kMemDefault);
    StreamBinaryWriter writer(flags);
    writer.GetCachedWriter().InitWrite(cache);
    write(writer);
    const uint64_t size = writer.GetCachedWriter().GetPosition();
    writer.GetCachedWriter().CompleteWriting();
    std::vector<uint8_t> bytes(size);
    MemoryCacherReadBlocks reader(cache.GetBlocks(), static_cast<int32_t>(size), BlockMemoryCacheWriter::kBlockSize);
    if (size != 0)
        reader.DirectRead(bytes.data(), 0, size);
    return bytes;
}

// The binary form of a value.
template <class T> std::vector<uint8_t> WriteBinary(T& value, TransferFlags flags = kNoTransferFlags)
{
    return WriteBinaryWith([&value](StreamBinaryWriter& writer) { value.Transfer(writer); }, flags);
}

// Reads a value back with StreamBinaryReader; answers the bytes consumed.
template <class T> uint64_t ReadBinary(const std::vector<uint8_t>& bytes, T& value, TransferFlags flags = kNoTransferFlags)
{
    BytesCache cache(bytes);
    StreamBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    value.Transfer(reader);
    return reader.GetCachedReader().End();
}

// The type tree of a value: its fields under a root "Base" of the value's type.
template <class T> void BuildTypeTree(T& value, TypeTree& tree, TransferFlags flags = kNoTransferFlags)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, flags);
    builder.SetNativeRange(&value, sizeof(T));
    builder.EnterField("Base", T::GetTypeString(), &value, kNoFieldMetaFlags);
    value.Transfer(builder);
    builder.LeaveField();
}

// Reads a value with the SafeReader from bytes stored under a tree; answers
// the bytes consumed.
template <class T>
uint64_t SafeReadValue(const std::vector<uint8_t>& bytes, const TypeTree& stored, T& value, TransferFlags flags = kNoTransferFlags,
                       const FieldRenamingTable* renamings = nullptr)
{
    BytesCache cache(bytes);
    SafeReader reader(flags, kMemDefault, stored.Root(), 0, bytes.size());
    reader.SetOwnRenamingTable(renamings);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    SafeReadEnterField(reader, "Base", T::GetTypeString(), nullptr, kSafeReadAcceptAnyType);
    value.Transfer(reader);
    SafeReadLeaveField(reader);
    return reader.GetCachedReader().End();
}

// Writes `stored` (a value standing for data as an older version or hostile
// data left it) and reads it into `target` with the type-converting reader
// under the stored value's own tree, as a serialized file does. `target` is
// anything with DispatchTransferSafeRead (an engine object).
template <class Stored, class Target> void SafeReadInto(Stored& stored, Target& target)
{
    TypeTree tree;
    BuildTypeTree(stored, tree);
    const std::vector<uint8_t> bytes = WriteBinary(stored);
    BytesCache blocks(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    target.DispatchTransferSafeRead(reader);
}

// Appends values in either byte order, for hand-laid data.
class ByteWriter
{
public:
    explicit ByteWriter(bool bigEndian = false) : m_BigEndian(bigEndian) {}

    template <class T> ByteWriter& Put(T value)
    {
        if (m_BigEndian)
            SwapEndianBytes(value);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    ByteWriter& Text(const char* text)
    {
        const size_t length = std::strlen(text);
        Put<int32_t>(static_cast<int32_t>(length));
        m_Bytes.insert(m_Bytes.end(), text, text + length);
        return Align();
    }
    ByteWriter& Align()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    bool m_BigEndian;
    std::vector<uint8_t> m_Bytes;
};
