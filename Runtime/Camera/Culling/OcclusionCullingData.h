#pragma once

#include <cstdint>

#include "Runtime/Utilities/Guid.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

// One scene's share of baked occlusion data.
struct OcclusionScene
{
    GUID scene;
    uint32_t size = 0;
};

// Baked occlusion data as the render loops look it up: its scene entries.
// What the occlusion module keeps besides is its own.
struct OcclusionCullingData
{
    dynamic_array<OcclusionScene> scenes{kMemRenderer};

    // The first entry of the scene, or null (also for null data).
    static const OcclusionScene* FindScene(const OcclusionCullingData* data, const GUID& scene);
    // The sum of the entries' sizes; 0 for null data or no entries.
    static uint32_t GetTotalSize(const OcclusionCullingData* data);
};

// The active scene's occlusion culling settings (manager slot 20), or null.
Object* GetOcclusionCullingSettings();
