#include <gtest/gtest.h>

#include "Runtime/Graphics/LOD/LODFade.h"

namespace
{
TEST(LODFadeTest, FadeByTheGroupsVisibleLevels)
{
    const struct
    {
        uint8_t renderer, group;
        float fade, expected;
    } cases[] = {
        {0b001, 0b001, 0.25f, -0.25f},                               // one level, fading towards culled
        {0b001, 0b001, -0.5f, 0.0f},   {0b010, 0b011, 0.25f, 0.75f}, // the coarser of two levels
        {0b001, 0b011, 0.25f, 0.25f},                                // the finer
        {0b001, 0b011, 0.5f, 0.499f},  {0b001, 0b011, 0.0f, 0.001f},      {0b001, 0b011, 1.0f, 0.999f},
        {0b001, 0b011, 0.75f, 0.75f},  {0b010, 0b011, 0.6f, 1.0f - 0.6f}, {0b011, 0b011, 0.25f, 0.0f}, // in both levels
        {0b001, 0b111, 0.25f, 0.0f},                                                                   // three levels
        {0b001, 0b000, 0.25f, 0.0f},                                                                   // no level: contains them all
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.expected, CalculateLODFade(c.renderer, c.group, c.fade))
            << int(c.renderer) << " " << int(c.group) << " " << c.fade;
}
} // namespace
