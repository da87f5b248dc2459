/*
 * Hands out byte offsets in the shared vertex, index and trail buffers. Each running total is the
 * next free position while systems are added and the size to allocate once the last one is in. An
 * Add call rounds its total up, fills a descriptor and moves the total past the new region. The
 * shared quad indices depend on the largest quad count and on where the mesh indices end, so they
 * must be added last.
 */
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryBatchLayout.h"

#include <algorithm>

#include "Runtime/ParticleSystem/Modules/TrailModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// A stride of 0 places at offset 0.
uint64_t AlignUp(uint64_t offset, uint64_t stride)
{
    // Divides instead of masking, because strides such as 24 and 52 are not powers of two: offset
    // 100 with stride 24 gives 123 / 24 * 24 = 120.
    return stride == 0 ? 0 : (offset + stride - 1) / stride * stride;
}

void Describe(GeometryJobDescriptor& descriptor, uint32_t vertexCount, uint32_t indexCount, uint32_t stride, uint32_t indexSize)
{
    descriptor.vertexData = nullptr;
    descriptor.indexData = nullptr;
    descriptor.vertexCount = static_cast<int32_t>(vertexCount);
    descriptor.indexCount = static_cast<int32_t>(indexCount);
    descriptor.vertexStride = static_cast<int32_t>(stride);
    descriptor.indexStride = static_cast<int32_t>(indexSize);
}
} // namespace

uint64_t ParticleGeometryBatchLayout::AddQuads(uint32_t particleCount, uint32_t stride, GeometryJobDescriptor& descriptor)
{
    // 5 particles round up to 8 quads, which reserve 32 vertices.
    const uint32_t quads = (particleCount + 3) & ~uint32_t(3);
    const uint64_t offset = AlignUp(m_VertexBytes, stride);
    Describe(descriptor, 4 * quads, 0, stride, 2);
    m_LargestQuads = std::max(m_LargestQuads, quads);
    m_VertexBytes = offset + uint64_t(stride) * 4 * quads;
    return offset;
}

uint64_t ParticleGeometryBatchLayout::AddMeshes(uint32_t vertexCount, uint32_t indexCount, uint32_t stride, bool indices32,
                                                GeometryJobDescriptor& descriptor, uint64_t& indexOffset)
{
    const uint32_t indexSize = indices32 ? 4 : 2;
    const uint64_t offset = AlignUp(m_VertexBytes, stride);
    Describe(descriptor, vertexCount, indexCount, stride, indexSize);
    // Three 16-bit indices end at byte 6, so a 32-bit list after them starts at byte 8.
    indexOffset = AlignUp(m_IndexBytes, indexSize);
    m_IndexBytes = indexOffset + uint64_t(indexCount) * indexSize;
    m_VertexBytes = offset + uint64_t(stride) * vertexCount;
    return offset;
}

uint64_t ParticleGeometryBatchLayout::AddTrail(uint32_t vertexCount, bool lightingData, GeometryJobDescriptor& descriptor)
{
    const uint32_t stride = lightingData ? 52 : 24;
    Describe(descriptor, vertexCount, 0, stride, 2);
    const uint64_t offset = AlignUp(m_TrailBytes, stride);
    m_TrailBytes = offset + uint64_t(vertexCount) * stride;
    return offset;
}

bool ParticleGeometryBatchLayout::AddSharedQuadIndices(GeometryJobDescriptor& descriptor, uint64_t& indexOffset)
{
    if (m_LargestQuads == 0)
        return false;
    // 16384 quads use 65536 vertices, so the last one is 65535, the highest 16-bit index.
    const uint32_t quads = std::min(m_LargestQuads, kMaxSharedQuads);
    // No rounding is needed: index sizes of 2 and 4 keep the total even.
    indexOffset = m_IndexBytes;
    Describe(descriptor, 0, 6 * quads, 1, 2);
    m_IndexBytes += 12 * uint64_t(quads);
    return true;
}

uint32_t CountParticleTrailVertices(const TrailModule& trail, const ParticleSystemParticles& particles)
{
    const uint64_t p = particles.GetParticleCount();
    uint64_t c = 0;
    if (trail.mode == 1)
    {
        // The count is raised to 1 before the cast, since a negative one would turn into a huge
        // unsigned value. 10 particles in 3 ribbons need 20 + 6 = 26 vertices, 32 when attached
        // and 64 when also split.
        const uint64_t ribbons = std::min<uint64_t>(p, static_cast<uint64_t>(std::max(trail.ribbonCount, 1)));
        c = 2 * p + 2 * ribbons;
        if (trail.attachRibbonsToTransform)
            c += 2 * ribbons;
        if (trail.splitSubEmitterRibbons)
            c *= 2;
    }
    else if (particles.usesTrailHistory)
    {
        const ParticleTrailHistory& history = particles.trailHistory;
        // The history may hold fewer entries than there are particles, so the smaller count bounds
        // the loop.
        const uint64_t slots = std::min<uint64_t>(p, history.count.size());
        for (uint64_t i = 0; i < slots; ++i)
            if (history.count[i] != 0)
                c += 2 * history.count[i] + 4;
    }
    // Summed in 64 bits and capped, so a huge count cannot wrap to a small one.
    return static_cast<uint32_t>(std::min<uint64_t>(c, UINT32_MAX));
}
