/*
 * Fills the list of draw ranges for particle quads, which go through a shared index list, and for
 * trails, which are drawn straight from their vertices. Both turn a byte offset into a vertex
 * index by rounding up, so the data must start at the next multiple of the stride.
 */
#include "Runtime/ParticleSystem/Renderer/ParticleDrawRanges.h"

#include <algorithm>

namespace
{
// Offset 100 with stride 24 gives (100 + 23) / 24 = 5, which is byte 120. A zero stride gives 0
// instead of a division by zero.
int32_t FirstWholeVertex(uint64_t byteOffset, uint32_t stride)
{
    return stride == 0 ? 0 : static_cast<int32_t>((byteOffset + stride - 1) / stride);
}
} // namespace

void AddParticleQuadRanges(dynamic_array<DrawBuffersRange>& ranges, int32_t firstIndexByte, uint32_t particleCount,
                           uint64_t& vertexByteOffset, uint32_t stride)
{
    uint32_t remaining = particleCount;
    while (remaining > 0)
    {
        // 40,000 particles become ranges of 16,384, 16,384 and 7,232.
        const uint32_t f = std::min(remaining, kParticleQuadsPerRange);
        DrawBuffersRange range{};
        range.topology = 0;
        range.firstIndexByte = firstIndexByte;
        range.indexCount = static_cast<int32_t>(6 * f);
        range.baseVertex = FirstWholeVertex(vertexByteOffset, stride);
        range.vertexCount = static_cast<int32_t>(4 * f);
        range.instanceCount = 1;
        ranges.push_back(range);
        // Whole strides are added, so rounding shifts each range by the same amount and the ranges
        // stay contiguous.
        vertexByteOffset += static_cast<uint64_t>(4 * f) * stride;
        remaining -= f;
    }
}

void AddParticleTrailRange(dynamic_array<DrawBuffersRange>& ranges, uint64_t trailByteOffset, uint32_t trailVertexCount, uint32_t stride)
{
    if (trailVertexCount == 0)
        return;
    DrawBuffersRange range{};
    range.topology = 1;
    range.firstVertex = FirstWholeVertex(trailByteOffset, stride);
    range.vertexCount = static_cast<int32_t>(trailVertexCount);
    range.instanceCount = 1;
    ranges.push_back(range);
}

uint32_t ParticleTrailStride(bool lightingData)
{
    return lightingData ? 52u : 24u;
}
