#pragma once

#include <cstdint>

class LightRenderData;

// What culling, shadows and the per-object light lists ask of a light's
// record; none of them changes it.

// A point light needs a range of at least 1e-8, a spot light a range and an
// angle of at least 0.001; other lights always count.
bool IsLightEffective(const LightRenderData& light);
// 2 for area lights; otherwise by the effective bake type (the baking
// output's when baked, else real-time): real-time 0, baked 2, mixed 1 with
// mixed lighting mode 1 and 0 with any other; unknown types 0.
int GetLightShadowBakeKind(const LightRenderData& light);
// Whether shadow-caster culling leaves out lightmapped casters.
bool LightExcludesLightmappedCasters(const LightRenderData& light, bool defaultFlag);
// The importance bias of a render mode: 0 gives 0, 1 +1000, 2 -1000. A mode
// outside 0..2 (stored data nothing checks) is read as 0.
float GetLightRenderModeBias(int32_t renderMode);
// The render mode a light is classified by: its stored mode, 0 outside 0..2.
int32_t GetEffectiveLightRenderMode(int32_t renderMode);
