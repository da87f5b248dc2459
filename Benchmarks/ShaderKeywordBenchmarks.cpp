/*
 * The benchmarks share one static list of 128 names, each passed to ShaderKeyword::Find once
 * before timing, so the loops measure repeated look-ups. Every thread walks the list cyclically
 * from its own starting point. The binary search works on a sorted array of pointers that each
 * thread builds before its loop.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/ShaderKeywords.h"

// Keyword look-up through the registry (shared spin lock, ordered map) beside
// a plain binary search over a sorted array of the same names, from one and
// from four threads in the same run; and parsing a material's keyword text.

namespace
{
constexpr int kKeywordBenchmarkNameCount = 128;

const std::vector<std::string>& KeywordBenchmarkNames()
{
    static const std::vector<std::string> names = [] {
        InitBuiltinKeywords();
        std::vector<std::string> list;
        for (int i = 0; i < kKeywordBenchmarkNameCount; ++i)
        {
            // 7919 shares no factor with 1000, so the 128 numbers are distinct and come out of
            // order: 0, 919, 838 and so on.
            list.push_back("_BENCH_KEYWORD_" + std::to_string(i * 7919 % 1000));
            ShaderKeyword::Find(list.back().c_str());
        }
        return list;
    }();
    return names;
}

void BM_ShaderKeywordFind(benchmark::State& state)
{
    const std::vector<std::string>& names = KeywordBenchmarkNames();
    // Four threads start at 0, 31, 62 and 93, so they do not ask for the same name in step.
    size_t i = static_cast<size_t>(state.thread_index()) * 31;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ShaderKeyword::Find(names[i % names.size()].c_str()));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaderKeywordFind)->Threads(1)->Threads(4)->UseRealTime();

void BM_SortedArrayKeywordSearch(benchmark::State& state)
{
    const std::vector<std::string>& names = KeywordBenchmarkNames();
    std::vector<const char*> sorted;
    for (const std::string& name : names)
        sorted.push_back(name.c_str());
    std::sort(sorted.begin(), sorted.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
    size_t i = static_cast<size_t>(state.thread_index()) * 31;
    for (auto _ : state)
    {
        const char* name = names[i % names.size()].c_str();
        // Needs the same strcmp order as the sort above; a different one would break the search.
        auto found = std::lower_bound(sorted.begin(), sorted.end(), name, [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
        benchmark::DoNotOptimize(found);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SortedArrayKeywordSearch)->Threads(1)->Threads(4)->UseRealTime();

void BM_ShaderKeywordSetFromString(benchmark::State& state)
{
    // Makes the _BENCH_KEYWORD_ names in the text known first; 0 and 919 are the first two numbers
    // generated.
    KeywordBenchmarkNames();
    const char* text = "DIRECTIONAL SHADOWS_SCREEN LIGHTMAP_ON DIRLIGHTMAP_COMBINED FOG_LINEAR _EMISSION VELTO_HDR_ON "
                       "INSTANCING_ON _BENCH_KEYWORD_0 _BENCH_KEYWORD_919";
    for (auto _ : state)
        benchmark::DoNotOptimize(ShaderKeywordSet::FromString(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaderKeywordSetFromString);
} // namespace
