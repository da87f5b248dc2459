#pragma once

#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The font kind "font": a dynamic font made into the built-in resources from
// an installed font file, found through fontconfig at make time by its
// family. The entry "Arial.ttf" makes the built-in quartet: its material
// (10100, shader "Font.shader" with "_MainTex" the font's texture), the font
// (10102) and its Alpha8 texture (10103); the shader itself (10101) is the
// built-in shader entry "Font.shader". Parameters (JSON members, all but
// "family" optional):
//   "family": the family name fontconfig looks up ("DejaVu Sans");
//   "fontSize": pixels (16);
//   "fallbackFonts": ["name", ...] of fonts made before this entry;
//   "renderingMode": 0 to 3 (0);
//   "padding": texels around each glyph (1);
//   "spacing": texels between glyphs (0).
// Only the file's bytes are stored, never its path.
inline constexpr const char* kFontAssetKind = "font";

void RegisterFontAssetKind();
// Adds the default description's built-in font "Arial.ttf": DejaVu Sans,
// size 16.
void AddDefaultFontAssets(DataFolderDescription& description);
