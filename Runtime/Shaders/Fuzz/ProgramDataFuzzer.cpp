// Fuzz target of the readers of compiled shader program data.
//
// Input: one mode byte, then the bytes. Mode 0: one binary sub-program entry
// (ParseBinarySubProgram). Mode 1: a platform's program data, every entry of
// which is looked up and parsed (GetProgramDataEntry). Mode 2: a stored
// shader asset, blob arrays included, read by the binary reader on a device
// of renderer 11 (the unpack included). Setting
// VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus there and exits.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgramData.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/Tests/StoredShader.h"

namespace
{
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

// A shader as stored, with an uncompressed-looking blob entry per platform
// (LZ4 literals: one token, the bytes).
std::vector<uint8_t> StoredShaderSeed()
{
    StoredShader stored;
    stored.m_Name = "Fuzz";
    stored.m_ParsedForm.m_Name = "Fuzz/Shader";
    SerializedPass& pass = stored.m_ParsedForm.m_SubShaders.emplace_back().m_Passes.emplace_back();
    pass.m_ProgramMask = 1u << kShaderSlotVertex;
    pass.m_Programs[kShaderSlotVertex].m_SubPrograms.emplace_back().m_BlobIndex = 0;
    const std::vector<uint8_t> data = ProgramDataOf({TypicalEntry(kBinarySubProgramStructsVersion)});
    for (const uint32_t platform : {14u, 9u})
    {
        // A literal-only LZ4 block: token 0xF0, length bytes, the literals.
        std::vector<uint8_t> block = {0xF0};
        size_t rest = data.size() - 15;
        for (; rest >= 255; rest -= 255)
            block.push_back(255);
        block.push_back(static_cast<uint8_t>(rest));
        block.insert(block.end(), data.begin(), data.end());
        stored.AddPackedBlock(platform, block.data(), block.size(), static_cast<uint32_t>(data.size()));
    }
    return WriteBinary(stored);
}

void WriteProgramDataSeeds(const char* folder)
{
    WriteFuzzSeed(folder, "entry-oldest", FuzzSeedWithLeadingByte(0, TypicalEntry(kBinarySubProgramMinVersion)));
    WriteFuzzSeed(folder, "entry-structs", FuzzSeedWithLeadingByte(0, TypicalEntry(kBinarySubProgramStructsVersion)));
    WriteFuzzSeed(folder, "entry-samplers", FuzzSeedWithLeadingByte(0, TypicalEntry(kBinarySubProgramSamplerIndexVersion)));
    WriteFuzzSeed(folder, "program-data",
                  FuzzSeedWithLeadingByte(1, ProgramDataOf({TypicalEntry(kBinarySubProgramMinVersion), TypicalEntry(kBinarySubProgramSamplerIndexVersion)})));
    WriteFuzzSeed(folder, "stored-shader", FuzzSeedWithLeadingByte(2, StoredShaderSeed()));
}

void ReadStoredShader(const std::vector<uint8_t>& bytes)
{
    Shader* shader = CreateObjectFromCode<Shader>();
    BytesCache cache(bytes);
    {
        StreamBinaryReader reader(kNoTransferFlags, kMemTempAlloc);
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        shader->DispatchTransferRead(reader);
    }
    const uint8_t* entry = nullptr;
    uint32_t size = 0;
    for (uint32_t i = 0; i < 4 && shader->GetProgramDataEntry(i, entry, size); ++i)
        delete ParseBinarySubProgram(entry, entry + size);
    Object::DeleteInstance(shader);
}

RecordingGfxDevice* s_FuzzDevice = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitShaderNameRegistries();
    InitializeShaderPropertyNames();
    WriteFuzzSeedsAndExitWhenAsked(&WriteProgramDataSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterObjectModelClasses();
    RegisterClass_Shader("Core");
    InitializeTypeRegistry();
    s_FuzzDevice = new RecordingGfxDevice();
    s_FuzzDevice->SetRenderer(kGfxRendererOpenGLES3x);
    SetBackendGfxDevice(s_FuzzDevice);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // A copy of exactly the entry's size, so that a read past it is reported.
    const std::vector<uint8_t> bytes(data + 1, data + size);
    switch (data[0] % 3)
    {
    case 0:
    {
        std::unique_ptr<SerializedSubProgram> parsed(ParseBinarySubProgram(bytes.data(), bytes.data() + bytes.size()));
        break;
    }
    case 1:
    {
        dynamic_array<uint8_t> programData(kMemTempAlloc);
        programData.assign(bytes.data(), bytes.data() + bytes.size());
        const uint8_t* entry = nullptr;
        uint32_t entrySize = 0;
        for (uint32_t i = 0; i < 8 && GetProgramDataEntry(programData, i, entry, entrySize); ++i)
            delete ParseBinarySubProgram(entry, entry + entrySize);
        break;
    }
    default: ReadStoredShader(bytes); break;
    }
    return 0;
}
