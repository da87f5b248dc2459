/*
 * Gives the CPU a writable address into Metal buffer storage while keeping multi-buffered writes
 * off slices the GPU may still be reading. InitStorage sets up the ring; after that a write runs
 * BeginBufferWrite, a copy to the returned address, then EndBufferWrite, which stamps the slice
 * with the current frame. The next BeginBufferWrite compares that stamp, also set when the native
 * buffer is handed out, with the completed frame to choose between writing in place and moving to
 * a new slice. SetComputeData, GetComputeData and SetCounterValue first wait on held command
 * buffers.
 */
#include "Runtime/GfxDevice/Metal/BufferMetal.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

BufferMetal::BufferMetal(const GfxBufferDesc& desc, mtl::Device* device, bool ownsStorage)
    : GfxBuffer(desc), m_Device(device), m_OwnsStorage(ownsStorage)
{
}

BufferMetal::~BufferMetal()
{
    ReleaseStorage();
}

void BufferMetal::ReleaseStorage()
{
    m_Storage = MetalBufferStorage();
    m_WriteOffset = m_WriteSize = -1;
    m_LastGpuWrite.reset();
    m_LastCounterUse.reset();
    m_CounterHeader = 0;
    m_Ring.reset();
    m_RingSize = 0;
}

void BufferMetal::StampSlice()
{
    m_Storage.frameStamp = static_cast<int32_t>(GetMetalCurrentFrameNumber());
}

void BufferMetal::InitStorage(const void* data)
{
    ReleaseStorage();
    uint64_t size = m_Desc.size;
    if (size == 0 && m_OwnsStorage)
    {
        PrintConsole("Metal: buffer with 0 size was requested\n");
        // Only the allocation grows to 1 byte; m_Desc.size stays 0, so copies sized by it move
        // nothing.
        size = 1;
    }
    const bool compute = IsComputeBuffer();
    m_HasCounter = (m_Desc.target & kCounterTargets) != 0;
    m_MultiBuffered = m_OwnsStorage && (compute || (m_Desc.usage != 0 && m_Desc.usage != 4));
    if (compute)
    {
        m_CounterHeader = 4;
        // The header enlarges the allocation but not m_Desc.size: a 64-byte compute buffer takes a
        // 68-byte slice with its data at byte 4.
        size += 4;
    }
    if (m_OwnsStorage)
    {
        const int32_t kind = compute ? 4 : m_Desc.usage == 4 ? 6 : 1;
        MetalScratchContext context;
        context.device = m_Device;
        m_RingSize = static_cast<uint32_t>(size);
        m_Ring = std::make_unique<MetalScratchBuffer>(context, kind, m_RingSize, m_MultiBuffered ? 16 : 1,
                                                      m_MultiBuffered ? 4 : 1);
        // A multi-buffered buffer with data to load usually skips this: BeginBufferWrite below
        // finds no Metal buffer and allocates the slice itself, so taking one here could use up
        // two.
        if (!data || !m_MultiBuffered || m_Desc.usage == 4)
            m_Ring->Allocate(m_RingSize, &m_Storage, 1);
    }
    if (m_OwnsStorage && data)
    {
        uint8_t* target = BeginBufferWrite(0, 0);
        if (target)
        {
            if (compute)
                std::memset(target, 0, 4);
            std::memcpy(target + m_CounterHeader, data, m_Desc.size);
            StampSlice();
        }
        m_WriteOffset = m_WriteSize = -1;
    }
    if (compute)
        SetName(Format("Compute_%d", static_cast<int>(m_Desc.computeBufferID.m_ID)).c_str());
}

uint64_t BufferMetal::WritableSize() const
{
    return m_OwnsStorage ? m_RingSize : m_Storage.size;
}

bool BufferMetal::RangeInside(const char* operation, uint64_t offset, uint64_t size, uint64_t limit) const
{
    // Comparing with limit - offset avoids a wrap in offset + size. For limit 100, offset 60 and
    // size 50, 50 exceeds the 40 bytes left and the range is refused.
    if (offset <= limit && size <= limit - offset)
        return true;
    ErrorString(Format("Metal: %s of %" PRIu64 " bytes at offset %" PRIu64 " lies outside the buffer of %" PRIu64
                       " bytes; nothing was written",
                       operation, size, offset, limit)
                    .c_str());
    return false;
}

uint8_t* BufferMetal::BeginBufferWrite(uint64_t offset, uint64_t size)
{
    const uint64_t limit = WritableSize();
    // Must come before the subtraction below, which would wrap for an offset past the end.
    if (offset > limit)
    {
        RangeInside("BeginBufferWrite", offset, size, limit);
        return nullptr;
    }
    if (size == 0)
        size = limit - offset;
    if (!RangeInside("BeginBufferWrite", offset, size, limit))
        return nullptr;
    // Having no buffer yet counts as busy, so a first write allocates. The comparison is
    // inclusive: with completed frame 7, a slice stamped 7 is left for a new one, while a slice
    // stamped 6 is written in place.
    const bool gpuMayRead =
        !m_Storage.buffer || static_cast<uint32_t>(m_Storage.frameStamp) >= GetMetalCompletedFrameNumber();
    if (m_MultiBuffered && m_OwnsStorage && m_Ring && gpuMayRead)
    {
        // Allocate overwrites m_Storage, so the old slice is kept aside to copy from. Its contents
        // are carried over because the caller may rewrite only part of the range.
        const MetalBufferStorage old = m_Storage;
        m_Ring->Update();
        m_Ring->Allocate(m_RingSize, &m_Storage, 1);
        if (old.buffer && m_Storage.contents && old.contents)
            std::memcpy(m_Storage.contents + m_Storage.offset, old.contents + old.offset,
                        std::min(old.size, m_Storage.size));
        if (m_Storage.buffer && !m_Name.empty())
            m_Storage.buffer->setLabel(m_Name);
    }
    if (!m_Storage.contents)
        return nullptr;
    m_WriteOffset = static_cast<int64_t>(offset);
    m_WriteSize = static_cast<int64_t>(size);
    return m_Storage.contents + m_Storage.offset + offset;
}

void BufferMetal::EndBufferWrite(uint64_t)
{
    StampSlice();
    m_WriteOffset = m_WriteSize = -1;
}

void BufferMetal::UploadBuffer(const void* data)
{
    if (!data || !m_Ring)
        return;
    uint8_t* target = BeginBufferWrite(m_CounterHeader, m_Desc.size);
    if (target)
        std::memcpy(target, data, m_Desc.size);
    EndBufferWrite(m_Desc.size);
}

// The reference is dropped whether or not a wait took place, so a second call returns at once.
void BufferMetal::WaitFor(mtl::Ref<mtl::CommandBuffer>& commandBuffer)
{
    if (!commandBuffer)
        return;
    // Work not yet committed is the device's to submit (its encoding
    // context); what is committed is waited for here.
    if (commandBuffer->status() >= mtl::CommandBufferStatus::Committed &&
        commandBuffer->status() <= mtl::CommandBufferStatus::Scheduled)
        commandBuffer->waitUntilCompleted();
    m_GpuWritePending = false;
    commandBuffer.reset();
}

bool BufferMetal::SetComputeData(const void* data, uint64_t size, uint64_t offset)
{
    // Here offset counts from the data, so the limit is m_Desc.size; the header is added only for
    // BeginBufferWrite, which counts from the slice's start.
    if (!RangeInside("SetComputeBufferData", offset, size, m_Desc.size))
        return false;
    WaitFor(m_LastGpuWrite);
    WaitFor(m_LastCounterUse);
    uint8_t* target = BeginBufferWrite(m_CounterHeader + offset, size);
    if (!target)
        return false;
    std::memcpy(target, data, size);
    EndBufferWrite(size);
    return true;
}

uint64_t BufferMetal::GetComputeData(void* destination, uint64_t size, uint64_t offset)
{
    // The slice's size includes the header. A size of 68 gives an end of 64, so asking for 32
    // bytes at offset 48 returns 16.
    const uint64_t end = m_Storage.size > m_CounterHeader ? m_Storage.size - m_CounterHeader : 0;
    if (offset > end)
    {
        RangeInside("GetComputeBufferData", offset, size, end);
        return 0;
    }
    WaitFor(m_LastGpuWrite);
    if (!m_Storage.contents)
        return 0;
    const uint64_t count = std::min(size, end - offset);
    std::memcpy(destination, m_Storage.contents + m_Storage.offset + m_CounterHeader + offset, count);
    return count;
}

void BufferMetal::SetCounterValue(uint32_t value)
{
    if (!m_HasCounter)
        return;
    // The write may move the buffer to a new slice, carrying the contents
    // over: a GPU write still under way must have landed first.
    WaitFor(m_LastGpuWrite);
    WaitFor(m_LastCounterUse);
    uint8_t* target = BeginBufferWrite(0, 4);
    if (!target)
        return;
    std::memcpy(target, &value, 4);
    EndBufferWrite(4);
}

// Reads the header as it stands at the call, without waiting on a command buffer; with no header
// or no CPU-visible contents the answer is 0.
uint32_t BufferMetal::GetCounterValue() const
{
    uint32_t value = 0;
    if (m_CounterHeader && m_Storage.contents)
        std::memcpy(&value, m_Storage.contents + m_Storage.offset, 4);
    return value;
}

void BufferMetal::SetName(const char* name)
{
    if (name)
        m_Name = name;
    if (m_Storage.buffer && !m_Name.empty())
        m_Storage.buffer->setLabel(m_Name);
}

// Ask again for each use rather than keeping the pointer: a later CPU write may move a
// multi-buffered buffer to another slice, and this stamp is what tells it to.
mtl::Buffer* BufferMetal::GetNativeBuffer()
{
    StampSlice();
    return m_Storage.buffer.get();
}

void BufferMetal::SetLastGpuWrite(mtl::CommandBuffer* commandBuffer)
{
    m_LastGpuWrite = mtl::Ref<mtl::CommandBuffer>::Retain(commandBuffer);
    m_GpuWritePending = true;
}

void BufferMetal::SetLastCounterUse(mtl::CommandBuffer* commandBuffer)
{
    m_LastCounterUse = mtl::Ref<mtl::CommandBuffer>::Retain(commandBuffer);
}

void BufferMetal::AliasStorage(const MetalBufferStorage& storage)
{
    m_Storage = storage;
    m_Desc.size = storage.size;
}
