/*
 * Measures frame times by adding up begin/end intervals, and copies or resets the main thread's
 * and render thread's shares separately.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/GfxDevice/GfxDeviceServices.h"

void GfxDeviceStats::BeginTiming()
{
    timingOpen = true;
    timingStart = GetGfxDeviceTimeSinceStartup();
}

void GfxDeviceStats::EndTiming()
{
    timingOpen = false;
    // Adds rather than assigns, so several intervals accumulate until ResetDrawStats: 2 ms and 3
    // ms give 0.005.
    mainThreadFrameTime = static_cast<float>(static_cast<double>(mainThreadFrameTime) + (GetGfxDeviceTimeSinceStartup() - timingStart));
}

void GfxDeviceStats::EndRenderThreadTiming()
{
    timingOpen = false;
    // Uses the same timingStart as EndTiming, so BeginTiming must come first on this object.
    renderThreadFrameTime = static_cast<float>(static_cast<double>(renderThreadFrameTime) + (GetGfxDeviceTimeSinceStartup() - timingStart));
}

void GfxDeviceStats::ResetDrawStats()
{
    draw = {};
    mainThreadFrameTime = 0.0f;
}

void GfxDeviceStats::CopyDrawStats(GfxDeviceStats& destination, const GfxDeviceStats& source)
{
    destination.draw = source.draw;
    destination.mainThreadFrameTime = source.mainThreadFrameTime;
}

void GfxDeviceStats::CopyRenderThreadStats(GfxDeviceStats& destination, const GfxDeviceStats& source)
{
    destination.renderThreadFrameTime = source.renderThreadFrameTime;
}
