#pragma once

#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

// Bits of RenderSurfaceBase::flags.
enum RenderSurfaceFlags : uint32_t
{
    kSurfaceHasMipMaps = 1u << 1,
    kSurfaceSRGB = 1u << 2,
    kSurfaceRandomWrite = 1u << 4,
    // The back end failed to make its object, or was not asked to.
    kSurfaceNoBackendObject = 1u << 6,
    // 0x80, 0x200 and 0x400 belong to the OpenGL ES device's records.
    kSurfaceReservedGLBits = 0x80u | 0x200u | 0x400u,
    kSurfaceDynamicallyScaled = 1u << 8,
    kSurfaceNoDynamicResolutionDepth = 1u << 12,
    // Contents are never stored.
    kSurfaceMemoryless = 1u << 13,
    // One bit, two meanings: a depth surface without resolve textures on
    // Metal, a multisampled texture on OpenGL ES.
    kSurfaceNoDepthResolveTextures = 1u << 14,
    kSurfaceMultisampledTexture = 1u << 14,
    // Rows run from the top: rectangles are flipped (FlipRectForSurface).
    kSurfaceRowsFromTop = 1u << 15,
};

// Load actions: what a pass finds in a surface.
enum RenderBufferLoadAction : uint8_t
{
    kLoadActionLoad = 0,
    kLoadActionClear = 1,
    kLoadActionDontCare = 2,
};

// Store actions: what a pass leaves.
enum RenderBufferStoreAction : uint8_t
{
    kStoreActionStore = 0,
    kStoreActionResolve = 1,
    kStoreActionStoreAndResolve = 2,
    kStoreActionDontCare = 3,
};

// Bits of RenderTargetSetup::flags.
enum RenderTargetSetupFlags : int32_t
{
    // Applied even when equal to the active set-up (OpenGL ES device).
    kRenderTargetApplyAlways = 0x10,
    // Built from a subpass of an emulated render pass.
    kRenderTargetFromSubPass = 32,
    // The subpass reads its depth attachment only.
    kRenderTargetReadOnlyDepth = 64,
};

// The record of one colour or depth surface. This is the part every device
// shares; each device appends its own fields, and GetRenderSurfaceSize gives
// the size of the whole record.
struct RenderSurfaceBase
{
    TextureID textureID;
    uint16_t width;
    uint16_t height;
    uint16_t scaledWidth;
    uint16_t scaledHeight;
    uint16_t depth; // or slice count
    uint8_t samples;
    uint8_t mipCount;
    uint32_t flags;
    TextureDimension dimension;
    uint8_t loadAction;
    uint8_t storeAction;
    bool isColor;
    bool isBackBuffer;
    // Set in the threaded client's records, which stand for a back end's.
    bool isProxy;
    // The single-sample surface a multisampled one resolves into, or null.
    RenderSurfaceBase* resolveTarget;
};

// The record of a proxy surface (isProxy set): it stands for the back end's
// surface that holds the pixels, which may not exist yet.
struct ProxyRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* backingSurface;
};

// The surface that really holds the pixels: null for null, a proxy's backing
// surface, otherwise the surface itself.
inline RenderSurfaceBase* ResolveRenderSurfaceProxy(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return nullptr;
    return surface->isProxy ? static_cast<ProxyRenderSurface*>(surface)->backingSurface : surface;
}

// One attachment of a render pass.
struct RenderPassAttachment
{
    RenderSurfaceBase* surface = nullptr;
    int32_t loadAction = kLoadActionLoad;
    int32_t storeAction = kStoreActionStore;
    // A colour; for the depth attachment the clear depth, then the stencil's
    // 32 bits in place of the second float.
    float clearValue[4] = {};
    // Cube face in bits 28-31, mip level in 20-27, depth slice in 0-19 (signed;
    // all ones is every slice).
    uint32_t targetSelection = 0;

    float GetClearDepth() const { return clearValue[0]; }
    uint32_t GetClearStencil() const
    {
        uint32_t stencil;
        std::memcpy(&stencil, &clearValue[1], sizeof(stencil));
        return stencil;
    }
    void SetClearDepthStencil(float depth, uint32_t stencil)
    {
        clearValue[0] = depth;
        std::memcpy(&clearValue[1], &stencil, sizeof(stencil));
    }
};

// The target selection word of an attachment: the face and the slice are
// signed (-1 is no face, every slice).
uint32_t MakeRenderTargetSelection(int cubeFace, int mipLevel, int depthSlice);
int GetSelectionCubeFace(uint32_t selection);
int GetSelectionMipLevel(uint32_t selection);
int GetSelectionDepthSlice(uint32_t selection);

struct SubPassDesc
{
    // Attachment indices the subpass reads and writes (at most 8 written).
    dynamic_array<int32_t> inputs{kMemGfxDevice};
    dynamic_array<int32_t> colors{kMemGfxDevice};
    bool readOnlyDepth = false;
};

struct RenderPassSetup
{
    dynamic_array<RenderPassAttachment> attachments{kMemGfxDevice};
    dynamic_array<SubPassDesc> subPasses{kMemGfxDevice};
    int32_t depthAttachmentIndex = -1;
};

// The load and store actions one subpass of an emulated pass uses.
struct SubPassActions
{
    dynamic_array<int32_t> colorLoad{kMemGfxDevice};
    dynamic_array<int32_t> colorStore{kMemGfxDevice};
    int32_t depthLoad = kLoadActionLoad;
    int32_t depthStore = kStoreActionStore;
};

constexpr int kMaxSubPassColorAttachments = 8;

// Flips the rectangle vertically for a back buffer or a surface whose rows run
// from the top; nothing for others and for null.
void FlipRectForSurface(const RenderSurfaceBase* surface, RectInt& rect);
