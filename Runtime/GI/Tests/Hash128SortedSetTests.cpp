/*
 * Checks a set of hashes that is filled in any order and then compared, searched, reduced and
 * hashed. Apart from the test that reads Elements by index, nothing calls Sort, so the other
 * operations must give right results on hashes appended out of order.
 */
#include <gtest/gtest.h>

#include "Runtime/GI/Hash128SortedSet.h"

namespace
{
Hash128SortedSet Set(std::initializer_list<Hash128> hashes)
{
    Hash128SortedSet set;
    for (const Hash128& hash : hashes)
        set.Append(hash);
    return set;
}
// The first two share their first value, so a comparison that ignored the second would merge them.
const Hash128 a(1, 0), b(1, 5), c(2, 0);
} // namespace

TEST(Hash128SortedSet, DiffListsWhatToAddAndRemove)
{
    Hash128SortedSet current = Set({b, a});
    Hash128SortedSet wanted = Set({c, b});
    dynamic_array<Hash128> added, removed;
    // Going from {a, b} to {b, c} adds c and removes a, and the result is the sum of both, 2.
    EXPECT_EQ(Hash128SortedSet::Diff(current, wanted, added, removed), 2u);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], c);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], a);
}

TEST(Hash128SortedSet, EqualSetsDiffToNothingAndLeaveTheOutputs)
{
    Hash128SortedSet current = Set({a, b, c});
    Hash128SortedSet wanted = Set({c, a, b, a});
    dynamic_array<Hash128> added, removed;
    // An entry put in beforehand shows that Diff does not clear its outputs.
    added.push_back(c);
    EXPECT_EQ(Hash128SortedSet::Diff(current, wanted, added, removed), 0u);
    EXPECT_EQ(added.size(), 1u);
    EXPECT_TRUE(removed.empty());
    Hash128SortedSet none, alsoNone;
    EXPECT_EQ(Hash128SortedSet::Diff(none, alsoNone, added, removed), 0u);
}

TEST(Hash128SortedSet, AHashAppendedTwiceIsKeptOnce)
{
    Hash128SortedSet set = Set({c, a, c});
    set.Sort();
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set.Elements()[0], a);
    EXPECT_EQ(set.Elements()[1], c);
    EXPECT_NE(set.Find(c), nullptr);
    EXPECT_EQ(set.Find(b), nullptr);
}

TEST(Hash128SortedSet, RemoveAndContentHashFollowChanges)
{
    Hash128SortedSet set = Set({a, b, c});
    const Hash128 full = set.ContentHash();
    set.Remove(b);
    // Removing a hash that is not in the set changes nothing, so the size stays at 2.
    set.Remove(Hash128(9, 9));
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(set.Find(b), nullptr);
    EXPECT_NE(set.Find(a), nullptr);
    EXPECT_NE(set.Find(c), nullptr);
    EXPECT_NE(set.ContentHash(), full);
    // This puts b behind c, yet the content hash returns to its old value: it depends on the
    // members and not on the order of appending.
    set.Append(b);
    EXPECT_EQ(set.ContentHash(), full);
    Hash128SortedSet single = Set({a});
    single.Remove(a);
    EXPECT_TRUE(single.empty());
}
