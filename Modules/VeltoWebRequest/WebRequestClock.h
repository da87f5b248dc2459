#pragma once

#include "Runtime/Utilities/Seam.h"

// The clock of web requests: seconds since the module's first reading of it,
// monotonic. Download start times, estimated times and transport timeouts
// read it; tests step it by hand.
struct WebRequestClock
{
    double (*now)() = nullptr;
};
VELTO_SEAM_SHARED_DEFAULT(WebRequestClock, GetWebRequestClock, "(tests)")

inline double GetWebRequestTime()
{
    return GetWebRequestClock().now();
}
