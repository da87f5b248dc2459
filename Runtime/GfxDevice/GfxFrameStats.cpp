/*
 * Resets, times and copies a frame-statistics record, and turns index counts into primitive
 * counts. The resets write plain zeros and the copies overwrite their part of the target, so
 * nothing is merged or summed. BeginTimer and both End methods share one timerStart, so a record
 * times one stretch at a time, and the End method called decides which frame time grows. Nothing
 * here locks, so callers must keep two threads off the same fields.
 */
#include "Runtime/GfxDevice/GfxFrameStats.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceServices.h"

// Goes field by field because the screen block, both frame times and a running timer must keep
// their values. A new counter has to be added here and to the matching copy by hand.
void GfxFrameStats::ResetAll()
{
    uploadBytes0 = 0;
    uploadBytes1 = 0;
    uploadCount0 = 0;
    uploadCount1 = 0;
    renderTargetSwitches = 0;
    drawOperations = 0;
    draws = 0;
    primitives = 0;
    primitivesSent = 0;
    vertices = 0;
    dynamicBatches = 0;
    dynamicBatchedMeshes = 0;
    dynamicBatchedPrimitives = 0;
    dynamicBatchedVertices = 0;
    batchBlock2Count = 0;
    batchBlock2Meshes = 0;
    batchBlock2Primitives = 0;
    batchBlock2Vertices = 0;
    std::memset(reservedCounters, 0, sizeof(reservedCounters));
    setPassCalls = 0;
    counter19 = 0;
    dynamicBatchingTicks = 0;
    reservedCounter21a = 0;
    reservedCounter21b = 0;
    shadowCasters = 0;
    counter23 = 0;
    clearTicks = 0;
    std::memset(counterPairs, 0, sizeof(counterPairs));
}

void GfxFrameStats::ResetClientPart()
{
    shadowCasters = 0;
    counter23 = 0;
    clearTicks = 0;
    clientFrameTime = 0.0f;
}

void GfxFrameStats::BeginTimer()
{
    timerRunning = true;
    timerStart = GetGfxDeviceTimeSinceStartup();
}

void GfxFrameStats::EndClientTimer()
{
    timerRunning = false;
    // Adds to the total, so several timed stretches sum up: 0.004 s so far, started at 10.000 and
    // stopped at 10.003, gives 0.007. The subtraction is done in double, as a float would lose
    // milliseconds after a long uptime. timerStart is kept, so each End needs its own BeginTimer
    // or the same stretch counts twice.
    clientFrameTime = static_cast<float>(static_cast<double>(clientFrameTime) + (GetGfxDeviceTimeSinceStartup() - timerStart));
}

void GfxFrameStats::EndRenderThreadTimer()
{
    timerRunning = false;
    renderThreadFrameTime = static_cast<float>(static_cast<double>(renderThreadFrameTime) + (GetGfxDeviceTimeSinceStartup() - timerStart));
}

void GfxFrameStats::CopyRenderThreadPart(GfxFrameStats& to, const GfxFrameStats& from)
{
    to.uploadBytes0 = from.uploadBytes0;
    to.uploadBytes1 = from.uploadBytes1;
    to.uploadCount0 = from.uploadCount0;
    to.uploadCount1 = from.uploadCount1;
    to.renderTargetSwitches = from.renderTargetSwitches;
    to.drawOperations = from.drawOperations;
    to.draws = from.draws;
    to.primitives = from.primitives;
    to.primitivesSent = from.primitivesSent;
    to.vertices = from.vertices;
    to.dynamicBatches = from.dynamicBatches;
    to.dynamicBatchedMeshes = from.dynamicBatchedMeshes;
    to.dynamicBatchedPrimitives = from.dynamicBatchedPrimitives;
    to.dynamicBatchedVertices = from.dynamicBatchedVertices;
    to.batchBlock2Count = from.batchBlock2Count;
    to.batchBlock2Meshes = from.batchBlock2Meshes;
    to.batchBlock2Primitives = from.batchBlock2Primitives;
    to.batchBlock2Vertices = from.batchBlock2Vertices;
    std::memcpy(to.reservedCounters, from.reservedCounters, sizeof(to.reservedCounters));
    to.setPassCalls = from.setPassCalls;
    to.counter19 = from.counter19;
    to.dynamicBatchingTicks = from.dynamicBatchingTicks;
    to.reservedCounter21a = from.reservedCounter21a;
    to.reservedCounter21b = from.reservedCounter21b;
    std::memcpy(to.counterPairs, from.counterPairs, sizeof(to.counterPairs));
    to.renderThreadFrameTime = from.renderThreadFrameTime;
}

void GfxFrameStats::CopyClientPart(GfxFrameStats& to, const GfxFrameStats& from)
{
    to.shadowCasters = from.shadowCasters;
    to.counter23 = from.counter23;
    to.clearTicks = from.clearTicks;
    to.clientFrameTime = from.clientFrameTime;
}

int64_t FrameStatsPrimitiveCount(int topology, int64_t count)
{
    switch (topology)
    {
    case 0: return count / 3;
    // Fewer than two vertices would otherwise give a negative count.
    case 1: return count >= 2 ? count - 2 : 0;
    // Divides first, so an incomplete quad is dropped: 10 indices make 2 quads and 4 triangles,
    // not 5.
    case 2: return (count / 4) * 2;
    case 3: return count / 2;
    case 4: return count > 0 ? count - 1 : 0;
    case 5: return count;
    default: return 0;
    }
}
