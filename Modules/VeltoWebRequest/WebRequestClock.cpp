/*
 * Measures time in seconds from the first reading. The start is a function-local static, set once
 * even when several threads race for it.
 */
#include "Modules/VeltoWebRequest/WebRequestClock.h"

#include <cstdint>

#include "Runtime/Threads/Time.h"

static double SecondsSinceFirstReading()
{
    static const uint64_t s_Start = GetTimeStampTicks();
    return TicksToSeconds(static_cast<int64_t>(GetTimeStampTicks() - s_Start));
}

WebRequestClock SeamDefault(const WebRequestClock*)
{
    WebRequestClock clock;
    clock.now = &SecondsSinceFirstReading;
    return clock;
}
