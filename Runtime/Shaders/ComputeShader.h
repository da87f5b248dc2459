#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxBuffer;
class GfxDevice;

// Type bits of a compute buffer. A buffer of kComputeBufferAppend or
// kComputeBufferCounter carries a hidden counter.
enum ComputeBufferType : uint32_t
{
    kComputeBufferRaw = 1u << 0,
    kComputeBufferAppend = 1u << 1,
    kComputeBufferCounter = 1u << 2,
    kComputeBufferIndirectArguments = 1u << 8,
};

// The shader capability bit of a device that runs compute shaders
// (GraphicsCaps::shaderCaps).
constexpr uint32_t kShaderCapsComputeShaders = 0x4000;

// A GPU buffer compute kernels and procedural draws read and write: `count`
// elements of `stride` bytes. It is made with its device buffer when the
// device runs compute shaders (an id from the back-end device, then the
// buffer on the device the main thread talks to) and keeps it until it is
// destroyed; without compute shaders it has no device buffer and its
// operations do nothing.
//
// Threads: one thread at a time; the id counter is the device's, atomic.
class ComputeBuffer
{
public:
    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t typeBits);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // byteCount bytes at byteOffset, through the given device; nothing
    // without bytes, without a count or without a device buffer with an id.
    void SetData(GfxDevice& device, const void* bytes, uint64_t byteCount, uint64_t byteOffset);
    // The hidden counter of an append or counter buffer; nothing otherwise.
    void SetCounterValue(uint32_t value);
    // The source's hidden counter into the destination at the byte offset
    // (warned about when it is not a multiple of 4, then copied as given);
    // nothing unless both have device buffers with ids and the source has a
    // counter.
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    ComputeBufferID GetBufferID() const { return m_BufferID; }
    uint32_t GetTypeBits() const { return m_TypeBits; }
    GfxBuffer* GetBuffer() const { return m_Buffer; }

private:
    void ReleaseBuffer();
    bool HasDeviceBuffer() const { return m_Buffer != nullptr && m_BufferID.IsValid(); }

    uint64_t m_Count;
    uint64_t m_Stride;
    ComputeBufferID m_BufferID;
    uint32_t m_TypeBits;
    GfxBuffer* m_Buffer = nullptr;
};

// The device usage flags of a buffer of these type bits: bit 8 kept, 0x20
// for raw, 0x40 for append, 0x80 for counter buffers, 0x10 unless raw or
// indirect arguments.
uint32_t ComputeBufferUsageFlags(uint32_t typeBits);

extern const char kComputeBufferCopyCountOffsetMessage[];

// Fills the device's copy of what a compute geometry job wrote into its
// buffer (GfxDeviceServices::setComputeBufferData).
void InstallComputeBufferDeviceServices();
