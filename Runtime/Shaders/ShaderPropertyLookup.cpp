/*
 * Resolves a property id to a pointer to its value, with an offset or index, an array size and the
 * source it came from. The id's tag bits decide the path: a built-in id reads the device's
 * built-in values, an untagged one is searched in the first sheet and then the second, and
 * whatever remains gets a default. Callers therefore receive a readable value even when nothing
 * was found. Texture lookups also check the dimension, and the binding step at the end replaces
 * textures that do not suit their sampler.
 */
#include "Runtime/Shaders/ShaderPropertyLookup.h"

#include <cstddef>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Pins the byte layout of the built-in values, so a change in member order or size stops the
// build.
static_assert(offsetof(BuiltinShaderValues, isDirty) == 0);
static_assert(offsetof(BuiltinShaderValues, vectors) == 4);
static_assert(offsetof(BuiltinShaderValues, matrices) == 1940);
static_assert(offsetof(BuiltinShaderValues, textures) == 3284);
static_assert(sizeof(BuiltinShaderTexture) == 24);

namespace
{
// Large enough for the biggest element (a matrix) of every kind.
alignas(16) const float kLookupZeroValue[16] = {};
const Matrix4x4f kLookupDefaultMatrix = Matrix4x4f::identity;
const BuiltinShaderValues kLookupStartValues;
// One slot per dimension, refilled at each request. Results point into these slots, so they show
// the latest refill.
ResolvedTexture s_DefaultTextures[7];

// Keeps an id of -1 apart from a name that was not found. The value is zeros for every kind, so a
// matrix without a name reads as zeros and not as the identity.
PropertyValueRef NoNameValue()
{
    return {kLookupZeroValue, -1, 1, kPropertySourceNoName};
}

PropertyValueRef DefaultValue(const void* value)
{
    return {value, -1, 1, kPropertySourceDefault};
}

bool FindInSheet(const ShaderPropertySheet* sheet, int32_t nameID, ShaderPropertyKind kind, int32_t source, PropertyValueRef& out)
{
    if (sheet == nullptr)
        return false;
    FastPropertyName name;
    name.index = nameID;
    const int32_t position = sheet->FindPropertyIndex(name, kind);
    if (position < 0)
        return false;
    // The result points into the sheet's own storage and must not outlive it or a change to its
    // layout. A plain value has array size 0 in the sheet and is reported as one element.
    const int32_t offset = sheet->GetDataOffset(position);
    const int32_t arraySize = sheet->GetArraySize(position);
    out = {sheet->GetData() + offset, offset, arraySize > 0 ? arraySize : 1, source};
    return true;
}

// The first sheet wins. The kind is part of the search, so a name it holds as another kind does
// not hide the second sheet's value.
bool FindInSheets(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID, ShaderPropertyKind kind,
                  PropertyValueRef& out)
{
    return FindInSheet(first, nameID, kind, kPropertySourceLocalSheet, out) ||
           FindInSheet(second, nameID, kind, kPropertySourceGlobalSheet, out);
}

PropertyValueRef BuiltinVector(int32_t index, bool asFloat)
{
    const BuiltinShaderValues& values = GetBuiltinValuesForLookup();
    if (index < 0 || index >= kBuiltinShaderVectorCount)
        return DefaultValue(kLookupZeroValue);
    // A float read takes one element and so sees the vector's first component; a vector read gets
    // the whole array.
    int32_t count = asFloat ? 1 : GetBuiltinVectorArraySize(index);
    count = count < 1 ? 1 : count;
    // Keeps the array inside the table: a size of 4 at the second last index is cut to 2.
    if (index + count > kBuiltinShaderVectorCount)
        count = kBuiltinShaderVectorCount - index;
    return {&values.vectors[index], index, count, kPropertySourceBuiltin};
}

PropertyValueRef BuiltinMatrix(int32_t index)
{
    const BuiltinShaderValues& values = GetBuiltinValuesForLookup();
    // An index outside the table gives the identity, where the vector version gives zeros.
    if (index < 0 || index >= kBuiltinShaderMatrixCount)
        return DefaultValue(&kLookupDefaultMatrix);
    int32_t count = GetBuiltinMatrixArraySize(index);
    count = count < 1 ? 1 : count;
    if (index + count > kBuiltinShaderMatrixCount)
        count = kBuiltinShaderMatrixCount - index;
    return {&values.matrices[index], index, count, kPropertySourceBuiltin};
}

// A built-in texture entry that holds a texture of the dimension (any for 1).
bool UsableBuiltinTexture(int32_t nameID, int32_t dimension, PropertyValueRef& out)
{
    if ((nameID & FastPropertyName::kBuiltinTagMask) != FastPropertyName::kBuiltinTextureTag)
        return false;
    const int32_t index = nameID & FastPropertyName::kBuiltinIndexMask;
    if (index >= kBuiltinShaderTextureCount)
        return false;
    const BuiltinShaderTexture& entry = GetBuiltinValuesForLookup().textures[index];
    // Texture id 0 means that nothing is set, so the caller goes on to its next choice. The output
    // is written only on success.
    if (entry.textureID == 0 || (dimension != kTexDimAny && entry.dimension != dimension))
        return false;
    out = {&entry, index, 1, kPropertySourceBuiltin};
    return true;
}
} // namespace

// Without a device the constant start values answer, so lookups work before one is created.
const BuiltinShaderValues& GetBuiltinValuesForLookup()
{
    return HasGfxDevice() ? GetGfxDevice().GetBuiltinShaderValues() : kLookupStartValues;
}

PropertyValueRef ResolvePropertyFloat(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID)
{
    // Must come before the tag test: -1 has all bits set and would pass for a tagged id.
    if (nameID == -1)
        return NoNameValue();
    const int32_t tag = nameID & FastPropertyName::kBuiltinTagMask;
    if (tag == FastPropertyName::kBuiltinVectorTag)
        return BuiltinVector(nameID & FastPropertyName::kBuiltinIndexMask, true);
    // A built-in of another type, such as a matrix id asked for as a float, gives zero and is not
    // searched in the sheets.
    if (tag != 0)
        return DefaultValue(kLookupZeroValue);
    PropertyValueRef result;
    return FindInSheets(first, second, nameID, kShaderPropFloat, result) ? result : DefaultValue(kLookupZeroValue);
}

PropertyValueRef ResolvePropertyVector(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID)
{
    if (nameID == -1)
        return NoNameValue();
    const int32_t tag = nameID & FastPropertyName::kBuiltinTagMask;
    if (tag == FastPropertyName::kBuiltinVectorTag)
        return BuiltinVector(nameID & FastPropertyName::kBuiltinIndexMask, false);
    if (tag != 0)
        return DefaultValue(kLookupZeroValue);
    PropertyValueRef result;
    return FindInSheets(first, second, nameID, kShaderPropVector, result) ? result : DefaultValue(kLookupZeroValue);
}

PropertyValueRef ResolvePropertyMatrix(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID)
{
    if (nameID == -1)
        return NoNameValue();
    const int32_t tag = nameID & FastPropertyName::kBuiltinTagMask;
    if (tag == FastPropertyName::kBuiltinMatrixTag)
        return BuiltinMatrix(nameID & FastPropertyName::kBuiltinIndexMask);
    if (tag != 0)
        return DefaultValue(&kLookupDefaultMatrix);
    PropertyValueRef result;
    return FindInSheets(first, second, nameID, kShaderPropMatrix, result) ? result : DefaultValue(&kLookupDefaultMatrix);
}

// Buffers have no built-in values here, so any tagged id goes straight to the zero default.
PropertyValueRef ResolvePropertyBuffer(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID)
{
    if (nameID == -1)
        return NoNameValue();
    if ((nameID & FastPropertyName::kBuiltinTagMask) != 0)
        return DefaultValue(kLookupZeroValue);
    PropertyValueRef result;
    return FindInSheets(first, second, nameID, kShaderPropBuffer, result) ? result : DefaultValue(kLookupZeroValue);
}

// Tries the built-in texture, then the sheets, then the built-in texture named by an empty sheet
// entry, and last the default for the dimension.
PropertyValueRef ResolvePropertyTexture(const ShaderPropertySheet* first, const ShaderPropertySheet* second, int32_t nameID, int32_t dimension)
{
    if (nameID == -1)
        return NoNameValue();
    PropertyValueRef result;
    if (UsableBuiltinTexture(nameID, dimension, result))
        return result;
    if ((nameID & FastPropertyName::kBuiltinTagMask) == 0 && FindInSheets(first, second, nameID, kShaderPropTexture, result))
    {
        const ResolvedTexture& entry = *static_cast<const ResolvedTexture*>(result.value);
        // A set texture of the wrong dimension falls through to the default; its entry's default
        // name is tried only when the texture id is 0. The second sheet is not consulted again, so
        // an empty entry in the first one hides it.
        if (entry.textureID != 0 && (dimension == kTexDimAny || entry.dimension == dimension))
            return result;
        if (entry.textureID == 0 && UsableBuiltinTexture(entry.defaultTextureName, dimension, result))
            return result;
    }
    return DefaultValue(&GetDefaultTextureForDimension(dimension));
}

const ResolvedTexture& GetDefaultTextureForDimension(int32_t dimension)
{
    // Dimensions outside 0 to 6 use the 2D slot, so 7 or -1 answers with the 2D default.
    const int32_t slot = dimension >= 0 && dimension < 7 ? dimension : kTexDim2D;
    ResolvedTexture& texture = s_DefaultTextures[slot];
    // The id is asked for at each call, so a service installed later takes effect; without one it
    // is 0.
    texture = {
        GetDefaultTextureIDServices().textureID != nullptr ? GetDefaultTextureIDServices().textureID(slot) : 0, slot, kTexDimAny, 0, 0, -1};
    return texture;
}

void ValidateSamplerMultisampling(const ResolvedTexture& texture, int32_t unit, int32_t sampler, bool samplerMultisampled,
                                  GpuTextureBinding& binding)
{
    binding.unit = unit;
    binding.sampler = sampler;
    const bool textureMultisampled = texture.multisampled != 0;
    // On a mismatch the texture is not bound. The default for its dimension takes its place, and
    // unit and sampler are already filled in.
    if (textureMultisampled != samplerMultisampled)
    {
        if (textureMultisampled)
            ErrorString("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. "
                        "Please use Texture2DMS in the shader.");
        else
            ErrorString("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. "
                        "Please enable the bindMS flag on the texture.");
        binding.multisampled = textureMultisampled ? 1 : 0;
        binding.textureID = GetDefaultTextureForDimension(texture.dimension).textureID;
        return;
    }
    binding.multisampled = samplerMultisampled ? 1 : 0;
    // An unset texture also binds the default of its dimension.
    binding.textureID = texture.textureID != 0 ? texture.textureID : GetDefaultTextureForDimension(texture.dimension).textureID;
}

// Copies only the dimension and default name from the serialized property; no texture is looked up
// here.
TexturePropertyDefault MakeDefaultTextureBinding(const SerializedTextureProperty& property)
{
    TexturePropertyDefault binding;
    binding.dimension = property.m_TexDim;
    binding.defaultTextureName = property.m_DefaultName.c_str();
    return binding;
}
