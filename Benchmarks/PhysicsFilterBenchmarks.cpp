#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Benchmarks/PhysicsBenchmarkScene.h"

// The scene's pair filter, which the kit calls for every candidate pair, over
// 1,000,000 random pairs of filter words, against a bare function doing the
// same bit tests on a plain layer matrix, measured in the same run.

constexpr int kFilterPairs = 1000000;

namespace
{
struct FilterPair
{
    uint32_t attributes0;
    physkit::FilterData data0;
    uint32_t attributes1;
    physkit::FilterData data1;
};

std::vector<FilterPair> MakeFilterPairs()
{
    std::mt19937 random(17);
    std::vector<FilterPair> pairs(kFilterPairs);
    for (FilterPair& pair : pairs)
    {
        const uint32_t bits = random();
        pair.attributes0 = (bits & 1) != 0 ? physkit::kFilterObjectTrigger : physkit::kFilterObjectDynamic;
        pair.attributes1 = (bits & 2) != 0 ? physkit::kFilterObjectDynamic : physkit::kFilterObjectStatic;
        pair.data0.word0 = (random() % 32) | ((bits & 4) != 0 ? physkit::kPairNotifyTouchFound << 8 : 0u);
        pair.data1.word0 = random() % 32;
        pair.data0.word2 = random() & 0x3F;
        pair.data1.word2 = random() & 0x3F;
    }
    return pairs;
}

uint32_t BareFilter(const uint32_t* matrix, uint32_t attributes0, const physkit::FilterData& data0, uint32_t attributes1,
                    const physkit::FilterData& data1, uint32_t& pairFlags)
{
    if (((data0.word2 | data1.word2) & 0x10) != 0 || ((data0.word2 & data1.word2) & 0x20) != 0 ||
        (matrix[data0.word0 & 0xFF] & (1u << (data1.word0 & 0xFF))) == 0)
        return physkit::kFilterSuppress;
    pairFlags = (data0.word0 | data1.word0) >> 8;
    if (((attributes0 | attributes1) & physkit::kFilterObjectTrigger) != 0)
        pairFlags |= 0x414;
    else if ((((data0.word2 & (data1.word2 >> 2)) | (data1.word2 & (data0.word2 >> 2))) & 0x3FF3) != 0)
        pairFlags |= 0x401 | 0x801;
    else
        pairFlags |= 0x401;
    return physkit::kFilterDefault;
}
} // namespace

static void BM_PhysicsFilterFunction(benchmark::State& state)
{
    const std::vector<FilterPair> pairs = MakeFilterPairs();
    PhysicsBenchmarkScene physics;
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const FilterPair& pair : pairs)
        {
            uint32_t flags = 0;
            sum += PhysicsFilterFunction(pair.attributes0, pair.data0, pair.attributes1, pair.data1, flags) + flags;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFilterPairs);
}
BENCHMARK(BM_PhysicsFilterFunction)->Unit(benchmark::kMillisecond);

static void BM_PhysicsFilterBareBitTests(benchmark::State& state)
{
    const std::vector<FilterPair> pairs = MakeFilterPairs();
    std::vector<uint32_t> matrix(32, 0xFFFFFFFFu);
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const FilterPair& pair : pairs)
        {
            uint32_t flags = 0;
            sum += BareFilter(matrix.data(), pair.attributes0, pair.data0, pair.attributes1, pair.data1, flags) + flags;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kFilterPairs);
}
BENCHMARK(BM_PhysicsFilterBareBitTests)->Unit(benchmark::kMillisecond);
