#pragma once

#include <cstdint>

#include "Host/GIKit/GIDataObjects.h"

// The kit's albedo and emission buffers of one system, as the engine makes
// them: the engine asks each size, allocates that many bytes (16-byte
// aligned) and has the kit lay the buffer out in them. The stand-in's
// buffers are plain texel arrays of the system's output size (README.md).
namespace Enlighten
{
// The albedo and emissive buffers start with a 16-byte header (the output
// width and height, int32 each, 8 zero bytes), then the texels.
constexpr int32_t kTexelBufferHeaderBytes = 16;
// The size in a buffer's header; false without a buffer or a size.
bool GetTexelBufferSize(const void* buffer, int32_t& width, int32_t& height);

// Bytes of the albedo buffer (4 per output texel) and the emissive buffer
// (8 per output texel: four half floats) of a workspace, header included; 0
// without a workspace or with a main block too short for the output size.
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

// A buffer filled from a texture of width x height texels (4 bytes each for
// albedo, four half floats for emission; rows of rowBytes), scaled to the
// buffer's size by nearest texel. False without the material workspace or
// data, a texture, a buffer with its header, or with rows shorter than the
// width. With a dynamic emissive colour set in the material workspace the
// colour stands for every texel's emission.
bool InitialiseAlbedoBufferFromTexture(void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, const void* texture,
                                       int32_t width, int32_t height, int32_t rowBytes, void* albedoBuffer);
bool InitialiseEmissiveBufferFromTexture(void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, const void* texture,
                                         int32_t width, int32_t height, int32_t rowBytes, void* emissiveBuffer);
// The buffers as the kit takes them; the stand-in's need nothing more (true
// with workspace, data and a buffer).
bool UpdateAlbedoBuffer(const void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, void* albedoBuffer);
bool UpdateEmissiveBuffer(const void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, void* emissiveBuffer);

// One renderer instance of a system: its instance hash and the system id.
struct MaterialInstanceKey
{
    uint8_t instanceHash[16];
    uint8_t systemId[16];
};
// Bytes of the lookup workspace the two calls below use (16); 0 without data.
int32_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materialData);
// Marks the instance's emission dynamic in the material workspace (the
// stand-in: the whole system's), then sets its linear colour; the colour
// is refused until marked. False without workspace, data or lookup memory.
bool InitialiseMaterialEmissiveAsDynamic(void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, const MaterialInstanceKey& key,
                                         void* lookupWorkspace);
bool SetMaterialEmissiveColour(void* materialWorkspace, const ClusterAlbedoWorkspaceMaterialData* materialData, const MaterialInstanceKey& key,
                               const float colour[4], void* lookupWorkspace);

// The workspace's debug points: one per output texel, at the texel's centre
// on the y = 0 plane, facing up; lit with the albedo buffer's colour.
struct InputWorkspaceDebugPoint
{
    float m_Position[3];
    float m_Normal[3];
};
struct InputWorkspaceLitDebugPoint
{
    float m_Position[3];
    float m_Colour[4];
};
int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, int32_t index);
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceLitDebugPoint* point, int32_t index, const void* albedoBuffer);
} // namespace Enlighten
