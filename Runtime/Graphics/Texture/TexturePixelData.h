#pragma once

#include "Runtime/Graphics/Texture/SharedTextureData.h"

// The shared pixel store that texture loaders, GI and the render thread pass
// around is the same record the 2D textures keep their CPU pixels in: one
// type, so that a texture's pixels can be handed on without a copy.
using TexturePixelData = SharedTextureData;

// One image of the source into the destination view (see
// SharedTextureData::ExtractImage): crunched data is unpacked first
// ("Decrunching failed." when it cannot be), block formats decoded; with
// fitToDestination the level that best fits the view is taken.
inline bool ExtractTextureMip(const TexturePixelData& source, const ImageView& destination, int blitMode, bool fitToDestination,
                              int imageIndex)
{
    return source.ExtractImage(destination, blitMode, fitToDestination, imageIndex);
}
