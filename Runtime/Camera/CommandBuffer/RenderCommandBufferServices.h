#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"

struct GPUFence;

// What command buffers need of modules this build may not have: the GPU
// fence pool (null: no fences, the fence commands get none) and the managed
// handles that keep readback callbacks alive (null: nothing to free).
//
// Threads: the thread that renders.
struct RenderCommandBufferServices
{
    // A fresh fence from the pool, holding one reference.
    GPUFence* (*acquireFence)() = nullptr;
    void (*retainFence)(GPUFence* fence) = nullptr;
    void (*releaseFence)(GPUFence* fence) = nullptr;
    void (*releaseCallbackHandle)(int32_t gcHandle) = nullptr;
};
VELTO_SEAM(RenderCommandBufferServices, GetRenderCommandBufferServices, "GPU fence pool, managed handles")
