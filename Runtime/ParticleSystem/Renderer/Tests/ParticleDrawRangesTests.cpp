/*
 * Checks how particle counts and byte offsets become draw ranges. Quads are split into chunks that
 * share one index list and differ in base vertex, and the offset passed in moves past the vertices
 * added. Trails get one range with a first vertex instead.
 */
#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Renderer/ParticleDrawRanges.h"

TEST(ParticleDrawRangesTest, FortyThousandQuadsDrawInThreeRangesOfTheSharedIndexList)
{
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    uint64_t offset = 0;
    AddParticleQuadRanges(ranges, 128, 40000, offset, 36);
    ASSERT_EQ(ranges.size(), 3u);
    // A full chunk has 65536 / 4 = 16384 quads, so 98304 indices. After two of them 40000 - 32768
    // = 7232 quads remain: 43392 indices and 28928 vertices.
    const int32_t indices[3] = {98304, 98304, 43392};
    const int32_t vertices[3] = {65536, 65536, 28928};
    const int32_t bases[3] = {0, 65536, 131072};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ranges[i].topology, 0);
        EXPECT_EQ(ranges[i].firstIndexByte, 128) << "every chunk reuses the list";
        EXPECT_EQ(ranges[i].indexCount, indices[i]) << i;
        EXPECT_EQ(ranges[i].vertexCount, vertices[i]) << i;
        EXPECT_EQ(ranges[i].baseVertex, bases[i]) << i;
    }
    EXPECT_EQ(offset, 40000u * 4u * 36u);
    AddParticleQuadRanges(ranges, 0, 0, offset, 36);
    EXPECT_EQ(ranges.size(), 3u) << "no particles, no range";
}

TEST(ParticleDrawRangesTest, ARangeStartsAtTheFirstWholeVertexAndTrailsUseTheirStride)
{
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    uint64_t offset = 100;
    AddParticleQuadRanges(ranges, 0, 1, offset, 36);
    EXPECT_EQ(ranges[0].baseVertex, 3) << "ceil(100 / 36)";
    EXPECT_EQ(ParticleTrailStride(true), 52u);
    EXPECT_EQ(ParticleTrailStride(false), 24u);
    // Byte 53 rounds up to vertex 2, at byte 104; rounding down would start before the data.
    AddParticleTrailRange(ranges, 53, 10, 52);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].topology, 1);
    EXPECT_EQ(ranges[1].firstVertex, 2);
    EXPECT_EQ(ranges[1].vertexCount, 10);
    AddParticleTrailRange(ranges, 0, 0, 24);
    EXPECT_EQ(ranges.size(), 2u);
}
