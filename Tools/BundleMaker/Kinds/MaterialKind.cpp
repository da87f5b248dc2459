/*
 * Builds a material from an entry's JSON parameters and registers that builder for the start-up
 * assets. BuildMaterialAsset parses the JSON, finds the shader by name, creates the material and
 * hands it to ReadMaterialParameters, which writes floats, colours and textures into the saved
 * properties and sets the rest through the material's setters. Shaders and textures are looked up
 * among objects that already exist, so their entries must come earlier in the description. Every
 * failure returns false with a message in error, and messages about a member name it.
 */
#include "Tools/BundleMaker/Kinds/MaterialKind.h"

#include <rapidjson/document.h>

#include <string>

#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"

namespace
{
const char* const kMaterialParameterNames = "\"shader\", \"floats\", \"colors\", \"textures\", \"keywords\", \"renderQueue\", \"instancing\"";

// Accepts only an array of exactly count numbers. A failure may leave out partly written, so
// callers read into a local array and copy from it only on success.
bool ReadMaterialNumbers(const rapidjson::Value& value, float* out, rapidjson::SizeType count)
{
    if (!value.IsArray() || value.Size() != count)
        return false;
    for (rapidjson::SizeType i = 0; i < count; ++i)
    {
        if (!value[i].IsNumber())
            return false;
        out[i] = value[i].GetFloat();
    }
    return true;
}

bool ReadMaterialTexture(const char* name, const rapidjson::Value& value, VeltoTexEnv& env, std::string& error)
{
    if (!value.IsObject())
    {
        error = "\"textures\": \"" + std::string(name) + "\" is not an object";
        return false;
    }
    // Members may come in any order, and a repeated one overwrites the earlier value. An empty
    // object is valid and leaves env as its constructor made it.
    for (const auto& member : value.GetObject())
    {
        const std::string key = member.name.GetString();
        float numbers[2] = {};
        if (key == "scale" || key == "offset")
        {
            if (!ReadMaterialNumbers(member.value, numbers, 2))
            {
                error = "\"textures\": \"" + std::string(name) + "\": \"" + key + "\" is not two numbers";
                return false;
            }
            (key == "scale" ? env.m_Scale : env.m_Offset) = Vector2f(numbers[0], numbers[1]);
        }
        else if (key == "texture" && member.value.IsString())
        {
            // Finds only textures that were already made, so an entry that comes later in the
            // description counts as missing here.
            Texture* texture = FindMadeTexture(member.value.GetString());
            if (texture == nullptr)
            {
                error = "\"textures\": \"" + std::string(name) + "\": no texture named \"" + member.value.GetString() + "\" was made before";
                return false;
            }
            env.m_Texture = PPtr<Texture>(texture);
        }
        else
        {
            // A "texture" whose value is not a string also ends here, since the branch above tests
            // name and type together.
            error = "\"textures\": \"" + std::string(name) + "\": unknown member \"" + key + "\"; the members are \"texture\", \"scale\", \"offset\"";
            return false;
        }
    }
    return true;
}

// Fills the material's saved form from the parameters; false with the reason.
bool ReadMaterialParameters(const rapidjson::Value& parameters, Material& material, std::string& error)
{
    // A reference into the material, so each value takes effect as it is read. After a failure the
    // members before the faulty one are already stored.
    VeltoPropertySheet& saved = material.GetSavedProperties();
    for (const auto& member : parameters.GetObject())
    {
        const std::string key = member.name.GetString();
        const rapidjson::Value& value = member.value;
        // BuildMaterialAsset has already read and set the shader. It is skipped here so that it
        // does not reach the unknown-parameter branch.
        if (key == "shader")
            continue;
        // Each branch tests the member's name and JSON type together, so "floats": [1] falls
        // through to the last branch and its "unknown or of the wrong type" message.
        if (key == "floats" && value.IsObject())
        {
            for (const auto& entry : value.GetObject())
            {
                if (!entry.value.IsNumber())
                {
                    error = "\"floats\": \"" + std::string(entry.name.GetString()) + "\" is not a number";
                    return false;
                }
                // Assigned by name, so when a property is given twice the last value stays. The
                // name is not compared with the shader's properties here.
                saved.m_Floats[FastPropertyName(entry.name.GetString())] = entry.value.GetFloat();
            }
        }
        else if (key == "colors" && value.IsObject())
        {
            for (const auto& entry : value.GetObject())
            {
                float rgba[4] = {};
                if (!ReadMaterialNumbers(entry.value, rgba, 4))
                {
                    error = "\"colors\": \"" + std::string(entry.name.GetString()) + "\" is not four numbers";
                    return false;
                }
                saved.m_Colors[FastPropertyName(entry.name.GetString())] = ColorRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
            }
        }
        else if (key == "textures" && value.IsObject())
        {
            for (const auto& entry : value.GetObject())
            {
                // A fresh env for each property: nothing carries over from the previous texture,
                // and members left out keep the constructor's values.
                VeltoTexEnv env;
                if (!ReadMaterialTexture(entry.name.GetString(), entry.value, env, error))
                    return false;
                saved.m_TexEnvs[FastPropertyName(entry.name.GetString())] = env;
            }
        }
        else if (key == "keywords" && value.IsArray())
        {
            // Keywords are enabled one by one while the array is read, so those before a faulty
            // one are already on when this returns false.
            for (const auto& keyword : value.GetArray())
            {
                if (!keyword.IsString() || keyword.GetStringLength() == 0)
                {
                    error = "\"keywords\": every keyword is a non-empty string";
                    return false;
                }
                material.EnableKeyword(keyword.GetString());
            }
        }
        else if (key == "renderQueue" && value.IsInt())
        {
            // IsInt holds only for whole numbers written without a fraction that fit an int: 3000
            // is taken, while 3000.0 is refused as the wrong type.
            material.SetCustomRenderQueue(value.GetInt());
        }
        else if (key == "instancing" && value.IsBool())
        {
            material.SetEnableInstancingVariants(value.GetBool());
        }
        else
        {
            error = "\"" + key + "\" is unknown or of the wrong type; the parameters are " + kMaterialParameterNames;
            return false;
        }
    }
    return true;
}

bool BuildMaterialAsset(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    rapidjson::Document parameters;
    // The document keeps its own copy of the strings. shaderName points into it and stays valid
    // because parameters lives until the function returns.
    parameters.Parse(entry.parameters.c_str(), entry.parameters.size());
    if (parameters.HasParseError() || !parameters.IsObject())
    {
        error = "the parameters are not a JSON object";
        return false;
    }
    // HasMember has to come first: RapidJSON's operator[] asserts when the member is absent.
    if (!parameters.HasMember("shader") || !parameters["shader"].IsString())
    {
        error = "\"shader\" (the name of a shader made before this material) is missing";
        return false;
    }
    const char* shaderName = parameters["shader"].GetString();
    ScriptMapper* mapper = GetScriptMapperPtr();
    // A missing mapper is treated like an unknown shader, so both give the same message and no
    // material is created.
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    if (shader == nullptr)
    {
        error = "no shader named \"" + std::string(shaderName) + "\" was made before this material";
        return false;
    }
    // Made without the reset of a new material, which would look for the
    // error shader before the built-in resources of this folder exist.
    Material* material = CreateObjectFromCode<Material>();
    // Listed before it is filled, so the caller has the object in made even when
    // ReadMaterialParameters fails below.
    made.push_back({material, 0, nullptr});
    material->SetShader(shader);
    material->SetName(entry.name.c_str());
    return ReadMaterialParameters(parameters, *material, error);
}
} // namespace

void RegisterMaterialAssetKind()
{
    // kGlobalAssets directs the kind to the start-up assets, where the shaders it looks up by name
    // are made too.
    RegisterAssetKind({kMaterialAssetKind, AssetTarget::kGlobalAssets, &BuildMaterialAsset});
}

void AddDefaultMaterialAssets(DataFolderDescription& description)
{
    // The reference is not used after the next emplace_back, which may move the elements. Keep
    // each entry's assignments together when adding another.
    AssetDescription& unlit = description.assets.emplace_back();
    unlit.kind = kMaterialAssetKind;
    unlit.name = "Unlit Color Material";
    unlit.parameters = R"({"shader": "Unlit/Color", "colors": {"_Color": [1, 0.5, 0.25, 1]}})";
    AssetDescription& standard = description.assets.emplace_back();
    standard.kind = kMaterialAssetKind;
    standard.name = "Standard Material";
    // "_MainTex" gives only scale and offset, so no texture is looked up and this entry depends on
    // nothing but its shader.
    standard.parameters = R"({"shader": "Standard", "colors": {"_Color": [1, 1, 1, 1]}, "textures": {"_MainTex": {"scale": [1, 1], "offset": [0, 0]}}})";
}
