/*
 * Connects the shell's display code to the engine's settings, cameras and OpenGL ES device. The
 * setting queries read the engine afresh on each call and cache nothing. The surface functions
 * look up the active device each time: wrapping and copying give null or false without it, while
 * destroying still frees the record. Cameras refer to display surfaces by pointer, so they have to
 * be detached before those surfaces are destroyed. The one piece of state kept here is the texture
 * record behind the blit texture, refreshed on every copy to the system buffers.
 */
#include "PlatformDependent/rUderaVazuda/DisplayGlue.h"
#include "PlatformDependent/rUderaVazuda/MetalGlue.h"

#include <algorithm>

#include "Host/iOS/Screen.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Runtime/Camera/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureRecordGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/ColorGamut/ColorGamut.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Graphics/Texture/LowerResBlitTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/PlayerSettings/MemorylessDepth.h"
#include "Runtime/Misc/PlayerSettings/PlayerSettings.h"

namespace
{
constexpr int32_t kDisplayGamutDisplayP3 = 3;
} // namespace

int ClampDisplayAntiAliasing(int value)
{
    // For example 0 becomes 1, 2 stays 2 and 8 becomes 4.
    return std::clamp(value, 1, 4);
}

int GetDisplayAntiAliasingSamples()
{
    const QualitySettings* settings = GetQualitySettings();
    // The current index is checked against the list before the level is read: with three levels,
    // an index of 3 or -1 gives one sample.
    if (settings == nullptr || settings->GetLevels().empty() || settings->GetCurrentIndex() < 0 ||
        static_cast<size_t>(settings->GetCurrentIndex()) >= settings->GetLevels().size())
        return 1;
    return ClampDisplayAntiAliasing(settings->GetCurrent().antiAliasing);
}

bool GetDisplaySRGB()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

bool DisplayDeviceSupportsMemoryless()
{
    return GetPlatformMetalDevice().SupportsMemorylessTextures();
}

bool GetDisplayMemorylessDepth()
{
    // Automatic mode holds while no grab was refused since the last scene
    // unload (the device clears the flag).
    return DisplayDeviceSupportsMemoryless() && MemorylessDepthAllowed(GetMemorylessGrabFlag());
}

bool IsDisplayWideColorSupported()
{
    return IsColorGamutSupported(kDisplayGamutDisplayP3);
}

bool IsDisplayColorGamutUsable(int32_t gamut)
{
    return IsColorGamutSupported(gamut);
}

int32_t GetDisplayColorGamut()
{
    return GetActiveColorGamut();
}

int GetMainScreenDisplayGamut()
{
    const ios::Screen* screen = ios::Screen::Main();
    // Without a main screen the answer is 0, the same as for an sRGB screen.
    return screen != nullptr ? screen->DisplayGamut() : 0;
}

bool GetDisplayWideColor()
{
    return GetDisplayColorGamut() == kDisplayGamutDisplayP3;
}

void DetachCamerasFromDisplaySurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (GfxDeviceGLES* device = GetActiveGfxDeviceGLES())
        if (device->GetApi().glFinish != nullptr)
            device->GetApi().glFinish();
    if (color == nullptr && depth == nullptr)
        return;
    for (Camera* camera : GetAllCamerasList())
    {
        if (camera == nullptr)
            continue;
        // Each surface is tested for null first; otherwise a null argument would match a camera
        // whose own buffer is null and take away its target.
        const bool drawsThere = (color != nullptr && camera->GetTargetColorBuffer(0) == color) ||
                                (depth != nullptr && camera->GetTargetDepthBuffer() == depth);
        if (drawsThere)
            camera->SetTargetTexture(nullptr);
    }
}

RenderSurfaceBase* WrapDisplayGLSurface(RenderSurfaceBase* existing, bool color, uint32_t texture, uint32_t renderbuffer, uint32_t glFormat,
                                        int width, int height, int samples)
{
    GfxDeviceGLES* device = GetActiveGfxDeviceGLES();
    if (device == nullptr)
        return nullptr;
    // Reusing the caller's surface keeps its address and resource id, so whatever refers to it
    // stays valid across a resize.
    RenderSurfaceBase* surface = existing != nullptr ? existing : GLESCreateRenderSurface(*device, color);
    if (surface == nullptr)
        return nullptr;
    // Set on a reused surface too, since it may have served as the other kind before.
    surface->isColor = color;
    return GLESWrapRenderbuffer(*device, surface, texture, renderbuffer, width, height, GLInternalFormatToGraphicsFormat(glFormat), samples);
}

RenderSurfaceBase* MakeDisplayDummyDepthSurface(RenderSurfaceBase* existing, int width, int height)
{
    GfxDeviceGLES* device = GetActiveGfxDeviceGLES();
    return device != nullptr ? device->InitProxyRenderSurface(existing, false, width, height) : nullptr;
}

void DestroyDisplayGLSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (GfxDeviceGLES* device = GetActiveGfxDeviceGLES())
        device->DestroyDisplaySurface(surface);
    else
        FreeDeviceSurfaceWithoutDevice(static_cast<RenderSurfaceGLES*>(surface));
}

bool CopyToSystemBuffers(RenderSurfaceBase* source, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* device = GetActiveGfxDeviceGLES();
    ScreenManager* screen = GetScreenManager();
    if (device == nullptr || screen == nullptr || source == nullptr || color == nullptr)
        return false;
    const TextureRecordGLES* rendered = GetTextureRecord(source->textureID);
    // GL never gives a texture the name 0, so 0 means there is nothing to copy from.
    if (rendered == nullptr || rendered->glName == 0)
        return false;
    LowerResBlitTexture* blit = screen->GetLowerResBlitTexture();
    if (blit == nullptr)
        return false;
    // The blit texture clears its map entry when it goes and frees nothing,
    // so its record is this file's own, made on first use. It follows the
    // rendered texture on every copy: a display reset makes a new one under
    // the same blit texture.
    static TextureRecordGLES s_BlitRecord;
    const uint32_t id = blit->GetTextureID().m_ID;
    // The map is written only when the entry is not already this record, as on the first copy or
    // after the blit texture got a new id. Ids above the map's maximum are not looked up or
    // registered.
    if (id <= GfxResourceIDMap::kMaxID && GetTextureResourceMap().GetResource(id) != &s_BlitRecord)
        GetTextureResourceMap().UpdateResource(id, &s_BlitRecord);
    // The map holds the record's address, so overwriting its contents is enough to make the blit
    // texture show the surface rendered this time. The GL texture still belongs to the source.
    s_BlitRecord = *rendered;
    s_BlitRecord.secondName = 0;
    blit->SetSize(source->width, source->height);
    return GLESBlitTexture(*device, blit->GetTextureID(), color, depth);
}
