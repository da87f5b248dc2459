#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "Host/iOS/Object.h"

namespace ios
{

// Run-loop modes: work added in the common modes runs in every mode; work added
// in one named mode runs only when the loop runs in that mode.
extern const char* const kDefaultRunLoopMode;
extern const char* const kCommonRunLoopModes;

constexpr double kDistantFuture = std::numeric_limits<double>::infinity();

// Something the run loop fires at a time it names (timers, display links).
class RunLoopSource : public Object
{
public:
    // The clock time at which it next wants to fire; kDistantFuture for never.
    virtual double NextFireTime() const = 0;
    // Called on the main thread once the time has come. The run loop holds a
    // reference to the source for the whole call, so a source may drop every
    // other reference to itself (its place in the loop included) as it fires.
    virtual void Fire(double now) = 0;
};

// Something that brings input (the scripted feed, the window's event pump,
// signals). Poll delivers everything that has arrived by now.
class InputSource : public Object
{
public:
    // Answers whether it delivered anything.
    virtual bool Poll(double now) = 0;
    // When input is known to arrive (the feed's next line); kDistantFuture when
    // it is not known in advance.
    virtual double NextInputTime() const { return kDistantFuture; }
    // Input that arrives unannounced (window events) keeps a real-time wait short.
    virtual bool ArrivesUnannounced() const { return false; }
    // For input that arrives unannounced: a descriptor that becomes readable
    // when it arrives, so that a real-time wait sleeps until then (or the next
    // due time) instead of waking every few milliseconds to poll; -1 when
    // there is none, or when input has already arrived and waits in memory.
    virtual int WaitDescriptor() const { return -1; }
};

class Timer : public RunLoopSource
{
public:
    // Fires fn after the interval (at least 0.1 ms), again every interval when
    // it repeats. A repeating timer that falls behind skips the missed firings.
    Timer(double interval, bool repeats, std::function<void(Timer&)> fn);
    void Invalidate() { m_Valid = false; }
    bool IsValid() const { return m_Valid; }
    double FireTime() const { return m_FireTime; }

    double NextFireTime() const override;
    void Fire(double now) override;

private:
    friend class RunLoop;
    double m_Interval;
    bool m_Repeats;
    bool m_Valid = true;
    double m_FireTime = 0.0;
    std::function<void(Timer&)> m_Function;
};

// The main thread's run loop. Each pass, in order: blocks queued with
// DispatchMainAsync before the pass began; delayed performs that are due and
// were queued before the pass; every input source; every due timer and
// display link of the mode; then the end-of-pass observers (layout). A pass
// that found nothing to do waits: on the real clock until the next due time,
// a wake-up or the deadline; on the virtual clock it moves time on to the
// next tick instead (never past the deadline). Run, on the virtual clock,
// moves straight to the tick of the next due time (nothing happens at the
// ticks between). A real-time wait watches the descriptors of the input
// sources that arrive unannounced; only when one of them has none does it
// wake every few milliseconds to poll. On the virtual clock, when nothing is
// due at all (no perform, no timer or
// display link that will fire, no announced input) it tells the idle observer
// and sleeps one tick's real time (a wake-up ends the sleep) before it moves
// on one tick, so a loop with nothing to do never keeps a core busy.
//
// Everything but DispatchMainAsync and Stop belongs to the main thread.
class RunLoop
{
public:
    static RunLoop& Main();

    // Runs passes until Stop.
    void Run();
    // Ends Run after the current pass; from any thread.
    void Stop();
    // One pass; when it did nothing and the deadline lies ahead, waits (or moves
    // virtual time on) once and runs one more pass. A deadline in the past
    // handles pending input without waiting. Answers whether anything ran.
    bool RunOnce(const char* mode, double deadline);

    void AddSource(const Ref<RunLoopSource>& source, const char* mode);
    void RemoveSource(RunLoopSource* source);
    Ref<Timer> ScheduleTimer(double interval, bool repeats, std::function<void(Timer&)> fn, const char* mode = kCommonRunLoopModes);
    void AddInputSource(const Ref<InputSource>& source);
    void RemoveInputSource(InputSource* source);

    // Runs fn once the delay has passed, on a later pass in the default mode (a
    // delay of 0: the next pass, after the current callback has returned).
    void PerformAfterDelay(const void* owner, std::function<void()> fn, double seconds);
    // Drops every perform of the owner that has not run yet.
    void CancelPerforms(const void* owner);
    // Queues fn for the main thread; from any thread.
    void DispatchMainAsync(std::function<void()> fn);

    // Called at the end of every pass.
    void AddPassObserver(const void* owner, std::function<void()> fn);
    void RemovePassObservers(const void* owner);
    // Called by Run on the virtual clock each time it finds nothing due at
    // all: nothing will happen again unless a block is dispatched, input
    // arrives unannounced (a signal) or someone schedules work. One at a time;
    // null removes it.
    void SetIdleObserver(std::function<void()> observer);

    // The mode of the pass that is running, or null between passes.
    const char* CurrentMode() const { return m_CurrentMode; }
    uint64_t PassCount() const { return m_Pass; }

    // Forgets every source, timer, perform, queued block and observer (between
    // runs of the platform, and in tests).
    void Reset();

private:
    RunLoop();

    struct Perform
    {
        const void* owner;
        std::function<void()> fn;
        double due;
        uint64_t queuedInPass;
        uint64_t sequence;
    };
    struct SourceEntry
    {
        Ref<RunLoopSource> source;
        std::string mode;
        // Known when added, so that a pass neither compares the common modes'
        // name nor asks each source its type.
        bool inCommonModes;
        bool isTimer;
    };
    struct PassObserver
    {
        const void* owner;
        std::function<void()> fn;
    };

    bool RunPass(const char* mode);
    bool RunDispatchedBlocks();
    bool RunDuePerforms(const char* mode, double now);
    bool FireDueSources(const char* mode, double now);
    double NextDueTime(const char* mode) const;
    // The next due time without the short wait for unannounced input.
    double NextAnnouncedTime(const char* mode) const;
    static double TickAtOrAfter(double seconds);
    void WaitUntil(double wakeTime);
    // The real-time wait over descriptors: false when some input arriving
    // unannounced has no descriptor (the caller then polls).
    bool WaitOnDescriptors(double wakeTime);
    void SignalWakeDescriptor();
    void WaitForRealSeconds(double seconds);

    uint64_t m_Pass = 0;
    uint64_t m_PerformSequence = 0;
    const char* m_CurrentMode = nullptr;
    std::vector<Perform> m_Performs;
    std::vector<SourceEntry> m_Sources;
    std::vector<Ref<InputSource>> m_InputSources;
    std::vector<PassObserver> m_PassObservers;
    std::function<void()> m_IdleObserver;

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Dispatched;
    // m_Dispatched's size, written under the mutex: a pass with nothing
    // dispatched takes no lock.
    std::atomic<size_t> m_DispatchedCount{0};
    bool m_StopRequested = false;
    bool m_Woken = false;
    // Readable after DispatchMainAsync or Stop, for the wait over descriptors.
    int m_WakeDescriptor = -1;
};

} // namespace ios
