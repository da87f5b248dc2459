/*
 * Issues immediate draws of sub-meshes on the current GfxDevice. The matrix variants set the world
 * transform and go through DrawMeshSubsetWithChannels, which gathers the vertex streams and hands
 * them to DrawMeshSubset, where the index range is resolved and submitted. An empty range or a
 * failed stream setup ends that sub-mesh's draw quietly with false.
 */
#include "Runtime/Graphics/Mesh/MeshDrawHelpers.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

bool DrawMeshSubset(const MeshVertexStreams& meshBuffers, const Mesh& mesh, int subsetIndex)
{
    GfxDevice& device = GetGfxDevice();
    // A mesh with no sub-meshes would give -1 here, and std::clamp needs its upper limit to be no
    // less than its lower one. With three sub-meshes, index 7 becomes 2 and -1 becomes 0.
    const int last = std::max(static_cast<int>(mesh.GetSubMeshCount()) - 1, 0);
    const int subset = std::clamp(subsetIndex, 0, last);
    const bool tessellation = device.IsShaderStageActive(4) || device.IsShaderStageActive(5);
    const DrawBuffersRange range = mesh.GetSubMeshDrawRange(static_cast<uint32_t>(subset), tessellation);
    if (range.indexCount <= 0)
        return false;
    const uint32_t indexStride = mesh.GetSharedMeshData().GetIndexSize();
    device.DrawBuffers(meshBuffers.indexBuffer, indexStride, meshBuffers.streams, static_cast<int>(meshBuffers.streamCount), &range, 1,
                       meshBuffers.vertexDecl);
    return true;
}

bool DrawMeshSubsetWithChannels(uint32_t channelMask, Mesh& mesh, int subsetIndex, Mesh* extraStreams)
{
    MeshVertexStreams streams;
    if (!mesh.SetupVertexStreams(streams, channelMask, extraStreams, 0) || streams.streamCount == 0)
        return false;
    return DrawMeshSubset(streams, mesh, subsetIndex);
}

void DrawMeshWithMatrix(uint32_t channelMask, Mesh& mesh, int subsetIndex, const Matrix4x4f& matrix, int matrixType)
{
    GfxDevice& device = GetGfxDevice();
    // Taken by value before the change, so it still holds the old matrix when it is put back at
    // the end.
    const Matrix4x4f saved = device.GetWorldMatrix();
    device.SetWorldMatrixAndType(matrix, matrixType);
    if (subsetIndex == -1)
    {
        for (uint32_t subset = 0; subset < mesh.GetSubMeshCount(); ++subset)
            DrawMeshSubsetWithChannels(channelMask, mesh, static_cast<int>(subset), nullptr);
    }
    else
    {
        DrawMeshSubsetWithChannels(channelMask, mesh, subsetIndex, nullptr);
    }
    device.SetWorldMatrix(saved);
}

void DrawMeshWithMatrixDefault(uint32_t channelMask, Mesh& mesh, const Matrix4x4f& matrix, int subsetIndex)
{
    DrawMeshWithMatrix(channelMask, mesh, subsetIndex, matrix, 1);
}
