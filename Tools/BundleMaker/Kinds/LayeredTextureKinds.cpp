/*
 * Makes volume textures, texture arrays and cubemap arrays whose elements are each filled with one
 * solid colour. The three entry functions differ only in the texture class, the name of the
 * element count and the faces per element, and share one template. It reads and checks the JSON
 * parameters, raises the graphics capabilities for the time of the call, initialises the texture
 * and fills its memory. Registration places all three kinds in the scene's shared assets.
 */
#include "Tools/BundleMaker/Kinds/LayeredTextureKinds.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapArrayTexture/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D/Texture3D.h"
#include "Runtime/Math/Color.h"

namespace
{
// Width and height of 0 mean "not given", which works because ReadCount refuses anything below 1.
// After a successful read, colors holds exactly one colour per element, or per face for cubes.
struct LayeredTextureParameters
{
    int width = 0;
    int height = 0;
    int elements = 1; // depth, layers or cubes
    bool floats = false;
    bool readable = true;
    std::vector<ColorRGBAf> colors;
};

// A number written as 2.0 is refused too, since IsInt accepts only integers that fit an int. On
// failure out keeps its value.
bool ReadCount(const rapidjson::Value& value, const std::string& name, int& out, std::string& error)
{
    if (!value.IsInt() || value.GetInt() < 1)
    {
        error = "\"" + name + "\" must be a whole number of 1 or more";
        return false;
    }
    out = value.GetInt();
    return true;
}

// Values are taken as they are, without clamping to 0 to 1, and whole numbers are accepted as well
// as fractions.
bool ReadColor(const rapidjson::Value& value, ColorRGBAf& out)
{
    if (!value.IsArray() || value.Size() != 4)
        return false;
    for (rapidjson::SizeType i = 0; i < 4; ++i)
        if (!value[i].IsNumber())
            return false;
    out = ColorRGBAf(value[0].GetFloat(), value[1].GetFloat(), value[2].GetFloat(), value[3].GetFloat());
    return true;
}

// elementName: "depth", "layers" or "cubes"; square: only "width" (cubes).
bool ReadLayeredParameters(const rapidjson::Value& document, const char* elementName, bool square, int facesPerElement,
                           LayeredTextureParameters& out, std::string& error)
{
    const std::string names = square ? std::string("\"width\", \"") + elementName + "\", \"format\", \"colors\", \"readable\""
                                     : std::string("\"width\", \"height\", \"") + elementName + "\", \"format\", \"colors\", \"readable\"";
    for (const auto& member : document.GetObject())
    {
        const std::string key = member.name.GetString();
        const rapidjson::Value& value = member.value;
        // For cubes "height" does not match here and ends in the last branch as an unknown
        // parameter.
        if (key == "width" || (!square && key == "height") || key == elementName)
        {
            if (!ReadCount(value, key, key == "width" ? out.width : key == "height" ? out.height : out.elements, error))
                return false;
        }
        else if (key == "format")
        {
            // A value that is not a string becomes "" and so gets the same error as an unknown
            // format name.
            const std::string format = value.IsString() ? value.GetString() : "";
            if (format != "RGBA32" && format != "RGBAFloat")
            {
                error = "\"format\" must be \"RGBA32\" or \"RGBAFloat\"";
                return false;
            }
            out.floats = format == "RGBAFloat";
        }
        else if (key == "colors" && value.IsArray())
        {
            // Should the member occur twice, the later list replaces the earlier one instead of
            // adding to it.
            out.colors.clear();
            for (const rapidjson::Value& color : value.GetArray())
            {
                out.colors.emplace_back();
                if (!ReadColor(color, out.colors.back()))
                {
                    error = "every entry of \"colors\" must be [r, g, b, a]";
                    return false;
                }
            }
        }
        else if (key == "readable" && value.IsBool())
            out.readable = value.GetBool();
        else
        {
            error = "\"" + key + "\" is unknown or of the wrong type; the parameters are " + names;
            return false;
        }
    }
    if (out.width == 0 || (!square && out.height == 0))
    {
        error = square ? "\"width\" is required" : "\"width\" and \"height\" are required";
        return false;
    }
    if (square)
        out.height = out.width;
    // Two cubes of six faces need 2 * 6 = 12 colours, three layers need 3. The factors are widened
    // first, so the product is not formed in int.
    const size_t count = static_cast<size_t>(out.elements) * static_cast<size_t>(facesPerElement);
    // A missing list and an empty one both mean opaque white throughout.
    if (out.colors.empty())
        out.colors.assign(count, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    else if (out.colors.size() != count)
    {
        error = "\"colors\" must hold " + std::to_string(count) + " colours, one per " + (square ? "face" : "element");
        return false;
    }
    return true;
}

// Element e of the block, solid in colours[e]; the elements of the top
// level lie one after the other.
void FillElements(uint8_t* block, const LayeredTextureParameters& parameters)
{
    // The block must have room for every colour's texels in the chosen format. In a 4 by 2
    // texture, texel 3 of element 1 is number 1 * 8 + 3 = 11, at byte 44 for RGBA32 and byte 176
    // for RGBAFloat. For cubes an element is a face, so colour 6 starts the second cube.
    const size_t texels = static_cast<size_t>(parameters.width) * static_cast<size_t>(parameters.height);
    for (size_t element = 0; element < parameters.colors.size(); ++element)
    {
        const ColorRGBAf& color = parameters.colors[element];
        for (size_t i = 0; i < texels; ++i)
        {
            const size_t texel = element * texels + i;
            if (parameters.floats)
                std::memcpy(block + texel * sizeof(ColorRGBAf), &color, sizeof(ColorRGBAf));
            else
            {
                const ColorRGBA32 bytes(color);
                std::memcpy(block + texel * sizeof(ColorRGBA32), &bytes, sizeof(ColorRGBA32));
            }
        }
    }
}

// The data maker has no device: while an entry is made, the capabilities are
// those of a device that holds every layered kind at the sizes the stored
// forms allow, so a texture is refused only for what no device would take.
class LayeredTextureCaps
{
public:
    // Changes the process-wide capabilities in place after saving a full copy. The two size limits
    // are only ever raised, through std::max.
    LayeredTextureCaps() : m_Saved(GetGraphicsCaps())
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderCaps |= kShaderCaps2DArrays | kShaderCapsCubeArrays;
        caps.has3DTextures = true;
        caps.npotSupport = 2;
        caps.maxTextureSize = std::max(caps.maxTextureSize, 16384);
        caps.maxTextureArraySlices = std::max(caps.maxTextureArraySlices, 2048);
    }
    // Puts back the whole saved copy, so any other change made to the capabilities in the meantime
    // is undone as well.
    ~LayeredTextureCaps() { GetGraphicsCaps() = m_Saved; }
    // A copy would restore the capabilities a second time, at the end of its own life.
    LayeredTextureCaps(const LayeredTextureCaps&) = delete;
    LayeredTextureCaps& operator=(const LayeredTextureCaps&) = delete;

private:
    GraphicsCaps m_Saved;
};

// The texture enters made before it is initialised, so it is there even when InitTexture refuses
// it and this returns false.
template <class TextureClass>
bool BuildLayeredEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error, const char* what,
                       const char* elementName, bool square, int facesPerElement)
{
    int64_t localID = 0;
    rapidjson::Document document;
    if (!ReadAssetEntry(entry, nullptr, what, localID, document, error))
        return false;
    LayeredTextureParameters parameters;
    if (!ReadLayeredParameters(document, elementName, square, facesPerElement, parameters, error))
        return false;
    TextureClass* texture = CreateObjectFromCode<TextureClass>();
    made.push_back({texture, localID, nullptr});
    texture->SetName(entry.name.c_str());
    // A refused size is logged by the class with its reason.
    const LayeredTextureCaps caps;
    // Runs while caps is alive; though never read, that object is what lifts the limits. It lasts
    // until the function ends, so both returns below restore them.
    if (!texture->InitTexture(parameters.width, parameters.height, parameters.elements,
                              parameters.floats ? kTexFormatRGBAFloat : kTexFormatRGBA32, false))
    {
        error = "the " + std::string(what) + " could not be made at that size and format";
        return false;
    }
    // Only reached after InitTexture has succeeded, with the same sizes and format that
    // FillElements uses to place the texels.
    FillElements(texture->GetImageData(), parameters);
    texture->SetIsReadable(parameters.readable);
    return true;
}

bool BuildTexture3DEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    return BuildLayeredEntry<Texture3D>(entry, made, error, "volume texture", "depth", false, 1);
}

bool BuildTexture2DArrayEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    return BuildLayeredEntry<Texture2DArray>(entry, made, error, "texture array", "layers", false, 1);
}

// Takes "width" alone for the square faces and six colours for each cube.
bool BuildCubemapArrayEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    return BuildLayeredEntry<CubemapArray>(entry, made, error, "cubemap array", "cubes", true, 6);
}
} // namespace

// Ties each kind's name to its own entry function.
void RegisterLayeredTextureAssetKinds()
{
    RegisterAssetKind({kTexture3DAssetKind, AssetTarget::kSceneSharedAssets, &BuildTexture3DEntry});
    RegisterAssetKind({kTexture2DArrayAssetKind, AssetTarget::kSceneSharedAssets, &BuildTexture2DArrayEntry});
    RegisterAssetKind({kCubemapArrayAssetKind, AssetTarget::kSceneSharedAssets, &BuildCubemapArrayEntry});
}
