#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// What every fuzz target does alike: on request it writes its seed corpus
// (made by the engine's own writers) and exits, and while fuzzing it keeps
// the console quiet, since bad input is logged on almost every run.

// Writes one seed file into the folder; a file that cannot be made ends the
// process, so that a corpus is never silently incomplete.
inline void WriteFuzzSeed(const char* folder, const std::string& name, const uint8_t* bytes, size_t size)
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

inline void WriteFuzzSeed(const char* folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    WriteFuzzSeed(folder, name, bytes.data(), bytes.size());
}

// A seed of one leading byte (the target's mode or flags) and the bytes.
inline std::vector<uint8_t> FuzzSeedWithLeadingByte(uint8_t leading, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed(1, leading);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

// When VELTO_FUZZ_WRITE_SEEDS names a folder, writes the seed corpus there
// and exits; otherwise returns and the target fuzzes.
template <class WriteSeeds> void WriteFuzzSeedsAndExitWhenAsked(WriteSeeds&& writeSeeds)
{
    if (const char* folder = std::getenv("VELTO_FUZZ_WRITE_SEEDS"))
    {
        writeSeeds(folder);
        std::exit(0);
    }
}

// A console hook that drops every message.
inline bool SilenceFuzzConsole(void*, const char*, va_list)
{
    return true;
}
