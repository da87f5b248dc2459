/*
 * Appends each used stage's values to the caller's buffer in slot order, noting the byte offset
 * where each block starts, then turns the offsets into pointers in a second pass. Those pointers
 * hold only until the buffer next grows.
 */
#include "Runtime/Shaders/ShaderStageParameters.h"

#include <cstddef>

#include "Runtime/Shaders/GpuProgramParameters.h"

void WriteShaderStageParameters(dynamic_array<uint8_t>& buffer, GpuProgram* outPrograms[kShaderStageSlotCount],
                                const GpuProgramParameters* outParameters[kShaderStageSlotCount],
                                const uint8_t* outValues[kShaderStageSlotCount], const ShaderStageProgram stages[kShaderStageSlotCount],
                                const ShaderPropertySheet* properties, const ShaderPropertySheet* globalProperties)
{
    size_t offsets[kShaderStageSlotCount] = {};
    for (int slot = 0; slot < kShaderStageSlotCount; ++slot)
    {
        outPrograms[slot] = nullptr;
        outParameters[slot] = nullptr;
        outValues[slot] = nullptr;
        // A slot missing either half keeps its nulls, so outPrograms also marks the used slots for
        // the second loop.
        if (stages[slot].program == nullptr || stages[slot].parameters == nullptr)
            continue;
        // Counted from the buffer's start: with 64 bytes already present, the first used stage
        // gets offset 64.
        offsets[slot] = buffer.size();
        stages[slot].parameters->WriteValues(properties, globalProperties, buffer, 0, nullptr, nullptr);
        outPrograms[slot] = stages[slot].program;
        outParameters[slot] = stages[slot].parameters;
    }
    for (int slot = 0; slot < kShaderStageSlotCount; ++slot)
        if (outPrograms[slot] != nullptr)
            outValues[slot] = buffer.data() + offsets[slot];
}
