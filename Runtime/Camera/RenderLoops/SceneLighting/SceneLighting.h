#pragma once

#include "Runtime/Camera/RenderLoops/RendererLightingData.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"
#include <cstdint>

class BaseRenderer;
class LightProbeProxyVolume;
class RenderSettings;
class SharedMaterialData;
struct LightmapRenderData;
struct RendererLightingData;

// The renderers' lighting data of one render loop: the render settings'
// rendering ambient probe (UpdateAmbientProbe's) and its shader vectors, the
// real-time GI weight, and, when the lighting data resolves and has probes,
// its probes, baked coefficients, probe occlusion and real-time coefficients
// (else all null).
void FillRendererLightingData(RendererLightingData& data, const LightmapRenderData& lightmaps, const RenderSettings& renderSettings);
// The same from the current lightmap settings and the active render settings;
// without render settings the ambient probe is zero.
void FillCurrentRendererLightingData(RendererLightingData& data);

// The current quality level's "softVegetation" (false without quality
// settings).
bool GetQualitySoftVegetation();
// False exactly when soft vegetation is off and the pass of the material's
// shader's active subshader is for soft vegetation only.
bool IsPassEnabledForSoftVegetation(int32_t passIndex, const SharedMaterialData& material);

// The id of the built-in white texture "VeltoWhite" (0 while the built-in
// textures do not exist); the shadow-mask binding's fallback.
int32_t GetVeltoWhiteTextureID();
// Installs what the render loops take from the scene's lighting: the
// built-in textures as their white texture (the shadow-mask fallback) and
// default 3D texture (the default proxy volume), both read when used (0
// until graphics start), and the frame's lighting data of node preparation
// (made under "TempJobAlloc" and filled when a preparation with visible
// entries starts, freed when it ends) and of the shared renderer scene, both
// filled by FillCurrentRendererLightingData. Engine start-up calls it.
void InstallSceneLightingSources();

// The module's start-up parts (its descriptor's STARTUP): it fills the scene
// lighting sources (InstallSceneLightingSources) when the engine initialises.
void RegisterSceneLightingModule(ModuleRegistration& registration);

// The light-probe proxy volumes of the frame. Volumes come from their
// component, which registers them; until it exists there are none and
// volumes are never enabled.
class LightProbeProxyVolumeManager
{
public:
    // The volume count back to 0; volumes are enabled when the lightmap
    // settings hold light probes, the manager has volumes and the current
    // graphics tier enables them ("enableLPPV").
    static void BeginFrame(LightProbeProxyVolumeManager& manager);
    // -1 unless volumes are enabled and the renderer's light-probe usage is
    // the proxy volume; then the index of the volume on its game object (or
    // its probe-anchor override), -1 when neither has one.
    static int32_t GetProxyVolumeIndex(const LightProbeProxyVolumeManager& manager, const BaseRenderer& renderer);

    // The volume component's look-up of a renderer's volume index; null: no
    // volume anywhere.
    using VolumeLookup = int32_t (*)(const BaseRenderer& renderer);

    int32_t volumeCount = 0;
    int32_t registeredVolumes = 0;
    bool enabled = false;

    // The registered volumes in list order and the records published for
    // the frame (the proxy-volume module keeps both; Runtime/Camera/
    // LightProbes/ProxyVolumes).
    dynamic_array<LightProbeProxyVolume*> volumes{kMemDynamicArray};
    dynamic_array<LightProbeProxyVolumeRecord> records{kMemRenderer};
};

// The seam the sources above are installed through (null: the default stated
// there).
struct ProxyVolumeLookupServices
{
    LightProbeProxyVolumeManager::VolumeLookup volumeIndex = nullptr;
};
VELTO_SEAM(ProxyVolumeLookupServices, GetProxyVolumeLookupServices, "")
