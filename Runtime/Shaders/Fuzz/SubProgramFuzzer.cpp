// Fuzz target of sub-program loading and parameter upload.
//
// Input: one binary sub-program entry. It is parsed (ParseBinarySubProgram),
// loaded as a variant from the parsed record and, through a shader's program
// data, from a record that points at it (Prismal::SubProgram::Create); every
// loaded variant writes its values with an empty sheet (WriteValues), on the
// null device. Setting VELTO_FUZZ_WRITE_SEEDS=<folder> writes the seed corpus
// there and exits.

#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/BaseClasses/BaseClassesRegistration.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/StoredShader.h"

namespace
{
// Values, a constant buffer with a structure, a texture and a binding.
std::vector<uint8_t> VariantEntry(uint32_t version)
{
    BinarySubProgramWriter entry;
    entry.Header(version, 9).Word(1).String("SHADOWS_DEPTH").Word(4).Bytes("code", 4);
    entry.Word(0x3).Word(2).Int(0).Int(13).Int(1).Int(14);
    entry.Word(2).String("$Globals").Int(0).Word(2).Value("_Color", 0, 1, 4, false, 0, 0).Value("_Array", 0, 1, 1, false, 4, 16);
    if (version >= kBinarySubProgramStructsVersion)
        entry.Word(0);
    entry.String("VeltoInstancing_Props").Int(80).Word(1).Value("velto_ObjectToWorld", 0, 4, 4, true, 0, 0);
    if (version >= kBinarySubProgramStructsVersion)
        entry.Word(1).String("Item").Int(16).Int(2).Int(32).Word(1).Value("color", 0, 1, 4, false, 0, 0);
    entry.Word(2).String("_MainTex").Int(0).Int(0).Int(2);
    if (version >= kBinarySubProgramTextureWordVersion)
        entry.Int(4);
    entry.String("$Globals").Int(1).Int(0).Int(0);
    return entry.Data();
}

void WriteSubProgramSeeds(const char* folder)
{
    WriteFuzzSeed(folder, "variant-oldest", VariantEntry(kBinarySubProgramMinVersion));
    WriteFuzzSeed(folder, "variant-structs", VariantEntry(kBinarySubProgramStructsVersion));
    WriteFuzzSeed(folder, "variant-samplers", VariantEntry(kBinarySubProgramSamplerIndexVersion));
}

RecordingGfxDevice* s_SubProgramFuzzDevice = nullptr;
ShaderPropertySheet* s_EmptySheet = nullptr;

void LoadAndUpload(const SerializedSubProgram& record, Shader* shader)
{
    dynamic_array<int32_t> names(kMemTempAlloc);
    Prismal::SubProgram* subProgram = Prismal::SubProgram::Create(record, &names, shader);
    if (subProgram == nullptr)
        return;
    dynamic_array<uint8_t> values(kMemTempAlloc);
    GpuProgramPatchList patches;
    bool missingTexture = false;
    subProgram->GetParameters().WriteValues(s_EmptySheet, nullptr, values, 0, &patches, &missingTexture);
    dynamic_array<uint8_t> sheetValues(kMemTempAlloc);
    subProgram->GetParameters().WriteSheetValues(*s_EmptySheet, sheetValues);
    Prismal::DeleteSubProgram(subProgram);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitShaderNameRegistries();
    InitializeShaderPropertyNames();
    InitializeWellKnownConstantBufferNames();
    WriteFuzzSeedsAndExitWhenAsked(&WriteSubProgramSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterObjectModelClasses();
    RegisterClass_Shader("Core");
    InitializeTypeRegistry();
    s_SubProgramFuzzDevice = new RecordingGfxDevice();
    s_SubProgramFuzzDevice->SetRenderer(kGfxRendererNull);
    SetGfxDevice(s_SubProgramFuzzDevice);
    SetBackendGfxDevice(s_SubProgramFuzzDevice);
    InstallGpuProgramDeviceServices();
    s_EmptySheet = ShaderPropertySheet::Create(kMemShader);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the entry's size, so that a read past it is reported.
    const std::vector<uint8_t> bytes(data, data + size);
    std::unique_ptr<SerializedSubProgram> parsed(ParseBinarySubProgram(bytes.data(), bytes.data() + bytes.size()));
    if (parsed != nullptr)
        LoadAndUpload(*parsed, nullptr);

    Shader* shader = CreateObjectFromCode<Shader>();
    const std::vector<uint8_t> programData = ProgramDataOf({bytes});
    shader->GetProgramData().assign(programData.data(), programData.data() + programData.size());
    SerializedSubProgram record;
    record.m_BlobIndex = 0;
    record.m_Channels.m_Channels.push_back({0, 13});
    LoadAndUpload(record, shader);
    Object::DeleteInstance(shader);
    return 0;
}
