/*
 * Hashes what matters to GI about a light and picks out the lights that take part in realtime GI.
 * ComputeGILightId builds on ComputeLightGIHash, and both chain their values through HashGIValue,
 * so the order of the fields is part of the result. CollectRealtimeGILights does not use the
 * hashes; it filters the light manager's list by state and by bake type.
 */
#include "Runtime/GI/GILights.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/Light/LightRenderData.h"
#include "Runtime/Camera/LightManager/LightManager.h"
#include "Runtime/GI/GIEnvironment.h"

namespace
{
int32_t Quantise(float value)
{
    // Rounds to thousandths so that tiny matrix changes do not alter the hash: 1.2344 gives
    // 1234.9, cut to 1234.
    return static_cast<int32_t>(value * 1000.0f + 0.5f);
}

// Area lights (types 3 and 4) are always baked; otherwise the baking
// output's type when it is baked, else realtime.
int32_t EffectiveBakeType(const LightRenderData& light)
{
    if (light.type == 3 || light.type == 4)
        return 2;
    // The stored bake type counts only while isBaked is set; a light whose output is not baked is
    // realtime (4) whatever type it holds.
    return light.bakingOutput.isBaked != 0 ? light.bakingOutput.lightmapBakeType : 4;
}
} // namespace

Hash128 ComputeLightGIHash(const LightRenderData& light)
{
    Hash128 hash;
    HashGIValue(hash, &light.type, sizeof(light.type));
    Matrix4x4f matrix = light.localToWorldNoScale;
    // Clears the translation of a type 1 light, so moving it without turning it keeps the hash.
    if (light.type == 1)
    {
        matrix.m_Data[12] = 0.0f;
        matrix.m_Data[13] = 0.0f;
        matrix.m_Data[14] = 0.0f;
        matrix.m_Data[15] = 1.0f;
    }
    int32_t quantised[16];
    for (int i = 0; i < 16; ++i)
        quantised[i] = Quantise(matrix.m_Data[i]);
    Hash128 matrixHash;
    HashGIValue(matrixHash, quantised, sizeof(quantised));
    HashGIValue(hash, &matrixHash, sizeof(matrixHash));
    // Types 3 and 4 keep their reach in a separate field, so a change to the plain range does not
    // affect their hash.
    const float range = light.type == 3 || light.type == 4 ? light.areaRange : light.range;
    HashGIValue(hash, &range, sizeof(range));
    HashGIValue(hash, &light.spotAngle, sizeof(light.spotAngle));
    const int32_t baking[4] = {light.bakingOutput.probeOcclusionLightIndex, light.bakingOutput.occlusionMaskChannel,
                               light.bakingOutput.lightmapBakeType, light.bakingOutput.mixedLightingMode};
    HashGIValue(hash, baking, sizeof(baking));
    HashGIValue(hash, &light.bounceIntensity, sizeof(light.bounceIntensity));
    const uint32_t baked = light.bakingOutput.isBaked;
    HashGIValue(hash, &baked, sizeof(baked));
    HashGIValue(hash, &light.colorTemperature, sizeof(light.colorTemperature));
    const GraphicsSettings* graphics = GetGraphicsSettings();
    // Project-wide switches are hashed into each light, so flipping one changes every light's
    // hash. Without graphics settings both count as off.
    const uint8_t switches[2] = {static_cast<uint8_t>(graphics != nullptr && graphics->GetLightsUseLinearIntensity()),
                                 static_cast<uint8_t>(graphics != nullptr && graphics->GetLightsUseColorTemperature())};
    HashGIValue(hash, switches, sizeof(switches));
    const uint8_t zeros[16] = {};
    HashGIValue(hash, zeros, sizeof(zeros));
    return hash;
}

Hash128 ComputeGILightId(const LightRenderData& light)
{
    Hash128 id = ComputeLightGIHash(light);
    const uint32_t words[2] = {static_cast<uint32_t>(light.bakingOutput.lightmapBakeType), light.bakingOutput.isBaked};
    Hash128 output;
    HashGIValue(output, words, sizeof(words));
    HashGIValue(id, &output, sizeof(output));
    return id;
}

// Appends without clearing and returns only the number added: with 2 lights already in the array
// and 3 that qualify, it returns 3 and leaves 5.
size_t CollectRealtimeGILights(dynamic_array<Light*>& lights)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return 0;
    size_t added = 0;
    for (LightListEntry& entry : manager->GetAllLights())
    {
        Light* light = dynamic_cast<Light*>(&entry);
        if (light == nullptr || light->IsPersistent() || !light->GetEnabled())
            continue;
        const GameObject* gameObject = light->GetGameObjectPtr();
        if (gameObject == nullptr || !gameObject->IsActive() || light->GetIntensity() <= 0.0f)
            continue;
        // Drops baked and mixed lights, and with them types 3 and 4 even when their output is not
        // marked baked.
        if (EffectiveBakeType(light->GetRenderData()) != 4)
            continue;
        lights.push_back(light);
        ++added;
    }
    return added;
}
