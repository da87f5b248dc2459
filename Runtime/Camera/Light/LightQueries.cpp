/*
 * Answers read-only questions about a light's settings, turning stored values that may be out of
 * range into a fixed set of answers.
 */
#include "Runtime/Camera/Light/LightQueries.h"

#include "Runtime/Camera/Light/LightRenderData.h"

bool IsLightEffective(const LightRenderData& light)
{
    if (light.type == kLightPoint)
        return light.range >= 1e-8f;
    if (light.type == kLightSpot)
        return light.range >= 0.001f && light.spotAngle >= 0.001f;
    return true;
}

int GetLightShadowBakeKind(const LightRenderData& light)
{
    if (light.type == kLightRectangle || light.type == kLightDisc)
        return kLightShadowsBaked;
    // Until isBaked is set the light counts as type 4, so a mixed light (type 1) casts real-time
    // shadows before its first bake.
    const int bakeType = light.bakingOutput.isBaked != 0 ? light.bakingOutput.lightmapBakeType : 4;
    switch (bakeType)
    {
    case 2:
        return kLightShadowsBaked;
    case 1:
        return light.bakingOutput.mixedLightingMode == 1 ? kLightShadowsMixedShadowmask : kLightShadowsRealtime;
    default:
        return kLightShadowsRealtime;
    }
}

bool LightExcludesLightmappedCasters(const LightRenderData& light, bool defaultFlag)
{
    if (GetLightShadowBakeKind(light) != kLightShadowsRealtime)
        return true;
    // Without an occlusion mask channel no caster is left out, and shadowCasterMode is not
    // consulted.
    if (light.bakingOutput.occlusionMaskChannel == -1)
        return false;
    switch (light.shadowCasterMode)
    {
    case 0:
        return defaultFlag;
    case 1:
        return true;
    default:
        return false;
    }
}

int32_t GetEffectiveLightRenderMode(int32_t renderMode)
{
    return renderMode >= 0 && renderMode <= 2 ? renderMode : 0;
}

float GetLightRenderModeBias(int32_t renderMode)
{
    // The effective mode keeps the index inside the three entries: a stored 7 is read as 0 and
    // gives bias 0.
    static const float kBias[3] = {0.0f, 1000.0f, -1000.0f};
    return kBias[GetEffectiveLightRenderMode(renderMode)];
}
