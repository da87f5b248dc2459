// Fuzz target of the readers of compiled shader program data.
//
// Input: one mode byte, then the bytes. Mode 0: the bytes are one binary
// sub-program entry (ParseBinarySubProgram). Setting
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

namespace
{
std::vector<uint8_t> WithMode(uint8_t mode, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> seed(1, mode);
    seed.insert(seed.end(), bytes.begin(), bytes.end());
    return seed;
}

std::vector<uint8_t> TypicalEntry(uint32_t version)
{
    BinarySubProgramWriter entry;
    entry.Header(version, 4).Word(1).String("FOG_LINEAR").Word(8).Bytes("#version", 8);
    entry.Word(0).Word(2).Int(0).Int(0).Int(3).Int(1);
    entry.Word(2).String("$Globals").Int(0).Word(1).Value("_Color", 0, 1, 4, false, 0, 0);
    if (version >= kBinarySubProgramStructsVersion)
        entry.Word(0);
    entry.String("CB").Int(64).Word(1).Value("M", 0, 4, 4, true, 0, 0);
    if (version >= kBinarySubProgramStructsVersion)
        entry.Word(1).String("S").Int(16).Int(2).Int(32).Word(1).Value("v", 0, 1, 4, false, 0, 0);
    entry.Word(2).String("_MainTex").Int(0).Int(0).Int(3);
    if (version >= kBinarySubProgramTextureWordVersion)
        entry.Int(4);
    entry.String("CB").Int(1).Int(0).Int(0);
    return entry.Data();
}

void WriteProgramDataSeeds(const char* folder)
{
    WriteFuzzSeed(folder, "entry-oldest", WithMode(0, TypicalEntry(kBinarySubProgramMinVersion)));
    WriteFuzzSeed(folder, "entry-structs", WithMode(0, TypicalEntry(kBinarySubProgramStructsVersion)));
    WriteFuzzSeed(folder, "entry-samplers", WithMode(0, TypicalEntry(kBinarySubProgramSamplerIndexVersion)));
}

bool SilenceProgramDataFuzzConsole(void*, const char*, va_list)
{
    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitShaderNameRegistries();
    InitializeShaderPropertyNames();
    if (const char* folder = std::getenv("VELTO_FUZZ_WRITE_SEEDS"))
    {
        WriteProgramDataSeeds(folder);
        std::exit(0);
    }
    SetConsoleHook(&SilenceProgramDataFuzzConsole, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // A copy of exactly the entry's size, so that a read past it is reported.
    const std::vector<uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 1)
    {
    default:
    {
        std::unique_ptr<SerializedSubProgram> parsed(ParseBinarySubProgram(bytes.data(), bytes.data() + bytes.size()));
        break;
    }
    }
    return 0;
}
