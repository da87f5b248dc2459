#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/Seam.h"

class Shader;
class ShaderPropertySheet;
struct SerializedShader;
namespace Prismal
{
class IntShader;
class Pass;
} // namespace Prismal

// What a shader asset asks of the modules around it that are built apart:
// the runtime shader (its creation from the parsed form and the queries the
// asset makes), the materials and the scripting SetPass path.
// The defaults build and query the runtime shader of this module and tell no
// material; the material and scripting modules install theirs at start-up.
class ShaderAssetServices
{
public:
    virtual ~ShaderAssetServices() = default;

    // The runtime shader built from the parsed form, or null when nothing of
    // it can run.
    // The dependency list is emptied first unless the shader is baked, and
    // gains the shaders the build looks up.
    virtual Prismal::IntShader* CreateRuntimeShader(SerializedShader& parsedForm, std::vector<PPtr<Shader>>& dependencies, bool isBaked,
                                                    Shader& owner);
    // Destroys and frees one made by CreateRuntimeShader.
    virtual void DestroyRuntimeShader(Prismal::IntShader* runtimeShader);
    // Chooses the subshader per light-mode group and the render queue.
    virtual void UpdateSubShaderInfo(Prismal::IntShader& runtimeShader, const Shader& owner);
    virtual int32_t GetSubShaderCount(const Prismal::IntShader& runtimeShader);
    virtual int32_t GetActiveSubShaderIndex(const Prismal::IntShader& runtimeShader);
    // The subshader's pass count; 0 for an index outside the subshaders.
    virtual int32_t GetSubShaderPassCount(const Prismal::IntShader& runtimeShader, int32_t subShader);
    // The subshader's first pass whose LightMode is SHADOWCASTER and its
    // index in the subshader; null when none.
    virtual Prismal::Pass* FindShadowCasterPassInSubShader(Prismal::IntShader& runtimeShader, int32_t subShader, int32_t& passIndex);
    // False for a subshader marked as not casting shadows.
    virtual bool DoesSubShaderCastShadows(const Prismal::IntShader& runtimeShader, int32_t subShader);
    // Index of the first subshader whose tag maps tag to value, else -1.
    virtual int32_t FindSubShaderWithTag(const Prismal::IntShader& runtimeShader, int32_t tag, int32_t value);
    // Drops passes and subshaders the device cannot run.
    virtual void RemoveUnsupportedSubShaders(Prismal::IntShader& runtimeShader);
    // Copies the runtime shader's default property values into the sheet.
    virtual void CopyDefaultProperties(const Prismal::IntShader& runtimeShader, ShaderPropertySheet& sheet);

    // Every material rebuilds its render data; with a shader, the materials
    // that draw with it switch to the error shader.
    virtual void ReplaceShaderInAllMaterials(Shader* shader);
    // The scripting SetPass path forgets its vertex-input mask when it
    // remembers this shader (the default: ForgetScriptingSetPassShader).
    virtual void ForgetSetPassShader(InstanceID shaderInstanceID);
};

// Every install moves the property places stamp: what materials remembered
// of a write was found through the services installed then.
void SeamInstalled(const ShaderAssetServices*);
// The installed services (the do-nothing defaults until one is installed);
// null reinstalls the defaults. Main thread.
VELTO_SEAM(ShaderAssetServices, GetShaderAssetServices, "")

// Loads a shader of the built-in resources by name ("Internal-ErrorShader.shader"
// has local id 17, "Internal-Clear.shader" 68); null when absent. Until the
// built-in resource manager installs its loader, no built-in shader exists.
using BuiltinShaderLoader = Shader* (*)(const char* resourceName);

// The built-in resource manager's loader (LoadBuiltinShader asks it).
struct BuiltinShaderServices
{
    BuiltinShaderLoader load = nullptr;
};
VELTO_SEAM(BuiltinShaderServices, GetBuiltinShaderServices, "")

Shader* LoadBuiltinShader(const char* resourceName);
