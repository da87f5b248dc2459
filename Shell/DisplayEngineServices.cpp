#include "Shell/DisplayEngineServices.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <new>
#include <unordered_set>

#include "Modules/ScreenCapture/ScreenCapture.h"
#include "PlatformDependent/rUderaVazuda/DisplayGlue.h"
#include "Host/Metal/Metal.h"
#include "Host/iOS/SystemLog.h"
#include "PlatformDependent/rUderaVazuda/MetalDeviceProvider.h"
#include "PlatformDependent/rUderaVazuda/MetalGlue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"

namespace
{
// The default engine surface: the engine's surface record with the GL object
// the shell made and the framebuffer it was attached to.
struct DefaultDisplaySurface : RenderSurfaceBase
{
    uint32_t glTexture;
    uint32_t glRenderbuffer;
    uint32_t glFormat;
    uint32_t framebuffer;
};

std::unordered_set<const RenderSurfaceBase*>& LiveDefaultSurfaces()
{
    static std::unordered_set<const RenderSurfaceBase*> surfaces;
    return surfaces;
}

DefaultDisplaySurface* AsDefaultSurface(const RenderSurfaceBase* surface)
{
    if (surface == nullptr || LiveDefaultSurfaces().count(surface) == 0)
        return nullptr;
    return static_cast<DefaultDisplaySurface*>(const_cast<RenderSurfaceBase*>(surface));
}

DefaultDisplaySurface* ReuseOrMakeDefaultSurface(RenderSurfaceBase* existing)
{
    if (DefaultDisplaySurface* surface = AsDefaultSurface(existing))
        return surface;
    DefaultDisplaySurface* surface = new DefaultDisplaySurface();
    LiveDefaultSurfaces().insert(surface);
    return surface;
}

void DescribeDefaultSurface(DefaultDisplaySurface& surface, bool color, const SurfaceDesc& desc)
{
    surface.width = static_cast<uint16_t>(desc.width);
    surface.height = static_cast<uint16_t>(desc.height);
    surface.scaledWidth = surface.width;
    surface.scaledHeight = surface.height;
    surface.depth = static_cast<uint16_t>(desc.layers);
    surface.samples = static_cast<uint8_t>(desc.samples > 1 ? desc.samples : 1);
    surface.mipCount = 1;
    surface.isColor = color;
}

// The current quality level's samples a pixel (1 to 4), or the given
// default before the quality settings are loaded. The display resolves its
// multisampled buffer before it presents, and the engine's read-backs of it
// (screenshots, pixels read into textures) resolve it themselves.
int DefaultQualityAntiAliasing(int defaultValue)
{
    if (GetQualitySettings() == nullptr)
        return defaultValue;
    return GetDisplayAntiAliasingSamples();
}

bool DefaultIsLinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

bool DefaultPlayerDisableDepthAndStencil()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetDisableDepthAndStencilBuffers();
}

bool DefaultPlayerMetalFramebufferOnly()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->GetMetalFramebufferOnly();
}

// With the OpenGL ES device the display surfaces are the device's own
// records over the shell's GL objects; without it (tests, no graphics) they
// are records of their own.
RenderSurfaceBase* DefaultWrapGLSurface(RenderSurfaceBase* existing, bool color, uint32_t texture, uint32_t renderbuffer, uint32_t glFormat,
                                        const SurfaceDesc& desc)
{
    if (GetActiveGfxDeviceGLES() != nullptr && AsDefaultSurface(existing) == nullptr)
        return WrapDisplayGLSurface(existing, color, texture, renderbuffer, glFormat, static_cast<int>(desc.width), static_cast<int>(desc.height),
                                    desc.samples);
    DefaultDisplaySurface* surface = ReuseOrMakeDefaultSurface(existing);
    DescribeDefaultSurface(*surface, color, desc);
    surface->glTexture = texture;
    surface->glRenderbuffer = renderbuffer;
    surface->glFormat = glFormat;
    return surface;
}

RenderSurfaceBase* DefaultMakeDummyDepthSurface(RenderSurfaceBase* existing, const SurfaceDesc& desc)
{
    if (GetActiveGfxDeviceGLES() != nullptr && AsDefaultSurface(existing) == nullptr)
        return MakeDisplayDummyDepthSurface(existing, static_cast<int>(desc.width), static_cast<int>(desc.height));
    // The Metal device copies its back-buffer records from the display's
    // surfaces, so its depth is one of its own, without textures.
    if (GetMetalGfxDevice() != nullptr && AsDefaultSurface(existing) == nullptr)
    {
        if (RenderSurfaceBase* surface = WrapMetalDepthSurface(existing, nullptr, nullptr))
        {
            surface->width = surface->scaledWidth = static_cast<uint16_t>(std::min<uint32_t>(desc.width, 0xFFFF));
            surface->height = surface->scaledHeight = static_cast<uint16_t>(std::min<uint32_t>(desc.height, 0xFFFF));
            surface->samples = static_cast<uint8_t>(std::clamp<int32_t>(desc.samples, 1, 0xFF));
            return surface;
        }
    }
    DefaultDisplaySurface* surface = ReuseOrMakeDefaultSurface(existing);
    DescribeDefaultSurface(*surface, false, desc);
    surface->glTexture = 0;
    surface->glRenderbuffer = 0;
    surface->glFormat = 0;
    return surface;
}

void DefaultDestroyDisplaySurface(RenderSurfaceBase* surface)
{
    if (DefaultDisplaySurface* record = AsDefaultSurface(surface))
    {
        LiveDefaultSurfaces().erase(record);
        delete record;
        return;
    }
    if (VeltoSelectedRenderingAPI() == apiMetal)
        DestroyMetalDisplaySurface(surface);
    else
        DestroyDisplayGLSurface(surface);
}

// With the OpenGL ES device the engine's copy to the system buffers; the
// device-less records copy the source's framebuffer over the destination's,
// scaling with linear filtering, and put the framebuffer bindings back.
void DefaultBlitToSystemBuffer(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // Under the Metal device a copy of the resolved image; a scaled one has
    // no draw to make it yet and is said once.
    if (GetMetalGfxDevice() != nullptr && AsDefaultSurface(source) == nullptr && AsDefaultSurface(color) == nullptr)
    {
        static bool s_UncopiedSaid = false;
        if (!CopyToMetalSystemBuffer(source, color) && !s_UncopiedSaid)
        {
            s_UncopiedSaid = true;
            ios::Log("Metal: the rendered image is not copied into the display's drawable (another size or format, or a framebuffer-only "
                     "drawable)");
        }
        return;
    }
    GfxDeviceGLES* device = GetActiveGfxDeviceGLES();
    if (device != nullptr && AsDefaultSurface(source) == nullptr && AsDefaultSurface(color) == nullptr)
    {
        CopyToSystemBuffers(source, color, depth);
        return;
    }
    const DefaultDisplaySurface* from = AsDefaultSurface(source);
    const DefaultDisplaySurface* to = AsDefaultSurface(color);
    if (from == nullptr || to == nullptr || from->framebuffer == 0 || to->framebuffer == 0)
        return;
    GLint previousRead = 0;
    GLint previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from->framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to->framebuffer);
    glBlitFramebuffer(0, 0, from->width, from->height, 0, 0, to->width, to->height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
}

// The platform layer's surfaces under the Metal device (null without it);
// their size is the texture's. The owner record is the pending drawable's
// token.
RenderSurfaceBase* DefaultWrapMetalColorSurface(RenderSurfaceBase* existing, mtl::Texture* texture, mtl::Texture* resolve, const SurfaceDesc&,
                                                VeltoDisplaySurfaceMTL* owner)
{
    return WrapMetalColorSurface(existing, texture, resolve, owner);
}

RenderSurfaceBase* DefaultWrapMetalDepthSurface(RenderSurfaceBase* existing, mtl::Texture* depth, mtl::Texture* stencil, const SurfaceDesc&)
{
    return WrapMetalDepthSurface(existing, depth, stencil);
}

bool DefaultSupportsWideColor()
{
    const MetalShellServices& shell = GetMetalShellServices();
    mtl::Device* device = shell.shellMetalDevice != nullptr ? shell.shellMetalDevice() : nullptr;
    return device != nullptr && device->supportsWideColor();
}

template <class Slot> void FillSlot(Slot& slot, Slot fallback)
{
    if (slot == nullptr)
        slot = fallback;
}
} // namespace

DisplayEngineServices& GetDisplayEngineServices()
{
    DisplayEngineServices& services = Seam<DisplayEngineServices>::Get();
    FillSlot(services.qualityAntiAliasing, &DefaultQualityAntiAliasing);
    FillSlot(services.isLinearColorSpace, &DefaultIsLinearColorSpace);
    FillSlot(services.playerDisableDepthAndStencil, &DefaultPlayerDisableDepthAndStencil);
    FillSlot(services.playerMetalFramebufferOnly, &DefaultPlayerMetalFramebufferOnly);
    FillSlot(services.isWideColorGamut, &GetDisplayWideColor);
    FillSlot(services.useMemorylessDepth, &GetDisplayMemorylessDepth);
    FillSlot(services.detachCamerasFromDisplay, &DetachCamerasFromDisplaySurfaces);
    FillSlot(services.wrapGLSurface, &DefaultWrapGLSurface);
    FillSlot(services.makeDummyDepthSurface, &DefaultMakeDummyDepthSurface);
    FillSlot(services.destroyDisplaySurface, &DefaultDestroyDisplaySurface);
    FillSlot(services.blitToSystemBuffer, &DefaultBlitToSystemBuffer);
    FillSlot(services.wrapMetalColorSurface, &DefaultWrapMetalColorSurface);
    FillSlot(services.wrapMetalDepthSurface, &DefaultWrapMetalDepthSurface);
    FillSlot(services.supportsWideColor, &DefaultSupportsWideColor);
    FillSlot(services.currentMTLCommandBuffer, &VeltoCurrentMTLCommandBuffer);
    FillSlot(services.screenCaptureWantsFrame, &ScreenCaptureWantsFrame);
    FillSlot(services.screenCaptureGrabFrame, &ScreenCaptureGrabFrame);
    return services;
}

void NoteDisplaySurfaceFramebuffer(const RenderSurfaceBase* color, const RenderSurfaceBase* depth, uint32_t framebuffer)
{
    if (DefaultDisplaySurface* surface = AsDefaultSurface(color))
        surface->framebuffer = framebuffer;
    if (DefaultDisplaySurface* surface = AsDefaultSurface(depth))
        surface->framebuffer = framebuffer;
}

uint32_t DisplaySurfaceFramebuffer(const RenderSurfaceBase* surface)
{
    const DefaultDisplaySurface* record = AsDefaultSurface(surface);
    return record != nullptr ? record->framebuffer : 0;
}

int LiveDefaultDisplaySurfaceCount()
{
    return static_cast<int>(LiveDefaultSurfaces().size());
}
