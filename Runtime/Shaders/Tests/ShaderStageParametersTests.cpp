/*
 * Writes the parameter values of two shader stages into one shared buffer and checks the per-slot
 * results: program, parameters and a pointer to the stage's values. Growing a dynamic_array can
 * move its storage, so the pointers have to refer to the buffer as it stands once both stages are
 * written.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Shaders/ShaderStageParameters.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Tests/RuntimeShaderTestSupport.h"

using ShaderStageParametersTest = RuntimeShaderTest;

TEST_F(ShaderStageParametersTest, ValuePointersStayValidAfterTheBufferGrew)
{
    GpuProgramParameters vertex;
    vertex.AddVectorParam("_StageA", 0, 1, 0, 4, -1, -1, nullptr);
    vertex.ComputeValueBufferSize();
    GpuProgramParameters fragment;
    // An array of 64 four-float vectors needs 1024 bytes for its values alone, against 16 for the
    // first stage's single vector.
    fragment.AddVectorParam("_StageB", 0, 64, 0, 4, -1, -1, nullptr);
    fragment.ComputeValueBufferSize();
    GpuProgramDummyMetal vertexProgram;
    GpuProgramDummyMetal fragmentProgram;
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemShader);
    sheet->SetVector(FastPropertyName("_StageA"), Vector4f(1, 2, 3, 4), 0);

    ShaderStageProgram stages[kShaderStageSlotCount];
    stages[0] = {&vertexProgram, &vertex};
    stages[4] = {&fragmentProgram, &fragment};
    dynamic_array<uint8_t> buffer;
    // These arrays start uninitialised, so the null checks on the unused slots rely on the call
    // writing those slots as well.
    GpuProgram* programs[kShaderStageSlotCount];
    const GpuProgramParameters* parameters[kShaderStageSlotCount];
    const uint8_t* values[kShaderStageSlotCount];
    WriteShaderStageParameters(buffer, programs, parameters, values, stages, sheet, nullptr);

    for (int slot : {1, 2, 3, 5})
    {
        EXPECT_EQ(programs[slot], nullptr) << slot;
        EXPECT_EQ(parameters[slot], nullptr) << slot;
        EXPECT_EQ(values[slot], nullptr) << slot;
    }
    EXPECT_EQ(programs[0], &vertexProgram);
    EXPECT_EQ(parameters[4], &fragment);
    ASSERT_NE(values[0], nullptr);
    EXPECT_EQ(values[0], buffer.data());
    EXPECT_GT(values[4], values[0]);
    EXPECT_LT(values[4], buffer.data() + buffer.size());
    // The first stage's values, read through its pointer after the second
    // stage grew the buffer: a header word, then 1, 2, 3, 4.
    float first[4];
    std::memcpy(first, values[0] + 4, sizeof(first));
    EXPECT_EQ(std::vector<float>(first, first + 4), (std::vector<float>{1, 2, 3, 4}));
    sheet->Release();
}
