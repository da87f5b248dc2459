#pragma once

#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.LineRenderer. Every receiver is strict:
// a null reference or a destroyed renderer raises
// System.NullReferenceException.

// The width curve's first key becomes width / the width multiplier.
void LineRenderer_set_startWidth(ScriptingObjectPtr self, float width);
// The last key of a curve of two or more keys becomes width / the width
// multiplier; a curve of one key gets a second at time 1.
void LineRenderer_set_endWidth(ScriptingObjectPtr self, float width);
void LineRenderer_SetPosition_Injected(ScriptingObjectPtr self, int32_t index, const Vector3f* position);
