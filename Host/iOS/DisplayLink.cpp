#include "Host/iOS/DisplayLink.h"

#include <algorithm>

#include "Host/iOS/Clock.h"
#include "Host/iOS/Screen.h"

namespace ios
{

DisplayLink::DisplayLink(Target target) : m_Target(std::move(target))
{
}

void DisplayLink::AddToRunLoop(RunLoop& runLoop, const char* mode)
{
    if (!m_Valid)
        return;
    Clock& clock = Clock::Main();
    m_NextTick = std::max(m_NextTick, clock.TickIndexAt(clock.Now()) + 1);
    m_RunLoop = &runLoop;
    runLoop.AddSource(Ref<RunLoopSource>(this), mode);
}

void DisplayLink::Invalidate()
{
    if (!m_Valid)
        return;
    m_Valid = false;
    Ref<DisplayLink> keepAlive(this);
    if (m_RunLoop != nullptr)
        m_RunLoop->RemoveSource(this);
    m_RunLoop = nullptr;
    // A target that invalidates its link while it runs is dropped when its
    // outermost call returns, not under itself.
    if (m_FiringDepth == 0)
        m_Target = nullptr;
}

void DisplayLink::SetPaused(bool paused)
{
    if (m_Paused == paused)
        return;
    m_Paused = paused;
    if (!paused)
    {
        Clock& clock = Clock::Main();
        m_NextTick = std::max(m_NextTick, clock.TickIndexAt(clock.Now()) + 1);
    }
}

void DisplayLink::SetPreferredFramesPerSecond(int framesPerSecond)
{
    m_PreferredFramesPerSecond = std::max(0, framesPerSecond);
    if (m_LastTick >= 0)
        m_NextTick = m_LastTick + FrameInterval();
}

int DisplayLink::FrameInterval() const
{
    const int maximum = Screen::Main()->MaximumFramesPerSecond();
    if (m_PreferredFramesPerSecond <= 0 || m_PreferredFramesPerSecond >= maximum)
        return 1;
    return std::max(1, maximum / m_PreferredFramesPerSecond);
}

double DisplayLink::Duration() const
{
    return 1.0 / Clock::Main().TickRate();
}

double DisplayLink::NextFireTime() const
{
    if (!m_Valid || m_Paused || m_RunLoop == nullptr)
        return kDistantFuture;
    return Clock::Main().TickTime(m_NextTick);
}

void DisplayLink::Fire(double now)
{
    if (!m_Valid || m_Paused)
        return;
    const int64_t tick = Clock::Main().TickIndexAt(now);
    if (tick < m_NextTick)
        return;
    m_LastTick = tick;
    m_Timestamp = Clock::Main().TickTime(tick);
    m_NextTick = tick + FrameInterval();
    // No reference of its own is taken: the run loop holds one for the call
    // (RunLoopSource::Fire), and the count's two atomic steps took about
    // 7 % of a tick.
    // docs/decisions/host-ios.md#a-source-fires-under-the-run
    if (!m_Target)
        return;
    // The target is called where it is stored, not copied: only Invalidate
    // drops it, and not while a call (nested ones included) is running.
    struct FiringScope
    {
        DisplayLink& link;
        explicit FiringScope(DisplayLink& l) : link(l) { ++link.m_FiringDepth; }
        ~FiringScope()
        {
            if (--link.m_FiringDepth == 0 && !link.m_Valid)
                link.m_Target = nullptr;
        }
    } scope(*this);
    m_Target(*this);
}

} // namespace ios
