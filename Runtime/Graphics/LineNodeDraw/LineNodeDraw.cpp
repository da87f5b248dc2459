/*
 * Draws line geometry as triangle strips, either from a vertex buffer named in a node's type data
 * or from the output of a geometry job. The four draw callbacks follow one path: read the type
 * data through the queue, give up if there is nothing to draw or no device, set the identity world
 * matrix, apply the custom properties and only then issue the device call. Both kinds of node use
 * the same two static vertex formats, and one flag, hasNormalsAndTangents, picks stride and
 * format, which have to agree.
 */
#include "Runtime/Graphics/LineNodeDraw/LineNodeDraw.h"

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/ScopedAllocation.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeCustomProperties.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
// These hold handles, not formats. The format is fetched at draw time, since it can be null until
// the static formats have been resolved.
const StaticVertexFormatHandle* const s_LineVertexFormat = DeclareStaticVertexFormat(kLineVertexChannels);
const StaticVertexFormatHandle* const s_LineVertexFormatWithNormals = DeclareStaticVertexFormat(kLineVertexChannelsWithNormals);

uint32_t LineVertexStride(const LineRenderData& data)
{
    return data.hasNormalsAndTangents ? kLineVertexStrideWithNormals : kLineVertexStride;
}

// Returns null if the handle or its resolved format is missing. The flag tested here is the one
// LineVertexStride tests, so declaration and stride describe the same layout.
VertexDeclaration* LineVertexDeclaration(GfxDevice& device, const LineRenderData& data, uint32_t channelMask)
{
    const StaticVertexFormatHandle* handle = data.hasNormalsAndTangents ? s_LineVertexFormatWithNormals : s_LineVertexFormat;
    MeshVertexFormat* format = handle != nullptr ? handle->GetFormat() : nullptr;
    return format != nullptr ? format->GetVertexDeclaration(device, channelMask) : nullptr;
}

// The index fields stay zero because the strip is drawn without an index buffer. firstVertex
// counts vertices, not bytes, so the stride affects only the vertex count.
DrawBuffersRange LineStripRange(const LineRenderData& data, uint32_t stride)
{
    DrawBuffersRange range{};
    range.topology = kPrimitiveTriangleStrip;
    range.firstVertex = data.firstVertex;
    range.vertexCount = LineVertexCount(data, stride);
    range.instanceCount = 1;
    return range;
}

// The cast is unchecked: the node has to be one whose type data is a LineRenderData. Geometry-job
// nodes keep a different struct behind the same pointer.
const LineRenderData* LineDataOf(const RenderNodeQueue& queue, uint32_t nodeIndex)
{
    return static_cast<const LineRenderData*>(queue.GetNode(nodeIndex).typeData);
}
} // namespace

int32_t LineVertexCount(const LineRenderData& data, uint32_t stride)
{
    // Rounds up, so 100 bytes at stride 24 give 123 / 24 = 5 and 96 bytes give 119 / 24 = 4; a
    // size of 0 gives 0. The sum is made in 64 bits because a size near the 32-bit limit would
    // wrap once stride - 1 is added. The stride must not be 0.
    return static_cast<int32_t>((static_cast<uint64_t>(data.vertexDataSize) + stride - 1) / stride);
}

void LineNodeDraw(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex)
{
    const LineRenderData* data = LineDataOf(queue, nodeIndex);
    // Tested before the device is touched, so a node without data leaves the world matrix and
    // properties as they were.
    if (data == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    ApplyCustomPropertiesForSubset(device, queue.GetNode(nodeIndex), subsetIndex);
    const uint32_t stride = LineVertexStride(*data);
    const DrawBuffersRange range = LineStripRange(*data, stride);
    const VertexStreamSource stream{data->vertexBuffer, stride};
    device.DrawBuffers(nullptr, 0, &stream, 1, &range, 1, LineVertexDeclaration(device, *data, channelMask));
}

void LineNodeDrawBatch(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    if (batch.drawCount == 0 || batch.draws == nullptr || !HasGfxDevice())
        return;
    // The first entry supplies stride, buffer and declaration for the whole call, so without its
    // data there is nothing to draw with.
    const LineRenderData* first = LineDataOf(queue, batch.draws[0].nodeIndex);
    if (first == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    const uint32_t stride = LineVertexStride(*first);

    DrawBuffersRange stackRanges[kLineBatchStackRanges];
    // Declared outside the branch so that the block lives until the function returns; the ranges
    // are still read by the draw call at the end.
    ScopedAllocation heapRanges;
    DrawBuffersRange* ranges = stackRanges;
    if (batch.drawCount > kLineBatchStackRanges)
    {
        heapRanges.label = kMemTempAlloc;
        heapRanges.pointer = VELTO_MALLOC(kMemTempAlloc, sizeof(DrawBuffersRange) * batch.drawCount);
        ranges = static_cast<DrawBuffersRange*>(heapRanges.pointer);
    }

    // Counted apart from i so that skipped entries leave no gap: with three entries and no data in
    // the second, slots 0 and 1 are filled and two ranges are drawn.
    int rangeCount = 0;
    for (uint32_t i = 0; i < batch.drawCount; ++i)
    {
        const RenderNodeBatchDraw& draw = batch.draws[i];
        const LineRenderData* data = LineDataOf(queue, draw.nodeIndex);
        if (data == nullptr)
            continue;
        ApplyCustomPropertiesForSubset(device, queue.GetNode(draw.nodeIndex), static_cast<int32_t>(draw.subMeshIndex));
        // Measured in the first node's stride, so the entries must share one layout. 104 bytes
        // hold two 52-byte vertices, but would count as five at stride 24.
        ranges[rangeCount++] = LineStripRange(*data, stride);
    }
    const VertexStreamSource stream{first->vertexBuffer, stride};
    device.DrawBuffers(nullptr, 0, &stream, 1, ranges, rangeCount, LineVertexDeclaration(device, *first, channelMask));
}

namespace
{
// Treats a node with no vertices or no buffer like one without data, so callers need a single null
// test.
const GeometryJobNodeData* GeometryJobDataOf(const RenderNodeQueue& queue, uint32_t nodeIndex)
{
    const GeometryJobNodeData* data = static_cast<const GeometryJobNodeData*>(queue.GetNode(nodeIndex).typeData);
    return data != nullptr && data->vertexCount != 0 && data->buffer.buffer != nullptr ? data : nullptr;
}

uint32_t GeometryJobStride(const GeometryJobNodeData& data)
{
    return data.hasNormalsAndTangents != 0 ? kLineVertexStrideWithNormals : kLineVertexStride;
}

DrawBuffersRange GeometryJobStripRange(const GeometryJobNodeData& data)
{
    const uint32_t stride = GeometryJobStride(data);
    DrawBuffersRange range{};
    range.topology = kPrimitiveTriangleStrip;
    // Rounds the byte position up to a whole vertex: at stride 24, first byte 96 gives vertex 4,
    // while 100 gives vertex 5, which starts at byte 120.
    range.firstVertex = static_cast<int32_t>((static_cast<uint64_t>(data.firstByte) + stride - 1) / stride);
    range.vertexCount = static_cast<int32_t>(data.vertexCount);
    range.instanceCount = 1;
    return range;
}

VertexDeclaration* GeometryJobDeclaration(GfxDevice& device, const GeometryJobNodeData& data, uint32_t channelMask)
{
    // A throwaway carrier for the flag, the one field LineVertexDeclaration reads.
    LineRenderData layout;
    layout.hasNormalsAndTangents = data.hasNormalsAndTangents != 0;
    return LineVertexDeclaration(device, layout, channelMask);
}

// Compares what is passed once per device call. firstByte and vertexCount may differ, as they go
// into each node's own range.
bool SameGeometryJob(const GeometryJobNodeData& a, const GeometryJobNodeData& b)
{
    return a.fenceId == b.fenceId && a.buffer.buffer == b.buffer.buffer && a.buffer.offset == b.buffer.offset &&
           a.hasNormalsAndTangents == b.hasNormalsAndTangents;
}
} // namespace

void DrawGeometryJobNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex)
{
    const GeometryJobNodeData* data = GeometryJobDataOf(queue, nodeIndex);
    if (data == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    ApplyCustomPropertiesForSubset(device, queue.GetNode(nodeIndex), subsetIndex);
    const DrawBuffersRange range = GeometryJobStripRange(*data);
    const GeometryBufferReference noIndices{};
    device.DrawBuffersFromGeometryJob(data->buffer, GeometryJobStride(*data), noIndices, 0, data->fenceId, &range, 1,
                                      MakeGeometryJobDrawInfo(GeometryJobDeclaration(device, *data, channelMask), false));
}

void DrawGeometryJobNodesBatched(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask)
{
    if (batch.drawCount == 0 || batch.draws == nullptr || !HasGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    const GeometryBufferReference noIndices{};
    uint32_t at = 0;
    // Splits the batch into runs of neighbouring nodes, one device call per run. For jobs A, A, B,
    // a node without data, then B, the calls hold 2, 1 and 1 ranges: runs on either side of a gap
    // are not joined.
    while (at < batch.drawCount)
    {
        const GeometryJobNodeData* first = GeometryJobDataOf(queue, batch.draws[at].nodeIndex);
        if (first == nullptr)
        {
            ++at;
            continue;
        }
        ranges.clear();
        // Starts again at the entry that gave first, which matches itself, so a run has at least
        // one range and the outer loop moves on. A break leaves at on the entry that did not fit,
        // for the outer loop to examine next.
        for (; at < batch.drawCount; ++at)
        {
            const RenderNodeBatchDraw& draw = batch.draws[at];
            const GeometryJobNodeData* data = GeometryJobDataOf(queue, draw.nodeIndex);
            if (data == nullptr || !SameGeometryJob(*first, *data))
                break;
            ApplyCustomPropertiesForSubset(device, queue.GetNode(draw.nodeIndex), static_cast<int32_t>(draw.subMeshIndex));
            ranges.push_back(GeometryJobStripRange(*data));
        }
        device.DrawBuffersFromGeometryJob(first->buffer, GeometryJobStride(*first), noIndices, 0, first->fenceId, ranges.data(), ranges.size(),
                                          MakeGeometryJobDrawInfo(GeometryJobDeclaration(device, *first, channelMask), false));
    }
}
