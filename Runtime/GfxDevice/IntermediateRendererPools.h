#pragma once

#include <cstddef>

class FixedBlockPool;

// Blocks for the one-frame renderers of mesh, instanced and indirect mesh
// draws ("MeshIntermediateRenderer", "InstancedMeshIntermediateRenderer",
// "IndirectMeshIntermediateRenderer", 16-byte aligned, under "PoolAlloc"),
// made by the engine's start-up callbacks and freed by its clean-up callbacks
// (null outside that span). The renderer module's classes fit in a block.
constexpr size_t kIntermediateRendererBlockSize = 256;

FixedBlockPool* GetMeshIntermediateRendererPool();
FixedBlockPool* GetInstancedMeshIntermediateRendererPool();
FixedBlockPool* GetIndirectMeshIntermediateRendererPool();
