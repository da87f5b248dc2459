/*
 * Checks that expanding an index strip yields the expected triangle list, running one table
 * through the 16-bit and 32-bit counting and appending functions so that both widths must agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Mesh/TriangleStrips.h"

namespace
{
struct StripCase
{
    std::vector<uint32_t> strip;
    std::vector<uint32_t> triangles;
};

TEST(TriangleStrips, NonDegenerateTrianglesKeepOneWinding)
{
    // Strip entries i to i + 2 form triangle i, and an odd i swaps its first two: in {0, 1, 2, 3},
    // i = 1 reads (1, 2, 3) and yields (2, 1, 3).
    const StripCase cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 0, 1, 2}, {1, 0, 2}},                   // i = 0 degenerate, i = 1 odd
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},    // the two joins skipped, i = 3 odd
        {{0, 1, 0, 2}, {0, 1, 2}},                   // (1, 0, 2) at odd i = 1
        {{3, 3, 3}, {}},
        {{}, {}},
        {{5}, {}},
        {{5, 6}, {}},
    };
    for (const StripCase& c : cases)
    {
        std::vector<uint16_t> strip16(c.strip.begin(), c.strip.end());
        const int count = static_cast<int>(c.strip.size());
        EXPECT_EQ(static_cast<int>(c.triangles.size() / 3), CountStripTriangles16(strip16.data(), count));
        EXPECT_EQ(static_cast<int>(c.triangles.size() / 3), CountStripTriangles32(c.strip.data(), count));
        // Both append after what the output holds.
        dynamic_array<uint32_t> out16;
        // The sentinel must survive at the front, which fails if the function clears or overwrites
        // its output.
        out16.push_back(77);
        AppendStripAsTriangles16(strip16.data(), count, out16);
        dynamic_array<uint32_t> out32;
        out32.push_back(77);
        AppendStripAsTriangles32(c.strip.data(), count, out32);
        std::vector<uint32_t> expected = {77};
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(expected, std::vector<uint32_t>(out16.begin(), out16.end()));
        EXPECT_EQ(expected, std::vector<uint32_t>(out32.begin(), out32.end()));
    }
}
} // namespace
