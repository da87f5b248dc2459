#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/New.h"

namespace managed
{
// System.Diagnostics.Stopwatch on the monotonic clock; a tick is a nanosecond.
class Stopwatch final : public Object
{
    MANAGED_CLASS(Stopwatch, Object)

public:
    static constexpr int64_t kFrequency = 1000000000;

    Stopwatch() = default;
    static Ref<Stopwatch> StartNew();
    static int64_t GetTimestamp();

    void Start();
    void Stop();
    void Reset();
    void Restart();
    bool IsRunning() const { return m_IsRunning; }
    int64_t GetElapsedTicks() const;
    int64_t GetElapsedMilliseconds() const { return GetElapsedTicks() / (kFrequency / 1000); }

private:
    int64_t m_Elapsed = 0;
    int64_t m_StartTimestamp = 0;
    bool m_IsRunning = false;
};

// System.Diagnostics.Debugger: no debugger ever attaches to this runtime.
class Debugger final : public Object
{
    MANAGED_CLASS(Debugger, Object)

public:
    static bool IsAttached() { return false; }

private:
    Debugger() = default;
};
} // namespace managed
