#pragma once

#include <cstdint>

class Object;

// The kernel's index in a compute shader, or -1 after the shader's error
// "Kernel '%s' not found" (also for an object that is no compute shader).
int32_t FindComputeShaderKernel(Object& computeShader, int32_t nameID, const char* name);
