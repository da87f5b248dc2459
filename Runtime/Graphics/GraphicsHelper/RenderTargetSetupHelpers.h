#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
struct RenderSurfaceBase;

// Binding render targets with their per-surface load and store actions.
//
// Threads: the thread that owns the device.

// Builds one set-up from the surfaces (each with its pending load and store
// actions, which go back to 0 on every surface that is not memoryless),
// applies the memoryless rule and hands it to GfxDevice::ValidateRenderTargets.
// The depth surface may be null.
void SetRenderTargetsFromSurfaces(GfxDevice& device, int colorCount, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                  int mipLevel, int cubeFace, int depthSlice, int32_t flags);

// A memoryless surface can neither be loaded nor stored: a load of the
// previous contents becomes "don't care" and a store becomes "don't care",
// each with a warning logged once per text. Other actions stay.
void FixMemorylessLoadStoreActions(RenderTargetSetup& setup);

// True when the device's viewport is exactly the active target at its mip
// level (sizes shifted by the mip, at least 1).
bool IsViewportCoveringTarget(GfxDevice& device);
