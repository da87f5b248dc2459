#pragma once

#include <utility>
#include <vector>

#include "Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistries.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// The shader benchmarks' set-up: the name registries, the object model and a
// null device with the GPU program services and the global pass context.
inline NullGfxDevice* CreateNullDeviceForShaderBenchmarks()
{
    InitShaderNameRegistries();
    InitializeShaderPropertyNames();
    EnsureObjectModelForBenchmarks();
    NullGfxDevice* device = CreateNullGfxDevice();
    SetGfxDevice(device);
    InstallGpuProgramDeviceServices();
    CreateGlobalShaderPassContext();
    return device;
}

// A built shader of one pass whose vertex and fragment stages use the
// variant (type 9 makes no GPU program on the null device).
inline Shader* CreateOnePassBenchmarkShader(const char* name, const SerializedSubProgram& variant, std::vector<SerializedProperty> properties = {})
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_State.m_Name = "P";
    for (int32_t stage : {kShaderSlotVertex, kShaderSlotFragment})
    {
        pass.m_ProgramMask |= 1u << stage;
        pass.m_Programs[stage].m_SubPrograms = {variant};
    }
    SerializedSubShader subShader;
    subShader.m_Passes = {pass};
    Shader* shader = CreateObjectFromCode<Shader>();
    SerializedShader& parsed = *shader->GetParsedForm();
    parsed.m_Name = name;
    parsed.m_SubShaders = {subShader};
    parsed.m_Props = std::move(properties);
    shader->SetBaked(true);
    shader->EnsureBuilt();
    return shader;
}
