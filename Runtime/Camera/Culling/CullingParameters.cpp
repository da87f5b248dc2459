/*
 * Loads a camera's view into the culling parameters; a count of 12 copies ten planes, a negative
 * count copies none, and unused plane slots keep their old contents.
 */
#include "Runtime/Camera/Culling/CullingParameters.h"

#include <algorithm>

void CullingParameters::SetCameraData(const LODParameters& lod, uint32_t mask, uint64_t scenes, const Plane* planes, int32_t planeCount)
{
    lodParameters = lod;
    cullingMask = mask;
    sceneMask = scenes;
    cullingPlaneCount = std::clamp(planeCount, 0, static_cast<int32_t>(kMaxCullingPlanes));
    for (int32_t i = 0; i < cullingPlaneCount; ++i)
        cullingPlanes[i] = planes[i];
    layerCull = kLayerCullNone;
}
