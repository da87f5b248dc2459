#pragma once

#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

class GpuProgram;
class GpuProgramParameters;
class ShaderPropertySheet;

constexpr int kShaderStageSlotCount = 6;

// One stage of a pass: its program and the parameters it reads (both null
// for an unused stage).
struct ShaderStageProgram
{
    GpuProgram* program = nullptr;
    const GpuProgramParameters* parameters = nullptr;
};

// Packs the parameter values of up to six stages into one buffer, stage by
// stage. The value pointers are handed out only once every stage is written:
// the buffer may have moved while later stages were appended. Unused slots
// get nulls.
void WriteShaderStageParameters(dynamic_array<uint8_t>& buffer, GpuProgram* outPrograms[kShaderStageSlotCount],
                                const GpuProgramParameters* outParameters[kShaderStageSlotCount],
                                const uint8_t* outValues[kShaderStageSlotCount], const ShaderStageProgram stages[kShaderStageSlotCount],
                                const ShaderPropertySheet* properties, const ShaderPropertySheet* globalProperties);
