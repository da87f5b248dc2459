#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.ComputeShader (listed in InternalCalls.txt).

// The kernel's index; a missing kernel raises System.ArgumentException
// "Kernel '%s' not found." after the engine's error.
int32_t ComputeShader_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name);
