#pragma once

#include <cstdint>

class LightListEntry;
class LightRenderData;
class Light;
class Object;
struct CollectedLight;
struct CullResults;
struct VisibleLight;

// The first steps of a camera's light culling that the light module owns:
// which lights take part, the main light, and the directional lights'
// records. The scene culling driver reaches them through its services.

// False for lights whose shadows are area or fully baked, whose culling mask
// misses the camera's, whose intensity is below 0.001, or that light nothing
// (IsLightEffective).
bool IsLightActiveForCulling(const LightRenderData& light, uint32_t cullingMask);
// intensity x (0.3 r + 0.59 g + 0.11 b).
float GetLightImportance(const LightRenderData& light);
// Among directional lights, the one of greatest importance (x16 with
// shadows) whose render mode is not 2; the earlier one on equal values; -1
// for none.
int32_t FindMainLight(const LightRenderData* const* lights, int32_t count);
// The fields every light's record takes from the light: one reference, the
// baking output and shadow bake kind, mask, cookie, render mode, type,
// position, range and importance; not visible, no shadowed-light record,
// fade 1.
void FillLightRecordCommon(LightRenderData& light, VisibleLight& record);
// A directional light's record: one reference taken, visible and casting
// visible shadows, infinite bounds, full-screen rectangles.
void FillDirectionalLightRecord(LightRenderData& light, VisibleLight& record);

// The scene culling's entries: a listed light of this cull (spot and point
// lights refreshed from their transform, one reference taken), and the
// directional lights' records, the main light first.
bool CollectLightForCull(LightListEntry& entry, const CullResults& results, CollectedLight& collected);
void SetupDirectionalLights(CullResults& results, const CollectedLight* lights, int32_t count);

// The main directional light of the light manager's lights in the layer
// mask (of lights active for culling with every layer, when asked); null for
// none. The render settings' sun falls back to it.
Light* FindMainDirectionalLight(bool checkCulling, int32_t layerMask);

// Installs the two scene-culling entries and the render settings' main
// light look-up.
void InstallLightCullingServices();
