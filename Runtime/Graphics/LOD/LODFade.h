#pragma once

#include <cstdint>

// The fade of a renderer of a LOD group from the group's mask of visible
// levels (low 8 bits) and the group's fade:
// - one level visible: min(-fade, 0) (a fade towards culled, as a negative);
// - the renderer in every visible level, or more than two levels: 0;
// - cross-fading two levels: the fade clamped away from 0, 0.5 and 1 (to
//   [0.001, 0.499] at or below 0.5, else [0.501, 0.999]), taken as 1 - fade
//   by the coarser level's renderers and as it is by the finer level's.
float CalculateLODFade(uint8_t rendererMask, uint8_t groupMask, float fade);
