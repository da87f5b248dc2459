#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.Shader (listed in InternalCalls.txt).

// The shader of that name or, once, of the legacy table's current name;
// null without a message when none has it.
ScriptingObjectRef Shader_Find(ScriptingStringPtr name);
// -1 for null; otherwise the name's property id, registered on first use.
int32_t Shader_PropertyToID(ScriptingStringPtr name);
