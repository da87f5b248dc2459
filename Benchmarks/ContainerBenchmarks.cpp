#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/HashSet.h"
#include "Runtime/Utilities/dynamic_array.h"

// Each engine container runs beside its standard-library baseline on the same
// keys in the same run.

static constexpr int64_t kAppendCount = 1 << 20;
static constexpr size_t kKeyCount = 1000000;

static void BM_Append_StdVector(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<uint32_t> v;
        for (int64_t i = 0; i < state.range(0); ++i)
            v.push_back(static_cast<uint32_t>(i));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Append_StdVector)->Arg(kAppendCount)->Unit(benchmark::kMillisecond);

static void BM_Append_DynamicArray(benchmark::State& state)
{
    for (auto _ : state)
    {
        dynamic_array<uint32_t> v;
        for (int64_t i = 0; i < state.range(0); ++i)
            v.push_back(static_cast<uint32_t>(i));
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Append_DynamicArray)->Arg(kAppendCount)->Unit(benchmark::kMillisecond);

template <class Key> static const std::vector<Key>& Keys()
{
    static const std::vector<Key> keys = []
    {
        std::mt19937_64 random(12345);
        std::vector<Key> out(kKeyCount);
        for (Key& key : out)
        {
            if constexpr (std::is_pointer_v<Key>)
                key = reinterpret_cast<Key>(static_cast<uintptr_t>(random() & 0x0000FFFFFFFFFFF0ull));
            else
                key = static_cast<Key>(random());
        }
        return out;
    }();
    return keys;
}

// Inserts go through one interface so that every container runs the same loop.
template <class Map, class Key> static void Put(Map& map, const Key& key, int value)
{
    if constexpr (requires { map.Insert(key, value); })
        map.Insert(key, value);
    else if constexpr (requires { map.Insert(key); })
        map.Insert(key);
    else if constexpr (requires { typename Map::mapped_type; })
        map.emplace(key, value);
    else
        map.insert(key);
}

template <class Map, class Key> static bool Has(const Map& map, const Key& key)
{
    if constexpr (requires { map.Find(key); })
        return !(map.Find(key) == map.end());
    else
        return map.find(key) != map.end();
}

template <class Map, class Key> static void BM_Insert(benchmark::State& state)
{
    const std::vector<Key>& keys = Keys<Key>();
    for (auto _ : state)
    {
        Map map;
        for (size_t i = 0; i < keys.size(); ++i)
            Put(map, keys[i], static_cast<int>(i));
        benchmark::DoNotOptimize(&map);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

// Lookups run in another order than the inserts, so that no container gains
// from finding its entries laid out in lookup order.
template <class Map, class Key> static void BM_Find(benchmark::State& state)
{
    const std::vector<Key>& keys = Keys<Key>();
    Map map;
    for (size_t i = 0; i < keys.size(); ++i)
        Put(map, keys[i], static_cast<int>(i));
    std::vector<Key> lookups = keys;
    std::shuffle(lookups.begin(), lookups.end(), std::mt19937(54321));
    for (auto _ : state)
    {
        size_t found = 0;
        for (const Key& key : lookups)
            found += Has(map, key);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}

#define CONTAINER_BENCHMARKS(Baseline, Engine, Key)                                                                                        \
    BENCHMARK(BM_Insert<Baseline, Key>)->Unit(benchmark::kMillisecond);                                                                    \
    BENCHMARK(BM_Insert<Engine, Key>)->Unit(benchmark::kMillisecond);                                                                      \
    BENCHMARK(BM_Find<Baseline, Key>)->Unit(benchmark::kMillisecond);                                                                      \
    BENCHMARK(BM_Find<Engine, Key>)->Unit(benchmark::kMillisecond)

using StdInt32Map = std::unordered_map<int32_t, int>;
using StdUInt64Map = std::unordered_map<uint64_t, int>;
using StdPointerMap = std::unordered_map<void*, int>;
using StdInt32Set = std::unordered_set<int32_t>;
using EnginePointerMap = PointerHashMap<void*, int>;
using EngineInt32Set = HashSet<int32_t, JenkinsHasher32>;

CONTAINER_BENCHMARKS(StdInt32Map, HashMap32<int>, int32_t);
CONTAINER_BENCHMARKS(StdUInt64Map, UInt64HashMap<int>, uint64_t);
CONTAINER_BENCHMARKS(StdPointerMap, EnginePointerMap, void*);
CONTAINER_BENCHMARKS(StdInt32Set, EngineInt32Set, int32_t);
