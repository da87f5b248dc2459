#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"

class TrailModule;

// Where the systems of one batch write in the batch's shared buffers: the
// main thread walks the visible systems in order and gives each an aligned
// region of the shared vertex buffer (and, for meshes, of the index buffer);
// the quad-mode systems share one quad index list placed after all mesh
// indices, and the trails get regions of their own vertex buffer.
class ParticleGeometryBatchLayout
{
public:
    // The largest shared quad index list: the 16-bit index range.
    static constexpr uint32_t kMaxSharedQuads = 16384;

    // A quad-mode system of p particles: 4q vertices for q = p rounded up to
    // 4, at the running vertex bytes rounded up to the stride. Returns its
    // vertex byte offset.
    uint64_t AddQuads(uint32_t particleCount, uint32_t stride, GeometryJobDescriptor& descriptor);
    // A mesh-mode system: its vertices as above and its indices at the
    // running index bytes rounded up to the index size (4 for 32-bit
    // indices, else 2). Returns the vertex byte offset; the index byte
    // offset goes to indexOffset.
    uint64_t AddMeshes(uint32_t vertexCount, uint32_t indexCount, uint32_t stride, bool indices32, GeometryJobDescriptor& descriptor,
                       uint64_t& indexOffset);
    // A trail of c vertices (52 bytes with lighting data, else 24) at the
    // running trail bytes rounded up to its stride. Returns its byte offset.
    uint64_t AddTrail(uint32_t vertexCount, bool lightingData, GeometryJobDescriptor& descriptor);
    // The shared quad index list after all mesh indices, for min(Q, 16384)
    // quads where Q is the largest quad count: false without quad systems.
    // Its index byte offset goes to indexOffset.
    bool AddSharedQuadIndices(GeometryJobDescriptor& descriptor, uint64_t& indexOffset);

    uint64_t GetVertexBytes() const { return m_VertexBytes; }
    uint64_t GetIndexBytes() const { return m_IndexBytes; }
    uint64_t GetTrailBytes() const { return m_TrailBytes; }
    uint32_t GetLargestQuadCount() const { return m_LargestQuads; }

private:
    uint64_t m_VertexBytes = 0;
    uint64_t m_IndexBytes = 0;
    uint64_t m_TrailBytes = 0;
    uint32_t m_LargestQuads = 0;
};

// The trail vertices of a system of p particles. Ribbons: 2p + 2 min(p,
// ribbonCount), 2 min(p, ribbonCount) more when attached to the transform,
// all doubled when sub-emitter ribbons are split. Per-particle trails: 2k + 4
// for each particle with k stored points (none for k = 0), 0 when the
// storage keeps no trail points.
uint32_t CountParticleTrailVertices(const TrailModule& trail, const ParticleSystemParticles& particles);
