/*
 * Makes Sprite objects from rectangles of textures built earlier, for a scene kind and a built-in
 * resource kind that share one builder. The entry's JSON is read into a SpriteParameters, where
 * the texture is resolved, and the rect is then defaulted or checked against that texture's size.
 * Only when all of this has passed is the sprite created, initialized from the texture and given
 * its render data. The steps depend on this order: the rect check uses the texture pointer, and
 * the render data needs an initialized sprite.
 */
#include "Tools/BundleMaker/Kinds/SpriteKind.h"

#include <rapidjson/document.h>

#include <cmath>
#include <string>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"

namespace
{
const char* const kSpriteParameterNames = "\"texture\", \"rect\", \"pivot\", \"pixelsPerUnit\", \"border\", \"meshType\", \"extrude\", "
                                          "\"atlasTags\", \"fallbackPhysicsShape\"";

// The values start at the defaults for parameters that the entry leaves out. The default rect
// depends on the texture's size, so hasRect records whether one was given and SpriteRectInTexture
// fills it in otherwise.
struct SpriteParameters
{
    Texture2D* texture = nullptr;
    bool hasRect = false;
    float rect[4] = {};
    float pivot[2] = {0.5f, 0.5f};
    float pixelsPerUnit = 100.0f;
    float border[4] = {};
    int meshType = kSpriteMeshTypeTight;
    uint32_t extrude = 0;
    dynamic_array<core::string> atlasTags{kMemTempAlloc};
    bool fallbackPhysicsShape = false;
};

// Reads an array of exactly count finite numbers. On failure out may already hold the first few,
// which does no harm here because the caller then refuses the whole entry.
bool ReadSpriteNumbers(const rapidjson::Value& value, float* out, rapidjson::SizeType count)
{
    if (!value.IsArray() || value.Size() != count)
        return false;
    for (rapidjson::SizeType i = 0; i < count; ++i)
    {
        if (!value[i].IsNumber() || !std::isfinite(value[i].GetDouble()))
            return false;
        out[i] = value[i].GetFloat();
    }
    return true;
}

// Finds the texture; false with the reason when it was not made before or
// keeps no readable pixels to trace.
bool ReadSpriteTexture(const rapidjson::Value& value, bool builtinResource, SpriteParameters& out, std::string& error)
{
    if (!value.IsString())
    {
        error = "\"texture\" must be the name of a texture made before this sprite";
        return false;
    }
    const std::string name = value.GetString();
    Texture* texture = FindMadeTexture(name.c_str());
    // The type is tested before the downcast below, so a texture of another class gets the same
    // message as a missing one.
    if (texture == nullptr || !texture->IsDerivedFrom<Texture2D>())
    {
        error = "\"texture\": no texture named \"" + name + "\" was made before this sprite";
        return false;
    }
    Texture2D& texture2D = static_cast<Texture2D&>(*texture);
    if (!texture2D.IsReadable() || texture2D.GetSharedTextureData() == nullptr)
    {
        error = "\"texture\": the texture \"" + name + "\" is not readable; a sprite is made from its pixels (\"readable\": true)";
        return false;
    }
    // A built-in sprite's file holds no references to other files.
    if (builtinResource && FindBuiltinResourceLocalID(name, "Texture2D") == 0)
    {
        error = "\"texture\": a built-in sprite's texture is a built-in texture, not \"" + name + "\"";
        return false;
    }
    out.texture = &texture2D;
    return true;
}

bool ReadSpriteParameters(const rapidjson::Value& parameters, bool builtinResource, SpriteParameters& out, std::string& error)
{
    // Tested ahead of the loop so that success always leaves out.texture set; SpriteRectInTexture
    // and the builder dereference it without a null test.
    if (!parameters.HasMember("texture"))
    {
        error = "\"texture\" (the name of a texture made before this sprite) is missing";
        return false;
    }
    // Each branch tests the name and the value together. A known name with a bad value, such as a
    // "pivot" of three numbers, matches no branch and reaches the final error.
    for (const auto& member : parameters.GetObject())
    {
        const std::string key = member.name.GetString();
        const rapidjson::Value& value = member.value;
        if (key == "texture")
        {
            if (!ReadSpriteTexture(value, builtinResource, out, error))
                return false;
        }
        else if (key == "rect" && ReadSpriteNumbers(value, out.rect, 4))
            out.hasRect = true;
        else if (key == "pivot" && ReadSpriteNumbers(value, out.pivot, 2))
            continue;
        else if (key == "border" && ReadSpriteNumbers(value, out.border, 4))
            continue;
        else if (key == "pixelsPerUnit" && value.IsNumber())
        {
            out.pixelsPerUnit = value.GetFloat();
            // Written as a negated comparison so that NaN is refused along with 0 and negative
            // values. The second test refuses a value that became infinite as a float.
            if (!(out.pixelsPerUnit > 0.0f) || !std::isfinite(out.pixelsPerUnit))
            {
                error = "\"pixelsPerUnit\" must be above 0";
                return false;
            }
        }
        else if (key == "meshType" && value.IsInt() &&
                 (value.GetInt() == kSpriteMeshTypeFullRect || value.GetInt() == kSpriteMeshTypeTight))
            out.meshType = value.GetInt();
        else if (key == "extrude" && value.IsUint())
            out.extrude = value.GetUint();
        else if (key == "fallbackPhysicsShape" && value.IsBool())
            out.fallbackPhysicsShape = value.GetBool();
        else if (key == "atlasTags" && value.IsArray())
        {
            for (const auto& tag : value.GetArray())
            {
                if (!tag.IsString() || tag.GetStringLength() == 0)
                {
                    error = "\"atlasTags\": every tag is a non-empty string";
                    return false;
                }
                out.atlasTags.push_back(core::string(tag.GetString()));
            }
        }
        else
        {
            error = "\"" + key + "\" is unknown or of the wrong type; the parameters are " + kSpriteParameterNames;
            return false;
        }
    }
    return true;
}

// Formats a number for error messages without trailing zeros. 64 becomes "64.000000", then "64."
// and "64"; 0.5 becomes "0.5". The decimal point stops the trimming, so 100 keeps its own zeros.
std::string SpriteNumberText(float value)
{
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

// The rect, the whole texture by default, inside the texture with a size.
bool SpriteRectInTexture(SpriteParameters& parameters, std::string& error)
{
    const float width = static_cast<float>(parameters.texture->GetDataWidth());
    const float height = static_cast<float>(parameters.texture->GetDataHeight());
    float* rect = parameters.rect;
    if (!parameters.hasRect)
    {
        rect[0] = 0.0f;
        rect[1] = 0.0f;
        rect[2] = width;
        rect[3] = height;
    }
    // The rect may touch the texture's edges. On a width of 64, x 32 with width 32 passes since 64
    // is not above 64, while x 33 fails with 65.
    if (rect[0] < 0.0f || rect[1] < 0.0f || !(rect[2] > 0.0f) || !(rect[3] > 0.0f) || rect[0] + rect[2] > width ||
        rect[1] + rect[3] > height)
    {
        error = "\"rect\": (" + SpriteNumberText(rect[0]) + ", " + SpriteNumberText(rect[1]) + ", " + SpriteNumberText(rect[2]) + ", " +
                SpriteNumberText(rect[3]) + ") does not lie inside the " + SpriteNumberText(width) + "x" + SpriteNumberText(height) +
                " texture with a width and a height";
        return false;
    }
    return true;
}

bool BuildSpriteEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error, bool builtinResource)
{
    int64_t localID = 0;
    rapidjson::Document document;
    // Only a built-in sprite passes a type name for the table lookup of its local ID, which is
    // then stored with the made asset.
    if (!ReadAssetEntry(entry, builtinResource ? "Sprite" : nullptr, "sprite", localID, document, error))
        return false;
    SpriteParameters parameters;
    if (!ReadSpriteParameters(document, builtinResource, parameters, error) || !SpriteRectInTexture(parameters, error))
        return false;
    Sprite* sprite = CreateObjectFromCode<Sprite>();
    made.push_back({sprite, localID, nullptr});
    sprite->SetName(entry.name.c_str());
    const float* r = parameters.rect;
    const float* b = parameters.border;
    // As a script's Sprite.Create makes it: no polygon, automatic detail, no
    // custom outline or physics shape.
    sprite->Initialize(*parameters.texture, Rectf(r[0], r[1], r[2], r[3]), Vector2f(parameters.pivot[0], parameters.pivot[1]),
                       parameters.extrude, parameters.meshType, Vector4f(b[0], b[1], b[2], b[3]), false, parameters.pixelsPerUnit, -1.0f,
                       nullptr, nullptr, parameters.fallbackPhysicsShape);
    // Initialize takes no tags, so they are added to the sprite separately.
    for (const core::string& tag : parameters.atlasTags)
        sprite->GetAtlasTags().push_back(tag);
    // The texture coordinates are made now too, so that the stored mesh is
    // whole (nothing is uploaded: the tool has no device).
    sprite->PrepareRenderData(false);
    return true;
}
} // namespace

void RegisterSpriteAssetKinds()
{
    // One builder serves both kinds; its builtinResource argument selects the ID lookup and the
    // rule that the texture must be built in too.
    RegisterSceneAndBuiltinAssetKinds<&BuildSpriteEntry>(kSpriteAssetKind, kBuiltinSpriteAssetKind);
}

void AddDefaultSpriteAssets(DataFolderDescription& description)
{
    // Only the texture is given, so the sprite covers all of it with its pivot at the centre. The
    // texture's own entry must come earlier in the description and be readable, or
    // ReadSpriteTexture refuses this one.
    description.assets.push_back(
        AssetDescription{kBuiltinSpriteAssetKind, "VeltoSplash-cube.png", 0, R"({"texture": "VeltoSplash-cube.png"})"});
}
