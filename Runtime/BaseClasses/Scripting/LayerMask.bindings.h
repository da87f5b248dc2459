#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal call of VeltoEngine.LayerMask: the layer registered under
// exactly that name in the tag manager; -1 when none has it, for a null name
// and while there is no tag manager.
int32_t LayerMask_NameToLayer(ScriptingStringPtr name);
