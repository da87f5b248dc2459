/*
 * Gives analytics code its time since start-up and its wall-clock time, either from the system or
 * from values set by hand. Each reading first checks one shared flag, then takes the stored test
 * value or asks the real clock. SetTestTime stores both values before raising the flag, so a
 * thread that sees the flag raised also sees the values.
 */
#include "Modules/VeltoAnalytics/AnalyticsClock.h"

#include <atomic>
#include <chrono>

namespace AnalyticsClock
{
namespace
{
std::atomic<bool> s_TestTime{false};
std::atomic<uint64_t> s_TestStartup{0};
std::atomic<uint64_t> s_TestEpoch{0};

std::chrono::steady_clock::time_point StartupPoint()
{
    // Fixed by whichever call comes first and the same from then on, even if another static
    // initialiser asks before s_StartupAtLoad is set.
    static const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    return start;
}
// Taken when the library loads, so "since start-up" counts from the process's start.
const std::chrono::steady_clock::time_point s_StartupAtLoad = StartupPoint();
} // namespace

uint64_t MillisecondsSinceStartup()
{
    if (s_TestTime.load(std::memory_order_acquire))
        return s_TestStartup.load(std::memory_order_acquire);
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - StartupPoint()).count());
}

uint32_t SecondsSinceStartup()
{
    // Rounds down: 1999 ms gives 1.
    return static_cast<uint32_t>(MillisecondsSinceStartup() / 1000u);
}

double SecondsSinceStartupPrecise()
{
    // Test time moves in whole milliseconds, so 1500 gives 1.5; the real clock below keeps its
    // finer fraction.
    if (s_TestTime.load(std::memory_order_acquire))
        return static_cast<double>(s_TestStartup.load(std::memory_order_acquire)) / 1000.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - StartupPoint()).count();
}

uint64_t MillisecondsSinceEpoch()
{
    if (s_TestTime.load(std::memory_order_acquire))
        return s_TestEpoch.load(std::memory_order_acquire);
    // The system clock can be set back or forward while running, so the difference of two readings
    // is no sure measure of elapsed time.
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

void SetTestTime(uint64_t millisecondsSinceStartup, uint64_t millisecondsSinceEpoch)
{
    s_TestStartup.store(millisecondsSinceStartup, std::memory_order_release);
    s_TestEpoch.store(millisecondsSinceEpoch, std::memory_order_release);
    s_TestTime.store(true, std::memory_order_release);
}

void AdvanceTestTime(uint64_t milliseconds)
{
    // Moves the stored values even while the system clocks are in use; a later SetTestTime
    // overwrites them.
    s_TestStartup.fetch_add(milliseconds, std::memory_order_acq_rel);
    s_TestEpoch.fetch_add(milliseconds, std::memory_order_acq_rel);
}

void UseSystemTime()
{
    s_TestTime.store(false, std::memory_order_release);
}

bool IsTestTime()
{
    return s_TestTime.load(std::memory_order_acquire);
}
} // namespace AnalyticsClock
