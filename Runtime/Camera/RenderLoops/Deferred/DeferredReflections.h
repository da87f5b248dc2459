#pragma once

#include "Runtime/Camera/RenderLoops/Deferred/DeferredShadingLoop.h"

struct VisibleReflectionProbe;

// The deferred shading path's reflections: the default (sky) reflection and
// every visible probe's box blended into the "Deferred Reflections" buffer,
// lower importance and larger boxes first, then that buffer added (HDR) or
// multiplied (LDR) into the light buffer.

// True when a draws before b: importance ascending, then the larger box
// (squared extents) first; a missing probe counts as importance 1 and no
// extents.
bool CompareReflectionProbes(const VisibleReflectionProbe* a, const VisibleReflectionProbe* b);

// How a probe's box is drawn from a camera at the position looking down the
// forward axis, with its near (already x 1.001) and far planes.
struct ReflectionProbeDraw
{
    bool cutsNear = false;
    bool cutsFar = false;
    // Cuts both planes: a full-screen quad.
    bool quad = false;
    Matrix4x4f model = Matrix4x4f::identity;
};
ReflectionProbeDraw ChooseReflectionProbeDraw(const VisibleReflectionProbe& probe, const Vector3f& cameraPosition, const Vector3f& forward,
                                              float nearPlane, float farPlane);

// Fills the reflection buffer (null, with nothing drawn, when it cannot be
// made); events 21 and 22 around it.
void RenderDeferredReflections(DeferredRenderLoop& loop, const CullResults& results, RenderTexture* cameraTarget,
                               RenderTexture*& outBuffer);
// Adds or multiplies the buffer into the light buffer with pass 1 (when the
// material's shader has it).
void ComposeDeferredReflections(DeferredRenderLoop& loop, RenderTexture* reflections, RenderTexture* lightBuffer, RenderSurfaceBase* depth);

// The material of the "m_DeferredReflections" setting's shader (at least one
// pass), kept; null without one.
Material* GetDeferredReflectionsMaterial();

// Drops the kept material (shut-down, tests).
void CleanupDeferredReflectionsMaterial();

// What the last call drew (tests).
struct DeferredReflectionStats
{
    bool skyQuad = false;
    dynamic_array<const VisibleReflectionProbe*> probes{kMemDynamicArray};
    dynamic_array<uint8_t> probeQuads{kMemDynamicArray};
    bool composed = false;
};
const DeferredReflectionStats& GetLastDeferredReflectionStats();
