#pragma once

#include <cstdint>

// A device's frame statistics. The record has three parts:
// - the render-thread part (the upload, draw and batch counters, the counter
//   pairs and the render-thread frame time), counted by the back end that
//   executes the draws;
// - the main-thread part (shadowCasters, counter23, clearTicks and the
//   client frame time), counted on the main thread against the device it
//   talks to;
// - the screen block (screen size and bytes, render-texture memory), set at
//   construction and never reset nor copied between records.
// Counting is plain addition in the draw paths.
struct GfxFrameStats
{
    // Render-thread part.
    uint64_t uploadBytes0 = 0; // bytes written into buffers whose usage has bit 0
    uint64_t uploadBytes1 = 0; // the same for bit 1 (a buffer with both counts in both)
    int32_t uploadCount0 = 0;
    int32_t uploadCount1 = 0;
    int32_t renderTargetSwitches = 0;
    int32_t drawOperations = 0; // a multi-range draw counts once
    int32_t draws = 0; // one per index range or procedural draw
    int64_t primitives = 0;
    int64_t primitivesSent = 0;
    int64_t vertices = 0;
    int32_t dynamicBatches = 0;
    int32_t dynamicBatchedMeshes = 0;
    int64_t dynamicBatchedPrimitives = 0;
    int64_t dynamicBatchedVertices = 0;
    int32_t batchBlock2Count = 0;
    int32_t batchBlock2Meshes = 0;
    int64_t batchBlock2Primitives = 0;
    int64_t batchBlock2Vertices = 0;
    uint8_t reservedCounters[24] = {};
    int64_t setPassCalls = 0;
    int64_t counter19 = 0;
    int64_t dynamicBatchingTicks = 0;
    int32_t reservedCounter21a = 0;
    int64_t reservedCounter21b = 0;

    // Main-thread part.
    int32_t shadowCasters = 0;
    int64_t counter23 = 0;
    int64_t clearTicks = 0;

    // Screen block.
    int32_t screenWidth = 64;
    int32_t screenHeight = 64;
    int32_t screenBytesPerPixel[3] = {4, 4, 4};
    int64_t screenBytes = 49152;
    int64_t renderTextureBytes = 0;

    // Render-thread part, continued.
    int64_t counterPairs[4][2] = {};

    // Timer.
    double timerStart = 0.0; // seconds since start-up
    float clientFrameTime = 0.0f; // seconds, main thread, less its stream waits
    float renderThreadFrameTime = 0.0f; // seconds, render thread, less its stream waits
    bool timerRunning = false;

    // Zeroes every counter of both parts; keeps the screen block and the timer.
    void ResetAll();
    // Zeroes the main-thread counters and the client frame time.
    void ResetClientPart();
    // Starts the timer at GetGfxDeviceTimeSinceStartup.
    void BeginTimer();
    // Stops it, adding the time since BeginTimer to the client frame time.
    void EndClientTimer();
    // The same into the render-thread frame time.
    void EndRenderThreadTimer();
    // The render-thread counters and frame time.
    static void CopyRenderThreadPart(GfxFrameStats& to, const GfxFrameStats& from);
    // The main-thread counters and the client frame time.
    static void CopyClientPart(GfxFrameStats& to, const GfxFrameStats& from);
};

// Primitives drawn by n indices (or vertices) of a topology: triangles n/3,
// strip n-2, quads (n/4)*2, lines n/2, line strip n-1, points n, else 0.
int64_t FrameStatsPrimitiveCount(int topology, int64_t count);
