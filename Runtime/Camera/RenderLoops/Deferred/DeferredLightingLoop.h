#pragma once

#include "Runtime/Camera/RenderLoops/Deferred/DeferredShadingLoop.h"

// The deferred lighting path (rendering path 2): the objects' "PREPASSBASE"
// passes into the normals-spec target, every light into the light buffer
// with the legacy deferred material, then the objects' "PREPASSFINAL" passes
// reading it as "_LightBuffer". Objects without a subshader for the path go
// back to the forward loop. Everything runs on the calling thread.

DeferredLoopResult RenderDeferredLighting(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects,
                                          dynamic_array<RenderObjectData>& leftovers, CullResults& results);

// The material of the "m_LegacyDeferred" setting's shader (at least two
// passes), kept; null without one.
Material* GetLegacyDeferredMaterial();
void CleanupLegacyDeferredMaterial();

// What the last call did (tests).
struct DeferredLightingStats
{
    RenderTexture* normalsSpec = nullptr;
    RenderTexture* lightBuffer = nullptr;
    // The light buffer is the 16 x 16 fallback.
    bool fallbackLightBuffer = false;
    int32_t baseDraws = 0;
    int32_t finalDraws = 0;
};
const DeferredLightingStats& GetLastDeferredLightingStats();
