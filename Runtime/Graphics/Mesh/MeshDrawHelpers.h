#pragma once

#include <cstdint>

#include "Runtime/Graphics/Mesh/MeshGpu.h"
#include "Runtime/Math/Matrix4x4.h"

class Mesh;

// Immediate draws of a mesh on the current device, for the render loops'
// light volumes, the command-buffer executor and the meta pass.

// Draws one sub-mesh with the given buffers: the index clamped to the last
// sub-mesh (0 for a mesh without sub-meshes), its range asked of the mesh
// (quads kept as quads while a tessellation stage, 4 or 5, is active) and
// drawn when it has indices. False when nothing was drawn.
bool DrawMeshSubset(const MeshVertexStreams& meshBuffers, const Mesh& mesh, int subsetIndex);
// Sets up the mesh's buffers for the channels (with the extra streams' mesh
// when given) and draws the sub-mesh when that yields vertex buffers.
bool DrawMeshSubsetWithChannels(uint32_t channelMask, Mesh& mesh, int subsetIndex, Mesh* extraStreams);
// Draws sub-mesh subsetIndex, or every sub-mesh in order for -1, with the
// world matrix and type set, then restores the device's world matrix.
void DrawMeshWithMatrix(uint32_t channelMask, Mesh& mesh, int subsetIndex, const Matrix4x4f& matrix, int matrixType);
// The same with matrix type 1.
void DrawMeshWithMatrixDefault(uint32_t channelMask, Mesh& mesh, const Matrix4x4f& matrix, int subsetIndex);
