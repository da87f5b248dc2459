#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GI/SceneLightingRange.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Utilities/dynamic_array.h"

// One baked lightmap set: colour, directional and shadow-mask textures
// ("LightmapData", version 2; version 1 kept the directional map as
// "m_IndirectLightmap").
struct LightmapData
{
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;

    static const char* GetTypeString() { return "LightmapData"; }
    static constexpr size_t kSerializedMinimumSize = 36;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TRANSFER(m_Lightmap);
        TRANSFER(m_DirLightmap);
        TRANSFER(m_ShadowMask);
        if constexpr (TransferFunction::kIsReading)
        {
            if (transfer.IsStoredVersionAtMost(1))
                transfer.Transfer(m_DirLightmap, "m_IndirectLightmap");
        }
    }
};

// The most lightmap sets one settings object holds.
constexpr int32_t kMaxLightmapCount = 65533;

// Appends a scene's lightmap sets and its range {scene, old count, count, 0,
// 0}. An empty array changes nothing; sets beyond the limit are refused
// whole with an error. True when something was appended.
bool AppendSceneLightmaps(dynamic_array<LightmapData>& lightmaps, dynamic_array<SceneLightingRange>& ranges, SceneHandle scene,
                          const dynamic_array<LightmapData>& appended);
// Removes the first range of the scene and its lightmap sets, moving later
// ranges down. Returns (first + count, -count), or (-1, 0) when the scene
// has no range or its range was the last.
uint64_t RemoveSceneLightmaps(dynamic_array<LightmapData>& lightmaps, dynamic_array<SceneLightingRange>& ranges, SceneHandle scene);
