#include "Runtime/Threads/IdleHint.h"

#include <atomic>

namespace
{
// A count, so that nested rests (a wait inside a wait's callback) pair up.
// Relaxed: it is a hint; every sleep and wake-up keeps its own ordering.
std::atomic<int> g_IdleDepth{0};
} // namespace

void EnterIdleHint()
{
    g_IdleDepth.fetch_add(1, std::memory_order_relaxed);
}

void LeaveIdleHint()
{
    g_IdleDepth.fetch_sub(1, std::memory_order_relaxed);
}

bool IsIdleHintSet()
{
    return g_IdleDepth.load(std::memory_order_relaxed) > 0;
}
