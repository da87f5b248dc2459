/*
 * Runs the two path parsers and the sorting order rounding over tables of inputs, with no
 * renderer, shader or animation module involved. Rows that must be refused are checked for the
 * return value alone, so the outputs after a failure are left open. The expected property hash is
 * computed here from the CRC functions, independently of the parser.
 */
#include <gtest/gtest.h>

#include "Runtime/Graphics/Renderer/RendererAnimationPaths.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// The mask is written out, so a change to kRendererMaterialPropertyMask would show up as a
// mismatch.
uint32_t MaterialPropertyCrc28(std::string_view name)
{
    return Crc32Finish(Crc32Update(kCrc32Start, name.data(), name.size())) & 0x0FFFFFFFu;
}

TEST(RendererAnimationPathsTest, MaterialPropertyPaths)
{
    const struct
    {
        const char* path;
        bool isReference;
        bool ok;
        const char* name;
        // Together they form the top hex digit of the attribute: "_Color.g" is kind 1, component
        // 1, so 5; "_MainTex_ST.w" is kind 0, component 3, so 3; "_Glossiness" is kind 2, so 8.
        uint32_t component, kind;
    } cases[] = {
        {"material._Color.a", false, true, "_Color", 3, kRendererMaterialColorComponent},
        {"material._MainTex_ST.w", false, true, "_MainTex_ST", 3, kRendererMaterialVectorComponent},
        {"material._Color.g", false, true, "_Color", 1, kRendererMaterialColorComponent},
        {"material._Glossiness", false, true, "_Glossiness", 0, kRendererMaterialFloat},
        {"material._Color.q", false, false, "", 0, 0},
        {"material._Color.rg", false, false, "", 0, 0},
        {"material._Color.", false, false, "", 0, 0},
        {"material._Glossiness", true, false, "", 0, 0},
        {"materials._Glossiness", false, false, "", 0, 0},
    };
    for (const auto& c : cases)
    {
        uint32_t attribute = 0;
        std::string_view name;
        ASSERT_EQ(c.ok, ParseRendererMaterialPropertyPath(c.path, c.isReference, attribute, name)) << c.path;
        if (!c.ok)
            continue;
        EXPECT_EQ(c.name, name) << c.path;
        EXPECT_EQ(MaterialPropertyCrc28(c.name), attribute & kRendererMaterialPropertyMask) << c.path;
        EXPECT_EQ(c.component, (attribute >> kRendererMaterialComponentShift) & 3u) << c.path;
        EXPECT_EQ(c.kind, attribute >> kRendererMaterialKindShift) << c.path;
    }
}

TEST(RendererAnimationPathsTest, MaterialSlotPaths)
{
    const struct
    {
        const char* path;
        bool isReference;
        bool ok;
        int32_t slot;
    } cases[] = {
        {"m_Materials.Array.data[2]", true, true, 2},   {"m_Materials.Array.data[0]", true, true, 0},
        {"m_Materials.Array.data[x]", true, true, 0}, // no digits read as 0
        {"m_Materials.Array.data[-1]", true, false, 0}, {"m_Materials.Array.data[2]", false, false, 0},
        {"m_Materials.Array.data[2", true, false, 0},   {"m_Materials.Array.size", true, false, 0},
    };
    for (const auto& c : cases)
    {
        // No row expects 99, so a parser that succeeds without writing the slot fails the test.
        int32_t slot = 99;
        ASSERT_EQ(c.ok, ParseRendererMaterialSlotPath(c.path, c.isReference, slot)) << c.path;
        if (c.ok)
        {
            EXPECT_EQ(c.slot, slot) << c.path;
        }
    }
}

TEST(RendererAnimationPathsTest, SortingOrderRoundsHalfUp)
{
    // 65537 is 0x10001, of which the low 16 bits leave 1; 1e20 does not fit in 32 bits and gives
    // 0. Half up is floor(value + 0.5): -2.6 becomes floor(-2.1), which is -3.
    const struct
    {
        float value;
        int16_t order;
    } cases[] = {{2.5f, 3}, {-2.5f, -2}, {-2.6f, -3}, {0.0f, 0}, {-0.4f, 0}, {2.4f, 2}, {65537.0f, 1}, {1e20f, 0}, {-1e20f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.order, AnimatedSortingOrder(c.value)) << c.value;
}
} // namespace
