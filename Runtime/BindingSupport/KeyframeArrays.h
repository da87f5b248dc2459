#pragma once

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// Managed VeltoEngine.Keyframe arrays and the engine's key arrays have one
// element layout (seven 4-byte fields, 28 bytes), so both ways are one copy.

// Replaces `keys` with a copy of the managed array; null gives no keys.
void ManagedKeyframesToEngine(ScriptingArrayPtr managedKeys, dynamic_array<Keyframe>& keys);
// A new managed VeltoEngine.Keyframe array with the keys. Raises
// System.ArgumentException "Cannot unmarshal. No scripting class type for
// element!" while the managed class is missing.
ScriptingArrayRef EngineKeyframesToManaged(const dynamic_array<Keyframe>& keys);
