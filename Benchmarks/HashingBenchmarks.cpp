/*
 * Both benchmarks hash one shared buffer of pseudo-random bytes, and the engine's run first checks
 * that its checksum equals zlib's, so the speeds compare equal results.
 */
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Utilities/Crc32.h"

// CRC-32 of 1 MiB: zlib's crc32, the peer, beside the engine's in the same
// run. Goal: the engine within 1.2x of zlib.

static const std::vector<uint8_t>& CrcInput()
{
    // Built once, on the first call, which each benchmark makes before its timed loop. The fixed
    // seed gives the same bytes on every run.
    static const std::vector<uint8_t> bytes = []
    {
        std::vector<uint8_t> out(1 << 20);
        std::mt19937 random(99);
        for (uint8_t& b : out)
            b = static_cast<uint8_t>(random());
        return out;
    }();
    return bytes;
}

static void BM_Crc32_1MiB_Zlib(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = CrcInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Crc32_1MiB_Zlib);

static void BM_Crc32_1MiB_Engine(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = CrcInput();
    // Checked once, outside the timing. On a mismatch SkipWithError marks the run as failed and
    // the loop below runs no iterations.
    if (ComputeCrc32(bytes.data(), bytes.size()) != crc32(0, bytes.data(), static_cast<uInt>(bytes.size())))
        state.SkipWithError("the engine's CRC differs from zlib's");
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeCrc32(bytes.data(), bytes.size()));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_Crc32_1MiB_Engine);
