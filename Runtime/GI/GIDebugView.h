#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"

class AABB;
class Object;
class Texture;

// The GI debug view: a GI texture (a kind of BuildSystemTexture) shown on
// screen in a frame, with the UV layout of a selected mesh renderer drawn
// over it, and the bounds of GI systems as wire boxes. The materials come
// from "Unlit/Color", "Hidden/GIDebug/TextureUV" and
// "Hidden/GIDebug/UV1sAsPositions", made once; without a shader the draw
// does nothing.
// Threads: main thread only, while a camera renders.

// Whether a texture kind reads the lightmap (first) UV set: the baked kinds.
bool IsGIDebugKindStatic(int32_t kind);
// How "Hidden/GIDebug/TextureUV" decodes a kind: "_Decode_HDR" and
// "_ConvertToLinearSpace" (1 or 0).
struct GIDebugTextureDecode
{
    Vector4f decodeHDR{-1.0f, 1.0f, 0.0f, 0.0f};
    float convertToLinearSpace = 0.0f;
};
GIDebugTextureDecode GetGIDebugTextureDecode(int32_t kind);
// The texture's size, fitted with its aspect kept into the screen less a
// 10-pixel margin times the scale when the scale is positive.
void FitGIDebugTexture(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight, float scale,
                       int32_t& width, int32_t& height);

// Draws the texture in its frame at the screen's lower left corner and, with
// a mesh renderer and a positive scale, the renderer's UVs over it.
void DrawGIDebugTexture(Texture* texture, int32_t kind, Object* renderer, float scale);
// Draws the box, enlarged by 1% of its extents, as lines in the outline
// colour.
void DrawGIDebugBounds(const AABB& bounds);
// The system visualisation's draw: the renderer's world bounds, then the
// texture with the renderer at the scale of the colour's first component.
void DrawGIDebugTextureOverRenderer(Object& renderer, Texture& texture, int32_t kind, float scale);
