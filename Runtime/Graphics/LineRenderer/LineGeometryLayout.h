#pragma once

#include <cstdint>

// How many ribbon vertices a line makes and where they go in the vertex
// buffer that all lines of one camera share.

// Vertex strides: position, colour, first texture coordinate (24 bytes);
// with lighting data also a normal and a tangent (52 bytes).
inline constexpr uint32_t kLineVertexStride = 24;
inline constexpr uint32_t kLineLitVertexStride = 52;
// Larger ribbons (more than 100 MB of vertices) are refused.
inline constexpr uint64_t kLineMaxVertexBytes = 104857600;

inline uint32_t LineVertexStride(bool generateLightingData)
{
    return generateLightingData ? kLineLitVertexStride : kLineVertexStride;
}

struct LineVertexCount
{
    uint64_t vertexCount; // 0: nothing to draw
    uint32_t pointCount;  // the points handed to the builder (a loop's first point repeated at the end)
};

// P points, looped or open: fewer than two points give no vertices; else with
// N = P + loop, 2N vertices plus 2 x corners per join (P joins for a loop,
// P - 2 for an open line), plus 4 x caps + 8 for an open line with caps.
// Negative corner or cap counts count as 0.
LineVertexCount ComputeLineVertexCount(uint32_t positionCount, bool loop, int32_t numCornerVertices, int32_t numCapVertices);

// True when the ribbon's bytes stay within kLineMaxVertexBytes.
inline bool LineVertexBytesFit(uint64_t vertexCount, uint32_t stride)
{
    return vertexCount * stride <= kLineMaxVertexBytes;
}

// Places a line of `vertexCount` vertices of `stride` bytes after the
// `runningBytes` already placed: its first byte is the running total rounded
// up to a multiple of its own stride (so that first byte / stride is its
// first vertex); the running total becomes its end.
uint64_t PlaceLineVertices(uint64_t& runningBytes, uint64_t vertexCount, uint32_t stride);

// One visible line of a camera, as the camera's geometry scheduling sees it.
struct LineGeometryRequest
{
    uint32_t positionCount;
    bool loop;
    int32_t numCornerVertices;
    int32_t numCapVertices;
    bool generateLightingData;
    int32_t instanceID; // the renderer, as the context of the warning
};

// Where one line's vertices go; vertexCount 0: not drawn by this camera.
struct LineGeometryPlacement
{
    uint64_t firstByte;
    uint64_t vertexCount;
    uint32_t pointCount;
    uint32_t stride;
};

// Places the lines of one camera in list order in the shared vertex buffer:
// lines of fewer than two points are skipped; a line above the 100 MB limit
// logs "Attempting to render too many vertices in a LineRenderer. Reduce
// position count, or corner vertex count." with its renderer as context and
// is skipped; the others follow each other, each at a multiple of its own
// stride. Returns the buffer size in bytes (0: no line accepted).
uint64_t PlanCameraLineGeometry(const LineGeometryRequest* requests, uint32_t count, LineGeometryPlacement* placements);
