#pragma once

#include <atomic>
#include <cstdint>

namespace managed
{

namespace safepoint_detail
{
// Non-zero while a collection or a live-object walk stops the world.
extern std::atomic<uint32_t> g_StopRequested;
// Stops the calling thread until the world runs again, when it is an
// attached thread that may stop here (Thread.cpp).
void Park() noexcept;
// Debug builds: the calling thread may touch managed objects (the thread
// rule, Thread.h).
void CheckMayTouchObjects() noexcept;
} // namespace safepoint_detail

// A safe point: while a collection or a live-object walk stops the world, an
// attached thread waits here until it runs again. Ref copies and
// assignments, New, Invoke and the collections' loops have one; a long loop
// that does none of these calls it itself. Costs one load otherwise.
inline void SafePoint() noexcept
{
#if !defined(NDEBUG)
    safepoint_detail::CheckMayTouchObjects();
#endif
    if (safepoint_detail::g_StopRequested.load(std::memory_order_relaxed) != 0) [[unlikely]]
        safepoint_detail::Park();
}

} // namespace managed
