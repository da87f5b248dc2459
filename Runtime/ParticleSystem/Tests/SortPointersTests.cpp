/*
 * Tests SortPointers, which orders an array of pointers through a comparison function and takes a
 * budget that decides when it turns to a heap sort. SortValues sorts pointers into a copy of the
 * values while LessInt logs each compared pair through t_Calls, so the tests see both the final
 * order and the first comparison. Values from Shuffled are distinct, so a logged pair identifies
 * the exact elements compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "Runtime/ParticleSystem/SortPointers.h"

namespace
{
// The first comparison a sort makes tells its first step apart: insertion
// compares element 1 with element 0, a partition starts with a median of
// elements 0 and c / 2, a heap sort with a parent and its last child.
thread_local std::vector<std::pair<int, int>>* t_Calls = nullptr;

// The comparison has no context argument, so it finds the log through the thread-local pointer and
// records nothing while that is null.
bool LessInt(const void* a, const void* b)
{
    if (t_Calls != nullptr)
        t_Calls->push_back({*static_cast<const int*>(a), *static_cast<const int*>(b)});
    return *static_cast<const int*>(a) < *static_cast<const int*>(b);
}

struct Sorted
{
    std::vector<int> order;
    std::pair<int, int> firstCall;
};

// The pointers refer into the by-value copy, which therefore must not be resized; the sorted
// values are copied out before it goes away.
Sorted SortValues(std::vector<int> values, ptrdiff_t budget)
{
    std::vector<void*> pointers;
    for (int& v : values)
        pointers.push_back(&v);
    std::vector<std::pair<int, int>> calls;
    t_Calls = &calls;
    SortPointers(pointers.data(), pointers.data() + pointers.size(), budget, &LessInt);
    // Cleared before calls goes out of scope, or a later LessInt on this thread would write to a
    // dead vector.
    t_Calls = nullptr;
    Sorted result;
    for (void* p : pointers)
        result.order.push_back(*static_cast<int*>(p));
    // Shuffled produces no negative values, so a pair of -1 marks a sort that made no comparison.
    result.firstCall = calls.empty() ? std::pair<int, int>{-1, -1} : calls.front();
    return result;
}

// Holds each number from 0 to count - 1 once. Expected pairs are read from the returned list, so
// they do not depend on the permutation the seed gives.
std::vector<int> Shuffled(int count, unsigned seed)
{
    std::vector<int> values(static_cast<size_t>(count));
    std::iota(values.begin(), values.end(), 0);
    std::mt19937 random(seed);
    std::shuffle(values.begin(), values.end(), random);
    return values;
}

bool IsSorted(const std::vector<int>& values)
{
    return std::is_sorted(values.begin(), values.end());
}

struct SubEmitterEntry
{
    int type;
    int emitter;
};
} // namespace

TEST(SortPointersTest, ThresholdsPickInsertionPartitionAndHeapSort)
{
    const std::vector<int> small = Shuffled(31, 1);
    const Sorted bySmall = SortValues(small, 31);
    EXPECT_TRUE(IsSorted(bySmall.order));
    EXPECT_EQ(bySmall.firstCall, std::make_pair(small[1], small[0]));

    // One element more than above switches from insertion to partitioning. Here c is the last
    // index, 31, so the middle element is 31 / 2 = 15.
    const std::vector<int> step = Shuffled(32, 2);
    const Sorted byStep = SortValues(step, 32);
    EXPECT_TRUE(IsSorted(byStep.order));
    EXPECT_EQ(byStep.firstCall, std::make_pair(step[0], step[15]));

    // A budget of 0 goes straight to the heap sort. The last parent among 100 elements is (100 -
    // 2) / 2 = 49, and its only child is 2 * 49 + 1 = 99.
    const std::vector<int> heap = Shuffled(100, 3);
    const Sorted byHeap = SortValues(heap, 0);
    EXPECT_TRUE(IsSorted(byHeap.order));
    EXPECT_EQ(byHeap.firstCall, std::make_pair(heap[49], heap[99]));

    // The ninther above 65 elements: the first triple is 0, c / 8, c / 4.
    const std::vector<int> large = Shuffled(200, 4);
    const Sorted byLarge = SortValues(large, 200);
    EXPECT_TRUE(IsSorted(byLarge.order));
    // With c = 199 the second element of the triple is 199 / 8 = 24.
    EXPECT_EQ(byLarge.firstCall, std::make_pair(large[0], large[199 / 8]));
}

TEST(SortPointersTest, SortsOrderedReversedAndRepeatedLists)
{
    std::vector<int> ordered(1000), reversed(1000), repeated(1000);
    std::iota(ordered.begin(), ordered.end(), 0);
    // Filling through reverse iterators gives 999 down to 0.
    std::iota(reversed.rbegin(), reversed.rend(), 0);
    // 7919 % 5 is 4, so the values cycle through 0, 4, 3, 2, 1, each appearing 200 times.
    for (size_t i = 0; i < repeated.size(); ++i)
        repeated[i] = static_cast<int>((i * 7919) % 5);
    for (const std::vector<int>* values : {&ordered, &reversed, &repeated})
    {
        const Sorted sorted = SortValues(*values, static_cast<ptrdiff_t>(values->size()));
        EXPECT_TRUE(IsSorted(sorted.order));
        EXPECT_EQ(sorted.order.size(), values->size());
    }
    // Small budgets fall back to the heap sort part way.
    for (ptrdiff_t budget : {1, 2, 3, 8})
        EXPECT_TRUE(IsSorted(SortValues(Shuffled(500, 9), budget).order)) << budget;
}

TEST(SortPointersTest, SubEmitterEntriesSortByTypeThenEmitter)
{
    SubEmitterEntry entries[] = {{2, 7}, {0, 9}, {2, 3}};
    void* pointers[] = {&entries[0], &entries[1], &entries[2]};
    // Only the pointers move; the entries stay in place. {0, 9} comes first because type outranks
    // emitter, and {2, 3} precedes {2, 7} because equal types fall back to the emitter.
    SortPointers(pointers, pointers + 3, 3,
                 [](const void* a, const void* b)
                 {
                     const SubEmitterEntry& x = *static_cast<const SubEmitterEntry*>(a);
                     const SubEmitterEntry& y = *static_cast<const SubEmitterEntry*>(b);
                     return x.type != y.type ? x.type < y.type : x.emitter < y.emitter;
                 });
    const SubEmitterEntry* first = static_cast<SubEmitterEntry*>(pointers[0]);
    const SubEmitterEntry* second = static_cast<SubEmitterEntry*>(pointers[1]);
    const SubEmitterEntry* third = static_cast<SubEmitterEntry*>(pointers[2]);
    EXPECT_EQ(std::make_pair(first->type, first->emitter), std::make_pair(0, 9));
    EXPECT_EQ(std::make_pair(second->type, second->emitter), std::make_pair(2, 3));
    EXPECT_EQ(std::make_pair(third->type, third->emitter), std::make_pair(2, 7));
}
