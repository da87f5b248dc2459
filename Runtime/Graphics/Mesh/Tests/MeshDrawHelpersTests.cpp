/*
 * Draws small meshes through the mesh draw helpers on a recording device and checks which index
 * ranges reach DrawBuffers. The fixture builds a mesh with one triangle per sub-mesh, uploads it
 * and then hooks DrawBuffers, so the ranges of later draws collect in a vector that the tests
 * read. Expected values come from the mesh's own draw ranges, and the first index byte tells one
 * sub-mesh from another.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Graphics/Mesh/MeshDrawHelpers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Tests/MeshGpuTestSupport.h"

namespace
{
// Keeps the range of every DrawBuffers call as it was passed.
void KeepDrawRanges(void* ranges, RecordingGfxDevice&, const GfxRecordedCall& call, void*)
{
    // Argument 4 is the range array and argument 5 its length. The ranges are copied, so the tests
    // do not rely on the caller's array after the call.
    const DrawBuffersRange* range = call.Get<const DrawBuffersRange*>(4);
    for (int i = 0; i < call.Get<int>(5); ++i)
        static_cast<std::vector<DrawBuffersRange>*>(ranges)->push_back(range[i]);
}

class MeshDrawHelpersTest : public MeshGpuTest
{
protected:
    // A mesh of subsetCount triangles, sub-mesh k drawing (k, k + 1, k + 2).
    Mesh& MakeMesh(int subsetCount)
    {
        // Sub-mesh k reaches vertex k + 2, so six positions allow at most four sub-meshes.
        static const Vector3f positions[6] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0),
                                              Vector3f(0, 1, 0), Vector3f(2, 0, 0), Vector3f(2, 1, 0)};
        Mesh& mesh = NewMesh("Parts");
        mesh.SetVertices(positions, 6);
        mesh.SetSubMeshCount(static_cast<uint32_t>(subsetCount), false);
        for (int k = 0; k < subsetCount; ++k)
        {
            const uint32_t triangle[3] = {static_cast<uint32_t>(k), static_cast<uint32_t>(k + 1), static_cast<uint32_t>(k + 2)};
            EXPECT_TRUE(mesh.SetIndices(triangle, 3, static_cast<uint32_t>(k), kPrimitiveTriangles, false, 0));
        }
        mesh.UploadMeshData();
        device.SetHook(kGfxOpDrawBuffers, &KeepDrawRanges, &ranges);
        return mesh;
    }

    std::vector<DrawBuffersRange> ranges;
};
} // namespace

TEST_F(MeshDrawHelpersTest, AllSubsetsDrawUnderTheMatrixAndTheWorldMatrixIsRestored)
{
    Mesh& mesh = MakeMesh(3);
    Matrix4x4f before;
    before.SetTranslate(Vector3f(1, 2, 3));
    device.SetWorldMatrix(before);
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(7, 8, 9));
    DrawMeshWithMatrix(1u << kVertexChannelPosition, mesh, -1, matrix, 0);
    ASSERT_EQ(3u, ranges.size());
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(mesh.GetSubMeshDrawRange(static_cast<uint32_t>(k), false).firstIndexByte, ranges[k].firstIndexByte) << k;
    // One matrix change serves all three draws; it is not repeated per sub-mesh.
    EXPECT_EQ(1, device.CountCalls(kGfxOpSetWorldMatrixAndType));
    EXPECT_EQ(0, std::memcmp(&before, &device.GetWorldMatrix(), sizeof(Matrix4x4f)));

    // The default form uses matrix type 1.
    ranges.clear();
    DrawMeshWithMatrixDefault(1u << kVertexChannelPosition, mesh, matrix, 2);
    ASSERT_EQ(1u, ranges.size());
    EXPECT_EQ(mesh.GetSubMeshDrawRange(2, false).firstIndexByte, ranges[0].firstIndexByte);
}

TEST_F(MeshDrawHelpersTest, ASubsetPastTheLastDrawsTheLast)
{
    Mesh& mesh = MakeMesh(2);
    // With two sub-meshes, index 7 is clamped to 1 and the draw still reports success.
    EXPECT_TRUE(DrawMeshSubsetWithChannels(1u << kVertexChannelPosition, mesh, 7, nullptr));
    ASSERT_EQ(1u, ranges.size());
    EXPECT_EQ(mesh.GetSubMeshDrawRange(1, false).firstIndexByte, ranges[0].firstIndexByte);
    // Shows that the two sub-meshes start at different bytes, so the match above cannot be a
    // coincidence.
    EXPECT_NE(mesh.GetSubMeshDrawRange(0, false).firstIndexByte, ranges[0].firstIndexByte);
    EXPECT_EQ(3, ranges[0].indexCount);
}
