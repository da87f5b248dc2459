#include <gtest/gtest.h>

#include "Runtime/Graphics/Image/TextureDecodeValues.h"

namespace
{
struct DecodeCase
{
    int32_t usage;
    bool linear;
    Vector4f expected;
};

TEST(TextureDecodeValues, TableByUsageAndLinearity)
{
    const DecodeCase cases[] = {
        {9, true, {34.493244f, 2.2f, 0, 1}}, {9, false, {5, 1, 0, 1}},  {2, true, {34.493244f, 2.2f, 0, 1}},
        {1, false, {2, 1, 0, 0}},            {7, true, {4.5947938f, 1, 0, 0}}, {4, true, {2, 1, -1, 0}},
        {3, true, {1, 1, 0, 0}},             {0, false, {1, 1, 0, 0}},  {-1, false, {1, 1, 0, 0}},
        {10, true, {1, 1, 0, 0}},
    };
    for (const DecodeCase& c : cases)
    {
        const Vector4f value = GetTextureDecodeValues(c.usage, c.linear);
        EXPECT_EQ(value.x, c.expected.x) << c.usage;
        EXPECT_EQ(value.y, c.expected.y) << c.usage;
        EXPECT_EQ(value.z, c.expected.z) << c.usage;
        EXPECT_EQ(value.w, c.expected.w) << c.usage;
    }
}
} // namespace
