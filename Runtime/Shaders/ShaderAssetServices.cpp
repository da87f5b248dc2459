#include "Runtime/Shaders/ShaderAssetServices.h"

namespace
{
ShaderAssetServices s_DefaultShaderAssetServices;
ShaderAssetServices* s_ShaderAssetServices = &s_DefaultShaderAssetServices;
BuiltinShaderLoader s_BuiltinShaderLoader = nullptr;
} // namespace

Prismal::IntShader* ShaderAssetServices::CreateRuntimeShader(SerializedShader&, const std::vector<PPtr<Shader>>&, bool, Shader&)
{
    return nullptr;
}
void ShaderAssetServices::DestroyRuntimeShader(Prismal::IntShader*)
{
}
void ShaderAssetServices::UpdateSubShaderInfo(Prismal::IntShader&)
{
}
int32_t ShaderAssetServices::GetSubShaderCount(const Prismal::IntShader&)
{
    return 0;
}
int32_t ShaderAssetServices::GetActiveSubShaderIndex(const Prismal::IntShader&)
{
    return 0;
}
Prismal::Pass* ShaderAssetServices::FindShadowCasterPassInSubShader(Prismal::IntShader&, int32_t, int32_t& passIndex)
{
    passIndex = 0;
    return nullptr;
}
bool ShaderAssetServices::DoesSubShaderCastShadows(const Prismal::IntShader&, int32_t)
{
    return true;
}
int32_t ShaderAssetServices::FindSubShaderWithTag(const Prismal::IntShader&, int32_t, int32_t)
{
    return -1;
}
void ShaderAssetServices::RemoveUnsupportedSubShaders(Prismal::IntShader&)
{
}
void ShaderAssetServices::CopyDefaultProperties(const Prismal::IntShader&, ShaderPropertySheet&)
{
}
void ShaderAssetServices::ReplaceShaderInAllMaterials(Shader*)
{
}
void ShaderAssetServices::ForgetSetPassShader(InstanceID)
{
}

ShaderAssetServices& GetShaderAssetServices()
{
    return *s_ShaderAssetServices;
}

void SetShaderAssetServices(ShaderAssetServices* services)
{
    s_ShaderAssetServices = services != nullptr ? services : &s_DefaultShaderAssetServices;
}

void SetBuiltinShaderLoader(BuiltinShaderLoader loader)
{
    s_BuiltinShaderLoader = loader;
}

Shader* LoadBuiltinShader(const char* resourceName)
{
    return s_BuiltinShaderLoader != nullptr ? s_BuiltinShaderLoader(resourceName) : nullptr;
}
