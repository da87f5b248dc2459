#pragma once

#include <cstdint>

// The frame statistics of a device. The draw counters and the main-thread
// frame time belong to the thread that records draws (the main thread); the
// render-thread frame time to the thread that owns the back end.
struct GfxDeviceStats
{
    struct DrawCounters
    {
        int32_t drawCalls;
        int32_t batches;
        int64_t primitives;
        int64_t vertices;
        int32_t setPassCalls;
        int32_t renderTargetChanges;
        int32_t dynamicBatches;
        int32_t dynamicBatchedMeshes;
        int64_t dynamicBatchedVertices;
        int64_t dynamicBatchedPrimitives;
        uint64_t dynamicBatchingTicks;
        int32_t vertexUploads;
        int32_t indexUploads;
        int64_t vertexUploadBytes;
        int64_t indexUploadBytes;
        // Copies of the active target into a render texture.
        int32_t grabs;
    };

    DrawCounters draw = {};
    double timingStart = 0.0; // seconds since start-up
    float mainThreadFrameTime = 0.0f; // seconds
    float renderThreadFrameTime = 0.0f; // seconds
    bool timingOpen = false;

    // Opens the timing at GetGfxDeviceTimeSinceStartup.
    void BeginTiming();
    // Closes it, adding the time since BeginTiming to the main-thread frame time.
    void EndTiming();
    // The same into the render-thread frame time.
    void EndRenderThreadTiming();
    // Zeroes the draw counters and the main-thread frame time.
    void ResetDrawStats();
    // The draw counters and the main-thread frame time.
    static void CopyDrawStats(GfxDeviceStats& destination, const GfxDeviceStats& source);
    // Everything but the main thread's part (draw counters, timing start,
    // main-thread frame time and timing flag keep the destination's values).
    static void CopyRenderThreadStats(GfxDeviceStats& destination, const GfxDeviceStats& source);
};
