/*
 * Looks up baked occlusion data by scanning its scene entries, and fetches the settings object
 * from its manager slot.
 */
#include "Runtime/Camera/Culling/OcclusionCullingData.h"

#include "Runtime/BaseClasses/ManagerContext.h"

// The result points into the scenes array, so it holds only while that array is unchanged.
const OcclusionScene* OcclusionCullingData::FindScene(const OcclusionCullingData* data, const GUID& scene)
{
    if (data == nullptr)
        return nullptr;
    for (const OcclusionScene& entry : data->scenes)
    {
        if (entry.scene == scene)
            return &entry;
    }
    return nullptr;
}

uint32_t OcclusionCullingData::GetTotalSize(const OcclusionCullingData* data)
{
    if (data == nullptr)
        return 0;
    uint32_t total = 0;
    for (const OcclusionScene& entry : data->scenes)
        total += entry.size;
    return total;
}

Object* GetOcclusionCullingSettings()
{
    return GetManagerFromSlot(kOcclusionCullingSettingsSlot);
}
