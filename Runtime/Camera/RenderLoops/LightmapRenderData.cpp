/*
 * Gives the render-loop settings neutral decode values and answers whether the scene has usable
 * light probes by querying the global lighting data on each call.
 */
#include "Runtime/Camera/RenderLoops/LightmapRenderData.h"

#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Graphics/Image/TextureDecodeValues.h"

LightmapRenderData::LightmapRenderData()
    : staticLightmaps(kMemRenderer), dynamicLightmaps(kMemRenderer), lightmapDecodeValues(GetTextureDecodeValues(0, false)),
      dynamicLightmapDecodeValues(GetTextureDecodeValues(0, false))
{
}

const LightingData* LightmapRenderData::GetLightingDataAsset() const
{
    return GetLightingData();
}

bool LightmapRenderData::HasLightingData() const
{
    const LightingData* data = GetLightingDataAsset();
    return data != nullptr && data->probes.GetProbeCount() > 0;
}

bool LightmapRenderData::HasLightingDataCoefficients() const
{
    const LightingData* data = GetLightingDataAsset();
    // HasLightingData runs first, so its null check guards the dereference that follows.
    return HasLightingData() && !data->bakedCoefficients.empty();
}

