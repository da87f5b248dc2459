/*
 * Reads pixels of the bound colour target into CPU images, or copies a rectangle of it into a
 * render texture. ReadPixels reads straight into the destination when format and row layout allow,
 * and otherwise goes through a temporary buffer and a row-by-row conversion; ReadbackImage is a
 * thin caller of it. GrabIntoRenderTexture tries a resolve, a shader blit, a GL copy, a
 * framebuffer blit and finally a trip through CPU memory. Both paths first apply the cache's
 * pending load actions, and both resolve multisampled sources into a temporary surface, after
 * which the read framebuffer has to be put back.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/opengles/FramebufferCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// Reading the bound colour target back into images, and copying a rectangle
// of it into a render texture.

namespace
{
// Entry 3 of the read-buffer table: GL_COLOR_ATTACHMENT0 (GL_BACK for the
// default framebuffer).
constexpr int kGLReadAttachmentColor0 = 3;
// These two match the only type pairs passed to glReadPixels here: GL_RGBA with unsigned bytes,
// and GL_RGBA with floats.
constexpr GraphicsFormat kReadFormatLDR = kFormatRGBA8_UNorm;
constexpr GraphicsFormat kReadFormatHDR = kFormatRGBA32_SFloat;

bool IsHDRReadFormat(GraphicsFormat format)
{
    return (GetGraphicsFormatFlags(format) & kFormatFlagFloat) != 0;
}

// A temporary "TempAlloc" block freed when it goes out of scope.
struct TempReadBuffer
{
    // A size of 0 still asks for one byte. Copying is deleted below because two owners would free
    // the same block twice.
    explicit TempReadBuffer(size_t size) : data(static_cast<uint8_t*>(VELTO_MALLOC(kMemTempAlloc, size > 0 ? size : 1))) {}
    ~TempReadBuffer() { VELTO_FREE(kMemTempAlloc, data); }
    TempReadBuffer(const TempReadBuffer&) = delete;
    TempReadBuffer& operator=(const TempReadBuffer&) = delete;
    uint8_t* data;
};

// Both formats have block sizes and the source's block is at least the
// destination's in both directions.
bool SourceBlockCovers(GraphicsFormat source, GraphicsFormat destination)
{
    // A source with 4x4 blocks covers a 1x1 destination, but a 1x1 source does not cover a 4x4
    // one.
    const GraphicsFormatDesc& from = GetGraphicsFormatDesc(source);
    const GraphicsFormatDesc& to = GetGraphicsFormatDesc(destination);
    return from.blockBytes != 0 && to.blockBytes != 0 && from.blockWidth >= to.blockWidth && from.blockHeight >= to.blockHeight;
}
} // namespace

// Remembers the read framebuffer and, if the bound target is multisampled, blits it into a new
// single-sampled surface and makes that the read framebuffer. In the cases that return early
// m_Resolved stays unset, and the destructor then does nothing.
GfxDeviceGLES::MultisampleReadResolve::MultisampleReadResolve(GfxDeviceGLES& device, FramebufferCacheGLES& cache)
    : m_Device(device), m_PreviousRead(device.m_Api.GetBoundFramebuffer(1))
{
    const RenderTargetSetup& bound = cache.GetBoundTargets();
    RenderSurfaceGLES* source = bound.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(bound.color[0]) : nullptr;
    // A display's buffers carry their samples in their records; a back
    // buffer without one answers through the draw framebuffer's.
    int samples = source != nullptr ? source->samples : 1;
    if (source == nullptr || (source->isBackBuffer && samples <= 1))
    {
        GLint backBufferSamples = 0;
        device.m_Api.glGetIntegerv(GL_SAMPLES, &backBufferSamples);
        samples = std::max<int>(samples, backBufferSamples);
    }
    const GraphicsCaps& caps = device.m_Api.GetCaps();
    // Without a surface record there is no size to create the copy with, so such a target is read
    // as it is, whatever its sample count.
    if (samples <= 1 || source == nullptr || !caps.gles.hasFramebufferBlit || source->width <= 0 || source->height <= 0)
        return;
    GraphicsFormat format = source->format != kFormatNone ? source->format : static_cast<GraphicsFormat>(caps.defaultFormats[0]);
    m_Resolved = device.CreateRenderColorSurface(device.CreateTextureID(), source->width, source->height, 1, 1, kTexDim2D, format, 0);
    if (m_Resolved == nullptr)
        return;
    const GLContextObject resolved = cache.GetFramebufferForSurface(m_Resolved);
    device.m_Api.BlitFramebufferIfSupported(cache.GetBoundFramebuffer(), kGLReadAttachmentColor0, resolved, source->width, source->height, 0);
    device.m_Api.BindFramebuffer(1, resolved);
}

GfxDeviceGLES::MultisampleReadResolve::~MultisampleReadResolve()
{
    if (m_Resolved == nullptr)
        return;
    // The read binding moves off the temporary surface before that is destroyed. The texture ID is
    // copied out first because the surface cannot be used after DestroyRenderSurface.
    m_Device.m_Api.BindFramebuffer(1, m_PreviousRead);
    const TextureID temporary = m_Resolved->textureID;
    m_Device.DestroyRenderSurface(m_Resolved);
    m_Device.FreeTextureID(temporary);
}

// Falls back to RGBA8 when there is no cache, no colour target or no recorded format, so callers
// always get a format they can read with.
GraphicsFormat GfxDeviceGLES::BoundColorTargetFormat()
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    const RenderSurfaceGLES* color =
        cache != nullptr && cache->GetBoundTargets().colorCount > 0 ? static_cast<const RenderSurfaceGLES*>(cache->GetBoundTargets().color[0]) : nullptr;
    return color != nullptr && color->format != kFormatNone ? color->format : kFormatRGBA8_UNorm;
}

// Returns false if the rectangle does not fit, no framebuffer cache is current or a row cannot be
// converted. In the last case the rows before it have already been written.
bool GfxDeviceGLES::ReadPixels(ImageView* destination, int sourceX, int sourceY, int width, int height, int destinationX, int destinationY)
{
    // The rectangle must fit the destination: the read writes width x height
    // pixels there and nothing else.
    if (destination == nullptr || !destination->HasPixels() || width <= 0 || height <= 0 || destinationX < 0 || destinationY < 0 ||
        width > destination->width - destinationX || height > destination->height - destinationY)
    {
        ErrorString(Format("ReadPixels: a %dx%d rectangle at (%d, %d) does not fit the destination image of %dx%d", width, height, destinationX,
                           destinationY, destination != nullptr ? destination->width : 0, destination != nullptr ? destination->height : 0)
                        .c_str());
        return false;
    }
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr)
        return false;
    cache->ApplyPendingLoadActions(false);
    // Bound before the resolve object is built, because that object saves the current read
    // framebuffer and goes back to it at the end of this function.
    m_Api.BindFramebuffer(1, cache->GetBoundFramebuffer());
    // A multisampled target (a display drawn with several samples a pixel)
    // cannot be read as it is: it is resolved into a single-sampled surface
    // of its size first, which is read in its place.
    MultisampleReadResolve resolve(*this, *cache);

    const GraphicsFormat targetFormat = BoundColorTargetFormat();
    const bool hdr = IsHDRReadFormat(targetFormat);
    const GraphicsFormat destinationFormat = GetGraphicsFormat(destination->format, false);
    const size_t bytesPerPixel = static_cast<size_t>(GetTextureFormatBytesPerPixel(destination->format));
    const bool desktop = m_Api.GetCaps().gles.isDesktopGL;
    // What glReadPixels can write as it is: RGBA bytes from colour targets,
    // RGBA floats from float targets, and the target's own format on desktop
    // levels.
    const bool readable = (destination->format == kTexFormatRGBA32 && !hdr) || (destination->format == kTexFormatRGBAFloat && hdr) ||
                          (desktop && destinationFormat == targetFormat && (destinationFormat == kReadFormatLDR || destinationFormat == kReadFormatHDR));
    // glReadPixels writes rows one after another, so the direct path needs the image's rows to be
    // exactly as long as the rectangle's. At 4 bytes a pixel, a 64-wide read needs rowBytes of
    // 256; a wider image would have its rows run together. Both direct formats use 4 or 16 bytes a
    // pixel, so GL's default 4-byte row alignment adds no padding.
    const bool contiguous = destinationX == 0 && destination->rowBytes == static_cast<int32_t>(bytesPerPixel * static_cast<size_t>(width));
    if (readable && contiguous)
    {
        const GLenum type = destination->format == kTexFormatRGBAFloat ? GLenum(GL_FLOAT) : GLenum(GL_UNSIGNED_BYTE);
        m_Api.glReadPixels(sourceX, sourceY, width, height, GL_RGBA, type, destination->GetRow(destinationY));
        return true;
    }

    // The intermediate keeps floats for float targets, so their range is not lost before the
    // conversion. A 100-wide row takes 400 bytes as RGBA8 and 1600 as floats.
    const GraphicsFormat readFormat = hdr ? kReadFormatHDR : kReadFormatLDR;
    const size_t readRowBytes = static_cast<size_t>(GetGraphicsFormatBlockSize(readFormat)) * static_cast<size_t>(width);
    TempReadBuffer pixels(readRowBytes * static_cast<size_t>(height));
    m_Api.glReadPixels(sourceX, sourceY, width, height, GL_RGBA, hdr ? GL_FLOAT : GL_UNSIGNED_BYTE, pixels.data);
    for (int row = 0; row < height; ++row)
    {
        // Each row's address comes from the image, so its own row length and the horizontal offset
        // are respected and pixels outside the rectangle stay untouched.
        uint8_t* to = destination->GetRow(destinationY + row) + static_cast<size_t>(destinationX) * bytesPerPixel;
        if (!ConvertGraphicsFormatImages(readFormat, pixels.data + readRowBytes * static_cast<size_t>(row), destinationFormat, to, width, 1, 1))
            return false;
    }
    return true;
}

// The caller's block must hold width * 4 * height bytes with no gaps between rows, 8192 for 64x32.
// A float target goes through ReadPixels' conversion, while others are read straight into the
// block.
bool GfxDeviceGLES::ReadbackImage(int x, int y, int width, int height, uint8_t* rgba32Pixels)
{
    if (rgba32Pixels == nullptr || width <= 0 || height <= 0)
    {
        ErrorString(Format("ReadbackImage: nothing to read a %dx%d rectangle into", width, height).c_str());
        return false;
    }
    ImageView view(width, height, width * 4, kTexFormatRGBA32, rgba32Pixels);
    return ReadPixels(&view, x, y, width, height, 0, 0);
}

// Issues a barrier only if the texture was written after the last barrier of this kind: a write at
// 7 with the last barrier at 5 needs one, a write at 5 does not. The kind is then stamped with the
// current counter and dropped from the pending bits, so later calls do not repeat it.
void GfxDeviceGLES::IssueTextureBarrier(TextureRecordGLES& record, int barrierKind)
{
    if (record.lastWrite <= m_State.lastBarrier[barrierKind] || m_Api.glMemoryBarrier == nullptr)
        return;
    m_Api.glMemoryBarrier(kGLBarrierKindBits[barrierKind]);
    m_State.lastBarrier[barrierKind] = m_State.barrierCounter;
    m_State.pendingBarriers &= ~kGLBarrierKindBits[barrierKind];
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* colorSurface, RenderSurfaceBase*, int x, int y, int width, int height)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (colorSurface == nullptr || colorSurface->isBackBuffer || cache == nullptr || width <= 0 || height <= 0)
        return;
    cache->ApplyPendingLoadActions(false);
    TextureRecordGLES* record = GetTextureRecord(colorSurface->textureID);
    if (record == nullptr || record->glName == 0)
        return;

    // Kept so that every exit below can put it back; the steps in between point the read binding
    // at other framebuffers.
    const GLContextObject previousRead = m_Api.GetBoundFramebuffer(1);
    GLContextObject sourceFramebuffer = cache->GetBoundFramebuffer();
    m_Api.BindFramebuffer(1, sourceFramebuffer);
    const RenderTargetSetup& bound = cache->GetBoundTargets();
    RenderSurfaceGLES* source = bound.colorCount > 0 ? static_cast<RenderSurfaceGLES*>(bound.color[0]) : nullptr;
    const bool sourceIsBackBuffer = source == nullptr || source->isBackBuffer;
    const GraphicsCaps& caps = m_Api.GetCaps();
    GraphicsFormat sourceFormat = source != nullptr && source->format != kFormatNone ? source->format : kFormatNone;
    if (sourceFormat == kFormatNone)
        sourceFormat = static_cast<GraphicsFormat>(caps.defaultFormats[0]);
    const GraphicsFormat destinationFormat = static_cast<GraphicsFormat>(record->format);
    const uint32_t sourceFlags = GetGraphicsFormatFlags(sourceFormat);
    const uint32_t destinationFlags = GetGraphicsFormatFlags(destinationFormat);

    // 3. A multisampled source is resolved first.
    bool multisampled = false;
    if (sourceIsBackBuffer)
    {
        // GL reports 0 samples for a single-sampled default framebuffer, while surfaces count from
        // 1, hence the two different thresholds.
        GLint samples = 0;
        m_Api.glGetIntegerv(GL_SAMPLES, &samples);
        multisampled = samples > 0;
    }
    else
        multisampled = source->samples > 1;
    RenderSurfaceBase* resolved = nullptr;
    // With multisampled render-to-texture the driver resolves on its own when the target is read,
    // so no explicit resolve is made.
    if (multisampled && caps.gles.hasFramebufferBlit && !caps.gles.hasMultisampledRenderToTexture)
    {
        IssueTextureBarrier(*record, kGLBarrierFramebuffer);
        // A direct resolve has no rectangle to give, so it is taken only when the grab covers the
        // whole source.
        const bool whole = source != nullptr && x == 0 && y == 0 && width == source->width && height == source->height;
        if (!sourceIsBackBuffer && whole && (sourceFormat == destinationFormat || SourceBlockCovers(sourceFormat, destinationFormat)))
        {
            ResolveColorSurface(source, colorSurface);
            // This exit skips the cleanup at the end, so the read binding is put back here; no
            // temporary surface exists yet.
            m_Api.BindFramebuffer(1, previousRead);
            return;
        }
        // Through a single-sampled surface of the source's size.
        const int sourceWidth = source != nullptr ? source->width : x + width;
        const int sourceHeight = source != nullptr ? source->height : y + height;
        resolved = CreateRenderColorSurface(CreateTextureID(), sourceWidth, sourceHeight, 1, 1, kTexDim2D, sourceFormat, 0);
        if (resolved != nullptr)
        {
            const GLContextObject resolvedFramebuffer = cache->GetFramebufferForSurface(resolved);
            m_Api.BlitFramebufferIfSupported(sourceFramebuffer, kGLReadAttachmentColor0, resolvedFramebuffer, sourceWidth, sourceHeight, 0);
            // From here on source and sourceFramebuffer mean the resolved copy, so the steps below
            // need no multisample case. sourceIsBackBuffer still describes the original target.
            source = static_cast<RenderSurfaceGLES*>(resolved);
            sourceFramebuffer = resolvedFramebuffer;
            m_Api.BindFramebuffer(1, sourceFramebuffer);
        }
    }

    // 4. The destination on unit 0.
    const GfxTextureParam unit0 = {0, -1, 0, colorSurface->textureID};
    SetTextures(0, 1, &unit0);
    IssueTextureBarrier(*record, kGLBarrierTextureUpdate);

    // 5. Copy, blit or read back. A texture source without the integer flag
    // is drawn by the context's blit program; when that cannot be built the
    // same copy rules as for renderbuffers apply. A renderbuffer surface may
    // carry a resource id (a display's wrapped buffers do), but it has no
    // texture to draw from.
    const bool sourceHasTexture = resolved != nullptr || (!sourceIsBackBuffer && source->renderbuffer == 0 && source->textureID.m_ID != 0);
    GLBlitProgram& blit = cache->GetBlitProgram();
    // Create comes last, so the program is built only for a source it could draw. Integer textures
    // are left out because an ordinary float sampler cannot read them.
    if (sourceHasTexture && (sourceFlags & kFormatFlagInteger) == 0 && blit.Create(*this, 1, 0))
    {
        const GLContextObject previousDraw = m_Api.GetBoundFramebuffer(0);
        const GLContextObject target = cache->GetFramebufferForSurface(colorSurface);
        m_Api.BindFramebuffer(0, target);
        m_Api.BindFramebuffer(1, target);
        // Source and destination rectangles have the same size, so the region moves to the origin
        // without scaling.
        blit.BlitRect(*this, source->width, source->height, source->textureID, x, y, width, height, RectInt(0, 0, width, height));
        m_Api.BindFramebuffer(0, previousDraw);
    }
    else
    {
        // GL rejects copies and blits between integer and non-integer formats, so both sides must
        // agree on that flag.
        const bool sameInteger = (sourceFlags & kFormatFlagInteger) == (destinationFlags & kFormatFlagInteger);
        // Equal formats can always be copied. Otherwise desktop GL needs only the matching integer
        // flag, while GLES also needs a source that is not float and whose block covers the
        // destination's.
        const bool copyable = sourceFormat == destinationFormat ||
                              (sameInteger && (caps.gles.isDesktopGL || ((sourceFlags & kFormatFlagFloat) == 0 && SourceBlockCovers(sourceFormat, destinationFormat))));
        // The copy reads from the bound read framebuffer and writes to the 2D texture on the
        // active unit, which is why step 4 put the destination there.
        if (copyable)
            m_Api.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        else if (caps.gles.hasFramebufferBlit && sameInteger)
        {
            const int sourceOrigin[2] = {x, y};
            const int size[2] = {width, height};
            const int destinationOrigin[2] = {0, 0};
            m_Api.BlitFramebuffer(sourceFramebuffer, kGLReadAttachmentColor0, cache->GetFramebufferForSurface(colorSurface), kGLContextObjectUnset,
                                  sourceOrigin, size, destinationOrigin, size, 0);
        }
        else
        {
            IssueTextureBarrier(*record, kGLBarrierPixelBuffer);
            // Four bytes a pixel, matching the RGBA8 read and upload below: 256x128 takes 131072
            // bytes.
            const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
            TempReadBuffer pixels(bytes);
            m_Api.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data);
            UploadImage(record->glName, GL_TEXTURE_2D, 0, kFormatRGBA8_UNorm, 0, width, height, 1, static_cast<int>(bytes), pixels.data);
        }
    }

    // 6.
    m_Api.BindFramebuffer(1, previousRead);
    if (resolved != nullptr)
    {
        // The ID is copied before the surface is destroyed and freed last. The read binding was
        // put back above, so the temporary framebuffer is no longer in use.
        const TextureID temporary = resolved->textureID;
        DestroyRenderSurface(resolved);
        FreeTextureID(temporary);
    }
}
