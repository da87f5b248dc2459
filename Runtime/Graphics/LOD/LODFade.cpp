/*
 * Turns a group's visible levels and blend into one renderer's own fade, by counting the levels
 * and then telling the finer from the coarser.
 */
#include "Runtime/Graphics/LOD/LODFade.h"

#include <algorithm>
#include <bit>

float CalculateLODFade(uint8_t rendererMask, uint8_t groupMask, float fade)
{
    const int levels = std::popcount(static_cast<unsigned>(groupMask));
    if (levels == 1)
        return std::min(-fade, 0.0f);
    if ((rendererMask & groupMask) == groupMask || levels > 2)
        return 0.0f;
    const float clamped = fade <= 0.5f ? std::clamp(fade, 0.001f, 0.499f) : std::clamp(fade, 0.501f, 0.999f);
    // With group mask 0b011 and fade 0.3, renderer mask 0b010 shifts onto bit 0 and gets 0.7;
    // 0b001 gets 0.3.
    return ((rendererMask >> 1) & groupMask) != 0 ? 1.0f - clamped : clamped;
}
