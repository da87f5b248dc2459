#pragma once

#include <cstdint>
#include <functional>

#include "Host/iOS/RunLoop.h"

namespace ios
{

// Calls its target once per screen refresh, on the main run loop, in step
// with the clock's ticks (virtual or real). A preferred rate below the main
// screen's maximum fires every n-th tick, n = max(1, (int)(maximum / rate));
// 0, or a rate above the maximum, fires every tick. A paused link never queues
// ticks: on resuming it fires at the next tick that its rate allows, once.
// A link that falls behind on the real clock skips the ticks it missed.
class DisplayLink : public RunLoopSource
{
public:
    using Target = std::function<void(DisplayLink& link)>;

    explicit DisplayLink(Target target);

    void AddToRunLoop(RunLoop& runLoop, const char* mode);
    // Leaves the run loop for good and drops the target.
    void Invalidate();
    bool IsValid() const { return m_Valid; }

    void SetPaused(bool paused);
    bool IsPaused() const { return m_Paused; }
    void SetPreferredFramesPerSecond(int framesPerSecond);
    int PreferredFramesPerSecond() const { return m_PreferredFramesPerSecond; }
    // Ticks between firings at the current rate.
    int FrameInterval() const;

    // The time of the tick being handled (clock seconds), and of one refresh.
    double Timestamp() const { return m_Timestamp; }
    double Duration() const;
    double TargetTimestamp() const { return m_Timestamp + Duration() * FrameInterval(); }

    double NextFireTime() const override;
    void Fire(double now) override;

private:
    Target m_Target;
    // Calls of the target running (a target may run a nested pass that
    // fires the link again).
    int m_FiringDepth = 0;
    RunLoop* m_RunLoop = nullptr;
    bool m_Valid = true;
    bool m_Paused = false;
    int m_PreferredFramesPerSecond = 0;
    int64_t m_NextTick = 0;
    int64_t m_LastTick = -1;
    double m_Timestamp = 0.0;
};

} // namespace ios
