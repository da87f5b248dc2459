#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class InstancingLayout;
class ShaderPropertySheet;
struct InstancingCustomData;

// What the caller of an instanced draw of one mesh supplies: the mesh's draw
// buffers made ready (false: nothing is drawn) and the draw of that many
// instances of them.
struct InstancedMeshDrawCallbacks
{
    bool (*prepare)(void* userData) = nullptr;
    void (*draw)(void* userData, uint32_t instanceCount) = nullptr;
    void* userData = nullptr;
};

// Draws the instances of a sheet of per-instance arrays (custom.instanceSheet:
// as many as its matrix "velto_ObjectToWorldArray" holds, none without it)
// in chunks of at most the layout's instance count: the sheet's properties
// the programs read without instancing go to the device as arrays of their
// kind with its textures and buffers and "velto_BaseInstanceID" 0, then per
// chunk the instancing buffers' memory is reserved, filled from the sheet
// (FillInstancedPropertiesFromSheet, the chunk's first instance at element
// 0) by a job and handed to the device with its fence, and the chunk drawn
// (every fill has ended when the call returns). buffers: one handle per
// layout buffer, its key. The instances drawn.
uint32_t DrawMeshInstanced(GfxDevice& device, const InstancingLayout& layout, const InstancingCustomData& custom,
                           const ShaderPropertySheet& materialSheet, const ConstantBufferHandle* buffers,
                           const InstancedMeshDrawCallbacks& callbacks);

// For a layout whose per-instance values live in constant buffers: memory
// for its instance count filled from the defaults (the material's values,
// else zeros) and uploaded into the programs' own buffers (each buffer's
// size). False, nothing done, for a layout without constant buffers.
bool FillInstancingDefaults(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& defaults,
                            const ConstantBufferHandle* buffers);
