#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class SharedMeshData;
class VertexData;
struct SubMesh;

// What decides whether runs of mesh render nodes share one draw.

constexpr uint32_t kDynamicBatchMaxMeshVertices = 300;
constexpr uint32_t kDynamicBatchMaxVertexChannels = 900;
constexpr uint32_t kDynamicBatchMaxIndices = 32000;
constexpr uint32_t kDynamicBatchMaxVertices = 0xFFFF;
constexpr uint32_t kStaticBatchMaxIndices = 0x60000;

// Whether a layout's vertices can be transformed on the CPU: position,
// normal and tangent (when present) float3, float3, float4 in stream 0 one
// after the other from offset 0; the other channels of the mask in stream 0,
// packed from the first one's offset, their sizes summing to a multiple of 4.
bool IsBatchableVertexLayout(const VertexData& vertices, uint32_t channelMask);

// The three facts about a mesh that dynamic batching tests: it keeps its
// vertices on the CPU, its layout is batchable (IsBatchableVertexLayout),
// and it is excluded (skinned or blended geometry: its CPU vertices are not
// what is drawn).
struct MeshBatchFacts
{
    bool hasVertexData;
    bool keepsVertices;
    bool batchableLayout;
    bool excluded;
};
MeshBatchFacts GetMeshBatchFacts(const SharedMeshData& mesh, uint32_t channelMask);

// At most 300 vertices and 900 vertex channels, unless excluded or the
// caller's own flag is set.
bool IsMeshDynamicallyBatchable(const MeshBatchFacts& mesh, uint32_t channelMask, uint32_t vertexCount, bool flag);

// Appends the range of one static-batch sub-mesh: a sub-mesh whose indices
// directly follow the previous sub-mesh's, of the same topology (triangles
// or quads), extends the last range; quads draw their triangulated indices
// as triangles unless a tessellation stage is bound, when strips do.
void AppendStaticBatchRange(dynamic_array<DrawBuffersRange>& ranges, const SubMesh& subMesh, const SubMesh* previous, uint32_t indexSize,
                            bool tessellation);
