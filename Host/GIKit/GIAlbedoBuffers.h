#pragma once

#include <cstdint>

#include "Host/GIKit/GIDataObjects.h"

// The kit's albedo and emission buffers of one system, as the engine makes
// them: the engine asks each size, allocates that many bytes (16-byte
// aligned) and has the kit lay the buffer out in them. The stand-in's
// buffers are plain texel arrays of the system's output size (README.md).
namespace Enlighten
{
// Bytes of the albedo buffer (4 per output texel) and the emissive buffer
// (8 per output texel: four half floats) of a workspace; 0 without a
// workspace or with a main block too short for the output size.
int32_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
int32_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
// The buffer laid out (zeroed) in the given memory of the size above; null
// without a workspace or memory.
void* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
void* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);
// Bytes of the dynamic material workspace of a system's albedo material
// data (16 plus its main block); 0 without data.
int32_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
void* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materialData, void* memory);
// The system's output size, each side shifted right by `shift` (at least 1);
// false with -1, -1 without a core.
bool GetTextureSize(const RadSystemCore* core, int32_t shift, int32_t& width, int32_t& height);
} // namespace Enlighten
