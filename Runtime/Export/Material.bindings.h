#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Material. Properties are named by their
// ids (Shader.PropertyToID). Every receiver is strict: a null reference or a
// destroyed material raises System.NullReferenceException before any effect.

// A new material for the shader (null: none) bound to the managed object.
void Material_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader);
// A new material copying the source (strict) bound to the managed object.
void Material_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source);
// The material's shader (the error shader when it has none), or null.
ScriptingObjectRef Material_get_shader(ScriptingObjectPtr self);
bool Material_HasProperty(ScriptingObjectPtr self, int32_t nameID);
void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword);
void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword);
// Applies the pass of subshader 0 in the global pass context; false (nothing
// set) when it cannot be drawn.
bool Material_SetPass(ScriptingObjectPtr self, int32_t pass);
void Material_SetFloatImpl(ScriptingObjectPtr self, int32_t nameID, float value);
float Material_GetFloatImpl(ScriptingObjectPtr self, int32_t nameID);
void Material_SetColorImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const ColorRGBAf* value);
void Material_GetColorImpl_Injected(ScriptingObjectPtr self, int32_t nameID, ColorRGBAf* result);
// Null unbinds; an object that is not a texture counts as null.
void Material_SetTextureImpl(ScriptingObjectPtr self, int32_t nameID, ScriptingObjectPtr texture);
ScriptingObjectRef Material_GetTextureImpl(ScriptingObjectPtr self, int32_t nameID);
void Material_SetTextureOffsetImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const Vector2f* offset);
void Material_SetTextureScaleImpl_Injected(ScriptingObjectPtr self, int32_t nameID, const Vector2f* scale);
