#include "Runtime/Camera/RenderNodeQueue/InstancedNodeDrawing.h"

#include <algorithm>

#include "Runtime/Camera/RenderNodeQueue/InstancedPropertyFillFromNodes.h"
#include "Runtime/Camera/RenderNodeQueue/RenderNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Transform type bit of an odd number of negative scale axes.
constexpr uint32_t kNodeOddNegativeScale = 4;

const FastPropertyName& BaseInstanceIDName()
{
    static FastPropertyName name("velto_BaseInstanceID");
    if (!name.IsValid())
        name.Init("velto_BaseInstanceID");
    return name;
}

// Chunks whose fills are scheduled ahead of the one uploaded, so that the
// workers write the next chunks while this one is drawn, without reserving
// the memory of a whole long batch at once.
constexpr size_t kChunksFilledAhead = 4;

// One chunk's fill, run as a job: the chunk's instances written into the
// memory reserved for it. It borrows the layout's entries, the batch and the
// material sheet, which DrawInstancedNodes keeps until every fill is done.
struct ChunkFill
{
    const InstancingLayout* layout;
    const InstancingNodeBatch* batch;
    const ShaderPropertySheet* material;
    uint8_t** writable;
    uint32_t first;
    uint32_t count;
    JobFence fence;
};

void FillChunkJob(void* userData)
{
    const ChunkFill& fill = *static_cast<const ChunkFill*>(userData);
    const InstancingLayout& layout = *fill.layout;
    FillInstancedPropertiesFromNodes(layout.GetProperties().data(), layout.GetProperties().size(), layout.GetContiguousGroupBits(),
                                     fill.writable, fill.first, fill.count, *fill.material, *fill.batch);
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
        keys[i] = (static_cast<uint64_t>(static_cast<uint32_t>(node.geometryID)) << 32) | slot.GetSubMeshIndex();
    }
    dynamic_array<InstancedRun> runs(kMemTempAlloc);
    PlanInstancedRuns(keys.data(), instanceCount, static_cast<uint32_t>(maxInstances), runs);

    // Per chunk: its first instance, memory, sizes, bindings and fill.
    const size_t bufferCount = layout.GetConstantBuffers().size();
    const uint32_t mode = GetInstancingMode().mode;
    size_t chunkCount = 0;
    for (const InstancedRun& run : runs)
        chunkCount += run.chunkOffset == 0 ? 1 : 0;
    dynamic_array<void*> blocks(chunkCount * bufferCount, kMemTempAlloc);
    dynamic_array<uint8_t*> writable(chunkCount * bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> sizes(chunkCount * bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> bindings(chunkCount * bufferCount, kMemTempAlloc);
    dynamic_array<uint32_t> reserved(chunkCount, kMemTempAlloc);
    // Never grows once a fill is scheduled: the jobs hold its elements.
    dynamic_array<ChunkFill> fills(chunkCount, kMemTempAlloc);
    size_t chunk = 0;
    for (const InstancedRun& run : runs)
    {
        if (run.chunkOffset != 0)
            continue;
        ChunkFill& fill = fills[chunk];
        fill.layout = &layout;
        fill.batch = &batch;
        fill.material = &materialSheet;
        fill.writable = writable.data() + chunk * bufferCount;
        fill.first = run.first;
        fill.count = std::min(static_cast<uint32_t>(maxInstances), instanceCount - run.first);
        fill.fence = JobFence();
        reserved[chunk] = fill.count;
        for (size_t b = 0; b < bufferCount; ++b)
        {
            const size_t at = chunk * bufferCount + b;
            sizes[at] = layout.GetChunkDataSize(b, fill.count);
            const uint64_t binding = layout.GetChunkBindingSize(b, fill.count, mode, reserved[chunk]);
            // The memory covers the binding, so that the device never reads
            // past what was reserved.
            if (layout.UsesConstantBuffers())
                sizes[at] = std::max(sizes[at], binding);
            // The chunk's buffer: the layout buffer's name at the size
            // uploaded.
            bindings[at] = (sizes[at] << 32) | (layout.GetConstantBuffers()[b] & 0xFFFFFFFFu);
        }
        ++chunk;
    }
    size_t scheduled = 0;
    const auto scheduleUpTo = [&](size_t end)
    {
        for (; scheduled < end && scheduled < chunkCount; ++scheduled)
        {
            const size_t at = scheduled * bufferCount;
            device.AllocConstantBufferMemory(blocks.data() + at, sizes.data() + at, static_cast<int>(bufferCount));
            for (size_t b = 0; b < bufferCount; ++b)
                writable[at + b] = static_cast<uint8_t*>(blocks[at + b]);
            ScheduleJob(fills[scheduled].fence, &FillChunkJob, &fills[scheduled]);
        }
    };

    ShaderPropertySheet perDraw(kMemTempAlloc);
    bool drawing = false;
    chunk = 0;
    for (const InstancedRun& run : runs)
    {
        if (run.chunkOffset == 0)
        {
            scheduleUpTo(chunk + 1 + kChunksFilledAhead);
            const size_t at = chunk * bufferCount;
            // The device waits for the fill before it reads the memory (the
            // threaded client hands the fence on); the fill's own fence is
            // kept for the wait below.
            JobFence filled = fills[chunk].fence;
            device.UpdateConstantBuffers(filled, static_cast<int>(bufferCount), blocks.data() + at, buffers, sizes.data() + at);
            // The programs' buffers give their bindings to the chunk's, for
            // programs whose arrays hold the reserved count.
            if (layout.UsesConstantBuffers())
                device.SetConstantBuffers(buffers, bindings.data() + at, static_cast<int>(bufferCount), reserved[chunk]);
            ++chunk;
        }
        if (run.needsSetup)
        {
            const InstancingSlot& slot = batch.slots[static_cast<size_t>(run.first) * perInstance];
            drawing = callbacks.setup != nullptr && callbacks.setup(callbacks.userData, slot.GetNodeIndex(), slot.GetSubMeshIndex());
        }
        if (!drawing || callbacks.draw == nullptr)
            continue;
        perDraw.SetFloat(BaseInstanceIDName(), kShaderPropFlagNone, static_cast<float>(run.chunkOffset) + 0.5f);
        device.ApplyShaderProperties(&perDraw);
        callbacks.draw(callbacks.userData, run.count);
    }
    // The programs' own buffers and arrays again.
    if (layout.UsesConstantBuffers())
        device.SetConstantBuffers(buffers, layout.GetConstantBuffers().data(), static_cast<int>(bufferCount), 0);
    // Nothing the fills read may go before they end.
    for (size_t c = 0; c < scheduled; ++c)
        SyncFence(fills[c].fence);
}
