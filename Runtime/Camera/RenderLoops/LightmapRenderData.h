#pragma once

#include <cstdint>

#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

struct LightingData;

// The textures of one lightmap index: colour, directional and shadow-mask
// texture ids (0 none).
struct LightmapTextureEntry
{
    int32_t colorTexture = 0;
    int32_t directionalTexture = 0;
    int32_t shadowMaskTexture = 0;
};

// The scene's lightmap settings as the render loops read them: the lightmap
// settings manager of the active scene (Runtime/GI) fills this record from
// its shared scene data whenever its tables, modes or GI settings change, and
// installs it; without it the loops see the null default: no lightmaps, no
// lighting data, identity decode values, both modes 0 and a real-time GI
// weight of 1.
//
// Threads: filled on the main thread between frames; read by the render
// loops while they run.
struct LightmapRenderData
{
    LightmapRenderData();
    virtual ~LightmapRenderData() = default;

    dynamic_array<LightmapTextureEntry> staticLightmaps;
    dynamic_array<LightmapTextureEntry> dynamicLightmaps;
    // The two lightmap modes: mode1 the settings' legacy mode value (2 keeps
    // combined directional lightmaps off), mode2 "m_LightmapsMode" (1
    // directional).
    int32_t mode1 = 0;
    int32_t mode2 = 0;
    // "velto_Lightmap_HDR" and "velto_DynamicLightmap_HDR".
    Vector4f lightmapDecodeValues;
    Vector4f dynamicLightmapDecodeValues;
    // The scene data's real-time GI weight of the probes.
    float realtimeGIWeight = 1.0f;

    // The lighting data of the scene (GetLightingData), or null.
    const LightingData* GetLightingDataAsset() const;
    // Lighting data with probes, and with baked coefficients as well.
    bool HasLightingData() const;
    bool HasLightingDataCoefficients() const;
};

// The settings the global illumination module installed, or the defaults;
// the settings outlive their installation.
VELTO_SEAM(LightmapRenderData, GetLightmapRenderData, "VeltoGI")
