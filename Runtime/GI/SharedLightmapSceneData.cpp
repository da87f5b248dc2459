/*
 * Implements a reference-counted record with copy-on-write: a new record has one holder, acquire
 * and release move the count, and a writer unshares before it changes anything.
 */
#include "Runtime/GI/SharedLightmapSceneData.h"

SharedLightmapSceneData* CreateSharedLightmapSceneData()
{
    return new SharedLightmapSceneData();
}

SharedLightmapSceneData* AcquireSharedLightmapSceneData(SharedLightmapSceneData* record)
{
    if (record != nullptr)
        record->refCount.fetch_add(1, std::memory_order_relaxed);
    return record;
}

void ReleaseSharedLightmapSceneData(SharedLightmapSceneData* record)
{
    // fetch_sub returns the count before the subtraction, so 1 means the last holder; the
    // acquire-release order puts the other holders' earlier accesses before the delete.
    if (record != nullptr && record->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete record;
}

void UnshareLightmapSceneData(SharedLightmapSceneData*& record)
{
    if (record == nullptr || record->refCount.load(std::memory_order_acquire) == 1)
        return;
    SharedLightmapSceneData* copy = new SharedLightmapSceneData();
    copy->label = record->label;
    copy->legacyMode = record->legacyMode;
    copy->m_LightmapsMode = record->m_LightmapsMode;
    copy->anyShadowMask = record->anyShadowMask;
    copy->bakedTextureIDs = record->bakedTextureIDs;
    copy->realtimeTextureIDs = record->realtimeTextureIDs;
    copy->m_GISettings = record->m_GISettings;
    // Let go only after every field is read, because this can free the old record if the other
    // holders have released it meanwhile.
    ReleaseSharedLightmapSceneData(record);
    record = copy;
}

void ApplyLegacyLightmapModeFixUp(SharedLightmapSceneData& record)
{
    if (record.legacyMode != 2)
        return;
    record.legacyMode = 1;
    record.m_GISettings.m_EnableBakedLightmaps = true;
    record.m_GISettings.m_EnableRealtimeLightmaps = false;
}
