#pragma once

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// The levels a Metal texture gets for an upload of `requested` levels in the
// stored format: the levels below the format's smallest size are dropped
// (PVRTC 4 bpp cubes and cube arrays drop as for 16), at least 1 is kept,
// and never more than the full chain. Dimensions: 2 2D, 3 3D, 4 cube, 5 2D
// array, 6 cube array.
int MetalTextureLevelCount(TextureFormat storedFormat, int dimension, int requested, int width, int height, int depth);
