#pragma once

#include <cstddef>
#include <cstdint>

// Standard CRC-32 (reflected polynomial 0x04C11DB7, table of 0xEDB88320): the
// value zlib's crc32 gives. A running CRC starts at kCrc32Start, takes any
// number of Crc32Update calls over consecutive pieces of the data, and is
// finished by complementing it (Crc32Finish); the pieces may be cut anywhere.
constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;

uint32_t Crc32Update(uint32_t state, const void* first, const void* end);

inline uint32_t Crc32Update(uint32_t state, const void* data, size_t size)
{
    return Crc32Update(state, data, static_cast<const uint8_t*>(data) + size);
}

inline uint32_t Crc32Finish(uint32_t state)
{
    return ~state;
}

// One-shot CRC-32 of a byte range.
inline uint32_t ComputeCrc32(const void* data, size_t size)
{
    return Crc32Finish(Crc32Update(kCrc32Start, data, size));
}
