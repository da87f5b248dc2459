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
    MetalSurfaceBackend& backend = m_Backends[surface];
    backend.texture = metal->texture;
    backend.resolveOrStencilTexture = metal->isColor ? metal->resolveTexture : metal->stencilTexture;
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
        // The display's texture, borrowed as the device's first pass would.
        if (surface->resolveTexture != nullptr)
            surface->resolveTexture = texture;
        else
            surface->texture = texture;
    }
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
    metal->samples = 1;
    metal->mipCount = 1;
    metal->depth = 1;
    const mtl::Texture* sized = texture != nullptr ? texture : second;
    if (sized != nullptr)
    {
        metal->width = metal->scaledWidth = static_cast<uint16_t>(std::min<uint32_t>(sized->width(), 0xFFFF));
        metal->height = metal->scaledHeight = static_cast<uint16_t>(std::min<uint32_t>(sized->height(), 0xFFFF));
        metal->samples = static_cast<uint8_t>(std::max<uint32_t>(sized->sampleCount(), 1));
        metal->mipCount = static_cast<uint8_t>(std::max<uint32_t>(sized->mipmapLevelCount(), 1));
    }
    mtl::RetainInto(metal->texture, texture);
    mtl::RetainInto(fill.color ? metal->resolveTexture : metal->stencilTexture, second);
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
    Seam<IPlatformMetalDevice>::Install(&s_Provider);
    RegisterMetalPluginInterfaces();
    return device;
}

void UninstallPlatformMetalDevice()
{
    Seam<IPlatformMetalDevice>::Install(nullptr);
}
