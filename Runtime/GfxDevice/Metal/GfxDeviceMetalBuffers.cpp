/*
 * Creates, fills, copies and deletes the Metal device's buffers, and keeps the bookkeeping the
 * rest of the device relies on. A buffer starts as a bare object; UpdateBuffer gives it storage,
 * enters it in m_ComputeBuffers if it is a compute buffer and links it into the live list, and
 * DeleteBuffer undoes both registrations. Uploads pass through CountUpload into the frame's
 * statistics. GPU copies note the command buffer that writes the destination, and the compute data
 * calls run SubmitHeldWrites first so that the CPU does not touch a buffer whose commands are
 * still being recorded.
 */
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kVertexTarget = 1u << 0;
constexpr uint32_t kIndexTarget = 1u << 1;

BufferMetal* AsMetal(GfxBuffer* buffer)
{
    // An unchecked downcast: buffers handed to this device must have been created by it.
    return static_cast<BufferMetal*>(buffer);
}
} // namespace

// Keeps references to the scratch buffer and to the geometry buffer, so both must outlive this
// object.
MetalDynamicVBOScratchMemory::MetalDynamicVBOScratchMemory(MetalScratchBuffer& scratch, BufferMetal& buffer, uint32_t size)
    : m_Scratch(scratch), m_Buffer(buffer), m_Size(size)
{
}

// Each call takes a fresh slice of m_Size bytes and points the buffer at it. Anything that read
// the buffer's storage location earlier has to read it again.
void MetalDynamicVBOScratchMemory::Prepare()
{
    m_Storage = MetalBufferStorage();
    m_Scratch.Allocate(m_Size, &m_Storage, 64);
    m_Buffer.AliasStorage(m_Storage);
}

void GfxDeviceMetal::CountUpload(const GfxBuffer& buffer, uint64_t bytes)
{
    GfxFrameStats& draw = m_Stats;
    const uint32_t target = buffer.GetDesc().target;
    // The two bits are tested separately, so a buffer with both targets counts in both pairs of
    // statistics.
    if ((target & kVertexTarget) != 0)
    {
        ++draw.uploadCount0;
        draw.uploadBytes0 += static_cast<int64_t>(bytes);
    }
    if ((target & kIndexTarget) != 0)
    {
        ++draw.uploadCount1;
        draw.uploadBytes1 += static_cast<int64_t>(bytes);
    }
}

// Only the object is made here. Storage, compute registration and the live list wait for
// UpdateBuffer, which BeginBufferWrite calls itself when a buffer that owns its storage has none
// yet.
GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(BufferMetal), 8);
    return new (memory) BufferMetal(desc, m_Device.get(), true);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    BufferMetal& metal = *AsMetal(buffer);
    // A buffer that doesn't own its storage has it aliased from elsewhere, so a call without data
    // has nothing to allocate or fill.
    if (data == nullptr && !metal.OwnsStorage())
        return;
    const bool wasCompute = metal.IsComputeBuffer() && metal.Storage().buffer;
    // The entry is taken out before the storage changes and put back after InitStorage, so the map
    // does not list the buffer in between. On the first call there is no storage and nothing to
    // erase.
    if (wasCompute)
        m_ComputeBuffers.erase(metal.GetDesc().computeBufferID.m_ID);
    metal.InitStorage(data);
    if (metal.IsComputeBuffer())
        m_ComputeBuffers[metal.GetDesc().computeBufferID.m_ID] = &metal;
    // Without data the call only sets up storage, which is not an upload and is left out of the
    // statistics.
    if (data != nullptr)
        CountUpload(metal, metal.GetBufferSize());
    // Repeated updates reach this line, and the check keeps the buffer from being linked twice.
    if (!metal.IsInList())
        GetLiveBuffers().push_back(metal);
}

// Makes a buffer without storage of its own and a scratch object that supplies it. The caller
// receives the scratch object through outScratch and can call Prepare on it for another slice.
GfxBuffer* GfxDeviceMetal::CreateGeometryBuffer(GeometryScratch** outScratch, uint32_t size, uint32_t kind, uint32_t)
{
    if (outScratch != nullptr)
        *outScratch = nullptr;
    GfxBufferDesc desc;
    // The size is passed to the scratch object instead, and the buffer takes its storage from the
    // slice.
    desc.size = 0;
    desc.target = kind;
    desc.usage = 1;
    desc.secondHint = 1;
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(BufferMetal), 8);
    BufferMetal* buffer = new (memory) BufferMetal(desc, m_Device.get(), false);
    buffer->InitStorage(nullptr);
    void* scratchMemory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(MetalDynamicVBOScratchMemory), alignof(MetalDynamicVBOScratchMemory));
    MetalDynamicVBOScratchMemory* scratch = new (scratchMemory) MetalDynamicVBOScratchMemory(*m_GeneralScratch, *buffer, size);
    // The buffer aliases the scratch object's slice, which holds the size
    // asked for until the next Prepare.
    scratch->Prepare();
    if (outScratch != nullptr)
        *outScratch = scratch;
    else
    {
        // With no one to hand the scratch object to, it is destroyed at once; the buffer keeps the
        // slice that Prepare has just given it.
        scratch->~MetalDynamicVBOScratchMemory();
        VELTO_FREE(kMemGfxDevice, scratchMemory);
    }
    GetLiveBuffers().push_back(*buffer);
    return buffer;
}

void GfxDeviceMetal::UploadBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    AsMetal(buffer)->UploadBuffer(data);
    CountUpload(*buffer, buffer->GetBufferSize());
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    if (buffer == nullptr)
        return nullptr;
    // A buffer written before it was given contents (the skinned vertices'
    // buffer is only created) gets its storage first, as UpdateBuffer
    // without data gives it (docs/decisions/runtime-gfxdevice-metal.md#a-metal-buffer-written-before-its).
    BufferMetal& metal = *AsMetal(buffer);
    if (metal.OwnsStorage() && !metal.HasStorage())
        UpdateBuffer(buffer, nullptr, 0);
    return metal.BeginBufferWrite(offset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    AsMetal(buffer)->EndBufferWrite(bytesWritten);
    // Counts the bytes the caller reports as written, where UploadBuffer counts the whole buffer.
    CountUpload(*buffer, bytesWritten);
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    BufferMetal* metal = AsMetal(buffer);
    auto found = m_ComputeBuffers.find(metal->GetDesc().computeBufferID.m_ID);
    // The ID alone is not enough: another buffer may be registered under the same one, and its
    // entry must survive this deletion.
    if (found != m_ComputeBuffers.end() && found->second == metal)
        m_ComputeBuffers.erase(found);
    if (metal->IsInList())
        metal->RemoveFromList();
    // The memory came from the allocator through placement new, so the destructor is called by
    // hand and the block freed under the same label. Unlinking comes first, while the list node is
    // still alive.
    metal->~BufferMetal();
    VELTO_FREE(kMemGfxDevice, metal);
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsInfo& channels)
{
    return m_VertexDeclarations.GetVertexDecl(channels);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer != nullptr)
        AsMetal(buffer)->SetName(name);
}

void* GfxDeviceMetal::GetNativeBufferPointer(GfxBuffer* buffer)
{
    return buffer != nullptr ? AsMetal(buffer)->GetNativeBuffer() : nullptr;
}

// Returns null for an ID that was never registered or whose buffer was deleted; callers must
// check.
BufferMetal* GfxDeviceMetal::FindComputeBuffer(ComputeBufferID id) const
{
    auto found = m_ComputeBuffers.find(id.m_ID);
    return found != m_ComputeBuffers.end() ? found->second : nullptr;
}

// Gets commands that use the buffer out of the recording state before the CPU touches it. The
// flags choose which uses matter: GPU writes, counter uses or both.
void GfxDeviceMetal::SubmitHeldWrites(BufferMetal& buffer, bool gpuWrite, bool counterUse)
{
    // Both pointers are read before the first pass. If they name the same command buffer, the
    // first pass submits it and the second finds it already committed and skips it.
    for (mtl::CommandBuffer* held : {gpuWrite ? buffer.LastGpuWrite() : nullptr, counterUse ? buffer.LastCounterUse() : nullptr})
    {
        if (held == nullptr || held->status() >= mtl::CommandBufferStatus::Committed)
            continue;
        // The write is still being recorded: hand it to the GPU first.
        EndRenderEncoding(true);
        // Cleared so that the block after the loop doesn't submit and wait a second time for the
        // same write.
        buffer.ClearGpuWritePending();
        m_Context.Submit(MetalEncodingContext::kWaitNone);
        m_Context.EnsureCommandBuffer();
    }
    if (gpuWrite && buffer.IsGpuWritePending())
    {
        EndRenderEncoding(true);
        // Here the write is only known to be pending, so the device waits for completion before
        // clearing the flag.
        m_Context.Submit(MetalEncodingContext::kWaitCompleted);
        m_Context.EnsureCommandBuffer();
        buffer.ClearGpuWritePending();
    }
}

void GfxDeviceMetal::SetComputeBufferData(GfxBuffer* buffer, const void* data, uint64_t size, uint64_t offset)
{
    if (buffer == nullptr || data == nullptr)
        return;
    SubmitHeldWrites(*AsMetal(buffer), true, true);
    AsMetal(buffer)->SetComputeData(data, size, offset);
}

void GfxDeviceMetal::GetComputeBufferData(GfxBuffer* buffer, void* destination, uint64_t size, uint64_t offset)
{
    if (buffer == nullptr || destination == nullptr)
        return;
    // Reading leaves the counter alone, so only GPU writes matter here; the two setters also pass
    // counterUse.
    SubmitHeldWrites(*AsMetal(buffer), true, false);
    AsMetal(buffer)->GetComputeData(destination, size, offset);
}

void GfxDeviceMetal::SetComputeBufferCounterValue(GfxBuffer* buffer, uint32_t value)
{
    if (buffer == nullptr)
        return;
    BufferMetal& metal = *AsMetal(buffer);
    if ((metal.GetDesc().target & BufferMetal::kCounterTargets) == 0)
        return;
    SubmitHeldWrites(metal, true, true);
    metal.SetCounterValue(value);
}

void GfxDeviceMetal::SetGpuWrite(BufferMetal& destination)
{
    // SubmitHeldWrites later looks at this command buffer to tell whether the write has been
    // handed to the GPU.
    destination.SetLastGpuWrite(m_Context.MainCommandBuffer());
}

void GfxDeviceMetal::CopyComputeBufferCount(GfxBuffer* source, GfxBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr)
        return;
    BufferMetal& from = *AsMetal(source);
    BufferMetal& to = *AsMetal(destination);
    if (!from.Storage().buffer || !to.Storage().buffer)
        return;
    // The offset counts from the data after the counter header. With a 16-byte header and an
    // offset of 8, the count goes to bytes 24 to 27, so the storage needs at least 28. Widening
    // first keeps the sum from wrapping at 32 bits.
    const uint64_t target = static_cast<uint64_t>(to.CounterHeaderSize()) + destinationOffset;
    if (target + 4 > to.Storage().size)
    {
        ErrorString("Metal: CopyComputeBufferCount of 4 bytes lies outside the destination buffer; nothing was copied");
        return;
    }
    EndRenderEncoding(true);
    mtl::BlitCommandEncoder* blit = m_Context.GetBlitEncoder();
    if (blit == nullptr)
        return;
    // The source offset adds no header size, because the counter sits at the very start of the
    // slice.
    blit->copyFromBuffer(from.Storage().buffer.get(), from.Storage().offset, to.Storage().buffer.get(), to.Storage().offset + target, 4);
    blit->endEncoding();
    SetGpuWrite(to);
}

void GfxDeviceMetal::CopyBuffer(GfxBuffer* source, GfxBuffer* destination)
{
    if (source == nullptr || destination == nullptr)
        return;
    BufferMetal& from = *AsMetal(source);
    BufferMetal& to = *AsMetal(destination);
    if (!from.Storage().buffer || !to.Storage().buffer)
        return;
    const uint64_t size = from.GetBufferSize();
    // The comparison keeps the unsigned subtraction from wrapping when the storage is no larger
    // than its header. A storage of 1040 with a 16-byte header has room for 1024.
    const uint64_t room = to.Storage().size > to.CounterHeaderSize() ? to.Storage().size - to.CounterHeaderSize() : 0;
    if (size > room)
    {
        ErrorString("Metal: CopyBuffer source is larger than the destination buffer; nothing was copied");
        return;
    }
    // The pass is ended as every pass is, its deferred store actions set.
    EndRenderEncoding(true);
    mtl::BlitCommandEncoder* blit = m_Context.GetBlitEncoder();
    if (blit == nullptr)
        return;
    // Both sides skip their counter headers, so only data is copied and the destination keeps its
    // own counter.
    blit->copyFromBuffer(from.Storage().buffer.get(), from.Storage().offset + from.CounterHeaderSize(), to.Storage().buffer.get(),
                         to.Storage().offset + to.CounterHeaderSize(), size);
    blit->endEncoding();
    SetGpuWrite(to);
}
