#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class InstancingLayout;
class RenderNodeQueue;
class ShaderPropertySheet;
struct InstancingNodeBatch;

// What the caller of an instanced draw of nodes supplies: the set-up of a
// node's mesh and state for its sub-mesh (false: the run is not drawn) and
// the draw of that many instances of what was set up.
struct InstancedNodeDrawCallbacks
{
    bool (*setup)(void* userData, uint32_t nodeIndex, uint32_t subMeshIndex) = nullptr;
    void (*draw)(void* userData, uint32_t instanceCount) = nullptr;
    void* userData = nullptr;
};

// Draws the batch's instances in chunks of at most the layout's instance
// count: per chunk the instancing buffers' memory is reserved, filled from
// the nodes (FillInstancedPropertiesFromNodes) and handed to the device;
// runs of one mesh and sub-mesh are drawn with "velto_BaseInstanceID" at
// their place in the chunk, the set-up called only where the node's mesh or
// sub-mesh changes. buffers: one handle per layout buffer. Nothing when the
// layout carries no instances.
void DrawInstancedNodes(GfxDevice& device, const InstancingLayout& layout, const InstancingNodeBatch& batch, uint32_t instanceCount,
                        const ShaderPropertySheet& materialSheet, const ConstantBufferHandle* buffers,
                        const InstancedNodeDrawCallbacks& callbacks);
