#include "Runtime/Camera/RenderLoops/LightmapSettings.h"

#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Graphics/Image/TextureDecodeValues.h"

namespace
{
const LightmapSettings* s_InstalledLightmapSettings = nullptr;
} // namespace

LightmapSettings::LightmapSettings()
    : staticLightmaps(kMemRenderer), dynamicLightmaps(kMemRenderer), lightmapDecodeValues(GetTextureDecodeValues(0, false)),
      dynamicLightmapDecodeValues(GetTextureDecodeValues(0, false))
{
}

const LightingData* LightmapSettings::GetLightingDataAsset() const
{
    return GetLightingData();
}

bool LightmapSettings::HasLightingData() const
{
    const LightingData* data = GetLightingDataAsset();
    return data != nullptr && data->probes.GetProbeCount() > 0;
}

bool LightmapSettings::HasLightingDataCoefficients() const
{
    const LightingData* data = GetLightingDataAsset();
    return HasLightingData() && !data->bakedCoefficients.empty();
}

const LightmapSettings& GetLightmapSettings()
{
    static const LightmapSettings s_Defaults;
    return s_InstalledLightmapSettings != nullptr ? *s_InstalledLightmapSettings : s_Defaults;
}

void SetLightmapSettings(const LightmapSettings* settings)
{
    s_InstalledLightmapSettings = settings;
}
