/*
 * Two pairs of benchmarks, each setting an engine routine beside a plain counterpart on the same
 * input. The name pair cycles through one static list of 256 names that already have ids when
 * timing starts. The hash pair shares one static sheet: the engine side calls ComputeHash on it,
 * the baseline hashes a flattened copy made before the loop.
 */
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/xxHash.h"

// Interning a known property name (registry: shared spin lock, hash map)
// beside a std::map<std::string, int> look-up of the same names; hashing a
// 2 KB property sheet beside one XXH32 over the same bytes.

namespace
{
constexpr int kPropertyBenchmarkNameCount = 256;

const std::vector<std::string>& PropertyBenchmarkNames()
{
    static const std::vector<std::string> names = [] {
        InitializeShaderPropertyNames();
        std::vector<std::string> list = {"_MainTex", "_Color", "_BumpMap", "_Glossiness", "velto_MatrixV", "glstate_light0_diffuse"};
        // Starts after the six fixed names, so the list ends at 256. 7919 shares no factor with
        // 10000, which keeps the numbers distinct; the first is 6 * 7919 % 10000 = 7514.
        for (int i = static_cast<int>(list.size()); i < kPropertyBenchmarkNameCount; ++i)
            list.push_back("_BenchProperty" + std::to_string(i * 7919 % 10000));
        for (const std::string& name : list)
            ShaderPropertyIdFromName(name.c_str());
        return list;
    }();
    return names;
}

void BM_FastPropertyNameInitKnown(benchmark::State& state)
{
    const std::vector<std::string>& names = PropertyBenchmarkNames();
    size_t i = 0;
    for (auto _ : state)
    {
        FastPropertyName name;
        name.Init(names[i % names.size()].c_str());
        benchmark::DoNotOptimize(name.index);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FastPropertyNameInitKnown);

void BM_StdMapPropertyNameLookup(benchmark::State& state)
{
    const std::vector<std::string>& names = PropertyBenchmarkNames();
    std::map<std::string, int> ids;
    for (size_t n = 0; n < names.size(); ++n)
        ids.emplace(names[n], static_cast<int>(n));
    size_t i = 0;
    for (auto _ : state)
    {
        // Always a hit, as the map holds every name in the list, so found can be dereferenced
        // unchecked.
        auto found = ids.find(names[i % names.size()]);
        benchmark::DoNotOptimize(found->second);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdMapPropertyNameLookup);

// 128 vectors: 2 KB of values, plus 1 KB of names and descriptors.
ShaderPropertySheet& BenchmarkSheet()
{
    static ShaderPropertySheet* sheet = [] {
        // Called so that the property names are initialized before the first FastPropertyName is
        // made.
        PropertyBenchmarkNames();
        ShaderPropertySheet* made = ShaderPropertySheet::Create(kMemShader);
        for (int i = 0; i < 128; ++i)
            made->SetVector(FastPropertyName(("_SheetVector" + std::to_string(i)).c_str()),
                            Vector4f(static_cast<float>(i), 1.0f, 2.0f, 3.0f), kShaderPropFlagNone);
        return made;
    }();
    return *sheet;
}

void BM_PropertySheetComputeHash(benchmark::State& state)
{
    ShaderPropertySheet& sheet = BenchmarkSheet();
    for (auto _ : state)
    {
        sheet.ComputeHash();
        benchmark::DoNotOptimize(sheet.GetHash());
    }
    // The 32 bytes left out must match the range hashed in BM_XXH32OverSheetBytes, or the two
    // rates stop being comparable.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sheet.GetFlattenedSize() - 32));
}
BENCHMARK(BM_PropertySheetComputeHash);

void BM_XXH32OverSheetBytes(benchmark::State& state)
{
    ShaderPropertySheet& sheet = BenchmarkSheet();
    std::vector<uint8_t> flat(sheet.GetFlattenedSize());
    sheet.WriteFlattened(flat.data());
    // Names, descriptors and values: the bytes the sheet hashes.
    const uint8_t* bytes = flat.data() + 24;
    // With 24 bytes skipped in front, taking off 32 also leaves out the last 8: a flattened size
    // of 3104 would hash offsets 24 to 3095, 3072 bytes.
    const size_t size = flat.size() - 32;
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeXXHash32(bytes, size, kXXHashDefaultSeed));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_XXH32OverSheetBytes);
} // namespace
