#include <benchmark/benchmark.h>
#include <lz4.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Shaders/BinarySubProgramWriter.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/Tests/StoredShader.h"

// Reading a shader asset whose blob holds three platform blocks (64 KB of
// program data each) beside LZ4_decompress_safe of the chosen block alone;
// parsing a typical binary sub-program entry beside a memcpy of its bytes.

namespace
{
std::vector<uint8_t> TypicalShaderEntry()
{
    BinarySubProgramWriter entry;
    entry.Header(kBinarySubProgramSamplerIndexVersion, 4).Word(2).String("FOG_LINEAR").String("INSTANCING_ON");
    std::vector<char> code(1500, ' ');
    std::memcpy(code.data(), "#version 300 es", 15);
    entry.Word(static_cast<uint32_t>(code.size())).Bytes(code.data(), code.size());
    entry.Word(0).Word(3).Int(0).Int(0).Int(3).Int(1).Int(4).Int(2);
    entry.Word(2).String("$Globals").Int(0).Word(2).Value("_Color", 0, 1, 4, false, 0, 0).Value("_MainTex_ST", 0, 1, 4, false, 0, 1);
    entry.Word(0);
    entry.String("VeltoPerDraw").Int(128).Word(2).Value("velto_ObjectToWorld", 0, 4, 4, true, 0, 0).Value("velto_WorldToObject", 0, 4, 4, true, 0, 64);
    entry.Word(0);
    entry.Word(2).String("_MainTex").Int(0).Int(0).Int(0).Int(4).String("VeltoPerDraw").Int(1).Int(0).Int(0);
    return entry.Data();
}

struct ShaderAssetBench
{
    std::vector<uint8_t> stored;
    std::vector<char> chosenBlock;
    size_t chosenSize = 0;
    RecordingGfxDevice device;

    ShaderAssetBench()
    {
        InitShaderNameRegistries();
        InitializeShaderPropertyNames();
        EnsureObjectModelForBenchmarks();
        StoredShader shader;
        shader.m_Name = "Bench";
        shader.m_ParsedForm.m_Name = "Bench/Shader";
        const std::vector<uint8_t> entry = TypicalShaderEntry();
        const uint32_t count = 64 * 1024 / static_cast<uint32_t>(entry.size());
        for (const uint32_t platform : {14u, 9u, 5u})
        {
            std::vector<uint8_t> data = ProgramDataOf(std::vector<std::vector<uint8_t>>(count, entry));
            data[data.size() - 1] = static_cast<uint8_t>(platform);
            shader.AddBlock(platform, data);
            if (platform == 9)
            {
                const uint8_t* block = shader.compressedBlob.data() + shader.offsets.back();
                chosenBlock.assign(block, block + shader.compressedLengths.back());
                chosenSize = data.size();
            }
        }
        stored = WriteBinary(shader);
        device.SetRenderer(kGfxRendererOpenGLES3x);
    }
};

ShaderAssetBench& GetShaderAssetBench()
{
    static ShaderAssetBench bench;
    return bench;
}

void BM_ShaderAssetRead(benchmark::State& state)
{
    ShaderAssetBench& bench = GetShaderAssetBench();
    SetBackendGfxDevice(&bench.device);
    BytesCache cache(bench.stored);
    Shader* shader = CreateObjectFromCode<Shader>();
    for (auto _ : state)
    {
        StreamBinaryReader reader;
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bench.stored.size());
        shader->DispatchTransferRead(reader);
        benchmark::DoNotOptimize(shader->GetProgramData().data());
    }
    Object::DeleteInstance(shader);
    SetBackendGfxDevice(nullptr);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.chosenSize));
}
BENCHMARK(BM_ShaderAssetRead);

void BM_ShaderAssetReadBaselineLz4Block(benchmark::State& state)
{
    ShaderAssetBench& bench = GetShaderAssetBench();
    std::vector<char> out(bench.chosenSize);
    for (auto _ : state)
    {
        const int size = LZ4_decompress_safe(bench.chosenBlock.data(), out.data(), static_cast<int>(bench.chosenBlock.size()),
                                             static_cast<int>(out.size()));
        benchmark::DoNotOptimize(size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bench.chosenSize));
}
BENCHMARK(BM_ShaderAssetReadBaselineLz4Block);

void BM_ParseBinarySubProgram(benchmark::State& state)
{
    GetShaderAssetBench();
    const std::vector<uint8_t> entry = TypicalShaderEntry();
    for (auto _ : state)
    {
        std::unique_ptr<SerializedSubProgram> parsed(ParseBinarySubProgram(entry.data(), entry.data() + entry.size()));
        benchmark::DoNotOptimize(parsed.get());
    }
}
BENCHMARK(BM_ParseBinarySubProgram);

void BM_ParseBinarySubProgramBaselineMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t> entry = TypicalShaderEntry();
    std::vector<uint8_t> copy(entry.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), entry.data(), entry.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ParseBinarySubProgramBaselineMemcpy);
} // namespace
