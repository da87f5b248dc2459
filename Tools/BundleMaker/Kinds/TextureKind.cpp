/*
 * Reads the JSON parameters of texture and cubemap entries, draws their pixels with a named
 * generator and adds the filled engine objects to the caller's list of built assets. Both builders
 * take the same path: ReadAssetEntry yields the id and the document, ReadTextureParameters lays
 * the checked members over the defaults, the object is created and listed, and DrawTexturePixels
 * fills a buffer that is then copied in. A check that fails ends the entry with false and an error
 * text. The registration function ties the builders to their kind names.
 */
#include "Tools/BundleMaker/Kinds/TextureKind.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Texture/Cubemap.h"
#include "Runtime/Graphics/Texture/SharedTextureData.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Math/Color.h"

namespace
{
const char* const kTextureParameterNames = "\"generator\", \"width\", \"height\", \"format\", \"readable\", \"streamed\", \"color\"";

// A member the entry leaves out keeps the default set here, so {"generator": "disc"} alone gives a
// 64 x 64 opaque white disc, readable and not streamed. The generator has no default; an empty one
// marks it as not given.
struct TextureParameters
{
    std::string generator;
    int width = 64;
    int height = 64;
    bool readable = true;
    bool streamed = false;
    ColorRGBAf color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
};

constexpr const char* kUnknownGeneratorError = "\"generator\" must be one of \"solid\", \"disc\", \"softDisc\", \"cross\", \"splashCube\"";

// Guards DrawTexturePixels, whose last branch draws the cube for whatever name it does not test. A
// name accepted here without a branch there would silently come out as the splash cube. The list
// in kUnknownGeneratorError has to match as well.
bool IsTextureGenerator(const std::string& generator)
{
    return generator == "solid" || generator == "disc" || generator == "softDisc" || generator == "cross" || generator == "splashCube";
}

// Writes out only after the checks pass, so a refused value leaves the default in place. IsInt
// comes first because GetInt needs an integer; 64.0 is held as a double and is refused just like
// 0.
bool ReadTextureSize(const rapidjson::Value& value, const char* name, int& out, std::string& error)
{
    if (!value.IsInt() || value.GetInt() < 1 || value.GetInt() > Texture2D::kMaxSize)
    {
        error = std::string("\"").append(name).append("\" must be a whole number from 1 to ").append(std::to_string(Texture2D::kMaxSize));
        return false;
    }
    out = value.GetInt();
    return true;
}

// Takes the members in document order and stops at the first bad one; the value must be a JSON
// object. When a member is given twice, the later value stays. The rule that joins two members
// waits until after the loop, so their order does not matter.
bool ReadTextureParameters(const rapidjson::Value& parameters, TextureParameters& out, std::string& error)
{
    for (const auto& member : parameters.GetObject())
    {
        const std::string key = member.name.GetString();
        const rapidjson::Value& value = member.value;
        if (key == "generator")
        {
            if (!value.IsString() || !IsTextureGenerator(value.GetString()))
            {
                error = kUnknownGeneratorError;
                return false;
            }
            out.generator = value.GetString();
        }
        else if (key == "width" || key == "height")
        {
            if (!ReadTextureSize(value, key.c_str(), key == "width" ? out.width : out.height, error))
                return false;
        }
        else if (key == "format")
        {
            if (!value.IsString() || std::string(value.GetString()) != "RGBA32")
            {
                error = "\"format\" must be \"RGBA32\"";
                return false;
            }
        }
        else if (key == "readable" && value.IsBool())
            out.readable = value.GetBool();
        else if (key == "streamed" && value.IsBool())
            out.streamed = value.GetBool();
        else if (key == "color" && value.IsArray() && value.Size() == 4 && value[0].IsNumber() && value[1].IsNumber() &&
                 value[2].IsNumber() && value[3].IsNumber())
            out.color = ColorRGBAf(value[0].GetFloat(), value[1].GetFloat(), value[2].GetFloat(), value[3].GetFloat());
        else
        {
            // Also reached by a known key whose type test failed, such as "readable": 1 or a
            // "color" of three numbers, since those tests are part of the conditions above.
            error = "\"" + key + "\" is unknown or of the wrong type; the parameters are " + kTextureParameterNames;
            return false;
        }
    }
    if (out.generator.empty())
    {
        error = kUnknownGeneratorError;
        return false;
    }
    // A readable texture keeps its pixels on the CPU, so it must store them.
    if (out.streamed && out.readable)
    {
        // Readable defaults to true, so an entry that gives only "streamed": true ends here.
        error = "a \"streamed\" texture cannot be \"readable\" (give \"readable\": false)";
        return false;
    }
    return true;
}

// The logo: a cube seen corner on, a hexagon of three faces lit from above
// (top light, left mid, right dark), in [-1, 1] on both axes.
ColorRGBA32 SplashCubePixel(float u, float v)
{
    const float radius = 0.9f;
    // The tangent of 30 degrees, about 0.577: the slope of the slanted edges of a hexagon that
    // stands on a corner.
    const float slope = 1.0f / std::sqrt(3.0f);
    const float au = std::fabs(u);
    // The first test cuts the upright sides at |u| = 0.9 * 0.866 = 0.779, the second the four
    // slanted ones. At u = 0.5 the slope takes off 0.289, so the shape reaches 0.611 above and
    // below the middle.
    if (au > radius * std::sqrt(3.0f) * 0.5f || std::fabs(v) + au * slope > radius)
        return ColorRGBA32(0, 0, 0, 0);
    // The top face lies above the two edges that rise from the centre; at u = 0.5 it starts at v =
    // 0.289.
    if (v >= au * slope)
        return ColorRGBA32(255, 204, 96, 255);
    return u < 0.0f ? ColorRGBA32(232, 122, 44, 255) : ColorRGBA32(150, 64, 28, 255);
}

// Resizes the buffer to width x height and fills it from row 0, the bottom row, where v is near
// -1. The parameters must have passed ReadTextureParameters, as neither the size nor the generator
// name is checked again.
void DrawTexturePixels(const TextureParameters& parameters, std::vector<ColorRGBA32>& pixels)
{
    const int width = parameters.width;
    const int height = parameters.height;
    const ColorRGBA32 color(parameters.color);
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // The pixel's centre, in [-1, 1] across the texture.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
            // With a height of 64, row 0 gives 0.5 / 64 * 2 - 1 = -0.984 and row 63 gives 0.984.
            // The half-pixel step keeps the picture symmetric about the middle.
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f;
            ColorRGBA32& pixel = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (parameters.generator == "solid")
                pixel = color;
            else if (parameters.generator == "disc")
            {
                // Measured in pixels so that a non-square texture gets a round disc.
                const float dx = u * static_cast<float>(width) * 0.5f;
                const float dy = v * static_cast<float>(height) * 0.5f;
                // Half the shorter side: a 64 x 32 texture gets a disc with a radius of 16 pixels.
                const float r = static_cast<float>(width < height ? width : height) * 0.5f;
                pixel = dx * dx + dy * dy <= r * r ? color : ColorRGBA32(0, 0, 0, 0);
            }
            else if (parameters.generator == "softDisc")
            {
                // The colour with an alpha falling smoothly from the centre to
                // 0 at the inscribed circle: a soft round particle.
                const float r = std::sqrt(u * u + v * v);
                // Held at 0 from the rim outwards. In the corners r nears 1.41, and the square of
                // a negative t would make the alpha rise again.
                const float t = r < 1.0f ? 1.0f - r : 0.0f;
                pixel = color;
                // The smoothstep curve flattens the fall at both ends, and the added 0.5 rounds to
                // the nearest byte. With an alpha of 255, t = 0.5 gives 127.5 and is stored as
                // 128, while t = 1 gives 255.5 and is cut to 255, so the byte cannot overflow.
                pixel.a = static_cast<uint8_t>(static_cast<float>(color.a) * t * t * (3.0f - 2.0f * t) + 0.5f);
            }
            else if (parameters.generator == "cross")
            {
                // The two diagonals, each an eighth of the texture wide,
                // inside a margin of a tenth: a close mark.
                const float stroke = 0.125f;
                const bool inside = std::fabs(u) <= 0.8f && std::fabs(v) <= 0.8f;
                // |u - v| is sqrt(2) times the distance to the diagonal, hence the factor.
                // Reaching 0.125 to each side makes a band 0.25 wide, an eighth of the 2 units
                // across.
                const bool onDiagonal = std::fabs(u - v) <= stroke * std::sqrt(2.0f) || std::fabs(u + v) <= stroke * std::sqrt(2.0f);
                pixel = inside && onDiagonal ? color : ColorRGBA32(0, 0, 0, 0);
            }
            else
                pixel = SplashCubePixel(u, v);
        }
    }
}

bool BuildTextureEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error, bool builtinResource)
{
    int64_t localID = 0;
    rapidjson::Document document;
    if (!ReadAssetEntry(entry, builtinResource ? "Texture2D" : nullptr, "texture", localID, document, error))
        return false;
    TextureParameters parameters;
    if (!ReadTextureParameters(document, parameters, error))
        return false;
    // The player reads built-in resources with every texture's pixels.
    if (builtinResource && parameters.streamed)
    {
        error = "a built-in resource texture cannot be \"streamed\"";
        return false;
    }
    Texture2D* texture = CreateObjectFromCode<Texture2D>();
    // Listed before it is initialised, so the caller holds the object even when a later step
    // returns false.
    made.push_back({texture, localID, nullptr});
    texture->SetName(entry.name.c_str());
    if (!texture->InitTexture(parameters.width, parameters.height, kTexFormatRGBA32, 0, 1, -1, nullptr, 0))
    {
        error = "the texture could not be initialised";
        return false;
    }
    std::vector<ColorRGBA32> pixels;
    DrawTexturePixels(parameters, pixels);
    texture->SetPixels32(0, pixels.data(), static_cast<int>(pixels.size()));
    texture->SetIsReadable(parameters.readable);
    if (parameters.streamed)
    {
        const SharedTextureData* data = texture->GetSharedTextureData();
        if (data == nullptr || !data->HasData())
        {
            error = "the texture has no pixels to stream";
            return false;
        }
        const size_t size = static_cast<size_t>(data->imageSize) * static_cast<size_t>(data->imageCount);
        // The copy is capped at the bytes the buffer really holds, so a larger computed size
        // cannot read past its end.
        made.back().streamedBytes.assign(data->GetData(), data->GetData() + std::min(size, data->data.size()));
        // This is a pointer to the texture's own stream data, not a copy, so the texture must live
        // as long as it is used.
        made.back().streamData = &texture->GetStreamData();
    }
    return true;
}

// A cube of six faces, each drawn by the generator at width x width (the
// "height" must match when given); not streamed.
bool BuildCubemapEntry(const AssetDescription& entry, std::vector<BuiltAsset>& made, std::string& error)
{
    int64_t localID = 0;
    rapidjson::Document document;
    if (!ReadAssetEntry(entry, nullptr, "cubemap", localID, document, error))
        return false;
    TextureParameters parameters;
    // Makes the height follow a width given alone: "width": 128 would otherwise meet the default
    // height of 64 and fail the equality check. A width that is no integer is left for
    // ReadTextureParameters to refuse.
    if (!document.HasMember("height") && document.HasMember("width") && document["width"].IsInt())
        parameters.height = document["width"].GetInt();
    if (!ReadTextureParameters(document, parameters, error))
        return false;
    if (parameters.width != parameters.height)
    {
        error = "a cubemap's \"width\" and \"height\" must be equal";
        return false;
    }
    if (parameters.streamed)
    {
        error = "a cubemap cannot be \"streamed\"";
        return false;
    }
    Cubemap* cubemap = CreateObjectFromCode<Cubemap>();
    made.push_back({cubemap, localID, nullptr});
    cubemap->SetName(entry.name.c_str());
    if (!cubemap->InitTexture(parameters.width, parameters.width, kTexFormatRGBA32, kTexture2DMipmaps, Cubemap::kFaceCount, -1, nullptr, 0))
    {
        error = "the cubemap could not be initialised";
        return false;
    }
    std::vector<ColorRGBA32> pixels;
    DrawTexturePixels(parameters, pixels);
    // The picture is drawn once and copied to each face. Copying by rows through GetRow means that
    // a face's rows need not be packed as tightly as the buffer's.
    for (int face = 0; face < Cubemap::kFaceCount; ++face)
    {
        ImageView level;
        if (!cubemap->GetWritableImageReference(level, face, 0))
        {
            error = "the cubemap has no pixels to draw";
            return false;
        }
        for (int y = 0; y < level.height; ++y)
            std::memcpy(level.GetRow(y), &pixels[static_cast<size_t>(y) * static_cast<size_t>(level.width)],
                        static_cast<size_t>(level.width) * sizeof(ColorRGBA32));
    }
    // Has to follow the loop, because the smaller levels are computed from level 0, the only one
    // drawn.
    cubemap->RebuildMipMap();
    cubemap->SetIsReadable(parameters.readable);
    return true;
}
} // namespace

void RegisterTextureAssetKinds()
{
    RegisterSceneAndBuiltinAssetKinds<&BuildTextureEntry>(kTextureAssetKind, kBuiltinTextureAssetKind);
    RegisterAssetKind({kCubemapAssetKind, AssetTarget::kSceneSharedAssets, &BuildCubemapEntry});
}

void AddDefaultTextureAssets(DataFolderDescription& description)
{
    description.assets.push_back(
        AssetDescription{kBuiltinTextureAssetKind, "VeltoSplash-cube.png", 0,
                         R"({"generator": "splashCube", "width": 64, "height": 64, "format": "RGBA32", "readable": true})"});
}

// Goes through the loaded textures and skips persistent ones, which come from a file. The first
// match is returned, so made textures should have distinct names. The name must not be null.
Texture* FindMadeTexture(const char* name)
{
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindAllObjectsOfType(TypeOf<Texture>(), textures, true);
    for (Object* texture : textures)
        if (!texture->IsPersistent() && std::string(texture->GetName()) == name)
            return static_cast<Texture*>(texture);
    return nullptr;
}
