/*
 * Checks that BitField::IsSet answers false for indices outside 0 to 31 instead of wrapping them
 * onto set bits.
 */
#include <gtest/gtest.h>

#include "Runtime/Math/BitField.h"

TEST(BitField, IsSetReadsBitsZeroTo31AndNothingElse)
{
    const BitField mask(0x80000001u);
    EXPECT_TRUE(mask.IsSet(0));
    EXPECT_FALSE(mask.IsSet(1));
    EXPECT_TRUE(mask.IsSet(31));
    for (int bit : {-1, 32, 33, 64})
        EXPECT_FALSE(mask.IsSet(bit)) << bit;
    EXPECT_FALSE(BitField(0xFFFFFFFFu).IsSet(32));
}
