#pragma once

#include <cstdint>

// What the light's last bake left for it ("m_BakingOutput"), as the cull
// results keep it per visible light and the lightmap bindings read it.
struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    // -1 none, else 0-3.
    int32_t occlusionMaskChannel = -1;
    // 1 mixed, 2 baked, 4 real-time.
    int32_t lightmapBakeType = 4;
    // 1 subtractive, 2 shadow mask.
    int32_t mixedLightingMode = 0;
    uint8_t isBaked = 0;
};
