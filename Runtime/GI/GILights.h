#pragma once

#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

class Light;
class LightRenderData;

// The lights that take part in realtime GI and the hashes that tell when
// one must be sent to the kit again.
// Threads: main thread only.

// Changes when anything the kit is sent of the light changes; a
// directional light's position does not count.
Hash128 ComputeLightGIHash(const LightRenderData& light);
// The light's id in the kit: its GI hash mixed with its baking output.
Hash128 ComputeGILightId(const LightRenderData& light);
// The enabled, active, non-asset lights with positive intensity whose
// effective bake type is realtime (4); returns how many were appended.
size_t CollectRealtimeGILights(dynamic_array<Light*>& lights);
