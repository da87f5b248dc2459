#pragma once

#include "Host/Metal/MetalTypes.h"

// The Metal device's vertex-format conversions. They serve the Metal device,
// which is reached through its interface and does not exist on this platform.

// An engine vertex channel (VertexFormat, dimension 1 to 4) as a Metal
// vertex format; Invalid where Metal has none (one-component half, 8- and
// 16-bit formats) or for values outside the tables.
mtl::VertexFormat MetalVertexFormatForChannel(int vertexFormat, int dimension);
// A shader input's data type as the vertex format that feeds it: float, half,
// int, uint, ushort and uchar vectors (float, int and uint scalars too);
// Invalid for every other type.
mtl::VertexFormat MetalVertexFormatForShaderType(mtl::DataType type);
// The data type's scalar format of the same width (Invalid for matrices and
// booleans), with its size in bytes (element size x components, rounded up
// to a power of two; 0 for None).
mtl::VertexFormat MetalVertexFormatAndSizeForShaderType(mtl::DataType type, int* size);

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/Utilities/Seam.h"

struct RenderSurfaceBase;

// What the platform layer keeps of a Metal render surface: its colour or
// depth texture, the resolve texture (colour with anti-aliasing) or the
// stencil texture (depth), the back buffer's drawable until its texture is
// first asked for, and whether the surface is the back buffer.
struct MetalSurfaceBackend
{
    void* texture = nullptr;
    void* resolveOrStencilTexture = nullptr;
    void* pendingDrawable = nullptr;
    bool isBackBuffer = false;
};

// What a surface over a shell texture is filled with.
struct MetalSurfaceFromTexture
{
    bool color = true;
    TextureDimension dimension = kTexDim2D;
    TextureID resourceID;
    // The texture's MTLPixelFormat.
    uint32_t pixelFormat = 0;
    // kMetalFillGivenSurface, and kMetalSurfaceMemoryless for a memoryless
    // texture on a device with memoryless storage.
    uint32_t flags = 0;
    MetalSurfaceBackend backend;
};

// The Metal device as the platform layer needs it; none is installed on this
// platform (tests install a double): the null default answers no bundle,
// device, surface or texture and does nothing.
class IPlatformMetalDevice
{
public:
    virtual ~IPlatformMetalDevice() = default;
    virtual void* FrameworkBundle() { return nullptr; }
    virtual void* Device() { return nullptr; }
    virtual void* CurrentCommandBuffer() { return nullptr; }
    virtual void* CurrentCommandEncoder() { return nullptr; }
    virtual void EndCurrentCommandEncoder() {}
    virtual void* CopyCurrentRenderPassDescriptor() { return nullptr; }
    // Null for a surface the device does not know.
    virtual MetalSurfaceBackend* SurfaceBackend(RenderSurfaceBase* /*surface*/) { return nullptr; }
    // The drawable's texture, acquiring the drawable from the display.
    virtual void* DrawableTexture(void* /*drawable*/) { return nullptr; }
    virtual bool SupportsMemorylessTextures() { return false; }

    // The surfaces over the shell's textures. An empty colour or depth
    // surface record.
    virtual RenderSurfaceBase* CreateRenderSurface(bool /*color*/) { return nullptr; }
    // Lets go of the drawable and textures a surface holds, before it is
    // filled again; its resource id stays.
    virtual void ResetRenderSurface(RenderSurfaceBase* /*surface*/) {}
    // The id the surface already holds, else a new id of the resource table.
    virtual TextureID TextureResourceId(RenderSurfaceBase* /*surface*/, void* /*texture*/) { return {}; }
    // Stores the Metal object under the id in the resource table (ids up to
    // 0xFFFFF).
    virtual void RegisterResource(TextureID /*id*/, void* /*object*/) {}
    virtual uint32_t TexturePixelFormat(void* /*texture*/) { return {}; }
    virtual bool IsTextureMemoryless(void* /*texture*/) { return false; }
    // Fills the surface (flags with kMetalFillGivenSurface) and keeps the
    // backend record with it; returns the surface.
    virtual RenderSurfaceBase* CreateRenderSurfaceFromTexture(RenderSurfaceBase* /*surface*/, const MetalSurfaceFromTexture& /*fill*/) { return nullptr; }
    // Releases what the resource table holds under the id.
    virtual void DeleteTexture(TextureID /*id*/) {}
    virtual void DestroyRenderSurface(RenderSurfaceBase* /*surface*/) {}
};
VELTO_SEAM(IPlatformMetalDevice, GetPlatformMetalDevice, "")

// The native plug-ins' Metal table, its ten entries in their fixed order.
struct MetalPluginInterface
{
    void* (*MetalBundle)();
    void* (*MetalDevice)();
    void* (*CurrentCommandBuffer)();
    void* (*CurrentCommandEncoder)();
    void (*EndCurrentCommandEncoder)();
    void* (*CurrentRenderPassDescriptor)();
    MetalSurfaceBackend* (*RenderSurfaceBackend)(RenderSurfaceBase* surface);
    // The surface's colour texture, its pending drawable acquired first.
    void* (*TextureFromRenderSurface)(RenderSurfaceBase* surface);
    // A back-buffer surface's resolve texture (acquired first); none for
    // other surfaces.
    void* (*AAResolvedTextureFromRenderSurface)(RenderSurfaceBase* surface);
    // A depth surface's stencil texture; none for the back buffer.
    void* (*StencilTextureFromRenderSurface)(RenderSurfaceBase* surface);
};
constexpr VeltoInterfaceGUID kMetalPluginInterfaceGUID = {0x992C8EAEA95811E5ULL, 0x9A62C4B5B9876117ULL};
constexpr VeltoInterfaceGUID kMetalPluginInterfaceV2GUID = {0x29F8F3D03833465EULL, 0x92138551C15D823DULL};
// The one table; at Metal start-up it is registered under both identifiers.
const MetalPluginInterface& GetMetalPluginInterface();
void RegisterMetalPluginInterfaces();

// The flags of a surface wrapped over a Metal texture: memoryless (0x2000)
// when the texture is and the device supports memoryless storage.
constexpr uint32_t kMetalSurfaceMemoryless = 0x2000;
uint32_t MetalWrappedSurfaceFlags(bool textureIsMemoryless);
// Tells the device's fill that the surface passed in is to be (re)filled.
constexpr uint32_t kMetalFillGivenSurface = 0x40;

// A display's surfaces under the Metal device, over textures the shell made.
// A surface passed in is reset (its drawable and textures let go of, its
// resource id kept) and filled again, otherwise an empty one is made first.
// The texture gets the surface's resource id, the surface the texture's pixel
// format and the memoryless flag as above; the backend record keeps the
// texture. A colour surface may carry its anti-aliasing resolve texture and,
// for the back buffer, the pending drawable (whose texture is fetched on
// first use); a depth surface its stencil texture. Null without the device.
RenderSurfaceBase* WrapMetalColorSurface(RenderSurfaceBase* existing, void* texture, void* resolveTexture, void* pendingDrawable);
RenderSurfaceBase* WrapMetalDepthSurface(RenderSurfaceBase* existing, void* depthTexture, void* stencilTexture);
// The texture under the surface's resource id first, then the surface. Null
// (and every surface without the device) is ignored.
void DestroyMetalDisplaySurface(RenderSurfaceBase* surface);
