/*
 * Gives scripts the time manager's real-time clock as a float.
 */
#include "Runtime/Export/Time.bindings.h"

#include "Runtime/BaseClasses/TimeManager.h"

float Time_get_realtimeSinceStartup()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetRealtimeSinceStartup()) : 0.0f;
}
