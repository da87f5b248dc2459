#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/Seam.h"

// The internal calls of VeltoEngine.Shader and VeltoEngine.ComputeShader.

// The compute shaders' kernel look-up, installed by the compute-shader
// module: the kernel's index, or -1 after logging "Kernel '%s' not found" on
// the shader. None: every kernel is missing, logged the same way.
using ComputeShaderKernelFinder = int32_t (*)(Object& computeShader, int32_t nameID, const char* name);

struct ComputeShaderKernelServices
{
    ComputeShaderKernelFinder findKernel = nullptr;
};
VELTO_SEAM(ComputeShaderKernelServices, GetComputeShaderKernelServices, "VeltoComputeShader")

// The shader of that name or, once, of the legacy table's current name;
// null without a message when none has it.
ScriptingObjectRef Shader_Find(ScriptingStringPtr name);
// -1 for null; otherwise the name's property id, registered on first use.
int32_t Shader_PropertyToID(ScriptingStringPtr name);
// The kernel's index; a missing kernel raises System.ArgumentException
// "Kernel '%s' not found." after the engine's error.
int32_t ComputeShader_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name);
