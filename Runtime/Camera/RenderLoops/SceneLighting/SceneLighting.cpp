/*
 * Collects the scene's ambient probe and baked and real-time probe data into RendererLightingData,
 * and supplies it to the render loops through function pointers. InstallSceneLightingSources
 * stores those pointers. When they are called later, both the per-frame and the shared-scene path
 * end in FillCurrentRendererLightingData, which reads the active render and lightmap settings at
 * that moment. The code also decides whether a soft-vegetation pass is drawn and which proxy
 * volume a renderer uses; for the latter, BeginFrame must run before GetProxyVolumeIndex, which
 * relies on the enabled flag it sets.
 */
#include "Runtime/Camera/RenderLoops/SceneLighting/SceneLighting.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Camera/Culling/SharedRendererScene.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/RenderLoops/LightmapBindings.h"
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"
#include "Runtime/Camera/RenderLoops/RenderNodePreparation.h"
#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Camera/RenderSettings/RenderSettings.h"
#include "Runtime/Camera/RendererScene/BaseRenderer.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Compared with the usage after it is shifted down, not with the masked bits in place.
constexpr uint32_t kProxyVolumeProbeUsage = 2;

// Clears every probe pointer and count before looking for new data, because the struct may be
// refilled and would otherwise keep pointers into earlier lighting data. The arrays are borrowed,
// not copied.
void FillLightmapLightingData(RendererLightingData& data, const LightmapRenderData& lightmaps)
{
    data.realtimeGIWeight = lightmaps.realtimeGIWeight;
    data.lightProbes = nullptr;
    data.bakedCoefficients = nullptr;
    data.bakedCoefficientCount = 0;
    data.probeOcclusion = nullptr;
    data.probeOcclusionCount = 0;
    data.realtimeCoefficients = nullptr;
    data.realtimeCoefficientCount = 0;
    const LightingData* lighting = lightmaps.GetLightingDataAsset();
    if (lighting != nullptr && lighting->probes.GetProbeCount() > 0)
    {
        data.lightProbes = &lighting->probes;
        // An empty array leaves its pointer null and its count 0, so the two agree.
        if (!lighting->bakedCoefficients.empty())
        {
            data.bakedCoefficients = lighting->bakedCoefficients.data();
            data.bakedCoefficientCount = static_cast<uint32_t>(lighting->bakedCoefficients.size());
        }
        if (!lighting->probeOcclusion.empty())
        {
            data.probeOcclusion = lighting->probeOcclusion.data();
            data.probeOcclusionCount = static_cast<uint32_t>(lighting->probeOcclusion.size());
        }
        if (lighting->realtimeProbes != nullptr && !lighting->realtimeProbes->coefficients.empty())
        {
            data.realtimeCoefficients = lighting->realtimeProbes->coefficients.data();
            data.realtimeCoefficientCount = static_cast<uint32_t>(lighting->realtimeProbes->coefficients.size());
        }
    }
    // The flags come from the lightmap settings' own queries, not from the pointers set above.
    // With both conditions true the value is 1 | 2 = 3.
    uint8_t flags = 0;
    if (lightmaps.HasLightingData())
        flags |= RendererLightingData::kHasLightingData;
    if (lightmaps.HasLightingDataCoefficients())
        flags |= RendererLightingData::kHasLightingDataCoefficients;
    data.flags = flags;
}

// Sets the probe and its shader vectors together; changing ambientProbe alone would leave
// ambientSH stale.
void SetAmbientProbe(RendererLightingData& data, const SphericalHarmonicsL2& probe)
{
    data.ambientProbe = probe;
    data.ambientProbe.GetShaderConstants(data.ambientSH);
}

RendererLightingData* CreateFrameLightingData()
{
    void* memory = VELTO_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(RendererLightingData), alignof(RendererLightingData));
    RendererLightingData* data = new (memory) RendererLightingData();
    FillCurrentRendererLightingData(*data);
    return data;
}

// Takes a non-null pointer from CreateFrameLightingData. Placement new built the object, so its
// destructor is called by hand before the memory goes back under the same label.
void DestroyFrameLightingData(RendererLightingData* data)
{
    data->~RendererLightingData();
    VELTO_FREE(kMemTempJobAlloc, data);
}

void FillSharedSceneLightingData(SharedRendererScene& scene)
{
    FillCurrentRendererLightingData(scene.lightingData);
}
} // namespace

// The two calls write separate fields and together cover all that RendererLightingData declares,
// so nothing from an earlier fill survives.
void FillRendererLightingData(RendererLightingData& data, const LightmapRenderData& lightmaps, const RenderSettings& renderSettings)
{
    SetAmbientProbe(data, renderSettings.GetAmbientProbeForRendering());
    FillLightmapLightingData(data, lightmaps);
}

void FillCurrentRendererLightingData(RendererLightingData& data)
{
    if (const RenderSettings* settings = GetRenderSettings())
    {
        FillRendererLightingData(data, GetLightmapRenderData(), *settings);
        return;
    }
    // Only the ambient part falls back to zero; probes from the lightmap settings are still filled
    // in.
    SphericalHarmonicsL2 none;
    none.SetZero();
    SetAmbientProbe(data, none);
    FillLightmapLightingData(data, GetLightmapRenderData());
}

bool GetQualitySoftVegetation()
{
    const QualitySettings* settings = GetQualitySettings();
    return settings != nullptr && settings->GetCurrent().softVegetation;
}

// Every undecidable case answers true: no shader, no subshaders, or an index out of range. With
// two passes in the active subshader, index 2 returns true without a flag being read.
bool IsPassEnabledForSoftVegetation(int32_t passIndex, const SharedMaterialData& material)
{
    if (GetQualitySoftVegetation())
        return true;
    const Prismal::IntShader* parsed = material.shader != nullptr ? material.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || parsed->GetSubShaderCount() == 0)
        return true;
    const Prismal::SubShader& active = parsed->GetSubShader(parsed->GetActiveSubShaderIndex());
    if (passIndex < 0 || passIndex >= active.GetPassCount())
        return true;
    return (active.GetPass(passIndex).GetPassFlags() & Prismal::kPassFlagSoftVegetation) == 0;
}

int32_t GetVeltoWhiteTextureID()
{
    const Texture2D* white = GetBuiltinWhiteTexture();
    return white != nullptr ? static_cast<int32_t>(white->GetTextureID().m_ID) : 0;
}

namespace
{
// Fixes the dimension argument so that the function fits the seam's parameterless signature.
int32_t GetDefaultVolumeTextureID()
{
    return GetBuiltinDefaultTextureID(kTexDim3D);
}
} // namespace

void InstallSceneLightingSources()
{
    GetLightmapWhiteTextureServices().whiteTexture = &GetVeltoWhiteTextureID;
    GetDefaultProxyVolumeServices().defaultVolumeTexture = &GetDefaultVolumeTextureID;
    PrepareRenderNodesServices& preparation = GetPrepareRenderNodesServices();
    // Install these two as a pair, since the second frees what the first allocates.
    preparation.createRendererLightingData = &CreateFrameLightingData;
    preparation.destroyRendererLightingData = &DestroyFrameLightingData;
    GetSharedRendererSceneServices().fillRendererLightingData = &FillSharedSceneLightingData;
}

// Leaves registeredVolumes and both lists alone. The result is held until the next call, so a
// volume registered afterwards cannot turn volumes on before then.
void LightProbeProxyVolumeManager::BeginFrame(LightProbeProxyVolumeManager& manager)
{
    manager.volumeCount = 0;
    const GraphicsSettings* graphics = GetGraphicsSettings();
    const bool tierEnables = graphics != nullptr && graphics->GetTierSettings().enableLPPV;
    manager.enabled = GetLightmapRenderData().HasLightingData() && manager.registeredVolumes > 0 && tierEnables;
}

int32_t LightProbeProxyVolumeManager::GetProxyVolumeIndex(const LightProbeProxyVolumeManager& manager, const BaseRenderer& renderer)
{
    if (!manager.enabled)
        return -1;
    const uint32_t usage = (renderer.GetRendererData().flags & kLightProbeUsageMask) >> kLightProbeUsageShift;
    if (usage != kProxyVolumeProbeUsage || GetProxyVolumeLookupServices().volumeIndex == nullptr)
        return -1;
    // The cast keeps -1 as -1 and passes indices up to 32767 unchanged.
    return static_cast<int16_t>(GetProxyVolumeLookupServices().volumeIndex(renderer));
}

void RegisterSceneLightingModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallSceneLightingSources);
}
