#pragma once

#include <cstdint>

#include "Runtime/GI/EnlightenRuntimeManager.h"

struct RealtimeLightProbeData;

// The scene's light probes as the realtime GI runtime sees them, through
// the scene's lighting data (GetLightingData): the probe-set ranges, and
// the one record of realtime coefficients that the runtime's probe output
// is copied into and that is bound to the lighting data. The GI module
// installs these as the runtime's GILightProbeServices.
// Threads: main thread only.

// The lighting data's probe sets (hash, first probe) and probe count; false
// without lighting data or without probes.
bool GetGILightProbeRanges(GILightProbeRanges& out);
// Copies `probeCount` records of 27 floats (9 red, 9 green, 9 blue
// coefficients) into the realtime record and binds it to the lighting data,
// which runs the lighting-data-changed callbacks. Refused (false, nothing
// changes) without lighting data or when the count is not its probe count.
// Null coefficients empty the record (the renderers then read none), bound
// so that the callbacks run. The record keeps its storage while the count
// stays, so a refresh moves no pointer the render loops were handed.
bool SetGIRealtimeProbeCoefficients(const float* coefficients, int32_t probeCount);
// The record the coefficients are copied into.
const RealtimeLightProbeData& GetGIRealtimeProbeRecord();
// The two entries above as the runtime's light-probe services.
const GILightProbeServices& GetGILightProbeServicesOfLightingData();
