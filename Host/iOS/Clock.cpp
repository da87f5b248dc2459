/*
 * Every time here is an offset from a recorded start that Restart replaces: real time counts ticks
 * since it, virtual time is a stored number, and time stamps add either one to the wall time taken
 * at that start.
 */
#include "Host/iOS/Clock.h"

#include <cmath>
#include <sys/time.h>

#include "Runtime/Threads/Time.h"

namespace ios
{

namespace
{
double WallSecondsNow()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) * 1e-6;
}
} // namespace

Clock::Clock()
{
    Restart(false);
}

void Clock::Restart(bool isVirtual)
{
    m_StartTicks.store(GetTimeStampTicks(), std::memory_order_release);
    m_StartWallSeconds.store(WallSecondsNow(), std::memory_order_release);
    m_VirtualNow.store(0.0, std::memory_order_release);
    m_Virtual.store(isVirtual, std::memory_order_release);
    // Counted last, so a reader that sees the new count also sees the new start values.
    m_Restarts.fetch_add(1, std::memory_order_acq_rel);
}

void Clock::UseRealTime()
{
    Restart(false);
}

void Clock::UseVirtualTime()
{
    Restart(true);
}

double Clock::RealNow() const
{
    const uint64_t start = m_StartTicks.load(std::memory_order_acquire);
    return TicksToSeconds(static_cast<int64_t>(GetTimeStampTicks() - start));
}

double Clock::SecondsSince1970() const
{
    return m_StartWallSeconds.load(std::memory_order_acquire) + Now();
}

void Clock::SetTickRate(double ticksPerSecond)
{
    // TickTime divides by the rate, so a zero, negative or non-finite one is ignored and the old
    // rate stays.
    if (ticksPerSecond > 0.0 && std::isfinite(ticksPerSecond))
        m_TickRate.store(ticksPerSecond, std::memory_order_release);
}

void Clock::AdvanceTo(double seconds)
{
    if (!IsVirtual())
        return;
    double current = m_VirtualNow.load(std::memory_order_acquire);
    // A failed exchange reloads current, so the loop ends once another thread has moved the clock
    // as far. At 2.0, a call with 1.5 changes nothing.
    while (seconds > current && !m_VirtualNow.compare_exchange_weak(current, seconds, std::memory_order_acq_rel))
    {
    }
}

} // namespace ios
