/*
 * Checks a property table by registering entries with plain functions as accessors, binding
 * attributes by name, then reading and writing through the bound index. The accessors ignore the
 * object they are given and work on the shared s_Stored array, so the slot that changes shows
 * which entry was reached. A second test fills a table to its capacity.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/Binding/GenericPropertyBinding.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
float s_Stored[2] = {};

float GetFirst(Object&)
{
    return s_Stored[0];
}
void SetFirst(Object&, float value)
{
    s_Stored[0] = value;
}
float GetSecond(Object&)
{
    return s_Stored[1];
}
void SetSecond(Object&, float value)
{
    s_Stored[1] = value;
}

TEST(GenericPropertyBindingTest, AttributesBindByTheirNamesHashToTheirEntryForFloatCurvesOnly)
{
    GenericPropertyBindingT table;
    ASSERT_TRUE(table.Register("first", AnimationValueType::Float(), &GetFirst, &SetFirst, 0));
    // Entry 1 differs from entry 0 in both type and flag, so the checks below can tell which entry
    // answered.
    ASSERT_TRUE(table.Register("second", AnimationValueType::Bool(), &GetSecond, &SetSecond, 1));

    GenericBinding binding;
    EXPECT_FALSE(table.GenerateBinding("third", false, binding));
    EXPECT_FALSE(table.GenerateBinding("second", true, binding));
    ASSERT_TRUE(table.GenerateBinding("second", false, binding));
    EXPECT_EQ(ComputeCrc32("second", 6), binding.attribute);
    EXPECT_EQ(1, binding.isIntCurve);

    // Starts at -1 so that the 1 expected below must come from the call.
    int32_t index = -1;
    EXPECT_EQ(kAnimationValueBool, table.GetBindingValueType(nullptr, binding, index).kind);
    EXPECT_EQ(1, index);
    GenericBinding unknown;
    unknown.attribute = 12345u;
    EXPECT_TRUE(table.GetBindingValueType(nullptr, unknown, index).IsNone());
    // An object-reference binding never binds to a float entry.
    GenericBinding reference = binding;
    reference.isPPtrCurve = 1;
    EXPECT_TRUE(table.GetBindingValueType(nullptr, reference, index).IsNone());

    // The accessors act on the target; none without one.
    Object* target = reinterpret_cast<Object*>(&s_Stored);
    // Index 1 picks SetSecond: 4 lands in slot 1 and slot 0 stays 0.
    table.SetFloatValue(BoundCurve{1, target}, 4.0f);
    EXPECT_EQ(4.0f, table.GetFloatValue(BoundCurve{1, target}));
    EXPECT_EQ(0.0f, s_Stored[0]);
    EXPECT_EQ(0.0f, table.GetFloatValue(BoundCurve{1, nullptr}));
    // With two entries registered, 2 is the first index past the end.
    EXPECT_EQ(0.0f, table.GetFloatValue(BoundCurve{2, target}));
    EXPECT_EQ(kInstanceIDNone, table.GetPPtrValue(BoundCurve{0, target}));
    EXPECT_TRUE(table.PathToAttributeName(target, "first").empty());
}

TEST(GenericPropertyBindingTest, ATableHoldsSixteenEntries)
{
    GenericPropertyBindingT table;
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(table.Register(std::to_string(i).c_str(), AnimationValueType::Float(), &GetFirst, &SetFirst, 0));
    EXPECT_FALSE(table.Register("16", AnimationValueType::Float(), &GetFirst, &SetFirst, 0));
    EXPECT_EQ(16u, table.GetCount());
}
} // namespace
