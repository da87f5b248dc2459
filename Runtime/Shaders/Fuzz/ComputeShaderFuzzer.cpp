// Fuzz target of the compute shader's stored form and its kernel creation.
//
// Input: one flag byte (bit 0: the data has the other byte order; bit 1: the
// bytes are a whole compute shader, else one variant), then the bytes. A
// variant is read by the type-converting reader under its own stored tree and
// by the binary reader; a shader by the binary reader, then loaded on a
// recording Metal device (kernel states, capacities, constant-buffer layout)
// and its first kernel dispatched. Setting VELTO_FUZZ_WRITE_SEEDS=<folder>
// writes the seed corpus made by the writer there and exits.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Logging/LogHooks.h"
#include "Runtime/Serialize/Fuzz/FuzzRecord.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

namespace
{
ComputeShaderResource SeedResource(const char* name, int32_t bindPoint)
{
    ComputeShaderResource resource;
    resource.name = FastPropertyName(name).index;
    resource.bindPoint = bindPoint;
    resource.texDimension = 2;
    return resource;
}

ComputeShaderVariant SeedVariant()
{
    ComputeShaderVariant variant;
    variant.targetRenderer = kGfxRendererMetal;
    variant.resourcesResolved = true;
    ComputeShaderCB& cb = variant.constantBuffers.emplace_back();
    cb.name = FastPropertyName("Params").index;
    cb.byteSize = 32;
    ComputeShaderParam param;
    param.name = FastPropertyName("Scale").index;
    param.arraySize = 2;
    param.rowCount = 1;
    param.colCount = 1;
    cb.params.push_back(param);
    ComputeShaderKernel& kernel = variant.kernels.emplace_back();
    kernel.name = FastPropertyName("Main").index;
    kernel.cbs.push_back(SeedResource("Params", 0));
    kernel.textures.push_back(SeedResource("Source", 1));
    kernel.builtinSamplers.push_back(ComputeShaderBuiltinSampler{3, 1});
    kernel.inBuffers.push_back(SeedResource("Input", 2));
    kernel.outBuffers.push_back(SeedResource("Output", 3));
    kernel.code.push_back(0x4D);
    kernel.threadGroupSize[0] = 64;
    kernel.threadGroupSize[1] = 1;
    kernel.threadGroupSize[2] = 1;
    return variant;
}

std::vector<uint8_t> WriteShader(ComputeShader& shader)
{
    return WriteBinaryWith([&shader](StreamBinaryWriter& writer) { shader.DispatchTransferWrite(writer); });
}

void WriteComputeSeeds(const char* folder)
{
    ComputeShaderVariant variant = SeedVariant();
    WriteFuzzSeed(folder, "variant", FuzzSeedWithLeadingByte(0, WriteBinary(variant)));
    WriteFuzzSeed(folder, "variant-swapped-flag", FuzzSeedWithLeadingByte(1, WriteBinary(variant)));
    ComputeShader shader(kMemShader, kCreateObjectUnregistered);
    shader.SetName("Fuzz");
    shader.GetVariants().push_back(variant);
    shader.GetVariants().push_back(SeedVariant());
    shader.GetVariants()[1].targetRenderer = kGfxRendererOpenGLES3x;
    WriteFuzzSeed(folder, "shader", FuzzSeedWithLeadingByte(2, WriteShader(shader)));
}

TypeTree* s_VariantTree = nullptr;
RecordingGfxDevice* s_Device = nullptr;

void ReadShader(const std::vector<uint8_t>& bytes, TransferFlags flags)
{
    ComputeShader shader(kMemShader, kCreateObjectUnregistered);
    BytesCache cache(bytes);
    {
        StreamBinaryReader reader(flags, kMemTempAlloc);
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        shader.DispatchTransferRead(reader);
    }
    shader.AwakeAfterLoad(kAwakeLoadedFromDisk);
    if (shader.GetKernelCount() > 0)
        shader.DispatchComputeShader(0, 1, 1, 1, nullptr);
    shader.PrepareForDestruction();
    s_Device->ClearLog();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitShaderNameRegistries();
    InitializeShaderPropertyNames();
    WriteFuzzSeedsAndExitWhenAsked(&WriteComputeSeeds);
    SetConsoleHook(&SilenceFuzzConsole, nullptr);
    RegisterDefaultSafeReadConverters();
    ComputeShaderVariant variant;
    s_VariantTree = new TypeTree();
    BuildTypeTree(variant, *s_VariantTree);
    s_Device = new RecordingGfxDevice();
    s_Device->SetRenderer(kGfxRendererMetal);
    s_Device->SetAnswer(kGfxOpCreateComputeProgram, reinterpret_cast<ComputeProgramHandle>(uintptr_t(0x1000)));
    SetGfxDevice(s_Device);
    SetBackendGfxDevice(s_Device);
    GetGraphicsCaps().shaderCaps |= kShaderCapsComputeShaders;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const TransferFlags flags = (data[0] & 1) != 0 ? kSwapEndianess : kNoTransferFlags;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 2) != 0)
    {
        ReadShader(bytes, flags);
        return 0;
    }
    {
        ComputeShaderVariant variant;
        SafeReadValue(bytes, *s_VariantTree, variant, flags);
    }
    ComputeShaderVariant plain;
    ReadBinary(bytes, plain, flags);
    return 0;
}
