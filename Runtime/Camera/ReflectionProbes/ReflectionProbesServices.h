#pragma once

#include "Runtime/Utilities/Seam.h"

// What the reflection probes manager asks of the real-time global
// illumination runtime; the GI module fills it at its start.
struct ReflectionProbesServices
{
    // Whether real-time GI has converged; a probe refreshed once on awake
    // waits for it. Null: converged (nothing to wait for).
    bool (*isRealtimeGIConverged)() = nullptr;
};
VELTO_SEAM(ReflectionProbesServices, GetReflectionProbesServices, "")
