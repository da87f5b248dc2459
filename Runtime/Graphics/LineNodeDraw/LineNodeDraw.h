#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/LineRenderer/LineGeometryLayout.h"

class GfxBuffer;
class RenderNodeQueue;
struct RenderNodeBatch;

// Line vertices: position, colour and the first texture coordinate
// (24 bytes), or with normal and tangent between them (52 bytes).
constexpr uint32_t kLineVertexChannels = 25;
constexpr uint32_t kLineVertexChannelsWithNormals = 31;
// The strides are the line geometry's (kLineVertexStride, kLineLitVertexStride).
constexpr uint32_t kLineVertexStrideWithNormals = kLineLitVertexStride;

// What a line render node's type data points to: the line geometry's vertex
// buffer, its size in bytes, the vertex layout and the first vertex drawn.
struct LineRenderData
{
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexDataSize = 0;
    bool hasNormalsAndTangents = false;
    int32_t firstVertex = 0;
};

// Vertices the line data holds whole or in part: ceil(size / stride).
int32_t LineVertexCount(const LineRenderData& data, uint32_t stride);

// The draw callback of a line node: identity world matrix (type 0), the
// node's custom properties for the subset, then one triangle strip of the
// line's vertices in the node's vertex buffer. A node without line data
// draws nothing.
void LineNodeDraw(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex);

// The multi-draw callback: one device call with a strip per entry (its own
// node's first vertex and count, in the stride of the first node), each
// entry's custom properties applied in entry order before it. The buffer,
// stride and layout are the first node's; up to kLineBatchStackRanges ranges
// are held on the stack, more in a temporary block freed after the draw.
constexpr uint32_t kLineBatchStackRanges = 62;
void LineNodeDrawBatch(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask);

// What a node drawn from a geometry job points to: the job's fence id, the
// temporary vertex buffer it writes, the first byte of this node's vertices
// there, whether they carry a normal and a tangent, and their count.
struct GeometryJobNodeData
{
    int32_t fenceId = -1;
    GeometryBufferReference buffer{};
    uint32_t firstByte = 0;
    uint8_t hasNormalsAndTangents = 0;
    uint64_t vertexCount = 0;
};

// The geometry-job draw callbacks: identity world matrix, the node's custom
// properties, then its vertices as one triangle strip from vertex
// (first byte + stride - 1) / stride of its buffer, once the job behind its
// fence is done. The batch form draws runs of nodes sharing fence, buffer
// and layout in one device call.
void DrawGeometryJobNode(const RenderNodeQueue& queue, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex);
void DrawGeometryJobNodesBatched(const RenderNodeQueue& queue, const RenderNodeBatch& batch, uint32_t channelMask);
