/*
 * Starts the lightmap settings with empty tables and default decode values, and derives the
 * lighting-data queries from GetLightingData rather than from stored fields.
 */
#include "Runtime/Camera/RenderLoops/LightmapSettings.h"

#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Graphics/Image/TextureDecodeValues.h"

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
    // Data without probes counts as none: a non-null asset with a probe count of 0 gives false.
    return data != nullptr && data->probes.GetProbeCount() > 0;
}

bool LightmapSettings::HasLightingDataCoefficients() const
{
    const LightingData* data = GetLightingDataAsset();
    return HasLightingData() && !data->bakedCoefficients.empty();
}

