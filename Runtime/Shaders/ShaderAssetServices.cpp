/*
 * Connects Shader to its runtime shader: the methods forward to Prismal::IntShader and add the
 * range checks that its subshader and pass access is given here. Bad indices are answered with a
 * fixed value such as 0 or null, so Shader can pass on a caller's index unchecked. Built-in
 * shaders are loaded through an installed function pointer.
 */
#include "Runtime/Shaders/ShaderAssetServices.h"

#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ScriptingSetPassRecord.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyIndexTable.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Places that materials have cached were found through the earlier services, so the stamp moves to
// make them look again.
void SeamInstalled(const ShaderAssetServices*)
{
    ShaderPropertyIndexTable::NotePlacesMoved();
}

Prismal::IntShader* ShaderAssetServices::CreateRuntimeShader(SerializedShader& parsedForm, std::vector<PPtr<Shader>>& dependencies, bool isBaked,
                                                             Shader& owner)
{
    return Prismal::IntShader::Create(parsedForm, dependencies, isBaked, &owner);
}
void ShaderAssetServices::DestroyRuntimeShader(Prismal::IntShader* runtimeShader)
{
    Prismal::DeleteIntShader(runtimeShader);
}
void ShaderAssetServices::UpdateSubShaderInfo(Prismal::IntShader& runtimeShader, const Shader& owner)
{
    runtimeShader.UpdateSubShaderInfo(owner.GetName(), owner.GetInstanceID());
}
int32_t ShaderAssetServices::GetSubShaderCount(const Prismal::IntShader& runtimeShader)
{
    return runtimeShader.GetSubShaderCount();
}
int32_t ShaderAssetServices::GetActiveSubShaderIndex(const Prismal::IntShader& runtimeShader)
{
    return runtimeShader.GetActiveSubShaderIndex();
}
int32_t ShaderAssetServices::GetSubShaderPassCount(const Prismal::IntShader& runtimeShader, int32_t subShader)
{
    if (subShader < 0 || subShader >= runtimeShader.GetSubShaderCount())
        return 0;
    return runtimeShader.GetSubShader(subShader).GetPassCount();
}
// The reported pass index is checked as well: with three passes, -1 or 3 means there is no
// shadow-caster pass, giving null and index 0.
Prismal::Pass* ShaderAssetServices::FindShadowCasterPassInSubShader(Prismal::IntShader& runtimeShader, int32_t subShader, int32_t& passIndex)
{
    passIndex = 0;
    if (subShader < 0 || subShader >= runtimeShader.GetSubShaderCount())
        return nullptr;
    Prismal::SubShader& target = runtimeShader.GetSubShader(subShader);
    const int32_t index = target.GetShadowCasterPassIndex();
    if (index < 0 || index >= target.GetPassCount())
        return nullptr;
    passIndex = index;
    return &target.GetPass(index);
}
bool ShaderAssetServices::DoesSubShaderCastShadows(const Prismal::IntShader& runtimeShader, int32_t subShader)
{
    // Answering true for a bad index lets Shader::GetShadowCasterPass go on to the shader-wide
    // pass.
    if (subShader < 0 || subShader >= runtimeShader.GetSubShaderCount())
        return true;
    return runtimeShader.GetSubShader(subShader).CastsShadows();
}
// The lowest matching index wins. A subshader that has the tag with another value is passed over.
int32_t ShaderAssetServices::FindSubShaderWithTag(const Prismal::IntShader& runtimeShader, int32_t tag, int32_t value)
{
    for (int32_t i = 0; i < runtimeShader.GetSubShaderCount(); ++i)
    {
        const auto& tags = runtimeShader.GetSubShader(i).GetTags();
        const auto it = tags.find(tag);
        if (it != tags.end() && it->second == value)
            return i;
    }
    return -1;
}
void ShaderAssetServices::RemoveUnsupportedSubShaders(Prismal::IntShader& runtimeShader)
{
    runtimeShader.RemoveUnsupportedSubShaders();
}
void ShaderAssetServices::CopyDefaultProperties(const Prismal::IntShader& runtimeShader, ShaderPropertySheet& sheet)
{
    // Without defaults the sheet is left as the caller made it.
    if (const ShaderPropertySheet* defaults = runtimeShader.GetDefaultProperties())
        sheet.CopyFrom(*defaults);
}
void ShaderAssetServices::ReplaceShaderInAllMaterials(Shader*)
{
}
void ShaderAssetServices::ForgetSetPassShader(InstanceID shaderInstanceID)
{
    ForgetScriptingSetPassShader(shaderInstanceID);
}

// Null means either that no loader is installed or that the loader returned nothing; callers
// cannot tell which.
Shader* LoadBuiltinShader(const char* resourceName)
{
    const BuiltinShaderLoader load = GetBuiltinShaderServices().load;
    return load != nullptr ? load(resourceName) : nullptr;
}
