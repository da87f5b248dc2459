/*
 * Turns a batch of render nodes into per-instance slots and hands them to DrawInstancedNodes in
 * one call. The layout in the batch's instancing state fixes how many slots an instance has and
 * where its built-in values start. Slot 0 identifies the node, and the batch's own value array
 * fills the rest. The slots, buffer handles and fallback property sheet are locals, so nothing is
 * kept between calls.
 */
#include "Runtime/Camera/RenderLoops/InstancedBatchDrawing.h"

#include "Runtime/Camera/RenderLoops/InstancingState.h"
#include "Runtime/Camera/RenderLoops/RenderNodeBatch.h"
#include "Runtime/Camera/RenderNodeQueue/InstancedPropertyFillFromNodes.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNodeQueue.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr uint32_t kLayoutSHBits = 0x7F0u;
} // namespace

bool DrawInstancedRenderNodeBatch(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeBatch& batch,
                                  const InstancedNodeDrawCallbacks& callbacks)
{
    const InstancingLayout* layout = batch.instancing != nullptr ? batch.instancing->GetLayout() : nullptr;
    if (layout == nullptr || layout->GetMaxInstanceCount() < 1 || batch.drawCount == 0)
        return false;

    // Slot 0 names the node and sub-mesh; the coefficient rows, probe
    // occlusion and the lightmap scale-offsets follow in the order the
    // batcher appends their values.
    InstancingNodeBatch nodes;
    nodes.nodes = queue.GetNodes().data();
    nodes.slotsPerInstance = layout->GetSlotsPerInstance();
    const uint32_t builtins = layout->GetBuiltinMask();
    uint32_t slot = 1;
    // A group the layout lacks takes no space, so its start equals that of the next group. With
    // harmonics and occlusion present the starts are 1, 8 and 9; without both, all three are 1.
    nodes.shSlot = slot;
    if ((builtins & kLayoutSHBits) != 0)
        slot += 7;
    nodes.occlusionSlot = slot;
    if ((builtins & (1u << kInstancedProbesOcclusion)) != 0)
        slot += 1;
    nodes.lightmapSlot = slot;
    const uint32_t valueSlots = nodes.slotsPerInstance - 1;
    // The value array must hold exactly slotsPerInstance - 1 vectors per draw, or its stride would
    // not match the slots. Otherwise it is ignored and the slots after slot 0 keep their initial
    // InstancingSlot{}.
    const bool haveValues = batch.instanceValues != nullptr && batch.instanceValueCount == valueSlots;
    nodes.slots.resize_initialized(static_cast<size_t>(batch.drawCount) * nodes.slotsPerInstance, InstancingSlot{});
    for (uint32_t i = 0; i < batch.drawCount; ++i)
    {
        InstancingSlot* out = &nodes.slots[static_cast<size_t>(i) * nodes.slotsPerInstance];
        out[0] = InstancingSlot::ForNode(batch.draws[i].nodeIndex, batch.draws[i].subMeshIndex);
        if (!haveValues)
            continue;
        const Vector4f* values = batch.instanceValues + static_cast<size_t>(i) * valueSlots;
        for (uint32_t k = 0; k < valueSlots; ++k)
        {
            out[1 + k].values[0] = values[k].x;
            out[1 + k].values[1] = values[k].y;
            out[1 + k].values[2] = values[k].z;
            out[1 + k].values[3] = values[k].w;
        }
    }

    // The layout's buffers by their keys (size << 32 | name id), as the
    // devices name their constant buffers.
    const dynamic_array<uint64_t>& keys = layout->GetConstantBuffers();
    dynamic_array<ConstantBufferHandle> buffers(keys.size(), kMemTempAlloc);
    for (size_t b = 0; b < keys.size(); ++b)
        buffers[b] = reinterpret_cast<ConstantBufferHandle>(static_cast<uintptr_t>(keys[b]));

    const ShaderPropertySheet* material = batch.instancing->GetMaterialProperties();
    // Stands in when the state has no material sheet, since the draw is given a sheet and not a
    // pointer.
    ShaderPropertySheet empty(kMemTempAlloc);
    DrawInstancedNodes(device, *layout, nodes, batch.drawCount, material != nullptr ? *material : empty, buffers.data(), callbacks);
    return true;
}
