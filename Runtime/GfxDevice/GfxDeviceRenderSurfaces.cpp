/*
 * Creates, copies, flips and destroys the records that describe render targets. Creation fills a
 * zeroed record, lets a back-end hook build the real object, then registers the record for dynamic
 * resolution if it qualifies; destruction undoes these steps in reverse after waiting for pending
 * jobs. Back-buffer records take another path: they are overwritten in place by
 * SetBackBufferSurfaces and freed by FreeOwnedBackBufferRecords, while DestroyRenderSurface leaves
 * them alone.
 */
#include <algorithm>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"

// Render-surface records: their creation through the back end's hooks, the
// back-buffer records and the active-target queries.

namespace
{
// A colour surface follows dynamic resolution when it is scaled and has its
// back-end object; a depth surface also when it is not kept out.
bool FollowsDynamicResolution(const RenderSurfaceBase& surface)
{
    if ((surface.flags & kSurfaceDynamicallyScaled) == 0 || (surface.flags & kSurfaceNoBackendObject) != 0)
        return false;
    return surface.isColor || (surface.flags & kSurfaceNoDynamicResolutionDepth) == 0;
}

// Counts the levels down to 1x1 by shifting the largest side until it reaches 0: 256x64 gives 9,
// since 256 >> 8 is 1 and 256 >> 9 is 0. Depth counts only for 3D textures, and the floor of 1
// makes a zero size give one level.
int SurfaceMipCount(int width, int height, int depth, TextureDimension dimension)
{
    const int largest = std::max({width, height, dimension == kTexDim3D ? depth : 1, 1});
    int levels = 1;
    while ((largest >> levels) > 0)
        ++levels;
    return levels;
}
} // namespace

// Packs the face into bits 28 to 31, the mip level into bits 20 to 27 and the slice into bits 0 to
// 19. Face 2, mip 3, slice 5 gives 0x20300005. The masks keep a negative face or slice from
// spilling into its neighbours.
uint32_t MakeRenderTargetSelection(int cubeFace, int mipLevel, int depthSlice)
{
    return (static_cast<uint32_t>(cubeFace) & 0xFu) << 28 | (static_cast<uint32_t>(mipLevel) & 0xFFu) << 20 |
           (static_cast<uint32_t>(depthSlice) & 0xFFFFFu);
}

int GetSelectionCubeFace(uint32_t selection)
{
    // The four bits are sign-extended by hand: a face of -1 was packed as 15 and comes back as 15
    // - 16 = -1. Faces from -8 to 7 survive the round trip.
    const int face = static_cast<int>(selection >> 28);
    return face >= 8 ? face - 16 : face;
}

int GetSelectionMipLevel(uint32_t selection)
{
    return static_cast<int>((selection >> 20) & 0xFFu);
}

int GetSelectionDepthSlice(uint32_t selection)
{
    // Same sign extension over 20 bits: -1 is stored as 0xFFFFF and returns as -1.
    const int slice = static_cast<int>(selection & 0xFFFFFu);
    return slice >= 0x80000 ? slice - 0x100000 : slice;
}

// Mirrors the rectangle vertically, in place, for back buffers and surfaces whose rows run from
// the top; for others, or null, it stays as it is. On a surface 100 high, y 10 and height 20
// become y 70 and height 20.
void FlipRectForSurface(const RenderSurfaceBase* surface, RectInt& rect)
{
    if (surface == nullptr || (!surface->isBackBuffer && (surface->flags & kSurfaceRowsFromTop) == 0))
        return;
    // 64-bit arithmetic keeps extreme rectangle values from overflowing before the clamping.
    const int64_t height = surface->height;
    const int64_t a = height - rect.y - rect.height;
    const int64_t b = height - rect.y;
    // Taking the smaller edge as the top also turns a negative height positive: y 30, height -20
    // on a height of 100 gives edges 90 and 70, so y 70, height 20. A top above row 0 is cut off
    // and the height shrinks with it.
    const int64_t top = std::max<int64_t>(0, std::min(a, b));
    rect.height = static_cast<int32_t>(std::max<int64_t>(0, std::max(a, b) - top));
    rect.y = static_cast<int32_t>(top);
}

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool color)
{
    // The back end may use a larger record than the base type, so its size decides. The whole
    // block is zeroed, including the fields that only the back end knows.
    const size_t size = std::max(GetRenderSurfaceSize(color), sizeof(RenderSurfaceBase));
    void* memory = AllocateMemory(size, 16, kMemGfxDevice, kAllocateOptionNone, __FILE__, __LINE__);
    std::memset(memory, 0, size);
    RenderSurfaceBase* surface = static_cast<RenderSurfaceBase*>(memory);
    surface->samples = 1;
    surface->isColor = color;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    FreeMemory(surface, kMemGfxDevice);
}

// Copies the bytes of the whole record, back-end fields included, so pointers in it end up shared
// by both. The size follows the source's kind; the destination must have been allocated for the
// same kind.
void GfxDevice::CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    std::memcpy(static_cast<void*>(destination), source, std::max(GetRenderSurfaceSize(source->isColor), sizeof(RenderSurfaceBase)));
}

RenderSurfaceBase* GfxDevice::CreateRenderSurface(bool color, TextureID texture, int width, int height, int samples, int depth,
                                                  TextureDimension dimension, GraphicsFormat format, uint32_t flags)
{
    RenderSurfaceBase* surface = AllocRenderSurface(color);
    surface->textureID = texture;
    surface->width = static_cast<uint16_t>(width);
    surface->height = static_cast<uint16_t>(height);
    surface->scaledWidth = surface->width;
    surface->scaledHeight = surface->height;
    surface->depth = static_cast<uint16_t>(depth);
    surface->samples = static_cast<uint8_t>(samples);
    surface->flags = flags;
    surface->dimension = dimension;
    surface->isBackBuffer = false;
    if ((flags & kSurfaceMemoryless) != 0)
    {
        surface->loadAction = kLoadActionDontCare;
        surface->storeAction = kStoreActionDontCare;
    }
    // Without this flag mipCount keeps the 0 that AllocRenderSurface left.
    if ((flags & kSurfaceHasMipMaps) != 0)
        surface->mipCount = static_cast<uint8_t>(SurfaceMipCount(width, height, depth, dimension));
    const bool created = color ? CreateColorSurfaceResources(surface, format) : CreateDepthSurfaceResources(surface, format);
    // A failed hook still yields a record, not null. The flag must be set before the next test,
    // which uses it to keep such a surface out of the registry.
    if (!created)
        surface->flags |= kSurfaceNoBackendObject;
    if (FollowsDynamicResolution(*surface))
        GetDynamicResolutionRegistry().RegisterSurface(surface);
    surface->loadAction = kLoadActionDontCare;
    return surface;
}

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                       TextureDimension dimension, GraphicsFormat format, uint32_t flags)
{
    return CreateRenderSurface(true, texture, width, height, samples, depth, dimension, format, flags);
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int depth,
                                                       TextureDimension dimension, GraphicsFormat format, uint32_t flags)
{
    return CreateRenderSurface(false, texture, width, height, samples, depth, dimension, format, flags);
}

// Takes the pointer by reference so that the caller's copy becomes null. A back-buffer record is
// ignored and its pointer kept.
void GfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    if (surface == nullptr || surface->isBackBuffer)
        return;
    // No job may still write into the surface: the jobs of this device, which
    // may be a back end destroying on the render thread while the installed
    // device is the threaded client, whose job list is the main thread's.
    if (HasGfxDevice())
        WaitForPendingJobs();
    // The same test decided on registration, so the flags it reads must not change during the
    // surface's life, or the registry would keep a pointer to freed memory.
    if (FollowsDynamicResolution(*surface))
        GetDynamicResolutionRegistry().UnregisterSurface(surface, false);
    DestroySurfaceResources(surface);
    DeallocRenderSurface(surface);
    surface = nullptr;
}

RenderSurfaceBase* GfxDevice::CreateRenderSurfaceAlias(TextureID texture, const RenderSurfaceBase& surface)
{
    RenderSurfaceBase* alias = AllocRenderSurface(surface.isColor);
    CopyRenderSurfaceRecord(alias, &surface);
    // The back end sees the original's texture id and the alias's new one.
    SetRenderSurfaceTextureID(alias, texture);
    alias->textureID = texture;
    if (FollowsDynamicResolution(*alias))
        GetDynamicResolutionRegistry().RegisterSurface(alias);
    return alias;
}

void GfxDevice::SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Index 0 is colour and 1 is depth here and in m_OwnsBackBufferRecords. A null source leaves
    // its record unchanged.
    RenderSurfaceBase** records[2] = {&m_BackBufferColor, &m_BackBufferDepth};
    RenderSurfaceBase* sources[2] = {color, depth};
    for (int i = 0; i < 2; ++i)
    {
        if (sources[i] == nullptr || sources[i] == *records[i])
            continue;
        if (*records[i] == nullptr)
        {
            *records[i] = AllocRenderSurface(i == 0);
            m_OwnsBackBufferRecords[i] = true;
        }
        // Overwriting in place keeps pointers to the record valid. The copy also replaces
        // isBackBuffer, so the mark has to be set after it.
        CopyRenderSurfaceRecord(*records[i], sources[i]);
        (*records[i])->isBackBuffer = true;
    }
}

void GfxDevice::FreeOwnedBackBufferRecords()
{
    RenderSurfaceBase** records[2] = {&m_BackBufferColor, &m_BackBufferDepth};
    for (int i = 0; i < 2; ++i)
    {
        // Records that were not allocated by SetBackBufferSurfaces belong to someone else and
        // stay.
        if (!m_OwnsBackBufferRecords[i])
            continue;
        FreeMemory(*records[i], kMemGfxDevice);
        *records[i] = nullptr;
        m_OwnsBackBufferRecords[i] = false;
    }
}

// Reports the unscaled width of colour target 0, or 0 when none is active.
int GfxDevice::GetActiveRenderTargetWidth()
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetActiveRenderTargetHeight()
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr ? surface->height : 0;
}

bool GfxDevice::IsActiveRenderTargetBackBuffer()
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->isBackBuffer;
}
