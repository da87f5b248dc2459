#pragma once

#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The sprite kinds. Each entry is a rectangle of a texture made before it
// (an entry of a texture kind, TextureKind.h, made readable): the sprite is
// made with the engine's Sprite::Initialize, its mesh and outlines traced
// from the texture's pixels now, and written by the sprite's own transfer
// into the file of its texture.
//   "BuiltinSprite": a built-in resource sprite named by its table name
//     ("VeltoSplash-cube.png"), over a built-in texture, made into
//     "velto default resources" at its table id;
//   "sprite": a sprite of a scene's shared assets, over a texture of the
//     same scene (or a built-in one).
// Parameters, with their defaults: "texture" (required: the texture entry's
// name), "rect" [x, y, width, height] in pixels (the whole texture; inside
// it, width and height above 0), "pivot" [x, y] as fractions of the rect
// ([0.5, 0.5]), "pixelsPerUnit" (100, above 0), "border" [left, bottom,
// right, top] in pixels ([0, 0, 0, 0]), "meshType" (1: a tight mesh traced
// from the alpha, 0: the full rectangle), "extrude" (0, pixels the tight
// mesh grows by), "atlasTags" ([] : the atlases that may pack it) and
// "fallbackPhysicsShape" (false: true traces a physics outline from the
// alpha).
inline constexpr const char* kSpriteAssetKind = "sprite";
inline constexpr const char* kBuiltinSpriteAssetKind = "BuiltinSprite";

void RegisterSpriteAssetKinds();
// Adds the default description's sprites: the built-in "VeltoSplash-cube.png"
// over the built-in texture of that name, with every default.
void AddDefaultSpriteAssets(DataFolderDescription& description);
