#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/FrameTimingManager.h"

struct DynamicResolutionFrameData;

// The Metal device's frame timing: a ring of three entries stamped by the
// frame operations (times in 100-nanosecond ticks since 1970) and given GPU
// time by command-buffer completion handlers; CaptureTimings hands out the
// last two complete frames (those whose dynamic-resolution record is set).
// Every access takes the base's mutex (completion handlers run on the GPU's
// threads).
class FrameTimingManagerMetal : public FrameTimingManager
{
public:
    // Refresh rate of display 0 (null or 0 answered: 60).
    explicit FrameTimingManagerMetal(float (*displayRefreshRate)() = nullptr) : m_DisplayRefreshRate(displayRefreshRate) {}

    // Operation 162: the current entry's frame start.
    void StampFrameStart();
    // Operation 163: the current entry's frame end; GPU time accumulated so
    // far (when any) becomes the entry's GPU time.
    void StampFrameEnd();
    // Operation 165: the next entry becomes current, stamped with the present
    // call's time.
    void AdvanceFrame();
    // Operation 126.
    void SetDynamicResolutionData(const DynamicResolutionFrameData* record);
    // A completed command buffer's GPU duration, in seconds.
    void AccumulateGPUTime(double seconds);

    void CaptureTimings() override;
    void RefreshTimings() override { CaptureTimings(); }
    float GetDisplayRefreshRate() override;

    struct Entry
    {
        uint64_t frameStart = 0;
        uint64_t presentCall = 0;
        uint64_t frameEnd = 0;
        double gpuTime = 0.0;
        double gpuAccumulating = 0.0;
        const DynamicResolutionFrameData* dynamicResolution = nullptr;
    };
    // A copy of the current entry (tests, the present record) and its index.
    Entry CurrentEntry();
    int CurrentIndex();
    // The output record of index i (after CaptureTimings).
    struct OutputRecord
    {
        uint64_t presentCall;
        double cpuFrameTimeMs;
        uint64_t frameEnd;
        double gpuFrameTimeMs;
        uint32_t dynamicResolution[3];
    };
    OutputRecord Output(int index);

    // Now, in 100-nanosecond ticks since 1 January 1970.
    static uint64_t Now();

private:
    Entry m_Entries[3];
    int32_t m_Current = 0;
    float (*m_DisplayRefreshRate)();
};
