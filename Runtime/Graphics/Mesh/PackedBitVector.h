#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/ContainerTransfers.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/dynamic_array.h"

// Items quantised to m_BitSize bits each and packed least significant bit
// first: item k occupies bits k * m_BitSize .. k * m_BitSize + m_BitSize - 1
// of m_Data, bit j being bit j % 8 of byte j / 8.

// Floats between m_Start and m_Start + m_Range. Stored as "PackedBitVector":
// "m_NumItems", "m_Range", "m_Start", "m_Data" (aligned), "m_BitSize" (aligned).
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
        TRANSFER(m_NumItems);
        TRANSFER(m_Range);
        TRANSFER(m_Start);
        TRANSFER(m_Data);
        TRANSFER(m_BitSize);
        transfer.Align();
    }
};

// Unsigned integers. Stored as "PackedBitVector": "m_NumItems", "m_Data"
// (aligned), "m_BitSize" (aligned).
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
        TRANSFER(m_NumItems);
        TRANSFER(m_Data);
        TRANSFER(m_BitSize);
        transfer.Align();
    }
};
