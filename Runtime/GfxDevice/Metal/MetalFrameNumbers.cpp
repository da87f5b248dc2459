/*
 * Holds two process-wide atomic counters, so a completion handler on another thread can publish a
 * finished frame while the device's thread reads it.
 */
#include "Runtime/GfxDevice/Metal/MetalFrameNumbers.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> g_CurrentFrameNumber{0};
std::atomic<uint32_t> g_CompletedFrameNumber{0};
} // namespace

uint32_t GetMetalCurrentFrameNumber()
{
    return g_CurrentFrameNumber.load(std::memory_order_acquire);
}

uint32_t AdvanceMetalCurrentFrameNumber()
{
    // fetch_add answers the old value, hence the + 1: from 0, the first call answers 1.
    return g_CurrentFrameNumber.fetch_add(1, std::memory_order_seq_cst) + 1;
}

uint32_t GetMetalCompletedFrameNumber()
{
    return g_CompletedFrameNumber.load(std::memory_order_acquire);
}

void SetMetalCompletedFrameNumber(uint32_t frame)
{
    g_CompletedFrameNumber.store(frame, std::memory_order_release);
}

void SetMetalFrameNumbersForTests(uint32_t current, uint32_t completed)
{
    g_CurrentFrameNumber.store(current);
    g_CompletedFrameNumber.store(completed);
}
