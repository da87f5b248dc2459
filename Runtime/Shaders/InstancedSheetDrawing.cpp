/*
 * Draws a mesh many times from a sheet of per-instance arrays, split into chunks no larger than
 * the layout allows. DrawMeshInstanced applies the uninstanced values once, then for a chunk
 * reserves device memory, schedules a job that fills it, hands the memory to the device with the
 * job's fence and calls back for the draw. A few later chunks are filled meanwhile. The jobs point
 * into temporary arrays of the calling function, so it waits for their fences before returning.
 * FillInstancingDefaults uses the same fill without jobs to put material values into the programs'
 * own buffers.
 */
#include "Runtime/Shaders/InstancedSheetDrawing.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingMode.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/InstancedPropertyFillFromSheet.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"

namespace
{
// The name is made on the first call; a later call that finds it invalid initialises it again.
const FastPropertyName& BaseInstanceIDName()
{
    static FastPropertyName name("velto_BaseInstanceID");
    if (!name.IsValid())
        name.Init("velto_BaseInstanceID");
    return name;
}

const FastPropertyName& ObjectToWorldArrayName()
{
    static FastPropertyName name("velto_ObjectToWorldArray");
    if (!name.IsValid())
        name.Init("velto_ObjectToWorldArray");
    return name;
}

bool IsUninstancedProperty(const InstancingLayout& layout, FastPropertyName name)
{
    // A name can be listed under several kinds, for instance instanced in one program stage and
    // plain in another, so the search goes on past entries of the same name with another kind.
    for (const InstancingLayout::PropertyKind& kind : layout.GetPropertyKinds())
        if (kind.nameID == name.index && kind.kind == InstancingLayout::kKindNotInstanced)
            return true;
    return false;
}

// The sheet's properties the programs read without instancing, as arrays of
// their kind; its textures and buffers; "velto_BaseInstanceID" 0.
void FillUninstancedValues(const InstancingLayout& layout, const ShaderPropertySheet& sheet, ShaderPropertySheet& out)
{
    // Agrees with the fills, which place a chunk's first instance at element 0 whatever its number
    // in the draw.
    out.SetFloat(BaseInstanceIDName(), kShaderPropFlagNone, 0.0f);
    for (int32_t kind = kShaderPropFloat; kind <= kShaderPropMatrix; ++kind)
        for (int32_t at = sheet.GetKindBegin(static_cast<ShaderPropertyKind>(kind)); at < sheet.GetKindEnd(static_cast<ShaderPropertyKind>(kind));
             ++at)
        {
            const FastPropertyName name = sheet.GetName(at);
            // The filter applies to numeric properties only; textures and buffers below are copied
            // without asking the layout.
            if (IsUninstancedProperty(layout, name))
                out.SetArray(name, static_cast<ShaderPropertyKind>(kind), sheet.GetData() + sheet.GetDataOffset(at),
                             std::max(sheet.GetArraySize(at), 1));
        }
    for (int32_t at = sheet.GetKindBegin(kShaderPropTexture); at < sheet.GetKindEnd(kShaderPropTexture); ++at)
        out.SetTextureRecord(TexturePropertyNames(sheet.GetName(at)), sheet.GetTextureRecordAtOffset(sheet.GetDataOffset(at)));
    for (int32_t at = sheet.GetKindBegin(kShaderPropBuffer); at < sheet.GetKindEnd(kShaderPropBuffer); ++at)
        out.SetBuffer(sheet.GetName(at), *sheet.GetValueAtOffset<int32_t>(sheet.GetDataOffset(at)), kShaderPropFlagNone);
}

// Chunks whose fills are scheduled ahead of the one uploaded (see
// DrawInstancedNodes).
constexpr uint32_t kChunksFilledAhead = 4;

// One chunk's fill, run as a job: its instances copied from the sheet's
// arrays into the memory reserved for it, from element 0. It borrows the
// layout, the custom data and the material sheet, which DrawMeshInstanced
// keeps until every fill is done.
struct SheetChunkFill
{
    const InstancingLayout* layout;
    const InstancingCustomData* custom;
    const ShaderPropertySheet* material;
    // This and the next three point at the chunk's own slice of DrawMeshInstanced's arrays, one
    // element per instancing buffer. writable holds the same addresses as blocks, typed as bytes.
    uint8_t** writable;
    void** blocks;
    uint64_t* sizes;
    uint64_t* bindings;
    uint32_t first;
    uint32_t count;
    // Instances the bound range has room for, which can exceed count when the binding size is
    // rounded up.
    uint32_t reserved;
    JobFence fence;
};

void FillSheetChunkJob(void* userData)
{
    const SheetChunkFill& fill = *static_cast<const SheetChunkFill*>(userData);
    const InstancingLayout& layout = *fill.layout;
    FillInstancedPropertiesFromSheet(layout.GetProperties().data(), layout.GetProperties().size(), layout.GetContiguousGroupBits(),
                                     fill.writable, fill.first, fill.count, *fill.material, *fill.custom);
}

// Sizes and bindings of the chunk, its memory reserved and its fill
// scheduled.
void ScheduleSheetChunk(GfxDevice& device, SheetChunkFill& fill)
{
    const InstancingLayout& layout = *fill.layout;
    const size_t bufferCount = layout.GetConstantBuffers().size();
    const uint32_t mode = GetInstancingMode().mode;
    // Starting value for a layout without buffers. Otherwise GetChunkBindingSize overwrites it
    // through its reference parameter, with the same result for each buffer, as it depends only on
    // count, mode and the layout's maximum.
    fill.reserved = fill.count;
    for (size_t b = 0; b < bufferCount; ++b)
    {
        fill.sizes[b] = layout.GetChunkDataSize(b, fill.count);
        const uint64_t binding = layout.GetChunkBindingSize(b, fill.count, mode, fill.reserved);
        // The range bound later must lie inside the reserved memory, so the size grows to the
        // binding. A chunk with 960 bytes of data and a binding of 2,048 reserves 2,048.
        if (layout.UsesConstantBuffers())
            fill.sizes[b] = std::max(fill.sizes[b], binding);
        // Same packing as the layout's keys: size in the upper 32 bits, the buffer's name ID in
        // the lower 32.
        fill.bindings[b] = (fill.sizes[b] << 32) | (layout.GetConstantBuffers()[b] & 0xFFFFFFFFu);
    }
    device.AllocConstantBufferMemory(fill.blocks, fill.sizes, static_cast<int>(bufferCount));
    // The addresses exist only after the allocation, and the job reads writable, so both steps
    // have to come before scheduling.
    for (size_t b = 0; b < bufferCount; ++b)
        fill.writable[b] = static_cast<uint8_t*>(fill.blocks[b]);
    // The job receives the address of this element, which must neither move nor be freed until its
    // fence is synced.
    ScheduleJob(fill.fence, &FillSheetChunkJob, &fill);
}
} // namespace

uint32_t DrawMeshInstanced(GfxDevice& device, const InstancingLayout& layout, const InstancingCustomData& custom,
                           const ShaderPropertySheet& materialSheet, const ConstantBufferHandle* buffers,
                           const InstancedMeshDrawCallbacks& callbacks)
{
    const int32_t maxInstances = layout.GetMaxInstanceCount();
    device.SetInvertedWinding(false);
    // The order matters: a layout without room for an instance returns before prepare is called,
    // while a sheet without matrices is noticed only after it.
    if (maxInstances < 1 || callbacks.prepare == nullptr || !callbacks.prepare(callbacks.userData))
        return 0;
    const ShaderPropertySheet* sheet = custom.instanceSheet;
    const int32_t matrices = sheet != nullptr ? sheet->FindPropertyIndex(ObjectToWorldArrayName(), kShaderPropMatrix) : -1;
    // A matrix stored with an array size of 0 still counts as one instance. A null sheet gives 0,
    // so the return below also guarantees that sheet can be dereferenced afterwards.
    const uint32_t instanceCount = matrices >= 0 ? static_cast<uint32_t>(std::max(sheet->GetArraySize(matrices), 1)) : 0;
    if (instanceCount == 0)
        return 0;

    ShaderPropertySheet values(kMemTempAlloc);
    FillUninstancedValues(layout, *sheet, values);
    device.ApplyShaderProperties(&values);

    // Per chunk: its memory, sizes, bindings and fill; the fills of the
    // next chunks run while one is drawn.
    const size_t bufferCount = layout.GetConstantBuffers().size();
    const uint32_t perChunk = static_cast<uint32_t>(maxInstances);
    // Rounds up: 1,000 instances at 400 per chunk give (1,000 + 399) / 400 = 3 chunks, starting at
    // 0, 400 and 800 and holding 400, 400 and 200.
    const uint32_t chunkCount = (instanceCount + perChunk - 1) / perChunk;
    dynamic_array<void*> blocks(chunkCount * bufferCount, kMemTempAlloc);
    dynamic_array<uint8_t*> writable(chunkCount * bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> sizes(chunkCount * bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> bindings(chunkCount * bufferCount, kMemTempAlloc);
    // Never grows once a fill is scheduled: the jobs hold its elements.
    dynamic_array<SheetChunkFill> fills(chunkCount, kMemTempAlloc);
    for (uint32_t c = 0; c < chunkCount; ++c)
    {
        // The arrays are laid out chunk by chunk; with three buffers, chunk 2 owns elements 6 to
        // 8.
        const size_t at = static_cast<size_t>(c) * bufferCount;
        SheetChunkFill& fill = fills[c];
        fill.layout = &layout;
        fill.custom = &custom;
        fill.material = &materialSheet;
        fill.writable = writable.data() + at;
        fill.blocks = blocks.data() + at;
        fill.sizes = sizes.data() + at;
        fill.bindings = bindings.data() + at;
        fill.first = c * perChunk;
        fill.count = std::min(perChunk, instanceCount - c * perChunk);
    }
    uint32_t scheduled = 0;
    for (uint32_t c = 0; c < chunkCount; ++c)
    {
        // The first pass schedules chunks 0 to 4, and later passes add one while chunks remain.
        // Chunk c is scheduled by the time its blocks and sizes are read below.
        for (; scheduled < chunkCount && scheduled <= c + kChunksFilledAhead; ++scheduled)
            ScheduleSheetChunk(device, fills[scheduled]);
        SheetChunkFill& fill = fills[c];
        // The device waits for the fill before it reads the memory; the
        // fill's own fence is kept for the wait below.
        JobFence filled = fill.fence;
        device.UpdateConstantBuffers(filled, static_cast<int>(bufferCount), fill.blocks, buffers, fill.sizes);
        if (layout.UsesConstantBuffers())
            device.SetConstantBuffers(buffers, fill.bindings, static_cast<int>(bufferCount), fill.reserved);
        if (callbacks.draw != nullptr)
            callbacks.draw(callbacks.userData, fill.count);
    }
    // The programs' own buffers and arrays again.
    if (layout.UsesConstantBuffers())
        device.SetConstantBuffers(buffers, layout.GetConstantBuffers().data(), static_cast<int>(bufferCount), 0);
    // Nothing the fills read may go before they end.
    for (uint32_t c = 0; c < scheduled; ++c)
        SyncFence(fills[c].fence);
    return instanceCount;
}

bool FillInstancingDefaults(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& defaults,
                            const ConstantBufferHandle* buffers)
{
    if (!layout.UsesConstantBuffers() || layout.GetMaxInstanceCount() < 1)
        return false;
    const size_t bufferCount = layout.GetConstantBuffers().size();
    const uint32_t instances = static_cast<uint32_t>(layout.GetMaxInstanceCount());
    dynamic_array<void*> blocks(bufferCount, kMemTempAlloc);
    dynamic_array<uint8_t*> writable(bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> reserved(bufferCount, kMemTempAlloc);
    dynamic_array<uint64_t> sizes(bufferCount, kMemTempAlloc);
    for (size_t b = 0; b < bufferCount; ++b)
    {
        // The programs' own buffers keep their size; the memory covers the
        // instances the fill writes as well.
        sizes[b] = layout.GetConstantBuffers()[b] >> 32;
        reserved[b] = std::max(sizes[b], layout.GetChunkDataSize(b, instances));
    }
    device.AllocConstantBufferMemory(blocks.data(), reserved.data(), static_cast<int>(bufferCount));
    for (size_t b = 0; b < bufferCount; ++b)
        writable[b] = static_cast<uint8_t*>(blocks[b]);
    // Without a sheet or supplied data, ordinary members take the material's value or the constant
    // fallback, and float world matrices become zeros.
    const InstancingCustomData none;
    FillInstancedPropertiesFromSheet(layout.GetProperties().data(), layout.GetProperties().size(), layout.GetContiguousGroupBits(), writable.data(),
                                     0, instances, defaults, none);
    // The fill above ran on this thread, so the fence is left without a job to wait for.
    JobFence done;
    device.UpdateConstantBuffers(done, static_cast<int>(bufferCount), blocks.data(), buffers, sizes.data());
    return true;
}
