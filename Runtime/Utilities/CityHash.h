#pragma once

#include <cstddef>
#include <cstdint>

// CityHash64, version 1.1: a 64-bit non-cryptographic hash of a byte range,
// for any length (its results differ from version 1.0's).
uint64_t CityHash64(const void* bytes, size_t length);

inline uint64_t ComputeCityHash64(const void* bytes, size_t length)
{
    return CityHash64(bytes, length);
}
