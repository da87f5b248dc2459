#pragma once

#include <atomic>
#include <cstdint>

namespace ios
{

// The time every platform object reads: seconds since the clock started.
// Real: the monotonic counter. Virtual: a number that only the run loop moves
// on, from one display-link tick to the next, so that a run fed the same
// events does the same things at the same times. Ticks fall at whole
// multiples of 1 / tick rate (the main screen's maximum frames per second).
class Clock
{
public:
    static Clock& Main();

    // Starts the clock again at 0 in the given kind.
    void UseRealTime();
    void UseVirtualTime();
    bool IsVirtual() const { return m_Virtual.load(std::memory_order_acquire); }
    // How many times the clock was started again, so readers that keep a
    // time can tell it no longer counts from the same start.
    uint64_t Restarts() const { return m_Restarts.load(std::memory_order_acquire); }

    double Now() const
    {
        if (IsVirtual())
            return m_VirtualNow.load(std::memory_order_acquire);
        return RealNow();
    }
    // Wall-clock seconds since 1970 for time stamps: the wall time when the
    // clock started plus Now(), so virtual time stamps move with virtual time.
    double SecondsSince1970() const;

    void SetTickRate(double ticksPerSecond);
    double TickRate() const { return m_TickRate.load(std::memory_order_acquire); }
    // The index of the last tick at or before the time, and the time of a tick.
    // Read on every run-loop pass and display-link tick, so written here.
    int64_t TickIndexAt(double seconds) const
    {
        const double ticks = seconds * TickRate();
        return FloorToIndex(ticks + TickSlack(ticks));
    }
    double TickTime(int64_t index) const { return static_cast<double>(index) / TickRate(); }
    // The first tick strictly after the time.
    double NextTickAfter(double seconds) const { return TickTime(TickIndexAt(seconds) + 1); }

    // Virtual clock only: moves to the time, never backwards.
    void AdvanceTo(double seconds);

private:
    // Tick times are computed as index / rate; a time that should sit on a
    // tick may land a hair below it after arithmetic, so tick lookups allow
    // this many ticks, and beyond a million ticks (hours into a run) this
    // share of the count: the rounding of index / rate * rate grows with the
    // index, and from 2^19 seconds on at 60 per second it passed the fixed
    // slack, so a tick's own time read as the tick before and a virtual-clock
    // loop no longer moved on.
    // docs/decisions/host-ios.md#tick-look-ups-allow-a-slack
    static constexpr double kTickSlack = 1e-9;
    static constexpr double kRelativeTickSlack = 1e-15;
    static double TickSlack(double ticks)
    {
        const double relative = (ticks < 0.0 ? -ticks : ticks) * kRelativeTickSlack;
        return relative > kTickSlack ? relative : kTickSlack;
    }

    Clock();
    double RealNow() const;
    // std::floor of a value within the index range, as an index, without the
    // library call: the truncation, one less for a negative fraction.
    static int64_t FloorToIndex(double value)
    {
        const int64_t truncated = static_cast<int64_t>(value);
        return truncated - (static_cast<double>(truncated) > value ? 1 : 0);
    }
    void Restart(bool isVirtual);

    std::atomic<bool> m_Virtual{false};
    std::atomic<double> m_VirtualNow{0.0};
    std::atomic<double> m_TickRate{60.0};
    std::atomic<uint64_t> m_StartTicks{0};
    std::atomic<double> m_StartWallSeconds{0.0};
    std::atomic<uint64_t> m_Restarts{0};
};

// Inline: the run loop, the display link and the shell read it several times a
// tick.
inline Clock& Clock::Main()
{
    static Clock clock;
    return clock;
}

} // namespace ios
