/*
 * Runs standard containers on an allocator that carries a memory label in its type, and a map
 * keyed by pairs of C strings. The checks cover the label's survival when a container allocates
 * another type, and lookup and order by the text of the keys.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Runtime/Utilities/CStringPairMap.h"
#include "Runtime/Utilities/stl_allocator.h"

TEST(StlAllocator, StandardContainersAllocateUnderTheLabel)
{
    static_assert(stl_allocator<int, kMemHashMapId>::GetLabel() == kMemHashMap);
    // A set allocates tree nodes, not plain elements, so it rebinds the allocator to another type;
    // the label must come along.
    static_assert(
        std::is_same_v<std::allocator_traits<stl_allocator<int, kMemFileId>>::rebind_alloc<double>, stl_allocator<double, kMemFileId>>);

    std::set<int, std::less<int>, stl_allocator<int, kMemFileId>> set;
    // Inserted from 100 down to 1, so finding 1 at the front shows that the set sorted them.
    for (int i = 100; i > 0; --i)
        set.insert(i);
    EXPECT_EQ(set.size(), 100u);
    EXPECT_EQ(*set.begin(), 1);
    std::vector<std::string, stl_allocator<std::string, kMemStringId>> texts(3, "a text longer than any inline buffer");
    // Growing from 3 to 40 elements moves the texts into a new block, and the old ones must arrive
    // intact.
    texts.resize(40);
    EXPECT_EQ(texts[2], "a text longer than any inline buffer");
}

TEST(StlAllocator, PairsOfTextsCompareByTheirCharacters)
{
    CStringPairMap<int, kMemSerializationId> map;
    const std::string typeA = "Transform", fieldA = "m_LocalPosition";
    map[{"Transform", "m_LocalRotation"}] = 1;
    map[{typeA.c_str(), fieldA.c_str()}] = 2;
    map[{"Camera", "m_Depth"}] = 3;
    map[{"Transform", "m_Children"}] = 4;

    // Different pointers to equal texts find the same entry.
    const std::string typeB = "Transform", fieldB = "m_LocalPosition";
    ASSERT_NE(typeA.c_str(), typeB.c_str());
    auto it = map.find({typeB.c_str(), fieldB.c_str()});
    ASSERT_NE(it, map.end());
    EXPECT_EQ(it->second, 2);
    EXPECT_EQ(map.find({"Transform", "m_Parent"}), map.end());

    std::vector<int> order;
    for (const auto& entry : map)
        order.push_back(entry.second);
    // The type name is compared first, then the field: Camera (3) precedes Transform, whose fields
    // follow as m_Children (4), m_LocalPosition (2) and m_LocalRotation (1).
    EXPECT_EQ(order, (std::vector<int>{3, 4, 2, 1}));
}
