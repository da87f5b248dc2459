/*
 * Checks two decisions of mesh batching on plain values, with no device or scene: whether a mesh
 * may be batched dynamically, and how the sub-meshes of a static batch are gathered into draw
 * ranges. The first test is a table of inputs and answers. The second appends sub-meshes one at a
 * time, passing the one before, and looks at the growing list.
 */
#include <gtest/gtest.h>

#include "Runtime/Graphics/Mesh/MeshRenderer/MeshNodeBatching.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

namespace
{
TEST(MeshNodeBatchingTest, DynamicBatchingTakesSmallMeshesOnly)
{
    // Each of the last four rows flips one of these values, so each is shown to rule out batching
    // by itself.
    const MeshBatchFacts batchable{true, true, true, false};
    struct Case
    {
        MeshBatchFacts facts;
        uint32_t channelMask;
        uint32_t vertices;
        bool flag;
        bool expected;
    };
    const Case cases[] = {
        {batchable, 0x1, 301, false, false},
        {batchable, 0x7, 300, false, true},  // 900 vertex channels
        {batchable, 0xF, 300, false, false}, // 1,200
        {batchable, 0xF, 225, false, true},
        {batchable, 0x1, 10, true, false},
        {{false, true, true, false}, 0x1, 10, false, false},
        {{true, false, true, false}, 0x1, 10, false, false},
        {{true, true, false, false}, 0x1, 10, false, false},
        {{true, true, true, true}, 0x1, 10, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].expected, IsMeshDynamicallyBatchable(cases[i].facts, cases[i].channelMask, cases[i].vertices, cases[i].flag)) << i;
}

SubMesh MakeSubMesh(uint32_t firstByte, uint32_t indexCount, uint32_t firstVertex, uint32_t vertexCount, int32_t topology = kPrimitiveTriangles)
{
    SubMesh subMesh;
    subMesh.firstByte = firstByte;
    subMesh.indexCount = indexCount;
    subMesh.firstVertex = firstVertex;
    subMesh.vertexCount = vertexCount;
    subMesh.topology = topology;
    // Moved by 1000, so that a range taken from the triangulated indices can be told from one
    // taken from the originals.
    subMesh.triangulatedFirstByte = 1000 + firstByte;
    // Four quad indices become two triangles with six indices, so 8 give 8 / 4 * 6 = 12.
    subMesh.triangulatedIndexCount = indexCount / 4 * 6;
    return subMesh;
}

TEST(MeshNodeBatchingTest, ContiguousStaticSubMeshesMergeIntoOneRange)
{
    const SubMesh first = MakeSubMesh(0, 6, 10, 4);
    const SubMesh next = MakeSubMesh(12, 3, 2, 3); // right after the 6 two-byte indices
    // The sub-mesh before ends at byte 12 + 3 * 2 = 18, so a start at 40 leaves a hole and needs a
    // new range.
    const SubMesh gap = MakeSubMesh(40, 3, 20, 3);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    AppendStaticBatchRange(ranges, first, nullptr, 2, false);
    AppendStaticBatchRange(ranges, next, &first, 2, false);
    ASSERT_EQ(1u, ranges.size());
    EXPECT_EQ(0, ranges[0].firstIndexByte);
    EXPECT_EQ(9, ranges[0].indexCount);
    EXPECT_EQ(2, ranges[0].firstVertex);
    EXPECT_EQ(12, ranges[0].vertexCount); // vertices 2 to 13
    AppendStaticBatchRange(ranges, gap, &next, 2, false);
    ASSERT_EQ(2u, ranges.size());
    EXPECT_EQ(40, ranges[1].firstIndexByte);

    // Quads draw their triangulated indices; a strip never extends.
    ranges.clear();
    const SubMesh quads = MakeSubMesh(0, 8, 0, 8, kPrimitiveQuads);
    AppendStaticBatchRange(ranges, quads, nullptr, 2, false);
    EXPECT_EQ(kPrimitiveTriangles, ranges[0].topology);
    EXPECT_EQ(1000, ranges[0].firstIndexByte);
    EXPECT_EQ(12, ranges[0].indexCount);
    // Byte 16 is just where the quads' 8 two-byte indices end, so a hole is not what keeps the
    // strip apart.
    const SubMesh strip = MakeSubMesh(16, 4, 0, 4, kPrimitiveTriangleStrip);
    AppendStaticBatchRange(ranges, strip, &quads, 2, false);
    EXPECT_EQ(2u, ranges.size());
    EXPECT_EQ(kPrimitiveTriangleStrip, ranges[1].topology);
}
} // namespace
