#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/dynamic_array.h"

// Bit-packed arrays of compressed meshes and compressed curves. Item k of a
// vector with bit size b occupies bits k*b .. k*b+b-1 of the bytes, least
// significant first (bit j is bit j % 8 of byte j / 8); the array holds
// (items * b + 7) / 8 bytes.

// Floats quantised over [start, start + range].
struct PackedBitVectorFloat
{
    uint32_t m_NumItems = 0;
    float m_Range = 0.0f;
    float m_Start = 0.0f;
    dynamic_array<uint8_t> m_Data{kMemDynamicArray};
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr size_t kSerializedMinimumSize = 20;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Range, "m_Range");
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unsigned integers of up to 32 bits.
struct PackedBitVectorInt
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data{kMemDynamicArray};
    uint8_t m_BitSize = 0;

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr size_t kSerializedMinimumSize = 12;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Transfer(m_BitSize, "m_BitSize");
        transfer.Align();
    }
};

// Unit quaternions in 32 bits each: a 3-bit header (index of the dropped
// largest component, plus 4 when it is negative) and the other three
// components in index order, 9 bits for the one after the dropped one
// (cyclically) and 10 bits for the other two.
struct PackedBitVectorQuat
{
    uint32_t m_NumItems = 0;
    dynamic_array<uint8_t> m_Data{kMemDynamicArray};

    static const char* GetTypeString() { return "PackedBitVector"; }
    static constexpr size_t kSerializedMinimumSize = 8;
    static constexpr bool kSerializedMightContainPPtr = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_NumItems, "m_NumItems");
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
        transfer.Align();
    }
};

// Bytes a vector of the count and bit size needs.
inline uint64_t GetPackedBitVectorByteCount(uint64_t items, uint32_t bitSize)
{
    return (items * bitSize + 7) / 8;
}

// Whether the vector's bytes hold its items and its bit size is at most 32:
// what every unpack needs before it reads.
bool IsPackedBitVectorConsistent(const PackedBitVectorFloat& vector);
bool IsPackedBitVectorConsistent(const PackedBitVectorInt& vector);
bool IsPackedBitVectorConsistent(const PackedBitVectorQuat& vector);

// Packs chunks * itemsPerChunk floats read chunkStride bytes apart. The bit
// size is capped at 24; with growWithRange it first grows by ceil(log2(range))
// when that is positive. All-equal values pack at bit size 0 with no bytes.
void PackFloats(PackedBitVectorFloat& vector, const float* source, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t chunks, int bitSize,
                bool growWithRange);
// Unpacks chunks * itemsPerChunk items from item firstItem, writing chunks
// chunkStride bytes apart; chunks -1 is every item from firstItem.
// A request past the items, or an inconsistent vector, logs an error and
// writes nothing.
void UnpackFloats(const PackedBitVectorFloat& vector, float* destination, uint32_t itemsPerChunk, uint32_t chunkStride, uint32_t firstItem,
                  int32_t chunks);

// The bit size is that of the largest value (0 when all are 0).
void PackInts(PackedBitVectorInt& vector, const uint32_t* values, uint32_t count);
void PackInts(PackedBitVectorInt& vector, const uint16_t* values, uint32_t count);
// Unpacks every item (the 16-bit form keeps each value's low 16 bits); an
// inconsistent vector logs an error and writes nothing.
void UnpackInts(const PackedBitVectorInt& vector, uint32_t* destination);
void UnpackInts(const PackedBitVectorInt& vector, uint16_t* destination);
// Item index of a consistent vector, masked to the bit size.
uint32_t GetPackedInt(const PackedBitVectorInt& vector, uint32_t index);

// Quaternions as x, y, z, w floats.
void PackQuats(PackedBitVectorQuat& vector, const float* quaternions, uint32_t count);
void UnpackQuats(const PackedBitVectorQuat& vector, float* destination);
