/*
 * Times two sorts of the same 10,000 pass entries under one comparison, ForwardOpaqueLess. Each
 * benchmark builds its own SortFixture from a fixed seed, so both start from identical input, and
 * refills a work vector from it before each sort. The order they pass to the comparison holds
 * pointers into the fixture's vectors, so the fixture has to outlive the loop.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Runtime/Camera/RenderLoops/Forward/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"

// The forward loop's opaque order over 10,000 pass entries: the loops' own
// introspective sort beside std::sort with the same order, each on a fresh
// copy of the same shuffled list.
namespace
{
constexpr size_t kSortEntries = 10000;

struct SortFixture
{
    SortFixture()
    {
        nodes.resize(200, RenderNode());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            // Node 21, for example, gets lightmap index 0, sub-mesh count 2 and geometry ID 10.
            nodes[i].lightmapIndex = static_cast<uint16_t>(i % 3);
            nodes[i].staticBatchSubMeshCount = i % 7 == 0 ? 2 : 0;
            nodes[i].geometryID = static_cast<int32_t>(i % 11);
        }
        objects.resize(kSortEntries, RenderObjectData());
        passes.resize(kSortEntries);
        uint32_t seed = 12345;
        for (size_t i = 0; i < kSortEntries; ++i)
        {
            // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on each run.
            seed = seed * 1664525u + 1013904223u;
            RenderObjectData& object = objects[i];
            object.nodeIndex = seed % nodes.size();
            // Two bits of the seed pick queue 2000, 2050, 2100 or 2150.
            object.queue = static_cast<int16_t>(2000 + (seed >> 8) % 4 * 50);
            object.sortWord = (seed >> 4) & 0xFFFFFu;
            object.distance = -static_cast<float>((seed >> 12) % 1000);
            passes[i] = RenderPassData{nullptr, static_cast<uint32_t>(i), (i % 2 == 0 ? kRenderPassFirst : 0u) | static_cast<uint32_t>(i % 3)};
        }
        // Taken after the resizes, since growing either vector later could leave these pointers
        // dangling.
        order = ForwardPassOrder{objects.data(), nodes.data(), true};
    }
    std::vector<RenderNode> nodes;
    std::vector<RenderObjectData> objects;
    std::vector<RenderPassData> passes;
    ForwardPassOrder order{};
};

void BM_RenderLoopSortOpaque(benchmark::State& state)
{
    const SortFixture fixture;
    std::vector<RenderPassData> work;
    const ForwardPassOrder order = fixture.order;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Without this copy, iterations after the first would sort a list already in order.
        work = fixture.passes;
        state.ResumeTiming();
        RenderLoopSort(work.data(), work.size(), [&order](const RenderPassData& a, const RenderPassData& b) { return ForwardOpaqueLess(order, a, b); });
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_RenderLoopSortOpaque);

void BM_StdSortOpaque(benchmark::State& state)
{
    const SortFixture fixture;
    std::vector<RenderPassData> work;
    const ForwardPassOrder order = fixture.order;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = fixture.passes;
        state.ResumeTiming();
        std::sort(work.begin(), work.end(), [&order](const RenderPassData& a, const RenderPassData& b) { return ForwardOpaqueLess(order, a, b); });
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(BM_StdSortOpaque);
} // namespace
