/*
 * Hands out small vertex buffers that stand in for missing channels and grows them on demand.
 * CreateCommonResources makes a one-element buffer for each kind; GetDefaultVertexStream returns
 * that buffer or replaces it with a larger one, and both fill new buffers through
 * CreateDefaultVertexStream. The device owns the buffers in m_DefaultVertexStreams until
 * ReleaseCommonResources deletes them. A returned pointer therefore goes stale when a later call
 * for the same kind needs more room.
 */
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/ScopedAllocation.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// Default vertex streams: one element of default values repeated, for the
// channels a mesh lacks. Kind 0 is 16 bytes an element, kind 1 a normal of
// (0, 0, -1) and a tangent of (1, 0, 0, -1).

static constexpr uint32_t kDefaultStreamStrides[kGfxDefaultStreamCount] = {16, 28};
static constexpr uint8_t kDefaultStream0Element[16] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
// Seven floats make up the 28-byte stride of kind 1. The fill loop copies stride bytes, so element
// and stride must change together.
static constexpr float kDefaultStream1Element[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
// Element data below this size is built on the stack.
static constexpr size_t kDefaultStreamStackBytes = 2000;

static GfxBuffer* CreateDefaultVertexStream(GfxDevice& device, int kind, uint32_t elementCount)
{
    const uint32_t stride = kDefaultStreamStrides[kind];
    const size_t bytes = size_t(stride) * elementCount;
    GfxBufferDesc desc;
    desc.size = bytes;
    desc.target = kGfxBufferTargetVertex;
    desc.stride = stride;
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer == nullptr)
        return nullptr;

    alignas(16) uint8_t stackData[kDefaultStreamStackBytes];
    ScopedAllocation heapData;
    uint8_t* data = stackData;
    // GetDefaultVertexStream asks for powers of two, so 64 elements still fit the stack for both
    // kinds (1024 and 1792 bytes) while 128 go to the heap (2048 and 3584).
    if (bytes >= kDefaultStreamStackBytes)
    {
        heapData.pointer = VELTO_MALLOC(kMemTempAlloc, bytes);
        heapData.label = kMemTempAlloc;
        data = static_cast<uint8_t*>(heapData.pointer);
    }
    const void* element = kind == kGfxDefaultStreamColor ? static_cast<const void*>(kDefaultStream0Element) : kDefaultStream1Element;
    for (uint32_t i = 0; i < elementCount; ++i)
        std::memcpy(data + size_t(i) * stride, element, stride);
    device.UpdateBuffer(buffer, data, 0);
    return buffer;
}

GfxBuffer* GfxDevice::GetDefaultVertexStream(int kind, uint32_t vertexCount, uint32_t& outStride)
{
    outStride = 0;
    if (kind != kGfxDefaultStreamColor && kind != kGfxDefaultStreamNormalTangent)
    {
        ErrorString(Format("GetDefaultVertexStream: no default stream of kind %d", kind).c_str());
        return nullptr;
    }
    GfxBuffer*& stream = m_DefaultVertexStreams[kind];
    // With this bit set the existing buffer serves whatever the vertex count, and outStride stays
    // 0 so that fetching does not advance past the first element.
    if ((GetGraphicsCaps().bufferCaps & 1) != 0)
        return stream;

    const uint32_t stride = kDefaultStreamStrides[kind];
    const uint64_t needed = vertexCount > 0 ? vertexCount : 1;
    if (stream != nullptr && stream->GetBufferSize() >= needed * stride)
    {
        outStride = stride;
        return stream;
    }

    // Rounding up to a power of two spares slowly rising counts a new buffer each time: 1000
    // vertices give 1024 elements. The counter is 64-bit because counts above 2^31 round up to
    // 2^32.
    uint64_t elementCount = 1;
    while (elementCount < needed)
        elementCount <<= 1;
    // Tested before the old stream is deleted, so a refused request leaves it usable. The largest
    // element count that passes is 2^27 for both strides.
    if (elementCount * stride > 0xFFFFFFFFull)
    {
        ErrorString(Format("GetDefaultVertexStream: a stream for %u vertices would pass 4 GB", vertexCount).c_str());
        return nullptr;
    }
    if (stream != nullptr)
        DeleteBuffer(stream);
    stream = CreateDefaultVertexStream(*this, kind, static_cast<uint32_t>(elementCount));
    outStride = stride;
    return stream;
}

void GfxDevice::CreateCommonResources()
{
    for (int kind = 0; kind < kGfxDefaultStreamCount; ++kind)
    {
        if (m_DefaultVertexStreams[kind] == nullptr)
            m_DefaultVertexStreams[kind] = CreateDefaultVertexStream(*this, kind, 1);
    }
}

void GfxDevice::ReleaseCommonResources()
{
    FreeImmediateModeState();
    GfxBuffer** buffers[] = {&m_DefaultVertexStreams[0], &m_DefaultVertexStreams[1], &m_QuadIndexBuffer16, &m_QuadIndexBuffer32};
    // The pointers are nulled because the creation code takes a non-null pointer for a live
    // buffer.
    for (GfxBuffer** buffer : buffers)
    {
        if (*buffer != nullptr)
            DeleteBuffer(*buffer);
        *buffer = nullptr;
    }
    m_QuadIndexBuffer32Capacity = 0;
}
