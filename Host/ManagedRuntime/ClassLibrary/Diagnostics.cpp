/*
 * Measures elapsed time by adding up finished runs and describes the stopwatch and debugger
 * classes to the managed type system. Start records a timestamp, Stop adds the time since then to
 * the total, and a reading adds the run in progress without storing it.
 */
#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"

#include <chrono>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"

namespace managed
{
void Stopwatch::Describe(ClassBuilder<Stopwatch>& d)
{
    d.Name("System.Diagnostics", "Stopwatch", kCorlibFileName);
    d.Field("elapsed", &Stopwatch::m_Elapsed, kFieldPrivate);
    d.Field("started", &Stopwatch::m_StartTimestamp, kFieldPrivate);
    d.Field("is_running", &Stopwatch::m_IsRunning, kFieldPrivate);
    d.Method<&Stopwatch::StartNew>("StartNew", kMethodPublic | kMethodStatic);
    d.Method<&Stopwatch::GetTimestamp>("GetTimestamp", kMethodPublic | kMethodStatic);
    d.Method<&Stopwatch::Start>("Start");
    d.Method<&Stopwatch::Stop>("Stop");
    d.Method<&Stopwatch::Reset>("Reset");
    d.Method<&Stopwatch::Restart>("Restart");
    d.Property<&Stopwatch::IsRunning>("IsRunning");
    d.Property<&Stopwatch::GetElapsedTicks>("ElapsedTicks");
    d.Property<&Stopwatch::GetElapsedMilliseconds>("ElapsedMilliseconds");
}
MANAGED_CLASS_DEFINE(Stopwatch)

Ref<Stopwatch> Stopwatch::StartNew()
{
    Ref<Stopwatch> stopwatch = New<Stopwatch>();
    stopwatch->Start();
    return stopwatch;
}

int64_t Stopwatch::GetTimestamp()
{
    // The clock's epoch is unspecified, so only differences between two timestamps mean anything.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Stopwatch::Start()
{
    // A second Start keeps the first timestamp; overwriting it would lose the time already run.
    if (m_IsRunning)
        return;
    m_StartTimestamp = GetTimestamp();
    m_IsRunning = true;
}

void Stopwatch::Stop()
{
    if (!m_IsRunning)
        return;
    // Runs add up: 300 ticks, a pause, then 200 more give 500.
    m_Elapsed += GetTimestamp() - m_StartTimestamp;
    m_IsRunning = false;
}

void Stopwatch::Reset()
{
    // The old start timestamp can stay, since it is read only while running and Start replaces it.
    m_Elapsed = 0;
    m_IsRunning = false;
}

void Stopwatch::Restart()
{
    // Reset must come first: it clears the running flag, without which Start would return early.
    Reset();
    Start();
}

int64_t Stopwatch::GetElapsedTicks() const
{
    // With 500 stored and a run begun at 1000, a reading at 1200 gives 700.
    return m_Elapsed + (m_IsRunning ? GetTimestamp() - m_StartTimestamp : 0);
}

void Debugger::Describe(ClassBuilder<Debugger>& d)
{
    d.Name("System.Diagnostics", "Debugger", kCorlibFileName).Flags(kTypeSealed);
    d.Property<&Debugger::IsAttached>("IsAttached");
}
MANAGED_CLASS_DEFINE(Debugger)
} // namespace managed
