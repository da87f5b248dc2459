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

// The decode vector scaled by an intensity the user sets in gamma space;
// colorSpace is the active colour space (1 linear). Usage 0: (i, 1, 0, 0),
// i made linear in linear space; double-LDR: x = 2i, made linear when
// linear; RGBM: w = 1 and, when linear, x = linear(i) * 5^2.2 with y = 2.2,
// else x = 5 * i (i made linear in linear space); 4: (2, 1, -1, 0); other
// values (1, 1, 0, 0).
Vector4f GetTextureDecodeValuesWithIntensity(int32_t usage, bool linear, int32_t colorSpace, float intensity);
