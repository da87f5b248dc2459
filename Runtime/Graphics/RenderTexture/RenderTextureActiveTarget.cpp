/*
 * Turns a request for a render texture, a list of surfaces or the back buffer into a
 * RenderTargetSetup and makes it current on the device. MakeSetup fills empty places with back
 * buffer surfaces, takes over the surfaces' load and store actions and clamps the mip level.
 * ApplyRenderTargetSetup then resolves multisampled textures that are being left, hands the set-up
 * to the device and derives viewport and projection inversion from the new target. Building a
 * set-up changes the surfaces it names, so each set-up is meant for one bind.
 */
#include <cstdint>

#include "Runtime/GfxDevice/DynamicResolutionRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Graphics/GraphicsHelper/RenderTargetSetupHelpers.h"
#include "Runtime/Graphics/RenderTexture/RenderSurfaceOwners.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Graphics/RenderTexture/RenderTextureCameraServices.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Math/Rect.h"

namespace
{
// Setup flags the call flags map to.
constexpr int32_t kSetupDontLoadColor = 1 << 0;
constexpr int32_t kSetupDontLoadDepth = 1 << 1;
constexpr int32_t kSetupResolveStaying = 1 << 3;
constexpr int32_t kSetupSkipResolve = 1 << 5;

// The surface's own actions are used up here: they are copied into the set-up and then put back to
// load and store, so a don't-care asked for one bind does not leak into the next. With dontLoad
// the surface's load action is ignored for this bind but still reset.
void TakeSurfaceActions(RenderSurfaceBase* surface, bool dontLoad, uint8_t& load, uint8_t& store)
{
    load = dontLoad ? static_cast<uint8_t>(kLoadActionDontCare) : surface->loadAction;
    store = surface->storeAction;
    // A memoryless surface keeps its actions from bind to bind, as load and store would ask for
    // contents it has no memory for.
    if ((surface->flags & kSurfaceMemoryless) != 0)
        return;
    surface->loadAction = kLoadActionLoad;
    surface->storeAction = kStoreActionStore;
}

bool IsInSetup(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    for (int i = 0; i < setup.colorCount; ++i)
        if (setup.color[i] == surface)
            return true;
    return false;
}

// Resolves the multisampled textures whose colour surfaces stop being
// targets (or stay, when the set-up asks for it).
void ResolveLeavingTargets(GfxDevice& device, const RenderTargetSetup& setup)
{
    RenderSurfaceBase* active[8] = {};
    RenderSurfaceBase* activeDepth = nullptr;
    int count = device.GetActiveRenderColorSurfaces(active, activeDepth);
    // Keeps the loop below inside the eight entries of the array, whatever count comes back.
    if (count > 8)
        count = 8;
    for (int i = 0; i < count; ++i)
    {
        // A surface that is bound again is passed over because drawing into it goes on. Going from
        // {A, B} to {B} resolves A's texture only; with kSetupResolveStaying B's is resolved as
        // well.
        if (active[i] == nullptr || (IsInSetup(setup, active[i]) && (setup.flags & kSetupResolveStaying) == 0))
            continue;
        RenderTexture* owner = RenderSurfaceOwners::Find(active[i]);
        // Surfaces without an owning texture, such as the back buffer, end here, and so do
        // textures with a single sample or with flags that rule out a separate resolved surface.
        if (owner == nullptr || owner->GetAntiAliasing() <= 1 || (owner->GetFlags() & (kRTFlagNoResolvedSurface | kRTFlagBindMS)) != 0)
            continue;
        owner->ResolveIfNeeded();
    }
}

// Outside stereo a texture gets its whole target as viewport and the camera is not asked. For the
// back buffer, or in stereo, the camera's answer comes first; failing that, a stereo texture uses
// its data size and the back buffer the screen size.
Rectf ActiveViewport(RenderTexture* texture, int targetWidth, int targetHeight)
{
    const RenderTextureCameraServices& cameras = GetRenderTextureCameraServices();
    // The service entry may be null when there is no camera system, which counts as no stereo.
    const int stereoState = cameras.currentCameraStereoState != nullptr ? cameras.currentCameraStereoState() : 0;
    if (texture != nullptr && stereoState == 0)
        return Rectf(0.0f, 0.0f, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    Rectf viewport;
    if (cameras.currentCameraViewport != nullptr && cameras.currentCameraViewport(texture, targetWidth, targetHeight, viewport))
        return viewport;
    if (stereoState != 0 && texture != nullptr)
        return Rectf(0.0f, 0.0f, static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
    ScreenManager* screen = GetScreenManager();
    // Without a screen manager the size of the bound surface is the last resort.
    if (screen == nullptr)
        return Rectf(0.0f, 0.0f, static_cast<float>(targetWidth), static_cast<float>(targetHeight));
    return Rectf(0.0f, 0.0f, static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
}

int MipShifted(int size, int mipLevel)
{
    // Shifting an int by its full width or more is undefined, so large levels are answered without
    // a shift. A 256 x 4 surface at level 3 gives 32 x 1, since 4 >> 3 is 0 and is raised to 1.
    const int shifted = mipLevel <= 0 ? size : mipLevel >= 31 ? 0 : size >> mipLevel;
    return shifted < 1 ? 1 : shifted;
}
} // namespace

RenderTargetSetup RenderTexture::MakeSetup(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel, int cubeFace,
                                           int depthSlice, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    RenderTargetSetup setup{};
    // A count of 0 or less leaves color[0] null, which later means mip level 0 and a target size
    // of 0 x 0.
    setup.colorCount = count < 0 ? 0 : count > 8 ? 8 : count;
    for (int i = 0; i < setup.colorCount; ++i)
    {
        RenderSurfaceBase* color = colors != nullptr && i < count ? colors[i] : nullptr;
        // A null list or a null entry stands for the back buffer's colour surface; this is how
        // SetActive(nullptr) gets back to the screen.
        setup.color[i] = color != nullptr ? color : device.GetBackBufferColorSurface();
        if (setup.color[i] != nullptr)
            TakeSurfaceActions(setup.color[i], (flags & kActiveDontLoadColor) != 0, setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
    if (setup.depth != nullptr)
        TakeSurfaceActions(setup.depth, (flags & kActiveDontLoadDepth) != 0, setup.depthLoadAction, setup.depthStoreAction);
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    // The first colour target alone decides the mip level. With 5 mips a request for level 9
    // becomes 4; a negative level, or any level on the back buffer, becomes 0.
    const RenderSurfaceBase* first = setup.color[0];
    if (first == nullptr || first->isBackBuffer || mipLevel < 0)
        setup.mipLevel = 0;
    else
    {
        const int lastMip = first->mipCount > 0 ? first->mipCount - 1 : 0;
        setup.mipLevel = mipLevel > lastMip ? lastMip : mipLevel;
    }
    // These two bits pass through in place while the others are remapped below.
    // ApplyRenderTargetSetup tests kSetupSkipResolve on the result, so kActiveSkipResolve has to
    // keep the same bit.
    int32_t setupFlags = static_cast<int32_t>(flags & (kActiveDeviceFlag4 | kActiveSkipResolve));
    if ((flags & kActiveDontLoadDepth) != 0)
        setupFlags |= kSetupDontLoadDepth;
    if ((flags & kActiveDontLoadColor) != 0)
        setupFlags |= kSetupDontLoadColor;
    if ((flags & kActiveResolveStaying) != 0)
        setupFlags |= kSetupResolveStaying;
    setup.flags = setupFlags;
    // Comes last because it works on the load and store actions gathered above.
    FixMemorylessLoadStoreActions(setup);
    return setup;
}

RenderTargetSetup RenderTexture::MakeSetupForTexture(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    RenderSurfaceBase* color = texture != nullptr ? texture->m_ColorSurface : nullptr;
    RenderSurfaceBase* depth = texture != nullptr ? texture->m_DepthSurface : nullptr;
    return MakeSetup(1, &color, depth, mipLevel, cubeFace, depthSlice, flags);
}

void RenderTexture::ApplyRenderTargetSetup(const RenderTargetSetup& setup, RenderTexture* viewportTexture, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    // Has to run before the device gets the new set-up: the surfaces being left are found by
    // asking the device what is still active.
    if ((setup.flags & kSetupSkipResolve) == 0)
        ResolveLeavingTargets(device, setup);
    device.ValidateRenderTargets(setup);

    int width = 0;
    int height = 0;
    if (const RenderSurfaceBase* first = setup.color[0])
    {
        width = MipShifted(first->width, setup.mipLevel);
        height = MipShifted(first->height, setup.mipLevel);
        // The scale applies after the mip shift and the result is truncated: a width of 1920 at
        // mip 1 is 960, and a scale of 0.75 makes it 720.
        if ((first->flags & kSurfaceDynamicallyScaled) != 0)
        {
            const DynamicResolutionRegistry& scaling = GetDynamicResolutionRegistry();
            width = static_cast<int>(static_cast<float>(width) * scaling.GetWidthScale());
            height = static_cast<int>(static_cast<float>(height) * scaling.GetHeightScale());
        }
    }
    if ((flags & kActiveKeepViewport) == 0)
        device.SetViewport(RoundRectToPixels(ActiveViewport(viewportTexture, width, height)));
    // Per-eye viewports come from the VR device, which this build does not have.
    device.SetInvertProjectionMatrix(viewportTexture != nullptr && viewportTexture->NeedsYFlip());
}

// A texture for which GetCreatedOrNull gives null binds the back buffer instead, and the result is
// true in that case too.
bool RenderTexture::SetActive(RenderTexture* texture, int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    RenderTexture* created = GetCreatedOrNull(texture);
    if (created == nullptr || !created->HasMipMap())
        mipLevel = 0;
    const RenderTargetSetup setup = MakeSetupForTexture(created, mipLevel, cubeFace, depthSlice, flags);
    ApplyRenderTargetSetup(setup, created, flags);
    return true;
}

// Takes the surfaces as they are, with no step that creates a texture first. viewportTexture is
// not bound; it only steers the viewport and the projection flip, and null selects the back
// buffer's rules for both.
bool RenderTexture::SetActiveMultiple(int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, RenderTexture* viewportTexture,
                                      int mipLevel, int cubeFace, int depthSlice, uint32_t flags)
{
    const RenderTargetSetup setup = MakeSetup(count, colors, depth, mipLevel, cubeFace, depthSlice, flags);
    ApplyRenderTargetSetup(setup, viewportTexture, flags);
    return true;
}

RenderTexture* RenderTexture::GetActive(int index)
{
    // The device keeps 8 colour targets; other indices name none.
    if (index < 0 || index >= 8 || !HasGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    if (RenderSurfaceBase* color = device.GetActiveRenderColorSurface(index))
        return RenderSurfaceOwners::Find(color);
    // An empty colour slot falls back to the depth surface, so a target with depth only is still
    // found. The back buffer's surfaces belong to no texture and give null.
    return RenderSurfaceOwners::Find(device.GetActiveRenderDepthSurface());
}

void RenderTexture::ResetActiveToBackBuffer()
{
    if (HasGfxDevice())
        SetActive(nullptr, 0, -1, 0, 0);
}
