#include "Runtime/Graphics/GraphicsHelper/RenderTargetSetupHelpers.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsMemorylessSurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceMemoryless) != 0;
}

void FixMemorylessActions(const RenderSurfaceBase* surface, uint8_t& load, uint8_t& store, const char* loadMessage, const char* storeMessage)
{
    if (!IsMemorylessSurface(surface))
        return;
    if (load == kLoadActionLoad)
    {
        LogMessageOnce(loadMessage, kLogModeScriptingWarning, 0);
        load = kLoadActionDontCare;
    }
    if (store == kStoreActionStore)
    {
        LogMessageOnce(storeMessage, kLogModeScriptingWarning, 0);
        store = kStoreActionDontCare;
    }
}

void TakePendingActions(RenderSurfaceBase* surface, uint8_t& load, uint8_t& store)
{
    // Both actions are read before the reset below, which would otherwise overwrite them.
    load = surface->loadAction;
    store = surface->storeAction;
    // A memoryless surface keeps its pending actions: resetting them to load and store would make
    // its next binding warn about actions nobody asked for.
    if (IsMemorylessSurface(surface))
        return;
    surface->loadAction = kLoadActionLoad;
    surface->storeAction = kStoreActionStore;
}

int ShiftedSize(int size, int mipLevel)
{
    if (mipLevel <= 0)
        return size < 1 ? 1 : size;
    // Shifting an int by its full width or more is undefined, so large mips give 0 directly, which
    // the next line raises to 1. A size of 5 at mip 1 gives 2, at mip 3 gives 1.
    const int shifted = mipLevel >= 31 ? 0 : size >> mipLevel;
    return shifted < 1 ? 1 : shifted;
}
} // namespace

void FixMemorylessLoadStoreActions(RenderTargetSetup& setup)
{
    // The count is clamped here as well because this function is also callable with a set-up that
    // did not pass the 0 to 8 check below.
    const int count = setup.colorCount < 0 ? 0 : setup.colorCount > 8 ? 8 : setup.colorCount;
    for (int i = 0; i < count; ++i)
        FixMemorylessActions(setup.color[i], setup.colorLoadAction[i], setup.colorStoreAction[i],
                             "Ignoring color surface load action as it is memoryless", "Ignoring color surface store action as it is memoryless");
    FixMemorylessActions(setup.depth, setup.depthLoadAction, setup.depthStoreAction, "Ignoring depth surface load action as it is memoryless",
                         "Ignoring depth surface store action as it is memoryless");
}

void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                  int mipLevel, int cubeFace, int depthSlice, int32_t flags)
{
    // Checked before any surface is touched, so a bad count does not consume pending actions.
    CheckOrReturn(colorCount >= 0 && colorCount <= 8, "SetRenderTargets: Invalid color render target count");
    // Zero-initialised, so a null colour entry keeps its slot with a null surface, which the
    // memoryless rule skips.
    RenderTargetSetup setup{};
    setup.colorCount = colorCount;
    for (int i = 0; i < colorCount; ++i)
    {
        setup.color[i] = colors[i];
        if (colors[i] != nullptr)
            TakePendingActions(colors[i], setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    if (depth != nullptr)
    {
        setup.depth = depth;
        TakePendingActions(depth, setup.depthLoadAction, setup.depthStoreAction);
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;
    setup.flags = flags;
    FixMemorylessLoadStoreActions(setup);
    device.ValidateRenderTargets(setup);
}

bool IsViewportCoveringTarget(GfxDevice& device)
{
    // Colour slot 0 decides; the depth surface is used only for a depth-only binding.
    RenderSurfaceBase* target = device.GetActiveRenderColorSurface(0);
    if (target == nullptr)
        target = device.GetActiveRenderDepthSurface();
    if (target == nullptr)
        return false;
    const RectInt viewport = device.GetViewport();
    // With a 64 x 32 target at mip 1 the viewport must be 0, 0, 32, 16 to count as covering.
    const int mipLevel = device.GetActiveRenderTargetSelection(1);
    return viewport.x == 0 && viewport.y == 0 && viewport.width == ShiftedSize(target->width, mipLevel) &&
           viewport.height == ShiftedSize(target->height, mipLevel);
}
