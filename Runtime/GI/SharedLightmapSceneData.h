#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GISettings/GISettings.h"
#include "Runtime/Utilities/dynamic_array.h"

// The three textures of one lightmap set or one realtime atlas.
struct LightmapTextureIDs
{
    TextureID lightmap;
    TextureID directional;
    TextureID shadowMask;
};

// What render jobs read of a scene's lightmap settings on other threads:
// the lightmaps mode, the GI settings and the texture-id tables. Shared by
// reference count; the settings never write a record another holder has but
// replace it by a private copy first (UnshareLightmapSceneData).
struct SharedLightmapSceneData
{
    MemLabelId label = kMemDefault;
    std::atomic<int32_t> refCount{1};
    // 2 asks the legacy fix-up (ApplyLegacyLightmapModeFixUp).
    int32_t legacyMode = 1;
    // 0 "Non-Directional", 1 "Directional".
    int32_t m_LightmapsMode = 1;
    bool anyShadowMask = false;
    dynamic_array<LightmapTextureIDs> bakedTextureIDs;
    dynamic_array<LightmapTextureIDs> realtimeTextureIDs;
    GISettings m_GISettings;
};

// A new record with the defaults, held once.
SharedLightmapSceneData* CreateSharedLightmapSceneData();
// Holds the record once more (any thread).
SharedLightmapSceneData* AcquireSharedLightmapSceneData(SharedLightmapSceneData* record);
// Lets go of it; the last holder, on any thread, frees it. Null is allowed.
void ReleaseSharedLightmapSceneData(SharedLightmapSceneData* record);
// Before a change: a record held elsewhere is replaced by a private copy
// (the old one released); a record held only here, or none, stays.
void UnshareLightmapSceneData(SharedLightmapSceneData*& record);
// Legacy mode 2 becomes 1 with baked lightmaps on and realtime ones off.
void ApplyLegacyLightmapModeFixUp(SharedLightmapSceneData& record);
