#pragma once

#include <cstdint>

#include "Shell/DisplaySurface.h"
#include "Runtime/Utilities/Seam.h"

// What the display surfaces need of the engine: the rendering settings they
// are made for and the engine surfaces over the shell's own GL objects. The
// OpenGL ES device, the quality settings and the camera code replace the
// defaults when they land; tests replace them to watch the calls. With the
// OpenGL ES device the engine surfaces are the platform layer's display
// surfaces over the shell's GL objects (PlatformDependent/rUderaVazuda/
// DisplayGlue.h, each under a resource id); without it, records of their own.
// The shell's selected context is the engine's master context
// (CreateMasterGLContext) and the main display draws in it, so its system
// framebuffer is the device's back buffer.
struct DisplayEngineServices
{
    // Default: the current quality level's samples a pixel (the given
    // default before the quality settings are loaded).
    int (*qualityAntiAliasing)(int defaultValue) = nullptr;
    // Defaults: the active colour space and the loaded player settings.
    bool (*isLinearColorSpace)() = nullptr;
    bool (*playerDisableDepthAndStencil)() = nullptr;
    bool (*playerMetalFramebufferOnly)() = nullptr;
    // Defaults: the engine's answers (false with this build's devices: wide
    // colour and memoryless depth are Metal's).
    bool (*isWideColorGamut)() = nullptr;
    bool (*useMemorylessDepth)() = nullptr;
    // Cameras drawing into a display's surfaces let go of them before the
    // display goes. Default: the GL work is finished and those cameras draw
    // to no target.
    void (*detachCamerasFromDisplay)(RenderSurfaceBase* color, RenderSurfaceBase* depth) = nullptr;

    // A colour or depth surface over a texture or renderbuffer the shell
    // made; an existing surface is re-initialised in place and returned.
    RenderSurfaceBase* (*wrapGLSurface)(RenderSurfaceBase* existing, bool color, uint32_t texture, uint32_t renderbuffer,
                                        uint32_t glFormat, const SurfaceDesc& desc) = nullptr;
    // A depth surface without storage.
    RenderSurfaceBase* (*makeDummyDepthSurface)(RenderSurfaceBase* existing, const SurfaceDesc& desc) = nullptr;
    // Null is ignored.
    void (*destroyDisplaySurface)(RenderSurfaceBase* surface) = nullptr;
    // Draws the source colour over the whole destination pair.
    void (*blitToSystemBuffer)(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth) = nullptr;
    // Under Metal: colour and depth surfaces over the shell's textures. The
    // owner is the display record whose drawable the colour texture stands
    // in for until the engine first uses it (null: none).
    RenderSurfaceBase* (*wrapMetalColorSurface)(RenderSurfaceBase* existing, mtl::Texture* texture, mtl::Texture* resolve,
                                                const SurfaceDesc& desc, VeltoDisplaySurfaceMTL* owner) = nullptr;
    RenderSurfaceBase* (*wrapMetalDepthSurface)(RenderSurfaceBase* existing, mtl::Texture* depth, mtl::Texture* stencil,
                                                const SurfaceDesc& desc) = nullptr;
    // Defaults: the shell's Metal device's answer (false without one), and
    // the engine's open main command buffer (null between frames).
    bool (*supportsWideColor)() = nullptr;
    mtl::CommandBuffer* (*currentMTLCommandBuffer)() = nullptr;
    // A screen capture that wants this frame reads the bound read framebuffer.
    // Defaults: the screenshot module's (no capture without its interface or
    // a pending request).
    bool (*screenCaptureWantsFrame)() = nullptr;
    void (*screenCaptureGrabFrame)() = nullptr;
};
// The services with every empty slot filled with its default (the getter is
// written by hand: it fills the slots first).
VELTO_SEAM_FILLED(DisplayEngineServices, GetDisplayEngineServices,
                  "(tests)")
DisplayEngineServices& GetDisplayEngineServices();

// The default engine surfaces: a record of the GL object and its
// description, with the framebuffer the shell attached it to, so that the
// default blit can copy between framebuffers.
// The shell tells the defaults which framebuffer a surface pair is drawn
// through, beside telling the device.
void NoteDisplaySurfaceFramebuffer(const RenderSurfaceBase* color, const RenderSurfaceBase* depth, uint32_t framebuffer);
uint32_t DisplaySurfaceFramebuffer(const RenderSurfaceBase* surface);
// Engine surfaces the defaults made and have not destroyed (tests).
int LiveDefaultDisplaySurfaceCount();
