/*
 * Decides from vertex layout, size and skinning whether a mesh can join a dynamic batch, and
 * builds the index ranges of a static batch. GetMeshBatchFacts gathers the facts about a mesh,
 * running IsBatchableVertexLayout only when there is vertex data, and IsMeshDynamicallyBatchable
 * then weighs them against the limits. AppendStaticBatchRange is separate: it is called once per
 * sub-mesh in draw order and grows or extends the caller's range list. Nothing is kept between
 * calls.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshNodeBatching.h"

#include <algorithm>
#include <bit>

#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexFormat.h"

bool IsBatchableVertexLayout(const VertexData& vertices, uint32_t channelMask)
{
    // Position, normal, tangent: float3, float3, float4 from offset 0.
    static constexpr int kDimensions[3] = {3, 3, 4};
    uint32_t offset = 0;
    for (int channel = 0; channel < 3; ++channel)
    {
        if (!vertices.HasChannel(channel))
            continue;
        const ChannelInfo& info = vertices.GetChannel(channel);
        // The expected offset grows only for channels that are present: with all three they must
        // lie at 0, 12 and 24, and without a normal the tangent must lie at 12.
        if (info.stream != 0 || info.format != kVertexFormatFloat || GetChannelDimension(info) != kDimensions[channel] || info.offset != offset)
            return false;
        offset += 4u * static_cast<uint32_t>(kDimensions[channel]);
    }
    bool first = true;
    uint32_t packed = 0;
    uint32_t total = 0;
    for (int channel = 3; channel < kVertexChannelCount; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0 || !vertices.HasChannel(channel))
            continue;
        const ChannelInfo& info = vertices.GetChannel(channel);
        if (info.stream != 0)
            return false;
        // The first masked channel may start anywhere in the stream; from then on each one must
        // begin where the last ended, so a gap, even one left by a channel outside the mask,
        // rejects the layout.
        if (first)
            packed = info.offset;
        else if (info.offset != packed)
            return false;
        first = false;
        const uint32_t size = static_cast<uint32_t>(GetChannelSize(info));
        packed += size;
        total += size;
    }
    return total % 4 == 0;
}

MeshBatchFacts GetMeshBatchFacts(const SharedMeshData& mesh, uint32_t channelMask)
{
    MeshBatchFacts facts;
    facts.hasVertexData = mesh.m_VertexData.GetData() != nullptr && mesh.m_VertexData.GetVertexCount() != 0;
    facts.keepsVertices = facts.hasVertexData;
    facts.batchableLayout = facts.hasVertexData && IsBatchableVertexLayout(mesh.m_VertexData, channelMask);
    facts.excluded = !mesh.m_OneBoneWeights.empty() || !mesh.m_TwoBoneWeights.empty() || !mesh.m_FourBoneWeights.empty();
    return facts;
}

bool IsMeshDynamicallyBatchable(const MeshBatchFacts& mesh, uint32_t channelMask, uint32_t vertexCount, bool flag)
{
    if (!mesh.hasVertexData || vertexCount > kDynamicBatchMaxMeshVertices || !mesh.keepsVertices)
        return false;
    // The second limit counts vertices times masked channels: 300 vertices pass with 3 channels
    // (900), but with 5 channels the most is 180.
    if (vertexCount * static_cast<uint32_t>(std::popcount(channelMask)) > kDynamicBatchMaxVertexChannels || !mesh.batchableLayout)
        return false;
    return !flag && !mesh.excluded;
}

void AppendStaticBatchRange(dynamic_array<DrawBuffersRange>& ranges, const SubMesh& subMesh, const SubMesh* previous, uint32_t indexSize,
                            bool tessellation)
{
    const int32_t topology = subMesh.topology;
    const bool quadsAsTriangles = topology == kPrimitiveQuads && !tessellation;
    const uint32_t count = quadsAsTriangles ? subMesh.triangulatedIndexCount : subMesh.indexCount;
    // With 2-byte indices, a previous sub-mesh at byte 0 with 36 indices is continued by one whose
    // first byte is 72. Strips are left out because joining two would make triangles across the
    // seam.
    if (!ranges.empty() && previous != nullptr && (topology == kPrimitiveTriangles || topology == kPrimitiveQuads) &&
        topology == previous->topology && subMesh.firstByte == previous->firstByte + indexSize * previous->indexCount)
    {
        DrawBuffersRange& range = ranges.back();
        // The merged range must cover the vertices of both: 0 to 24 and 24 to 48 become first
        // vertex 0 and count 48. The end is taken before firstVertex is lowered, since it depends
        // on the old value.
        const int64_t end = std::max<int64_t>(static_cast<int64_t>(range.firstVertex) + range.vertexCount,
                                              static_cast<int64_t>(subMesh.firstVertex) + subMesh.vertexCount);
        range.indexCount += static_cast<int32_t>(count);
        range.firstVertex = std::min(range.firstVertex, static_cast<int32_t>(subMesh.firstVertex));
        range.vertexCount = static_cast<int32_t>(end - range.firstVertex);
        return;
    }
    DrawBuffersRange range{};
    range.topology = topology;
    range.firstIndexByte = static_cast<int32_t>(subMesh.firstByte);
    range.indexCount = static_cast<int32_t>(subMesh.indexCount);
    range.baseVertex = static_cast<int32_t>(subMesh.baseVertex);
    range.firstVertex = static_cast<int32_t>(subMesh.firstVertex);
    range.vertexCount = static_cast<int32_t>(subMesh.vertexCount);
    if (quadsAsTriangles || (topology == kPrimitiveTriangleStrip && tessellation))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = static_cast<int32_t>(subMesh.triangulatedFirstByte);
        range.indexCount = static_cast<int32_t>(subMesh.triangulatedIndexCount);
    }
    ranges.push_back(range);
}
