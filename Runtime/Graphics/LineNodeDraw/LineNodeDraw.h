#pragma once

#include <cstdint>

class GfxBuffer;
class RenderNodeQueue;
struct RenderNodeBatch;

// Line vertices: position, colour and the first texture coordinate
// (24 bytes), or with normal and tangent between them (52 bytes).
constexpr uint32_t kLineVertexChannels = 25;
constexpr uint32_t kLineVertexChannelsWithNormals = 31;
constexpr uint32_t kLineVertexStride = 24;
constexpr uint32_t kLineVertexStrideWithNormals = 52;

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
