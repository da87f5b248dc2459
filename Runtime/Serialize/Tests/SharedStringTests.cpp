/*
 * Checks how SharedString holds text in its two forms: entries of the common table, which cost no
 * allocation, and other text, which lives in a counted heap block. Each test makes its own memory
 * label, so the label's allocation count shows whether a block exists at that point. Share counts
 * and address comparisons show which holders use the same text.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Serialize/CommonStrings.h"
#include "Runtime/Serialize/SharedString.h"

namespace
{
TEST(SharedString, CommonNamesShareTheTableEntryWithoutAllocating)
{
    const MemLabelId label = CreateMemLabel("SharedStringCommon");
    char transform[] = "Transform"; // equal text at another address
    SharedString a;
    SharedString b;
    a.Assign(transform, label);
    b.Assign("Transform", label);
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 0);
    EXPECT_TRUE(IsCommonString(a.c_str()));
    // EXPECT_EQ on two char pointers compares addresses, so this proves one shared entry; the
    // STREQ below compares the text.
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_STREQ(a.c_str(), "Transform");
    // Table text belongs to no holder, so its share count is 0 even with two holders.
    EXPECT_EQ(a.GetShareCount(), 0);
}

TEST(SharedString, OtherTextIsCountedAndFreedOnce)
{
    const MemLabelId label = CreateMemLabel("SharedStringHeap");
    SharedString first;
    first.Assign("Hero figure", label);
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 1);
    EXPECT_FALSE(IsCommonString(first.c_str()));
    {
        SharedString second;
        second.Assign(first);
        EXPECT_EQ(second.c_str(), first.c_str());
        EXPECT_EQ(first.GetShareCount(), 2);
        SharedString third(second);
        const SharedString& alias = third;
        third = alias; // keeps its share
        EXPECT_EQ(first.GetShareCount(), 3);
    }
    // The inner block ended, so second and third gave up their shares: 3 - 2 = 1.
    EXPECT_EQ(first.GetShareCount(), 1);
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 1);
    first.Release();
    EXPECT_TRUE(first.IsNull());
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 0);
}

TEST(SharedString, EmptyNullAndOwnText)
{
    const MemLabelId label = CreateMemLabel("SharedStringEdges");
    SharedString name;
    name.Release(); // null: nothing happens
    EXPECT_TRUE(name.IsNull());

    name.SetEmpty();
    EXPECT_STREQ(name.c_str(), "");
    // The empty text is the table's last byte, so no block is needed for it.
    EXPECT_EQ(name.c_str(), GetCommonStringTable() + kCommonStringTableSize - 1);
    SharedString copy(name);
    copy.Release();
    name.Release();
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 0);

    // Assigning a holder its own text keeps the text alive while it is copied.
    name.Assign("a name of its own", label);
    name.Assign(name.c_str(), label);
    EXPECT_STREQ(name.c_str(), "a name of its own");
    // One allocation, not two: the block with the old text was freed after the copy.
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 1);
    name.Assign(nullptr, label);
    EXPECT_TRUE(name.IsNull());
    EXPECT_EQ(GetMemoryManager().GetAllocationCount(label), 0);
}
} // namespace
