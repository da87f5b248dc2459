/*
 * Provides the one shared set of resource callback lists, built on first use, and a start-up time
 * taken from the platform entry or, without one, from a local clock.
 */
#include "Runtime/GfxDevice/GfxDeviceServices.h"

#include "Runtime/Threads/Time.h"

DeviceResourceCallbackLists& GetDeviceResourceCallbackLists()
{
    static DeviceResourceCallbackLists s_Lists;
    return s_Lists;
}

// Seconds since the first question, on the monotonic clock.
static double DeviceClockSecondsSinceFirstUse()
{
    // Set once, by the first call, which therefore returns about 0.
    static const uint64_t s_Start = GetTimeStampTicks();
    return TicksToSeconds(static_cast<int64_t>(GetTimeStampTicks() - s_Start));
}

double GetGfxDeviceTimeSinceStartup()
{
    const GfxDeviceServices& services = GetGfxDeviceServices();
    return services.timeSinceStartup != nullptr ? services.timeSinceStartup() : DeviceClockSecondsSinceFirstUse();
}
