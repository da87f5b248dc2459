#pragma once

#include <cstdint>

#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"

struct RenderSurfaceBase;

namespace ios
{
class EAGLContext;
class EAGLLayer;
class Object;
} // namespace ios

namespace mtl
{
class MetalLayer;
class Device;
class CommandQueue;
class CommandBuffer;
class Drawable;
class Texture;
} // namespace mtl

// The rendering API of a display record: apiOpenGLES2, apiOpenGLES3 or
// apiMetal of VeltoRenderingApi.
using DisplaySurfaceAPI = int32_t;

// The head every display record shares with the engine's graphics back ends:
// the engine surfaces it draws into, the native buffers behind them, the
// pixel sizes and the rendering options. Records are zero-filled when made.
struct VeltoDisplaySurfaceBase
{
    RenderSurfaceBase* renderColorBuffer;
    RenderSurfaceBase* renderDepthBuffer;
    // Null when the engine renders straight into the layer.
    RenderSurfaceBase* systemColorBuffer;
    RenderSurfaceBase* systemDepthBuffer;
    void* cvTextureCache;
    void* cvTextureCacheTexture;
    void* cvPixelBuffer;
    uint32_t targetW;
    uint32_t targetH;
    uint32_t systemW;
    uint32_t systemH;
    // 0 when MSAA is not supported; above 1 MSAA is on.
    int32_t msaaSamples;
    int32_t useCVTextureCache;
    int32_t srgb;
    int32_t wideColor;
    int32_t disableDepthAndStencil;
    int32_t screenCaptureEnabled;
    int32_t memorylessDepth;
    DisplaySurfaceAPI api;
};

struct VeltoDisplaySurfaceGLES : VeltoDisplaySurfaceBase
{
    // Held with a retain each; storing one releases the previous value.
    ios::EAGLLayer* layer;
    ios::EAGLContext* context;
    uint32_t systemFB;
    uint32_t systemColorRB;
    uint32_t targetFB;
    uint32_t targetRT;
    uint32_t msaaFB;
    uint32_t msaaRB;
    // Made only when both MSAA and a render target exist.
    RenderSurfaceBase* resolvedColorBuffer;
    uint32_t depthRB;
    uint32_t colorFormat;
    uint32_t depthFormat;
};

// The Metal tail. Every Metal object but the layer (which its view owns) is
// held with one reference; the Metal steps (Shell/MetalHelper.h) release the
// previous value when they store one.
struct VeltoDisplaySurfaceMTL : VeltoDisplaySurfaceBase
{
    mtl::MetalLayer* layer;
    mtl::Device* device;
    mtl::CommandQueue* commandQueue;
    mtl::CommandQueue* drawableCommandQueue;
    mtl::CommandBuffer* presentCommandBuffer;
    mtl::Drawable* drawable;
    mtl::Texture* drawableProxyRT[3];
    int32_t drawableProxyReserved;
    int32_t drawableProxyIndex;
    int32_t drawableProxyCounter;
    int32_t drawableProxyMarks[3];
    mtl::Texture* systemColorRB;
    mtl::Texture* targetColorRT;
    mtl::Texture* targetAAColorRT;
    mtl::Texture* depthRB;
    mtl::Texture* stencilRB;
    uint32_t colorFormat;
    uint32_t colorFormatReserved;
    int32_t framebufferOnly;
};

// What a display's surface should be; passed by pointer to the re-make and
// to the render plug-in delegate, which may change it.
struct RenderingSurfaceParams
{
    int32_t msaaSampleCount;
    // 0 or less: the layer's width (height).
    int32_t renderW;
    int32_t renderH;
    int32_t srgb;
    int32_t wideColor;
    int32_t metalFramebufferOnly;
    int32_t metalMemorylessDepth;
    int32_t disableDepthAndStencil;
    int32_t useCVTextureCache;
};

// The description handed to every engine surface call.
struct SurfaceDesc
{
    uint32_t width;
    uint32_t height;
    uint32_t layers;
    int32_t samples;
    // Always 1 from this shell.
    int32_t flags;
};
