#pragma once

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class ShaderPassContext;
struct BuiltinShaderValues;

// What receivers read of a shadowed light: the shadow keywords, the cascade
// constants of a directional light, and the small tests of whether shadows
// and soft shadows are on.

// Keyword bits of the built-in set.
enum ShadowKeyword : int32_t
{
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
};

void SetShadowKeywords(ShaderPassContext& context, int32_t lightType, int32_t shadowType, int32_t shadowProjection, bool screenSpace,
                       bool softAllowed);
// Clears bits 5 to 10.
void ClearShadowKeywords(ShaderPassContext& context);

// "velto_WorldToShadow1".."3", the split distances and spheres, the cascade
// scales, and "SHADOWS_SINGLE_CASCADE" for one cascade (or none). The
// split distances hold five values.
void SetCascadedShadowConstants(BuiltinShaderValues& builtins, const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5],
                                const Vector4f splitSpheres[4], ShaderPassContext& context);

// The device's three shadow capability answers are all set.
bool DeviceSupportsShadows();
// Shadows are possible for the device, build and quality level (and, when
// required, a shadow distance above 0).
bool AreShadowsEnabled(bool requireDistance);
bool AreSoftShadowsEnabled(bool hasShadows, bool hasSoftShadows, int32_t qualityShadows, float shadowDistance);
