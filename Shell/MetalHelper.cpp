/*
 * Creates, swaps and releases the Metal textures behind a display surface and wraps them for the
 * engine. Setup makes the system proxies, the render targets and the depth buffers, then
 * MakeEngineSurfacesMTL wraps whichever exist. In a frame, StartFrameRenderingMTL puts a proxy in
 * systemColorRB, AcquireDrawable replaces it with the layer's drawable texture, the present
 * functions blit and schedule it, and EndFrameRenderingMTL lets it go. The surface record holds
 * raw pointers that own references, so its texture slots are changed through Store, Clear or
 * RetainInto.
 */
#include "Shell/MetalHelper.h"

#include <atomic>
#include <mutex>

#include "Host/iOS/Assertion.h"
#include "Host/Metal/Metal.h"
#include "Host/Metal/MetalLayer.h"
#include "Shell/CVTextureCache.h"
#include "Shell/DisplayEngineServices.h"
#include "Shell/DisplayManager.h"
#include "Shell/RenderPluginDelegate.h"

namespace
{
const char kMetalHelperFile[] = "MetalHelper";

constexpr mtl::TextureUsage kSurfaceUsage = mtl::kTextureUsageShaderRead | mtl::kTextureUsageRenderTarget;
constexpr uint32_t kFallbackSampleCount = 4;

bool s_RenderingInited = false;

// Stores a new object (whose reference the slot takes over), releasing the
// previous one.
template <class T> void Store(T*& slot, mtl::Ref<T> object)
{
    // The slot must be null or own a reference. The new object arrives with its own reference, so
    // releasing the old one first is harmless even if both are the same object.
    if (slot != nullptr)
        slot->release();
    slot = object.detach();
}

template <class T> void Clear(T*& slot)
{
    // Storing an empty reference releases the object and leaves null, so clearing twice does
    // nothing more.
    Store(slot, mtl::Ref<T>());
}

void SetByCompareAndSwap(int32_t& field, int32_t value)
{
    std::atomic_ref<int32_t> atomic(field);
    int32_t expected = atomic.load(std::memory_order_acquire);
    // A failed exchange reloads expected with the current value, so the loop body has nothing to
    // do. The weak form may also fail for no reason, which the retry covers.
    while (!atomic.compare_exchange_weak(expected, value, std::memory_order_acq_rel))
    {
    }
}

// The render side has the target size and the requested sample count; the system side below has
// the system size and one sample.
SurfaceDesc RenderDesc(const VeltoDisplaySurfaceMTL& surface)
{
    return SurfaceDesc{surface.targetW, surface.targetH, 1, surface.msaaSamples, 1};
}

SurfaceDesc SystemDesc(const VeltoDisplaySurfaceMTL& surface)
{
    return SurfaceDesc{surface.systemW, surface.systemH, 1, 1, 1};
}

uint32_t SupportedSampleCount(const VeltoDisplaySurfaceMTL& surface)
{
    // Needs a non-null device. If 8 samples are wanted and the device lacks them, the result is 4.
    // Colour and depth both ask here, so their counts agree, as Metal requires of attachments in
    // one pass.
    const uint32_t wanted = static_cast<uint32_t>(surface.msaaSamples);
    return surface.device->supportsTextureSampleCount(wanted) ? wanted : kFallbackSampleCount;
}

mtl::TextureDescriptor Descriptor2D(mtl::PixelFormat format, uint32_t width, uint32_t height)
{
    mtl::TextureDescriptor descriptor;
    descriptor.textureType = mtl::TextureType::Type2D;
    descriptor.pixelFormat = format;
    descriptor.width = width;
    descriptor.height = height;
    descriptor.depth = 1;
    descriptor.arrayLength = 1;
    descriptor.mipmapLevelCount = 1;
    descriptor.usage = kSurfaceUsage;
    return descriptor;
}

void Multisampled(mtl::TextureDescriptor& descriptor, uint32_t samples)
{
    descriptor.textureType = mtl::TextureType::Type2DMultisample;
    descriptor.sampleCount = samples;
}

mtl::Texture* CurrentProxy(const VeltoDisplaySurfaceMTL& surface)
{
    // C++ keeps the sign of the dividend in %, so the second step brings negatives into 0 to 2: -1
    // gives -1, then 2, and 4 gives 1.
    const int32_t index = ((surface.drawableProxyIndex % 3) + 3) % 3;
    return surface.drawableProxyRT[index];
}

void SetSystemColorToProxy(VeltoDisplaySurfaceMTL& surface)
{
    // The slot takes a reference of its own, so clearing systemColorRB later does not free the
    // proxy held in the array.
    mtl::RetainInto(surface.systemColorRB, CurrentProxy(surface));
}
} // namespace

void InitRenderingMTL()
{
    // MSAA counts as supported under Metal (DisplayMsaaSupported answers so
    // for the selected API); the descriptors are the device's own type.
    s_RenderingInited = true;
}

bool IsRenderingInitedMTL()
{
    return s_RenderingInited;
}

uint32_t SystemColorFormatMTL(const VeltoDisplaySurfaceMTL& surface)
{
    // The extended-range formats need both the surface's wish and the engine's support; otherwise
    // the 8-bit format is used. The sRGB choice applies in both cases.
    if (surface.wideColor && GetDisplayEngineServices().supportsWideColor())
        return static_cast<uint32_t>(surface.srgb ? mtl::PixelFormat::BGR10_XR_sRGB : mtl::PixelFormat::BGR10_XR);
    return static_cast<uint32_t>(surface.srgb ? mtl::PixelFormat::BGRA8Unorm_sRGB : mtl::PixelFormat::BGRA8Unorm);
}

void MakeSystemBuffersMTL(VeltoDisplaySurfaceMTL& surface)
{
    const mtl::PixelFormat format = static_cast<mtl::PixelFormat>(SystemColorFormatMTL(surface));
    // A surface without a layer skips this setup but still gets its proxies below.
    if (surface.layer != nullptr)
    {
        // The drawable is then presented by a command buffer, not together with a Core Animation
        // transaction.
        surface.layer->setPresentsWithTransaction(false);
        surface.layer->setDrawsAsynchronously(true);
        surface.layer->setDevice(surface.device);
        surface.layer->setPixelFormat(format);
        surface.layer->setFramebufferOnly(surface.framebufferOnly != 0);
    }
    // Recorded before the device test, so the format is known even when no texture can be made.
    surface.colorFormat = static_cast<uint32_t>(format);
    if (surface.device == nullptr)
        return;
    const mtl::TextureDescriptor descriptor = Descriptor2D(format, surface.systemW, surface.systemH);
    // lock_guard needs some mutex when there is no layer; this local one excludes no other thread.
    // It is declared before the guard so that it outlives it.
    std::recursive_mutex fallbackLock;
    std::lock_guard<std::recursive_mutex> lock(surface.layer != nullptr ? surface.layer->objectLock() : fallbackLock);
    SetByCompareAndSwap(surface.drawableProxyCounter, 0);
    for (int i = 0; i < 3; ++i)
    {
        // The counter and the marks are reset together with the textures they go with, under the
        // layer's lock.
        SetByCompareAndSwap(surface.drawableProxyMarks[i], -1);
        Store(surface.drawableProxyRT[i], surface.device->newTexture(descriptor));
        if (surface.drawableProxyRT[i] != nullptr)
            surface.drawableProxyRT[i]->setLabel("DrawableProxy");
    }
    // Empty lets Metal discard the storage at once, so nothing may rely on a proxy's contents from
    // here.
    for (mtl::Texture* proxy : surface.drawableProxyRT)
        if (proxy != nullptr)
            proxy->setPurgeableState(mtl::PurgeableState::Empty);
}

void MakeTargetBuffersMTL(VeltoDisplaySurfaceMTL& surface)
{
    // Runs before the device test, so targets of an earlier size are gone even when no new ones
    // follow.
    FreeTargetBuffersMTL(surface);
    if (surface.device == nullptr)
        return;
    const mtl::PixelFormat format = static_cast<mtl::PixelFormat>(SystemColorFormatMTL(surface));
    // A separate target is needed only for scaling or for the texture cache. Rendering 1280x720
    // for a 1920x1080 system buffer makes one; equal sizes without the cache leave targetColorRT
    // null, and without MSAA the engine then draws straight into the system buffer.
    if (surface.targetW != surface.systemW || surface.targetH != surface.systemH || surface.useCVTextureCache)
    {
        if (surface.useCVTextureCache)
            surface.cvTextureCache = NewCVTextureCache();
        if (surface.cvTextureCache != nullptr)
        {
            surface.cvTextureCacheTexture = NewTargetTextureFromCVTextureCache(surface.cvTextureCache, surface.targetW, surface.targetH, &surface.cvPixelBuffer);
            // The Metal texture comes out of the cache's texture object, so the slot retains it
            // and can be cleared like a texture made by the device.
            if (surface.cvTextureCacheTexture != nullptr)
                mtl::RetainInto(surface.targetColorRT, static_cast<mtl::Texture*>(GetMetalTextureFromCVTextureCache(surface.cvTextureCacheTexture)));
        }
        // A cache that gives no Metal texture leaves a plain one.
        if (surface.targetColorRT == nullptr)
            Store(surface.targetColorRT, surface.device->newTexture(Descriptor2D(format, surface.targetW, surface.targetH)));
        if (surface.targetColorRT != nullptr)
            surface.targetColorRT->setLabel("targetColorRT");
    }
    if (surface.msaaSamples >= 2)
    {
        mtl::TextureDescriptor descriptor = Descriptor2D(format, surface.targetW, surface.targetH);
        Multisampled(descriptor, SupportedSampleCount(surface));
        Store(surface.targetAAColorRT, surface.device->newTexture(descriptor));
        if (surface.targetAAColorRT != nullptr)
            surface.targetAAColorRT->setLabel("targetAAColorRT");
        // Multisampled rendering needs a one-sample texture to resolve into. At equal sizes none
        // was made above, so one is made here with the same format and size; an MSAA surface
        // therefore goes through the blit in PreparePresentMTL.
        if (surface.targetColorRT == nullptr)
        {
            mtl::TextureDescriptor resolve = descriptor;
            resolve.textureType = mtl::TextureType::Type2D;
            resolve.sampleCount = 1;
            Store(surface.targetColorRT, surface.device->newTexture(resolve));
        }
    }
}

void FreeTargetBuffersMTL(VeltoDisplaySurfaceMTL& surface)
{
    Clear(surface.targetColorRT);
    Clear(surface.targetAAColorRT);
    // The Metal texture's reference is already dropped; the objects it came from follow, with the
    // cache last because the other two were made through it.
    for (void** object : {&surface.cvTextureCacheTexture, &surface.cvPixelBuffer, &surface.cvTextureCache})
    {
        if (*object != nullptr)
            ReleaseCVObject(*object);
        *object = nullptr;
    }
}

void MakeDepthBufferMTL(VeltoDisplaySurfaceMTL& surface)
{
    FreeDepthBufferMTL(surface);
    // Leaves both buffers null, and MakeEngineSurfacesMTL then uses a dummy depth surface.
    if (surface.disableDepthAndStencil || surface.device == nullptr)
        return;
    mtl::TextureDescriptor descriptor = Descriptor2D(mtl::PixelFormat::Depth32Float, surface.targetW, surface.targetH);
    if (surface.msaaSamples >= 2)
        Multisampled(descriptor, SupportedSampleCount(surface));
    // Copied before the storage mode is set, so only depth becomes memoryless. Memoryless contents
    // last for a single render pass and cannot be stored; taking the copy later would put the
    // stencil under the same limit.
    mtl::TextureDescriptor stencil = descriptor;
    stencil.pixelFormat = mtl::PixelFormat::Stencil8;
    if (surface.memorylessDepth)
        descriptor.storageMode = mtl::StorageMode::Memoryless;
    Store(surface.depthRB, surface.device->newTexture(descriptor));
    Store(surface.stencilRB, surface.device->newTexture(stencil));
}

void FreeDepthBufferMTL(VeltoDisplaySurfaceMTL& surface)
{
    Clear(surface.depthRB);
    Clear(surface.stencilRB);
}

void MakeEngineSurfacesMTL(VeltoDisplaySurfaceMTL& surface)
{
    DisplayEngineServices& services = GetDisplayEngineServices();
    const SurfaceDesc render = RenderDesc(surface);
    const SurfaceDesc system = SystemDesc(surface);
    // Must come first, since the wraps below read systemColorRB.
    SetSystemColorToProxy(surface);
    // With MSAA the engine draws into the multisampled texture and resolves into targetColorRT;
    // with a plain target it draws there; otherwise it draws into the system colour. The surface
    // itself is passed only where systemColorRB is wrapped, the one texture that AcquireDrawable
    // exchanges.
    if (surface.targetAAColorRT != nullptr)
        surface.renderColorBuffer = services.wrapMetalColorSurface(surface.renderColorBuffer, surface.targetAAColorRT, surface.targetColorRT, render, nullptr);
    else if (surface.targetColorRT != nullptr)
        surface.renderColorBuffer = services.wrapMetalColorSurface(surface.renderColorBuffer, surface.targetColorRT, nullptr, render, nullptr);
    else
        surface.renderColorBuffer = services.wrapMetalColorSurface(surface.renderColorBuffer, surface.systemColorRB, nullptr, render, &surface);
    if (surface.depthRB != nullptr)
        surface.renderDepthBuffer = services.wrapMetalDepthSurface(surface.renderDepthBuffer, surface.depthRB, surface.stencilRB, render);
    else
        surface.renderDepthBuffer = services.makeDummyDepthSurface(surface.renderDepthBuffer, render);
    surface.systemColorBuffer = services.wrapMetalColorSurface(surface.systemColorBuffer, surface.systemColorRB, nullptr, system, &surface);
    surface.systemDepthBuffer = services.makeDummyDepthSurface(surface.systemDepthBuffer, system);
}

void FreeEngineSurfacesMTL(VeltoDisplaySurfaceMTL& surface)
{
    DisplayEngineServices& services = GetDisplayEngineServices();
    for (RenderSurfaceBase** engineSurface :
         {&surface.renderColorBuffer, &surface.systemColorBuffer, &surface.renderDepthBuffer, &surface.systemDepthBuffer})
    {
        // The pointers are nulled after destruction, so a second call finds nothing to destroy.
        if (*engineSurface != nullptr)
            services.destroyDisplaySurface(*engineSurface);
        *engineSurface = nullptr;
    }
}

void StartFrameRenderingMTL(VeltoDisplaySurfaceMTL& surface)
{
    DisplayEngineServices& services = GetDisplayEngineServices();
    // While a drawable is held AcquireDrawable returns that one, so last frame's must go before a
    // new one can be fetched.
    Clear(surface.drawable);
    SetSystemColorToProxy(surface);
    surface.systemColorBuffer = services.wrapMetalColorSurface(surface.systemColorBuffer, surface.systemColorRB, nullptr, SystemDesc(surface), &surface);
    // Only a surface that renders straight into the system colour needs its render buffer wrapped
    // again; a separate target stays the same from frame to frame.
    if (surface.targetColorRT == nullptr)
        surface.renderColorBuffer = services.wrapMetalColorSurface(surface.renderColorBuffer, surface.systemColorRB, nullptr, RenderDesc(surface), &surface);
}

mtl::Texture* AcquireDrawable(VeltoDisplaySurfaceMTL* surface)
{
    if (surface == nullptr)
        return nullptr;
    // The drawable is fetched on first use and kept, so later calls in the frame get the same one.
    // nextDrawable can wait for a free drawable and can return none.
    if (surface->drawable == nullptr && surface->layer != nullptr)
        Store(surface->drawable, surface->layer->nextDrawable());
    if (surface->drawable == nullptr)
        return nullptr;
    // From here systemColorRB is the drawable's texture instead of the proxy. The caller gets a
    // borrowed pointer, which it must retain to use past EndFrameRenderingMTL.
    mtl::RetainInto(surface->systemColorRB, surface->drawable->texture());
    return surface->systemColorRB;
}

void PreparePresentMTL(VeltoDisplaySurfaceMTL& surface)
{
    // Without a separate target the image is already in the system buffer, so there is nothing to
    // copy. The plugin callback follows in both cases, after the blit.
    if (surface.targetColorRT != nullptr)
        GetDisplayEngineServices().blitToSystemBuffer(surface.renderColorBuffer, surface.systemColorBuffer, surface.systemDepthBuffer);
    if (RenderPluginDelegate* delegate = ShellRenderDelegate(); delegate != nullptr && delegate->Answers(RenderPluginDelegate::kOnFrameResolved))
        delegate->OnFrameResolved();
}

void PresentSurfaceMTL(VeltoDisplaySurfaceMTL& surface)
{
    // The drawable is null if nothing acquired it in this frame, and then there is no image to
    // show.
    if (surface.drawable == nullptr)
        return;
    // Without an open command buffer there is nothing to present on.
    if (mtl::CommandBuffer* buffer = GetDisplayEngineServices().currentMTLCommandBuffer())
        buffer->presentDrawable(surface.drawable);
}

void PreparePresentNonMainMTL(VeltoDisplaySurfaceMTL& surface)
{
    if (surface.drawable == nullptr || surface.drawableCommandQueue == nullptr)
        return;
    // Presents on a buffer from the surface's own queue, not on the engine's current one. It is
    // only recorded here; EndFrameRenderingMTL commits it.
    Store(surface.presentCommandBuffer, surface.drawableCommandQueue->commandBuffer());
    surface.presentCommandBuffer->presentDrawable(surface.drawable);
}

void EndFrameRenderingMTL(VeltoDisplaySurfaceMTL& surface)
{
    if (surface.presentCommandBuffer != nullptr)
    {
        // The engine must have closed its command buffer by now. If one is still open, the return
        // below keeps the present buffer, the drawable and systemColorRB as they are.
        if (GetDisplayEngineServices().currentMTLCommandBuffer() != nullptr)
        {
            // A handler that returns leaves the frame unended.
            ios::AssertionHandler::Fail("EndFrameRenderingMTL", kMetalHelperFile, 0, "VeltoCurrentMTLCommandBuffer() == nil");
            return;
        }
        // enqueue fixes the buffer's place in its queue and commit submits it. Metal keeps a
        // committed buffer alive until it finishes, so the reference can be dropped right after.
        surface.presentCommandBuffer->enqueue();
        surface.presentCommandBuffer->commit();
        Clear(surface.presentCommandBuffer);
    }
    // The layer has few drawables and reuses one only once it is let go; holding these references
    // longer could stall nextDrawable.
    Clear(surface.systemColorRB);
    Clear(surface.drawable);
}

void PatchHeapDescriptorMTL()
{
}

// Drops the record's Metal references, with the queues and the device after the textures. The
// engine surfaces and the layer pointer are not touched here. Cleared slots are null, so calling
// it again is harmless.
void ReleaseRecordObjectsMTL(VeltoDisplaySurfaceMTL& surface)
{
    FreeTargetBuffersMTL(surface);
    FreeDepthBufferMTL(surface);
    Clear(surface.presentCommandBuffer);
    Clear(surface.drawable);
    Clear(surface.systemColorRB);
    for (mtl::Texture*& proxy : surface.drawableProxyRT)
        Clear(proxy);
    Clear(surface.drawableCommandQueue);
    Clear(surface.commandQueue);
    Clear(surface.device);
}

namespace
{
VeltoDisplaySurfaceMTL& AsMTL(VeltoDisplaySurfaceBase& surface)
{
    // The cast is unchecked: the caller must pass a surface that really is a
    // VeltoDisplaySurfaceMTL.
    return static_cast<VeltoDisplaySurfaceMTL&>(surface);
}
} // namespace

const DisplaySurfaceSteps& GetMTLDisplaySurfaceSteps()
{
    // The entries are matched to the struct's fields by position, so their order must follow its
    // declaration. The second step does nothing under Metal. The table is built on the first call
    // and shared by later ones.
    static const DisplaySurfaceSteps steps{
        [](VeltoDisplaySurfaceBase& s) { MakeSystemBuffersMTL(AsMTL(s)); },
        [](VeltoDisplaySurfaceBase&) {},
        [](VeltoDisplaySurfaceBase& s) { MakeTargetBuffersMTL(AsMTL(s)); },
        [](VeltoDisplaySurfaceBase& s) { FreeTargetBuffersMTL(AsMTL(s)); },
        [](VeltoDisplaySurfaceBase& s) { MakeDepthBufferMTL(AsMTL(s)); },
        [](VeltoDisplaySurfaceBase& s) { FreeDepthBufferMTL(AsMTL(s)); },
        [](VeltoDisplaySurfaceBase& s) { MakeEngineSurfacesMTL(AsMTL(s)); },
        [](VeltoDisplaySurfaceBase& s) { FreeEngineSurfacesMTL(AsMTL(s)); },
        [](VeltoDisplaySurfaceBase& s) { PreparePresentMTL(AsMTL(s)); },
        [](VeltoDisplaySurfaceBase& s) { PresentSurfaceMTL(AsMTL(s)); },
    };
    return steps;
}
