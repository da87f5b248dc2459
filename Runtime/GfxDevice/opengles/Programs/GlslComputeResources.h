#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

struct ComputeShaderKernel;
struct ComputeShaderConstantBuffers;
struct ComputeShaderUniforms;
class GpuProgramParameters;

// Fills a compute kernel's lists from its linked program's reflection (the
// program is made current): loose uniforms, constant buffers (appended to the
// shared list when new, with their members) and their bindings, textures,
// storage buffers with their counters, images, and the thread group size.
// In update-only mode the existing texture, buffer and image entries get the
// new bindings (counter fields -1) and buffers the program no longer has are
// removed.
void ResolveGlslComputeResources(GLApi& api, GLuint program, ComputeShaderKernel* kernel, ComputeShaderConstantBuffers* constantBuffers,
                                 ComputeShaderUniforms* uniforms, bool updateOnly);
// The counter (binding point low, byte offset high) of each buffer parameter,
// up to capacity; the number of buffer parameters.
int GlslProgramBufferCounters(GpuProgramParameters* parameters, uint64_t* counters, int capacity);
