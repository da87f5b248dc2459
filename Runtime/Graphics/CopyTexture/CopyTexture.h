#pragma once

#include <cstdint>

#include "Runtime/Graphics/TextureFormat/FormatTypes.h"

class RenderTexture;
class Texture;

// Texel copies between existing textures and format conversion through a
// draw. Copies go to the device and, when both sides keep readable pixels,
// between those too, so the two stay in step. Every refusal is logged
// (errors, the two compressed-format messages as warnings) and answers false
// or null, and no device copy follows a refusal.
//
// Threads: main thread (the device, the shared pass context and the
// render buffer pool are not locked).

// The texture format of a texture that has one (2D textures and cubemaps);
// -1 for null and every other kind (render textures).
int GetTextureFormatOfTexture(const Texture* texture);

// The readable pixels of one element, and their format; a null pointer and
// -1 when the texture keeps none there. A shared pixel record is made the
// texture's own first.
struct ReadableTextureData
{
    uint8_t* data = nullptr;
    int format = -1;
    // Bytes from data to the end of the element.
    uint64_t size = 0;
};
ReadableTextureData GetReadableTextureData(Texture* texture, int element);

// Both textures exist; render textures are created here when needed.
bool CheckCopyTextureTextures(Texture* src, Texture* dst);
// And the mips and elements lie inside both textures and name two
// different places.
bool CheckCopyTextureElement(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip);

// The whole texture: same type, size, element and mip counts, two textures.
bool CopyTexture(Texture* src, Texture* dst);
// One element with all its mips.
bool CopyTextureAllMips(Texture* src, int srcElement, Texture* dst, int dstElement);
// One element and mip level; the levels must be of one size.
bool CopyTextureElement(Texture* src, int srcElement, int srcMip, Texture* dst, int dstElement, int dstMip);
// A rectangle of one element and mip level into (dstX, dstY) of another.
bool CopyTextureRegion(Texture* src, int srcElement, int srcMip, int srcX, int srcY, int srcWidth, int srcHeight, Texture* dst,
                       int dstElement, int dstMip, int dstX, int dstY);

// The source drawn into a temporary of the destination's size and a render
// format matching the destination's texture format ("Hidden/ConvertTexture"
// for cube sources); null after a refusal. The caller releases it.
RenderTexture* ConvertTextureToTemporary(Texture* src, int srcElement, Texture* dst, int dstElement);
// Into a texture that is not a render texture, with its mips; the
// destination's readable pixels are left as they are.
bool ConvertTexture(Texture* src, int srcElement, Texture* dst, int dstElement);
