#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/Seam.h"

class Mesh;

// What a mesh needs of modules that build on it. Each entry is null until its
// module installs it; a mesh then does without (no collision meshes, no GPU
// buffers, no streamed upload), which is what a program without that module
// gets.

enum MeshCollisionKind
{
    kMeshCollisionTriangle = 0,
    kMeshCollisionConvex = 1,
};

// A mesh's collision data, kept by the physics module inside each mesh.
struct MeshCollisionData
{
    void* convexMesh = nullptr;
    void* triangleMesh = nullptr;
    // Positions or indices changed after a collision mesh was built.
    bool stale = false;
};

// The physics module's side of collision data.
struct MeshCollisionServices
{
    // Builds the collision mesh of the kind from the mesh's geometry; null
    // when it cannot.
    void* (*build)(Mesh& mesh, int kind) = nullptr;
    // Makes the collision mesh of the kind from baked bytes; null when it cannot.
    void* (*createFromBytes)(Mesh& mesh, int kind, const void* bytes, size_t size) = nullptr;
    // Frees both collision meshes (either may be null).
    void (*release)(Mesh& mesh, void* convexMesh, void* triangleMesh) = nullptr;
};
VELTO_SEAM(MeshCollisionServices, GetMeshCollisionServices, "")

// The mesh upload's side: the GPU buffers of a mesh.
struct MeshGpuServices
{
    // Uploads the dirty parts of the mesh's geometry.
    void (*upload)(Mesh& mesh) = nullptr;
    // Releases the mesh's GPU buffers (vertex, index, blend-shape and skin).
    void (*releaseGpuResources)(Mesh& mesh) = nullptr;
    // Releases the three skin buffers only.
    void (*releaseSkinBuffers)(Mesh& mesh) = nullptr;
};
VELTO_SEAM(MeshGpuServices, GetMeshGpuServices, "")

// The streamed upload's side: vertex data read straight from a resource file.
struct MeshStreamedUploadServices
{
    // Creates the upload request for a streamed mesh, fills it from the mesh
    // and starts it; the answer is kept as the mesh's pending request.
    void* (*start)(Mesh& mesh) = nullptr;
    // Completes a pending request on the main thread.
    void (*finish)(Mesh& mesh, void* request) = nullptr;
};
VELTO_SEAM(MeshStreamedUploadServices, GetMeshStreamedUploadServices, "VeltoMeshStreaming")

