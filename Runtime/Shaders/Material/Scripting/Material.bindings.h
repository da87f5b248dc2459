#pragma once

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Material. Properties are named by their
// ids (Shader.PropertyToID). Every receiver is strict: a null reference or a
// destroyed material raises System.NullReferenceException before any effect.

class Material;

// A new material for the shader bound to the managed object; a null or
// destroyed shader raises System.ArgumentNullException for "shader".
void Material_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader);
// A copy of the source bound to the managed object; a null or destroyed
// source raises System.ArgumentNullException for "source".
void Material_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source);
// Logs that materials are no longer made from text and binds a new material
// of the error shader.
void Material_CreateWithString(ScriptingObjectPtr self);
// The material's shader (the error shader when it has none), or null.
ScriptingObjectRef Material_get_shader(ScriptingObjectPtr self);
bool Material_HasProperty(ScriptingObjectPtr self, int32_t nameID);
void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword);
void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword);
// A pass outside the material's logs "Trying to access pass %d, but material
// '%s' subshader (0) has only %d valid passes." and answers false; a pass the
// current quality level turns off (one for soft vegetation only while the
// level's soft vegetation is off) answers false silently. Otherwise the pass of subshader 0
// is applied in the global pass context and the shader and the returned
// channel mask are stored for immediate-mode drawing
// (ScriptingSetPassRecord); true unless the application failed.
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
