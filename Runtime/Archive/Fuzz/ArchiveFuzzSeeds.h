#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Archive/ArchiveWriter.h"
#include "Runtime/Logging/LogAssert.h"

inline void WriteArchiveFuzzSeed(const char* folder, const std::string& name, const uint8_t* bytes, size_t size)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fwrite(bytes, 1, size, file);
    std::fclose(file);
}

// Text-like bytes that every coder shrinks.
inline std::vector<uint8_t> ArchiveFuzzSampleBytes(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>("pose bone mesh frame "[i % 21] + (i / 97) % 3);
    return bytes;
}

inline bool SilenceArchiveFuzzConsole(void*, const char*, va_list)
{
    return true;
}
