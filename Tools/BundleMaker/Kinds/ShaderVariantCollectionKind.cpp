/*
 * Turns a JSON entry into a ShaderVariantCollection object. The builder checks the top-level
 * parameters first, then creates the collection and hands each "shaders" element to a reader that
 * resolves the shader by name and adds its variants one at a time. Shaders are looked up in the
 * ScriptMapper, so their entries have to be built before the collection's. With "preload" the
 * finished collection is also listed in the graphics settings. The first failure stops the build
 * with a message in error.
 */
#include "Tools/BundleMaker/Kinds/ShaderVariantCollectionKind.h"

#include <rapidjson/document.h>

#include <string>

#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Shaders/GpuPrograms/ShaderVariantCollection.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"

namespace
{
// Reads one variant into the caller's fresh object. "keywords" may be left out, in which case the
// variant keeps its default keyword set; "passType" may not.
bool ReadVariant(const rapidjson::Value& value, ShaderVariant& variant, std::string& error)
{
    if (!value.IsObject())
    {
        error = "a variant is an object with \"passType\" and \"keywords\"";
        return false;
    }
    bool hasPassType = false;
    for (const auto& member : value.GetObject())
    {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        // A value of the wrong type or out of range fails this test and ends in the same error as
        // an unknown member, so a "passType" of -1 or "3" is refused.
        if (key == "passType" && member.value.IsInt() && member.value.GetInt() >= 0 &&
            member.value.GetInt() <= ShaderVariantCollection::kMaxPassType)
        {
            variant.passType = member.value.GetInt();
            hasPassType = true;
        }
        else if (key == "keywords" && member.value.IsString())
            variant.keywords = ShaderKeywordSet::FromString(member.value.GetString());
        else
        {
            error = "variant member \"" + key + "\": \"passType\" takes a LightMode index from 0 to 14 and \"keywords\" a string";
            return false;
        }
    }
    if (!hasPassType)
    {
        error = "a variant needs its \"passType\"";
        return false;
    }
    return true;
}

bool ReadShaderEntry(const rapidjson::Value& value, ShaderVariantCollection& collection, std::string& error)
{
    // Both names must be present and the count must be 2, which together refuse extra and repeated
    // members.
    if (!value.IsObject() || !value.HasMember("shader") || !value["shader"].IsString() || !value.HasMember("variants") ||
        !value["variants"].IsArray() || value.MemberCount() != 2)
    {
        error = "a \"shaders\" entry is {\"shader\": name, \"variants\": [...]}";
        return false;
    }
    const char* shaderName = value["shader"].GetString();
    // ShaderKind.cpp enters only "Shader" entries in this map, not the "BuiltinShader" ones it
    // makes.
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
    {
        error = "no shader named \"" + std::string(shaderName) + "\" was made before this collection";
        return false;
    }
    for (const rapidjson::Value& element : value["variants"].GetArray())
    {
        ShaderVariant variant;
        if (!ReadVariant(element, variant, error))
            return false;
        collection.Add(PPtr<Shader>(shader), variant);
    }
    return true;
}

bool BuildShaderVariantCollection(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t localID = 0;
    rapidjson::Document parameters;
    if (!ReadAssetEntry(entry, nullptr, "shader variant collection", localID, parameters, error))
        return false;
    // Points into parameters, which therefore has to live until the entries are read. Null after
    // the loop means that the member was missing.
    const rapidjson::Value* shaders = nullptr;
    bool preload = false;
    for (const auto& member : parameters.GetObject())
    {
        const std::string key(member.name.GetString(), member.name.GetStringLength());
        if (key == "shaders" && member.value.IsArray())
            shaders = &member.value;
        else if (key == "preload" && member.value.IsBool())
            preload = member.value.GetBool();
        else
        {
            error = "unknown parameter \"" + key + "\"; a shader variant collection takes \"shaders\" (an array) and \"preload\" (a flag)";
            return false;
        }
    }
    if (shaders == nullptr)
    {
        error = "\"shaders\" is required";
        return false;
    }
    ShaderVariantCollection* collection = CreateObjectFromCode<ShaderVariantCollection>();
    collection->SetName(entry.name.c_str());
    made.push_back({collection, 0, nullptr});
    for (const rapidjson::Value& element : shaders->GetArray())
        if (!ReadShaderEntry(element, *collection, error))
            return false;
    if (preload)
    {
        GraphicsSettings* graphics = GetGraphicsSettings();
        if (graphics == nullptr)
        {
            error = "\"preload\": the folder has no graphics settings";
            return false;
        }
        PreloadedShaderCollection listed;
        // The settings refer to the collection by instance ID, so it must already exist as an
        // object here.
        listed.collection.SetInstanceID(collection->GetInstanceID());
        graphics->GetPreloadedShaders().push_back(listed);
    }
    return true;
}
} // namespace

void RegisterShaderVariantCollectionKind()
{
    RegisterAssetKind({kShaderVariantCollectionKind, AssetTarget::kGlobalAssets, &BuildShaderVariantCollection});
}
