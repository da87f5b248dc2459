#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"

// "NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"; "Invalid"
// outside 0..6.
const char* GetShaderTextureDimensionName(int32_t dimension);

// The value of a texture property in a sheet: nine words.
struct TextureBindingRecord
{
    int32_t textureID = 0;
    int32_t dimension = kTexDimNone;
    int32_t expectedDimension = kTexDimAny;
    int32_t extraWord = 0;
    int32_t multisampled = 0;
    int32_t defaultTextureName = -1;
    // Positions of the companion vectors counted from the start of the
    // sheet's vector range, -1 while a companion is not linked.
    int32_t scaleOffsetIndex = -1;
    int32_t texelSizeIndex = -1;
    int32_t hdrIndex = -1;

    // Binds a texture: stores the id, the dimension and the further word, and
    // the multisampled flag as 1 exactly when the given value is 1. A texture
    // (or dimension) that the property's expected dimension refuses is logged
    // as an error naming the property, and stored all the same.
    void Set(int32_t id, int32_t newDimension, int32_t newExtraWord, int32_t newMultisampled, int32_t propertyNameID);
};
static_assert(sizeof(TextureBindingRecord) == 36);

// The names of a texture property and its companion vectors ("_ST": scale
// and offset; "_TexelSize": 1/width, 1/height, width, height; "_HDR": decode
// values). A companion id of -1 means: the texture's name with the suffix.
struct TexturePropertyNames
{
    FastPropertyName texture;
    FastPropertyName scaleOffset;
    FastPropertyName texelSize;
    FastPropertyName hdr;

    TexturePropertyNames() = default;
    explicit TexturePropertyNames(FastPropertyName textureName) : texture(textureName) {}
    // Interns the name into this record's own texture name: kept in a static
    // made before start-up, the record is what start-up gives its id (a
    // FastPropertyName made for the call and copied in would be, and the
    // record would keep no name).
    explicit TexturePropertyNames(const char* textureName) : texture(textureName) {}
};

// What a sheet asks of a texture object; the texture classes implement it.
class PropertySheetTexture
{
public:
    // A texture that is to be bound as no texture at all.
    virtual bool IsTreatedAsAbsent() const = 0;
    virtual int32_t GetTextureID() const = 0;
    // The id of the texture's alternate binding.
    virtual int32_t GetAlternateTextureID() const = 0;
    virtual int32_t GetDimension() const = 0;
    // A further word of the binding (0 for plain textures).
    virtual int32_t GetExtraWord() const = 0;
    // 1 when multisampled.
    virtual int32_t GetMultisampled() const = 0;
    virtual float GetTexelWidth() const = 0;
    virtual float GetTexelHeight() const = 0;
    // The size of the plain binding and of the alternate one.
    virtual void GetSize(int32_t& width, int32_t& height) const = 0;
    virtual void GetAlternateSize(int32_t& width, int32_t& height) const = 0;
    // The inputs of GetTextureDecodeValues: the lightmap format value, and a
    // non-zero colour-space value for a texture stored as sRGB.
    virtual int32_t GetUsageMode() const = 0;
    virtual int32_t GetColorSpaceValue() const = 0;

protected:
    ~PropertySheetTexture() = default;
};

// A texture binding resolved elsewhere (render loops, command buffers).
struct ShaderTextureBinding
{
    int32_t textureID = 0;
    int32_t dimension = kTexDimNone;
    int32_t extraWord = 0;
    uint8_t multisampled = 0;
    Vector4f texelSize{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4f decodeValues{1.0f, 1.0f, 0.0f, 0.0f};
};

// A shader's declaration of a texture property: its dimension, the word after
// it, and the name of its default texture.
struct TexturePropertyDefault
{
    int32_t dimension = kTexDim2D;
    int32_t extraWord = 0;
    const char* defaultTextureName = "";
};
