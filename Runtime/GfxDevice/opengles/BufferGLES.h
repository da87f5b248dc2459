#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class BufferGLES;

// What a compute buffer needs of the device: its compute-buffer map by id and
// its table of shared append-counter slots. The device installs it; without
// one (the null default) nothing is recorded.
class GLComputeBufferRegistry
{
public:
    virtual ~GLComputeBufferRegistry() = default;
    virtual void SetComputeBuffer(ComputeBufferID /*id*/, BufferGLES* /*buffer*/) {}
    virtual void RemoveComputeBuffer(ComputeBufferID /*id*/) {}
    // Empties the slot when it still holds the buffer.
    virtual void ReleaseCounterSlot(int /*slot*/, BufferGLES* /*buffer*/) {}
};
VELTO_SEAM(GLComputeBufferRegistry, GetGLComputeBufferRegistry, "")

// The GPU state of a compute buffer (label 25).
struct GLComputeBufferRecord
{
    uint32_t lastWriteStamp = 0;
    int32_t counterBindingPoint = -1;
    uint32_t counterOffset = 0;
    int32_t sharedCounterSlot = -1;
    uint32_t counterWriteStamp = 0;
    TextureID textureBufferTexture; // 0 when none
};

// The engine's vertex, index and compute buffers on GL: a pooled main data
// buffer, and a 4-byte counter buffer for append kinds. Kind bits (low word of
// the description's target): 0x1 vertex, 0x2 index, 0x1F0 compute kinds,
// 0x40 and above with an append counter; the usage field is the usage mode.
class BufferGLES : public GfxBuffer
{
public:
    static constexpr uint32_t kComputeKinds = 0x1F0;

    explicit BufferGLES(const GfxBufferDesc& desc);
    ~BufferGLES() override;

    // The usage class of a description (vertex, index and compute kinds by
    // their usage mode).
    static int UsageClassFor(const GfxBufferDesc& desc);

    void EnsureDataBuffer(int slot, uint64_t size, int usageClass);
    // Makes the data buffers ready and uploads the whole buffer when given data.
    void Update(const void* data);

    DataBufferGLES* GetDataBuffer() const { return m_DataBuffers[0]; }
    DataBufferGLES* GetCounterBuffer() const { return m_DataBuffers[1]; }
    int GetUsageClass() const { return m_UsageClass; }
    GLComputeBufferRecord* GetComputeRecord() const { return m_Compute; }
    dynamic_array<uint8_t>& GetShadow() { return m_Shadow; }
    bool mapped = false;
    // The range the open write covers (size 0: no write open).
    uint64_t writeOffset = 0;
    uint64_t writeSize = 0;

private:
    DataBufferGLES* m_DataBuffers[2] = {nullptr, nullptr};
    int m_UsageClass = 0;
    GLComputeBufferRecord* m_Compute = nullptr;
    dynamic_array<uint8_t> m_Shadow{kMemDynamicArray};
};
