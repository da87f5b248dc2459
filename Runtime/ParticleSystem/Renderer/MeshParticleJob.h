#pragma once

#include <cstdint>

#include "Runtime/ParticleSystem/Geometry/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/Renderer/MeshParticleGeometry.h"

class Mesh;
class SharedMeshData;
class UVModule;
class VertexData;

// What a mesh-mode geometry job hands the mesh particle writers: its mesh
// slots as sources, read by channel from the meshes' shared geometry, and
// its view and settings as the writers' job.

// The instance record the writers fill: 12 transform words, the colour and
// the sheet frame.
constexpr uint32_t kMeshParticleInstanceRecordBytes = 56;

// Whether the kernels can read a mesh's vertices: a position channel of at
// least three floats in a data block.
bool HasMeshParticleVertexData(const VertexData& vertices);

// The whole triangles of an index list (a trailing partial triangle is not
// drawn, so that a copy never leaves indices of its room unwritten).
inline uint32_t WholeTriangleIndexCount(uint32_t indexCount)
{
    return indexCount - indexCount % 3;
}

// Sub-mesh 0's indices in a mesh's shared geometry: its range of the index
// buffer (cut to the buffer), its topology and base vertex. None without a
// sub-mesh or with a range that does not start on an index.
struct MeshParticleSubMeshIndices
{
    const void* data = nullptr;
    uint32_t count = 0;
    bool indices32 = false;
    int32_t topology = 0;
    uint32_t baseVertex = 0;
};
MeshParticleSubMeshIndices GetMeshParticleSubMeshIndices(const SharedMeshData& shared);

// Whether the renderer's mesh table takes a sub-mesh of this topology: the
// copies are drawn as triangle lists, so triangles and triangle strips only.
bool IsMeshParticleTopology(int32_t topology);

// The triangle list the copies draw of a mesh's own indices: sub-mesh 0's
// range in whole triangles when it is a triangle list, else none (a strip
// reaches the writers as the renderer's triangle copy).
MeshParticleSubMeshIndices GetMeshParticleTriangleIndices(const SharedMeshData& shared);

// Fills a slot from a mesh of the renderer's table: references on its
// shared geometry and, for a strip mesh, the job's copy of its triangle list.
void AcquireParticleMeshSlot(ParticleMeshSlot& slot, Mesh& mesh, const uint32_t* stripTriangles, uint32_t stripIndexCount);

// The writers' source of a slot: its vertices by channel (a channel in a
// format the kernels do not read counts as missing: positions and normals
// take three floats, tangents four, colours four bytes, UV sets two floats),
// and its triangle list (the strip copy, else sub-mesh 0's range of the
// shared index buffer with its base vertex) in whole triangles. False
// without readable positions.
bool BuildMeshParticleSource(const ParticleMeshSlot& slot, MeshParticleSource& out);

// The writers' job from a geometry job: the meshes, the alignment of the
// writer choice, the camera matrix (the camera's axes and position), the
// local basis (the system's rotation, or with the local-from-matrix flag the
// simulation matrix's axes at scale 1), the shared transform values (pivot
// offset from the meshes' union box, flip, negation, the camera's roll for
// view and facing alignment unless roll is allowed), the vertex layout of
// the stream list, the sheet (of the UV module) when it animates the UVs, the output format
// and the budget of the set-up's totals.
void BuildMeshParticleGeometryJob(const ParticleSystemGeometryJob& job, const ParticleGeometryWriterChoice& choice,
                                  const MeshParticleSource* sources, int sourceCount, const UVModule* uvModule, MeshParticleSheet& sheet,
                                  MeshParticleGeometryJob& out);

// The geometry job's mesh writer (ParticleRendererJobServices): the copies
// and their indices, or the instance records. Index room the copies leave
// unwritten is filled with index 0 (degenerate triangles); a layout whose
// vertex size is not the renderer's stride writes no vertex, and records
// that do not fit the instance buffer's stride are zeroed.
void WriteGeometryJobMeshParticles(const ParticleSystemGeometryJob& job, const ParticleGeometryWriterChoice& choice, uint8_t* vertexOutput,
                                   uint8_t* indexOutput, const ParticleRenderArrays& arrays);
