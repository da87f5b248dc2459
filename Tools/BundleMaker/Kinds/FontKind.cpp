/*
 * Builds the built-in font together with the texture and the material it draws with, each under a
 * fixed id. The font file is found through fontconfig by family name and read whole into the font,
 * then loaded with FreeType to obtain the face's metrics. The parameters must be applied before
 * loading, since the metrics depend on the font size. The font shader must already have been made,
 * because the material is set up with it. Objects enter made as soon as they are created, so a
 * failed build can leave some of them there.
 */
#include "Tools/BundleMaker/Kinds/FontKind.h"

#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "PlatformDependent/rUderaVazuda/SystemFonts.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
using TextRendering::Font;
using TextRendering::FontImpl;

// Used only in the message for an unknown parameter; a new parameter also has to be added to the
// test in ReadFontParameters.
const char* const kFontParameterNames = "\"family\", \"fontSize\", \"fallbackFonts\", \"renderingMode\", \"padding\", \"spacing\"";
const char* const kFontShaderName = "Hidden/Font";

// The table ids of the built-in font's quartet.
constexpr int64_t kBuiltinFontMaterialID = 10100;
// The ids are fixed, which is why the builder accepts a single font name: a second font would
// claim the same three ids.
constexpr int64_t kBuiltinFontID = 10102;
constexpr int64_t kBuiltinFontTextureID = 10103;
constexpr const char* kBuiltinFontName = "Arial.ttf";

// Searches the live objects of type T and returns the first with this name, or null. It can find
// only what was made earlier, so the order of the asset entries matters to its callers.
template <class T> T* FindMade(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<T>(), objects, true);
    for (Object* object : objects)
        if (std::string(object->GetName()) == name)
            return static_cast<T*>(object);
    return nullptr;
}

// An absent member counts as success and leaves out as it is, so the value set by the caller acts
// as the default.
bool ReadInt(const rapidjson::Value& parameters, const char* name, int32_t& out, std::string& error)
{
    if (!parameters.HasMember(name))
        return true;
    if (!parameters[name].IsInt())
    {
        error = "\"" + std::string(name) + "\" is not an integer";
        return false;
    }
    out = parameters[name].GetInt();
    return true;
}

// Applies the optional parameters on top of the values already in the font. Unknown names are
// refused in a first pass, before any value is written.
bool ReadFontParameters(const rapidjson::Value& parameters, Font& font, std::string& error)
{
    FontImpl& impl = font.GetImpl();
    for (const auto& member : parameters.GetObject())
    {
        const std::string key = member.name.GetString();
        if (key != "family" && key != "fontSize" && key != "fallbackFonts" && key != "renderingMode" && key != "padding" && key != "spacing")
        {
            error = "\"" + key + "\" is unknown; the parameters are " + kFontParameterNames;
            return false;
        }
    }
    // The chain stops at the first failure, so error describes that one parameter.
    if (!ReadInt(parameters, "fontSize", font.m_FontSize, error) || !ReadInt(parameters, "renderingMode", impl.m_FontRenderingMode, error) ||
        !ReadInt(parameters, "padding", impl.m_CharacterPadding, error) || !ReadInt(parameters, "spacing", impl.m_CharacterSpacing, error))
        return false;
    // Checked after reading, so the default size goes through the same test. The limit is
    // kMaxFontSize while the message spells out 500, so the two have to be changed together.
    if (font.m_FontSize < 1 || font.m_FontSize > TextRendering::kMaxFontSize)
    {
        error = "\"fontSize\" is not from 1 to 500";
        return false;
    }
    if (impl.m_CharacterPadding < 0 || impl.m_CharacterSpacing < 0)
    {
        error = "\"padding\" and \"spacing\" are not negative";
        return false;
    }
    if (parameters.HasMember("fallbackFonts"))
    {
        const rapidjson::Value& names = parameters["fallbackFonts"];
        if (!names.IsArray())
        {
            error = "\"fallbackFonts\" is not an array of font names";
            return false;
        }
        for (const auto& name : names.GetArray())
        {
            // Anything but a string gives null without a search, and the message below tells the
            // two cases apart.
            Font* fallback = name.IsString() ? FindMade<Font>(name.GetString()) : nullptr;
            if (fallback == nullptr)
            {
                error = "\"fallbackFonts\": " + std::string(name.IsString() ? "no font named \"" + std::string(name.GetString()) + "\" was made before" : "a name is not a string");
                return false;
            }
            impl.m_FallbackFonts.push_back(PPtr<Font>(fallback));
        }
    }
    return true;
}

bool BuildFontAsset(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    rapidjson::Document parameters;
    parameters.Parse(entry.parameters.c_str(), entry.parameters.size());
    if (parameters.HasParseError() || !parameters.IsObject())
    {
        error = "the parameters are not a JSON object";
        return false;
    }
    // This is the name of the asset and does not choose the font file; "family" does that.
    if (entry.name != kBuiltinFontName)
    {
        error = "the built-in resources hold one font, \"" + std::string(kBuiltinFontName) + "\"";
        return false;
    }
    if (!parameters.HasMember("family") || !parameters["family"].IsString())
    {
        error = "\"family\" (the family fontconfig looks up) is missing";
        return false;
    }
    const std::string family = parameters["family"].GetString();
    const SystemFontInfo installed = FindSystemFont(family.c_str(), false, false);
    // One question per font: fontconfig's caches are not kept for the run.
    ReleaseSystemFontConfiguration();
    if (installed.path.empty())
    {
        error = "fontconfig finds no font of the family \"" + family + "\"";
        return false;
    }
    // Reads the file as raw bytes. The extra parentheses around the first iterator keep the line
    // from being parsed as a function declaration. A file that cannot be opened yields an empty
    // vector and no error at this point.
    std::ifstream file(installed.path.c_str(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    Font* font = CreateObjectFromCode<Font>();
    made.push_back({font, kBuiltinFontID, nullptr});
    font->Reset();
    font->SetName(entry.name.c_str());
    // The size that stands when "fontSize" is absent; it has to be set before the parameters are
    // read, or it would overwrite them.
    font->m_FontSize = 16;
    FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = FontImpl::kDynamicFont;
    // Moved and not copied, as the file's bytes are not needed here again.
    impl.m_FontData = std::move(bytes);
    if (!ReadFontParameters(parameters, *font, error))
        return false;

    // The face gives the names and the metrics at the font size.
    impl.LoadFontFromMemory();
    // An empty map and a null first face both mean that no usable face was loaded. This must be
    // ruled out before the face is dereferenced below.
    if (impl.m_Faces.empty() || impl.m_Faces.begin()->second == nullptr)
    {
        error = "\"" + std::string(installed.path.c_str()) + "\" (family \"" + family + "\") is not a font FreeType reads";
        return false;
    }
    FT_Face face = impl.m_Faces.begin()->second;
    impl.m_FontNames.resize(1);
    const float ppem = static_cast<float>(face->size->metrics.y_ppem);
    // The descender is in font units, so it is scaled by pixels per em over units per em: -512 at
    // 16 pixels with 2048 units gives -4. It is negative for a face that reaches below the
    // baseline.
    impl.m_Descent = static_cast<float>(face->descender) * ppem / static_cast<float>(face->units_per_EM);

    // Looked up before the texture and the material are created, so a missing shader leaves only
    // the font in made.
    Shader* shader = FindMade<Shader>(kFontShaderName);
    if (shader == nullptr)
    {
        error = "the font shader \"Font.shader\" was not made before this font";
        return false;
    }
    // A 2D texture whose pixels are not stored: the font sizes and clears it
    // when it loads.
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    made.push_back({texture, kBuiltinFontTextureID, nullptr});
    texture->Reset();
    texture->SetName("Font Texture");
    if (!texture->InitTexture(256, 256, kTexFormatAlpha8, 0, 1, -1, nullptr, 0))
    {
        error = "the font texture could not be made";
        return false;
    }
    texture->SetSharedTextureData(nullptr);
    Material* material = CreateObjectFromCode<Material>();
    made.push_back({material, kBuiltinFontMaterialID, nullptr});
    material->SetShader(shader);
    material->SetName("Font Material");
    // The material and the font refer to the same texture object, so both have to be changed if
    // the texture is ever replaced.
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = PPtr<Texture>(texture);
    font->m_Texture = PPtr<Texture>(texture);
    font->m_DefaultMaterial = PPtr<Material>(material);
    return true;
}
} // namespace

void RegisterFontAssetKind()
{
    RegisterAssetKind({kFontAssetKind, AssetTarget::kBuiltinResources, &BuildFontAsset});
}

// Appends the one entry BuildFontAsset accepts. The font shader has to be made before this entry
// is built, or the build fails.
void AddDefaultFontAssets(DataFolderDescription& description)
{
    AssetDescription& font = description.assets.emplace_back();
    font.kind = kFontAssetKind;
    font.name = kBuiltinFontName;
    // The family names the installed font to look up, and the build fails on a machine where
    // fontconfig finds none for it. The size repeats the builder's own default of 16.
    font.parameters = R"({"family": "DejaVu Sans", "fontSize": 16})";
}
