/*
 * Holds one process-wide flag; relaxed atomics prevent torn reads but order no other data.
 */
#include "Runtime/BaseClasses/WorldPlaying.h"

#include <atomic>

namespace
{
std::atomic<bool> s_IsWorldPlaying{false};
} // namespace

bool IsWorldPlaying()
{
    return s_IsWorldPlaying.load(std::memory_order_relaxed);
}

void SetIsWorldPlaying(bool playing)
{
    s_IsWorldPlaying.store(playing, std::memory_order_relaxed);
}
