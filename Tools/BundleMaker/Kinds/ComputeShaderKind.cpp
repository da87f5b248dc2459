/*
 * Turns a JSON list of named GLSL kernels into one ComputeShader asset. The registered builder
 * reads the entry, creates the shader with a single variant, and appends one kernel to that
 * variant for each array element, in the order given. The first bad element ends the build with a
 * message in error.
 */
#include "Tools/BundleMaker/Kinds/ComputeShaderKind.h"

#include <rapidjson/document.h>

#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

namespace
{
bool BuildComputeShader(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t localID = 0;
    rapidjson::Document parameters;
    if (!ReadAssetEntry(entry, nullptr, "compute shader", localID, parameters, error))
        return false;
    // With a member count of exactly one, finding "kernels" also proves that nothing else was
    // passed. The tests run left to right, so the type is known before Empty() is asked.
    if (parameters.MemberCount() != 1 || !parameters.HasMember("kernels") || !parameters["kernels"].IsArray() ||
        parameters["kernels"].Empty())
    {
        error = "a compute shader takes \"kernels\" alone: [{\"name\": ..., \"code\": ...}, ...]";
        return false;
    }
    ComputeShader* shader = CreateObjectFromCode<ComputeShader>();
    shader->SetName(entry.name.c_str());
    // Listed before the kernels are read, so after a failure below the shader is still in made.
    made.push_back({shader, 0, nullptr});
    // One variant for level 3.1: later levels of the group take it.
    ComputeShaderVariant& variant = shader->GetVariants().emplace_back();
    variant.targetRenderer = kGfxRendererOpenGLES3x;
    variant.targetLevel = kGLContextLevelES31;
    for (const rapidjson::Value& element : parameters["kernels"].GetArray())
    {
        if (!element.IsObject() || element.MemberCount() != 2 || !element.HasMember("name") || !element["name"].IsString() ||
            !element.HasMember("code") || !element["code"].IsString() || element["name"].GetStringLength() == 0)
        {
            error = "a kernel is {\"name\": a name, \"code\": its GLSL text}";
            return false;
        }
        ComputeShaderKernel& kernel = variant.kernels.emplace_back();
        kernel.name = FastPropertyName(element["name"].GetString()).index;
        // The JSON length leaves out the terminator, hence the added one: a text of 5 characters
        // is stored as 6 bytes.
        const rapidjson::Value& code = element["code"];
        const uint8_t* text = reinterpret_cast<const uint8_t*>(code.GetString());
        // With its terminator, as the device's compiler reads it.
        kernel.code.assign(text, text + code.GetStringLength() + 1);
    }
    return true;
}
} // namespace

void RegisterComputeShaderKind()
{
    RegisterAssetKind({kComputeShaderKind, AssetTarget::kGlobalAssets, &BuildComputeShader});
}
