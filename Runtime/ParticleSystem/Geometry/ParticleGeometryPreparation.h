#pragma once

#include <cstdint>

#include "Runtime/ParticleSystem/Geometry/ParticleGeometryBufferPool.h"
#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/Utilities/Seam.h"

class ComputeBuffer;
class GameObject;

// What one frame's preparation leaves in a particle renderer for its draw:
// its regions in the batch's shared buffers, its counts and stride, the
// trail region, the fences and the buffers.
struct ParticleSystemGeometryBlock
{
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
    uint32_t particleCount = 0;
    ParticleMeshBlock meshBlock{};
    uint32_t vertexStride = 0;
    uint32_t trailVertexCount = 0;
    uint32_t trailVertexOffset = 0;
    uint8_t trailLightingData = 0;
    ComputeBuffer* instanceDataBuffer = nullptr;
    uint32_t instancedFence = 0;
    uint32_t geometryFence = 0;
    uint32_t trailFence = 0;
    GeometryBufferHandle vertexBuffer;
    GeometryBufferHandle indexBuffer;
    GeometryBufferHandle trailBuffer;
};

// What the preparation asks of the particle renderer on a game object.
struct ParticleRendererPreparationServices
{
    // The renderer's per-frame geometry block; null: no particle renderer.
    ParticleSystemGeometryBlock* (*geometryBlock)(GameObject& gameObject) = nullptr;
    // Refreshes the vertex layout (when the system has particles or the
    // layout is stale) and answers the vertex stride.
    uint32_t (*refreshVertexLayout)(GameObject& gameObject, bool hasParticles) = nullptr;
    // Fills the job's render data and settings copy for this view.
    void (*fillJob)(GameObject& gameObject, ParticleSystemGeometryJob& job, bool shadowCaster) = nullptr;
    // The trail word of the draw key.
    void (*setTrailDrawKey)(GameObject& gameObject, uint32_t word) = nullptr;
    // Mesh mode: fills the job's mesh block (mesh count 0: no usable first
    // mesh), its slots holding references the job drops; false when the
    // output would need 32-bit indices the device lacks.
    bool (*setUpMeshes)(GameObject& gameObject, ParticleSystemGeometryJob& job) = nullptr;
    // Whether the renderer draws its mesh particles by procedural
    // instancing: its system's job then writes one record per particle into
    // the renderer's instance buffer (its geometry block's
    // instanceDataBuffer, set by the mesh set-up).
    bool (*usesInstancing)(GameObject& gameObject) = nullptr;
};
VELTO_SEAM(ParticleRendererPreparationServices, GetParticleRendererPreparationServices, "")

// The visible particle renderers of one batch (by their game objects):
// their systems synced, one geometry job per quad-mode system in the shared
// vertex buffer with the shared quad index list, one trail job per system
// with trails, all scheduled on the device with their fences recorded in
// the particle manager. A mesh-mode system gets its meshes set up and one
// job for its mesh copies and their indices (a system whose output would
// need 32-bit indices the device lacks is warned about and draws no mesh;
// one without a usable first mesh draws nothing); an instanced one gets a
// task that writes its instance records for the renderer's buffer.
void PrepareParticleSystemGeometry(GameObject* const* renderers, int count, bool shadowCaster);

extern const char kParticleMesh32BitIndicesMessage[];
