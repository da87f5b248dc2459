/*
 * Keeps one clock for frames and one for fixed steps, and copies one of them into the active
 * record that time queries read. Update advances the frame clock by a clamped, scaled step;
 * StepFixedTime then moves the fixed clock towards it, one timestep per call. Update must come
 * first, and StepFixedTime must be called until it answers 0, since that last call makes the frame
 * clock active again.
 */
#include "Runtime/BaseClasses/TimeManager.h"

#include <atomic>
#include <chrono>

#include "Runtime/BaseClasses/ObjectJsonTransfer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
double SteadyClockSeconds()
{
    using namespace std::chrono;
    // The epoch of steady_clock is unspecified, so only differences between readings have meaning.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Weight of the newest frame in the smoothed delta time.
constexpr float kSmoothDeltaWeight = 0.2f;

} // namespace

TimeManager* GetTimeManager()
{
    return GetManagerFromSlotAs<TimeManager>(kTimeManagerSlot);
}

VELTO_IMPLEMENT_OBJECT_TRANSFER(TimeManager)
VELTO_IMPLEMENT_OBJECT_JSON_READ(TimeManager)

TimeManager::TimeManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode, kTimeManagerSlot), m_Clock(GetDefaultRealtimeClockServices().clock)
{
    m_StartupRealtime = Now();
    m_PreviousFrameRealtime = m_StartupRealtime;
}

void TimeManager::Reset()
{
    GlobalGameManager::Reset();
    m_FixedTimestep = kDefaultFixedTimestep;
    m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
    m_MaximumTimestep = kDefaultMaximumTimestep;
    m_TimeScale = 1.0f;
}

void TimeManager::SetRealtimeClock(RealtimeClock clock)
{
    // Two clocks need not share a zero, so both marks are read again; otherwise the next frame's
    // real time would be a difference between clocks.
    m_Clock = clock;
    m_StartupRealtime = Now();
    m_PreviousFrameRealtime = m_StartupRealtime;
}

double TimeManager::Now() const
{
    return m_Clock != nullptr ? m_Clock() : SteadyClockSeconds();
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return Now() - m_StartupRealtime;
}

void TimeManager::ResetTime()
{
    m_FrameTime = TimeRecord();
    m_FixedTime = TimeRecord();
    m_FixedTime.step = m_FixedTimestep;
    m_FixedTime.unscaledStep = m_FixedTimestep;
    m_ActiveTime = m_FrameTime;
    m_ActiveIsFixed = false;
    m_FirstFixedStepPending = true;
    m_FirstFrame = true;
    m_LevelLoadOffset = 0.0;
    m_SmoothDeltaTime = 0.0f;
    m_PreviousFrameRealtime = Now();
}

void TimeManager::DidFinishLoadingLevel()
{
    // At a frame time of 12.5 the offset becomes -12.5, so time since level load restarts at 0
    // while the clocks run on.
    m_LevelLoadOffset = -m_FrameTime.current;
    m_FirstFrame = true;
}

void TimeManager::Update()
{
    ++m_FrameCount;
    ++m_RenderFrameCount;
    double now = Now();
    m_RealTimeSincePreviousFrame = now - m_PreviousFrameRealtime;
    m_PreviousFrameRealtime = now;

    float unscaledStep;
    float step;
    if (m_CaptureFrameRate > 0)
    {
        // Real time and the maximum timestep play no part here: rate 25 at scale 0.5 gives 0.04
        // unscaled and 0.02 scaled.
        unscaledStep = 1.0f / static_cast<float>(m_CaptureFrameRate);
        step = m_TimeScale / static_cast<float>(m_CaptureFrameRate);
    }
    else
    {
        // After a pause, a load or a reset the elapsed real time is not game
        // time: such a frame repeats the previous frame's step.
        if (m_Resynchronise || m_FirstFrame)
            unscaledStep = m_FrameTime.unscaledStep;
        else
            unscaledStep = static_cast<float>(m_RealTimeSincePreviousFrame);
        if (unscaledStep < 0.0f)
            unscaledStep = 0.0f;
        // Also bounds the fixed steps that follow: with the defaults, a 2 second hitch advances
        // the frame by 1/3 second, so about 17 steps of 0.02 run, not 100.
        if (unscaledStep > m_MaximumTimestep)
            unscaledStep = m_MaximumTimestep;
        step = unscaledStep * m_TimeScale;
    }
    m_Resynchronise = false;

    m_FrameTime.previous = m_FrameTime.current;
    m_FrameTime.current += step;
    m_FrameTime.step = step;
    m_FrameTime.unscaled += unscaledStep;
    m_FrameTime.unscaledStep = unscaledStep;
    // The first frame seeds the average. Later, a smoothed 0.02 and a step of 0.03 give 0.022.
    m_SmoothDeltaTime = m_FirstFrame ? step : m_SmoothDeltaTime + (step - m_SmoothDeltaTime) * kSmoothDeltaWeight;
    m_FirstFrame = false;
    m_ActiveTime = m_FrameTime;
    m_ActiveIsFixed = false;
}

int32_t TimeManager::StepFixedTime()
{
    // With the fixed clock at 0, a timestep of 0.02 and the frame at 0.05, steps run to 0.02 and
    // 0.04; the remaining 0.01 waits for a later frame.
    if (m_FixedTime.current + static_cast<double>(m_FixedTimestep) <= m_FrameTime.current || m_FirstFixedStepPending)
    {
        m_FixedTime.previous = m_FixedTime.current;
        if (!m_FirstFixedStepPending)
            m_FixedTime.current += static_cast<double>(m_FixedTimestep);
        m_FixedTime.step = m_FixedTimestep;
        // The scaled gap between the clocks is divided by the scale to get unscaled time: a gap of
        // -0.1 at scale 0.5 lies 0.2 seconds before the frame. A scale of 0 would divide by zero,
        // so the unscaled values then stay.
        if (m_TimeScale != 0.0f)
        {
            double unscaled = m_FrameTime.unscaled + (m_FixedTime.current - m_FrameTime.current) / m_TimeScale;
            m_FixedTime.unscaledStep = static_cast<float>(unscaled - m_FixedTime.unscaled);
            m_FixedTime.unscaled = unscaled;
        }
        m_ActiveTime = m_FixedTime;
        m_ActiveIsFixed = true;
        m_FirstFixedStepPending = false;
        return 1;
    }
    m_ActiveTime = m_FrameTime;
    m_ActiveIsFixed = false;
    return 0;
}

// Uses the same condition as StepFixedTime, so the two must change together.
bool TimeManager::IsFixedStepDue() const
{
    return m_FirstFixedStepPending || m_FixedTime.current + static_cast<double>(m_FixedTimestep) <= m_FrameTime.current;
}

float TimeManager::GetInvDeltaTime() const
{
    float step = m_ActiveTime.step;
    return step <= 0.00001f ? 1.0f : 1.0f / step;
}

void TimeManager::SetTimeScale(float scale)
{
    if (scale < 0.0f)
    {
        ErrorStringObject(Format("Time.timeScale is out of range. The value cannot be less than %.1f", 0.0).c_str(), GetInstanceID());
        return;
    }
    m_TimeScale = scale;
}

void TimeManager::SetFixedTimestep(float step)
{
    // The negated comparison also catches NaN, which a plain "less than" would let through.
    if (!(step >= kMinimumFixedTimestep))
    {
        ErrorStringObject(Format("The fixed timestep must be at least %g; %g is raised to it.", kMinimumFixedTimestep, step).c_str(),
                          GetInstanceID());
        step = kMinimumFixedTimestep;
    }
    m_FixedTimestep = step;
}
