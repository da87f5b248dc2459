#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

// Reverses the byte order of a value of 1, 2, 4 or 8 bytes in place (1-byte
// values are left as they are).
template <class T> inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain values are swapped");
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "values of 1, 2, 4 or 8 bytes");
    if constexpr (sizeof(T) == 2)
    {
        uint16_t bits;
        std::memcpy(&bits, &value, 2);
        bits = __builtin_bswap16(bits);
        std::memcpy(&value, &bits, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        bits = __builtin_bswap32(bits);
        std::memcpy(&value, &bits, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, 8);
        bits = __builtin_bswap64(bits);
        std::memcpy(&value, &bits, 8);
    }
}

// Swaps every element of a run of width-byte values.
void SwapEndianArray(void* data, size_t width, size_t count);
