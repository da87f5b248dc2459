#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Gradient, whose managed object owns its
// native gradient through m_Ptr. Cleanup and Internal_Equals raise
// System.ArgumentNullException for "_velto_self" when the managed object is
// null or holds no gradient, before anything else.
// The gradient is Runtime/Math/Gradient's.

// A new default gradient (two white colour keys and two alpha keys of 1, at
// times 0 and 65535); returns its address.
intptr_t Gradient_Init();
// Destroys and frees the gradient.
void Gradient_Cleanup(ScriptingObjectPtr self);
// The same gradient: true; other 0: false; else the keys, their counts and
// the mode compared.
bool Gradient_Internal_Equals(ScriptingObjectPtr self, intptr_t other);
