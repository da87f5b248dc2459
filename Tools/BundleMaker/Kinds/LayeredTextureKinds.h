#pragma once

#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The kinds of textures of several elements, each of a scene's shared
// assets, every element one solid colour:
//   "Texture3D": a volume of "width" x "height" x "depth" texels, element z
//     being slice z (a force field's vector field reads its slices' colours
//     as vectors);
//   "Texture2DArray": "layers" layers of "width" x "height";
//   "CubemapArray": "cubes" cubes of six "width" x "width" faces, element
//     6 c + f being face f of cube c.
// Parameters, with their defaults: the sizes (each 1 or more, "depth",
// "layers" and "cubes" 1), "format" "RGBA32" or "RGBAFloat" (default
// "RGBA32"; with "RGBAFloat" the colours are stored as given, negative
// components included), "colors" (an array of [r, g, b, a], one per element;
// default every element [1, 1, 1, 1]) and "readable" true. No mips; a size
// the texture class refuses (its reason logged) is refused.
inline constexpr const char* kTexture3DAssetKind = "Texture3D";
inline constexpr const char* kTexture2DArrayAssetKind = "Texture2DArray";
inline constexpr const char* kCubemapArrayAssetKind = "CubemapArray";

void RegisterLayeredTextureAssetKinds();
