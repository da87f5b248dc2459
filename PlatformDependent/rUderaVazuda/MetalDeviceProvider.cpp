/*
 * Connects the platform layer's Metal calls to the engine's Metal device. Surfaces arrive as base
 * pointers, are resolved through a proxy to their Metal record, and are shown to the platform as
 * backend records held in a map until the surface is destroyed. A surface may still wait for its
 * drawable: its backend then carries a token, and passing that to DrawableTexture fetches the
 * texture and stores it in the surface. CreatePlatformMetalGfxDevice installs the shared provider
 * once a device exists, and CopyToMetalSystemBuffer uses the same provider to blit one surface
 * into another.
 */
#include "PlatformDependent/rUderaVazuda/MetalDeviceProvider.h"

#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/Programs/GpuProgramMetal.h"

namespace
{
PlatformMetalDevice s_Provider;

RenderSurfaceMetal* MetalSurface(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(ResolveRenderSurfaceProxy(surface));
}
} // namespace

void* PlatformMetalDevice::Device()
{
    GfxDeviceMetal* metal = GetMetalGfxDevice();
    return metal != nullptr ? metal->MetalDevice() : nullptr;
}

void* PlatformMetalDevice::CurrentCommandBuffer()
{
    return VeltoCurrentMTLCommandBuffer();
}

void* PlatformMetalDevice::CurrentCommandEncoder()
{
    GfxDeviceMetal* metal = GetMetalGfxDevice();
    return metal != nullptr ? metal->EncodingContext().RenderEncoder() : nullptr;
}

void PlatformMetalDevice::EndCurrentCommandEncoder()
{
    if (GfxDeviceMetal* metal = GetMetalGfxDevice())
        metal->EndRenderEncoding(true);
}

void* PlatformMetalDevice::CopyCurrentRenderPassDescriptor()
{
    GfxDeviceMetal* metal = GetMetalGfxDevice();
    Mutex::AutoUnlock lock(m_Mutex);
    // Dropping the old copy first ends the life of the pointer from the previous call, also when
    // this call returns null.
    m_PassCopy.reset();
    if (metal == nullptr || !metal->EncodingContext().InRenderPass())
        return nullptr;
    m_PassCopy = std::make_shared<mtl::RenderPassDescriptor>(metal->CurrentPassDescriptor());
    return m_PassCopy.get();
}

MetalSurfaceBackend* PlatformMetalDevice::SurfaceBackend(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = MetalSurface(surface);
    if (metal == nullptr || GetMetalGfxDevice() == nullptr)
        return nullptr;
    Mutex::AutoUnlock lock(m_Mutex);
    // The key is the pointer as passed, before proxy resolution, and DestroyRenderSurface erases
    // by the same key. Map nodes do not move, so the returned pointer survives insertions for
    // other surfaces, but its contents are rewritten at the next ask for this one.
    MetalSurfaceBackend& backend = m_Backends[surface];
    backend.texture = metal->texture;
    backend.resolveOrStencilTexture = metal->isColor ? metal->resolveTexture : metal->stencilTexture;
    // DrawableTexture casts this token back to RenderSurfaceMetal, so it has to be the resolved
    // record, not the surface passed in.
    backend.pendingDrawable = metal->drawablePending ? metal : nullptr;
    backend.isBackBuffer = metal->isBackBuffer || metal->drawablePending;
    return &backend;
}

void* PlatformMetalDevice::DrawableTexture(void* drawable)
{
    // The token is the surface waiting for its drawable.
    RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(drawable);
    const MetalShellServices& shell = GetMetalShellServices();
    if (surface == nullptr || !surface->drawablePending || shell.acquireDrawable == nullptr)
        return nullptr;
    mtl::Texture* texture = shell.acquireDrawable();
    if (texture != nullptr)
    {
        // In place of the proxy, as the device's first pass would do. The
        // device's back-buffer records borrow their textures; every other
        // surface holds a reference to each (its reset lets go of them).
        mtl::Texture*& slot = surface->resolveTexture != nullptr ? surface->resolveTexture : surface->texture;
        if (surface->isBackBuffer)
            slot = texture;
        else
            mtl::RetainInto(slot, texture);
    }
    // Cleared even when the shell had no drawable, so the slot then keeps its earlier texture.
    // Another call with the same token gives null until the flag is set again.
    surface->drawablePending = false;
    return texture;
}

bool PlatformMetalDevice::SupportsMemorylessTextures()
{
    return GetMetalGfxDevice() != nullptr && GetGraphicsCaps().hasMemorylessRenderTargets;
}

RenderSurfaceBase* PlatformMetalDevice::CreateRenderSurface(bool color)
{
    GfxDeviceMetal* metal = GetMetalGfxDevice();
    return metal != nullptr ? metal->AllocRenderSurface(color) : nullptr;
}

void PlatformMetalDevice::ResetRenderSurface(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metal = MetalSurface(surface);
    // Back-buffer records borrow their textures, so a release here would give up references that
    // were never taken.
    if (metal == nullptr || metal->isBackBuffer)
        return;
    mtl::RetainInto(metal->texture, nullptr);
    mtl::RetainInto(metal->resolveTexture, nullptr);
    mtl::RetainInto(metal->stencilTexture, nullptr);
    metal->drawablePending = false;
}

TextureID PlatformMetalDevice::TextureResourceId(RenderSurfaceBase* surface, void*)
{
    GfxDeviceMetal* metal = GetMetalGfxDevice();
    // A surface that already has an ID keeps it. A new ID is only returned, not stored in the
    // surface; CreateRenderSurfaceFromTexture stores the one it is given.
    if (surface != nullptr && surface->textureID.m_ID != 0)
        return surface->textureID;
    return metal != nullptr ? metal->CreateTextureID() : TextureID();
}

void PlatformMetalDevice::RegisterResource(TextureID id, void* object)
{
    if (GfxDeviceMetal* metal = GetMetalGfxDevice(); metal != nullptr && object != nullptr && id.m_ID != 0)
        metal->RegisterMetalTexture(id, static_cast<mtl::Texture*>(object));
}

uint32_t PlatformMetalDevice::TexturePixelFormat(void* texture)
{
    return texture != nullptr ? static_cast<uint32_t>(static_cast<mtl::Texture*>(texture)->pixelFormat()) : 0;
}

bool PlatformMetalDevice::IsTextureMemoryless(void* texture)
{
    return texture != nullptr && static_cast<mtl::Texture*>(texture)->storageMode() == mtl::StorageMode::Memoryless;
}

RenderSurfaceBase* PlatformMetalDevice::CreateRenderSurfaceFromTexture(RenderSurfaceBase* surface, const MetalSurfaceFromTexture& fill)
{
    RenderSurfaceMetal* metal = MetalSurface(surface);
    if (metal == nullptr || GetMetalGfxDevice() == nullptr)
        return nullptr;
    mtl::Texture* texture = static_cast<mtl::Texture*>(fill.backend.texture);
    mtl::Texture* second = static_cast<mtl::Texture*>(fill.backend.resolveOrStencilTexture);
    metal->textureID = fill.resourceID;
    metal->isColor = fill.color;
    metal->dimension = fill.dimension;
    metal->flags = fill.flags & ~kMetalFillGivenSurface;
    // These values stand when the fill brings no texture at all; width and height then stay
    // unchanged.
    metal->samples = 1;
    metal->mipCount = 1;
    metal->depth = 1;
    const mtl::Texture* sized = texture != nullptr ? texture : second;
    if (sized != nullptr)
    {
        // Clamped because the size is stored in 16 bits: a width of 70000 would wrap to 4464, but
        // becomes 65535.
        metal->width = metal->scaledWidth = static_cast<uint16_t>(std::min<uint32_t>(sized->width(), 0xFFFF));
        metal->height = metal->scaledHeight = static_cast<uint16_t>(std::min<uint32_t>(sized->height(), 0xFFFF));
        metal->samples = static_cast<uint8_t>(std::max<uint32_t>(sized->sampleCount(), 1));
        metal->mipCount = static_cast<uint8_t>(std::max<uint32_t>(sized->mipmapLevelCount(), 1));
    }
    mtl::RetainInto(metal->texture, texture);
    mtl::RetainInto(fill.color ? metal->resolveTexture : metal->stencilTexture, second);
    // Only the fact that a drawable is pending is kept; the next SurfaceBackend call makes this
    // surface its own token.
    metal->drawablePending = fill.backend.pendingDrawable != nullptr;
    return metal;
}

void PlatformMetalDevice::DeleteTexture(TextureID id)
{
    if (GfxDeviceMetal* metal = GetMetalGfxDevice())
        metal->DeleteMetalTexture(id);
}

void PlatformMetalDevice::DestroyRenderSurface(RenderSurfaceBase* surface)
{
    GfxDeviceMetal* metal = GetMetalGfxDevice();
    {
        // The record goes even without a device, and a pointer SurfaceBackend gave out for this
        // key is invalid from here on.
        Mutex::AutoUnlock lock(m_Mutex);
        m_Backends.erase(surface);
    }
    if (metal == nullptr || surface == nullptr)
        return;
    ResetRenderSurface(surface);
    metal->DeallocRenderSurface(surface);
}

GfxDevice* CreatePlatformMetalGfxDevice()
{
    InstallMetalGpuPrograms();
    GfxDevice* device = CreateMetalGfxDevice();
    if (device == nullptr)
        return nullptr;
    // Comes after the null check, so a failed creation leaves the provider installed before it in
    // place.
    Seam<IPlatformMetalDevice>::Install(&s_Provider);
    RegisterMetalPluginInterfaces();
    return device;
}

void UninstallPlatformMetalDevice()
{
    Seam<IPlatformMetalDevice>::Install(nullptr);
}

bool CopyToMetalSystemBuffer(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (GetMetalGfxDevice() == nullptr || source == nullptr || destination == nullptr)
        return false;
    MetalSurfaceBackend* from = s_Provider.SurfaceBackend(source);
    if (from == nullptr)
        return false;
    mtl::Texture* rendered = static_cast<mtl::Texture*>(from->texture);
    // A blit cannot turn a multisampled image into a single-sampled one, so the resolve texture is
    // taken instead; without one the copy is refused below.
    if (rendered != nullptr && rendered->sampleCount() > 1)
        rendered = static_cast<mtl::Texture*>(from->resolveOrStencilTexture);
    MetalSurfaceBackend* to = s_Provider.SurfaceBackend(destination);
    if (rendered == nullptr || to == nullptr)
        return false;
    mtl::Texture* target = static_cast<mtl::Texture*>(to->pendingDrawable != nullptr ? s_Provider.DrawableTexture(to->pendingDrawable) : to->texture);
    // Tested before the encoder is ended, so a refusal leaves an open render pass running. A
    // pending drawable has already been fetched by then.
    if (target == nullptr || target->isFramebufferOnly() || target->width() != rendered->width() || target->height() != rendered->height() ||
        target->pixelFormat() != rendered->pixelFormat() || target->sampleCount() != 1)
        return false;
    // Metal allows one open encoder per command buffer, so the render encoder has to end before
    // the blit encoder is made.
    s_Provider.EndCurrentCommandEncoder();
    mtl::CommandBuffer* buffer = static_cast<mtl::CommandBuffer*>(s_Provider.CurrentCommandBuffer());
    if (buffer == nullptr)
        return false;
    mtl::BlitCommandEncoder* blit = buffer->blitCommandEncoder();
    if (blit == nullptr)
        return false;
    blit->copyFromTexture(rendered, 0, 0, {0, 0, 0}, {rendered->width(), rendered->height(), 1}, target, 0, 0, {0, 0, 0});
    // The blit must be closed before another encoder can open. Nothing is committed here, so the
    // copy runs only once the command buffer is committed.
    blit->endEncoding();
    return true;
}
