#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;
class SharedMeshData;
class VertexDeclaration;
struct SubMesh;

// Dynamic batching on geometry jobs: the vertices of small meshes are
// transformed into one batch by job workers, one job per block of at most 64
// meshes, and the batch is drawn from the geometry the jobs wrote.

constexpr uint32_t kDynamicBatchMeshesPerBlock = 64;
constexpr uint32_t kDynamicBatchBlocksPerGroup = 88;
constexpr uint32_t kDynamicBatchMinBlockIndices = 4000;

// A batched mesh's transform flag: its world matrix turns the triangles over
// (an odd number of negative scales). The batch is drawn with an identity
// matrix, which turns no winding, so such a mesh's triangles are written
// with their winding reversed; they then face as in the mesh's own draw.
constexpr uint32_t kDynamicBatchOddNegativeScale = 1u << 0;

// One mesh of a batch: the sub-mesh of its shared data drawn with its world
// matrix; meshChannels are the channels its vertices hold. Its vertices are
// transformed with the batch's channels: positions always, normals and
// tangents when the batch asks for them.
struct DynamicBatchMesh
{
    const SharedMeshData* mesh;
    const SubMesh* subMesh;
    Matrix4x4f worldMatrix;
    uint32_t meshChannels;
    uint32_t transformFlags = 0;
};

// The indices a job block takes before it closes: max(4,000, 32,000 / the
// job system's worker count), so that more workers share a batch.
uint32_t GetDynamicBatchBlockIndexBudget(int workerCount);

// Draws the meshes (validated candidates of one topology, at most 65,535
// vertices together) as dynamic batches written by geometry jobs: groups of
// at most 88 job blocks, each group one draw of fewer than 32,000 indices
// (quads as triangles; a strip batch is one block), with the channels in
// their default formats one after the other (stride bytes a vertex) and the
// declaration; a block closes once its indices reach blockIndexBudget
// (GetDynamicBatchBlockIndexBudget) or it holds 64 meshes. Each distinct
// shared mesh data is kept referenced until the draws are issued. Answers how
// many meshes were drawn from the front; the caller draws the rest another
// way (none drawn: no geometry memory).
uint32_t ScheduleAndDrawDynamicBatch(GfxDevice& device, const DynamicBatchMesh* meshes, uint32_t count, uint32_t channels, uint32_t stride,
                                     VertexDeclaration* declaration, int32_t topology, uint32_t blockIndexBudget);

// The job of one block (on a job worker): its meshes' indices with the
// block's base vertex (strips joined, quads as triangles; the winding of an
// odd-negative-scale mesh reversed: each triangle's last two indices swapped,
// a strip's first index written twice) and their vertices transformed by
// their world matrices, into the block's geometry; nothing without geometry
// or meshes.
void WriteDynamicBatchBlock(DynamicVBOGeometryJobEntry* entries, uint32_t index);
// The combine step: frees the group's job data.
void FreeDynamicBatchData(DynamicVBOGeometryJobEntry* entries);
