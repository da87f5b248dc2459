#pragma once

#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

class Texture;

// The texture kinds. Each entry describes a 2D texture whose pixels a named
// generator draws; the engine's Texture2D holds them and writes itself.
//   "BuiltinTexture2D": a built-in resource texture named by its table name
//     ("VeltoSplash-cube.png"), made into "velto default resources" at its
//     table id;
//   "Texture2D": a texture of a scene's shared assets.
// Parameters, with their defaults: "generator" (required), "width" 64 and
// "height" 64 (1 to 16384), "format" "RGBA32" (the only one), "readable"
// true (the player keeps the pixels on the CPU after upload, and sprites can
// be made over it), "streamed" false (true: the pixels go to the resource
// file beside the texture's file, "<file>.resS", and the player streams
// them in off the main thread; refused for a readable texture and for a
// built-in resource, whose pixels the player always reads), and "color"
// [1, 1, 1, 1] for the generators that take one. Generators (rows bottom up, as the texture stores them):
//   "solid": every pixel "color";
//   "disc": "color" inside the largest disc centred on the texture,
//     transparent black outside;
//   "cross": "color" on the texture's two diagonals (each an eighth of the
//     texture wide, a tenth short of its edges), transparent black elsewhere;
//   "splashCube": the engine's logo, a cube seen corner on (three shaded
//     faces) on transparent black.
//   "Cubemap": a cube texture of a scene's shared assets with mips, each of
//     its six faces drawn by the generator at "width" x "width" (a given
//     "height" must equal it); never streamed.
inline constexpr const char* kTextureAssetKind = "Texture2D";
inline constexpr const char* kCubemapAssetKind = "Cubemap";
inline constexpr const char* kBuiltinTextureAssetKind = "BuiltinTexture2D";

void RegisterTextureAssetKinds();
// Adds the default description's textures: the built-in
// "VeltoSplash-cube.png" ("splashCube", 64 x 64, readable).
void AddDefaultTextureAssets(DataFolderDescription& description);

// A texture that this making has made so far (not one loaded from a file),
// by name; null when none is.
Texture* FindMadeTexture(const char* name);
