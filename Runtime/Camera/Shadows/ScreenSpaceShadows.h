#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class LightRenderData;
class Material;
class RenderTexture;
class Shader;
class ShaderPassContext;

// The screen-space shadow pass: a directional light's map resolved into a
// screen-sized "Screenspace ShadowMap" texture with the graphics settings'
// screen-space shadows shader, so that forward receivers read one texel.

// What the pass reads of the camera (the camera module fills it).
struct ScreenSpaceShadowCamera
{
    // The view-space far-plane corners (z positive), (0, 0), (1, 0), (1, 1),
    // (0, 1) of the viewport.
    Vector3f farCorners[4];
    // A single-pass stereo camera's per-eye corners in the same order.
    Vector3f eyeFarCorners[2][4];
    // The projection was set explicitly and is not affine.
    bool customPerspective = false;
    bool singlePassStereo = false;
    bool allowDynamicResolution = false;
    // The camera's world-position texture of omni-directional stereo
    // rendering (keyword 31), or null.
    RenderTexture* odsWorldTexture = nullptr;
};

// The "ShadowmapFilter" tag value to look for: soft with a custom
// perspective "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS" (falling back to
// "PCF_SOFT"), soft only "PCF_SOFT", a custom perspective only
// "HardShadow_FORCE_INV_PROJECTION_IN_PS"; null for none (subshader 0).
const char* ChooseScreenSpaceShadowFilter(bool soft, bool customPerspective);
// The subshader of the screen-space shadows shader the pass draws: the
// first tagged with that filter value (soft with a custom perspective falls
// back to "PCF_SOFT"), else subshader 0.
int32_t FindScreenSpaceShadowSubShader(const Shader& shader, bool soft, bool customPerspective);
// Soft filtering for the light: soft shadows, a shadow distance, no device
// veto, quality "shadows" above 1 and the device's soft filter.
bool UseSoftScreenSpaceShadows(int32_t shadowType);

// The material of the "m_ScreenSpaceShadows" setting (made once), or null
// when the setting is off or its shader does not resolve.
Material* GetScreenSpaceShadowMaterial();
// Drops the cached material (the module's clean-up).
void CleanupScreenSpaceShadows();

// Renders the pass and returns the temporary texture; the map then goes
// back to the pool unless the camera renders single-pass stereo. Null (the
// warning "Screenspace cascaded shadow map support is disabled in graphics
// settings" once) when the setting is off or has no material, and null when
// the pool has no texture: the map then stays the caller's, whose receivers
// sample it directly.
RenderTexture* RenderScreenSpaceShadows(const ScreenSpaceShadowCamera& camera, const LightRenderData& light, RenderTexture* shadowMap,
                                        int32_t shadowType, int32_t shadowProjection, ShaderPassContext& passContext,
                                        uint32_t renderTargetFlags);
