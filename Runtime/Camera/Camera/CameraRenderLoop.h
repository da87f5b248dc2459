#pragma once

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class MonoBehaviour;
struct RenderLoopContext;

// One script behaviour's image effect on a camera: its opaque flag picks the
// list, its order value and its component position the place in it.
struct ImageEffectEntry
{
    MonoBehaviour* behaviour = nullptr;
    bool opaque = false;
    bool transformsToLDR = false;
    // Lower values run first.
    int32_t order = 0;
    // The behaviour's index among its game object's components.
    int32_t componentPosition = 0;
};

// The camera's image filters: the effects after opaque geometry and the
// final ones, each in running order.
struct ImageFilters
{
    dynamic_array<ImageEffectEntry> opaqueFilters{kMemRenderer};
    dynamic_array<ImageEffectEntry> filters{kMemRenderer};
};

// What a camera keeps of its render loop between frames: the context of the
// frame being drawn (null between frames, made and dropped by the render
// loop code) and its image filters. Every camera owns one from construction.
struct CameraRenderLoop
{
    RenderLoopContext* context = nullptr;
    ImageFilters imageFilters;

    ImageFilters& GetImageFilters() { return imageFilters; }
};

// Made with each camera ("NewDelete"); destroying null is ignored.
CameraRenderLoop* CreateCameraRenderLoop();
void DestroyCameraRenderLoop(CameraRenderLoop* loop);
