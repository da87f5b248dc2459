#pragma once

#include "Tools/BundleMaker/AssetKinds.h"

// The shader kinds. "Shader": a shader of the tool's built-in descriptions
// (ShaderDescription.h) named by the entry, made into the start-up assets
// ("globalgamemanagers.assets") and listed under its name in the shader map
// (ScriptMapper) of "globalgamemanagers", so that it is found by name from
// start-up on. "BuiltinShader": a built-in resource shader named by its
// resource name ("Internal-ErrorShader.shader"), made into "velto default
// resources" at its table id. Each carries the compiled programs of
// platforms 9 and 5.
inline constexpr const char* kShaderAssetKind = "Shader";
inline constexpr const char* kBuiltinShaderAssetKind = "BuiltinShader";

void RegisterShaderAssetKinds();
// Adds an entry for every built-in shader, in their order.
void AddBuiltinShaderAssets(DataFolderDescription& description);
