#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.SpriteRenderer. Every receiver is strict:
// a null reference or a destroyed renderer raises
// System.NullReferenceException.

// The sprite's wrapper, or null.
ScriptingObjectRef SpriteRenderer_get_sprite(ScriptingObjectPtr self);
// Null (or a destroyed sprite) leaves the renderer without one.
void SpriteRenderer_set_sprite(ScriptingObjectPtr self, ScriptingObjectPtr sprite);
void SpriteRenderer_set_color_Injected(ScriptingObjectPtr self, const ColorRGBAf* color);
