/*
 * Turns a light's shadow settings into the keyword bits and built-in constants that receiving
 * shaders read, and answers whether shadows are on at all. The keyword functions touch only the
 * pass context, while SetCascadedShadowConstants writes the built-in values and also owns the
 * single-cascade bit. The tests combine device capabilities with the current quality level and
 * keep no state.
 */
#include "Runtime/Camera/Shadows/ShadowKeywords.h"

#include <cmath>

#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/RenderLoops/RenderLoopBatcher.h"
#include "Runtime/Camera/Shadows/ShadowMapJob.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
constexpr int32_t kMatrixWorldToShadow0 = 6;
constexpr int32_t kVectorLightSplitsNear = 54;
constexpr int32_t kVectorLightSplitsFar = 55;
// Four consecutive slots, 56 to 59, one per cascade sphere; the squared radii follow directly at
// 60.
constexpr int32_t kVectorShadowSplitSpheres0 = 56;
constexpr int32_t kVectorShadowSplitSqRadii = 60;
constexpr int32_t kVectorShadowCascadeScales = 61;

void SetKeyword(ShaderPassContext& context, int32_t keyword, bool on)
{
    if (on)
        context.keywords.Enable(keyword);
    else
        context.keywords.Disable(keyword);
}

float FirstColumnLength(const Matrix4x4f& m)
{
    // The small term keeps the result above zero, so an unused cascade, whose first column is all
    // zero, can still be a divisor in the cascade scales.
    return std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0)) + 0.000001f;
}
} // namespace

void SetShadowKeywords(ShaderPassContext& context, int32_t lightType, int32_t shadowType, int32_t shadowProjection, bool screenSpace,
                       bool softAllowed)
{
    SetKeyword(context, kKeywordShadowsSoft, shadowType == 2 && softAllowed);
    SetKeyword(context, kKeywordShadowsSplitSpheres, shadowProjection == 1 && shadowType != 0 && lightType == kLightDirectional);
    // All three map-type bits are cleared first so that exactly one is left on. Screen space wins
    // over the light type, and each light that is neither screen space nor a point light takes the
    // depth bit.
    context.keywords.Disable(kKeywordShadowsDepth);
    context.keywords.Disable(kKeywordShadowsScreen);
    context.keywords.Disable(kKeywordShadowsCube);
    if (screenSpace)
        context.keywords.Enable(kKeywordShadowsScreen);
    else if (lightType == kLightPoint)
        context.keywords.Enable(kKeywordShadowsCube);
    else
        context.keywords.Enable(kKeywordShadowsDepth);
}

void ClearShadowKeywords(ShaderPassContext& context)
{
    for (int32_t keyword = kKeywordShadowsDepth; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        context.keywords.Disable(keyword);
}

void SetCascadedShadowConstants(BuiltinShaderValues& builtins, const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5],
                                const Vector4f splitSpheres[4], ShaderPassContext& context)
{
    // Starts at 1: matrix 0 is not written here, although it is read below as the reference for
    // the scales.
    for (int32_t k = 1; k < 4; ++k)
        WriteBuiltinMatrix(builtins, kMatrixWorldToShadow0 + k, worldToShadow[k]);
    const float* d = splitDistances;
    // Cascade k runs from d[k] to d[k + 1], so the near and far vectors are the same five values
    // shifted by one.
    WriteBuiltinVector(builtins, kVectorLightSplitsNear, Vector4f(d[0], d[1], d[2], d[3]));
    WriteBuiltinVector(builtins, kVectorLightSplitsFar, Vector4f(d[1], d[2], d[3], d[4]));
    for (int32_t k = 0; k < 4; ++k)
        WriteBuiltinVector(builtins, kVectorShadowSplitSpheres0 + k, splitSpheres[k]);
    // The w values pass through unchanged and must already be squared; CullDirectional stores a
    // sphere of radius 5 with w = 25.
    WriteBuiltinVector(builtins, kVectorShadowSplitSqRadii, Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
    const float l0 = FirstColumnLength(worldToShadow[0]);
    // Each scale compares a cascade's size with cascade 0: column lengths of 0.1 and 0.05 give 2
    // for a cascade that covers twice the width.
    WriteBuiltinVector(builtins, kVectorShadowCascadeScales,
                       Vector4f(1.0f, l0 / FirstColumnLength(worldToShadow[1]), l0 / FirstColumnLength(worldToShadow[2]),
                                l0 / FirstColumnLength(worldToShadow[3])));
    SetKeyword(context, kKeywordShadowsSingleCascade, cascadeCount <= 1);
}

bool DeviceSupportsShadows()
{
    return GetShadowDeviceCaps().shadows;
}

bool AreShadowsEnabled(bool requireDistance)
{
    if (!DeviceSupportsShadows())
        return false;
    QualitySettings* quality = GetQualitySettings();
    // The index has to be proved inside the level list before GetCurrent is used; having no usable
    // level counts as shadows off.
    if (quality == nullptr || quality->GetCurrentIndex() < 0 || static_cast<size_t>(quality->GetCurrentIndex()) >= quality->GetLevels().size())
        return false;
    if (quality->GetCurrent().shadows == 0)
        return false;
    return GetCurrentShadowDistance() > 0.0f || !requireDistance;
}

bool AreSoftShadowsEnabled(bool hasShadows, bool hasSoftShadows, int32_t qualityShadows, float shadowDistance)
{
    // Does not ask for the device's softFilter capability, which UseSoftScreenSpaceShadows
    // requires as well.
    return hasShadows && hasSoftShadows && !GetShadowDeviceCaps().softShadowVeto && qualityShadows > 1 && shadowDistance > 0.0f;
}
