/*
 * Measures two steps of the shader runtime: packing a variant's property values into a byte
 * buffer, and picking a variant for a keyword set. Each step has its own setup, built once on
 * first use and shared by the benchmarks that compare it. For packing, the engine's output also
 * supplies the bytes for the memcpy and the size the plain version has to match. For selection,
 * the requested set is looked up once during setup, so the timed calls find it in the cache.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/SerializedShaderProgram.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/xxHash.h"

// Writing a typical variant's value buffer (8 vectors, 4 matrices, 2 textures,
// one constant buffer) beside a memcpy of the same bytes, and beside the same
// writes done plainly on the standard library (each value found by its name
// in a std::unordered_map, its header word and bytes appended to a
// std::vector, the same size written): the memcpy looks nothing up; selecting a variant
// on a cache hit beside one std::unordered_map look-up of a 32-byte key.

namespace
{
struct UploadBenchmarkSetup
{
    GpuProgramParameters parameters;
    ShaderPropertySheet* sheet = nullptr;

    UploadBenchmarkSetup()
    {
        // Names are turned into IDs through these registries, so they come before any parameter or
        // property. The selection setup makes the same two calls, since either setup may be the
        // first one built.
        InitShaderNameRegistries();
        InitializeShaderPropertyNames();
        sheet = ShaderPropertySheet::Create(kMemShader);
        parameters.GetConstantBuffers().resize(1);
        parameters.GetConstantBuffers()[0].size = 512;
        const char* vectors[8] = {"_Color", "_Tint", "_Params", "_Fade", "_Rim", "_Scale", "_Offset", "_Extra"};
        for (int i = 0; i < 8; ++i)
        {
            // Vectors are packed 16 bytes apart: _Color at 0, _Extra at 112, ending at 128 where
            // the matrices begin.
            parameters.AddVectorParam(vectors[i], 16 * i, 0, 0, 4, 0, -1, nullptr);
            sheet->SetVector(FastPropertyName(vectors[i]), Vector4f(float(i), 1, 2, 3), 0);
        }
        const char* matrices[4] = {"_Model", "_Inverse", "_Texture", "_Light"};
        for (int i = 0; i < 4; ++i)
        {
            // Matrices are 64 bytes apart: _Model at 128, _Light at 320, ending at 384, within the
            // buffer's 512 bytes.
            parameters.AddMatrixParam(matrices[i], 128 + 64 * i, 0, 0, 4, 4, 0, -1, nullptr);
            sheet->SetMatrix(FastPropertyName(matrices[i]), Matrix4x4f::identity, 0);
        }
        parameters.AddTextureParam("_MainTex", 0, 0, false, 2, nullptr);
        parameters.AddTextureParam("_BumpMap", 1, 1, false, 2, nullptr);
        // 11 and 12 are plain ID numbers and no texture is created for them. The plain version
        // uses the same two.
        sheet->SetTextureID(FastPropertyName("_MainTex"), 11, 2, 0);
        sheet->SetTextureID(FastPropertyName("_BumpMap"), 12, 2, 0);
        // Comes after all parameters have been added, because the size depends on them.
        parameters.ComputeValueBufferSize();
    }
};

UploadBenchmarkSetup& GetUploadBenchmarkSetup()
{
    static UploadBenchmarkSetup setup;
    return setup;
}

void BM_GpuProgramWriteValues(benchmark::State& state)
{
    UploadBenchmarkSetup& setup = GetUploadBenchmarkSetup();
    dynamic_array<uint8_t> buffer;
    for (auto _ : state)
    {
        buffer.clear();
        setup.parameters.WriteValues(setup.sheet, nullptr, buffer, 0, nullptr, nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
    // The buffer still holds the last iteration's output, so its size is the number of bytes
    // written per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_GpuProgramWriteValues);

void BM_MemcpyOfTheValueBuffer(benchmark::State& state)
{
    UploadBenchmarkSetup& setup = GetUploadBenchmarkSetup();
    dynamic_array<uint8_t> source;
    // The engine fills the source once, outside the loop, so only the copy is timed.
    setup.parameters.WriteValues(setup.sheet, nullptr, source, 0, nullptr, nullptr);
    dynamic_array<uint8_t> buffer;
    buffer.reserve(source.size());
    for (auto _ : state)
    {
        buffer.resize_uninitialized(source.size());
        std::memcpy(buffer.data(), source.data(), source.size());
        benchmark::DoNotOptimize(buffer.data());
        // Makes the compiler treat the copied bytes as read, so it cannot drop the memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_MemcpyOfTheValueBuffer);

// The variant's values as a plain program keeps them: by name, each with its
// floats; the textures by name with their texture and unit.
struct PlainValueWrites
{
    struct Value
    {
        int32_t nameID;
        // Number of floats to copy: 4 for a vector, 16 for a matrix. The entry in valueByName must
        // hold at least that many.
        uint32_t floatCount;
    };
    struct Texture
    {
        int32_t nameID;
        int32_t unit;
    };
    std::vector<Value> values;
    std::vector<Texture> textures;
    std::unordered_map<int32_t, std::vector<float>> valueByName;
    std::unordered_map<int32_t, int32_t> textureByName;

    void Append(std::vector<uint8_t>& buffer, const void* bytes, size_t size) const
    {
        const uint8_t* from = static_cast<const uint8_t*>(bytes);
        buffer.insert(buffer.end(), from, from + size);
    }
    void AppendWord(std::vector<uint8_t>& buffer, uint32_t word) const { Append(buffer, &word, 4); }

    // For the values set up below this comes to 484 bytes: 4 for the first end mark, 8 * (4 + 16)
    // = 160 for vectors, 4 * (4 + 64) = 272 for matrices, 4 for the second end mark, 4 for the
    // texture count, 2 * 16 = 32 for textures and 8 for the two zero counts.
    void Write(std::vector<uint8_t>& buffer) const
    {
        // The values outside any buffer (none), then the buffer's values.
        AppendWord(buffer, kGpuValueSectionEnd);
        for (size_t i = 0; i < values.size(); ++i)
        {
            // The result is used without a test for a missing name, so each ID listed in values
            // needs an entry in the map. The same holds for textures and textureByName.
            const auto found = valueByName.find(values[i].nameID);
            // The low 16 bits carry the value's position in the list and the bits above them a 1,
            // so position 3 gives 0x00010003. Positions must stay below 65536; here they end at
            // 11.
            AppendWord(buffer, (1u << 16) | static_cast<uint32_t>(i));
            Append(buffer, found->second.data(), values[i].floatCount * sizeof(float));
        }
        AppendWord(buffer, kGpuValueSectionEnd);
        AppendWord(buffer, static_cast<uint32_t>(textures.size()));
        for (const Texture& texture : textures)
        {
            // Sixteen bytes per texture; _BumpMap on unit 1 gives 1, 1, 0, 12.
            const int32_t binding[4] = {texture.unit, texture.unit, 0, textureByName.find(texture.nameID)->second};
            Append(buffer, binding, sizeof(binding));
        }
        // No samplers, no buffers.
        AppendWord(buffer, 0);
        AppendWord(buffer, 0);
    }
};

void BM_PlainValueWritesOfTheSameValues(benchmark::State& state)
{
    // Called for its side effect: it initialises the name registries that FastPropertyName relies
    // on below.
    GetUploadBenchmarkSetup();
    PlainValueWrites plain;
    const char* vectors[8] = {"_Color", "_Tint", "_Params", "_Fade", "_Rim", "_Scale", "_Offset", "_Extra"};
    const char* matrices[4] = {"_Model", "_Inverse", "_Texture", "_Light"};
    for (int i = 0; i < 8; ++i)
    {
        plain.values.push_back({FastPropertyName(vectors[i]).index, 4});
        plain.valueByName[FastPropertyName(vectors[i]).index] = {float(i), 1, 2, 3};
    }
    for (int i = 0; i < 4; ++i)
    {
        plain.values.push_back({FastPropertyName(matrices[i]).index, 16});
        plain.valueByName[FastPropertyName(matrices[i]).index] = std::vector<float>(Matrix4x4f::identity.GetPtr(), Matrix4x4f::identity.GetPtr() + 16);
    }
    plain.textures = {{FastPropertyName("_MainTex").index, 0}, {FastPropertyName("_BumpMap").index, 1}};
    plain.textureByName = {{FastPropertyName("_MainTex").index, 11}, {FastPropertyName("_BumpMap").index, 12}};
    // Fair only while it writes as many bytes as the engine's writes.
    dynamic_array<uint8_t> engine;
    GetUploadBenchmarkSetup().parameters.WriteValues(GetUploadBenchmarkSetup().sheet, nullptr, engine, 0, nullptr, nullptr);
    std::vector<uint8_t> buffer;
    plain.Write(buffer);
    if (buffer.size() != engine.size())
    {
        state.SkipWithError("the plain writes give another size than the engine's");
        return;
    }
    for (auto _ : state)
    {
        // Clearing a std::vector keeps its storage, so after the write made for the size check the
        // loop does not allocate.
        buffer.clear();
        plain.Write(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * buffer.size()));
}
BENCHMARK(BM_PlainValueWritesOfTheSameValues);

struct SelectBenchmarkSetup
{
    Prismal::Program* program = nullptr;
    ShaderKeywordSet requested;

    SelectBenchmarkSetup()
    {
        InitShaderNameRegistries();
        InitializeShaderPropertyNames();
        SerializedProgram serialized;
        const char* keywords[4] = {"BENCH_A", "BENCH_B", "BENCH_C", "BENCH_D"};
        for (int i = 0; i < 16; ++i)
        {
            SerializedSubProgram& record = serialized.m_SubPrograms.emplace_back();
            record.m_GpuProgramType = 9;
            // The bits of i choose the keywords, so the 16 records cover every combination of the
            // four. Record 5, binary 0101, has BENCH_A and BENCH_C, exactly the set requested
            // below.
            for (int k = 0; k < 4; ++k)
                if ((i >> k) & 1)
                    record.m_KeywordSet.Enable(ShaderKeyword::Create(keywords[k], kShaderKeywordTypeUser));
        }
        program = Prismal::Program::Create(serialized, 1, -1, nullptr, nullptr);
        // Find looks up keywords by name, so this has to follow the loop that creates them.
        requested.Enable(ShaderKeyword::Find("BENCH_A"));
        requested.Enable(ShaderKeyword::Find("BENCH_C"));
        int32_t status = 0;
        // This first selection does the full search and leaves its result in the cache. The
        // benchmark repeats the call with the same arguments.
        program->SelectVariant(nullptr, nullptr, requested, 2, nullptr, status);
    }
};

SelectBenchmarkSetup& GetSelectBenchmarkSetup()
{
    static SelectBenchmarkSetup setup;
    return setup;
}

void BM_SelectVariantCacheHit(benchmark::State& state)
{
    SelectBenchmarkSetup& setup = GetSelectBenchmarkSetup();
    int32_t status = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.program->SelectVariant(nullptr, nullptr, setup.requested, 2, nullptr, status));
}
BENCHMARK(BM_SelectVariantCacheHit);

struct KeywordSetHasher
{
    // Hashes the whole word array, which works because words is an array member and sizeof gives
    // its full size. Sets that compare equal must have the same words, or the map would miss them.
    size_t operator()(const ShaderKeywordSet& set) const { return ComputeXXHash32(set.words, sizeof(set.words), kXXHashDefaultSeed); }
};

void BM_UnorderedMapKeywordLookup(benchmark::State& state)
{
    SelectBenchmarkSetup& setup = GetSelectBenchmarkSetup();
    std::unordered_map<ShaderKeywordSet, Prismal::SubProgram*, KeywordSetHasher> map;
    for (size_t i = 0; i < setup.program->GetVariantCount(); ++i)
        map.emplace(setup.program->GetVariant(i)->GetKeywords(), setup.program->GetVariant(i));
    // Makes sure the requested key is present, since the loop dereferences what find returns. If a
    // variant already has this key, emplace leaves that entry as it is.
    map.emplace(setup.requested, setup.program->GetVariant(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(setup.requested)->second);
}
BENCHMARK(BM_UnorderedMapKeywordLookup);
} // namespace
