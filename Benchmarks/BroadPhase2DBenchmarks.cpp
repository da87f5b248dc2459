#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <iterator>
#include <random>
#include <unordered_set>
#include <vector>

#include "Modules/Physics2D/Solver/r2BroadPhase.h"

// 2,000 unit boxes wandering at random for 100 steps (up to 0.05 a step on
// each axis, a walking pace at 60 steps a second): each step moves every
// box through the 2D broad phase's MoveProxy and runs its pair update, against
// testing every pair of boxes for overlap each step, measured in the same run
// over the same motion. Counters: the time ratio (goal at most 0.1), the new
// pairs the broad phase handed over and the overlapping pairs per step; the
// run fails if any overlapping pair is missing from the broad phase's live
// pairs (those handed over whose fat boxes still overlap).

namespace
{
constexpr int kBoxes = 2000;
constexpr int kSteps = 100;
constexpr float kWorldSize = 120.0f;
constexpr float kMaxStep = 0.05f;

uint64_t PairKey(int32_t a, int32_t b)
{
    return a < b ? (uint64_t(uint32_t(a)) << 32) | uint32_t(b) : (uint64_t(uint32_t(b)) << 32) | uint32_t(a);
}

struct Motion
{
    Motion()
    {
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> place(0.0f, kWorldSize);
        std::uniform_real_distribution<float> step(-kMaxStep, kMaxStep);
        start.resize(kBoxes);
        for (r2Vec2& p : start)
            p = r2Vec2(place(random), place(random));
        steps.resize(size_t(kBoxes) * kSteps);
        for (r2Vec2& d : steps)
            d = r2Vec2(step(random), step(random));
    }
    std::vector<r2Vec2> start;
    std::vector<r2Vec2> steps;
};

r2AABB BoxAt(const r2Vec2& p)
{
    r2AABB box;
    box.lowerBound = p;
    box.upperBound = p + r2Vec2(1.0f, 1.0f);
    return box;
}

struct LivePairs
{
    void AddPair(void* a, void* b)
    {
        ++added;
        keys.insert(PairKey(int32_t(reinterpret_cast<intptr_t>(a)), int32_t(reinterpret_cast<intptr_t>(b))));
    }
    std::unordered_set<uint64_t> keys;
    int64_t added = 0;
};
} // namespace

static void BM_BroadPhase2DMovingBoxesAgainstAllPairs(benchmark::State& state)
{
    const Motion motion;
    double broadSeconds = 0.0, bruteSeconds = 0.0;
    int64_t addedPairs = 0, overlappingPairs = 0;
    bool missing = false;

    for (auto _ : state)
    {
        r2BroadPhase broadPhase;
        std::vector<int32_t> proxies(kBoxes);
        std::vector<r2Vec2> positions = motion.start;
        std::vector<r2AABB> boxes(kBoxes);
        for (int i = 0; i < kBoxes; ++i)
        {
            boxes[i] = BoxAt(positions[i]);
            // The user data is the box index.
            proxies[i] = broadPhase.CreateProxy(boxes[i], reinterpret_cast<void*>(intptr_t(i)));
        }
        LivePairs live;
        broadPhase.UpdatePairs(&live);

        for (int step = 0; step < kSteps; ++step)
        {
            const r2Vec2* displacements = motion.steps.data() + size_t(step) * kBoxes;
            for (int i = 0; i < kBoxes; ++i)
            {
                positions[i] += displacements[i];
                boxes[i] = BoxAt(positions[i]);
            }

            const auto broadStart = std::chrono::steady_clock::now();
            for (int i = 0; i < kBoxes; ++i)
                broadPhase.MoveProxy(proxies[i], boxes[i], displacements[i]);
            broadPhase.UpdatePairs(&live);
            broadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - broadStart).count();

            const auto bruteStart = std::chrono::steady_clock::now();
            std::vector<uint64_t> overlapping;
            for (int i = 0; i < kBoxes; ++i)
                for (int j = i + 1; j < kBoxes; ++j)
                    if (r2TestOverlap(boxes[i], boxes[j]))
                        overlapping.push_back(PairKey(i, j));
            bruteSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - bruteStart).count();
            // gcc 12 at -O3 takes this read of the live vector's size, after
            // the growth of its push_back, for a use after free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
            overlappingPairs += int64_t(overlapping.size());
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

            // Untimed upkeep, as a contact manager does: pairs whose fat boxes
            // parted are dropped; every overlapping pair must be live.
            for (auto it = live.keys.begin(); it != live.keys.end();)
            {
                const int32_t a = int32_t(*it >> 32), b = int32_t(*it & 0xffffffffu);
                it = broadPhase.TestOverlap(proxies[a], proxies[b]) ? std::next(it) : live.keys.erase(it);
            }
            for (uint64_t key : overlapping)
                missing = missing || live.keys.count(key) == 0;
        }
        addedPairs += live.added;
    }

    if (missing)
        state.SkipWithError("an overlapping pair is missing from the broad phase's pairs");
    const double steps = double(state.iterations()) * kSteps;
    state.counters["ratio"] = bruteSeconds > 0.0 ? broadSeconds / bruteSeconds : 0.0;
    state.counters["broadPhasePairsPerStep"] = double(addedPairs) / steps;
    state.counters["overlappingPairsPerStep"] = double(overlappingPairs) / steps;
    state.counters["broadPhaseMsPerStep"] = 1000.0 * broadSeconds / steps;
    state.counters["allPairsMsPerStep"] = 1000.0 * bruteSeconds / steps;
}
BENCHMARK(BM_BroadPhase2DMovingBoxesAgainstAllPairs)->Unit(benchmark::kMillisecond)->Iterations(1);
