/*
 * Makes Shader objects from the tool's built-in descriptions, with one builder shared by two asset
 * kinds. The builder finds the description an entry names, fills a new shader and its program
 * blobs from it, and appends the object to the made list with a callback that writes its binary
 * form. A shader without a resource name is then also entered in the ScriptMapper. The default
 * entries are sorted into the two kinds by that same test of the resource name.
 */
#include "Tools/BundleMaker/Kinds/ShaderKind.h"

#include <memory>

#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tools/BundleMaker/Kinds/ShaderAssetBuilder.h"

namespace
{
bool BuildShaderEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error, bool builtinResource)
{
    const ShaderDescription* description = FindBuiltinShaderDescription(entry.name);
    // An empty resourceName marks a "Shader" description. With builtinResource false, an empty
    // name gives true != false and is accepted, while a set name gives false != false and is
    // refused.
    const auto isOfThisKind = [builtinResource](const ShaderDescription& candidate)
    { return candidate.resourceName.empty() != builtinResource; };
    if (description == nullptr || !isOfThisKind(*description))
    {
        std::string names;
        for (const ShaderDescription& candidate : GetBuiltinShaderDescriptions())
            if (isOfThisKind(candidate))
                names += (names.empty() ? "\"" : ", \"") + GetShaderAssetName(candidate) + "\"";
        error = "no " + std::string(builtinResource ? "built-in resource shader" : "shader") + " of this tool is named \"" + entry.name +
                "\"; the shaders are " + names;
        return false;
    }
    Shader* shader = CreateObjectFromCode<Shader>();
    made.push_back({shader, description->resourceLocalID, nullptr});
    auto blobs = std::make_shared<ShaderProgramBlobs>();
    if (!BuildShaderAsset(*description, *shader, *blobs, error))
        return false;
    // The callback outlives this call, so it shares ownership of the blobs, which would otherwise
    // be freed on return.
    made.back().writeBinaryForm = [shader, blobs](StreamBinaryWriter& writer) { WriteShaderAssetBinaryForm(writer, *shader, *blobs); };
    if (builtinResource)
        return true;
    ScriptMapper* mapper = GetScriptMapperPtr();
    if (mapper == nullptr)
    {
        error = "\"globalgamemanagers\" has no shader map (ScriptMapper) to list the shader in";
        return false;
    }
    NameToObjectMap& map = mapper->GetShaders();
    map.m_ObjectToName[PPtr<Shader>(shader)] = core::string(description->name.c_str());
    // The entry above was written straight into m_ObjectToName, so the name index has to be
    // rebuilt to match.
    map.RebuildNameIndex();
    return true;
}

bool BuildSharedShader(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    return BuildShaderEntry(entry, made, error, false);
}

bool BuildBuiltinResourceShader(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    return BuildShaderEntry(entry, made, error, true);
}
} // namespace

void RegisterShaderAssetKinds()
{
    RegisterAssetKind({kShaderAssetKind, AssetTarget::kGlobalAssets, &BuildSharedShader});
    RegisterAssetKind({kBuiltinShaderAssetKind, AssetTarget::kBuiltinResources, &BuildBuiltinResourceShader});
}

void AddBuiltinShaderAssets(DataFolderDescription& description)
{
    for (const ShaderDescription& shader : GetBuiltinShaderDescriptions())
    {
        // Such a shader is built only when a description names it, as the builder does not test
        // this flag.
        if (shader.onRequest)
            continue;
        AssetDescription& asset = description.assets.emplace_back();
        asset.kind = shader.resourceName.empty() ? kShaderAssetKind : kBuiltinShaderAssetKind;
        asset.name = GetShaderAssetName(shader);
    }
}
