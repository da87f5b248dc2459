#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <set>
#include <vector>

#include "Runtime/Animation/Data/BlobTransfer.h"
#include "Runtime/Animation/Data/ValueArray.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace gestalo::blobtest
{
// A heap allocator that counts what it hands out; what is still live when it
// goes away is freed then (the tests build blobs part by part and drop them).
class CountingAllocator : public memory::RuntimeBaseAllocator
{
public:
    CountingAllocator() = default;
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;
    ~CountingAllocator() override
    {
        for (void* piece : m_Live)
            m_Heap.Deallocate(piece);
    }
    void* Allocate(size_t size, size_t alignment) override
    {
        ++allocations;
        bytes += size;
        lastAlignment = alignment;
        void* piece = m_Heap.Allocate(size, alignment);
        m_Live.insert(piece);
        return piece;
    }
    void Deallocate(void* pointer) override
    {
        ++deallocations;
        if (m_Live.erase(pointer) != 0)
            m_Heap.Deallocate(pointer);
    }

    size_t allocations = 0;
    size_t deallocations = 0;
    size_t bytes = 0;
    size_t lastAlignment = 0;

private:
    memory::HeapAllocator m_Heap{kMemAnimation};
    std::set<void*> m_Live;
};

template <class R> std::vector<uint8_t> WriteBlobBinary(R& record, memory::RuntimeBaseAllocator* allocator)
{
    return WriteBinaryWith(
        [&](StreamBinaryWriter& writer)
        {
            writer.SetUserData(allocator);
            record.TransferWrite(writer);
        });
}

template <class R> bool ReadBlobBinary(const std::vector<uint8_t>& bytes, R& record, memory::RuntimeBaseAllocator& allocator)
{
    BytesCache cache(bytes);
    StreamBinaryReader reader;
    reader.SetUserData(&allocator);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    record.TransferRead(reader);
    const bool outOfBounds = reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return !outOfBounds;
}

// The tree of a record under a root "Base" of the given type name.
template <class R> void BuildBlobTree(R& record, TypeTree& tree, const char* typeName = R::GetTypeString())
{
    tree.Reset();
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    builder.EnterField("Base", typeName, &record, kNoFieldMetaFlags);
    record.Transfer(builder);
    builder.LeaveField();
}

// Reads the record with the type-converting reader from bytes stored under
// the tree; false when the read ran out of bounds.
template <class R>
bool SafeReadBlob(const std::vector<uint8_t>& bytes, const TypeTree& stored, R& record, memory::RuntimeBaseAllocator& allocator,
                  TransferFlags flags = kNoTransferFlags, const char* typeName = R::GetTypeString())
{
    BytesCache cache(bytes);
    SafeReader reader(flags, kMemDefault, stored.Root(), 0, bytes.size());
    reader.SetUserData(&allocator);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    SafeReadEnterField(reader, "Base", typeName, nullptr, kSafeReadAcceptAnyType);
    record.Transfer(reader);
    SafeReadLeaveField(reader);
    const bool outOfBounds = reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return !outOfBounds;
}

// A constant of the given values, part by part from the allocator.
inline ValueArrayConstant* MakeConstant(memory::RuntimeBaseAllocator& allocator, std::initializer_list<ValueConstant> values)
{
    ValueArrayConstant* constant = NewBlobRecord<ValueArrayConstant>(allocator);
    BlobArrayResize(constant->m_ValueArray, constant->m_Count, allocator, static_cast<uint32_t>(values.size()));
    uint32_t i = 0;
    for (const ValueConstant& value : values)
        constant->m_ValueArray[i++] = value;
    return constant;
}

// The bits of a float, as a 4-byte stored word.
inline uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// The child of a node by name, or none.
inline TypeTreeIterator Child(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
        if (std::strcmp(child.Name(), name) == 0)
            return child;
    return TypeTreeIterator();
}
} // namespace gestalo::blobtest
