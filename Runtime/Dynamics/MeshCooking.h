#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/CoreString.h"

class Mesh;
namespace physkit
{
class Cooking;
class OutputStream;
} // namespace physkit

// Engine meshes turned into the kit's meshes: a convex hull or a triangle
// mesh, made directly or cooked into bytes, and each mesh's pre-built kit
// meshes (its collision cache, kept in the mesh's collision data).
// Kit meshes travel as untyped pointers: a physkit::ConvexMesh* when convex,
// else a physkit::TriangleMesh*.

// Cooking options, as a mesh collider's "m_CookingOptions" holds them.
enum MeshCookingOptions : uint32_t
{
    kMeshCookingForFasterSimulation = 2,
    kMeshCookingCleanMesh = 4,
    // The mesh's vertices at equal positions are merged before cooking.
    kMeshCookingWeldVertices = 8,
    kMeshCookingDefault = 14,
};

// Transform options: any non-zero value bakes the matrix's rotation and
// scale into the vertices; this one also flips the triangles (mirroring).
constexpr uint32_t kMeshTransformFlipTriangles = 4;


// Appends where a mesh comes from to a message's context: its asset path
// (empty at run time) and its name, after ", " when the context has text.
void AppendMeshDescription(core::string& context, const Mesh& mesh);

// Positions and the triangles of every sub-mesh as 32-bit indices. Unless
// keeping duplicates, vertices whose positions are equal bit for bit are
// merged into the first (remap: each source vertex's new index). False
// without vertices (quietly) or without a readable copy of them (an error).
bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices,
                              dynamic_array<uint32_t>& remap, bool keepDuplicates);

// Cooks into the stream; a convex failure logs why, against the mesh.
bool CookMeshToStream(Mesh& mesh, bool convex, const Matrix4x4f& matrix, uint32_t transformOptions, physkit::OutputStream& stream);
// The kit mesh made in memory, or null (no message); `weld` merges equal
// positions first.
void* CreateKitMesh(Mesh& mesh, bool convex, const Matrix4x4f& matrix, uint32_t transformOptions, bool weld);
// CreateKitMesh under the cooking hint and clean-mesh switch of the options,
// welding by their weld bit; the cooking parameters are put back after.
void* CreateKitMeshWithOptions(Mesh& mesh, bool convex, uint32_t cookingOptions, const Matrix4x4f& matrix, uint32_t transformOptions);
// The cooked bytes of the untransformed mesh, cooked without the kit's own
// vertex welding; `out` is empty on failure. The parameters are put back.
bool CookMeshToBytes(Mesh& mesh, bool convex, dynamic_array<uint8_t>& out);
// Null before the physics class start-up and after its shut-down.
physkit::Cooking* GetKitCooking();

// The collision cache in the mesh's collision data.
void ClearMeshCollisionCache(Mesh& mesh);
// Releases the convex mesh, then the triangle mesh, and empties both.
void ReleaseMeshCollisionCache(Mesh& mesh);
// Whether either pre-built kit mesh exists.
bool IsMeshCollisionCacheMarked(Mesh& mesh);
// Built on first use with the default options, no transform; a cache the
// mesh marked stale (its geometry changed) is released and built again.
void* GetCachedConvexMesh(Mesh& mesh);
void* GetCachedTriangleMesh(Mesh& mesh);
// Builds what the mesh's usage flags ask for (Mesh::kUsageBuildConvexCollision,
// Mesh::kUsageBuildTriangleCollision) and is not built yet.
void PrebuildMeshCollisionCache(Mesh& mesh);

// The mesh collision seam's entries (installed at the physics class
// start-up, removed at its shut-down, when every mesh's cache is released).
void InstallMeshCollisionServices();
void RemoveMeshCollisionServices();
