#pragma once

#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The variant collection kind "ShaderVariantCollection": a shader variant
// collection named by the entry, made into the start-up assets
// ("globalgamemanagers.assets") beside the shaders it lists. Parameters:
//   "shaders" (required): [{"shader": name of a shader made before this entry,
//     "variants": [{"passType": LightMode index 0 to 14, "keywords": "A B"
//     (optional, names joined by blanks)}, ...]}, ...];
//   "preload": true lists the collection among the graphics settings'
//     preloaded collections, which the player warms up before the first
//     scene (false, the default: not listed).
// Other members are refused.
inline constexpr const char* kShaderVariantCollectionKind = "ShaderVariantCollection";

void RegisterShaderVariantCollectionKind();
