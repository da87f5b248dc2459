#pragma once

#include <cstdint>

#include "Runtime/Math/Vector4.h"

// The decode vector shaders apply to HDR data stored in 8-bit textures, from
// the texture's lightmap format value ("usage") and whether the active colour
// space is linear while the texture is stored as sRGB: x the multiplier, y the
// exponent of the stored alpha, z an offset, w 1 when the encoding uses alpha.
// Double-LDR (1, 7): (2, 1, 0, 0), linear (2^2.2, 1, 0, 0); RGBM (2, 5, 9):
// (5, 1, 0, 1), linear (5^2.2, 2.2, 0, 1); 4: (2, 1, -1, 0); every other value
// (1, 1, 0, 0).
Vector4f GetTextureDecodeValues(int32_t usage, bool linear);
