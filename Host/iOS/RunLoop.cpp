/*
 * Runs the main thread's work in passes and, when a pass finds nothing, sleeps in real time or
 * moves the virtual clock on. Run and RunOnce both go through RunPass, then use NextAnnouncedTime
 * or NextDueTime to decide how long to wait. Callbacks may change the loop's lists or run a nested
 * pass, so the steps work from copies or snapshots. State shared with other threads is atomic or
 * guarded by m_Mutex. A wake-up is signalled both through the condition variable and through an
 * eventfd, because a wait sleeps on one or the other.
 */
#include "Host/iOS/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "Host/iOS/Clock.h"
#include "Host/iOS/VirtualTimeHold.h"
#include "Runtime/Threads/IdleHint.h"

namespace ios
{

const char* const kDefaultRunLoopMode = "kCFRunLoopDefaultMode";
const char* const kCommonRunLoopModes = "kCFRunLoopCommonModes";

namespace
{
// Holds of the virtual clock (VirtualTimeHold.h).
std::atomic<int> g_VirtualTimeHolds{0};

bool VirtualTimeHeld()
{
    return g_VirtualTimeHolds.load(std::memory_order_acquire) > 0;
}

// Callers mostly pass the constant itself (every pass of a tick asks, two
// or three times a frame); another pointer to the same text is the same mode.
bool IsDefaultMode(const char* mode)
{
    return mode == kDefaultRunLoopMode || std::strcmp(mode, kDefaultRunLoopMode) == 0;
}

// Times within this of each other count as the same moment (virtual ticks are
// computed by division and may differ from a scheduled time in the last bit).
constexpr double kRunLoopTimeSlack = 1e-9;
// The floor keeps the interval above zero: with 0, the catch-up loop in Timer::Fire would add
// nothing and never end.
constexpr double kMinimumTimerInterval = 0.0001;
// How long a real-time wait may last while some input arrives unannounced.
constexpr double kUnannouncedInputWait = 0.004;
// Well within what a tick index (int64_t) holds.
constexpr double kLatestTickIndex = 1e15;

} // namespace

Timer::Timer(double interval, bool repeats, std::function<void(Timer&)> fn)
    : m_Interval(std::max(interval, kMinimumTimerInterval)), m_Repeats(repeats), m_Function(std::move(fn))
{
}

double Timer::NextFireTime() const
{
    // Answering kDistantFuture keeps an invalid timer from coming due and marks it for removal in
    // FireDueSources.
    return m_Valid ? m_FireTime : kDistantFuture;
}

void Timer::Fire(double now)
{
    if (!m_Valid)
        return;
    // The state is settled before the callback, so a nested pass at the same moment can't fire the
    // timer again. With an interval of 1, a fire time of 3 and now at 5.5, the loop steps through
    // 4 and 5 to 6, and one call stands for three due firings.
    if (m_Repeats)
    {
        while (m_FireTime <= now + kRunLoopTimeSlack)
            m_FireTime += m_Interval;
    }
    else
    {
        m_Valid = false;
    }
    Ref<Timer> keepAlive(this);
    m_Function(*this);
}

// Nonblocking mode lets WaitOnDescriptors drain the counter without getting stuck. If eventfd
// fails, the descriptor is -1 and real-time waits use the condition variable.
RunLoop::RunLoop() : m_WakeDescriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

void RunLoop::SignalWakeDescriptor()
{
    if (m_WakeDescriptor < 0)
        return;
    const uint64_t one = 1;
    // A signal may interrupt the write, so EINTR retries. A full counter fails with EAGAIN
    // instead, and the descriptor is then readable already.
    while (write(m_WakeDescriptor, &one, sizeof(one)) < 0 && errno == EINTR)
    {
    }
}

RunLoop& RunLoop::Main()
{
    static RunLoop* runLoop = new RunLoop();
    return *runLoop;
}

void RunLoop::Run()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // A stop requested before Run began is dropped here.
        m_StopRequested = false;
    }
    Clock& clock = Clock::Main();
    for (;;)
    {
        const bool didWork = RunPass(kDefaultRunLoopMode);
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_StopRequested)
            {
                m_StopRequested = false;
                return;
            }
        }
        // Work may have queued more work, so another pass follows at once. Run moves virtual time
        // on only after a pass that found nothing to do.
        if (didWork)
            continue;
        if (!clock.IsVirtual())
        {
            // Input ends the descriptor wait, so it can last until the next announced time. When
            // it answers false, NextDueTime shortens the sleep so that the inputs are polled soon.
            if (!WaitOnDescriptors(NextAnnouncedTime(kDefaultRunLoopMode)))
                WaitUntil(NextDueTime(kDefaultRunLoopMode));
            continue;
        }
        // Virtual time must not move during a hold, so the loop sleeps up to one tick of real time
        // and looks again.
        if (VirtualTimeHeld())
        {
            WaitForRealSeconds(1.0 / clock.TickRate());
            continue;
        }
        const double now = clock.Now();
        // With nothing scheduled this is infinity, which fails the test below and leads to the
        // idle path. A time already reached, such as a zero-delay perform queued by a pass
        // observer, still moves the clock one tick, since the later of the two ticks is taken.
        const double due = NextAnnouncedTime(kDefaultRunLoopMode);
        // A time past what a tick index counts is as good as never.
        if (due * clock.TickRate() < kLatestTickIndex)
        {
            // Nothing can happen before the tick of the next due time.
            clock.AdvanceTo(std::max(clock.NextTickAfter(now), TickAtOrAfter(due)));
            continue;
        }
        // Nothing will come by itself: time goes on at the pace of the real
        // clock, so the loop sleeps instead of counting ticks as fast as it can.
        if (m_IdleObserver)
        {
            // Called through a copy, because the observer may replace or clear m_IdleObserver
            // while it runs.
            std::function<void()> observer = m_IdleObserver;
            observer();
        }
        WaitForRealSeconds(1.0 / clock.TickRate());
        clock.AdvanceTo(clock.NextTickAfter(now));
    }
}

double RunLoop::TickAtOrAfter(double seconds)
{
    const Clock& clock = Clock::Main();
    int64_t index = clock.TickIndexAt(seconds);
    // For a wanted time of 0.505, a tick at 0.500 is too early and the next one is taken. A
    // shortfall of 1e-10 is within the slack and costs no extra tick.
    if (clock.TickTime(index) < seconds - kRunLoopTimeSlack)
        ++index;
    return clock.TickTime(index);
}

void RunLoop::WaitForRealSeconds(double seconds)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // Testing the flags also catches a wake-up that came before the wait began, and ignores
    // spurious ones.
    auto predicate = [this] { return m_Woken || !m_Dispatched.empty() || m_StopRequested; };
    {
        IdleHintScope resting;
        m_Wake.wait_for(lock, std::chrono::duration<double>(seconds), predicate);
    }
    m_Woken = false;
}

void RunLoop::SetIdleObserver(std::function<void()> observer)
{
    m_IdleObserver = std::move(observer);
}

void RunLoop::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Changed under the mutex, so a waiter can't test the flags and then miss the
        // notification.
        m_StopRequested = true;
        m_Woken = true;
        m_Wake.notify_all();
    }
    SignalWakeDescriptor();
}

bool RunLoop::RunOnce(const char* mode, double deadline)
{
    if (RunPass(mode))
        return true;
    Clock& clock = Clock::Main();
    const double now = clock.Now();
    if (deadline <= now)
        return false;
    if (clock.IsVirtual())
    {
        const double next = clock.NextTickAfter(now);
        // At 60 ticks a second, with now at 1.0 and a deadline of 1.01, the next tick is about
        // 1.0167, so the call answers false and the clock stays at 1.0.
        if (next > deadline + kRunLoopTimeSlack)
            return false;
        if (VirtualTimeHeld())
            WaitForRealSeconds(1.0 / clock.TickRate());
        else
            clock.AdvanceTo(next);
    }
    else if (!WaitOnDescriptors(std::min(deadline, NextAnnouncedTime(mode))))
    {
        WaitUntil(std::min(deadline, NextDueTime(mode)));
    }
    return RunPass(mode);
}

bool RunLoop::RunPass(const char* mode)
{
    // Raised first, so that a perform queued during this pass carries its number and
    // RunDuePerforms leaves it for a later one.
    ++m_Pass;
    // Saved and put back, because a callback may run a nested pass in another mode.
    const char* previousMode = m_CurrentMode;
    m_CurrentMode = mode;
    bool didWork = RunDispatchedBlocks();
    // One reading serves the rest of the pass, so a slow callback doesn't make more timers due
    // within it.
    const double now = Clock::Main().Now();
    didWork |= RunDuePerforms(mode, now);
    // Copied because Poll may add or remove input sources. One removed midway stays alive and is
    // still polled in this pass.
    std::vector<Ref<InputSource>> inputs = m_InputSources;
    for (const Ref<InputSource>& input : inputs)
        didWork |= input->Poll(now);
    didWork |= FireDueSources(mode, now);
    // Observers aren't counted in the answer: counting them would keep Run from ever waiting while
    // one is registered.
    std::vector<PassObserver> observers = m_PassObservers;
    for (const PassObserver& observer : observers)
        observer.fn();
    m_CurrentMode = previousMode;
    return didWork;
}

bool RunLoop::RunDispatchedBlocks()
{
    // The count is fixed at the start, so blocks that keep dispatching others can't hold up the
    // rest of the pass.
    const size_t count = m_DispatchedCount.load(std::memory_order_acquire);
    if (count == 0)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // An earlier block may have run a nested pass that emptied the queue.
            if (m_Dispatched.empty())
                break;
            fn = std::move(m_Dispatched.front());
            m_Dispatched.pop_front();
            m_DispatchedCount.store(m_Dispatched.size(), std::memory_order_release);
        }
        // Called without the lock, because the block may call DispatchMainAsync, which takes the
        // same mutex.
        fn();
    }
    return count > 0;
}

bool RunLoop::RunDuePerforms(const char* mode, double now)
{
    if (!IsDefaultMode(mode))
        return false;
    const uint64_t pass = m_Pass;
    std::vector<std::pair<double, uint64_t>> due;
    for (const Perform& perform : m_Performs)
        if (perform.queuedInPass < pass && perform.due <= now + kRunLoopTimeSlack)
            due.emplace_back(perform.due, perform.sequence);
    // Pairs sort by due time, then by order of queueing: (2.0, 5), (1.0, 7) and (1.0, 3) run as 3,
    // 7, 5.
    std::sort(due.begin(), due.end());
    for (const auto& entry : due)
    {
        // Looked up again: an earlier perform may have cancelled this one.
        auto it = std::find_if(m_Performs.begin(), m_Performs.end(), [&](const Perform& p) { return p.sequence == entry.second; });
        if (it == m_Performs.end())
            continue;
        // Moved out and erased before the call, so the callback can change m_Performs freely and a
        // nested pass can't run it twice.
        std::function<void()> fn = std::move(it->fn);
        m_Performs.erase(it);
        fn();
    }
    return !due.empty();
}

bool RunLoop::FireDueSources(const char* mode, double now)
{
    // A pass mostly finds no source due, or one (the display link, a timer):
    // the first few are held without an allocation, in the order added.
    constexpr size_t kHeldSources = 4;
    Ref<RunLoopSource> held[kHeldSources];
    std::vector<Ref<RunLoopSource>> more;
    size_t dueCount = 0;
    for (const SourceEntry& entry : m_Sources)
        if ((entry.inCommonModes || entry.mode == mode) && entry.source->NextFireTime() <= now + kRunLoopTimeSlack)
        {
            if (dueCount < kHeldSources)
                held[dueCount] = entry.source;
            else
                more.push_back(entry.source);
            ++dueCount;
        }
    // An earlier callback may have removed or invalidated the source, hence the second test. A
    // timer added under two matching modes is collected twice, but its first firing changes its
    // next time and the second is skipped.
    auto fireIfStillDue = [&](const Ref<RunLoopSource>& source)
    {
        const bool stillAdded =
            std::any_of(m_Sources.begin(), m_Sources.end(), [&](const SourceEntry& entry) { return entry.source == source; });
        if (stillAdded && source->NextFireTime() <= now + kRunLoopTimeSlack)
            source->Fire(now);
    };
    for (size_t i = 0; i < std::min(dueCount, kHeldSources); ++i)
        fireIfStillDue(held[i]);
    for (const Ref<RunLoopSource>& source : more)
        fireIfStillDue(source);
    // Drops timers that will not fire again. Other sources stay, as they may name a new time
    // later.
    m_Sources.erase(std::remove_if(m_Sources.begin(), m_Sources.end(),
                                   [](const SourceEntry& entry) { return entry.isTimer && entry.source->NextFireTime() == kDistantFuture; }),
                    m_Sources.end());
    return dueCount != 0;
}

double RunLoop::NextDueTime(const char* mode) const
{
    double next = NextAnnouncedTime(mode);
    bool unannounced = false;
    for (const Ref<InputSource>& input : m_InputSources)
        unannounced |= input->ArrivesUnannounced();
    // With the next timer 2 s away, this still ends the wait after 4 ms.
    if (unannounced)
        next = std::min(next, Clock::Main().Now() + kUnannouncedInputWait);
    return next;
}

double RunLoop::NextAnnouncedTime(const char* mode) const
{
    double next = kDistantFuture;
    // Performs run in the default mode only, so in another mode they must not shorten the wait.
    if (IsDefaultMode(mode))
        for (const Perform& perform : m_Performs)
            next = std::min(next, perform.due);
    for (const SourceEntry& entry : m_Sources)
        if (entry.inCommonModes || entry.mode == mode)
            next = std::min(next, entry.source->NextFireTime());
    for (const Ref<InputSource>& input : m_InputSources)
        next = std::min(next, input->NextInputTime());
    return next;
}

bool RunLoop::WaitOnDescriptors(double wakeTime)
{
    if (m_WakeDescriptor < 0)
        return false;
    std::vector<pollfd> watched;
    watched.push_back({m_WakeDescriptor, POLLIN, 0});
    for (const Ref<InputSource>& input : m_InputSources)
    {
        if (!input->ArrivesUnannounced())
            continue;
        const int descriptor = input->WaitDescriptor();
        // Answers before the wake flags are touched, so the caller's WaitUntil still sees a
        // pending wake-up.
        if (descriptor < 0)
            return false;
        watched.push_back({descriptor, POLLIN, 0});
    }
    // Taken before the flags are looked at: a wake-up after this leaves the
    // descriptor readable, so the poll below returns at once.
    uint64_t count = 0;
    // A read resets the eventfd's counter to 0, so the next one fails and ends the loop.
    while (read(m_WakeDescriptor, &count, sizeof(count)) > 0)
    {
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Woken || !m_Dispatched.empty() || m_StopRequested)
        {
            m_Woken = false;
            return true;
        }
    }
    const double seconds = wakeTime - Clock::Main().Now();
    if (seconds > 0.0)
    {
        timespec timeout{};
        // Infinity can't be converted to time_t, so such waits pass a null timeout, which ppoll
        // takes as no limit.
        const bool forever = seconds > 1e9;
        if (!forever)
        {
            timeout.tv_sec = static_cast<time_t>(seconds);
            // A wait of 2.25 s gives 2 s and 250000000 ns. The cap keeps the nanoseconds below a
            // full second, as ppoll requires.
            timeout.tv_nsec = std::min(999999999L, static_cast<long>((seconds - static_cast<double>(timeout.tv_sec)) * 1e9));
        }
        IdleHintScope resting;
        // A signal ends the wait too (EINTR): the pass that follows looks.
        ppoll(watched.data(), watched.size(), forever ? nullptr : &timeout, nullptr);
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Woken = false;
    return true;
}

void RunLoop::WaitUntil(double wakeTime)
{
    const double seconds = wakeTime - Clock::Main().Now();
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (seconds > 0.0 && !m_Woken && m_Dispatched.empty() && !m_StopRequested)
    {
        auto predicate = [this] { return m_Woken || !m_Dispatched.empty() || m_StopRequested; };
        IdleHintScope resting;
        // Infinity less the current time is still infinity, which the duration arithmetic of
        // wait_for can't represent.
        if (seconds == kDistantFuture)
            m_Wake.wait(lock, predicate);
        else
            m_Wake.wait_for(lock, std::chrono::duration<double>(seconds), predicate);
    }
    m_Woken = false;
}

void RunLoop::AddSource(const Ref<RunLoopSource>& source, const char* mode)
{
    if (!source)
        return;
    // A source may be added under several modes, but only once under each.
    for (const SourceEntry& entry : m_Sources)
        if (entry.source == source && entry.mode == mode)
            return;
    m_Sources.push_back({source, mode, std::strcmp(mode, kCommonRunLoopModes) == 0, dynamic_cast<Timer*>(source.Get()) != nullptr});
}

void RunLoop::RemoveSource(RunLoopSource* source)
{
    // Takes the source out of every mode it was added in.
    m_Sources.erase(std::remove_if(m_Sources.begin(), m_Sources.end(), [&](const SourceEntry& entry) { return entry.source == source; }),
                    m_Sources.end());
}

Ref<Timer> RunLoop::ScheduleTimer(double interval, bool repeats, std::function<void(Timer&)> fn, const char* mode)
{
    Ref<Timer> timer = MakeRef<Timer>(interval, repeats, std::move(fn));
    // Uses the interval after the minimum was applied, not the argument.
    timer->m_FireTime = Clock::Main().Now() + timer->m_Interval;
    AddSource(timer, mode);
    return timer;
}

void RunLoop::AddInputSource(const Ref<InputSource>& source)
{
    if (source && std::find(m_InputSources.begin(), m_InputSources.end(), source) == m_InputSources.end())
        m_InputSources.push_back(source);
}

void RunLoop::RemoveInputSource(InputSource* source)
{
    m_InputSources.erase(std::remove_if(m_InputSources.begin(), m_InputSources.end(), [&](const Ref<InputSource>& s) { return s == source; }),
                         m_InputSources.end());
}

void RunLoop::PerformAfterDelay(const void* owner, std::function<void()> fn, double seconds)
{
    // Negative delays and NaN both become 0.
    const double delay = seconds > 0.0 ? seconds : 0.0;
    // Between passes m_Pass is the number of the last pass, so a perform queued then can run in
    // the next one.
    m_Performs.push_back({owner, std::move(fn), Clock::Main().Now() + delay, m_Pass, ++m_PerformSequence});
}

void RunLoop::CancelPerforms(const void* owner)
{
    m_Performs.erase(std::remove_if(m_Performs.begin(), m_Performs.end(), [&](const Perform& p) { return p.owner == owner; }),
                     m_Performs.end());
}

void RunLoop::DispatchMainAsync(std::function<void()> fn)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Dispatched.push_back(std::move(fn));
        m_DispatchedCount.store(m_Dispatched.size(), std::memory_order_release);
        m_Woken = true;
        m_Wake.notify_all();
    }
    // Ends a ppoll in WaitOnDescriptors, which the condition variable can't reach.
    SignalWakeDescriptor();
}

void HoldVirtualTime()
{
    g_VirtualTimeHolds.fetch_add(1, std::memory_order_acq_rel);
}

void ReleaseVirtualTime()
{
    int holds = g_VirtualTimeHolds.load(std::memory_order_acquire);
    // A failed exchange reloads holds, so the count never drops below 0: when two threads release
    // a single hold, one stores 0 and the other sees 0 and stops.
    while (holds > 0 && !g_VirtualTimeHolds.compare_exchange_weak(holds, holds - 1, std::memory_order_acq_rel))
    {
    }
}

void RunLoop::AddPassObserver(const void* owner, std::function<void()> fn)
{
    m_PassObservers.push_back({owner, std::move(fn)});
}

void RunLoop::RemovePassObservers(const void* owner)
{
    m_PassObservers.erase(std::remove_if(m_PassObservers.begin(), m_PassObservers.end(), [&](const PassObserver& o) { return o.owner == owner; }),
                          m_PassObservers.end());
}

// m_Pass and m_PerformSequence keep counting. Holds of virtual time are dropped as well, so a
// release that comes later finds 0 and changes nothing.
void RunLoop::Reset()
{
    m_Performs.clear();
    m_Sources.clear();
    m_InputSources.clear();
    m_PassObservers.clear();
    m_IdleObserver = nullptr;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Dispatched.clear();
    m_DispatchedCount.store(0, std::memory_order_release);
    m_StopRequested = false;
    m_Woken = false;
    g_VirtualTimeHolds.store(0, std::memory_order_release);
}

} // namespace ios
