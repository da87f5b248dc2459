#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/ParticleSystem/Geometry/ParticleGeometryPreparation.h"

class MeshVertexFormat;
class PagedBuffer;
class ParticleSystemRenderer;
struct PrepareRenderNodesContext;

// What a particle render node points to: the renderer's frame block as the
// preparation left it, its vertex format, the sheet's sprite texture id, the
// render mode and the meshes of its table (instanced draws draw them). The
// renderer may be destroyed before the node is drawn: what it owns (its
// meshes, its instance buffer) is reached through instance ids at the draw,
// and the block's instance buffer pointer is not kept.
struct ParticleNodeData
{
    ParticleSystemGeometryBlock block;
    MeshVertexFormat* vertexFormat = nullptr;
    uint32_t mainTexture = 0;
    uint16_t renderMode = 0;
    InstanceID renderer = kInstanceIDNone;
    InstanceID meshes[4] = {kInstanceIDNone, kInstanceIDNone, kInstanceIDNone, kInstanceIDNone};
};

// k = layout hash x 33 ^ trail word, x 33 ^ texture id, x 33 (wrapping).
uint32_t ComputeParticleBatchingKey(uint32_t layoutHash, uint32_t trailWord, uint32_t mainTexture);
// 1 for quads and mode None; meshes: 13 or 12 with instancing allowed (16-
// or 32-bit indices), 0 without it and 32-bit indices, else 1.
uint32_t ComputeParticleBatchingFlags(uint16_t renderMode, bool instancing, int32_t indexFormat);
// The single-node and batch draws of the render mode's kind (meshes or
// quads) and mask interaction (other values than 0, 1, 2 draw as 0).
void GetParticleDrawCallbacks(uint16_t renderMode, int32_t maskInteraction, RenderNodeDrawCallback& single,
                              RenderNodeMultiDrawCallback& batch);
// The node's copy of the renderer's block from the allocator, its callbacks,
// batching flags and key, and the sorting bias.
void SetParticleNodeDrawData(RenderNode& node, PagedBuffer& allocator, const ParticleSystemRenderer& renderer);

// The type-7 preparation pair: the job form hands renderers whose materials
// are not ready to the main-thread form.
void PrepareParticleRenderNodesMainThread(PrepareRenderNodesContext& context);
void PrepareParticleRenderNodesJob(PrepareRenderNodesContext& context);
