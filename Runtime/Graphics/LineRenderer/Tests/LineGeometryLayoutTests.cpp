/*
 * Checks the vertex arithmetic piece by piece and then through the planning of a whole camera. The
 * first tests cover the count, the rounding to a stride and the byte limit on their own. The last
 * one mixes small, oversized, single-point and lit lines in one list, so that each start depends
 * on what the lines before it took up.
 */
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Graphics/LineRenderer/LineGeometryLayout.h"
#include "Runtime/Logging/Tests/LogCapture.h"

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
        // The count handed to the builder. One looped point gives 1, not 2, because the function
        // returns before it adds the repeat.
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
    // In the case of two looped points with three corners, n is 3 and there are 3 + 1 - 2 = 2
    // joins, hence 6 + 2 x 3 x 2 = 18 vertices.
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

// At either stride the largest count comes to 104,857,584 bytes, 16 below the limit, so one more
// vertex of 24 or 52 bytes goes over.
TEST(LineGeometryLayoutTest, VertexLimitsOfBothStrides)
{
    EXPECT_TRUE(LineVertexBytesFit(4369066, kLineVertexStride)); // 104,857,584 bytes
    EXPECT_FALSE(LineVertexBytesFit(4369067, kLineVertexStride));
    EXPECT_TRUE(LineVertexBytesFit(2016492, kLineLitVertexStride));
    EXPECT_FALSE(LineVertexBytesFit(2016493, kLineLitVertexStride));
}

TEST(LineGeometryLayoutTest, ACameraPlacesItsLinesAndRefusesOnlyTheOversizedOne)
{
    // Line vertex counts are always even: 2 x 2,184,533 = 4,369,066 unlit
    // vertices is the largest line that fits, one point more is refused;
    // 2 x 1,008,246 = 2,016,492 lit vertices fits.
    const LineGeometryRequest requests[] = {
        {2, false, 0, 0, false, 11},       // 4 vertices at 0
        {2184534, false, 0, 0, false, 12}, // refused
        {2, true, 0, 0, true, 13},         // 6 lit vertices after 96 bytes: at 104
        {1, false, 0, 0, false, 14},       // one point: nothing
        {2184533, false, 0, 0, false, 15}, // at the limit
        {1008246, false, 0, 0, true, 16},  // at the lit limit
    };
    LineGeometryPlacement placements[6];
    LogCapture log;
    const uint64_t total = PlanCameraLineGeometry(requests, 6, placements);

    const std::vector<LogCapture::Entry> records = log.Records();
    // Only the oversized line may warn; the line with a single point is skipped silently.
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ("Attempting to render too many vertices in a LineRenderer. Reduce position count, or corner vertex count.",
              records[0].message);
    EXPECT_EQ(12, records[0].instanceID);
    EXPECT_EQ(kLogTypeWarning, records[0].type);

    EXPECT_EQ(0u, placements[0].firstByte);
    EXPECT_EQ(4u, placements[0].vertexCount);
    EXPECT_EQ(0u, placements[1].vertexCount);
    // This start follows from the 96 bytes of the first line alone, so the refused line between
    // them left no gap.
    EXPECT_EQ(104u, placements[2].firstByte);
    EXPECT_EQ(6u, placements[2].vertexCount);
    EXPECT_EQ(3u, placements[2].pointCount);
    EXPECT_EQ(52u, placements[2].stride);
    EXPECT_EQ(0u, placements[3].vertexCount);
    // The lit line ends at 104 + 6 x 52 = 416, and the next multiple of 24 is 432.
    EXPECT_EQ(432u, placements[4].firstByte);
    EXPECT_EQ(4369066u, placements[4].vertexCount);
    const uint64_t afterLimit = 432u + 4369066ull * 24;
    // Rounds 104,858,016 up to a multiple of 52, which is 104,858,052.
    EXPECT_EQ((afterLimit + 51) / 52 * 52, placements[5].firstByte);
    EXPECT_EQ(2016492u, placements[5].vertexCount);
    // The limit applies to each line and not to their sum: the total here is 209,715,636 bytes,
    // about twice the limit.
    EXPECT_EQ(placements[5].firstByte + 2016492ull * 52, total);

    // Neither line reaches two points, so nothing advances the total and the buffer size stays 0.
    const LineGeometryRequest nothing[] = {{0, false, 0, 0, false, 1}, {1, true, 0, 0, true, 2}};
    EXPECT_EQ(0u, PlanCameraLineGeometry(nothing, 2, placements));
}
} // namespace
