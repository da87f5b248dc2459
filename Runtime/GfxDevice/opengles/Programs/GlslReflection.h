#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Utilities/dynamic_array.h"

// What a GLSL program needs to find the uniforms of a later variant by name:
// the active-uniform index behind each loose value parameter (in the
// parameters' final order), behind each of the six per-draw matrices (-1 when
// unused) and behind each sampler uniform (in texture-unit order).
struct GlslProgramIndexRecord
{
    dynamic_array<int32_t> valueUniforms{kMemGfxDevice};
    int32_t perDrawMatrixUniforms[kGpuPerDrawMatrixCount] = {-1, -1, -1, -1, -1, -1};
    dynamic_array<int32_t> samplerUniforms{kMemGfxDevice};
};

// Fills the parameters from what the driver reports of the linked program,
// which must be current: uniform blocks (bound to binding point = block
// index), loose and block uniforms, structure members of instancing blocks,
// matrices held as vec4 arrays, samplers (given units 0, 1, ... in
// active-uniform order), images, atomic counters and storage blocks. Problems
// are logged with the object id and skip only that uniform. nameIds (optional)
// collects the property ids the program uses; record (optional) is filled for
// later variants.
void ReflectGlslProgram(GLApi& api, GLuint program, GpuProgramParameters& parameters, dynamic_array<int32_t>* nameIds,
                        GlslProgramIndexRecord* record, int32_t objectId);
