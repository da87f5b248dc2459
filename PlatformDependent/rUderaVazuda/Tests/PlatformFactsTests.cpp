/*
 * Checks how version texts become one comparable number and how the video memory figure follows
 * from physical memory.
 */
#include <gtest/gtest.h>

#include "PlatformDependent/rUderaVazuda/PlatformFacts.h"

namespace
{
TEST(PlatformFactsTest, OSVersionValueOfVersionTexts)
{
    struct Case
    {
        const char* text;
        int32_t expected;
    };
    // Major times 10000, minor times 100, plus patch; a minor above 99 counts as 99, so 10.150.3
    // gives 100000 + 9900 + 3.
    const Case cases[] = {
        {"12.4", 120400}, {"12.4.1", 120401}, {"9", 90000}, {"16.10.2 beta", 161002}, {"", 0}, {"beta", 0}, {nullptr, 0},
        {"10.150.3", 109903}, {"99999999999", 2000000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseOSVersionValue(c.text), c.expected) << (c.text != nullptr ? c.text : "null");
}

TEST(PlatformFactsTest, MemoryFacts)
{
    const int32_t memory = GetPhysicalMemoryMB();
    EXPECT_GT(memory, 0);
    const int32_t video = GetVideoMemoryMB();
    // A quarter of the next power of two at or above the physical memory.
    EXPECT_EQ(video & (video - 1), 0);
    // For 3000 MB the power is 4096 and video 1024: 4096 reaches 3000, 2048 does not.
    EXPECT_GE(video * 4, memory);
    EXPECT_LT(video * 2, memory);
    EXPECT_EQ(GetOSVersionValue(), GetOSVersionValue());
}
} // namespace
