#pragma once

#include <map>
#include <memory>

#include "PlatformDependent/rUderaVazuda/MetalGlue.h"
#include "Runtime/Threads/Mutex.h"

class GfxDevice;

// The platform layer's Metal device over the engine's (GfxDeviceMetal). The
// engine's surface record, RenderSurfaceMetal, holds the textures; the
// backend record handed out for a surface is a view of it, refreshed at each
// ask (its pending drawable stands for the surface itself), and a drawable
// fetched through it is written back into the surface as the device's first
// back-buffer pass would. Answers as the null interface while no Metal
// device exists.
class PlatformMetalDevice final : public IPlatformMetalDevice
{
public:
    void* Device() override;
    void* CurrentCommandBuffer() override;
    void* CurrentCommandEncoder() override;
    void EndCurrentCommandEncoder() override;
    // The open pass's descriptor, copied into a record this object keeps
    // until the next call (null without a pass).
    void* CopyCurrentRenderPassDescriptor() override;
    MetalSurfaceBackend* SurfaceBackend(RenderSurfaceBase* surface) override;
    void* DrawableTexture(void* drawable) override;
    bool SupportsMemorylessTextures() override;
    RenderSurfaceBase* CreateRenderSurface(bool color) override;
    void ResetRenderSurface(RenderSurfaceBase* surface) override;
    TextureID TextureResourceId(RenderSurfaceBase* surface, void* texture) override;
    void RegisterResource(TextureID id, void* object) override;
    uint32_t TexturePixelFormat(void* texture) override;
    bool IsTextureMemoryless(void* texture) override;
    RenderSurfaceBase* CreateRenderSurfaceFromTexture(RenderSurfaceBase* surface, const MetalSurfaceFromTexture& fill) override;
    void DeleteTexture(TextureID id) override;
    void DestroyRenderSurface(RenderSurfaceBase* surface) override;

private:
    Mutex m_Mutex;
    std::map<RenderSurfaceBase*, MetalSurfaceBackend> m_Backends;
    std::shared_ptr<void> m_PassCopy;
};

// The Metal device for renderer 16 with the platform layer's Metal glue on
// it: the device (CreateMetalGfxDevice), then this layer's IPlatformMetalDevice
// installed and the plug-ins' Metal interfaces registered. Null, with nothing
// installed, when no device is made. What a developer run or a test puts in
// createGfxDeviceMetal; the player installs no Metal factory.
GfxDevice* CreatePlatformMetalGfxDevice();
// Takes the glue off again (before the device is destroyed).
void UninstallPlatformMetalDevice();

// A display's rendered image into its system colour surface under the Metal
// device: the source's resolved texture (its texture when single-sampled)
// copied into the destination's texture, whose pending drawable is acquired
// first, on the device's current command buffer after its open encoder
// ends. Only a copy of one size and pixel format into a texture that is not
// framebuffer-only is made (a scaled copy needs a draw); answers whether it
// was made.
bool CopyToMetalSystemBuffer(RenderSurfaceBase* source, RenderSurfaceBase* destination);
