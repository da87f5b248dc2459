/*
 * Forwards the managed time properties to the time manager, which is fetched anew on each call;
 * nothing is cached here, so a manager that appears or goes away is noticed by the next call.
 */
#include "Runtime/BaseClasses/Scripting/Time.bindings.h"

#include "Runtime/BaseClasses/TimeManager.h"

float Time_get_time()
{
    const TimeManager* time = GetTimeManager();
    // Managed code gets a float, whose steps widen as time grows: near 100000 seconds neighbouring
    // values lie 1/128 second apart.
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

float Time_get_deltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float Time_get_unscaledTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetUnscaledTime()) : 0.0f;
}

float Time_get_unscaledDeltaTime()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetUnscaledDeltaTime() : 0.0f;
}

void Time_set_timeScale(float scale)
{
    if (TimeManager* time = GetTimeManager())
        time->SetTimeScale(scale);
}

int32_t Time_get_frameCount()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float Time_get_realtimeSinceStartup()
{
    const TimeManager* time = GetTimeManager();
    // Narrowed like the game time, so short intervals measured late in a long run become coarser.
    return time != nullptr ? static_cast<float>(time->GetRealtimeSinceStartup()) : 0.0f;
}

int32_t Time_get_captureFramerate()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetCaptureFrameRate() : 0;
}

void Time_set_captureFramerate(int32_t rate)
{
    if (TimeManager* time = GetTimeManager())
        time->SetCaptureFrameRate(rate);
}
