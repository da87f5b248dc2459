#include <gtest/gtest.h>

#include "Runtime/Graphics/LineRenderer/LineGeometryLayout.h"

namespace
{
TEST(LineGeometryLayoutTest, VertexCountsOfOpenAndLoopedLines)
{
    struct Case
    {
        uint32_t points;
        bool loop;
        int32_t corners, caps;
        uint64_t vertices;
        uint32_t builderPoints;
    } cases[] = {
        {0, false, 2, 3, 0, 0},
        {1, true, 2, 3, 0, 1},
        {2, false, 0, 0, 4, 2},
        {2, true, 0, 0, 6, 3},
        {2, true, 3, 0, 6 + 2 * 3 * 2, 3},
        {3, false, 2, 3, 2 * 3 + 2 * 2 * 1 + 4 * 3 + 8, 3}, // 30
        {3, false, -5, 0, 6, 3},                            // negative corners count as none
        {4, true, 2, 3, 2 * 5 + 2 * 2 * 4, 5},              // a loop has no caps
        {2, false, 0, 1, 4 + 4 + 8, 2},
    };
    for (const Case& c : cases)
    {
        const LineVertexCount count = ComputeLineVertexCount(c.points, c.loop, c.corners, c.caps);
        EXPECT_EQ(c.vertices, count.vertexCount) << c.points << " loop " << c.loop << " corners " << c.corners;
        EXPECT_EQ(c.builderPoints, count.pointCount) << c.points << " loop " << c.loop;
    }
    EXPECT_EQ(30u, ComputeLineVertexCount(3, false, 2, 3).vertexCount);
}

TEST(LineGeometryLayoutTest, EachLineStartsAtAMultipleOfItsOwnStride)
{
    uint64_t running = 0;
    EXPECT_EQ(0u, PlaceLineVertices(running, 4, LineVertexStride(false)));
    EXPECT_EQ(96u, running);
    // 96 is not a multiple of 52: the lit line starts at 104 (vertex 2).
    EXPECT_EQ(104u, PlaceLineVertices(running, 6, LineVertexStride(true)));
    EXPECT_EQ(104u + 6 * 52, running);
    // 416 = 17 x 24 + 8: the next unlit line starts at 432.
    EXPECT_EQ(432u, PlaceLineVertices(running, 1, LineVertexStride(false)));
    EXPECT_EQ(456u, running);
}

TEST(LineGeometryLayoutTest, VertexLimitsOfBothStrides)
{
    EXPECT_TRUE(LineVertexBytesFit(4369066, kLineVertexStride)); // 104,857,584 bytes
    EXPECT_FALSE(LineVertexBytesFit(4369067, kLineVertexStride));
    EXPECT_TRUE(LineVertexBytesFit(2016492, kLineLitVertexStride));
    EXPECT_FALSE(LineVertexBytesFit(2016493, kLineLitVertexStride));
}
} // namespace
