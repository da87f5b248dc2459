#include "Runtime/Utilities/Crc32.h"

#include <array>

namespace
{
constexpr uint32_t kReflectedPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> MakeCrc32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1u) ? (value >> 1) ^ kReflectedPolynomial : value >> 1;
        table[i] = value;
    }
    return table;
}

// Built by the compiler, so the CRC is usable from static initialisers of other
// translation units before any start-up code has run.
constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();
} // namespace

uint32_t Crc32Update(uint32_t state, const void* first, const void* end)
{
    const uint8_t* p = static_cast<const uint8_t*>(first);
    const uint8_t* stop = static_cast<const uint8_t*>(end);
    // A reversed range hashes nothing rather than walking off through memory.
    if (p == nullptr || stop <= p)
        return state;
    for (; p != stop; ++p)
        state = kCrc32Table[(state ^ *p) & 0xFFu] ^ (state >> 8);
    return state;
}
