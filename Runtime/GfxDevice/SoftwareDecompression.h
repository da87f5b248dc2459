#pragma once

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

// Whether a texture of the format must be decoded on the CPU before upload:
// true when the format is one of the block-compressed formats the software
// decompression knows (IsSoftwareDecompressionFormat) and the device cannot
// sample its graphics format for the colour space (0 linear, 1 sRGB; the
// linear form when the format has no sRGB form), asked without fallback
// search. Formats outside that set always answer false. The back ends then
// print PrintDecompressionWarning once for the texture and decode each level
// with DecodeCompressedImage (Graphics/Image/TextureDecompression.h).
bool NeedsSoftwareDecompression(TextureFormat format, int colorSpace);
