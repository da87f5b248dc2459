/*
 * Reads GPU textures and compute buffers back to CPU memory without stalling the caller, using one
 * record per readback that holds a GL buffer, a fence and a copy of the request. A request records
 * the GL commands and marks the record in flight; later update calls test the fence, fill the
 * destination and publish the outcome. Both halves share the record's status, which is stored
 * last, so whoever sees a final status finds the work behind it finished. Creation comes first,
 * deletion last, and a record can be requested again in between. All but creation may issue GL
 * calls and so need the device's context current.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

// The OpenGL ES device's asynchronous readback: each layer of the region is
// read from a framebuffer over the texture into one pixel-pack buffer, a
// fence follows, and an update that finds the fence passed converts the
// buffer's RGBA bytes (or floats, for float textures) into the destination.
// A compute buffer's byte range is copied into a buffer of its own the same
// way and arrives as it is.

namespace
{
// Any status other than this one makes an update return at once; failure has its own value in the
// base class.
constexpr int32_t kStatusInFlight = 1;
constexpr int32_t kStatusArrived = 0;

class AsyncReadbackDataGLES final : public GfxAsyncReadbackData
{
public:
    GLuint buffer = 0;
    GLsync fence = nullptr;
    // Keeps the caller's destination pointer until the update that fills it, so that memory must
    // stay valid while the readback is in flight.
    AsyncReadbackRequestDesc desc;
    bool floats = false;
    // Selects the raw copy of a compute buffer's range in the update; when false, the pixel path
    // runs and floats gives its pixel size.
    bool bytes = false;
};

// The release store pairs with the acquire in LoadStatus: a thread that reads the arrived status
// also sees the destination bytes written before it.
void StoreStatus(GfxAsyncReadbackData& data, int32_t status)
{
    __atomic_store_n(&data.status, status, __ATOMIC_RELEASE);
}

int32_t LoadStatus(const GfxAsyncReadbackData& data)
{
    return __atomic_load_n(&data.status, __ATOMIC_ACQUIRE);
}

// Zeroing both handles makes a second call harmless, which matters because a finished readback has
// already released them when its record is deleted or requested again.
void ReleaseGLObjects(GLApi& api, AsyncReadbackDataGLES& data)
{
    if (data.fence != nullptr)
        api.glDeleteSync(data.fence);
    if (data.buffer != 0)
        api.glDeleteBuffers(1, &data.buffer);
    data.fence = nullptr;
    data.buffer = 0;
}

// Four channels of 4-byte floats make 16 bytes, four of single bytes make 4. The request sizes the
// buffer with this and the update walks it with the same value, so the two must agree.
size_t ReadPixelBytes(bool floats)
{
    return floats ? 16 : 4;
}
} // namespace

GfxAsyncReadbackData* GfxDeviceGLES::CreateAsyncReadbackData()
{
    void* memory = AllocateMemory(sizeof(AsyncReadbackDataGLES), 8, m_MemLabel, kAllocateOptionNone, __FILE__, __LINE__);
    return new (memory) AsyncReadbackDataGLES();
}

// Undoes CreateAsyncReadbackData under the same memory label. A readback still in flight is
// dropped: its destination is not written.
void GfxDeviceGLES::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (data == nullptr)
        return;
    ReleaseGLObjects(m_Api, static_cast<AsyncReadbackDataGLES&>(*data));
    std::destroy_at(data);
    FreeMemory(data, m_MemLabel);
}

void GfxDeviceGLES::RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequestDesc* request)
{
    if (data == nullptr || request == nullptr)
        return;
    AsyncReadbackDataGLES& record = static_cast<AsyncReadbackDataGLES&>(*data);
    // Reusing a record abandons its earlier readback, whose buffer and fence would otherwise leak
    // when the fields are overwritten.
    ReleaseGLObjects(m_Api, record);
    // Failure is the starting state, so each early return below, and those in
    // RequestBufferReadback, leaves the record failed without further work.
    StoreStatus(record, GfxAsyncReadbackData::kStatusFailed);
    const AsyncReadbackRequestDesc desc = *request;
    if (desc.kind == kAsyncReadbackBuffer)
    {
        RequestBufferReadback(record, desc);
        return;
    }
    if (desc.kind > kAsyncReadbackCubeArray)
        return;
    const TextureRecordGLES* texture = GetTextureRecord(TextureID(desc.sourceID));
    if (texture == nullptr || texture->glName == 0)
        return;
    // A cube map counts its six faces as layers; other targets use the record's depth.
    const uint32_t layers = texture->target == GL_TEXTURE_CUBE_MAP ? 6u : texture->depth;
    if (!ValidateAsyncReadbackDesc(desc, texture->width, texture->height, layers, texture->mipCount))
        return;
    const bool floats = (GetGraphicsFormatFlags(static_cast<GraphicsFormat>(texture->format)) & kFormatFlagFloat) != 0;
    // A 64 by 32 region of bytes takes 4 * 64 * 32 = 8192 bytes a layer, and three layers 24576.
    // The size_t factor comes first, so the products are not computed in 32 bits.
    const size_t layerBytes = ReadPixelBytes(floats) * desc.width * desc.height;
    const size_t totalBytes = layerBytes * desc.depth;
    if (totalBytes == 0)
        return;

    GLuint framebuffer = 0;
    m_Api.glGenFramebuffers(1, &framebuffer);
    // The caller's read framebuffer is remembered here and bound again after the loop, so that the
    // temporary one leaves no trace in the device's state.
    const GLContextObject previousRead = m_Api.GetBoundFramebuffer(1);
    m_Api.BindFramebuffer(1, GLContextObject{framebuffer, m_Api.GetContextHandle()});
    m_Api.glGenBuffers(1, &record.buffer);
    m_Api.glBindBuffer(GL_PIXEL_PACK_BUFFER, record.buffer);
    m_Api.glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(totalBytes), nullptr, GL_STREAM_READ);
    bool complete = true;
    for (uint32_t layer = 0; layer < desc.depth && complete; ++layer)
    {
        // For a cube map the slice is a face: z = 2 with layer 1 gives 3, the negative Y face, as
        // GL numbers the faces consecutively from positive X.
        const GLint slice = static_cast<GLint>(desc.z + layer);
        if (texture->target == GL_TEXTURE_2D)
            m_Api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->glName,
                                         static_cast<GLint>(desc.mip));
        else if (texture->target == GL_TEXTURE_CUBE_MAP)
            m_Api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + slice, texture->glName,
                                         static_cast<GLint>(desc.mip));
        else
            m_Api.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture->glName, static_cast<GLint>(desc.mip),
                                            slice);
        complete = m_Api.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // With a pixel-pack buffer bound, the last argument is a byte offset into it and not an
        // address, so layer 2 of 8192-byte layers lands at 16384.
        if (complete)
            m_Api.glReadPixels(static_cast<GLint>(desc.x), static_cast<GLint>(desc.y), static_cast<GLsizei>(desc.width),
                               static_cast<GLsizei>(desc.height), GL_RGBA, floats ? GL_FLOAT : GL_UNSIGNED_BYTE,
                               reinterpret_cast<void*>(static_cast<uintptr_t>(layerBytes * layer)));
    }
    // Left bound, the pack buffer would turn the pointer of any later glReadPixels into an offset.
    m_Api.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    m_Api.BindFramebuffer(1, previousRead);
    m_Api.glDeleteFramebuffers(1, &framebuffer);
    if (!complete)
    {
        ErrorString("AsyncGPUReadback - the texture cannot be read on this device");
        ReleaseGLObjects(m_Api, record);
        return;
    }
    // Issued after the last read, so its signal means every layer is in the buffer.
    record.fence = m_Api.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    record.desc = desc;
    record.floats = floats;
    record.bytes = false;
    StoreStatus(record, kStatusInFlight);
}

// Here x is a byte offset and width a byte count. The caller has already released the old objects
// and set the failed status.
void GfxDeviceGLES::RequestBufferReadback(GfxAsyncReadbackData& data, const AsyncReadbackRequestDesc& desc)
{
    AsyncReadbackDataGLES& record = static_cast<AsyncReadbackDataGLES&>(data);
    BufferGLES* source = FindComputeBuffer(ComputeBufferID(desc.sourceID));
    const DataBufferGLES* storage = source != nullptr ? source->GetDataBuffer() : nullptr;
    if (storage == nullptr || storage->name == 0 || desc.width == 0)
        return;
    const uint64_t size = storage->size;
    // The buffer is checked as a texture of one row, one layer and one mip. Its size is clamped
    // because the width parameter is 32 bits; a plain cast would wrap a 5 GB buffer to 1 GB.
    if (!ValidateAsyncReadbackDesc(desc, static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX)), 1, 1, 1))
        return;
    m_Api.glGenBuffers(1, &record.buffer);
    m_Api.glBindBuffer(GL_COPY_WRITE_BUFFER, record.buffer);
    m_Api.glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(desc.width), nullptr, GL_STREAM_READ);
    m_Api.glBindBuffer(GL_COPY_READ_BUFFER, storage->name);
    // With x = 256 and width = 64, bytes 256 to 319 land at 0 to 63, which is why the update maps
    // from offset 0.
    m_Api.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(desc.x), 0,
                              static_cast<GLsizeiptr>(desc.width));
    m_Api.glBindBuffer(GL_COPY_READ_BUFFER, 0);
    m_Api.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    record.fence = m_Api.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    record.desc = desc;
    record.floats = false;
    record.bytes = true;
    StoreStatus(record, kStatusInFlight);
}

void GfxDeviceGLES::UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait)
{
    if (data == nullptr || LoadStatus(*data) != kStatusInFlight)
        return;
    AsyncReadbackDataGLES& record = static_cast<AsyncReadbackDataGLES&>(*data);
    if (record.fence == nullptr)
        return;
    // The timeout is in nanoseconds: 60 seconds when waiting, and 0 to poll without blocking.
    const GLuint64 timeout = wait ? GLuint64(1000000000) * 60 : 0;
    // The flush bit submits the fence if it is still queued; without it a wait could run out on
    // commands the GPU never received.
    const GLenum result = m_Api.glClientWaitSync(record.fence, GL_SYNC_FLUSH_COMMANDS_BIT, timeout);
    // An expired timeout leaves the record in flight for a later update to try again; only a
    // failed wait ends it.
    if (result != GL_ALREADY_SIGNALED && result != GL_CONDITION_SATISFIED)
    {
        if (result == GL_WAIT_FAILED)
        {
            ReleaseGLObjects(m_Api, record);
            StoreStatus(record, GfxAsyncReadbackData::kStatusFailed);
        }
        return;
    }
    const AsyncReadbackRequestDesc& desc = record.desc;
    if (record.bytes)
    {
        m_Api.glBindBuffer(GL_COPY_READ_BUFFER, record.buffer);
        const void* mapped = m_Api.glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(desc.width), GL_MAP_READ_BIT);
        if (mapped != nullptr)
        {
            std::memcpy(desc.destination, mapped, desc.width);
            m_Api.glUnmapBuffer(GL_COPY_READ_BUFFER);
        }
        m_Api.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        ReleaseGLObjects(m_Api, record);
        // The pointer is no longer valid after unmapping and serves here only to tell whether the
        // map succeeded.
        StoreStatus(record, mapped != nullptr ? kStatusArrived : GfxAsyncReadbackData::kStatusFailed);
        return;
    }
    const size_t readRow = ReadPixelBytes(record.floats) * desc.width;
    const size_t layerBytes = readRow * desc.height;
    m_Api.glBindBuffer(GL_PIXEL_PACK_BUFFER, record.buffer);
    const void* mapped = m_Api.glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(layerBytes * desc.depth), GL_MAP_READ_BIT);
    int32_t status = GfxAsyncReadbackData::kStatusFailed;
    if (mapped != nullptr)
    {
        const TextureFormat readFormat = record.floats ? kTexFormatRGBAFloat : kTexFormatRGBA32;
        const TextureFormat destinationFormat = GetTextureFormatOfGraphicsFormat(static_cast<GraphicsFormat>(desc.graphicsFormat));
        const size_t destinationRow = GetTextureRowBytes(static_cast<int>(desc.width), destinationFormat);
        const uint8_t* source = static_cast<const uint8_t*>(mapped);
        uint8_t* destination = static_cast<uint8_t*>(desc.destination);
        for (uint32_t layer = 0; layer < desc.depth; ++layer)
        {
            const ImageView from(static_cast<int>(desc.width), static_cast<int>(desc.height), static_cast<int>(readRow), readFormat,
                                 const_cast<uint8_t*>(source + layer * layerBytes));
            // Destination layers follow each other without gaps, so the caller's memory must hold
            // depth * height * destinationRow bytes.
            const ImageView to(static_cast<int>(desc.width), static_cast<int>(desc.height), static_cast<int>(destinationRow),
                               destinationFormat, destination + layer * desc.height * destinationRow);
            // Equal format and row size mean identical layout, so a layer is copied whole;
            // otherwise the blit converts the pixels.
            if (readFormat == destinationFormat && readRow == destinationRow)
                std::memcpy(to.pixels, from.pixels, layerBytes);
            else
                ImageView::BlitFrom(to, from, 0);
        }
        m_Api.glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        status = kStatusArrived;
    }
    m_Api.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    ReleaseGLObjects(m_Api, record);
    // Stored after the destination is filled and the GL objects are gone, since another thread may
    // act on the status immediately.
    StoreStatus(record, status);
}
