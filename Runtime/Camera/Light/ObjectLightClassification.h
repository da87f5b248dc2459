#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Culling/ObjectProbeAssignment.h"
#include "Runtime/Camera/Culling/ReflectionProbeTables.h"
#include "Runtime/Camera/Culling/VisibleReflectionProbe.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

class ShaderPropertySheet;
struct PerObjectLightEntry;
struct RenderNode;
struct VisibleLight;

// Bits of the loop settings ClassifyObjectLights reads.
enum ObjectLightsSettingsBits : uint32_t
{
    // Secondary lights are dropped (neither vertex nor harmonics lights).
    kObjectLightsDropSecondary = 1u << 0,
    // Vertex-lit shaders: up to 8 vertex lights, nothing else classified.
    kObjectLightsVertexLit = 1u << 1,
    // Bits 2-4: the lighting mode (GetObjectLightingMode).
    kObjectLightsModeShift = 2,
    kObjectLightsModeMask = 7u << 2,
    // Every light goes to the secondary group.
    kObjectLightsAllSecondary = 1u << 5,
    // No list entry is classified (only the loop's main light).
    kObjectLightsNoClassification = 1u << 6,
    // Occlusion values come from the loop's probe-occlusion data.
    kObjectLightsProbeOcclusion = 1u << 7,
};

// Option bit 0: lights that are only fading (near the view, not visible)
// are left out first.
constexpr uint32_t kObjectLightsSkipFading = 1u << 0;

// Lighting modes (bits 2-4 of the settings).
enum ObjectLightingMode : int32_t
{
    kObjectLightingLightmapped = 0,
    kObjectLightingAmbient = 1,
    kObjectLightingProbesBaked = 2,
    kObjectLightingProbesLightmapped = 3,
    kObjectLightingProbes = 4,
    kObjectLightingPropertyBlock = 5,
};

// What the loop hands every object's classification.
struct ObjectLightsLoopSettings
{
    uint32_t flags = 0;
    int32_t pixelLightLimit = 4;
    // The loop's main directional light is visible light 0.
    bool hasMainLight = false;
    SphericalHarmonicsL2 ambient;
    // The loop's probes and their occlusion; null for none.
    const RendererLightingData* lightingData = nullptr;
    const dynamic_array<LightProbeProxyVolumeRecord>* proxyVolumes = nullptr;
};

// What the classification reads of the object.
struct ObjectLightsInput
{
    int32_t layer = 0;
    AABB worldBounds;
    // Render-node flags bits 15-17.
    int32_t lightProbeUsage = 0;
    ProbeInterpolation probeInterpolation;
    int16_t proxyVolumeIndex = -1;
};

// Sorts one object's lights (its list of visible-light indices with their
// importance, best first) into the main light, per-pixel lights, vertex
// lights and spherical-harmonics lights, with the fades between groups and
// the occlusion of each, and appends the object's ObjectLightsBlock to the
// output (8-byte aligned). Answers the block's offset in the output.
uint32_t ClassifyObjectLights(dynamic_array<uint8_t>& output, const PerObjectLightEntry* list, int count, const VisibleLight* lights,
                              const ObjectLightsInput& object, const ShaderPropertySheet* properties, uint32_t options,
                              const ObjectLightsLoopSettings& settings, float occlusionBias);

// Adds the light to the coefficients as a directional light from its
// direction as the object sees it, attenuated by distance (the object's
// size standing in for a distance below it), times the weight.
void AddLightToSphericalHarmonics(const Vector3f& center, const Vector3f& extents, const VisibleLight& light, SphericalHarmonicsL2& sh,
                                  float weight);

// The lighting mode of a node from the loop's lighting flags (bit 0 probes
// for usage 3, bit 1 for usages 1 and 2) and the flag of the caller.
int32_t GetObjectLightingMode(uint32_t loopLightingFlags, const RenderNode& node, bool flag);

// The 31 values of a node's reflection data (ReflectionProbeTables.h): from
// the cull's visible probes and the node's candidates among them (its list
// in the per-object probe lists) by the reflection-probe blending; without
// that module, or for a node that uses no probes, the defaults.
constexpr int kObjectReflectionProbeValueCount = kReflectionProbeDataValueCount;
struct ObjectReflectionProbeServices
{
    void (*computeRendererReflectionData)(const float defaults[kObjectReflectionProbeValueCount], const VisibleReflectionProbe* probes,
                                          size_t probeCount, const PerObjectProbeData& candidates, const RenderNode& node, uint32_t nodeIndex,
                                          float out[kObjectReflectionProbeValueCount]) = nullptr;
};
VELTO_SEAM(ObjectReflectionProbeServices, GetObjectReflectionProbeServices, "")
// Safe on any thread: reads only what it is handed.
void GetObjectReflectionProbeData(const float defaults[kObjectReflectionProbeValueCount], const VisibleReflectionProbe* probes, size_t probeCount,
                                  const PerObjectProbeData& candidates, const RenderNode& node, uint32_t nodeIndex,
                                  float out[kObjectReflectionProbeValueCount]);
