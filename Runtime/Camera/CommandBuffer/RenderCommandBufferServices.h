#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"


// What command buffers need of modules this build may not have: the managed
// handles that keep readback callbacks alive (null: nothing to free).
//
// Threads: the thread that renders.
struct RenderCommandBufferServices
{
    void (*releaseCallbackHandle)(int32_t gcHandle) = nullptr;
};
VELTO_SEAM(RenderCommandBufferServices, GetRenderCommandBufferServices, "VeltoExport")
