#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/Core/Mesh.h"
#include "ScriptingApi/Core/Quaternion.h"
#include "ScriptingApi/Core/Vector.h"

namespace Media
{
// One piece to merge: a source mesh (shared, not copied), the sub-mesh whose
// indices it contributes and the matrix into the merged mesh's space.
struct MeshInstance
{
    MANAGED_STRUCT(MeshInstance)

    managed::Ref<VeltoEngine::Mesh> mesh;
    int32_t subMeshIndex = 0;
    VeltoEngine::Matrix4x4 transform{};
};

using MeshInstanceArray = managed::Array<MeshInstance>;

// Merges mesh instances into one new mesh: six vertex channels (points
// transformed with the projective divide, normals and tangents by the
// inverse-transpose, texture coordinates and colours copied) and one index
// list. Instances whose mesh is not a live object are skipped.
class MeshCombiner final : public managed::Object
{
    MANAGED_CLASS(MeshCombiner, managed::Object)

public:
    // With `joinAsStrip` the pieces' triangle lists are joined into the
    // index list of sub-mesh 0 (no bridges: the mesh draws triangle lists);
    // without it they become the mesh's triangle list. Either way each
    // piece's indices are raised by the vertex counts of the pieces before it.
    static managed::Ref<VeltoEngine::Mesh> Combine(MeshInstanceArray* instances, bool joinAsStrip);

    // Each walks the source over its own length, writes element i to
    // destination index offset + i (a short destination is the index error)
    // and then adds the vertex count to the offset.
    static void CopyPositions(int32_t vertexCount, managed::Array<VeltoEngine::Vector3>* source,
                              managed::Array<VeltoEngine::Vector3>* destination, int32_t& offset, VeltoEngine::Matrix4x4 transform);
    static void CopyNormals(int32_t vertexCount, managed::Array<VeltoEngine::Vector3>* source,
                            managed::Array<VeltoEngine::Vector3>* destination, int32_t& offset, VeltoEngine::Matrix4x4 transform);
    static void CopyTangents(int32_t vertexCount, managed::Array<VeltoEngine::Vector4>* source,
                             managed::Array<VeltoEngine::Vector4>* destination, int32_t& offset, VeltoEngine::Matrix4x4 transform);
    static void CopyTexCoords(int32_t vertexCount, managed::Array<VeltoEngine::Vector2>* source,
                              managed::Array<VeltoEngine::Vector2>* destination, int32_t& offset);
    static void CopyColors(int32_t vertexCount, managed::Array<VeltoEngine::Color>* source, managed::Array<VeltoEngine::Color>* destination,
                           int32_t& offset);
};

// "Mesh/Combine Children": at start merges the meshes drawn by its object
// and its active descendants into one mesh per material, drawn by its own
// object (one material) or by new children (several), and switches the
// pieces' renderers off.
class ChildMeshCombiner final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(ChildMeshCombiner, VeltoEngine::MonoBehaviour)

public:
    void Start();

    bool joinAsStrip = true;
};

void RegisterMeshCombinerClasses(managed::Image& image);
} // namespace Media
