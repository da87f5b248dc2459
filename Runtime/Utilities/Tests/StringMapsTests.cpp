/*
 * Checks the insert, lookup and destroy helpers of a string-keyed hash map and of a map from ids
 * to strings. Inserting reports whether the key was new and leaves an existing entry alone, and
 * lookups match the exact text, case included. Both destroy helpers leave an empty map behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Utilities/StringMaps.h"

TEST(StringHashMap, InsertAnswersWhetherTheKeyWasNew)
{
    StringHashMap<int> map;
    // One key fits the string's inline storage and the other, at 24 characters, does not, so both
    // kinds of key are stored and found.
    const core::string shortKey("m_Name");
    const core::string longKey("m_LocalEulerAnglesHint.x");
    EXPECT_TRUE(StringHashMapInsert(map, shortKey, 1));
    EXPECT_TRUE(StringHashMapInsert(map, longKey, 2));
    EXPECT_FALSE(StringHashMapInsert(map, core::string("m_Name"), 3));
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.Find(core::string("m_Name"))->value, 1);
    EXPECT_EQ(map.Find(core::string("m_LocalEulerAnglesHint.x"))->value, 2);
    EXPECT_TRUE(map.Find(core::string("m_name")) == map.end());
    // The stored hash has its two lowest bits cleared, so code comparing a fresh hash with it has
    // to apply the same mask.
    EXPECT_EQ(map.Find(shortKey)->hash, ComputeXXHash32("m_Name", 6, kXXHashDefaultSeed) & ~3u);

    // Keys are copies: the caller's strings may go away.
    {
        core::string temporary("a key long enough to need a heap block");
        StringHashMapInsert(map, temporary, 4);
    }
    EXPECT_EQ(map.Find(core::string("a key long enough to need a heap block"))->value, 4);

    // The map remains usable after this: inserting shortKey answers true again because its old
    // entry is gone.
    StringKeyHashMapDestroy(map);
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.bucket_count(), 1u);
    EXPECT_TRUE(StringHashMapInsert(map, shortKey, 5));
}

TEST(StringHashMap, ManyKeysSurviveGrowth)
{
    StringHashMap<core::string> map;
    for (int i = 0; i < 500; ++i)
    {
        core::string key("binding path number ");
        // The two letters are different for each i, so all 500 keys are new. The key ending in Cb
        // that is looked up below belongs to i = 28, as 28 % 26 is 2 and 28 / 26 is 1.
        key += static_cast<char>('A' + i % 26);
        key += static_cast<char>('a' + i / 26);
        EXPECT_TRUE(StringHashMapInsert(map, key, key + " value"));
    }
    EXPECT_EQ(map.size(), 500u);
    EXPECT_EQ(map.Find(core::string("binding path number Cb"))->value, core::string("binding path number Cb value"));
}

TEST(IdToStringMap, OrdersByIdentifierAndDestroysItsStrings)
{
    IdToStringMap<kMemSerializationId> tos;
    // The ids go in as 30, 10, 20, so insertion order cannot pass for id order.
    tos.emplace(30u, core::string("Base Layer.Run"));
    tos.emplace(10u, core::string("a state name longer than fifteen characters"));
    tos.emplace(20u, core::string("Speed"));
    std::vector<uint32_t> ids;
    for (const auto& entry : tos)
        ids.push_back(entry.first);
    EXPECT_EQ(ids, (std::vector<uint32_t>{10, 20, 30}));
    EXPECT_EQ(tos.at(20u), "Speed");
    StringMapDestroyTree(tos);
    EXPECT_TRUE(tos.empty());
}
