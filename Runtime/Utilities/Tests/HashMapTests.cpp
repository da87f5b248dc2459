/*
 * Tests the hash functions and the open-addressing HashMap, HashSet and PairHashMap, by fixed
 * examples first and long random runs last. The fixed tests pin down bucket counts, probe
 * positions, stored hashes and object lifetimes, often with a hasher that returns the key so that
 * each landing bucket can be worked out by hand. The random runs apply the same operations to the
 * real table, a standard container and PlacementModel. The standard container judges contents, and
 * the model judges the order in which iteration yields the entries, so a change to probing, growth
 * or rebuild order shows up there.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <algorithm>
#include <climits>
#include <vector>
#include <fstream>
#include <sstream>

#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/HashSet.h"
#include "Runtime/Utilities/PairHashMap.h"

namespace
{
// The key is its own hash, so tests choose where keys land.
struct IdentityHasher
{
    uint32_t operator()(uint32_t key) const { return key; }
};
using IdentityMap = HashMap<uint32_t, int, IdentityHasher>;

template <class Map> std::vector<typename Map::Bucket> Buckets(const Map& map)
{
    std::vector<typename Map::Bucket> out;
    for (const auto& bucket : map)
        out.push_back(bucket);
    return out;
}

// Iteration goes from the lowest bucket to the highest, so the result shows placement and not
// insertion order.
template <class Map> std::vector<uint32_t> KeysInTableOrder(const Map& map)
{
    std::vector<uint32_t> keys;
    for (const auto& bucket : map)
        keys.push_back(bucket.key);
    return keys;
}

// Every constructor adds one and the destructor takes one away, so s_Live is the number of objects
// in existence, moved-from ones included. An entry that is leaked or destroyed twice leaves the
// count off.
struct Counted
{
    static int s_Live;
    int value;
    Counted(int v) : value(v) { ++s_Live; }
    Counted(const Counted& o) : value(o.value) { ++s_Live; }
    Counted(Counted&& o) noexcept : value(o.value) { ++s_Live; }
    ~Counted() { --s_Live; }
};
int Counted::s_Live = 0;
} // namespace

TEST(HashFunctions, JenkinsHashOfKnownValues)
{
    const struct
    {
        uint32_t value, hash;
    } cases[] = {
        {0, 0x6B4ED927}, {1, 0xB48681B6}, {2, 0xE267B84C}, {100, 0x5D6832D4}, {0xFFFFFFFF, 0xFE64C182}, {0x80000000, 0x7E7B3C12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JenkinsHash32(c.value), c.hash) << c.value;
    // The low ten bits pick a slot in a table of 1024: 0xB48681B6 & 0x3FF is 0x1B6, or 438.
    EXPECT_EQ(JenkinsHash32(1) & 0x3FF, 438u);
    EXPECT_EQ(JenkinsHash32(2) & 0x3FF, 76u);
    EXPECT_EQ(JenkinsHash32(100) & 0x3FF, 724u);
    // A signed key is hashed by its 32-bit pattern, so -1 gives the hash listed above for
    // 0xFFFFFFFF.
    EXPECT_EQ(JenkinsHasher32{}(-1), 0xFE64C182u);
}

TEST(HashFunctions, UInt64HashXorsTheHashesOfBothHalves)
{
    EXPECT_EQ(UInt64Hasher{}(0x123456789ABCDEF0ull), 0x3B8B2109u);
    EXPECT_EQ(UInt64Hasher{}(1ull << 32), 0x6B4ED927u ^ 0xB48681B6u);
    // Equal halves have equal hashes, which cancel under XOR, so 0 hashes to 0.
    EXPECT_EQ(UInt64Hasher{}(0), 0u);
    std::mt19937_64 random(64);
    for (int i = 0; i < 100000; ++i)
    {
        // The growing shift yields keys of every width from 64 bits down to 1, so many have an
        // upper half of zero.
        const uint64_t key = random() >> (i % 64);
        ASSERT_EQ(UInt64Hasher{}(key), JenkinsHash32(static_cast<uint32_t>(key)) ^ JenkinsHash32(static_cast<uint32_t>(key >> 32))) << key;
    }
}

TEST(HashFunctions, PointerHashMultipliesTheLowWord)
{
    EXPECT_EQ(PointerHasher{}(reinterpret_cast<int*>(0x1000)), 0x7FDB5000u);
    EXPECT_EQ(PointerHasher{}(reinterpret_cast<void*>(uintptr_t(0xDEADBEEF))), 0x318331FBu);
    if constexpr (sizeof(void*) == 8)
    {
        // This address needs more than 32 bits, hence the size check; only its low word,
        // 0x12345678, enters the product.
        EXPECT_EQ(PointerHasher{}(reinterpret_cast<char*>(uintptr_t(0x7FFF12345678))), 0xF93DBAD8u);
    }
}

TEST(HashMap, EmptyTablesShareOneStaticBucketArray)
{
    HashMap32<int> a;
    UInt64HashMap<double> b;
    HashSet<int32_t, JenkinsHasher32> c;
    // An empty table reports one bucket, so stepping back one from end() gives the start of its
    // storage. Three tables with different bucket types must all arrive at the same address.
    const auto* shared = static_cast<const unsigned char*>(hash_detail::SharedEmptyBuckets());
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(a.end().GetBucket() - 1), shared);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(b.end().GetBucket() - 1), shared);
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(c.end().GetBucket() - 1), shared);
    EXPECT_EQ(a.bucket_count(), 1u);
    EXPECT_TRUE(a.begin() == a.end());
    EXPECT_TRUE(a.Find(5) == a.end());
    EXPECT_FALSE(a.Erase(5));

    // Destroying the shared array must leave it intact, since other empty tables still point at
    // it.
    DestroyHashStorage(const_cast<unsigned char*>(shared), kMemHashMap);
    EXPECT_EQ(shared[0], 0xFF);

    // The first insert has to move the table to storage of its own, as writing into the shared
    // bucket would affect every empty table. ClearDealloc then goes back to the shared one.
    a.Insert(1, 10);
    EXPECT_NE(reinterpret_cast<const unsigned char*>(a.begin().GetBucket()), shared);
    a.ClearDealloc();
    EXPECT_EQ(reinterpret_cast<const unsigned char*>(a.end().GetBucket() - 1), shared);
    EXPECT_EQ(a.size(), 0u);
    a.Clear();
    EXPECT_EQ(a.bucket_count(), 1u);
    EXPECT_EQ(a.get_memory_label(), kMemHashMap);
}

TEST(HashMap, InsertFindEraseAndReinsert)
{
    HashMap32<int> map;
    for (int32_t key = -50; key < 50; ++key)
        EXPECT_TRUE(map.Insert(key, key * 2).second);
    EXPECT_EQ(map.size(), 100u);
    for (int32_t key = -50; key < 50; ++key)
    {
        auto it = map.Find(key);
        ASSERT_FALSE(it == map.end()) << key;
        EXPECT_EQ(it->value, key * 2);
        // The map keeps the hash with its two lowest bits cleared, not the hasher's exact result.
        EXPECT_EQ(it->hash, JenkinsHash32(static_cast<uint32_t>(key)) & ~3u);
    }
    for (int32_t key = -50; key < 50; key += 2)
        EXPECT_TRUE(map.Erase(key));
    // Erasing a key that is already gone reports false and leaves the size at 50.
    EXPECT_FALSE(map.Erase(-50));
    EXPECT_EQ(map.size(), 50u);
    for (int32_t key = -50; key < 50; ++key)
        EXPECT_EQ(map.Find(key) == map.end(), key % 2 == 0) << key;

    // The 50 even keys come back with a new value, while an odd key such as -49 still holds its
    // first one, -98.
    for (int32_t key = -50; key < 50; key += 2)
        EXPECT_TRUE(map.Insert(key, 7).second);
    EXPECT_EQ(map.size(), 100u);
    EXPECT_EQ(map.Find(-50)->value, 7);
    EXPECT_EQ(map.Find(-49)->value, -98);

    auto it = map.Find(3);
    map.Erase(it);
    EXPECT_TRUE(map.Find(3) == map.end());
    EXPECT_EQ(map.size(), 99u);
}

TEST(HashMap, InsertingAPresentKeyKeepsItsValue)
{
    HashMap32<void*> objects;
    auto* first = reinterpret_cast<void*>(uintptr_t(0x100));
    auto* second = reinterpret_cast<void*>(uintptr_t(0x200));
    auto [it, added] = objects.Insert(42, first);
    EXPECT_TRUE(added);
    // A second insert of key 42 neither overwrites nor adds: it returns the iterator of the
    // existing entry with false, so a caller that wants to replace the value must write through
    // that iterator.
    auto [again, addedAgain] = objects.Insert(42, second);
    EXPECT_FALSE(addedAgain);
    EXPECT_TRUE(again == it);
    EXPECT_EQ(objects.Find(42)->value, first);
    EXPECT_EQ(objects.size(), 1u);
    EXPECT_TRUE(objects.Find(43) == objects.end());
}

TEST(HashMap, GrowsTo64BucketsThenDoublesWhenTheBudgetIsSpent)
{
    UInt64HashMap<int> map;
    map.Insert(1ull << 40, 0);
    EXPECT_EQ(map.bucket_count(), 64u);
    // A quarter of the buckets stays empty: 48 entries fit in 64 buckets.
    for (uint64_t key = 1; key < 48; ++key)
        map.Insert(key << 33, 0);
    EXPECT_EQ(map.bucket_count(), 64u);
    // The 49th entry finds the budget of 48 spent, so the table doubles before placing it. Every
    // earlier key must then be found again under the wider mask.
    map.Insert(7, 0);
    EXPECT_EQ(map.bucket_count(), 128u);
    for (uint64_t key = 1; key < 48; ++key)
        EXPECT_FALSE(map.Find(key << 33) == map.end());
    EXPECT_FALSE(map.Find(7) == map.end());
    EXPECT_FALSE(map.Find(1ull << 40) == map.end());
}

TEST(HashMap, ProbesStepOneTwoThreeFromHashShiftedByThree)
{
    IdentityMap map;
    // With 64 buckets a key starts at (key >> 3) & 63: 0, 512 and 1024 all start
    // at 0 and land at 0, 1 and 3; 8 starts at 1, which is taken, and lands at 2.
    map.Insert(0, 0);
    ASSERT_EQ(map.bucket_count(), 64u);
    map.Insert(512, 1);
    map.Insert(1024, 2);
    map.Insert(8, 3);
    EXPECT_EQ(KeysInTableOrder(map), (std::vector<uint32_t>{0, 512, 8, 1024}));
    // Key 0 sits in bucket 0, so begin() gives the start of the array. The pointer stays good for
    // the rest of the test because nothing below makes the table grow.
    const auto* base = map.begin().GetBucket();
    EXPECT_EQ(map.Find(1024).GetBucket() - base, 3);

    // Searches pass over a deleted bucket; an insert reuses the first one.
    EXPECT_TRUE(map.Erase(512));
    EXPECT_EQ(map.Find(1024)->value, 2);
    // 2048 also starts at 0. It passes the deleted bucket 1 and the taken bucket 3, and stops at
    // the empty bucket 6, which proves the key absent; only then does it go back to bucket 1.
    map.Insert(2048, 4);
    EXPECT_EQ(KeysInTableOrder(map), (std::vector<uint32_t>{0, 2048, 8, 1024}));

    // The probe wraps past the last bucket: 504 and 1016 start at 63; 1016
    // then tries 0 (wrapped) and 2, both taken, and lands at 5.
    map.Insert(504, 5);
    map.Insert(1016, 6);
    EXPECT_EQ(map.Find(504).GetBucket() - base, 63);
    EXPECT_EQ(map.Find(1016).GetBucket() - base, 5);
}

TEST(HashMap, StoredHashDropsTheLowTwoBits)
{
    // All three keys give the stored hash 0xFFFFFFFC, so only the key comparison tells them apart.
    // The first two hashes, taken whole, would equal the values PlacementModel uses for empty and
    // deleted buckets.
    IdentityMap map;
    map.Insert(0xFFFFFFFF, 1);
    map.Insert(0xFFFFFFFE, 2);
    map.Insert(0xFFFFFFFC, 3);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.Find(0xFFFFFFFF)->value, 1);
    EXPECT_EQ(map.Find(0xFFFFFFFE)->value, 2);
    EXPECT_EQ(map.Find(0xFFFFFFFC)->value, 3);
    for (const auto& bucket : map)
        EXPECT_EQ(bucket.hash, 0xFFFFFFFCu);
}

TEST(HashMap, AQuarterOfTheBucketsStaysEmptySoAbsentKeysAreNotSearchedForever)
{
    IdentityMap map;
    map.Resize(4);
    ASSERT_EQ(map.bucket_count(), 4u);
    // The keys fill buckets 0, 1 and 2, which is the whole budget of a 4-bucket table. Looking up
    // 24 starts at bucket 3 and ends there because it is empty; with that bucket filled, nothing
    // would stop the search for an absent key.
    for (uint32_t key : {0u, 8u, 16u})
        map.Insert(key, 1);
    EXPECT_EQ(map.bucket_count(), 4u);
    EXPECT_TRUE(map.Find(24) == map.end());
    map.Insert(24, 1);
    EXPECT_EQ(map.bucket_count(), 8u);
    EXPECT_EQ(map.size(), 4u);
}

TEST(HashMap, DeletedBucketsAreReclaimedWithoutGrowing)
{
    // At most five entries live at once, yet 10000 different keys pass through. Deleted buckets
    // use up the budget, and since under half of the 64 buckets are live when it runs out, the
    // table is rebuilt at the same size.
    HashMap32<int> map;
    for (int32_t key = 0; key < 10000; ++key)
    {
        map.Insert(key, key);
        if (key >= 4)
            map.Erase(key - 4);
    }
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map.bucket_count(), 64u);
    for (int32_t key = 9996; key < 10000; ++key)
        EXPECT_EQ(map.Find(key)->value, key);
}

#if defined(__linux__)
// The flags of the mapping that holds the address, from /proc/self/smaps;
// empty when none does.
static std::string MappingFlagsAt(const void* address)
{
    std::ifstream maps("/proc/self/smaps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);)
    {
        uintptr_t begin = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        // A mapping's header line begins with two hex addresses joined by a dash, the second
        // exclusive. Field lines fail this parse and leave the flag as the last header set it, so
        // the VmFlags line found belongs to the right mapping. The added space lets a search for "
        // hg " match a flag at the end of the line.
        if (range >> std::hex >> begin >> dash >> end && dash == '-')
            inside = at >= begin && at < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line + " ";
    }
    return {};
}

TEST(HashMap, ATableOfManyMegabytesAsksForLargePages)
{
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "this kernel has no large pages for ordinary memory";
    // 2^20 buckets of 12 bytes: 12 MB.
    HashMap32<int> large;
    large.Reserve(size_t(1) << 20);
    ASSERT_EQ(large.bucket_count(), size_t(1) << 20);
    // A bucket halfway through the array lies well inside the allocation, away from its edges.
    const auto* middle = large.end().GetBucket() - large.bucket_count() / 2;
    const std::string flags = MappingFlagsAt(middle);
    ASSERT_FALSE(flags.empty());
    // The kernel shows "hg" for a mapping that was advised to use huge pages; the spaces make it
    // match as a whole word.
    EXPECT_NE(flags.find(" hg "), std::string::npos) << flags;
    // The table works as before on them.
    for (int32_t i = 0; i < 1000; ++i)
        large.Insert(i * 7919, i);
    EXPECT_EQ(large.size(), 1000u);
    EXPECT_EQ(large.Find(999 * 7919)->value, 999);
    EXPECT_TRUE(large.Find(1) == large.end());
}
#endif

TEST(HashMap, ClearResizeAndReserve)
{
    HashMap32<int> map;
    for (int32_t key = 0; key < 10; ++key)
        map.Insert(key, key);
    map.Reserve(2048);
    EXPECT_EQ(map.bucket_count(), 2048u);
    // Reserve only grows the table, whereas Resize below also shrinks it: 100 is rounded up to the
    // power of two 128.
    map.Reserve(100);
    EXPECT_EQ(map.bucket_count(), 2048u);
    map.Resize(100);
    EXPECT_EQ(map.bucket_count(), 128u);
    map.Resize(1); // never too few for the entries: 10 need 16 buckets
    EXPECT_EQ(map.bucket_count(), 16u);
    for (int32_t key = 0; key < 10; ++key)
        EXPECT_EQ(map.Find(key)->value, key);

    // Clear drops the entries but keeps the 16 buckets, unlike ClearDealloc.
    map.Clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.bucket_count(), 16u);
    EXPECT_TRUE(map.begin() == map.end());
    map.Insert(3, 3);
    EXPECT_EQ(map.Find(3)->value, 3);
}

TEST(HashMap, EntriesAreBuiltAndDestroyedOnce)
{
    Counted::s_Live = 0;
    {
        HashMap32<Counted> map;
        for (int32_t key = 0; key < 200; ++key)
            map.Insert(key, Counted(key));
        // The temporaries passed to Insert are gone by now, so the count is exactly the entries
        // held by the map.
        EXPECT_EQ(Counted::s_Live, 200);
        for (int32_t key = 0; key < 100; ++key)
            map.Erase(key);
        EXPECT_EQ(Counted::s_Live, 100);
        HashMap32<Counted> moved(std::move(map));
        EXPECT_EQ(moved.size(), 100u);
        EXPECT_EQ(moved.Find(150)->value.value, 150);
        EXPECT_EQ(map.size(), 0u);
        moved.Clear();
        EXPECT_EQ(Counted::s_Live, 0);
        // Left in the table on purpose, so that the map's destructor has an entry to destroy
        // before the final count.
        moved.Insert(1, Counted(1));
    }
    EXPECT_EQ(Counted::s_Live, 0);
}

TEST(HashMap, AValueTakenFromTheMapSurvivesTheGrowthItsInsertCauses)
{
    HashMap32<std::string> map;
    for (int32_t key = 0; key < 48; ++key)
        map.Insert(key, std::string(40, static_cast<char>('a' + key % 26)));
    ASSERT_EQ(map.bucket_count(), 64u);
    // The argument refers to a string inside the table, and this 49th insert replaces the bucket
    // array. The value has to be taken before the old bucket is destroyed, or the new entry would
    // be built from a dead string.
    map.Insert(100, map.Find(3)->value);
    EXPECT_EQ(map.bucket_count(), 128u);
    EXPECT_EQ(map.Find(100)->value, std::string(40, 'd'));
    EXPECT_EQ(map.Find(3)->value, std::string(40, 'd'));
}

TEST(HashMap, PointerKeys)
{
    int objects[4];
    // The label given to the constructor replaces the default, kMemHashMap, seen in the test of
    // empty tables.
    PointerHashMap<int*, int> map(kMemRenderer);
    EXPECT_EQ(map.get_memory_label(), kMemRenderer);
    for (int i = 0; i < 4; ++i)
        map.Insert(&objects[i], i);
    EXPECT_EQ(map.Find(&objects[2])->value, 2);
    EXPECT_EQ(map.Find(&objects[2])->hash, PointerHasher{}(&objects[2]) & ~3u);
    EXPECT_TRUE(map.Find(nullptr) == map.end());
}

TEST(PairHashMap, KeysAreOrderedPairsWithTheCallersHash)
{
    int a, b, c;
    PairHashMap map;
    // All pairs are given one hash, so they share a probe chain and only comparing both pointers
    // in order separates them.
    EXPECT_TRUE(map.Insert(&a, &b, 0x1234, 1).second);
    EXPECT_TRUE(map.Insert(&b, &a, 0x1234, 2).second); // same hash, other order
    EXPECT_TRUE(map.Insert(&a, &c, 0x1234, 3).second);
    EXPECT_FALSE(map.Insert(&a, &b, 0x1234, 9).second);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.Find(&a, &b, 0x1234)->value, 1);
    EXPECT_EQ(map.Find(&b, &a, 0x1234)->value, 2);
    EXPECT_EQ(map.Find(&a, &c, 0x1234)->value, 3);
    // 0x1234 already has its two lowest bits clear, so the stored hash equals the one passed in.
    EXPECT_EQ(map.Find(&a, &b, 0x1234)->hash, 0x1234u);
    EXPECT_TRUE(map.Find(&c, &a, 0x1234) == map.end());
    EXPECT_TRUE(map.Erase(&b, &a, 0x1234));
    EXPECT_TRUE(map.Find(&b, &a, 0x1234) == map.end());
    EXPECT_EQ(map.Find(&a, &c, 0x1234)->value, 3);
    EXPECT_EQ(sizeof(PairHashMap::Bucket), 32u);
}

// Walks that start at a found or inserted entry, and walks that erase as they
// go, on tables smaller than, equal to and larger than the 16 control bytes a
// walk reads at once. Keys are their bucket times 8, so each lands in its own
// bucket and table order is bucket order.
TEST(HashMap, AWalkFromAnyEntryVisitsTheRestInTableOrder)
{
    struct Case
    {
        size_t buckets;
        std::vector<uint32_t> slots; // increasing
    };
    const Case cases[] = {
        {4, {0, 2, 3}}, // the control bytes past the last bucket repeat the first ones
        {8, {7}},
        {16, {1, 15}},
        {64, {0, 15, 16, 17, 40, 63}},
        {4096, {5, 20, 21, 1000, 1001, 2500, 4080, 4095}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.buckets);
        IdentityMap map;
        map.Resize(c.buckets);
        ASSERT_EQ(map.bucket_count(), c.buckets);
        std::vector<uint32_t> keys;
        for (uint32_t slot : c.slots)
        {
            keys.push_back(slot << 3);
            map.Insert(slot << 3, static_cast<int>(slot));
        }
        // Filling must not have triggered growth, or the keys would no longer sit in the buckets
        // listed. The first case uses its full budget of 3 in 4 buckets.
        ASSERT_EQ(map.bucket_count(), c.buckets);
        EXPECT_EQ(KeysInTableOrder(map), keys);
        const auto rest = [&](IdentityMap::iterator it)
        {
            std::vector<uint32_t> out;
            for (; !(it == map.end()); ++it)
                out.push_back(it->key);
            return out;
        };
        for (size_t i = 0; i < keys.size(); ++i)
        {
            EXPECT_EQ(rest(map.Find(keys[i])), std::vector<uint32_t>(keys.begin() + i, keys.end())) << "from " << keys[i];
            // The same walk from the iterator an insert gives.
            ASSERT_TRUE(map.Erase(keys[i]));
            const auto [it, added] = map.Insert(keys[i], static_cast<int>(i));
            ASSERT_TRUE(added);
            EXPECT_EQ(rest(it), std::vector<uint32_t>(keys.begin() + i, keys.end())) << "from the insert of " << keys[i];
        }

        // An entry erased ahead of a walk, after the walk read its bytes, is
        // passed over.
        if (keys.size() >= 3)
        {
            // The walk stands on the first entry when the second is erased, so the step must go
            // straight to the third. The erased key is then put back for the loop below.
            auto it = map.begin();
            ASSERT_TRUE(map.Erase(keys[1]));
            ++it;
            ASSERT_FALSE(it == map.end());
            EXPECT_EQ(it->key, keys[2]);
            map.Insert(keys[1], 1);
        }

        // Erasing every other entry during a walk leaves the others, in order.
        std::vector<uint32_t> kept;
        bool erase = true;
        for (auto it = map.begin(); !(it == map.end()); erase = !erase)
        {
            // The successor is taken before the erase, so the walk does not have to step on from
            // an iterator whose entry is gone.
            auto next = it;
            ++next;
            if (erase)
                map.Erase(it);
            else
                kept.push_back(it->key);
            it = next;
        }
        EXPECT_EQ(KeysInTableOrder(map), kept);
        EXPECT_EQ(map.size(), kept.size());
    }
}

TEST(HashSet, InsertingAPresentKeyLeavesTheSetUnchanged)
{
    HashSet<uint32_t, IdentityHasher> set;
    EXPECT_TRUE(set.Insert(80).second);
    EXPECT_TRUE(set.Insert(8).second);
    EXPECT_TRUE(set.Insert(40).second);
    // Key 8 is present, so the iterator leads to the existing entry and the size stays 3.
    auto [it, added] = set.Insert(8);
    EXPECT_FALSE(added);
    EXPECT_EQ(*it, 8u);
    EXPECT_EQ(set.size(), 3u);
    // Table order: 8 at bucket 1, 40 at 5, 80 at 10.
    EXPECT_EQ(std::vector<uint32_t>(set.begin(), set.end()), (std::vector<uint32_t>{8, 40, 80}));
    EXPECT_TRUE(set.Contains(40));
    EXPECT_TRUE(set.Erase(40));
    EXPECT_FALSE(set.Contains(40));
    EXPECT_EQ(sizeof(decltype(set)::Bucket), 8u);

    set.Reserve(2048);
    EXPECT_EQ(set.bucket_count(), 2048u);
    EXPECT_EQ(std::vector<uint32_t>(set.begin(), set.end()), (std::vector<uint32_t>{8, 80}));
    set.ClearDealloc();
    EXPECT_EQ(set.bucket_count(), 1u);
    EXPECT_TRUE(set.begin() == set.end());
}

namespace
{
// Where every entry sits, by the table's published rules alone: the search
// order from (hash >> 3) & mask with steps 1, 2, 3, ..., inserts into the first
// deleted bucket on the way else the empty one that ends it, a quarter kept
// empty, rebuilds that re-insert in old table order. Its table order is the
// order iteration must give.
template <class Key> class PlacementModel
{
public:
    std::vector<Key> KeysInTableOrder() const
    {
        std::vector<Key> out;
        // Live hashes have their two lowest bits clear and so reach at most 0xFFFFFFFC, below both
        // marks. One comparison therefore skips empty and deleted buckets alike.
        for (size_t i = 0; i < m_Hashes.size(); ++i)
            if (m_Hashes[i] < kDeleted)
                out.push_back(m_Keys[i]);
        return out;
    }

    void Insert(const Key& key, uint32_t hash)
    {
        const uint32_t stored = hash & ~3u;
        // The slot is either the key's own bucket or the one an insert should fill, which the next
        // comparison tells apart.
        size_t slot = Probe(key, stored);
        if (m_Hashes[slot] == stored && m_Keys[slot] == key)
            return;
        // A rebuild is due only when the key would take an empty bucket and the budget is spent;
        // filling a deleted one costs nothing.
        if (m_Hashes[slot] == kEmpty && m_Free == 0)
        {
            const size_t count = m_Hashes.size();
            // The first insert goes from 1 bucket to 64. Later the table doubles if at least half
            // of it is live, and otherwise keeps its size and just sheds deleted buckets: with 64
            // buckets, 32 live entries lead to 128 and 31 stay at 64.
            Rebuild(count <= 1 ? 64 : (m_Live * 2 >= count ? count * 2 : count));
            // The old slot refers to the array before the rebuild, so the search has to be
            // repeated.
            slot = Probe(key, stored);
        }
        if (m_Hashes[slot] == kEmpty)
            --m_Free;
        m_Hashes[slot] = stored;
        m_Keys[slot] = key;
        ++m_Live;
    }

    void Erase(const Key& key, uint32_t hash)
    {
        const uint32_t stored = hash & ~3u;
        const size_t slot = Probe(key, stored);
        if (m_Hashes[slot] == stored && m_Keys[slot] == key)
        {
            // The bucket is marked deleted, not empty, because an empty one would end searches for
            // keys placed further along the chain. m_Free does not rise: the budget comes back
            // only with a rebuild or Clear.
            m_Hashes[slot] = kDeleted;
            --m_Live;
        }
    }

    void Resize(size_t bucketCount)
    {
        // Asking for 0 with nothing stored returns to the initial single bucket. With live
        // entries, 0 means the tightest fit.
        if (bucketCount == 0 && m_Live == 0)
        {
            *this = PlacementModel();
            return;
        }
        // Finds the smallest power of two that meets the request and whose budget holds the live
        // entries. For 10 entries and a request of 1, 8 buckets allow only 6, so the result is 16.
        size_t count = 1;
        while (count < bucketCount || Budget(count) < m_Live)
            count *= 2;
        // Runs even when the count is unchanged, which removes deleted marks and can move entries.
        Rebuild(count);
    }

    void Clear()
    {
        if (m_Hashes.size() == 1)
            return;
        // Old keys stay in m_Keys, which is harmless to searches because a match needs the hash as
        // well.
        std::fill(m_Hashes.begin(), m_Hashes.end(), kEmpty);
        m_Live = 0;
        m_Free = Budget(m_Hashes.size());
    }

private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr uint32_t kDeleted = 0xFFFFFFFEu;

    // How many buckets may be used: 64 gives 48 and 4 gives 3. At least one is held back even in
    // the smallest tables, so 1 gives 0.
    static size_t Budget(size_t count) { return count - std::max<size_t>(count / 4, 1); }

    // Returns the key's bucket if present, else the first deleted bucket on the way, else the
    // empty one that ended the search. It terminates because the budget keeps a bucket empty and,
    // with a power-of-two size, the growing steps reach every bucket: from 0 in a table of 8 they
    // visit 0, 1, 3, 6, 2, 7, 5, 4.
    size_t Probe(const Key& key, uint32_t stored) const
    {
        const size_t mask = m_Hashes.size() - 1;
        size_t reusable = SIZE_MAX;
        for (size_t index = (stored >> 3) & mask, step = 1;; index = (index + step++) & mask)
        {
            if (m_Hashes[index] == stored && m_Keys[index] == key)
                return index;
            if (m_Hashes[index] == kEmpty)
                return reusable != SIZE_MAX ? reusable : index;
            // Only remembered, since the key may still lie further along; returning here would let
            // an insert add a duplicate.
            if (m_Hashes[index] == kDeleted && reusable == SIZE_MAX)
                reusable = index;
        }
    }

    void Rebuild(size_t count)
    {
        std::vector<uint32_t> hashes(count, kEmpty);
        std::vector<Key> keys(count);
        // Old table order decides which of two colliding entries gets the earlier bucket, so
        // changing the direction of this loop changes the resulting order. Keys need no
        // comparison, as all are known to differ.
        for (size_t i = 0; i < m_Hashes.size(); ++i)
        {
            if (m_Hashes[i] >= kDeleted)
                continue;
            size_t index = (m_Hashes[i] >> 3) & (count - 1);
            for (size_t step = 1; hashes[index] != kEmpty; ++step)
                index = (index + step) & (count - 1);
            hashes[index] = m_Hashes[i];
            keys[index] = m_Keys[i];
        }
        m_Hashes = std::move(hashes);
        m_Keys = std::move(keys);
        // Deleted buckets were not carried over, so only live entries count against the new
        // budget.
        m_Free = Budget(count) - m_Live;
    }

    // One empty bucket with no budget, so the first insert goes straight to a rebuild and no
    // search needs a special case for an empty table.
    std::vector<uint32_t> m_Hashes = std::vector<uint32_t>(1, kEmpty);
    std::vector<Key> m_Keys = std::vector<Key>(1);
    size_t m_Live = 0;
    // Empty buckets that may still be filled before a rebuild.
    size_t m_Free = 0;
};

// Random inserts, erases, finds, resizes and clears, checked against
// std::unordered_map for contents and against the placement model for table
// order and bucket count.
template <class Key, class Hasher, class MakeKey> void RunAgainstOracle(MakeKey makeKey, uint32_t keyRange, uint32_t seed)
{
    HashMap<Key, int, Hasher> map;
    std::unordered_map<Key, int> oracle;
    PlacementModel<Key> model;
    // A fixed seed makes each run repeat the same sequence, so a failure can be reproduced.
    std::mt19937 random(seed);
    const auto checkOrder = [&]
    {
        std::vector<Key> keys;
        for (const auto& bucket : map)
        {
            // at() throws if iteration yields a key the oracle does not hold, so stray entries are
            // caught as well as wrong values.
            EXPECT_EQ(oracle.at(bucket.key), bucket.value);
            keys.push_back(bucket.key);
        }
        ASSERT_EQ(keys, model.KeysInTableOrder());
        ASSERT_EQ(keys.size(), oracle.size());
    };
    for (int step = 0; step < 60000; ++step)
    {
        const Key key = makeKey(random() % keyRange);
        const int value = static_cast<int>(random());
        // Out of 1000 draws, about 400 insert, 300 erase, 297 find, 2 resize and 1 clears. The
        // last two are rare so that the table has time to fill and collect deleted buckets in
        // between.
        const uint32_t operation = random() % 1000;
        if (operation < 400)
        {
            const bool added = map.Insert(key, value).second;
            // emplace also keeps the value of a present key, so the oracle follows the same rule
            // as Insert.
            ASSERT_EQ(added, oracle.emplace(key, value).second);
            model.Insert(key, Hasher{}(key));
        }
        else if (operation < 700)
        {
            ASSERT_EQ(map.Erase(key), oracle.erase(key) == 1);
            model.Erase(key, Hasher{}(key));
        }
        else if (operation < 997)
        {
            auto it = map.Find(key);
            auto expected = oracle.find(key);
            ASSERT_EQ(it == map.end(), expected == oracle.end());
            if (expected != oracle.end())
            {
                ASSERT_EQ(it->value, expected->second);
            }
        }
        else if (operation < 999)
        {
            // A third of the resizes ask for 0, which shrinks to the tightest fit or, on an empty
            // map, drops to one bucket.
            const size_t bucketCount = random() % 3 == 0 ? 0 : random() % 5000;
            map.Resize(bucketCount);
            model.Resize(bucketCount);
        }
        else
        {
            map.Clear();
            oracle.clear();
            model.Clear();
        }
        ASSERT_EQ(map.size(), oracle.size());
        // Comparing the order walks the whole table, so it is done every 1000 steps and once more
        // after the loop.
        if (step % 1000 == 0)
            checkOrder();
    }
    checkOrder();
}
} // namespace

TEST(HashMap, MatchesStdUnorderedMapOverRandomOperations)
{
    // Key ranges from a few hundred keys (long reuse of deleted buckets) to
    // tens of thousands (growth through many sizes).
    for (uint32_t range : {300u, 5000u, 40000u})
    {
        // The product wraps modulo 2^32, and as the factor is odd, different n still give
        // different keys, negative ones among them.
        RunAgainstOracle<int32_t, JenkinsHasher32>([](uint32_t n) { return static_cast<int32_t>(n * 2654435761u); }, range, range + 1);
        RunAgainstOracle<uint64_t, UInt64Hasher>([](uint32_t n) { return uint64_t(n) << 29; }, range, range + 2);
        RunAgainstOracle<char*, PointerHasher>([](uint32_t n) { return reinterpret_cast<char*>(uintptr_t(n) * 16); }, range, range + 3);
        // Long collision chains: keys share their first bucket and most share
        // their hash fragment, so searches run past the first 16 buckets.
        RunAgainstOracle<uint32_t, IdentityHasher>([](uint32_t n) { return n << 12; }, range, range + 4);
        // The start bucket depends on n % 64 alone for tables of 64 up to 2^22 buckets, so at most
        // 64 chains hold all the entries. The upper part wraps at 32 bits, so n and n + 8192 make
        // the same key.
        RunAgainstOracle<uint32_t, IdentityHasher>([](uint32_t n) { return (n % 64) << 3 | (n / 64) << 25; }, range, range + 5);
    }
}

TEST(HashSet, MatchesStdUnorderedSetAndKeepsTableOrder)
{
    HashSet<int32_t, JenkinsHasher32> set;
    std::unordered_set<int32_t> oracle;
    PlacementModel<int32_t> model;
    std::mt19937 random(77);
    for (int step = 0; step < 50000; ++step)
    {
        const int32_t key = static_cast<int32_t>(random() % 3000);
        if (random() % 2)
        {
            ASSERT_EQ(set.Insert(key).second, oracle.insert(key).second);
            model.Insert(key, JenkinsHasher32{}(key));
        }
        else
        {
            ASSERT_EQ(set.Erase(key), oracle.erase(key) == 1);
            model.Erase(key, JenkinsHasher32{}(key));
        }
        ASSERT_EQ(set.Contains(key), oracle.count(key) == 1);
    }
    // Equal sequences prove both contents and placement, as the model lists its keys by bucket.
    EXPECT_EQ(std::vector<int32_t>(set.begin(), set.end()), model.KeysInTableOrder());
}
