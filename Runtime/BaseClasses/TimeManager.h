#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTransfer.h"
#include "Runtime/Utilities/Seam.h"

// Game time (manager slot 7): the frame's clock, the fixed-step clock and the
// active copy that time queries read ("VeltoEngine.Time::get_time" reads its
// current time, "get_deltaTime" its step).
//
// Each frame the player loop calls Update ("Initialization/PlayerUpdateTime"):
// the real time since the previous frame, clamped to the maximum timestep
// (or exactly timeScale / captureFrameRate when capturing), scaled, advances
// the frame's clock. The FixedUpdate phase runs while StepFixedTime answers 1.
//
// Threads: main thread.
class TimeManager : public GlobalGameManager
{
    VELTO_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    VELTO_DECLARE_OBJECT_TRANSFER()
    VELTO_DECLARE_OBJECT_JSON_READ()

public:
    struct TimeRecord
    {
        double current = 0.0;
        double previous = 0.0;
        double unscaled = 0.0;
        float step = 0.0f;
        float unscaledStep = 0.0f;
    };

    static constexpr float kDefaultFixedTimestep = 0.02f;
    static constexpr float kDefaultMaximumParticleTimestep = 0.03f;
    static constexpr float kDefaultMaximumTimestep = 1.0f / 3.0f;
    static constexpr float kMinimumFixedTimestep = 0.0001f;

    TimeManager(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;

    // The per-frame step.
    void Update();
    // Back to time 0 with a pending first fixed step (before the first scene).
    void ResetTime();
    // A single-mode scene load completed: time since level load restarts and
    // the next frame does not count the loading time.
    void DidFinishLoadingLevel();
    // Set on every pause change: the next frame does not count the pause.
    void SetResynchronise() { m_Resynchronise = true; }

    // 1 while another fixed step is due (advancing the fixed clock, or once
    // without advancing for a pending first step; the fixed clock is then the
    // active one); 0 afterwards, with the frame's clock active again.
    int32_t StepFixedTime();
    // Whether a fixed step is due, without stepping.
    bool IsFixedStepDue() const;

    double GetCurTime() const { return m_ActiveTime.current; }
    float GetDeltaTime() const { return m_ActiveTime.step; }
    double GetUnscaledTime() const { return m_ActiveTime.unscaled; }
    float GetUnscaledDeltaTime() const { return m_ActiveTime.unscaledStep; }
    // 1 / the active step; 1 when the step is at most 0.00001.
    float GetInvDeltaTime() const;
    float GetSmoothDeltaTime() const { return m_SmoothDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.current; }
    double GetFrameTime() const { return m_FrameTime.current; }
    const TimeRecord& GetFrameTimeRecord() const { return m_FrameTime; }
    const TimeRecord& GetFixedTimeRecord() const { return m_FixedTime; }
    bool IsUsingFixedTimeStep() const { return m_ActiveIsFixed; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    int32_t GetRenderFrameCount() const { return m_RenderFrameCount; }
    // Time since the level loaded: current time + the level-load offset.
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.current + m_LevelLoadOffset; }
    double GetLevelLoadOffset() const { return m_LevelLoadOffset; }
    double GetRealtimeSinceStartup() const;
    double GetRealTimeSincePreviousFrame() const { return m_RealTimeSincePreviousFrame; }

    float GetTimeScale() const { return m_TimeScale; }
    // Below 0 is refused with an error; the old scale stays.
    void SetTimeScale(float scale);
    int32_t GetCaptureFrameRate() const { return m_CaptureFrameRate; }
    // Stored as given; 0 or less steps with real time.
    void SetCaptureFrameRate(int32_t framesPerSecond) { m_CaptureFrameRate = framesPerSecond; }
    float GetFixedTimestep() const { return m_FixedTimestep; }
    // "Fixed Timestep"; values below 0.0001 are raised to it with an error.
    void SetFixedTimestep(float step);
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    void SetMaximumTimestep(float step) { m_MaximumTimestep = step > 0.0f ? step : kDefaultMaximumTimestep; }
    // "Maximum Particle Timestep", never below the fixed timestep.
    float GetMaximumParticleTimestep() const
    {
        return m_MaximumParticleTimestep < m_FixedTimestep ? m_FixedTimestep : m_MaximumParticleTimestep;
    }
    void SetMaximumParticleTimestep(float step) { m_MaximumParticleTimestep = step; }

    // The clock Update reads (seconds); tests replace it.
    using RealtimeClock = double (*)();
    void SetRealtimeClock(RealtimeClock clock);

private:
    double Now() const;

    TimeRecord m_FrameTime;
    TimeRecord m_FixedTime;
    TimeRecord m_ActiveTime;
    bool m_FirstFixedStepPending = true;
    bool m_ActiveIsFixed = false;
    bool m_Resynchronise = false;
    bool m_FirstFrame = true;
    float m_TimeScale = 1.0f;
    int32_t m_FrameCount = 0;
    int32_t m_RenderFrameCount = 0;
    float m_SmoothDeltaTime = 0.0f;
    int32_t m_CaptureFrameRate = 0;
    double m_StartupRealtime = 0.0;
    double m_PreviousFrameRealtime = 0.0;
    double m_RealTimeSincePreviousFrame = 0.0;
    double m_LevelLoadOffset = 0.0;
    float m_FixedTimestep = kDefaultFixedTimestep;
    float m_MaximumParticleTimestep = kDefaultMaximumParticleTimestep;
    float m_MaximumTimestep = kDefaultMaximumTimestep;
    RealtimeClock m_Clock = nullptr;
};

// The clock every time manager made afterwards reads (the platform's, whose
// virtual form makes a scripted run repeat itself); null: the steady clock.
struct DefaultRealtimeClockServices
{
    TimeManager::RealtimeClock clock = nullptr;
};
VELTO_SEAM_SHARED(DefaultRealtimeClockServices, GetDefaultRealtimeClockServices, "")

// The TimeManager of manager slot 7; null while the slot is empty.
TimeManager* GetTimeManager();

// Stored: "Fixed Timestep", "Maximum Allowed Timestep", "m_TimeScale" and
// "Maximum Particle Timestep"; values read go through the setters' checks.
template <class TransferFunction> void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    float fixedTimestep = m_FixedTimestep;
    float maximumTimestep = m_MaximumTimestep;
    float timeScale = m_TimeScale;
    float maximumParticleTimestep = m_MaximumParticleTimestep;
    transfer.Transfer(fixedTimestep, "Fixed Timestep");
    transfer.Transfer(maximumTimestep, "Maximum Allowed Timestep");
    transfer.Transfer(timeScale, "m_TimeScale");
    transfer.Transfer(maximumParticleTimestep, "Maximum Particle Timestep");
    if constexpr (TransferFunction::kIsReading)
    {
        SetFixedTimestep(fixedTimestep);
        SetMaximumTimestep(maximumTimestep);
        SetTimeScale(timeScale);
        SetMaximumParticleTimestep(maximumParticleTimestep);
    }
}
