#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Culling/ObjectProbeAssignment.h"
#include "Runtime/Camera/Culling/ReflectionProbeTables.h"
#include "Runtime/Camera/Culling/VisibleReflectionProbe.h"
#include "Runtime/Math/AABB.h"

struct RenderNode;

// A renderer's two reflection probes and the blend between them, from the
// probes its bounds reach (or the one its anchor names): the reflection data
// of ReflectionProbeTables.h that the render loops turn into the shaders'
// "velto_SpecCube0" and "velto_SpecCube1" values.
//
// Threads: any; everything reads only what it is handed.

// A reflection-probe usage of a renderer (render-node flags bits 13-14).
enum ReflectionProbeUsage : uint32_t
{
    kReflectionProbeUsageOff = 0,
    kReflectionProbeUsageBlendProbes = 1,
    kReflectionProbeUsageBlendProbesAndSkybox = 2,
    kReflectionProbeUsageSimple = 3,
};

// The share of the renderer given to the first probe: weights are overlap
// volumes (ComputeProbeOverlapWeight), weightB 0 or less means no second
// probe.
float ComputeProbeBlendFactor(int32_t importanceA, const AABB& boxA, int32_t importanceB, const AABB& boxB, const AABB& rendererBox,
                              uint32_t usage, float weightA, float weightB);

// What the blending reads of a renderer.
struct RendererReflectionProbeInput
{
    uint32_t usage = kReflectionProbeUsageBlendProbes;
    // The probe its anchor names (a table index, -1 none) and that probe's
    // importance.
    int32_t fixedProbe = -1;
    int32_t fixedImportance = 0;
    AABB bounds;
};
RendererReflectionProbeInput GetRendererReflectionProbeInput(const RenderNode& node);

// The renderer's reflection data from its candidates (positions in probes):
// both slots the defaults without any; the fixed probe alone (simple
// blending) when it is among them; else the overlapping ones ordered by
// importance, overlap and nearness, the first two taken, box-projected boxes
// grown over the renderer.
void CalculateRendererReflectionProbes(const float defaults[kReflectionProbeDataValueCount], const VisibleReflectionProbe* probes,
                                       size_t probeCount, const RendererReflectionProbeInput& renderer, const int32_t* candidates,
                                       size_t count, float out[kReflectionProbeDataValueCount]);

// The blending's entry for the render loops: the node's candidates from the
// per-object probe lists (none when the lists hold no entry for it).
void ComputeRendererReflectionData(const float defaults[kReflectionProbeDataValueCount], const VisibleReflectionProbe* probes,
                                   size_t probeCount, const PerObjectProbeData& candidates, const RenderNode& node, uint32_t nodeIndex,
                                   float out[kReflectionProbeDataValueCount]);
