/*
 * Checks the particle record sort through hand-made 64-bit keys: larger keys come first, an index
 * travels with its key, and behaviour changes between 31 and 32 records. A test builds a key list,
 * turns it into records whose index is the input position, sorts them, then judges the result by
 * key order, by order among equals, or by the set of indices left. The last two tests call the
 * heap and pivot steps directly, since their intermediate layout does not show in a finished sort.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/ParticleSystem/Geometry/ParticleRecordSort.h"

namespace
{
// The group fills the high half, so it decides before the value does. Raw float bits rank like the
// values only while these are not negative: a sign bit would lift the value above the positive
// ones. Group 5 with 1.0 gives 0x000000053F800000.
uint64_t GroupKey(uint32_t group, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return (static_cast<uint64_t>(group) << 32) | bits;
}

std::vector<ParticleSortRecord> RecordsWithKeys(const std::vector<uint64_t>& keys)
{
    std::vector<ParticleSortRecord> records;
    for (size_t i = 0; i < keys.size(); ++i)
        records.push_back(ParticleSortRecord{static_cast<uint32_t>(i), keys[i]});
    return records;
}

// Passes the record count as the budget; the budget test below calls the sort itself to vary it.
void Sort(std::vector<ParticleSortRecord>& records)
{
    SortParticleRecords(records.data(), records.data() + records.size(), records.size());
}

bool IsDescending(const std::vector<ParticleSortRecord>& records)
{
    // The strict comparison lets equal neighbours pass; only a larger key after a smaller one
    // fails.
    return std::is_sorted(records.begin(), records.end(), [](const ParticleSortRecord& a, const ParticleSortRecord& b) { return a.key > b.key; });
}

// Looks at neighbours only, so equal keys must already be adjacent: call it on sorted records.
// Input indices rise, so a falling index inside a run of equals means two records changed places.
bool IsStable(const std::vector<ParticleSortRecord>& records)
{
    for (size_t i = 1; i < records.size(); ++i)
        if (records[i].key == records[i - 1].key && records[i].index < records[i - 1].index)
            return false;
    return true;
}

std::vector<uint32_t> SortedIndices(const std::vector<ParticleSortRecord>& records)
{
    std::vector<uint32_t> indices;
    for (const ParticleSortRecord& record : records)
        indices.push_back(record.index);
    std::sort(indices.begin(), indices.end());
    return indices;
}
} // namespace

TEST(ParticleRecordSortTest, NoneOrOneRecordIsLeftAlone)
{
    SortParticleRecords(nullptr, nullptr, 0);
    ParticleSortRecord one{7, 3};
    SortParticleRecords(&one, &one + 1, 1);
    EXPECT_EQ(one.index, 7u);
    EXPECT_EQ(one.key, 3u);
}

TEST(ParticleRecordSortTest, ThirtyOneRecordsAreInsertionSortedStablyAndThirtyTwoArePartitionedFirst)
{
    // Three keys over many equal records: only the insertion sort keeps the
    // input order among equals.
    for (size_t count : {2u, 31u})
    {
        std::vector<uint64_t> keys;
        for (size_t i = 0; i < count; ++i)
            keys.push_back(i % 3);
        std::vector<ParticleSortRecord> records = RecordsWithKeys(keys);
        Sort(records);
        EXPECT_TRUE(IsDescending(records)) << count;
        EXPECT_TRUE(IsStable(records)) << count;
    }
    std::vector<uint64_t> keys;
    for (size_t i = 0; i < 32; ++i)
        keys.push_back(i % 3);
    std::vector<ParticleSortRecord> records = RecordsWithKeys(keys);
    Sort(records);
    EXPECT_TRUE(IsDescending(records));
    // This pins the algorithm and not just its result: a stable sort at 32 records would fail
    // here.
    EXPECT_FALSE(IsStable(records)) << "the partition step moves equal keys past each other";
}

TEST(ParticleRecordSortTest, GroupsInTheHighHalfComeFirstEachByDescendingValue)
{
    std::vector<uint64_t> keys;
    for (int i = 0; i < 40; ++i)
        keys.push_back(GroupKey(i % 2 == 0 ? 4u : 5u, 0.25f * static_cast<float>(i)));
    std::vector<ParticleSortRecord> records = RecordsWithKeys(keys);
    Sort(records);
    for (size_t i = 0; i < records.size(); ++i)
    {
        EXPECT_EQ(records[i].key >> 32, i < 20 ? 5u : 4u) << i;
        EXPECT_EQ(records[i].key, keys[records[i].index]) << "records move whole";
    }
    EXPECT_TRUE(IsDescending(records));
    // Group 5 holds the odd particles, the oldest (39) first.
    EXPECT_EQ(records[0].index, 39u);
    EXPECT_EQ(records[19].index, 1u);
    EXPECT_EQ(records[20].index, 38u);
}

TEST(ParticleRecordSortTest, AllEqualKeysGiveAPermutation)
{
    // With one key the order proves nothing, so the test asks whether each index from 0 to 4999
    // survives exactly once.
    std::vector<ParticleSortRecord> records = RecordsWithKeys(std::vector<uint64_t>(5000, 42u));
    Sort(records);
    std::vector<uint32_t> expected(5000);
    for (uint32_t i = 0; i < 5000; ++i)
        expected[i] = i;
    EXPECT_EQ(SortedIndices(records), expected);
}

TEST(ParticleRecordSortTest, EverySizeAndBudgetSortsDescending)
{
    std::mt19937 random(5);
    for (size_t count : {3u, 33u, 65u, 66u, 200u, 1000u})
    {
        // A budget of 0 or 1 leaves next to no allowance for partitioning, yet the result must
        // still be sorted.
        for (size_t budget : {size_t{0}, size_t{1}, count})
        {
            std::vector<uint64_t> keys;
            for (size_t i = 0; i < count; ++i)
                keys.push_back(random() % 50);
            std::vector<ParticleSortRecord> records = RecordsWithKeys(keys);
            SortParticleRecords(records.data(), records.data() + records.size(), budget);
            EXPECT_TRUE(IsDescending(records)) << count << " " << budget;
            std::vector<uint32_t> expected(count);
            for (uint32_t i = 0; i < count; ++i)
                expected[i] = i;
            EXPECT_EQ(SortedIndices(records), expected) << count << " " << budget;
        }
    }
}

TEST(ParticleRecordSortTest, TheHeapIsAMinHeapAndItsSortDescends)
{
    std::vector<ParticleSortRecord> records = RecordsWithKeys({9, 3, 7, 1, 8, 2, 6, 5, 4});
    // The root is the smallest key, so moving it to the back again and again leaves the keys
    // descending.
    MakeParticleRecordHeap(records.data(), records.size());
    for (size_t i = 1; i < records.size(); ++i)
        EXPECT_LE(records[(i - 1) / 2].key, records[i].key) << i;
    SortParticleRecordHeap(records.data(), records.size());
    EXPECT_TRUE(IsDescending(records));
}

TEST(ParticleRecordSortTest, TheMedianPivotEndsLast)
{
    // Up to 65 records one median of the first, middle and last.
    std::vector<ParticleSortRecord> records = RecordsWithKeys({1, 0, 0, 0, 9, 0, 0, 0, 5});
    // The second pointer is the last record itself, not one past it as in SortParticleRecords.
    MoveMedianPivotToLast(records.data(), records.data() + 8, 8);
    EXPECT_EQ(records[8].key, 5u);
    EXPECT_EQ(records[4].key, 1u) << "the smallest of the three stays in the middle after the exchange";
    EXPECT_EQ(records[0].key, 9u);
}
