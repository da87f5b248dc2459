#pragma once

#include <cstdint>

#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/Shaders/ShaderTextureProperty.h"
#include "Runtime/Utilities/Seam.h"

class ShaderPropertySheet;
struct SerializedTextureProperty;

// Where a looked-up value came from.
enum PropertyValueSource : int32_t
{
    kPropertySourceLocalSheet = 0,
    kPropertySourceGlobalSheet = 1,
    kPropertySourceBuiltin = 2,
    // The name was -1: a fixed zero value.
    kPropertySourceNoName = 3,
    // Found nowhere: zeros, the default matrix, or the default texture of
    // the expected dimension.
    kPropertySourceDefault = 4,
};

// The result of a value look-up: the first element, where it sits in its
// source (the data offset in the sheet, the built-in table index, or -1), the
// elements available there and the source.
struct PropertyValueRef
{
    const void* value;
    int32_t sourcePosition;
    int32_t count;
    int32_t source;
};

// A texture as look-ups answer it: the first six words of a sheet's texture
// record, which built-in texture entries share.
struct ResolvedTexture
{
    int32_t textureID;
    int32_t dimension;
    int32_t expectedDimension;
    int32_t extraWord;
    int32_t multisampled;
    int32_t defaultTextureName;
};
static_assert(sizeof(ResolvedTexture) == sizeof(BuiltinShaderTexture));

// The value look-ups shared by parameter upload and pass state. An untagged
// id is searched in the first sheet, then the second (either may be null); a
// tagged id reads the device's built-in values (a float look-up of a
// built-in vector reads its first component). Texture look-ups take the
// expected dimension (1: any) and fall back to the built-in texture the
// sheet's entry names, then to the default texture of the dimension.
PropertyValueRef ResolvePropertyFloat(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID);
PropertyValueRef ResolvePropertyVector(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID);
PropertyValueRef ResolvePropertyMatrix(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID);
PropertyValueRef ResolvePropertyBuffer(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID);
PropertyValueRef ResolvePropertyTexture(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID, int32_t dimension);

// The built-in values look-ups read: the main-thread device's, or a block
// with the start values while no device exists.
const BuiltinShaderValues& GetBuiltinValuesForLookup();

// The default texture of a dimension (0..6): the image module installs the
// source of their ids; without it every default has id 0.
using DefaultTextureIDProvider = int32_t (*)(int32_t dimension);

struct DefaultTextureIDServices
{
    DefaultTextureIDProvider textureID = nullptr;
};
VELTO_SEAM(DefaultTextureIDServices, GetDefaultTextureIDServices, "")

const ResolvedTexture& GetDefaultTextureForDimension(int32_t dimension);

// A texture binding for the device: unit, sampler, multisampled flag, id.
struct GpuTextureBinding
{
    int32_t unit;
    int32_t sampler;
    int32_t multisampled;
    int32_t textureID;
};
static_assert(sizeof(GpuTextureBinding) == 16);

// The pass state's multisample check: a texture whose multisampling differs
// from the sampler's is logged and replaced by the default texture of its
// dimension; an id of 0 also takes the default.
void ValidateSamplerMultisampling(const ResolvedTexture& texture, int32_t unit, int32_t sampler, bool samplerMultisampled,
                                  GpuTextureBinding& binding);

// The entry a shader's texture property starts with in its default
// properties: no texture, the declared dimension and the default texture's
// name (valid while the serialized property lives).
TexturePropertyDefault MakeDefaultTextureBinding(const SerializedTextureProperty& property);
