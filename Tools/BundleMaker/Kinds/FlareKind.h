#pragma once

#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The lens-flare kind "Flare": one Flare named as the entry, in the scene's
// shared assets, for a light's "m_Flare" ({"asset": name}). Parameters:
// "texture" (required: the name of a texture made before it, holding the
// images), "textureLayout" (an integer, default 0: 0 and 1 the two fixed
// layouts of a large image and smaller ones, n >= 2 a grid of n - 1 x n - 1
// cells), "useFog" (default true) and "elements" (required, an array; each
// an object of "image" (integer, default 0), "position" (0 on the light, 1
// on the screen centre), "size", "color" (four numbers), "useLightColor",
// "rotate", "zoom" and "fade" (booleans); unnamed members keep their
// defaults: position 0, size 10, white, light colour, no rotation, zoom and
// fade). Other members are refused.
inline constexpr const char* kFlareAssetKind = "Flare";

void RegisterFlareAssetKind();
