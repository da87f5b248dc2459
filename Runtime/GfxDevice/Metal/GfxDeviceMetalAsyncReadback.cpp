// The Metal device's asynchronous readback: copies ride in the frame's
// command buffer, results arrive through its completion handler.

#include <cstring>
#include <memory>
#include <new>
#include <sched.h>

#include "Runtime/GfxDevice/AsyncReadbackDesc.h"
#include "Runtime/GfxDevice/FrameTimingManager.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalPixelFormats.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

namespace
{
constexpr int32_t kStatusInFlight = 1;
constexpr int32_t kStatusArrived = 0;

// Adds no members of its own, so a record stays the size of the base class and fits a pool block.
class AsyncReadbackDataMetal : public GfxAsyncReadbackData
{
};
static_assert(sizeof(AsyncReadbackDataMetal) <= 16, "readback records are 16-byte pool blocks");

// The status is written by the completion handler on the GPU's thread and
// polled on the device's.
void StoreStatus(GfxAsyncReadbackData& data, int32_t status)
{
    // Pairs with the acquire load below: once a poller sees kStatusArrived, the bytes the handler
    // wrote to the destination before this store are visible to it too.
    __atomic_store_n(&data.status, status, __ATOMIC_RELEASE);
}

int32_t LoadStatus(const GfxAsyncReadbackData& data)
{
    return __atomic_load_n(&data.status, __ATOMIC_ACQUIRE);
}
} // namespace

GfxAsyncReadbackData* GfxDeviceMetal::CreateAsyncReadbackData()
{
    // The record is built in place inside a pool block, so an allocation that yields null gives
    // the caller null instead of running the constructor.
    void* block = AsyncDataPool().Allocate(sizeof(AsyncReadbackDataMetal));
    return block != nullptr ? new (block) AsyncReadbackDataMetal() : nullptr;
}

// The completion handler keeps the raw record pointer, so a record must not be deleted while its
// request is still in flight.
void GfxDeviceMetal::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    if (data == nullptr)
        return;
    std::destroy_at(data);
    AsyncDataPool().Deallocate(data);
}

// Without wait there is nothing to do, because the handler itself publishes the result. With wait
// it yields until the status leaves kStatusInFlight, which needs no further work from this thread
// since RequestAsyncReadback has already submitted the command buffer.
void GfxDeviceMetal::UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait)
{
    if (data == nullptr || !wait)
        return;
    while (LoadStatus(*data) == kStatusInFlight)
        sched_yield();
}

void GfxDeviceMetal::RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequestDesc* request)
{
    if (data == nullptr || request == nullptr)
        return;
    // Metal allows one open encoder per command buffer, so the render pass has to end before the
    // blit encoder is opened.
    EndRenderEncoding(false);
    // The handlers capture this copy by value, so the request may go away after the call. The
    // memory behind desc.destination may not: it is written when the GPU finishes.
    const AsyncReadbackRequestDesc desc = *request;
    if (desc.kind == kAsyncReadbackBuffer)
    {
        BufferMetal* buffer = FindComputeBuffer(ComputeBufferID(desc.sourceID));
        if (buffer == nullptr || !buffer->Storage().buffer)
            return;
        buffer->StampSlice();
        // The buffer's own bytes, after the counter header as every CPU
        // access of the data: a ring buffer's storage holds other slices
        // past them.
        const uint32_t length = static_cast<uint32_t>(buffer->GetDesc().size);
        // A buffer is checked as a single row of bytes, x being the byte offset and width the byte
        // count. With a size of 256, x = 64 and width = 32 ask for bytes 64 to 95.
        if (!ValidateAsyncReadbackDesc(desc, length, 1, 1, 1))
            return;
        mtl::Ref<mtl::Buffer> temporary = MetalDevice()->newBuffer(desc.width, 0);
        m_Context.EnsureCommandBuffer();
        mtl::BlitCommandEncoder* blit = m_Context.GetBlitEncoder();
        if (!temporary || blit == nullptr)
            return;
        // With a slice at 512, a counter header of 16 and x = 64, the copy starts at byte 592 of
        // the Metal buffer.
        blit->copyFromBuffer(buffer->Storage().buffer.get(), buffer->Storage().offset + buffer->CounterHeaderSize() + desc.x,
                             temporary.get(), 0, desc.width);
        blit->endEncoding();
        // Capturing the temporary's reference keeps it alive until the GPU has filled it and the
        // handler has copied it out.
        m_Context.MainCommandBuffer()->addCompletedHandler(
            [temporary, desc, data](mtl::CommandBuffer*)
            {
                std::memcpy(desc.destination, temporary->contents(), desc.width);
                StoreStatus(*data, kStatusArrived);
            });
        // Must come before Submit. The handler may run at any moment after that, and a later store
        // here would overwrite kStatusArrived and leave a waiting caller spinning.
        StoreStatus(*data, kStatusInFlight);
        m_Context.Submit(MetalEncodingContext::kWaitNone);
        return;
    }
    if (desc.kind > kAsyncReadbackCubeArray)
    {
        StoreStatus(*data, GfxAsyncReadbackData::kStatusFailed);
        return;
    }
    MetalTextureEntry* entry = GetTextureEntry(TextureID(desc.sourceID));
    if (entry == nullptr || !entry->texture)
        return;
    // The handler holds this reference as well, as it asks the texture for its pixel format after
    // the copy.
    mtl::Ref<mtl::Texture> texture = entry->texture;
    const bool volume = desc.kind == kAsyncReadbackTexture3D;
    const uint32_t slices = volume ? texture->depth() * texture->arrayLength() : texture->sliceCount();
    if (!ValidateAsyncReadbackDesc(desc, texture->width(), texture->height(), slices, texture->mipmapLevelCount()))
        return;
    // The temporary holds tightly packed rows in the texture's own format. At 4 bytes per pixel, a
    // 64 x 32 region has 256-byte rows and 8192-byte images, and a depth of 6 takes 49152 bytes.
    const size_t rowBytes = static_cast<size_t>(GetMetalPixelFormatBytesPerPixel(texture->pixelFormat())) * desc.width;
    const size_t imageBytes = rowBytes * desc.height;
    // An empty region, or a pixel format whose lookup gives zero bytes per pixel, ends here before
    // a zero-sized buffer is requested.
    if (imageBytes == 0)
        return;
    mtl::Ref<mtl::Buffer> temporary = MetalDevice()->newBuffer(imageBytes * desc.depth, 0);
    m_Context.EnsureCommandBuffer();
    mtl::BlitCommandEncoder* blit = m_Context.GetBlitEncoder();
    if (!temporary || blit == nullptr)
        return;
    if (volume)
    {
        blit->copyFromTexture(texture.get(), 0, desc.mip, {desc.x, desc.y, desc.z}, {desc.width, desc.height, desc.depth}, temporary.get(),
                              0, rowBytes, imageBytes);
    }
    else
    {
        // A blit copies from one array slice at a time, so each gets its own call. With z = 2 and
        // depth = 3, slices 2, 3 and 4 land at 0, 1 and 2 times imageBytes.
        for (uint32_t slice = desc.z; slice < desc.z + desc.depth; ++slice)
            blit->copyFromTexture(texture.get(), slice, desc.mip, {desc.x, desc.y, 0}, {desc.width, desc.height, 1}, temporary.get(),
                                  (slice - desc.z) * imageBytes, rowBytes, imageBytes);
    }
    blit->endEncoding();
    m_Context.MainCommandBuffer()->addCompletedHandler(
        [texture, temporary, desc, data, rowBytes, imageBytes](mtl::CommandBuffer*)
        {
            const TextureFormat sourceFormat = static_cast<TextureFormat>(GetTextureFormatOfMetalPixelFormat(texture->pixelFormat()));
            const TextureFormat destinationFormat =
                GetTextureFormatOfGraphicsFormat(static_cast<GraphicsFormat>(desc.graphicsFormat));
            // The destination's row size follows from the requested format, not the texture's, so
            // it can differ from rowBytes; BlitFrom converts between the two.
            const size_t destinationRow = GetTextureRowBytes(static_cast<int>(desc.width), destinationFormat);
            uint8_t* source = static_cast<uint8_t*>(temporary->contents());
            uint8_t* destination = static_cast<uint8_t*>(desc.destination);
            for (uint32_t i = 0; i < desc.depth; ++i)
            {
                const ImageView from(static_cast<int>(desc.width), static_cast<int>(desc.height), static_cast<int>(rowBytes), sourceFormat,
                                     source + i * imageBytes);
                // Destination images are packed without gaps: with 256-byte rows and a height of
                // 32, image 1 starts at byte 8192.
                const ImageView to(static_cast<int>(desc.width), static_cast<int>(desc.height), static_cast<int>(destinationRow),
                                   destinationFormat, destination + i * desc.height * destinationRow);
                ImageView::BlitFrom(to, from, 0);
            }
            // Stored after the last image is converted, so a poller never sees kStatusArrived with
            // part of the destination unwritten.
            StoreStatus(*data, kStatusArrived);
        });
    StoreStatus(*data, kStatusInFlight);
    m_Context.Submit(MetalEncodingContext::kWaitNone);
}
