#pragma once

#include "Tools/BundleMaker/DataFolderDescription.h"
#include "Tools/BundleMaker/KindRegistry/AssetKinds.h"

// The material kind "Material": a material named by the entry, made into the
// start-up assets ("globalgamemanagers.assets") beside the shaders it names.
// Parameters (JSON members, all but "shader" optional):
//   "shader": the name of a shader made before this entry ("Unlit/Color");
//   "floats": {"_Name": number, ...};
//   "colors": {"_Name": [r, g, b, a], ...} (colours and vectors alike);
//   "textures": {"_Name": {"texture": name, "scale": [x, y], "offset": [x, y]}, ...}
//     (each member optional; "texture" names a texture made before this entry);
//   "keywords": ["NAME", ...];
//   "renderQueue": integer (-1, the default, uses the shader's queue);
//   "instancing": true draws the material's renderers instanced where the
//     shader's pass has an instanced variant (false, the default: never).
// They become the material's saved form; the player adds the shader's other
// properties when it loads the material.
inline constexpr const char* kMaterialAssetKind = "Material";

void RegisterMaterialAssetKind();
// Adds the default description's materials: "Unlit Color Material" (shader
// "Unlit/Color") and "Standard Material" (shader "Standard").
void AddDefaultMaterialAssets(DataFolderDescription& description);
