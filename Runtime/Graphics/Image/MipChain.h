#pragma once

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// Rewrites every level below level 0 of a block of packed levels (level i + 1
// right after level i, each width x height x depth pixels without row
// padding) from level 0: 2D levels with the bilinear blit, 3D levels also
// averaging pairs of slices. The caller gives a block large enough for the
// full chain and refuses block-compressed formats before calling.
void BuildMipChain(void* pixels, int width, int height, int depth, TextureFormat format);
