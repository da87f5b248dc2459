/*
 * Collects CPU and GPU timings in a ring of three frame entries and turns the two that are not
 * current into output records. The current entry receives the start and end stamps and the GPU
 * seconds as they arrive; AdvanceFrame then moves on, leaving the finished entry for
 * CaptureTimings to read. One mutex guards the ring and the outputs, and the accessors return
 * copies so that callers hold nothing shared.
 */
#include "Runtime/GfxDevice/Metal/FrameTimingManagerMetal.h"

#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Threads/Time.h"

static_assert(sizeof(FrameTimingManagerMetal::OutputRecord) <= FrameTimingManager::kFrameRecordSize, "frame record size");

uint64_t FrameTimingManagerMetal::Now()
{
    return GetSystemTimeTicks() - kTicksAtUnixEpoch;
}

void FrameTimingManagerMetal::StampFrameStart()
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_Entries[m_Current].frameStart = Now();
}

void FrameTimingManagerMetal::StampFrameEnd()
{
    Mutex::AutoUnlock lock(m_Mutex);
    Entry& entry = m_Entries[m_Current];
    entry.frameEnd = Now();
    // The sum moves to gpuTime and restarts at 0, because this entry is used again three frames
    // later.
    if (entry.gpuAccumulating != 0.0)
    {
        entry.gpuTime = entry.gpuAccumulating;
        entry.gpuAccumulating = 0.0;
    }
}

void FrameTimingManagerMetal::AdvanceFrame()
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_Current = (m_Current + 1) % 3;
    m_Entries[m_Current].presentCall = Now();
}

void FrameTimingManagerMetal::SetDynamicResolutionData(const DynamicResolutionFrameData* record)
{
    Mutex::AutoUnlock lock(m_Mutex);
    // Only the pointer is kept and CaptureTimings reads through it later, so the record must stay
    // alive while this entry can be captured.
    m_Entries[m_Current].dynamicResolution = record;
}

void FrameTimingManagerMetal::AccumulateGPUTime(double seconds)
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_Entries[m_Current].gpuAccumulating += seconds;
}

void FrameTimingManagerMetal::CaptureTimings()
{
    Mutex::AutoUnlock lock(m_Mutex);
    m_OutputCount = 0;
    // Newest first: with m_Current at 1, back 2 reaches entry 0, the frame just finished, and back
    // 1 reaches entry 2, the one before it. The first entry without dynamic resolution data ends
    // the capture, so if the newest lacks it there are no records.
    for (int back : {2, 1})
    {
        const Entry& entry = m_Entries[(m_Current + back) % 3];
        if (entry.dynamicResolution == nullptr)
            break;
        OutputRecord record = {};
        record.presentCall = entry.presentCall;
        // Ticks are 100 ns, so 166,667 of them give about 16.67 ms; GPU time is in seconds, so
        // 0.008 becomes 8.
        record.cpuFrameTimeMs = static_cast<double>(entry.frameEnd - entry.frameStart) / 10000.0;
        record.frameEnd = entry.frameEnd;
        record.gpuFrameTimeMs = entry.gpuTime * 1000.0;
        // Its second value, its first, its third.
        std::memcpy(&record.dynamicResolution[0], &entry.dynamicResolution->heightScale, 4);
        std::memcpy(&record.dynamicResolution[1], &entry.dynamicResolution->widthScale, 4);
        std::memcpy(&record.dynamicResolution[2], &entry.dynamicResolution->qualityLevelValue, 4);
        std::memcpy(m_OutputRecords[m_OutputCount], &record, sizeof(record));
        ++m_OutputCount;
    }
}

float FrameTimingManagerMetal::GetDisplayRefreshRate()
{
    const float rate = m_DisplayRefreshRate != nullptr ? m_DisplayRefreshRate() : 0.0f;
    // With no callback, or a rate of 0 or below, the answer is 60.
    return rate > 0.0f ? rate : 60.0f;
}

FrameTimingManagerMetal::Entry FrameTimingManagerMetal::CurrentEntry()
{
    Mutex::AutoUnlock lock(m_Mutex);
    return m_Entries[m_Current];
}

int FrameTimingManagerMetal::CurrentIndex()
{
    Mutex::AutoUnlock lock(m_Mutex);
    return m_Current;
}

FrameTimingManagerMetal::OutputRecord FrameTimingManagerMetal::Output(int index)
{
    Mutex::AutoUnlock lock(m_Mutex);
    OutputRecord record = {};
    // An index outside the last capture leaves the record all zero.
    if (index >= 0 && index < m_OutputCount)
        std::memcpy(&record, m_OutputRecords[index], sizeof(record));
    return record;
}
