#pragma once

#include <cstdint>

// The static internal call of VeltoEngine.QualitySettings the quality levels'
// module binds: the colour space scripts read is the loaded player settings'.

// The loaded player settings' colour space (0 gamma, 1 linear); -1 while no
// player settings are loaded.
int32_t QualitySettings_get_activeColorSpace();
