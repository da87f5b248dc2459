/*
 * Checks that switching a mesh between 16-bit and 32-bit indices keeps the index values while the
 * buffer size and the sub-mesh byte offsets change with the width. One mesh goes up to 32 bits,
 * back down to 16, and is then given an index that 16 bits cannot hold, so the last switch down is
 * refused. The steps build on each other: each starts from the format and indices the one before
 * it left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestSupport.h"

namespace
{
std::vector<int32_t> IndexFormatTestIndices(const Mesh& mesh, uint32_t subMesh)
{
    dynamic_array<int32_t> list;
    mesh.GetIndices(list, subMesh, false);
    return std::vector<int32_t>(list.begin(), list.end());
}

TEST_F(MeshTest, IndexFormatRewritesEveryIndexAndSubMeshAtTheNewWidth)
{
    Mesh& mesh = NewMesh();
    std::vector<Vector3f> positions(70001, Vector3f(0, 0, 0));
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i].x = static_cast<float>(i);
    mesh.SetVertices(positions.data(), 6);
    mesh.SetSubMeshCount(2, false);
    const uint32_t first[6] = {0, 1, 2, 2, 1, 3}, second[3] = {3, 4, 5};
    ASSERT_TRUE(mesh.SetIndices(first, 6, 0, kPrimitiveTriangles, true, 0));
    ASSERT_TRUE(mesh.SetIndices(second, 3, 1, kPrimitiveTriangles, true, 0));

    ASSERT_TRUE(mesh.SetIndexFormat(kIndexFormatUInt32));
    EXPECT_EQ(mesh.GetIndexFormat(), kIndexFormatUInt32);
    // Both sub-meshes share one buffer of 6 + 3 indices: 9 * 4 = 36 bytes, with sub-mesh 1
    // starting at 6 * 4 = 24. At 16 bits the same sums give 18 and 12.
    EXPECT_EQ(mesh.GetIndexBuffer().size(), 9u * 4u);
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 24u);
    EXPECT_EQ(IndexFormatTestIndices(mesh, 0), (std::vector<int32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(IndexFormatTestIndices(mesh, 1), (std::vector<int32_t>{3, 4, 5}));

    ASSERT_TRUE(mesh.SetIndexFormat(kIndexFormatUInt16));
    EXPECT_EQ(mesh.GetIndexBuffer().size(), 9u * 2u);
    EXPECT_EQ(mesh.GetSubMesh(1).firstByte, 12u);
    EXPECT_EQ(IndexFormatTestIndices(mesh, 1), (std::vector<int32_t>{3, 4, 5}));

    // An index past 16 bits keeps the mesh at 32 bits.
    mesh.SetVertices(positions.data(), 70001);
    // The mesh is widened before 70000 is stored, as 16 bits end at 65535.
    ASSERT_TRUE(mesh.SetIndexFormat(kIndexFormatUInt32));
    const uint32_t far[3] = {0, 1, 70000};
    ASSERT_TRUE(mesh.SetIndices(far, 3, 1, kPrimitiveTriangles, true, 0));
    {
        MeshLogCapture log;
        EXPECT_FALSE(mesh.SetIndexFormat(kIndexFormatUInt16));
        // Counted before the call with format 2 below, so the single entry belongs to the refused
        // switch to 16 bits.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Mesh index format cannot be 16 bits: some indices are above 65535");
        EXPECT_FALSE(mesh.SetIndexFormat(2));
    }
    EXPECT_EQ(mesh.GetIndexFormat(), kIndexFormatUInt32);
    EXPECT_EQ(IndexFormatTestIndices(mesh, 1), (std::vector<int32_t>{0, 1, 70000}));
}
} // namespace
