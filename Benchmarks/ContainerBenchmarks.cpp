#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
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

// Each engine container runs beside its standard-library baseline and two
// peers, on the same keys in the same run: Abseil's flat hash containers with
// their own hash, and the same containers given the engine's hash of the key
// type (the hash the stored tables fix), which does the same work as the
// engine side and so shows how much of a gap is the table rather than the
// hash function.
//
// Goals, against absl::flat_hash_map / flat_hash_set in the same run:
//   BM_FindMiss  <= 1.5x   (lookups of absent keys)
//   BM_FindHit   <= 1.2x   (lookups of present keys)
//   BM_Insert, BM_FindHitAfterChurn, BM_Iterate <= 1.2x

static constexpr int64_t kAppendCount = 1 << 20;
static constexpr size_t kKeyCount = 2000000;
// Entries of the lookup benchmarks: a table in cache, and one far larger.
static constexpr int64_t kSmallCount = 4096;
static constexpr int64_t kLargeCount = 1000000;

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

// Distinct keys, so that the second half never holds a key of the first.
template <class Key> static const std::vector<Key>& Keys()
{
    static const std::vector<Key> keys = []
    {
        std::mt19937_64 random(12345);
        std::vector<Key> out;
        std::unordered_set<Key> seen;
        while (out.size() < kKeyCount)
        {
            Key key;
            if constexpr (std::is_pointer_v<Key>)
                key = reinterpret_cast<Key>(static_cast<uintptr_t>(random() & 0x0000FFFFFFFFFFF0ull));
            else
                key = static_cast<Key>(random());
            if (seen.insert(key).second)
                out.push_back(key);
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

template <class Map, class Key> static void Remove(Map& map, const Key& key)
{
    if constexpr (requires { map.Erase(key); })
        map.Erase(key);
    else
        map.erase(key);
}

// The key an iterator gives: a set's key, a map entry's key.
template <class Entry> static size_t EntryKeyBits(const Entry& entry)
{
    if constexpr (requires { entry.key; })
        return static_cast<size_t>(uintptr_t(entry.key));
    else if constexpr (requires { entry.first; })
        return static_cast<size_t>(uintptr_t(entry.first));
    else
        return static_cast<size_t>(uintptr_t(entry));
}

template <class Map, class Key> static void BM_Insert(benchmark::State& state)
{
    const std::vector<Key>& keys = Keys<Key>();
    // One fill before the timed ones: the allocator sorts out here, not in
    // the first timed fill, whatever the key set-up (two million freed set
    // nodes) or an earlier benchmark left behind. Without it the first
    // insert row of a run took about ten times as long as when it ran later,
    // whichever container it timed.
    {
        Map warm;
        for (size_t i = 0; i < kLargeCount; ++i)
            Put(warm, keys[i], static_cast<int>(i));
        benchmark::DoNotOptimize(&warm);
    }
    size_t size = 0;
    bool found = false;
    for (auto _ : state)
    {
        Map map;
        for (size_t i = 0; i < kLargeCount; ++i)
            Put(map, keys[i], static_cast<int>(i));
        benchmark::DoNotOptimize(&map);
        state.PauseTiming();
        size = map.size();
        found = Has(map, keys[0]) && Has(map, keys[kLargeCount - 1]) && !Has(map, keys[kLargeCount]);
        state.ResumeTiming();
    }
    if (size != kLargeCount || !found)
        state.SkipWithError("the inserts did not leave every key in the table once");
    state.SetItemsProcessed(state.iterations() * kLargeCount);
}

// Lookups run in another order than the inserts, so that no container gains
// from finding its entries laid out in lookup order. Hits look up every key
// present; misses look up as many keys that are absent. Arg: the entry count
// (a table that stays in cache, and one that does not).
template <class Map, class Key> static void Find(benchmark::State& state, bool hits)
{
    const std::vector<Key>& all = Keys<Key>();
    const size_t count = static_cast<size_t>(state.range(0));
    Map map;
    for (size_t i = 0; i < count; ++i)
        Put(map, all[i], static_cast<int>(i));
    std::vector<Key> lookups(hits ? all.begin() : all.begin() + count, hits ? all.begin() + count : all.begin() + 2 * count);
    std::shuffle(lookups.begin(), lookups.end(), std::mt19937(54321));
    for (auto _ : state)
    {
        size_t found = 0;
        for (const Key& key : lookups)
            found += Has(map, key);
        benchmark::DoNotOptimize(found);
    }
    size_t found = 0;
    for (const Key& key : lookups)
        found += Has(map, key);
    if (found != (hits ? count : 0))
        state.SkipWithError("lookups found the wrong entries");
    state.SetItemsProcessed(state.iterations() * count);
}

template <class Map, class Key> static void BM_FindHit(benchmark::State& state)
{
    Find<Map, Key>(state, true);
}

template <class Map, class Key> static void BM_FindMiss(benchmark::State& state)
{
    Find<Map, Key>(state, false);
}

// Lookups of present keys after churn: the table filled to Arg entries, then
// as many rounds again of erasing its oldest key and inserting a new one, so
// that the lookups meet whatever erased entries leave behind.
template <class Map, class Key> static void BM_FindHitAfterChurn(benchmark::State& state)
{
    const std::vector<Key>& all = Keys<Key>();
    const size_t count = static_cast<size_t>(state.range(0));
    Map map;
    for (size_t i = 0; i < count; ++i)
        Put(map, all[i], static_cast<int>(i));
    for (size_t i = count; i < 2 * count; ++i)
    {
        Remove(map, all[i - count]);
        Put(map, all[i], static_cast<int>(i));
    }
    std::vector<Key> lookups(all.begin() + count, all.begin() + 2 * count);
    std::shuffle(lookups.begin(), lookups.end(), std::mt19937(54321));
    size_t found = 0;
    for (auto _ : state)
    {
        found = 0;
        for (const Key& key : lookups)
            found += Has(map, key);
        benchmark::DoNotOptimize(found);
    }
    if (found != count || map.size() != count)
        state.SkipWithError("lookups after churn found the wrong entries");
    state.SetItemsProcessed(state.iterations() * count);
}

// A whole walk over Arg entries, each entry's key read.
template <class Map, class Key> static void BM_Iterate(benchmark::State& state)
{
    const std::vector<Key>& all = Keys<Key>();
    const size_t count = static_cast<size_t>(state.range(0));
    Map map;
    size_t expected = 0;
    for (size_t i = 0; i < count; ++i)
    {
        Put(map, all[i], static_cast<int>(i));
        expected += uintptr_t(all[i]);
    }
    size_t sum = 0;
    for (auto _ : state)
    {
        sum = 0;
        for (const auto& entry : map)
            sum += EntryKeyBits(entry);
        benchmark::DoNotOptimize(sum);
    }
    if (sum != expected)
        state.SkipWithError("the walk did not visit every entry once");
    state.SetItemsProcessed(state.iterations() * count);
}

#define CONTAINER_ROWS(Map, Key)                                                                                                            \
    BENCHMARK(BM_Insert<Map, Key>)->Unit(benchmark::kMillisecond);                                                                         \
    BENCHMARK(BM_FindHit<Map, Key>)->Arg(kSmallCount)->Arg(kLargeCount);                                                                  \
    BENCHMARK(BM_FindMiss<Map, Key>)->Arg(kSmallCount)->Arg(kLargeCount);                                                                 \
    BENCHMARK(BM_FindHitAfterChurn<Map, Key>)->Arg(kSmallCount)->Arg(kLargeCount);                                                        \
    BENCHMARK(BM_Iterate<Map, Key>)->Arg(kSmallCount)->Arg(kLargeCount)

// Baseline, peer, the peer with the engine's hash, the engine.
#define CONTAINER_BENCHMARKS(Baseline, Peer, PeerSameHash, Engine, Key)                                                                     \
    CONTAINER_ROWS(Baseline, Key);                                                                                                         \
    CONTAINER_ROWS(Peer, Key);                                                                                                             \
    CONTAINER_ROWS(PeerSameHash, Key);                                                                                                     \
    CONTAINER_ROWS(Engine, Key)

// The engine's hashes in the form the peer takes.
template <class Hasher> struct AbslEngineHash
{
    template <class Key> size_t operator()(const Key& key) const { return Hasher{}(key); }
};

using StdInt32Map = std::unordered_map<int32_t, int>;
using StdUInt64Map = std::unordered_map<uint64_t, int>;
using StdPointerMap = std::unordered_map<void*, int>;
using StdInt32Set = std::unordered_set<int32_t>;
using AbslInt32Map = absl::flat_hash_map<int32_t, int>;
using AbslUInt64Map = absl::flat_hash_map<uint64_t, int>;
using AbslPointerMap = absl::flat_hash_map<void*, int>;
using AbslInt32Set = absl::flat_hash_set<int32_t>;
using AbslInt32MapJenkins = absl::flat_hash_map<int32_t, int, AbslEngineHash<JenkinsHasher32>>;
using AbslUInt64MapJenkins = absl::flat_hash_map<uint64_t, int, AbslEngineHash<UInt64Hasher>>;
// The peer takes its in-group fragment from the hash's low seven bits, which
// for 16-byte aligned pointers the engine's multiply leaves with three bits
// that vary: this row is the same work, but not a fair test of the peer.
using AbslPointerMapEngineHash = absl::flat_hash_map<void*, int, AbslEngineHash<PointerHasher>>;
using AbslInt32SetJenkins = absl::flat_hash_set<int32_t, AbslEngineHash<JenkinsHasher32>>;
using EnginePointerMap = PointerHashMap<void*, int>;
using EngineInt32Set = HashSet<int32_t, JenkinsHasher32>;

CONTAINER_BENCHMARKS(StdInt32Map, AbslInt32Map, AbslInt32MapJenkins, HashMap32<int>, int32_t);
CONTAINER_BENCHMARKS(StdUInt64Map, AbslUInt64Map, AbslUInt64MapJenkins, UInt64HashMap<int>, uint64_t);
CONTAINER_BENCHMARKS(StdPointerMap, AbslPointerMap, AbslPointerMapEngineHash, EnginePointerMap, void*);
CONTAINER_BENCHMARKS(StdInt32Set, AbslInt32Set, AbslInt32SetJenkins, EngineInt32Set, int32_t);
