#include "Runtime/Shaders/ComputeShader.h"

#include <limits>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"

const char kComputeBufferCopyCountOffsetMessage[] = "dstOffsetBytes must be a multiple of 4";

namespace
{
bool HasCounter(uint32_t typeBits)
{
    return (typeBits & (kComputeBufferAppend | kComputeBufferCounter)) != 0;
}

// A compute geometry job's block, copied in by whichever thread completes
// the job: the render thread talks to the back end.
void CopyComputeJobData(ComputeBuffer* buffer, const void* data, uint32_t size)
{
    if (buffer == nullptr || !HasGfxDevice())
        return;
    GfxDevice* device = IsRenderThread() && GetBackendGfxDevice() != nullptr ? GetBackendGfxDevice() : &GetGfxDevice();
    buffer->SetData(*device, data, size, 0);
}
} // namespace

uint32_t ComputeBufferUsageFlags(uint32_t typeBits)
{
    uint32_t usage = typeBits & kComputeBufferIndirectArguments;
    if ((typeBits & kComputeBufferRaw) != 0)
        usage |= 0x20;
    if ((typeBits & kComputeBufferAppend) != 0)
        usage |= 0x40;
    if ((typeBits & kComputeBufferCounter) != 0)
        usage |= 0x80;
    if ((typeBits & (kComputeBufferRaw | kComputeBufferIndirectArguments)) == 0)
        usage |= 0x10;
    return usage;
}

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t typeBits)
    : m_Count(count), m_Stride(stride), m_BufferID(), m_TypeBits(typeBits)
{
    if ((GetGraphicsCaps().shaderCaps & kShaderCapsComputeShaders) == 0 || !HasGfxDevice())
        return;
    // A size past 64 bits would wrap to a small buffer that the elements overrun.
    if (stride != 0 && count > std::numeric_limits<uint64_t>::max() / stride)
    {
        ErrorString("ComputeBuffer is too large: element count times stride exceeds 64 bits");
        return;
    }
    if (!m_BufferID.IsValid())
        if (GfxDevice* backend = GetBackendGfxDevice())
            m_BufferID = backend->NextComputeBufferID();
    GfxBufferDesc desc;
    desc.size = count * stride;
    desc.usage = ComputeBufferUsageFlags(typeBits);
    desc.stride = static_cast<uint32_t>(stride);
    desc.computeBufferID = m_BufferID;
    GfxDevice& device = GetGfxDevice();
    m_Buffer = device.CreateBuffer(desc);
    if (m_Buffer != nullptr)
        device.UpdateBuffer(m_Buffer, nullptr, 0);
}

ComputeBuffer::~ComputeBuffer()
{
    ReleaseBuffer();
    if (m_BufferID.IsValid())
        if (GfxDevice* backend = GetBackendGfxDevice())
            backend->FreeComputeBufferID(m_BufferID);
    m_BufferID = ComputeBufferID();
}

void ComputeBuffer::ReleaseBuffer()
{
    if (m_Buffer != nullptr && HasGfxDevice())
        GetGfxDevice().DeleteBuffer(m_Buffer);
    m_Buffer = nullptr;
}

void ComputeBuffer::SetData(GfxDevice& device, const void* bytes, uint64_t byteCount, uint64_t byteOffset)
{
    if (bytes == nullptr || byteCount == 0 || !HasDeviceBuffer())
        return;
    device.SetComputeBufferData(m_Buffer, bytes, byteCount, byteOffset);
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (!HasDeviceBuffer() || !HasCounter(m_TypeBits) || !HasGfxDevice())
        return;
    GetGfxDevice().SetComputeBufferCounterValue(m_Buffer, value);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    if (source == nullptr || destination == nullptr || !source->HasDeviceBuffer() || !destination->HasDeviceBuffer() || !HasGfxDevice())
        return;
    if (destinationOffset % 4 != 0)
        WarningString(kComputeBufferCopyCountOffsetMessage);
    if (HasCounter(source->m_TypeBits))
        GetGfxDevice().CopyComputeBufferCount(source->m_Buffer, destination->m_Buffer, destinationOffset);
}

void InstallComputeBufferDeviceServices()
{
    GetGfxDeviceServices().setComputeBufferData = &CopyComputeJobData;
}
