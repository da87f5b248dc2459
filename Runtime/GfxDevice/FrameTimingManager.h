#pragma once

#include <climits>
#include <cstdint>

#include "Runtime/Threads/Mutex.h"

// The base of a back end's frame timing: it reports CPU and GPU frame times
// into up to three frame records. The base captures nothing.
class FrameTimingManager
{
public:
    static constexpr int kFrameRecordCount = 3;
    static constexpr int kFrameRecordSize = 48;

    FrameTimingManager() = default;
    virtual ~FrameTimingManager() = default;
    FrameTimingManager(const FrameTimingManager&) = delete;
    FrameTimingManager& operator=(const FrameTimingManager&) = delete;

    virtual void CaptureTimings() {}
    virtual void RefreshTimings() {}
    virtual float GetDisplayRefreshRate() { return 0.0f; }
    virtual uint64_t ReservedTimingQuery5() { return 0; }
    virtual uint64_t ReservedTimingQuery6() { return 0; }

    int GetOutputCount() const { return m_OutputCount; }

protected:
    // Filled by a back end under the mutex.
    alignas(8) uint8_t m_OutputRecords[kFrameRecordCount][kFrameRecordSize] = {};
    int32_t m_OutputCount = 0;
    Mutex m_Mutex;
};

// One asynchronous GPU-to-CPU readback request and its status. Back ends
// derive their records from it.
class GfxAsyncReadbackData
{
public:
    // Failed or not started; back ends use 1 for pending and 0 for done.
    static constexpr int32_t kStatusFailed = INT32_MAX;

    GfxAsyncReadbackData() = default;
    virtual ~GfxAsyncReadbackData() = default;
    GfxAsyncReadbackData(const GfxAsyncReadbackData&) = delete;
    GfxAsyncReadbackData& operator=(const GfxAsyncReadbackData&) = delete;

    int32_t status = kStatusFailed;
};
