#pragma once

#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The text kind "TextAsset": one TextAsset named as the entry, holding the
// "text" member's characters as UTF-8, made into "resources.assets" and
// listed by the resource manager under the entry's resource path (its name
// when it gives none), for scripts to load: the frame editor's text table
// ("Texts/FrameEditorTexts") and the project file panel's built-in sample
// projects. Parameters: "text" (required, a string; may be empty). Other
// members are refused.
inline constexpr const char* kTextAssetKind = "TextAsset";

void RegisterTextAssetKind();
