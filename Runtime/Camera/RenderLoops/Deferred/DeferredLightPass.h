#pragma once

#include <cstdint>

#include "Runtime/Camera/RenderLoops/Deferred/DeferredShadingLoop.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class ShaderPassContext;

// The deferred shading path's lighting: every visible light drawn once with
// pass 0 of the deferred material into the light buffer, as a full-screen
// quad or as its volume (first marked in the stencil buffer when it lies
// between the planes), after its shadow map.

// The states one light is drawn with.
struct DeferredLightStates
{
    GfxStencilState stencil = {};
    int32_t stencilRef = 0;
    GfxRasterState raster = {};
    GfxDepthState depth = {};
    // Marked in the stencil buffer before it is drawn.
    bool marking = false;
    bool quad = false;
    // "_SrcBlend" and "_DstBlend".
    float srcBlend = 1.0f;
    float dstBlend = 1.0f;
};

// The light-draw states of a light: stencil read masks of its base (192 for
// subtractive mixed lights, else 128) and excluded-layer bits, equal compare;
// after marking also bit 4 and zeroing; back faces culled with less-equal,
// or front faces with greater for a volume cutting only the near plane;
// additive blending in HDR, multiplying in LDR.
DeferredLightStates ChooseDeferredLightStates(const VisibleLight& light, const LayerStencilMap& map, bool hdr);

// The marking states: colour writes off on target 0, no culling, less-equal
// without writes, the stencil invert of bit 4 where the depth test fails
// (compare not-equal against the excluded bits OR 192 when there are any).
struct LightStencilMarkingStates
{
    GfxBlendState blend = {};
    GfxRasterState raster = {};
    GfxDepthState depth = {};
    GfxStencilState stencil = {};
    int32_t stencilRef = 0;
};
LightStencilMarkingStates ChooseLightStencilMarkingStates(uint32_t excludedLayerBits, uint32_t baseRef);

// Applies pass 0 of the stencil-write material and the marking states;
// answers the channels the pass reads (0xFFFFFFFF when it cannot apply).
uint32_t BeginLightStencilMarking(GfxDevice& device, ShaderPassContext& context, uint32_t excludedLayerBits, uint32_t baseRef);
// Every channel written again.
void EndLightStencilMarking(GfxDevice& device);

// "velto_WorldToLight" of a light (identity for area lights).
Matrix4x4f GetDeferredWorldToLight(const VisibleLight& light);

// How a list of lights is drawn: the deferred shading path's material pass
// 0 with its blend floats into G-buffer target 3, or the deferred lighting
// path's legacy material (pass 1 in HDR, 0 in LDR) into the light buffer it
// makes for its first light.
struct DeferredLightPassSetup
{
    DeferredRenderLoop* loop = nullptr;
    Material* material = nullptr;
    int32_t subShader = 0;
    int32_t pass = 0;
    bool setBlend = true;
    RenderTexture* lightBuffer = nullptr;
    // Makes the light buffer when there is none yet (null: lights draw into
    // the given one).
    RenderTexture* (*makeLightBuffer)(DeferredLightPassSetup& setup) = nullptr;
    // Runs after the last light, before event 7.
    void (*afterLights)(DeferredLightPassSetup& setup) = nullptr;
    RenderSurfaceBase* depth = nullptr;
    const DeviceStencilState* disabledStencil = nullptr;
    Vector4f fade{0.0f, 0.0f, 0.0f, 0.0f};
    bool hdr = false;
};

// The lights of the list (the main light last) between events 6 and 7, with
// wireframe off and the device matrices kept.
void RenderDeferredLightList(DeferredLightPassSetup& setup, DeferredShadowedLights& lights);

// Every light of the list, the main light last, between events 6 and 7.
void RenderDeferredLights(DeferredRenderLoop& loop, DeferredShadowedLights& lights, RenderTexture* cameraTarget,
                          const DeferredGBuffer& gbuffer, const Vector4f& shadowFade, RenderSurfaceBase* depth);

// What the last call drew, per light (tests).
struct DeferredLightRecord
{
    const VisibleLight* light = nullptr;
    DeferredLightStates states;
    bool shadowed = false;
    // A shadow keyword was on as the light drew.
    bool shadowKeywords = false;
};
const dynamic_array<DeferredLightRecord>& GetLastDeferredLightRecords();
