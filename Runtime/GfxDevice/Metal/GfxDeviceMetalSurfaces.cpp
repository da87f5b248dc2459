// The Metal device's render surfaces: the textures behind colour and depth
// surfaces (multisampled with single-sample resolve textures, separate
// stencil textures), their labels, rescaling and usage hints.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalPixelFormats.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"

namespace
{
RenderSurfaceMetal* AsMetalSurface(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(ResolveRenderSurfaceProxy(surface));
}

// Drops the reference the slot owns and clears it through the reference parameter, so releasing
// the same slot twice does no harm. A slot must therefore hold a reference of its own.
void ReleaseSlot(mtl::Texture*& slot)
{
    if (slot != nullptr)
        slot->release();
    slot = nullptr;
}

void ReleaseSurfaceTextures(RenderSurfaceMetal& surface)
{
    ReleaseSlot(surface.texture);
    ReleaseSlot(surface.resolveTexture);
    ReleaseSlot(surface.stencilTexture);
    ReleaseSlot(surface.stencilResolveTexture);
}

// A texture named "Shadow" with 4 samples is labelled "Shadow MSAA". A null name becomes an empty
// string, since building std::string from null is undefined.
std::string MsaaLabel(const char* name, const mtl::Texture& texture)
{
    return std::string(name != nullptr ? name : "") + (texture.sampleCount() > 1 ? " MSAA" : "");
}

// Builds on the twin's current label, so the twin must be labelled first: "Shadow MSAA" gives
// "Shadow MSAA resolved".
void LabelResolved(mtl::Texture* resolve, const mtl::Texture* twin)
{
    if (resolve != nullptr && twin != nullptr)
        resolve->setLabel(twin->label() + " resolved");
}

// Counts the halvings of the largest side down to 1, plus the base level. For 300 x 64 that is
// 300, 150, 75, 37, 18, 9, 4, 2, 1, so 9 levels.
uint32_t MipLevelsFor(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t largest = std::max({width, height, depth, 1u});
    uint32_t levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    return levels;
}
} // namespace

// A request of 0 becomes 1 and 8 becomes 4. A count the device lacks, such as 3, is raised to 4,
// which Metal devices support along with 1.
uint32_t MetalSurfaceSampleCount(const mtl::Device& device, uint32_t requested)
{
    const uint32_t samples = std::clamp(requested, 1u, 4u);
    return device.supportsTextureSampleCount(samples) ? samples : 4;
}

// The shared recipe for colour and depth textures. A width or height of 0 means the surface's own
// size. The surface is not const because its dimension may be rewritten.
mtl::TextureDescriptor GfxDeviceMetal::SurfaceTextureDescriptor(RenderSurfaceMetal& surface, uint32_t width, uint32_t height,
                                                                mtl::PixelFormat format)
{
    // Metal has no 3D depth textures, so the surface itself is turned into a 2D one and stays that
    // way.
    if (!surface.isColor && surface.dimension == kTexDim3D)
        surface.dimension = kTexDim2D;
    // The hint overrides the surface's sample count, so every test on the descriptor's count below
    // follows the hint and not surface.samples.
    const uint32_t samples = (surface.usageHints & kMetalSurfaceSingleSampleHint) != 0 ? 1u : surface.samples;
    mtl::TextureDescriptor d;
    switch (surface.dimension)
    {
    case kTexDim3D:
        d.textureType = mtl::TextureType::Type3D;
        d.depth = std::max<uint32_t>(surface.depth, 1);
        break;
    case kTexDimCube:
        d.textureType = mtl::TextureType::TypeCube;
        break;
    case kTexDim2DArray:
        d.textureType = mtl::TextureType::Type2DArray;
        d.arrayLength = std::max<uint32_t>(surface.depth, 1);
        break;
    case kTexDimCubeArray:
        d.textureType = mtl::TextureType::Type2D;
        d.arrayLength = std::max<uint32_t>(surface.depth, 1);
        break;
    default:
        d.textureType = mtl::TextureType::Type2D;
        break;
    }
    // Both sizes must be given to count; if either is 0, both fall back to the surface.
    d.width = width != 0 && height != 0 ? width : surface.width;
    d.height = width != 0 && height != 0 ? height : surface.height;
    d.pixelFormat = format;
    // Depth takes part for 3D textures alone, because array layers do not shrink from one mip
    // level to the next.
    d.mipmapLevelCount = (surface.flags & kSurfaceHasMipMaps) != 0
                             ? MipLevelsFor(d.width, d.height, d.textureType == mtl::TextureType::Type3D ? d.depth : 1)
                             : 1;
    d.sampleCount = MetalSurfaceSampleCount(*MetalDevice(), samples);
    // Metal has a separate type for multisampled 2D textures, so the switch happens after both the
    // type and the final sample count are known.
    if (d.sampleCount > 1 && d.textureType == mtl::TextureType::Type2D)
        d.textureType = mtl::TextureType::Type2DMultisample;
    d.usage = mtl::kTextureUsageShaderRead | mtl::kTextureUsageRenderTarget;
    if ((surface.flags & kSurfaceRandomWrite) != 0)
        d.usage |= mtl::kTextureUsageShaderWrite;
    if ((surface.flags & kSurfaceMemoryless) != 0 && GetGraphicsCaps().hasMemorylessRenderTargets)
        d.storageMode = mtl::StorageMode::Memoryless;
    return d;
}

// An existing texture is kept unless the surface is dynamically scaled, so calling this again on
// an ordinary surface changes nothing, even with a different descriptor.
void GfxDeviceMetal::CreateSurfaceTexture(RenderSurfaceMetal& surface, const mtl::TextureDescriptor& descriptor)
{
    const bool scaled = (surface.flags & kSurfaceDynamicallyScaled) != 0;
    if (surface.texture != nullptr && !scaled)
        return;
    // ReallocRenderSurface reads this recorded format to rebuild the texture at another size.
    if (scaled && GetGraphicsCaps().hasDynamicResolution)
        surface.pixelFormat = descriptor.pixelFormat;
    ReleaseSlot(surface.texture);
    if (descriptor.pixelFormat == mtl::PixelFormat::Invalid)
        return;
    // The slot takes over the detached reference, which ReleaseSlot later gives up. Creation can
    // fail, hence the null test before registering.
    surface.texture = MetalDevice()->newTexture(descriptor).detach();
    if (surface.texture != nullptr && surface.textureID.m_ID != 0)
        RegisterMetalTexture(surface.textureID, surface.texture);
}

// The descriptor is taken by value, so the caller's copy keeps its sample count and can still be
// used for a stencil texture.
mtl::Texture* GfxDeviceMetal::NewResolveTexture(mtl::TextureDescriptor descriptor, const mtl::Texture* twin)
{
    descriptor.sampleCount = 1;
    descriptor.textureType = mtl::TextureType::Type2D;
    // A resolve texture exists to be read after the pass, which memoryless storage cannot offer,
    // so it gets private storage instead.
    if (descriptor.storageMode == mtl::StorageMode::Memoryless && GetGraphicsCaps().hasMemorylessRenderTargets)
        descriptor.storageMode = mtl::StorageMode::Private;
    mtl::Texture* resolve = MetalDevice()->newTexture(descriptor).detach();
    if (twin != nullptr && !twin->label().empty())
        LabelResolved(resolve, twin);
    return resolve;
}

void GfxDeviceMetal::CreateColorTextures(RenderSurfaceMetal& surface, mtl::PixelFormat format, uint32_t width, uint32_t height)
{
    if ((surface.flags & kSurfaceNoBackendObject) != 0)
        return;
    const mtl::TextureDescriptor d = SurfaceTextureDescriptor(surface, width, height, format);
    CreateSurfaceTexture(surface, d);
    // Released even when no new one follows, so a surface that is now single-sampled does not keep
    // an outdated resolve texture.
    ReleaseSlot(surface.resolveTexture);
    if (d.sampleCount >= 2 && format != mtl::PixelFormat::Invalid)
    {
        surface.resolveTexture = NewResolveTexture(d, surface.texture);
        if (surface.textureID.m_ID != 0)
            SetMetalTextureAlternate(surface.textureID, surface.resolveTexture);
    }
}

// The kind is 0 for no depth, 1 for depth and 2 for depth with stencil, as
// CreateDepthSurfaceResources passes it. Stencil lives in its own texture beside the depth one.
void GfxDeviceMetal::CreateDepthTextures(RenderSurfaceMetal& surface, int depthKind, uint32_t width, uint32_t height)
{
    const mtl::PixelFormat depthFormat = GetMetalDepthFormat(depthKind != 0);
    const mtl::PixelFormat stencilFormat = GetMetalStencilFormat(depthKind);
    if ((surface.flags & kSurfaceNoBackendObject) != 0)
        return;
    const mtl::TextureDescriptor d = SurfaceTextureDescriptor(surface, width, height, depthFormat);
    CreateSurfaceTexture(surface, d);
    // These go before the format test, so a surface without depth ends up with no stencil or
    // resolve textures.
    ReleaseSlot(surface.stencilTexture);
    ReleaseSlot(surface.resolveTexture);
    ReleaseSlot(surface.stencilResolveTexture);
    if (depthFormat == mtl::PixelFormat::Invalid)
        return;
    const bool withResolve =
        d.sampleCount >= 2 && (surface.flags & kSurfaceNoDepthResolveTextures) == 0 && GetGraphicsCaps().metal.hasMSAADepthResolve;
    if (withResolve)
    {
        surface.resolveTexture = NewResolveTexture(d, surface.texture);
        if (surface.textureID.m_ID != 0)
            SetMetalTextureAlternate(surface.textureID, surface.resolveTexture);
    }
    if (stencilFormat != mtl::PixelFormat::Invalid)
    {
        // Copying the depth descriptor keeps size, sample count and storage equal, as attachments
        // of one pass need matching sample counts.
        mtl::TextureDescriptor stencil = d;
        stencil.pixelFormat = stencilFormat;
        surface.stencilTexture = MetalDevice()->newTexture(stencil).detach();
        if (withResolve)
            surface.stencilResolveTexture = NewResolveTexture(stencil, surface.stencilTexture);
    }
    // The resolve slots can hold either resolve textures or single-sample companions. Going on
    // would replace the resolve textures just made if the single-sample hint were set.
    if (withResolve)
        return;
    CreateSingleSampleDepthCompanions(surface, depthKind, width, height);
}

void GfxDeviceMetal::MakeSingleSampleDepthCompanions(RenderSurfaceMetal& surface, int depthKind)
{
    if ((surface.flags & kSurfaceNoBackendObject) != 0)
        return;
    // Zero sizes select the surface's own size. The main depth and stencil textures are left
    // alone, so they may stay multisampled beside the new companions.
    CreateSingleSampleDepthCompanions(surface, depthKind, 0, 0);
}

void GfxDeviceMetal::CreateSingleSampleDepthCompanions(RenderSurfaceMetal& surface, int depthKind, uint32_t width, uint32_t height)
{
    // The single-sample companions a pass draws into while the surface is
    // rendered single-sampled.
    const mtl::PixelFormat depthFormat = GetMetalDepthFormat(depthKind != 0);
    const mtl::PixelFormat stencilFormat = GetMetalStencilFormat(depthKind);
    // Recorded before the early exit, so the kind is kept even when no companion is made.
    surface.depthFormat = static_cast<uint32_t>(depthKind);
    if ((surface.usageHints & kMetalSurfaceSingleSampleHint) == 0 || depthFormat == mtl::PixelFormat::Invalid)
        return;
    // Past the hint test above, so a surface without the hint keeps its resolve textures. The same
    // hint makes SurfaceTextureDescriptor return one sample here.
    ReleaseSlot(surface.resolveTexture);
    ReleaseSlot(surface.stencilResolveTexture);
    const mtl::TextureDescriptor single = SurfaceTextureDescriptor(surface, width, height, depthFormat);
    surface.resolveTexture = MetalDevice()->newTexture(single).detach();
    if (surface.resolveTexture != nullptr && surface.texture != nullptr)
        surface.resolveTexture->setLabel(surface.texture->label());
    if (stencilFormat != mtl::PixelFormat::Invalid)
    {
        mtl::TextureDescriptor stencil = single;
        stencil.pixelFormat = stencilFormat;
        surface.stencilResolveTexture = MetalDevice()->newTexture(stencil).detach();
        if (surface.stencilResolveTexture != nullptr && surface.stencilTexture != nullptr)
            surface.stencilResolveTexture->setLabel(surface.stencilTexture->label());
    }
}

bool GfxDeviceMetal::CreateColorSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format)
{
    RenderSurfaceMetal* metal = AsMetalSurface(surface);
    if (metal == nullptr)
        return true;
    const mtl::PixelFormat pixelFormat =
        GetMetalPixelFormatOfRenderTextureFormat(GetRenderTextureFormatOfGraphicsFormat(format), (metal->flags & kSurfaceSRGB) != 0);
    CreateColorTextures(*metal, pixelFormat, 0, 0);
    return true;
}

bool GfxDeviceMetal::CreateDepthSurfaceResources(RenderSurfaceBase* surface, GraphicsFormat format)
{
    RenderSurfaceMetal* metal = AsMetalSurface(surface);
    if (metal == nullptr)
        return true;
    // A format with stencil gives 2, another depth format gives 1, and kFormatNone gives 0, for
    // which CreateDepthTextures makes no stencil or resolve textures.
    const int kind = format == kFormatNone ? 0 : IsStencilGraphicsFormat(format) ? 2 : 1;
    CreateDepthTextures(*metal, kind, 0, 0);
    return true;
}

void GfxDeviceMetal::DestroySurfaceResources(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = AsMetalSurface(surface);
    if (metal == nullptr || metal->isBackBuffer)
        return;
    // The texture table's entry goes first, then the references held by the surface's own slots.
    if (metal->textureID.m_ID != 0)
        DeleteMetalTexture(metal->textureID);
    ReleaseSurfaceTextures(*metal);
}

void GfxDeviceMetal::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = AsMetalSurface(surface);
    // A proxy resolves to a different pointer, so the comparison keeps the target's textures alive
    // when just the proxy is deallocated. The base class still gets the original pointer.
    if (metal != nullptr && !metal->isBackBuffer && metal == surface)
        ReleaseSurfaceTextures(*metal);
    GfxDeviceMetalBase::DeallocRenderSurface(surface);
}

void GfxDeviceMetal::SetRenderSurfaceTextureID(RenderSurfaceBase* surface, TextureID texture)
{
    RenderSurfaceMetal* metal = AsMetalSurface(surface);
    if (metal != nullptr && metal->texture != nullptr && texture.m_ID != 0)
        RegisterMetalTexture(texture, metal->texture);
}

void GfxDeviceMetal::SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    RenderSurfaceMetal* metal = AsMetalSurface(surface);
    if (metal == nullptr)
        return;
    if ((flags & kMetalSurfaceSingleSampleHint) != 0 && !GetGraphicsCaps().metal.hasStoreAndMultisampleResolve)
    {
        // A surface being rendered keeps its sample mode.
        const RenderTargetSetup& active = ActiveTargets();
        bool inUse = false;
        for (int i = 0; i < std::clamp(active.colorCount, 0, 8); ++i)
        {
            const RenderSurfaceMetal* color = AsMetalSurface(active.color[i]);
            // Textures are compared, not surfaces, because two records can share one texture after
            // CopyRenderSurfaceRecord or a shared resolve.
            inUse = inUse || (color != nullptr && color->texture == metal->texture);
        }
        const RenderSurfaceMetal* depth = AsMetalSurface(active.depth);
        inUse = inUse || (depth != nullptr && depth->texture == metal->texture);
        if (inUse)
            flags &= ~kMetalSurfaceSingleSampleHint;
    }
    // The new flags replace the old hints as a whole; a bit left out by the caller is cleared.
    metal->usageHints = flags;
}

void GfxDeviceMetal::ReallocRenderSurface(RenderSurfaceBase* surface, float scaleX, float scaleY)
{
    RenderSurfaceMetal* metal = AsMetalSurface(surface);
    if (metal == nullptr || !GetGraphicsCaps().hasDynamicResolution || (metal->flags & kSurfaceNoBackendObject) != 0)
        return;
    // Rounds up and keeps the result within 16 bits: 1921 at scale 0.5 is 960.5, so 961. The input
    // is the unscaled size, so repeated calls do not compound.
    const auto scaled = [](uint16_t size, float scale)
    { return static_cast<uint16_t>(std::clamp(std::ceil(static_cast<float>(size) * scale), 0.0f, 65535.0f)); };
    const uint16_t width = scaled(metal->width, scaleX);
    const uint16_t height = scaled(metal->height, scaleY);
    if (width == metal->scaledWidth && height == metal->scaledHeight)
        return;
    metal->scaledWidth = width;
    metal->scaledHeight = height;
    const mtl::PixelFormat format = metal->pixelFormat;
    // A depth surface with a stencil texture keeps it: the recorded format
    // names the depth part only.
    const int depthKind = metal->stencilTexture != nullptr ? 2 : GetDepthFormatKindOfMetalPixelFormat(format);
    // Emptying the slots matters because CreateSurfaceTexture keeps an existing texture when the
    // surface lacks kSurfaceDynamicallyScaled.
    DestroySurfaceResources(metal);
    if (metal->isColor)
        CreateColorTextures(*metal, format, width, height);
    else
        CreateDepthTextures(*metal, depthKind, width, height);
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    MetalTextureEntry* entry = GetTextureEntry(texture);
    if (entry == nullptr || !entry->texture)
        return;
    // Labelled before the alternate, whose label is derived from this one.
    entry->texture->setLabel(MsaaLabel(name, *entry->texture));
    LabelResolved(entry->alternate.get(), entry->texture.get());
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    RenderSurfaceMetal* metal = AsMetalSurface(surface);
    if (metal == nullptr || (metal->flags & kSurfaceNoBackendObject) != 0 || metal->texture == nullptr)
        return;
    metal->texture->setLabel(MsaaLabel(name, *metal->texture));
    LabelResolved(metal->resolveTexture, metal->texture);
    if (metal->isColor)
        return;
    if (metal->stencilTexture != nullptr)
        metal->stencilTexture->setLabel(MsaaLabel(name, *metal->stencilTexture));
    LabelResolved(metal->stencilResolveTexture, metal->stencilTexture);
}

// Copies the overlap of the two textures at level 0, slice 0, without scaling: 1024 x 512 into 512
// x 512 copies 512 x 512 from the origin. Callers end the render pass first, because the blit
// needs an encoder of its own.
void GfxDeviceMetalBase::BlitSurfaceCopy(mtl::Texture* source, RenderSurfaceMetal& destination)
{
    if (source == nullptr || destination.texture == nullptr)
        return;
    mtl::BlitCommandEncoder* blit = m_Context.GetBlitEncoder();
    if (blit == nullptr)
        return;
    const mtl::Size size{std::min(source->width(), destination.texture->width()), std::min(source->height(), destination.texture->height()),
                         1};
    blit->copyFromTexture(source, 0, 0, {0, 0, 0}, size, destination.texture, 0, 0, {0, 0, 0});
    blit->endEncoding();
}

// Picks one of two ways to fill the destination: sharing a texture by reference, for memoryless
// sources and those with a resolve target, or a blit copy for the rest.
void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    RenderSurfaceMetal* from = AsMetalSurface(source);
    RenderSurfaceMetal* to = AsMetalSurface(destination);
    if (from == nullptr || to == nullptr || ((from->flags | to->flags) & kSurfaceNoBackendObject) != 0)
        return;
    mtl::Texture* copy = from->resolveTexture != nullptr ? from->resolveTexture : from->texture;
    const auto share = [this, to](mtl::Texture* texture)
    {
        if (texture == nullptr || texture == to->texture)
            return;
        // The destination needs a reference of its own, since its slot will be released
        // independently of the source. The table is then pointed at the new texture.
        texture->retain();
        ReleaseSlot(to->texture);
        to->texture = texture;
        if (to->textureID.m_ID != 0)
            RegisterMetalTexture(to->textureID, texture);
    };
    // Memoryless contents cannot be copied once the pass is over, so the texture itself is shared.
    if ((from->flags & kSurfaceMemoryless) != 0)
    {
        share(copy);
        return;
    }
    // Stays -1 when the source is not being rendered to; otherwise it is the colour slot, which
    // also indexes the pass's attachments.
    int slot = -1;
    const RenderTargetSetup& active = ActiveTargets();
    for (int i = 0; i < std::clamp(active.colorCount, 0, 8); ++i)
        if (AsMetalSurface(active.color[i]) == from)
            slot = i;
    if (from->resolveTarget != nullptr)
    {
        if (slot >= 0)
            share(CurrentPassDescriptor().colorAttachments[static_cast<size_t>(slot)].resolveTexture.get());
        return;
    }
    // The flag is set while the pass is still open. The pass is then ended so that the blit can
    // open its encoder.
    if (slot >= 0)
        m_ResolveFlags[slot] = true;
    EndRenderEncoding(true);
    BlitSurfaceCopy(copy, *to);
}

// The first parameter is ignored: the source is whatever depth surface is active. The pass ends
// even when the checks below stop the copy.
void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* destination)
{
    RenderSurfaceMetal* to = AsMetalSurface(destination);
    RenderSurfaceMetal* depth = AsMetalSurface(ActiveTargets().depth);
    EndRenderEncoding(true);
    if (to == nullptr || depth == nullptr || ((to->flags | depth->flags) & kSurfaceNoBackendObject) != 0)
        return;
    BlitSurfaceCopy(depth->texture, *to);
}

// Copies a whole surface record and then corrects its texture reference counts. A new owning field
// in RenderSurfaceMetal would need the same care here, because memcpy copies bare pointers.
void GfxDeviceMetalBase::CopyRenderSurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr || destination == source)
        return;
    if (destination == &m_BackBufferRecords[0] || destination == &m_BackBufferRecords[1])
    {
        GfxDeviceMetalBase::NullGfxDevice::CopyRenderSurfaceRecord(destination, source);
        return;
    }
    RenderSurfaceMetal& to = *static_cast<RenderSurfaceMetal*>(destination);
    const RenderSurfaceMetal& from = *static_cast<const RenderSurfaceMetal*>(source);
    // Compared before the copy overwrites the destination; afterwards the answer would always be
    // yes.
    const bool same = to.textureID == from.textureID && to.width == from.width && to.height == from.height;
    const uint32_t hints = to.usageHints;
    const uint32_t depthFormat = to.depthFormat;
    mtl::Texture* held[4] = {to.texture, to.resolveTexture, to.stencilTexture, to.stencilResolveTexture};
    std::memcpy(static_cast<void*>(&to), &from, sizeof(RenderSurfaceMetal));
    // The new references are taken before the old ones are dropped, so a texture found in both
    // records never falls to zero in between.
    for (mtl::Texture* texture : {to.texture, to.resolveTexture, to.stencilTexture, to.stencilResolveTexture})
        if (texture != nullptr)
            texture->retain();
    for (mtl::Texture* texture : held)
        if (texture != nullptr)
            texture->release();
    // When the record still describes the same texture at the same size, the destination's own
    // hints survive. By now isColor holds the source's value.
    if (same)
    {
        to.usageHints = hints;
        if (!to.isColor)
            to.depthFormat = depthFormat;
    }
}

// Marks the contents as not worth loading or storing, which spares memory traffic on tile-based
// GPUs. Store actions change just for slots of m_Setup that hold this very pointer; a proxy is not
// unwrapped.
void GfxDeviceMetal::DiscardSurfaceContents(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    surface->loadAction = kLoadActionDontCare;
    // The loop does not stop at the first match, so a surface bound to several slots is marked in
    // each. The clamp keeps the index within eight colour slots.
    for (int i = 0; i < std::clamp(m_Setup.colorCount, 0, 8); ++i)
        if (m_Setup.color[i] == surface)
            m_Setup.colorStoreAction[i] = kStoreActionDontCare;
    if (m_Setup.depth == surface)
        m_Setup.depthStoreAction = kStoreActionDontCare;
}
