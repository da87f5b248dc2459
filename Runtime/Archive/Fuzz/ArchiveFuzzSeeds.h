/*
 * Gives the archive fuzz targets one shared block of repetitive sample bytes, a 21-character
 * phrase shifted slightly each 97 bytes, to build seeds from.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Archive/ArchiveWriter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Fuzz/FuzzSupport.h"

// Text-like bytes that every coder shrinks.
inline std::vector<uint8_t> ArchiveFuzzSampleBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>("pose bone mesh frame "[i % 21] + (i / 97) % 3);
    return bytes;
}
