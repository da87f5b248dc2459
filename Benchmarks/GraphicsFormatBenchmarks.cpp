/*
 * Times two queries, data size and name, by sweeping each over all format values from 0 up to
 * kGraphicsFormatCount, and pairs each with a baseline that reads answers stored before timing
 * starts. The baselines fill their tables with the same queries, so both sides of a pair add up
 * the same totals. Each sweep folds its results into one total, which keeps the work from being
 * optimised away.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Utilities/CoreString.h"

// The format-description queries over every graphics format beside a table of
// the same answers computed beforehand (the cost floor of a lookup), in the
// same run.

namespace
{
// Shared by the query and its baseline, so both sum sizes for the same image.
constexpr int kFormatBenchmarkWidth = 1000;
constexpr int kFormatBenchmarkHeight = 600;

void BM_ComputeGraphicsFormatDataSizeAllRows(benchmark::State& state)
{
    for (auto _ : state)
    {
        uint64_t total = 0;
        for (int format = 0; format < kGraphicsFormatCount; ++format)
            total += ComputeGraphicsFormatDataSize(kFormatBenchmarkWidth, kFormatBenchmarkHeight, static_cast<GraphicsFormat>(format));
        benchmark::DoNotOptimize(total);
    }
    // Counts formats, not sweeps, so the reported rate is per single query.
    state.SetItemsProcessed(state.iterations() * kGraphicsFormatCount);
}
BENCHMARK(BM_ComputeGraphicsFormatDataSizeAllRows);

void BM_PrecomputedDataSizeAllRows(benchmark::State& state)
{
    std::vector<uint64_t> sizes(kGraphicsFormatCount);
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        sizes[format] = ComputeGraphicsFormatDataSize(kFormatBenchmarkWidth, kFormatBenchmarkHeight, static_cast<GraphicsFormat>(format));
    const uint64_t* table = sizes.data();
    // Hides the pointer's origin from the optimiser, so the timed loop has to load the entries
    // instead of reusing a sum it could work out beforehand.
    benchmark::DoNotOptimize(table);
    for (auto _ : state)
    {
        uint64_t total = 0;
        for (int format = 0; format < kGraphicsFormatCount; ++format)
            total += table[format];
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kGraphicsFormatCount);
}
BENCHMARK(BM_PrecomputedDataSizeAllRows);

void BM_GetGraphicsFormatStringAllRows(benchmark::State& state)
{
    for (auto _ : state)
    {
        size_t total = 0;
        // Each pass also pays for making and destroying the returned string, not just for finding
        // the name.
        for (int format = 0; format < kGraphicsFormatCount; ++format)
            total += GetGraphicsFormatString(static_cast<GraphicsFormat>(format)).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kGraphicsFormatCount);
}
BENCHMARK(BM_GetGraphicsFormatStringAllRows);

// Copies of the names made beforehand: the baseline still makes one string a
// row, as a caller of the query receives one.
void BM_PrecomputedFormatStringAllRows(benchmark::State& state)
{
    // Filled before the timed loop, so neither the queries nor the vector's growth count towards
    // the baseline.
    std::vector<core::string> names;
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        names.push_back(GetGraphicsFormatString(static_cast<GraphicsFormat>(format)));
    for (auto _ : state)
    {
        size_t total = 0;
        for (int format = 0; format < kGraphicsFormatCount; ++format)
            total += core::string(names[format]).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kGraphicsFormatCount);
}
BENCHMARK(BM_PrecomputedFormatStringAllRows);
} // namespace
