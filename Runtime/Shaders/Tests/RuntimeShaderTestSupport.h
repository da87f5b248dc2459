#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/GpuProgram.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tests/GpuProgramStateSnapshot.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

// Builds `shader` from its parsed form, named as the form, with its
// dependencies; marked baked unless told.
inline Shader* BuildShaderFromParsedForm(Shader* shader, const SerializedShader& parsed, const std::vector<Shader*>& dependencies = {},
                                         bool baked = true)
{
    *shader->GetParsedForm() = parsed;
    shader->SetName(parsed.m_Name.c_str());
    shader->SetBaked(baked);
    for (Shader* dependency : dependencies)
        shader->GetDependencies().push_back(PPtr<Shader>(dependency));
    shader->EnsureBuilt();
    return shader;
}

// Shaders built by the real runtime shader over a recording device whose
// renderer a test chooses (the null device's by default); the graphics caps
// and the program factories are restored afterwards.
class RuntimeShaderTest : public ShaderAssetTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    void SetUp() override
    {
        ShaderAssetTest::SetUp();
        m_ShaderAssetServicesSeam.Install(nullptr);
        m_SavedPrograms.Take();
        device.SetRenderer(kGfxRendererNull);
        SetGfxDevice(&device);
        SetBackendGfxDevice(&device);
        InstallGpuProgramDeviceServices();
    }
    void TearDown() override
    {
        for (Object* object : created)
            Object::DeleteInstance(object);
        created.clear();
        Shader::ProcessPendingUnsupported();
        Shader::CleanupClass();
        SetGfxDevice(nullptr);
        m_SavedPrograms.Restore();
        SetCurrentRenderPipelineName("");
        Shader::SetGlobalMaximumLOD(2147483647);
        ShaderAssetTest::TearDown();
    }

    // The renderer of the device and the OpenGL ES program types it lists.
    void UseRenderer(GfxDeviceRenderer renderer, std::initializer_list<int32_t> glesTypes = {})
    {
        device.SetRenderer(renderer);
        GLCapsSection& gles = GetGraphicsCaps().gles;
        gles.shaderProgramKindCount = 0;
        for (int32_t type : glesTypes)
            gles.shaderProgramKinds[gles.shaderProgramKindCount++] = type;
    }

    // A shader built from its parsed form, named as the form.
    Shader* BuildShader(const SerializedShader& parsed, std::vector<Shader*> dependencies = {}, bool baked = true)
    {
        return BuildShaderFromParsedForm(NewShader(), parsed, dependencies, baked);
    }

    RecordingGfxDevice device;

private:
    GpuProgramStateSnapshot m_SavedPrograms;
};

// A variant of the program type with the keywords (names registered when new).
inline SerializedSubProgram MakeVariant(int32_t type, std::initializer_list<const char*> keywords = {}, const char* code = "")
{
    SerializedSubProgram record;
    record.m_GpuProgramType = type;
    for (const char* keyword : keywords)
        record.m_KeywordSet.Enable(ShaderKeyword::Create(keyword, kShaderKeywordTypeUser));
    record.m_ProgramCode.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + std::strlen(code));
    return record;
}

inline void SetPassTag(SerializedPass& pass, const char* tag, const char* value)
{
    pass.m_State.m_Tags.tags[GetShaderTagID(tag)] = GetShaderTagID(value);
}

// A normal pass with the stages' variants (type 9 is usable on the null
// device and makes no GPU program); a null LightMode leaves the tag out.
inline SerializedPass MakePass(const char* name, const char* lightMode, bool vertex = true, bool fragment = true,
                               std::vector<SerializedSubProgram> variants = {MakeVariant(9)})
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassNormal;
    pass.m_State.m_Name = name;
    if (lightMode != nullptr)
        SetPassTag(pass, "LIGHTMODE", lightMode);
    const int32_t stages[2] = {vertex ? kShaderSlotVertex : 0, fragment ? kShaderSlotFragment : 0};
    for (int32_t stage : stages)
    {
        if (stage == 0)
            continue;
        pass.m_ProgramMask |= 1u << stage;
        pass.m_Programs[stage].m_SubPrograms = variants;
    }
    return pass;
}

inline SerializedPass MakeGrabPass(const char* name)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassGrab;
    pass.m_Name = name;
    return pass;
}

inline SerializedPass MakeUsePass(const char* useName)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassUse;
    pass.m_UseName = useName;
    return pass;
}

inline SerializedSubShader MakeSubShader(std::vector<SerializedPass> passes, int32_t lod = 0)
{
    SerializedSubShader subShader;
    subShader.m_Passes = std::move(passes);
    subShader.m_LOD = lod;
    return subShader;
}

inline SerializedShader MakeParsedShader(const char* name, std::vector<SerializedSubShader> subShaders, const char* fallback = "")
{
    SerializedShader parsed;
    parsed.m_Name = name;
    parsed.m_SubShaders = std::move(subShaders);
    parsed.m_FallbackName = fallback;
    return parsed;
}

// Pass names of a subshader, in order.
inline std::vector<std::string> PassNames(const Prismal::SubShader& subShader)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
        names.emplace_back(std::string_view(subShader.GetPass(i).GetName()));
    return names;
}
