#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Host/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/Metal/MetalScratchBuffer.h"

// The Metal form of a vertex, index or compute buffer. Its bytes live in a
// slice of a Metal buffer taken from the buffer's own ring (a
// MetalScratchBuffer): a dynamic or compute buffer (multi-buffered) moves to
// a new slice when the CPU writes while the GPU may still read the old one,
// carrying the old contents over, so writes never wait; a static one keeps
// its one slice and is written in place. Compute buffers start with a 4-byte
// counter header that CPU data accesses skip.
//
// Ranges given to BeginBufferWrite and the compute data operations must lie
// inside the buffer: a range outside it is refused with an error naming the
// buffer's size and the range, and nothing is written or read.
class BufferMetal : public GfxBuffer
{
public:
    static constexpr uint32_t kComputeTargets = 0x1F0;
    static constexpr uint32_t kCounterTargets = 0xC0;

    BufferMetal(const GfxBufferDesc& desc, mtl::Device* device, bool ownsStorage = true);
    ~BufferMetal() override;

    // UpdateBuffer's work: new storage, filled from data when given.
    void InitStorage(const void* data);
    // The CPU address of the first byte to write (size 0: to the end), or
    // null when the range lies outside the buffer.
    uint8_t* BeginBufferWrite(uint64_t offset, uint64_t size);
    void EndBufferWrite(uint64_t bytesWritten);
    // Rewrites the whole buffer from data (nothing without data or ring).
    void UploadBuffer(const void* data);

    bool SetComputeData(const void* data, uint64_t size, uint64_t offset);
    // Copies up to size bytes from offset, fewer at the slice's end; answers
    // the bytes copied.
    uint64_t GetComputeData(void* destination, uint64_t size, uint64_t offset);
    void SetCounterValue(uint32_t value);
    uint32_t GetCounterValue() const;

    void SetName(const char* name);
    // The Metal buffer, stamping the slice as used this frame.
    mtl::Buffer* GetNativeBuffer();

    const MetalBufferStorage& Storage() const { return m_Storage; }
    MetalBufferStorage& Storage() { return m_Storage; }
    bool IsMultiBuffered() const { return m_MultiBuffered; }
    bool OwnsStorage() const { return m_OwnsStorage; }
    // Whether storage was initialised (a ring or a Metal buffer).
    bool HasStorage() const { return m_Ring != nullptr || m_Storage.buffer; }
    bool IsComputeBuffer() const { return (m_Desc.target & kComputeTargets) != 0; }
    uint32_t CounterHeaderSize() const { return m_CounterHeader; }
    const std::string& Name() const { return m_Name; }

    // Held command buffers of GPU writes: the CPU waits for them before it
    // reads or writes the compute data.
    void SetLastGpuWrite(mtl::CommandBuffer* commandBuffer);
    void SetLastCounterUse(mtl::CommandBuffer* commandBuffer);
    mtl::CommandBuffer* LastGpuWrite() const { return m_LastGpuWrite.get(); }
    mtl::CommandBuffer* LastCounterUse() const { return m_LastCounterUse.get(); }
    bool IsGpuWritePending() const { return m_GpuWritePending; }
    void ClearGpuWritePending() { m_GpuWritePending = false; }
    // A pooled geometry buffer: takes over a slice of a scratch buffer, its
    // size becoming the slice's.
    void AliasStorage(const MetalBufferStorage& storage);
    // Marks the current slice used by the current frame.
    void StampSlice();

private:
    void ReleaseStorage();
    // The bytes a CPU write may cover: the ring's slice size (or the slice's
    // size without ring).
    uint64_t WritableSize() const;
    bool RangeInside(const char* operation, uint64_t offset, uint64_t size, uint64_t limit) const;
    void WaitFor(mtl::Ref<mtl::CommandBuffer>& commandBuffer);

    mtl::Device* m_Device;
    MetalBufferStorage m_Storage;
    std::unique_ptr<MetalScratchBuffer> m_Ring;
    uint32_t m_RingSize = 0;
    int64_t m_WriteOffset = -1;
    int64_t m_WriteSize = -1;
    std::string m_Name;
    bool m_MultiBuffered = false;
    bool m_OwnsStorage;
    uint32_t m_CounterHeader = 0;
    mtl::Ref<mtl::CommandBuffer> m_LastGpuWrite;
    mtl::Ref<mtl::CommandBuffer> m_LastCounterUse;
    bool m_GpuWritePending = false;
    bool m_HasCounter = false;
};
