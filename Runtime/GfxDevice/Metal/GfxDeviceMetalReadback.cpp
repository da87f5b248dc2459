// The Metal device's pixel reads and grabs of the active colour target.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalPixelFormats.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings/MemorylessDepth.h"

namespace
{
constexpr char kWriteOnlyMessage[] =
    "Metal: Cannot read pixels from write-only backbuffer. Uncheck 'Metal Write-Only Backbuffer' in PlayerSettings.";

// Unwraps a proxy before the cast. The cast has no runtime check, so the surface must really be a
// Metal one; callers test the result for null before using it.
RenderSurfaceMetal* AsReadSurface(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(ResolveRenderSurfaceProxy(surface));
}

// Metal cannot hand multisampled texels to the CPU, so the single-sample resolve texture wins when
// the surface has one. The result can be null.
mtl::Texture* ReadTexture(const RenderSurfaceMetal& surface)
{
    return surface.resolveTexture != nullptr ? surface.resolveTexture : surface.texture;
}
} // namespace

// The setup is a copy, but its colour and depth pointers lead to the same surfaces, so load
// actions written through them outlast this call.
void GfxDeviceMetal::SetReadLoadActions()
{
    // The pass opened after the read goes on from the stored contents.
    RenderTargetSetup setup = ActiveTargets();
    if (RenderSurfaceBase* color = setup.colorCount > 0 ? setup.color[0] : nullptr)
        color->loadAction = kLoadActionLoad;
    if (setup.depth != nullptr)
        setup.depth->loadAction = kLoadActionLoad;
    m_Setup.colorLoadAction[0] = kLoadActionLoad;
    m_Setup.depthLoadAction = kLoadActionLoad;
}

// Fills the vector with the texture's rows and points the view at them. The view borrows that
// memory, so the caller must keep the vector alive and unresized while using it. Rows stay in
// texture order; ReadSurfaceIntoImage flips them, while GrabIntoRenderTexture uses them as they
// are.
bool GfxDeviceMetal::ReadSurfacePixels(RenderSurfaceMetal& surface, int x, int y, int width, int height, std::vector<uint8_t>& pixels,
                                       ImageView& view)
{
    SetReadLoadActions();
    // The encoder must end before its command buffer is committed, and getBytes below reads memory
    // without waiting for the GPU. Without the blocking submit it could return pixels from before
    // the pending draws.
    EndRenderEncoding(true);
    m_Context.Submit(MetalEncodingContext::kWaitCompleted);
    mtl::Texture* texture = ReadTexture(surface);
    if (texture == nullptr || width <= 0 || height <= 0)
        return false;
    // Texture rows count from the top, so a y counted from the bottom is mirrored: in a texture
    // 100 high, y = 10 with height = 20 becomes 100 - 10 - 20 = 70.
    if (!GetInvertProjectionMatrix())
        y = static_cast<int>(texture->height()) - y - height;
    if (x < 0 || y < 0 || static_cast<uint32_t>(x + width) > texture->width() || static_cast<uint32_t>(y + height) > texture->height())
        return false;
    const TextureFormat format = static_cast<TextureFormat>(GetTextureFormatOfMetalPixelFormat(texture->pixelFormat()));
    const size_t rowBytes = GetTextureRowBytes(width, format);
    // Metal does not allow getBytes on a framebuffer-only texture, hence the exit before the read.
    if (texture->isFramebufferOnly())
    {
        ErrorString(kWriteOnlyMessage);
        return false;
    }
    pixels.assign(rowBytes * static_cast<size_t>(height), 0);
    const mtl::Region region{{static_cast<uint32_t>(x), static_cast<uint32_t>(y), 0},
                             {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1}};
    // A cube face is a slice of the texture, so the active face index picks the slice; other
    // surfaces read slice 0.
    const bool cubeFace = surface.dimension == kTexDimCube && ActiveTargets().cubemapFace >= 0;
    texture->getBytes(pixels.data(), rowBytes, cubeFace ? rowBytes * static_cast<size_t>(height) : 0, region, 0,
                      cubeFace ? static_cast<uint32_t>(ActiveTargets().cubemapFace) : 0);
    view = ImageView(width, height, static_cast<int>(rowBytes), format, pixels.data());
    return view.HasPixels();
}

bool GfxDeviceMetal::ReadSurfaceIntoImage(const ImageView& destination, RenderSurfaceBase* surface, int x, int y, int width, int height)
{
    RenderSurfaceMetal* metal = AsReadSurface(surface);
    if (metal == nullptr)
        return false;
    std::vector<uint8_t> pixels;
    ImageView read;
    if (!ReadSurfacePixels(*metal, x, y, width, height, pixels, read))
        return false;
    ImageView::FlipVerticallyChecked(read);
    ImageView::BlitFrom(destination, read, 0);
    return true;
}

bool GfxDeviceMetal::ReadbackImage(int x, int y, int width, int height, uint8_t* rgba32Pixels)
{
    if (rgba32Pixels == nullptr || m_BackBufferColor == nullptr)
        return false;
    // The view wraps the caller's buffer, which must hold width * height * 4 bytes: 64 x 32 pixels
    // need 8192.
    const ImageView view(width, height, width * 4, kTexFormatRGBA32, rgba32Pixels);
    const bool read = ReadSurfaceIntoImage(view, m_BackBufferColor, x, y, width, height);
    // The read may have submitted the command buffer, so one is ensured again whether or not the
    // read succeeded.
    m_Context.EnsureCommandBuffer();
    return read;
}

bool GfxDeviceMetal::ReadPixels(ImageView* destination, int sourceX, int sourceY, int width, int height, int destinationX,
                                int destinationY)
{
    RenderSurfaceMetal* source = AsReadSurface(ActiveTargets().colorCount > 0 ? ActiveTargets().color[0] : nullptr);
    if (destination == nullptr || source == nullptr)
        return false;
    // These bounds use the surface's nominal size. ReadSurfacePixels checks again against the real
    // texture, which can be smaller after ReallocRenderSurface.
    if (sourceX < 0 || sourceY < 0 || width <= 0 || height <= 0 || sourceY + height > source->height || sourceX + width > source->width)
    {
        ErrorString("Reading pixels out of bounds of the current active render texture");
        return false;
    }
    // Memoryless contents exist only in tile memory during the pass, so there is nothing to read
    // back afterwards.
    if ((source->flags & kSurfaceMemoryless) != 0)
        return false;
    if (!destination->HasPixels() || destinationX < 0 || destinationY < 0 || destinationX + width > destination->width ||
        destinationY + height > destination->height)
    {
        ErrorString("Metal: ReadPixels destination rectangle lies outside the image; nothing was read");
        return false;
    }
    SetReadLoadActions();
    // A window onto the destination: it keeps the full image's row stride but starts at the target
    // pixel. With 4 bytes a pixel and destinationX = 3, each row begins 12 bytes in.
    const ImageView target(width, height, destination->rowBytes, destination->format,
                           destination->GetRow(destinationY) + CalculateImageDataSize(destinationX, 1, destination->format));
    const bool read = ReadSurfaceIntoImage(target, source, sourceX, sourceY, width, height);
    m_Context.EnsureCommandBuffer();
    return read;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase*, int x, int y, int width, int height)
{
    EnsureRenderEncoding();
    if (m_Context.RenderEncoder() == nullptr)
        return;
    RenderSurfaceMetal* active = AsReadSurface(ActiveTargets().colorCount > 0 ? ActiveTargets().color[0] : nullptr);
    RenderSurfaceMetal* target = AsReadSurface(colorSurface);
    mtl::Texture* source = active != nullptr ? ReadTexture(*active) : nullptr;
    mtl::Texture* destination = target != nullptr ? target->texture : nullptr;
    if (source == nullptr || destination == nullptr)
        return;
    if (source->isFramebufferOnly())
    {
        ErrorString(kWriteOnlyMessage);
        return;
    }
    const RenderSurfaceMetal* depth = AsReadSurface(ActiveTargets().depth);
    if (depth != nullptr && (depth->flags & kSurfaceMemoryless) != 0)
    {
        // The depth would have to be stored. Automatic mode stops using
        // memoryless depth until the next scene unload.
        if (MemorylessDepthForced())
            ErrorString("Metal: Cannot grab pixels into RenderTexture if current render target is framebuffer with memoryless depth, because "
                        "this would require depth store (In PlayerSettings change Memoryless Depth to 'Unused' or 'Automatic')");
        SetMemorylessGrabFlag(GetMemorylessGrabFlag(), 0);
        return;
    }
    SetReadLoadActions();
    // Deferred store actions can still be changed while the pass is open. The depth is about to be
    // loaded again by the next pass, so a "don't care" store would lose it.
    if (GetGraphicsCaps().metal.hasDeferredStoreActions && active->samples > 1 && m_Setup.depthStoreAction == kStoreActionDontCare)
    {
        m_Setup.depthStoreAction = kStoreActionStore;
        if (m_Setup.depth != nullptr)
            m_Setup.depth->storeAction = kStoreActionStore;
    }
    // Mirrors y into top-down texture rows: a source 720 high with y = 0 and height = 100 starts
    // at row 620.
    const int sourceY = static_cast<int>(source->height()) - y - height;
    if (x < 0 || sourceY < 0 || width <= 0 || height <= 0 || static_cast<uint32_t>(x + width) > source->width() ||
        static_cast<uint32_t>(width) > destination->width() || static_cast<uint32_t>(height) > destination->height())
    {
        ErrorString("Metal: GrabIntoRenderTexture rectangle lies outside the source or the destination; nothing was copied");
        // Once the load actions are changed, each way out of this method closes the pass, this
        // error included.
        EndRenderEncoding(true);
        return;
    }
    if (source->pixelFormat() == destination->pixelFormat())
    {
        // A blit encoder cannot be opened while a render encoder is still open on the same command
        // buffer. The copy itself moves raw texels, which is why the formats had to match.
        EndRenderEncoding(true);
        if (mtl::BlitCommandEncoder* blit = m_Context.GetBlitEncoder())
        {
            blit->copyFromTexture(source, 0, 0, {static_cast<uint32_t>(x), static_cast<uint32_t>(sourceY), 0},
                                  {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1}, destination, 0, 0, {0, 0, 0});
            blit->endEncoding();
        }
        return;
    }
    // Formats differ: the whole image drawn when it fills a destination a
    // draw can write, else through memory, converted into the destination's
    // own format.
    if (x == 0 && y == 0 && IsDrawCopyTargetFormat(destination->pixelFormat()) && destination->width() == static_cast<uint32_t>(width) &&
        destination->height() == static_cast<uint32_t>(height))
    {
        EndRenderEncoding(true);
        // Created on first use and kept for later grabs.
        if (!m_CopyBlitter)
            m_CopyBlitter = std::make_unique<MetalFinalBlitter>();
        if (m_CopyBlitter->Prepare(*MetalDevice(), destination))
            m_CopyBlitter->Blit(*this, source, 0, 0, 0, 0, false);
        return;
    }
    std::vector<uint8_t> pixels;
    ImageView read;
    // The slow path, since it waits for the GPU. It passes the original y, not sourceY, because
    // ReadSurfacePixels does its own mirroring.
    if (ReadSurfacePixels(*active, x, y, width, height, pixels, read))
    {
        const TextureFormat format = static_cast<TextureFormat>(GetTextureFormatOfMetalPixelFormat(destination->pixelFormat()));
        ImageBuffer converted(width, height, format);
        ImageView::BlitFrom(converted, read, 0);
        // The upload is a CPU write, which Metal does not allow for private or memoryless storage.
        if (converted.HasPixels() && destination->storageMode() != mtl::StorageMode::Private &&
            destination->storageMode() != mtl::StorageMode::Memoryless)
            destination->replaceRegion({{0, 0, 0}, {static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1}}, 0, 0,
                                       converted.pixels, static_cast<size_t>(converted.rowBytes), 0);
    }
    m_Context.EnsureCommandBuffer();
    EndRenderEncoding(true);
}
