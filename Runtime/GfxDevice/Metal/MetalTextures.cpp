/*
 * Works out how many mip levels a Metal texture gets once the levels too small for its stored
 * format are left out.
 */
#include "Runtime/GfxDevice/Metal/MetalTextures.h"

#include <algorithm>

#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"

int MetalTextureLevelCount(TextureFormat storedFormat, int dimension, int requested, int width, int height, int depth)
{
    int smallest = GetTextureFormatMinSize(storedFormat);
    const bool pvrtc4 = storedFormat == kTexFormatPVRTC_RGB4 || storedFormat == kTexFormatPVRTC_RGBA4;
    if (pvrtc4 && (dimension == 4 || dimension == 6))
        smallest = 16;
    int dropped = 0;
    // A smallest size of 4 drops 2 levels, so 10 requested become 8; 16 drops 4, and 1 drops none.
    while ((2 << dropped) <= smallest)
        ++dropped;
    const int levels = requested > dropped ? requested - dropped : 1;
    return std::min(levels, std::max(1, CalculateMipMapCount(width, height, depth)));
}
