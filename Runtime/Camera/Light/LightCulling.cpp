/*
 * Filters lights for one camera's cull and turns the directional ones into visible-light records.
 * Control arrives through function pointers that InstallLightCullingServices stores:
 * CollectLightForCull tests one listed light and fills a CollectedLight, while
 * SetupDirectionalLights takes an array of those, picks the main light and appends the records to
 * the cull results. FindMainDirectionalLight applies the same scoring to the light manager's list,
 * without needing cull results. Reference counts depend on the light's type: a spot or point
 * light's data is retained when it is collected, a directional light's when its record is filled.
 */
#include "Runtime/Camera/Light/LightCulling.h"

#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Culling/VisibleLight.h"
#include "Runtime/Camera/Light/Light.h"
#include "Runtime/Camera/Light/LightQueries.h"
#include "Runtime/Camera/Light/PointSpotLightCulling.h"
#include "Runtime/Camera/Light/ShadowCasterCulling.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Camera/SceneCulling/SceneCulling.h"

namespace
{
// The factor of 16 lets a dim light with shadows win over a brighter one without: at white colour,
// intensity 0.1 with shadows scores 1.6 and beats intensity 1.5 without.
float LightCullingMainLightScore(const LightRenderData& light)
{
    const float importance = GetLightImportance(light);
    return light.shadows.type != 0 ? importance * 16.0f : importance;
}

// Returns the light as an Object*, the form the render settings' look-up entry is given.
Object* FindMainDirectionalLightObject(bool checkCulling, int32_t layerMask)
{
    return FindMainDirectionalLight(checkCulling, layerMask);
}
} // namespace

bool IsLightActiveForCulling(const LightRenderData& light, uint32_t cullingMask)
{
    // Area lights stop here as well, whatever their baking output says, because
    // GetLightShadowBakeKind reports them as baked.
    if (GetLightShadowBakeKind(light) == kLightShadowsBaked)
        return false;
    // One shared bit is enough to pass; a light whose own mask is 0 fails against every camera
    // mask.
    if ((light.cullingMask & cullingMask) == 0)
        return false;
    if (light.intensity < 0.001f)
        return false;
    return IsLightEffective(light);
}

float GetLightImportance(const LightRenderData& light)
{
    return light.intensity * (0.3f * light.color.r + 0.59f * light.color.g + 0.11f * light.color.b);
}

int32_t FindMainLight(const LightRenderData* const* lights, int32_t count)
{
    int32_t best = -1;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (int32_t i = 0; i < count; ++i)
    {
        // The effective mode is compared, so a stored mode outside 0..2 counts as 0 and the light
        // stays eligible.
        if (GetEffectiveLightRenderMode(lights[i]->renderMode) == 2)
            continue;
        const float score = LightCullingMainLightScore(*lights[i]);
        // The first eligible light is taken whatever its score; after that the strict comparison
        // keeps the earlier light on a tie.
        if (best < 0 || score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

void FillLightRecordCommon(LightRenderData& light, VisibleLight& record)
{
    // The record stores a bare pointer to the light's data, so this reference is what keeps the
    // data alive for as long as the record is used; whoever discards the record has to give it
    // back.
    light.AddRef();
    record = VisibleLight();
    record.lightData = &light;
    record.shadowBakeKind = GetLightShadowBakeKind(light);
    record.bakingOutput = light.bakingOutput;
    record.shadowedLightIndex = -1;
    record.cullingMask = light.cullingMask;
    record.hasCookie = light.hasCookie ? 1 : 0;
    record.cookieBinding = light.cookieBinding;
    record.renderMode = light.renderMode;
    record.lightType = light.type;
    record.position = light.localToWorldNoScale.GetPosition();
    record.range = light.range;
    record.importance = GetLightImportance(light);
    record.fading = 0;
    record.fade = 1.0f;
}

void FillDirectionalLightRecord(LightRenderData& light, VisibleLight& record)
{
    FillLightRecordCommon(light, record);
    record.visible = 1;
    record.castsVisibleShadows = 1;
    const float infinity = std::numeric_limits<float>::infinity();
    // A directional light has no position that limits its reach, so the box is centred on the
    // origin with infinite extents and overlaps everything.
    record.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(infinity, infinity, infinity));
    record.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    record.screenRects[1] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
}

bool CollectLightForCull(LightListEntry& entry, const CullResults& results, CollectedLight& collected)
{
    Light* light = dynamic_cast<Light*>(&entry);
    if (light == nullptr)
        return false;
    const LightRenderData& data = light->GetRenderData();
    if (!IsLightActiveForCulling(data, results.parameters.cullingMask))
        return false;
    const GameObject* gameObject = light->GetGameObjectPtr();
    // The scene handle is used as a bit set and must share a bit with the cull's scene mask. A
    // light without a game object skips this test.
    if (gameObject != nullptr && (static_cast<uint64_t>(gameObject->GetSceneHandle()) & results.parameters.sceneMask) == 0)
        return false;
    collected = CollectedLight();
    collected.lightType = data.type;
    collected.instanceID = light->GetInstanceID();
    collected.light = light->GetSharedRenderData();
    // Directional lights leave here with a borrowed pointer and no bounding sphere;
    // FillLightRecordCommon takes their reference later.
    if (data.type != kLightSpot && data.type != kLightPoint)
        return true;
    light->EnsureTransformUpToDate();
    // The record is fetched again after the transform refresh, because a component that writes to
    // a shared record switches to a copy first. The pointer read above could then be the old
    // record, and the reference must go to the current one.
    LightRenderData* record = light->GetSharedRenderData();
    const Vector3f position = record->localToWorldNoScale.GetPosition();
    // The sphere is centred on the light, so for a spot it must reach the rim of the cone's flat
    // end, which is range / cos(half angle) away. A 30 degree spot with range 10 needs 10 x
    // 1.0352762, about 10.35.
    const float radius = record->type == kLightSpot ? record->range * record->invCosHalfSpotAngle : record->range;
    collected.light = record;
    collected.boundingSphere = Vector4f(position.x, position.y, position.z, radius);
    collected.fullShadows = record->shadows.type != 0 && record->shadows.strength >= 1.0f ? 1 : 0;
    record->AddRef();
    return true;
}

// Expects directional lights only and does not check the type. The block's flags are cleared first
// and then set by whichever appended light calls for them.
void SetupDirectionalLights(CullResults& results, const CollectedLight* lights, int32_t count)
{
    VisibleLightsBlock& block = results.lightsBlock;
    block.hasMainLight = 0;
    block.anyDirectionalShadows = 0;
    block.directionalUsesShadowMask = 0;
    dynamic_array<const LightRenderData*> records(kMemTempAlloc);
    records.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        records.push_back(lights[i].light);
    // The records array has the same order as lights, so the returned index is valid for both.
    const int32_t main = FindMainLight(records.data(), count);
    auto append = [&results, &block](LightRenderData& light)
    {
        VisibleLight record;
        FillDirectionalLightRecord(light, record);
        results.visibleLights.push_back(record);
        if (light.shadows.type != 0)
            block.anyDirectionalShadows = 1;
        if (light.bakingOutput.lightmapBakeType == 1 && light.bakingOutput.mixedLightingMode == 2)
            block.directionalUsesShadowMask = 1;
    };
    if (main >= 0)
    {
        // The main light goes in before the rest, so with B as the main light of A, B, C the
        // records come out as B, A, C. hasMainLight tells readers whether the first of them is
        // really the main one.
        append(*lights[main].light);
        block.hasMainLight = 1;
    }
    for (int32_t i = 0; i < count; ++i)
        if (i != main)
            append(*lights[i].light);
    block.directionalCount = count;
}

Light* FindMainDirectionalLight(bool checkCulling, int32_t layerMask)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return nullptr;
    // These two arrays grow together, which lets the index found in records select the component
    // in candidates. Both hold borrowed pointers.
    dynamic_array<Light*> candidates(kMemTempAlloc);
    dynamic_array<const LightRenderData*> records(kMemTempAlloc);
    for (LightListEntry& entry : manager->GetAllLights())
    {
        Light* light = dynamic_cast<Light*>(&entry);
        if (light == nullptr || light->GetRenderData().type != kLightDirectional)
            continue;
        const GameObject* gameObject = light->GetGameObjectPtr();
        // The mask is compared with the object's scene handle. Widening through int64_t extends
        // the sign, so a mask of -1 becomes 64 set bits instead of only the lower 32.
        if (gameObject != nullptr && (static_cast<uint64_t>(gameObject->GetSceneHandle()) & static_cast<uint64_t>(static_cast<int64_t>(layerMask))) == 0)
            continue;
        // With every layer bit set here, the mask part of the test rejects only lights whose own
        // culling mask is 0.
        if (checkCulling && !IsLightActiveForCulling(light->GetRenderData(), 0xFFFFFFFFu))
            continue;
        candidates.push_back(light);
        records.push_back(&light->GetRenderData());
    }
    const int32_t main = FindMainLight(records.data(), static_cast<int32_t>(records.size()));
    return main >= 0 ? candidates[main] : nullptr;
}

void InstallLightCullingServices()
{
    // Only stores function pointers; no culling runs here. The collecting and directional entries
    // are implemented above.
    SceneCullingServices& services = GetSceneCullingServices();
    services.collectLight = &CollectLightForCull;
    services.setupDirectionalLights = &SetupDirectionalLights;
    services.prepareLightCulling = &PrepareLightCulling;
    services.scheduleLightCulling = &ScheduleLightCulling;
    services.finishLightCulling = &BuildVisibleLightRecords;
    services.releaseLightCulling = &ReleaseLightCulling;
    services.scheduleShadowCasterCulling = &ScheduleShadowCasterCulling;
    GetRenderSettingsServices().findMainDirectionalLight = &FindMainDirectionalLightObject;
}
