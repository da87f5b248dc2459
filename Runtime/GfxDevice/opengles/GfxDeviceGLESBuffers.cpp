#include <cinttypes>
#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// The device's buffer operations: vertex, index and compute buffers over
// BufferGLES with the upload statistics, the write policy of
// BeginBufferWrite/EndBufferWrite, and the keyed constant buffers.

namespace
{
// Map access of a dynamic buffer's range: write, invalidate the range, flush
// explicitly, unsynchronised.
constexpr GLbitfield kMapDynamicRangeAccess = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
// Write, flush explicitly, unsynchronised (stream buffers and usage 4).
constexpr GLbitfield kMapUnsynchronizedAccess = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
static_assert(kMapDynamicRangeAccess == 0x36 && kMapUnsynchronizedAccess == 0x32);

constexpr uint32_t kBufferUsageStatic = 0;
constexpr uint32_t kBufferUsageDynamic = 1;
constexpr uint32_t kBufferUsageStream = 2;
constexpr uint32_t kBufferUsageMapNoRespecify = 4;

DataBufferGLES& MainDataBufferOf(BufferGLES& buffer)
{
    if (buffer.GetDataBuffer() == nullptr)
        buffer.EnsureDataBuffer(0, buffer.GetBufferSize(), buffer.GetUsageClass());
    return *buffer.GetDataBuffer();
}
} // namespace

void GfxDeviceGLES::CountBufferUpload(uint32_t kinds, uint64_t bytes)
{
    GfxFrameStats& stats = m_Stats;
    if ((kinds & kGfxBufferTargetVertex) != 0)
    {
        ++stats.uploadCount0;
        stats.uploadBytes0 += static_cast<int64_t>(bytes);
    }
    if ((kinds & kGfxBufferTargetIndex) != 0)
    {
        ++stats.uploadCount1;
        stats.uploadBytes1 += static_cast<int64_t>(bytes);
    }
}

GfxBuffer* GfxDeviceGLES::CreateBuffer(const GfxBufferDesc& desc)
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemGfxDevice, sizeof(BufferGLES), alignof(BufferGLES));
    return new (memory) BufferGLES(desc);
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    if (!buffer->IsInList())
        GetLiveBuffers().push_back(*buffer);
    static_cast<BufferGLES*>(buffer)->Update(data);
    if (data != nullptr)
        CountBufferUpload(buffer->GetDesc().target, buffer->GetBufferSize());
}

void GfxDeviceGLES::UploadBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    if (buffer == nullptr || data == nullptr)
        return;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    const uint64_t size = gles.GetBufferSize();
    DataBufferGLES& dataBuffer = MainDataBufferOf(gles);
    dataBuffer.EnsureStorage(size);
    dataBuffer.Upload(0, size, data);
    CountBufferUpload(gles.GetDesc().target, size);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, uint64_t offset, uint64_t size)
{
    if (buffer == nullptr)
        return nullptr;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    const uint64_t bufferSize = gles.GetBufferSize();
    // An open range must lie inside the buffer: "up to the end" from an
    // offset past it would wrap, and the storage would grow past the buffer.
    if (offset >= bufferSize || (size != 0 && size > bufferSize - offset))
    {
        ErrorString(Format("BeginBufferWrite: the range at offset %" PRIu64 " of %" PRIu64 " bytes lies outside the buffer of %" PRIu64
                           " bytes; nothing is opened",
                           offset, size, bufferSize)
                        .c_str());
        return nullptr;
    }
    if (size == 0)
        size = bufferSize - offset;

    if (m_Api.GetCaps().gles.hasMapBufferRange)
    {
        DataBufferGLES& dataBuffer = MainDataBufferOf(gles);
        void* mapped = nullptr;
        switch (gles.GetDesc().usage)
        {
        case kBufferUsageDynamic:
            // The storage covers the whole buffer from the first write on:
            // growing it range by range would re-specify it on every
            // appended chunk and drop the bytes written before.
            dataBuffer.EnsureStorage(bufferSize);
            mapped = dataBuffer.Map(offset, size, kMapDynamicRangeAccess);
            break;
        case kBufferUsageMapNoRespecify: mapped = dataBuffer.Map(offset, size, kMapUnsynchronizedAccess); break;
        case kBufferUsageStream:
            if (offset == 0)
                dataBuffer.Allocate(dataBuffer.size, nullptr);
            mapped = dataBuffer.Map(offset, size, kMapUnsynchronizedAccess);
            break;
        default: return nullptr;
        }
        if (mapped == nullptr)
            return nullptr;
        gles.mapped = true;
        gles.writeOffset = offset;
        gles.writeSize = size;
        return mapped;
    }

    dynamic_array<uint8_t>& shadow = gles.GetShadow();
    if (shadow.size() < bufferSize)
        shadow.resize_uninitialized(static_cast<size_t>(bufferSize));
    gles.writeOffset = offset;
    gles.writeSize = size;
    return shadow.data() + offset;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, uint64_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    BufferGLES& gles = *static_cast<BufferGLES*>(buffer);
    if (bytesWritten > gles.writeSize)
    {
        ErrorString(Format("EndBufferWrite: %" PRIu64 " bytes written but only %" PRIu64 " were opened at offset %" PRIu64 "; the rest is ignored",
                           bytesWritten, gles.writeSize, gles.writeOffset)
                        .c_str());
        bytesWritten = gles.writeSize;
    }
    if (gles.mapped)
    {
        DataBufferGLES& dataBuffer = MainDataBufferOf(gles);
        dataBuffer.FlushAndUnmap(0, bytesWritten);
        gles.mapped = false;
    }
    else
    {
        if (bytesWritten > 0)
        {
            DataBufferGLES& dataBuffer = MainDataBufferOf(gles);
            // As when mapping: the whole buffer, so that earlier uploads stay.
            dataBuffer.EnsureStorage(gles.GetBufferSize());
            dataBuffer.Upload(gles.writeOffset, bytesWritten, gles.GetShadow().data() + gles.writeOffset);
        }
        if (gles.GetDesc().usage == kBufferUsageStatic)
            gles.GetShadow().clear_dealloc();
    }
    gles.writeSize = 0;
    CountBufferUpload(gles.GetDesc().target, bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    BufferGLES* gles = static_cast<BufferGLES*>(buffer);
    ForgetTransformFeedbackSkinning(buffer);
    // The texture a compute buffer was wrapped in for sampling is this
    // device's.
    if (GLComputeBufferRecord* record = gles->GetComputeRecord(); record != nullptr && record->textureBufferTexture.m_ID != 0)
    {
        DeleteTexture(record->textureBufferTexture);
        FreeTextureID(record->textureBufferTexture);
        record->textureBufferTexture = TextureID();
    }
    // A buffer still mapped would go back to the pool mapped.
    if (gles->mapped && gles->GetDataBuffer() != nullptr)
    {
        gles->GetDataBuffer()->Unmap();
        gles->mapped = false;
    }
    if (buffer->IsInList())
        buffer->RemoveFromList();
    gles->~BufferGLES();
    VELTO_FREE(kMemGfxDevice, gles);
}

void* GfxDeviceGLES::GetNativeBufferPointer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    const DataBufferGLES* dataBuffer = static_cast<BufferGLES*>(buffer)->GetDataBuffer();
    return dataBuffer != nullptr ? reinterpret_cast<void*>(static_cast<uintptr_t>(dataBuffer->name)) : nullptr;
}

int GfxDeviceGLES::CreateConstantBuffer(uint32_t id, const void* data, uint32_t size)
{
    return m_ConstantBuffers.FindOrCreate(GLConstantBufferList::MakeKey(id, size), data, size);
}

void GfxDeviceGLES::UpdateConstantBuffer(ConstantBufferHandle buffer, const void* data, uint64_t size)
{
    CheckOrReturn(size <= UINT32_MAX, "UpdateConstantBuffer: a constant buffer cannot hold more than 4 GB");
    CreateConstantBuffer(ConstantBufferIDOf(buffer), data, static_cast<uint32_t>(size));
}

void GfxDeviceGLES::RebindConstantBuffers(const uint64_t* oldKeys, const uint64_t* newKeys, int count, uint32_t state)
{
    for (int i = 0; i < count; ++i)
    {
        // The point is held by the old key's buffer, or by another buffer of
        // that name a rebinding gave it to (an instancing chunk's, whose
        // point goes back this way).
        int source = m_ConstantBuffers.FindIndex(oldKeys[i]);
        if (source < 0 || m_ConstantBuffers.GetRecord(source).bindingPoint < 0)
            source = m_ConstantBuffers.FindBound(static_cast<uint32_t>(oldKeys[i]));
        if (oldKeys[i] == newKeys[i] && source < 0)
            continue;
        const int target = m_ConstantBuffers.FindOrCreate(newKeys[i], nullptr, static_cast<uint32_t>(newKeys[i] >> 32));
        if (source < 0 || source == target)
            continue;
        const int point = m_ConstantBuffers.GetRecord(source).bindingPoint;
        m_ConstantBuffers.SetBindingPoint(source, -1);
        m_ConstantBuffers.SetBindingPoint(target, point);
    }
    // The instance count the draws that follow carry: their programs'
    // per-instance arrays are of that size.
    m_InstanceArraySize = static_cast<int>(state);
}

void GfxDeviceGLES::SetConstantBuffers(const ConstantBufferHandle* buffers, const uint64_t* bindings, int count, uint32_t instanceCount)
{
    if (count <= 0 || buffers == nullptr || bindings == nullptr)
    {
        m_InstanceArraySize = static_cast<int>(instanceCount);
        return;
    }
    dynamic_array<uint64_t> oldKeys(kMemTempAlloc);
    oldKeys.resize_uninitialized(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // A handle carrying a key names that buffer; a bare name id names
        // the buffer of the new key's size.
        const uint64_t handle = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(buffers[i]));
        oldKeys[i] = (handle >> 32) != 0 ? handle : GLConstantBufferList::MakeKey(static_cast<uint32_t>(handle), static_cast<uint32_t>(bindings[i] >> 32));
    }
    RebindConstantBuffers(oldKeys.data(), bindings, count, instanceCount);
}
