/*
 * Draws a batch of nodes with instancing, packing the data of many instances into constant
 * buffers. Each instance gets a key from its mesh and sub-mesh, the keys are planned into runs,
 * and the run that opens a chunk uploads the data for the whole chunk. Later runs of that chunk
 * reuse the upload and differ in their base instance, which is set before each draw callback. The
 * layout's own buffer bindings are put back at the end.
 */
#include "Runtime/Camera/RenderNodeQueue/InstancedNodeDrawing.h"

#include <algorithm>

#include "Runtime/Camera/RenderNodeQueue/InstancedPropertyFillFromNodes.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Transform type bit of an odd number of negative scale axes.
constexpr uint32_t kNodeOddNegativeScale = 4;

const FastPropertyName& BaseInstanceIDName()
{
    static FastPropertyName name("velto_BaseInstanceID");
    // Runs again on a later call if the name held in the static is not valid then.
    if (!name.IsValid())
        name.Init("velto_BaseInstanceID");
    return name;
}
} // namespace

void DrawInstancedNodes(GfxDevice& device, const InstancingLayout& layout, const InstancingNodeBatch& batch, uint32_t instanceCount,
                        const ShaderPropertySheet& materialSheet, const ConstantBufferHandle* buffers,
                        const InstancedNodeDrawCallbacks& callbacks)
{
    const int32_t maxInstances = layout.GetMaxInstanceCount();
    if (maxInstances < 1 || instanceCount == 0 || batch.slotsPerInstance == 0 ||
        static_cast<uint64_t>(instanceCount) * batch.slotsPerInstance > batch.slots.size())
        return;
    const uint32_t perInstance = batch.slotsPerInstance;
    const RenderNode& firstNode = batch.nodes[batch.slots[0].GetNodeIndex()];
    // If the layout carries neither matrix, the first node's matrix serves the whole batch.
    // Otherwise the device just needs the winding, again from the first node, so the nodes of a
    // batch have to agree on it.
    constexpr uint32_t kWorldMatrixBits = (1u << kInstancedObjectToWorld) | (1u << kInstancedWorldToObject);
    if ((layout.GetBuiltinMask() & kWorldMatrixBits) == 0)
        device.SetWorldMatrixAndType(firstNode.worldMatrix, static_cast<int>(firstNode.transformType));
    else
        device.SetInvertedWinding((firstNode.transformType & kNodeOddNegativeScale) != 0);

    // Runs end where the node's mesh or the sub-mesh changes.
    dynamic_array<uint64_t> keys(instanceCount, kMemTempAlloc);
    for (uint32_t i = 0; i < instanceCount; ++i)
    {
        const InstancingSlot& slot = batch.slots[static_cast<size_t>(i) * perInstance];
        const RenderNode& node = batch.nodes[slot.GetNodeIndex()];
        // Mesh in the upper half, sub-mesh in the lower: mesh 2 with sub-mesh 1 gives
        // 0x0000000200000001. The first slot of an instance speaks for its other slots.
        keys[i] = (static_cast<uint64_t>(static_cast<uint32_t>(node.geometryID)) << 32) | slot.GetSubMeshIndex();
    }
    dynamic_array<InstancedRun> runs(kMemTempAlloc);
    PlanInstancedRuns(keys.data(), instanceCount, static_cast<uint32_t>(maxInstances), runs);

    const size_t bufferCount = layout.GetConstantBuffers().size();
    dynamic_array<void*> blocks(bufferCount, kMemTempAlloc);
    dynamic_array<uint8_t*> writable(bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> sizes(bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> bindings(bufferCount, kMemTempAlloc);
    const uint32_t mode = GetInstancingMode().mode;
    ShaderPropertySheet perDraw(kMemTempAlloc);
    // Outlives a single run: one without setup relies on the last setup, and after a failed setup
    // runs are skipped until the next one succeeds.
    bool drawing = false;
    for (const InstancedRun& run : runs)
    {
        if (run.chunkOffset == 0)
        {
            // The last chunk may be short: with 10 instances, a limit of 4 and first = 8, it holds
            // 2.
            const uint32_t chunk = std::min(static_cast<uint32_t>(maxInstances), instanceCount - run.first);
            uint32_t reserved = chunk;
            for (size_t b = 0; b < bufferCount; ++b)
            {
                sizes[b] = layout.GetChunkDataSize(b, chunk);
                const uint64_t binding = layout.GetChunkBindingSize(b, chunk, mode, reserved);
                // The memory covers the binding, so that the device never
                // reads past what was reserved.
                if (layout.UsesConstantBuffers())
                    sizes[b] = std::max(sizes[b], binding);
                // The chunk's buffer: the layout buffer's name at the size
                // uploaded.
                bindings[b] = (sizes[b] << 32) | (layout.GetConstantBuffers()[b] & 0xFFFFFFFFu);
            }
            device.AllocConstantBufferMemory(blocks.data(), sizes.data(), static_cast<int>(bufferCount));
            // The fill gets its own array of pointers, while blocks goes to the upload below.
            for (size_t b = 0; b < bufferCount; ++b)
                writable[b] = static_cast<uint8_t*>(blocks[b]);
            FillInstancedPropertiesFromNodes(layout.GetProperties().data(), layout.GetProperties().size(), layout.GetContiguousGroupBits(),
                                             writable.data(), run.first, chunk, materialSheet, batch);
            JobFence done;
            device.UpdateConstantBuffers(done, static_cast<int>(bufferCount), blocks.data(), buffers, sizes.data());
            // The programs' buffers give their bindings to the chunk's, for
            // programs whose arrays hold the reserved count.
            if (layout.UsesConstantBuffers())
                device.SetConstantBuffers(buffers, bindings.data(), static_cast<int>(bufferCount), reserved);
        }
        if (run.needsSetup)
        {
            const InstancingSlot& slot = batch.slots[static_cast<size_t>(run.first) * perInstance];
            // Without a setup callback nothing is drawn.
            drawing = callbacks.setup != nullptr && callbacks.setup(callbacks.userData, slot.GetNodeIndex(), slot.GetSubMeshIndex());
        }
        // Comes after the upload, so a skipped first run still leaves the chunk's data in place
        // for later runs.
        if (!drawing || callbacks.draw == nullptr)
            continue;
        // Counts from the start of the chunk, as the buffers hold just that chunk. The added 0.5
        // keeps the index exact when the float is cut to an integer: 3.5 becomes 3.
        perDraw.SetFloat(BaseInstanceIDName(), kShaderPropFlagNone, static_cast<float>(run.chunkOffset) + 0.5f);
        device.ApplyShaderProperties(&perDraw);
        callbacks.draw(callbacks.userData, run.count);
    }
    // The programs' own buffers and arrays again.
    if (layout.UsesConstantBuffers())
        device.SetConstantBuffers(buffers, layout.GetConstantBuffers().data(), static_cast<int>(bufferCount), 0);
}
