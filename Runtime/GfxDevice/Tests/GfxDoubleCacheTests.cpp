/*
 * Checks when the cache calls a creator, when its table grows and when a replaced table is
 * released. Shared pointers serve as values in the growth tests, because their use count shows how
 * many tables still hold a value. Retired tables wait in the global end-of-frame queue, so the
 * fixture empties that queue around each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "Runtime/GfxDevice/GfxDoubleCache.h"
#include "Runtime/Threads/EndOfFrameCallbacks.h"

namespace
{
// The fields fill all eight bytes, with the padding spelled out, so no byte of a key is left
// indeterminate when keys are compared bytewise.
struct Key
{
    uint32_t id;
    uint16_t flags;
    uint16_t pad;
};

using SharedCache = GfxDoubleCache<Key, std::shared_ptr<int>>;

Key MakeKey(uint32_t id, uint16_t pad = 0)
{
    Key key;
    key.id = id;
    key.flags = 7;
    key.pad = pad;
    return key;
}

// Finishes the frames queued so far (this frame's and the next one's).
void EndTwoFrames()
{
    RunEndOfFrameCallbacks();
    RunEndOfFrameCallbacks();
}

// Ends two frames on both sides of a test, so that work queued by one test cannot run during
// another.
class GfxDoubleCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { EndTwoFrames(); }
    void TearDown() override { EndTwoFrames(); }
};

TEST_F(GfxDoubleCacheTest, MakesEachValueOnceAndKeepsANullResultWithoutRetrying)
{
    GfxDoubleCache<Key, int*> cache;
    // These are static so that the lambda needs no capture; a capturing lambda could not become
    // the function pointer that unary plus makes of it.
    static int made;
    static int value;
    made = 0;
    auto create = [](const Key& key) -> int* { ++made; return key.id == 2 ? nullptr : &value; };
    EXPECT_EQ(cache.Get(MakeKey(1), +create), &value);
    EXPECT_EQ(cache.Get(MakeKey(1), +create), &value);
    EXPECT_EQ(cache.Get(MakeKey(2), +create), nullptr);
    EXPECT_EQ(cache.Get(MakeKey(2), +create), nullptr);
    // Four lookups, two creations: the null stored for key 2 counts as a result and is not asked
    // for again.
    EXPECT_EQ(made, 2);
    // Every byte is the key: the padding too.
    EXPECT_EQ(cache.Get(MakeKey(1, 9), +create), &value);
    EXPECT_EQ(made, 3);
    // The marker keys are byte patterns, so a real key must not equal either of them.
    const Key empty = cache.EmptyKey();
    const Key deleted = cache.DeletedKey();
    EXPECT_EQ(empty.id, 0xFEFEFEFEu);
    EXPECT_EQ(deleted.flags, 0xFFFF);
}

// A table of 32 buckets takes 16 keys; the 17th doubles it to 64.
TEST_F(GfxDoubleCacheTest, GrowsOnTheSeventeenthKeyAndFreesTheOldTableAtTheEndOfTheNextFrame)
{
    SharedCache cache;
    std::shared_ptr<int> first;
    for (uint32_t id = 0; id < 16; ++id)
    {
        std::shared_ptr<int> v = cache.GetWith(MakeKey(id), [](const Key& k) { return std::make_shared<int>(int(k.id)); });
        if (id == 0)
            first = v;
    }
    EXPECT_EQ(cache.BucketCount(), 32u);
    EXPECT_EQ(first.use_count(), 2); // here and in the table

    cache.GetWith(MakeKey(16), [](const Key& k) { return std::make_shared<int>(int(k.id)); });
    EXPECT_EQ(cache.BucketCount(), 64u);
    EXPECT_EQ(cache.Size(), 17u);
    // The three owners are the local variable, the new table and the old one, as growing copies
    // the values.
    EXPECT_EQ(first.use_count(), 3) << "the old table still holds its values";
    RunEndOfFrameCallbacks();
    EXPECT_EQ(first.use_count(), 3) << "kept through the end of this frame";
    RunEndOfFrameCallbacks();
    EXPECT_EQ(first.use_count(), 2) << "freed at the end of the next frame";
    RunEndOfFrameCallbacks();
    EXPECT_EQ(first.use_count(), 2) << "and only once";
    // This creator would return a null pointer, so reading the right number proves that the key
    // was found in the grown table.
    for (uint32_t id = 0; id < 17; ++id)
        EXPECT_EQ(*cache.Get(MakeKey(id), [](const Key&) { return std::shared_ptr<int>(); }), int(id));
}

// Here Get takes the read lock, so no reader can still be inside the old table when the writer
// swaps it. The use count is therefore back at 2 without any frame end.
TEST_F(GfxDoubleCacheTest, AReadLockedCacheFreesItsOldTableAtOnceAndClearStartsOver)
{
    GfxDoubleCache<Key, std::shared_ptr<int>, GfxGenericHash<Key>, MemCmpEqualTo<Key>,
                   GfxDoubleCacheConcurrencyPolicy::ReadLockedGet>
        cache;
    std::shared_ptr<int> first = cache.GetWith(MakeKey(0), [](const Key&) { return std::make_shared<int>(0); });
    for (uint32_t id = 1; id <= 16; ++id)
        cache.GetWith(MakeKey(id), [](const Key& k) { return std::make_shared<int>(int(k.id)); });
    EXPECT_EQ(cache.BucketCount(), 64u);
    EXPECT_EQ(first.use_count(), 2);
    cache.Clear();
    EXPECT_EQ(cache.BucketCount(), 32u);
    EXPECT_EQ(first.use_count(), 1);
    int made = 0;
    cache.GetWith(MakeKey(0), [&](const Key&) { ++made; return std::make_shared<int>(0); });
    // Clear dropped the key along with its value, so the creator has to run again.
    EXPECT_EQ(made, 1);
}

// The key is in the table before its creator runs, so after the exception key 5 stays there with a
// null value. The second lookup returns that null without calling its creator, and it would hang
// if the lock were still held.
TEST_F(GfxDoubleCacheTest, ACreatorThatThrowsLeavesTheLockFreeAndTheKeyNull)
{
    GfxDoubleCache<Key, int*> cache;
    EXPECT_THROW(cache.GetWith(MakeKey(5), [](const Key&) -> int* { throw std::runtime_error("no"); }),
                 std::runtime_error);
    int value = 0;
    EXPECT_EQ(cache.GetWith(MakeKey(5), [&](const Key&) { return &value; }), nullptr);
    EXPECT_EQ(cache.GetWith(MakeKey(6), [&](const Key&) { return &value; }), &value);
}
} // namespace
