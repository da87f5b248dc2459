#pragma once

#include <cstdint>

// A 32-bit mask ("m_Bits"), such as a camera's culling mask of layers.
struct BitField
{
    uint32_t m_Bits;

    BitField() = default;
    constexpr BitField(uint32_t bits) : m_Bits(bits) {}
    constexpr operator uint32_t() const { return m_Bits; }

    // False for a bit outside 0..31 (a shift that far is undefined).
    bool IsSet(int bit) const { return bit >= 0 && bit < 32 && ((m_Bits >> bit) & 1u) != 0; }
};
