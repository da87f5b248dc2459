#include "Host/iOS/Clock.h"

#include <cmath>
#include <sys/time.h>

#include "Runtime/Threads/Time.h"

namespace ios
{

namespace
{
// Tick times are computed as index / rate; a time that should sit on a tick
// may land a hair below it after arithmetic, so tick lookups allow this much.
constexpr double kTickSlack = 1e-9;

double WallSecondsNow()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) * 1e-6;
}
} // namespace

Clock& Clock::Main()
{
    static Clock clock;
    return clock;
}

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

double Clock::Now() const
{
    if (IsVirtual())
        return m_VirtualNow.load(std::memory_order_acquire);
    const uint64_t start = m_StartTicks.load(std::memory_order_acquire);
    return TicksToSeconds(static_cast<int64_t>(GetTimeStampTicks() - start));
}

double Clock::SecondsSince1970() const
{
    return m_StartWallSeconds.load(std::memory_order_acquire) + Now();
}

void Clock::SetTickRate(double ticksPerSecond)
{
    if (ticksPerSecond > 0.0 && std::isfinite(ticksPerSecond))
        m_TickRate.store(ticksPerSecond, std::memory_order_release);
}

int64_t Clock::TickIndexAt(double seconds) const
{
    return static_cast<int64_t>(std::floor(seconds * TickRate() + kTickSlack));
}

double Clock::TickTime(int64_t index) const
{
    return static_cast<double>(index) / TickRate();
}

void Clock::AdvanceTo(double seconds)
{
    if (!IsVirtual())
        return;
    double current = m_VirtualNow.load(std::memory_order_acquire);
    while (seconds > current && !m_VirtualNow.compare_exchange_weak(current, seconds, std::memory_order_acq_rel))
    {
    }
}

} // namespace ios
