/*
 * Checks dynamic_array: growth, external storage, ownership, insertion, assignment, copying and
 * alignment. Most tests compare the content through Elements, and many also check the exact
 * capacity, since the growth rules are part of what is tested. Tracked counts its live instances,
 * which shows elements that are built without being destroyed or the reverse; Values reads such
 * arrays without making further instances.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Copies the elements into a std::vector, which brings comparison and readable failure output.
template <class T, size_t A> std::vector<T> Elements(const dynamic_array<T, A>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

// Counts live instances so that every construction is matched by a destruction.
struct Tracked
{
    // Shared by all instances, so a test that checks absolute counts resets it first.
    static int s_Live;
    int value;

    Tracked(int v = 0) : value(v) { ++s_Live; }
    Tracked(const Tracked& other) : value(other.value) { ++s_Live; }
    Tracked(Tracked&& other) noexcept : value(other.value)
    {
        // Marks the source as moved from, so reading an element after it was moved shows up as -1
        // in the compared values.
        other.value = -1;
        ++s_Live;
    }
    // Assignment creates no instance, so neither form touches the count.
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&& other) noexcept
    {
        value = other.value;
        other.value = -1;
        return *this;
    }
    // Moved-from instances count as live until they are destroyed too; an array that moves its
    // elements to new storage still has to destroy the old ones.
    ~Tracked() { --s_Live; }
    bool operator==(const Tracked& other) const { return value == other.value; }
};
int Tracked::s_Live = 0;

// Takes out the plain ints. Elements would copy the Tracked objects themselves and raise s_Live
// while its result exists.
std::vector<int> Values(const dynamic_array<Tracked>& array)
{
    std::vector<int> out;
    for (const Tracked& t : array)
        out.push_back(t.value);
    return out;
}

struct ArrayKeyframe
{
    float time, value, inSlope, outSlope;
    int32_t weightedMode;
    float inWeight, outWeight;
};
// Seven fields of four bytes without padding.
static_assert(sizeof(ArrayKeyframe) == 28);
} // namespace

TEST(DynamicArray, StartsEmptyWithoutStorageUnderItsLabel)
{
    // A new array has no block, yet it counts as owning its data.
    dynamic_array<int> a;
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_TRUE(a.owns_data());
    EXPECT_EQ(a.get_memory_label(), kMemDynamicArray);

    dynamic_array<int> b(kMemTempAlloc);
    EXPECT_EQ(b.get_memory_label(), kMemTempAlloc);
}

TEST(DynamicArray, AppendDoublesCapacityFromZero)
{
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    dynamic_array<uint64_t> a;
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        a.push_back(i * 10);
        EXPECT_EQ(a.capacity(), expected[i]) << "after " << i + 1 << " appends";
    }
    EXPECT_EQ(Elements(a), (std::vector<uint64_t>{0, 10, 20, 30, 40, 50, 60, 70, 80}));

    dynamic_array<int> g;
    for (size_t want : {1u, 2u, 4u, 8u})
    {
        // Growing without appending follows the same steps as push_back, starting with one slot.
        g.grow();
        EXPECT_EQ(g.capacity(), want);
    }
}

TEST(DynamicArray, AppendOfOwnElementSurvivesGrowth)
{
    dynamic_array<Tracked> a;
    a.push_back(Tracked(7));
    a.push_back(Tracked(8));
    ASSERT_EQ(a.size(), a.capacity());
    // The array is full, so this append has to move to new storage while its argument still refers
    // into the old one. Freeing or moving the old elements before reading the argument would lose
    // the 7.
    a.push_back(a[0]);
    a.emplace_back(a[1]);
    EXPECT_EQ(Values(a), (std::vector<int>{7, 8, 7, 8}));
}

TEST(DynamicArray, EmplaceBackUninitializedReturnsTheNewSlot)
{
    dynamic_array<uint64_t> a;
    *a.emplace_back_uninitialized() = 5;
    // This call may move the storage, so the pointer from the first call can't be used any more;
    // each slot is written as soon as it is returned.
    uint64_t* slot = a.emplace_back_uninitialized();
    EXPECT_EQ(slot, a.data() + 1);
    *slot = 6;
    EXPECT_EQ(Elements(a), (std::vector<uint64_t>{5, 6}));
}

TEST(DynamicArray, ReserveOnlyGrowsAndSetsTheExactCapacity)
{
    dynamic_array<int> a;
    a.push_back(1);
    a.push_back(2);
    // Gives exactly 10, not the next power of two. Smaller requests, zero included, leave the
    // capacity alone, and 11 gives 11 and not a doubled 20.
    a.reserve(10);
    EXPECT_EQ(a.capacity(), 10u);
    a.reserve(5);
    EXPECT_EQ(a.capacity(), 10u);
    a.reserve(0);
    EXPECT_EQ(a.capacity(), 10u);
    a.reserve(11);
    EXPECT_EQ(a.capacity(), 11u);
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 2}));
}

TEST(DynamicArray, GrowToIsExactOrAtLeastTwiceTheCapacity)
{
    struct Case
    {
        size_t capacity, request;
        bool exact;
        size_t expected;
    };
    // Arrays hold three elements (none when the capacity is 0).
    const Case cases[] = {
        {4, 6, true, 6},    // exact
        {4, 6, false, 8},   // twice the capacity
        {4, 20, false, 20}, // the request
        {4, 3, true, 3},    // shrinks to exactly the request
        {4, 1, true, 3},    // never below the size
        {4, 1, false, 8},   // twice the capacity again
        {0, 0, false, 1},   // at least one
    };
    for (const Case& c : cases)
    {
        dynamic_array<int> a;
        a.reserve(c.capacity);
        // Stops at the reserved capacity, since a push_back beyond it would grow the array and
        // change the starting point of the case.
        for (int i = 0; i < 3 && static_cast<size_t>(i) < c.capacity; ++i)
            a.push_back(i);
        const std::vector<int> before = Elements(a);
        // An exact request gives the larger of the request and the size; otherwise it is the
        // larger of the request and twice the capacity, with one as the minimum.
        a.grow_to(c.request, c.exact);
        EXPECT_EQ(a.capacity(), c.expected) << "capacity " << c.capacity << " request " << c.request << " exact " << c.exact;
        EXPECT_EQ(Elements(a), before);
    }
}

TEST(DynamicArray, ExternalStorageIsNeverFreedAndIsCopiedOnGrowth)
{
    int buffer[4] = {1, 2, 3, 4};
    dynamic_array<int> a;
    a.push_back(9); // owned storage, freed by assign_external
    a.assign_external(buffer, buffer + 4);
    EXPECT_EQ(a.data(), buffer);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a.capacity(), 4u);
    EXPECT_FALSE(a.owns_data());

    // The view is full at four elements, so the append copies them to an owned block of eight. The
    // caller's buffer has to stay as it was.
    a.push_back(5);
    EXPECT_NE(a.data(), buffer);
    EXPECT_TRUE(a.owns_data());
    EXPECT_EQ(a.capacity(), 8u);
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(buffer[3], 4);

    // Reserving within the view keeps it; reserving past it copies.
    dynamic_array<int> b;
    b.assign_external(buffer, buffer + 4);
    // The request equals the capacity of the view, so nothing needs to move.
    b.reserve(4);
    EXPECT_EQ(b.data(), buffer);
    b.reserve(6);
    EXPECT_NE(b.data(), buffer);
    EXPECT_EQ(b.capacity(), 6u);
    EXPECT_EQ(Elements(b), (std::vector<int>{1, 2, 3, 4}));

    // Exact grow_to copies even when the size matches the view.
    dynamic_array<int> c;
    c.assign_external(buffer, buffer + 4);
    c.grow_to(4, true);
    EXPECT_NE(c.data(), buffer);
    EXPECT_TRUE(c.owns_data());

    dynamic_array<int> d;
    d.assign_external(buffer, buffer + 4);
    // Drops the view without freeing it and returns the array to its initial state, in which it
    // owns its data again.
    d.clear_dealloc();
    EXPECT_EQ(d.data(), nullptr);
    EXPECT_EQ(d.capacity(), 0u);
    EXPECT_TRUE(d.owns_data());
    // A freed stack buffer would have stopped the process by now.
    EXPECT_EQ(buffer[0], 1);
}

TEST(DynamicArray, ClearingTheNotOwnedBitHandsTheBlockToTheArray)
{
    // Allocated under the label a default array has, because the array will free the block as its
    // own.
    int* block = static_cast<int*>(VELTO_MALLOC(kMemDynamicArray, 3 * sizeof(int)));
    block[0] = 10;
    block[1] = 11;
    block[2] = 12;
    {
        dynamic_array<int> a;
        a.assign_external(block, block + 3);
        a.set_owns_data(true);
        EXPECT_TRUE(a.owns_data());
        EXPECT_EQ(a.capacity(), 3u);
        EXPECT_EQ(Elements(a), (std::vector<int>{10, 11, 12}));
    } // frees the block; a leak checker reports it otherwise
    dynamic_array<int> b;
    b.push_back(1);
    b.set_owns_data(false);
    EXPECT_FALSE(b.owns_data());
    EXPECT_EQ(b.capacity(), 1u);
    // Ownership has to come back before the array is destroyed, or its block would leak.
    b.set_owns_data(true);
}

TEST(DynamicArray, ResizeFillsNewElements)
{
    dynamic_array<uint16_t> zeros;
    zeros.push_back(7);
    zeros.resize_initialized(4);
    EXPECT_EQ(Elements(zeros), (std::vector<uint16_t>{7, 0, 0, 0}));

    dynamic_array<uint64_t, 8> filled;
    filled.resize_initialized(2, 0xABCDu);
    // The fill value goes only to the added element; the two existing ones keep theirs. When
    // shrinking, as in the next call, it isn't used at all.
    filled.resize_initialized(3, 0x1111u);
    EXPECT_EQ(Elements(filled), (std::vector<uint64_t>{0xABCD, 0xABCD, 0x1111}));
    filled.resize_initialized(1, 5u);
    EXPECT_EQ(Elements(filled), (std::vector<uint64_t>{0xABCD}));

    struct Wide
    {
        uint64_t a, b;
        bool operator==(const Wide&) const = default;
    };
    dynamic_array<Wide> wide;
    wide.resize_initialized(2);
    EXPECT_EQ(Elements(wide), (std::vector<Wide>{{0, 0}, {0, 0}}));

    dynamic_array<uint8_t> raw;
    raw.push_back(1);
    raw.push_back(2);
    // The three new elements have no defined value, so only the size and the old elements are
    // checked.
    raw.resize_uninitialized(5);
    EXPECT_EQ(raw.size(), 5u);
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1], 2);
    raw.resize_uninitialized(0);
    EXPECT_TRUE(raw.empty());
}

TEST(DynamicArray, InsertAndErase)
{
    dynamic_array<uint8_t> a;
    const uint8_t bytes[] = {1, 2, 3};
    a.insert(a.end(), bytes, bytes + 3);
    const uint8_t middle[] = {8, 9};
    auto at = a.insert(a.begin() + 1, middle, middle + 2);
    // The result is compared with a fresh begin(), as the insert may have moved the storage and
    // made the old iterators invalid.
    EXPECT_EQ(at, a.begin() + 1);
    EXPECT_EQ(Elements(a), (std::vector<uint8_t>{1, 8, 9, 2, 3}));
    a.insert(a.begin(), uint8_t(0));
    a.insert(a.end(), uint8_t(4));
    EXPECT_EQ(Elements(a), (std::vector<uint8_t>{0, 1, 8, 9, 2, 3, 4}));
    a.insert(a.begin() + 2, bytes, bytes); // empty range
    EXPECT_EQ(a.size(), 7u);

    // A range from the array itself, also when the insert reallocates.
    a.insert(a.begin(), a.begin() + 2, a.begin() + 4);
    // The range held 8 and 9 at indices 2 and 3. Making room at the front shifts those elements,
    // so reading the source positions afterwards without care would insert other values.
    EXPECT_EQ(Elements(a), (std::vector<uint8_t>{8, 9, 0, 1, 8, 9, 2, 3, 4}));

    at = a.erase(a.begin() + 1);
    // The returned iterator points at the element that followed the erased one.
    EXPECT_EQ(*at, 0);
    a.erase(a.begin() + 2, a.begin() + 5);
    EXPECT_EQ(Elements(a), (std::vector<uint8_t>{8, 0, 2, 3, 4}));
    a.erase(a.begin(), a.end());
    EXPECT_TRUE(a.empty());
}

// Under the undefined-behaviour sanitizer a null memmove or memcpy stops the run.
TEST(DynamicArray, EmptyRangesOnAnArrayThatNeverAllocatedTouchNothing)
{
    dynamic_array<uint8_t> never;
    ASSERT_EQ(never.data(), nullptr);
    // Begin and end are both null here, and the range is empty.
    EXPECT_EQ(never.erase(never.begin(), never.end()), never.begin());
    never.insert(never.begin(), never.begin(), never.end());
    never.assign(never.begin(), never.end());
    never.resize_initialized(0);
    EXPECT_TRUE(never.empty());
    EXPECT_EQ(never.data(), nullptr);

    dynamic_array<uint8_t> full(3, uint8_t(7));
    // The same edge cases on an array with storage: an empty range at the end, then a tail with no
    // elements behind it to move down.
    full.erase(full.end(), full.end());
    full.erase(full.begin() + 1, full.end());
    EXPECT_EQ(Elements(full), (std::vector<uint8_t>{7}));
}

TEST(DynamicArray, AssignGrowsToExactlyTheCountAndNeverShrinks)
{
    const ArrayKeyframe keys[3] = {{0, 1, 0, 0, 0, 0.33f, 0.33f}, {1, 2, 0, 0, 0, 0.33f, 0.33f}, {2, 3, 0, 0, 0, 0.33f, 0.33f}};
    dynamic_array<ArrayKeyframe, 4> curve;
    curve.push_back(keys[0]);
    // Grows from one slot to exactly three; doubling would give another capacity.
    curve.assign(keys, keys + 3);
    EXPECT_EQ(curve.capacity(), 3u);
    EXPECT_EQ(curve.size(), 3u);
    EXPECT_EQ(curve[2].value, 3.0f);
    curve.assign(keys, keys + 1);
    EXPECT_EQ(curve.capacity(), 3u);
    EXPECT_EQ(curve.size(), 1u);

    dynamic_array<int> a;
    for (int i = 0; i < 6; ++i)
        a.push_back(i);
    // Source indices 2 to 4 and target indices 0 to 2 overlap at index 2, so the copy has to cope
    // with overlapping ranges.
    a.assign(a.begin() + 2, a.begin() + 5); // from its own storage
    EXPECT_EQ(Elements(a), (std::vector<int>{2, 3, 4}));
    a.assign(a.begin(), a.end());
    EXPECT_EQ(Elements(a), (std::vector<int>{2, 3, 4}));
}

TEST(DynamicArray, CopyAndMove)
{
    dynamic_array<int> source(kMemTempAlloc);
    source.push_back(1);
    source.push_back(2);

    dynamic_array<int> copy(source);
    EXPECT_EQ(copy.get_memory_label(), kMemTempAlloc);
    EXPECT_NE(copy.data(), source.data());
    EXPECT_EQ(Elements(copy), Elements(source));

    dynamic_array<int> assigned(kMemFile);
    // Assignment takes over the elements but keeps the target's label, whereas the copy
    // constructor above takes the label from the source.
    assigned = source;
    EXPECT_EQ(assigned.get_memory_label(), kMemFile);
    EXPECT_EQ(Elements(assigned), Elements(source));

    dynamic_array<int> relabelled(source, kMemRenderer);
    EXPECT_EQ(relabelled.get_memory_label(), kMemRenderer);

    // Remembered before the move, to show that the new array takes over the same block and copies
    // no elements.
    const int* storage = source.data();
    dynamic_array<int> moved(std::move(source));
    EXPECT_EQ(moved.data(), storage);
    EXPECT_EQ(moved.get_memory_label(), kMemTempAlloc);
    EXPECT_EQ(source.data(), nullptr);
    EXPECT_EQ(source.size(), 0u);

    int buffer[2] = {5, 6};
    dynamic_array<int> view;
    view.assign_external(buffer, buffer + 2);
    // Copying a view gives an array with its own block, so the copy doesn't depend on the life of
    // the buffer.
    dynamic_array<int> viewCopy(view);
    EXPECT_TRUE(viewCopy.owns_data());
    EXPECT_NE(viewCopy.data(), buffer);
    EXPECT_EQ(Elements(viewCopy), (std::vector<int>{5, 6}));
}

TEST(DynamicArray, NonTrivialElementsAreBuiltAndDestroyedOnce)
{
    Tracked::s_Live = 0;
    {
        dynamic_array<Tracked> a;
        for (int i = 0; i < 5; ++i)
            a.emplace_back(i);
        // Growing to five elements passed through several blocks; a count above five would mean
        // that old elements were left undestroyed.
        EXPECT_EQ(Tracked::s_Live, 5);

        // These two instances live outside the array until the block ends, which is the "+ 2" in
        // the counts below.
        const Tracked more[] = {Tracked(10), Tracked(11)};
        a.insert(a.begin() + 1, more, more + 2);
        a.insert(a.end() - 1, Tracked(12));
        EXPECT_EQ(Values(a), (std::vector<int>{0, 10, 11, 1, 2, 3, 12, 4}));
        EXPECT_EQ(Tracked::s_Live, 8 + 2);

        // Removes 11 and 1, then the leading 0, which takes eight elements down to five.
        a.erase(a.begin() + 2, a.begin() + 4);
        a.erase(a.begin());
        EXPECT_EQ(Values(a), (std::vector<int>{10, 2, 3, 12, 4}));
        EXPECT_EQ(Tracked::s_Live, 5 + 2);

        // Adds two elements of value 3 and takes one away again; the pop_back below removes the
        // other.
        a.resize_initialized(7, Tracked(3));
        a.resize_initialized(6);
        EXPECT_EQ(Values(a), (std::vector<int>{10, 2, 3, 12, 4, 3}));
        a.pop_back();
        // Both calls move the five elements to a larger block, which must change neither the
        // values nor the count.
        a.grow_to(40, true);
        a.reserve(64);
        EXPECT_EQ(Values(a), (std::vector<int>{10, 2, 3, 12, 4}));
        EXPECT_EQ(Tracked::s_Live, 5 + 2);

        dynamic_array<Tracked> b(a);
        b.assign(a.begin() + 1, a.begin() + 3);
        EXPECT_EQ(Values(b), (std::vector<int>{2, 3}));
        // The two elements b held are destroyed and the five of a change hands, so five remain in
        // the arrays.
        b = std::move(a);
        EXPECT_EQ(Tracked::s_Live, 5 + 2);

        b.clear();
        EXPECT_EQ(Tracked::s_Live, 2);
        b.push_back(Tracked(1));
        b.clear_dealloc();
        EXPECT_EQ(Tracked::s_Live, 2);
    }
    EXPECT_EQ(Tracked::s_Live, 0);
}

TEST(DynamicArray, StorageHonoursTheAlignment)
{
    struct Vec16
    {
        float x, y, z, w;
    };
    // Asks for far more than the struct's natural alignment of four bytes, so the allocation has
    // to honour the template argument.
    dynamic_array<Vec16, 64> wide;
    wide.reserve(3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide.data()) % 64, 0u);
    static_assert(dynamic_array<Vec16, 8>::kAlignment == 8);
    // A requested alignment below that of the element type is raised to the type's own.
    static_assert(dynamic_array<double, 2>::kAlignment == alignof(double));
}
