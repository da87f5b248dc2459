/*
 * Binds textures in a property sheet and keeps each texture's "_ST", "_TexelSize" and "_HDR"
 * vectors in step with the binding. A texture is a record in the sheet's byte buffer, reached by
 * data offset, and its companions are ordinary vector properties that the record links to by
 * index. Most setters find or add the record, fill it through Set, then write companions through
 * WriteTextureCompanion, which makes a missing link on first use. Adding a property can move the
 * buffer, so code holds on to offsets and fetches the record again after an add. A refused add
 * shows up as a negative offset or position and ends that write quietly.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Image/TextureDecodeValues.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The values index three things that must stay in the same order: the suffix table, the index
// fields of TextureBindingRecord and the companion names of TexturePropertyNames.
enum TextureCompanion : int32_t
{
    kCompanionScaleOffset = 0,
    kCompanionTexelSize = 1,
    kCompanionHDR = 2,
    kCompanionCount = 3
};

const char* const kCompanionSuffixes[kCompanionCount] = {"_ST", "_TexelSize", "_HDR"};

const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);

// Treats scaleOffsetIndex and the fields after it as an array, so the three index fields must stay
// adjacent, of one type and in TextureCompanion order. Otherwise a companion's link would land in
// some other field.
int32_t& CompanionIndex(TextureBindingRecord& record, int32_t companion)
{
    return (&record.scaleOffsetIndex)[companion];
}

// Prefers the name the caller supplied and builds one only when its index is -1: for a texture
// "_MainTex" and companion 1 the result is "_MainTex_TexelSize". It relies on the names in
// TexturePropertyNames being adjacent, as CompanionIndex does for the record.
FastPropertyName CompanionName(const TexturePropertyNames& names, int32_t companion)
{
    const FastPropertyName given = (&names.scaleOffset)[companion];
    if (given.index != -1)
        return given;
    const core::string derived = ConcatCStrings(names.texture.GetName(), kCompanionSuffixes[companion]);
    // Asked of the registry without a record: the name is the caller's
    // temporary, which start-up could not give an id.
    FastPropertyName name;
    name.index = ShaderPropertyIdFromName(derived.c_str());
    return name;
}

// Decode values for usage mode 0 without linear conversion, used when nothing is bound or when
// only an id and a size are known.
Vector4f DefaultTextureDecodeValues()
{
    return GetTextureDecodeValues(0, false);
}

// Scale snaps to (1, 1) and offset to (0, 0) when both values of the pair lie
// within 1e-6 of it.
Vector4f SnapScaleAndOffset(const float scale[2], const float offset[2])
{
    constexpr float kEpsilon = 1e-6f;
    Vector4f value(scale[0], scale[1], offset[0], offset[1]);
    // Each pair is judged alone and needs both of its values in range: scale (1.0000005, 1)
    // becomes exactly (1, 1), while (1.0000005, 2) is kept as given. A NaN fails the comparison
    // and is stored unchanged.
    if (std::fabs(scale[0] - 1.0f) <= kEpsilon && std::fabs(scale[1] - 1.0f) <= kEpsilon)
    {
        value.x = 1.0f;
        value.y = 1.0f;
    }
    if (std::fabs(offset[0]) <= kEpsilon && std::fabs(offset[1]) <= kEpsilon)
    {
        value.z = 0.0f;
        value.w = 0.0f;
    }
    return value;
}
} // namespace

// The dimension is the index into the table, so the entries must follow the order of the dimension
// constants and reach kTexDimCubeArray. Values outside that range, such as -1, give "Invalid"
// instead of reading past the table.
const char* GetShaderTextureDimensionName(int32_t dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    if (dimension < 0 || dimension > kTexDimCubeArray)
        return "Invalid";
    return kNames[dimension];
}

// Replaces the binding only: the expected dimension, the default texture name and the companion
// links stay, so a record can be unbound and bound again without being linked anew.
void TextureBindingRecord::Set(int32_t id, int32_t newDimension, int32_t newExtraWord, int32_t newMultisampled, int32_t propertyNameID)
{
    textureID = id;
    dimension = newDimension;
    // A mismatch is reported but the binding is stored all the same. Id 0 with dimension 0 is an
    // unbind and skips the check, as does a property that expects any dimension.
    if ((id != 0 || newDimension != 0) && expectedDimension != kTexDimAny && expectedDimension != newDimension)
    {
        FastPropertyName name;
        name.index = propertyNameID;
        ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                           GetShaderTextureDimensionName(newDimension), GetShaderTextureDimensionName(expectedDimension), name.GetName())
                        .c_str());
    }
    extraWord = newExtraWord;
    // Only the value 1 counts as multisampled; any other value, 2 for example, is stored as 0.
    multisampled = newMultisampled == 1 ? 1 : 0;
}

int32_t ShaderPropertySheet::AddTextureRecord(FastPropertyName name)
{
    const int32_t position = AddProperty(name, kShaderPropTexture, 1);
    if (position < 0)
        return -1;
    const int32_t offset = GetDataOffset(position);
    // AddProperty leaves zero bytes, in which a companion index of 0 would pass for a link to the
    // first vector. Constructing the record in place puts its own initial values there instead.
    new (&TextureRecordAtOffset(offset)) TextureBindingRecord();
    return offset;
}

// Does not look for an existing texture, so the caller must know the name is missing;
// FindOrAddTexture makes that check. The values take one 36-byte record and three 16-byte vectors,
// 84 bytes in all.
int32_t ShaderPropertySheet::AddTextureProperty(const TexturePropertyNames& names, const TexturePropertyDefault* defaultDescription)
{
    const int32_t offset = AddTextureRecord(names.texture);
    if (offset < 0)
        return -1;
    if (defaultDescription != nullptr)
    {
        // This reference must not be used beyond the block: the companion writes below add
        // properties, which can move the buffer it points into.
        TextureBindingRecord& record = TextureRecordAtOffset(offset);
        record.textureID = 0;
        record.dimension = kTexDimNone;
        record.expectedDimension = defaultDescription->dimension;
        record.extraWord = defaultDescription->extraWord;
        record.multisampled = 0;
        record.defaultTextureName = ShaderPropertyIdFromName(defaultDescription->defaultTextureName);
    }
    WriteTextureCompanion(offset, names, kCompanionScaleOffset, kDefaultScaleOffset);
    WriteTextureCompanion(offset, names, kCompanionTexelSize, kDefaultTexelSize);
    WriteTextureCompanion(offset, names, kCompanionHDR, DefaultTextureDecodeValues());
    return offset;
}

int32_t ShaderPropertySheet::FindOrAddTexture(const TexturePropertyNames& names)
{
    const int32_t offset = FindTextureProperty(names.texture);
    if (offset >= 0)
        return offset;
    return AddTextureProperty(names, nullptr);
}

// Writes the four floats as they are, with no colour conversion. An unlinked companion is looked
// up by name or added, then linked, so later writes need no search.
void ShaderPropertySheet::WriteTextureCompanion(int32_t textureOffset, const TexturePropertyNames& names, int32_t companion,
                                                const Vector4f& value)
{
    int32_t relative = CompanionIndex(TextureRecordAtOffset(textureOffset), companion);
    if (relative == -1)
    {
        const int32_t position = FindOrAddProperty(CompanionName(names, companion), kShaderPropVector, 1, kShaderPropFlagNone);
        // The link stays at -1 after a refused add, so the next write of this companion tries
        // again.
        if (position < 0)
            return;
        // The descriptor flag below changes the layout even when the vector already existed and
        // nothing was added, so the stamp has to be dropped here.
        PlacesMoved();
        m_Descs[static_cast<size_t>(position)] |= kShaderPropDescCompanionFlag;
        // The link is relative to the start of the vectors because positions shift when a float is
        // added. With vectors starting at 3, position 5 is stored as 2; after one more float they
        // start at 4, and 4 + 2 finds the same vector at 6.
        relative = position - m_Bounds[kShaderPropVector];
        // The record is fetched again, since the add above may have moved the data.
        CompanionIndex(TextureRecordAtOffset(textureOffset), companion) = relative;
    }
    std::memcpy(GetValuePointer(m_Bounds[kShaderPropVector] + relative), &value, sizeof(value));
}

void ShaderPropertySheet::ClearTextureBinding(int32_t textureOffset, FastPropertyName name)
{
    TextureRecordAtOffset(textureOffset).Set(0, kTexDimNone, 0, 0, name.index);
}

// Shared body of the object setters; `alternate` selects which id and size are read from the
// texture. "_ST" is not written here, except with its default when the texture property is first
// added.
void ShaderPropertySheet::SetTextureFromObject(const TexturePropertyNames& names, const PropertySheetTexture* texture, bool alternate)
{
    const int32_t offset = FindOrAddTexture(names);
    if (offset < 0)
        return;
    // An absent texture still resets both companions, so shaders do not read the size or decode
    // values of the texture bound before.
    if (texture == nullptr || texture->IsTreatedAsAbsent())
    {
        ClearTextureBinding(offset, names.texture);
        WriteTextureCompanion(offset, names, kCompanionTexelSize, kDefaultTexelSize);
        WriteTextureCompanion(offset, names, kCompanionHDR, DefaultTextureDecodeValues());
        return;
    }

    const int32_t id = alternate ? texture->GetAlternateTextureID() : texture->GetTextureID();
    TextureRecordAtOffset(offset).Set(id, texture->GetDimension(), texture->GetExtraWord(), texture->GetMultisampled(), names.texture.index);
    int32_t width = 0;
    int32_t height = 0;
    if (alternate)
        texture->GetAlternateSize(width, height);
    else
        texture->GetSize(width, height);
    const Vector4f texelSize(texture->GetTexelWidth(), texture->GetTexelHeight(), static_cast<float>(width), static_cast<float>(height));
    WriteTextureCompanion(offset, names, kCompanionTexelSize, texelSize);
    // Linear decode values need both a linear project and a texture whose own colour space value
    // is not 0.
    const bool linear = GetActiveColorSpace() == kLinearColorSpace && texture->GetColorSpaceValue() != 0;
    WriteTextureCompanion(offset, names, kCompanionHDR, GetTextureDecodeValues(texture->GetUsageMode(), linear));
}

void ShaderPropertySheet::SetTexture(const TexturePropertyNames& names, const PropertySheetTexture* texture)
{
    SetTextureFromObject(names, texture, false);
}

void ShaderPropertySheet::SetTextureAlternate(const TexturePropertyNames& names, const PropertySheetTexture* texture)
{
    SetTextureFromObject(names, texture, true);
}

void ShaderPropertySheet::SetTextureWithScaleAndOffset(const TexturePropertyNames& names, const PropertySheetTexture* texture,
                                                       const float scale[2], const float offset[2])
{
    SetTextureFromObject(names, texture, false);
    // Runs after the binding and regardless of it, so scale and offset are stored even for a null
    // texture.
    SetTextureScaleAndOffset(names, scale, offset);
}

void ShaderPropertySheet::SetTextureAlternateWithScaleAndOffset(const TexturePropertyNames& names, const PropertySheetTexture* texture,
                                                                const float scale[2], const float offset[2])
{
    SetTextureFromObject(names, texture, true);
    SetTextureScaleAndOffset(names, scale, offset);
}

void ShaderPropertySheet::SetTextureFromBinding(const TexturePropertyNames& names, const ShaderTextureBinding* binding)
{
    const int32_t offset = FindOrAddTexture(names);
    if (offset < 0)
        return;
    // Id 0 is treated like a null binding, and the binding's own size and decode values are then
    // ignored.
    if (binding == nullptr || binding->textureID == 0)
    {
        ClearTextureBinding(offset, names.texture);
        WriteTextureCompanion(offset, names, kCompanionTexelSize, kDefaultTexelSize);
        WriteTextureCompanion(offset, names, kCompanionHDR, DefaultTextureDecodeValues());
        return;
    }
    TextureRecordAtOffset(offset).Set(binding->textureID, binding->dimension, binding->extraWord, binding->multisampled, names.texture.index);
    WriteTextureCompanion(offset, names, kCompanionTexelSize, binding->texelSize);
    WriteTextureCompanion(offset, names, kCompanionHDR, binding->decodeValues);
}

// With no texture object to ask, a non-zero id is taken as a 2D texture that is not multisampled,
// and the decode values are the defaults in both branches.
void ShaderPropertySheet::SetTextureFromIdAndSize(const TexturePropertyNames& names, int32_t textureID, int32_t width, int32_t height,
                                                  float texelWidth, float texelHeight)
{
    const int32_t offset = FindOrAddTexture(names);
    if (offset < 0)
        return;
    if (textureID != 0)
    {
        TextureRecordAtOffset(offset).Set(textureID, kTexDim2D, 0, 0, names.texture.index);
        WriteTextureCompanion(offset, names, kCompanionTexelSize,
                              Vector4f(texelWidth, texelHeight, static_cast<float>(width), static_cast<float>(height)));
    }
    else
    {
        ClearTextureBinding(offset, names.texture);
        WriteTextureCompanion(offset, names, kCompanionTexelSize, kDefaultTexelSize);
    }
    WriteTextureCompanion(offset, names, kCompanionHDR, DefaultTextureDecodeValues());
}

void ShaderPropertySheet::SetTextureScaleAndOffset(const TexturePropertyNames& names, const float scale[2], const float offset[2])
{
    const int32_t textureOffset = FindOrAddTexture(names);
    if (textureOffset < 0)
        return;
    WriteTextureCompanion(textureOffset, names, kCompanionScaleOffset, SnapScaleAndOffset(scale, offset));
}

// Reads the current four values, replaces one and stores them all through
// SetTextureScaleAndOffset, so snapping applies here too. For a texture not yet in the sheet,
// setting component 2 to 0.5 adds it with (1, 1, 0.5, 0).
void ShaderPropertySheet::SetTextureScaleOrOffsetComponent(const TexturePropertyNames& names, int32_t component, float value)
{
    CheckOrReturn(component >= 0 && component < 4, "Texture scale or offset component out of range");
    Vector4f current = kDefaultScaleOffset;
    const int32_t textureOffset = FindTextureProperty(names.texture);
    if (textureOffset >= 0)
    {
        const int32_t relative = GetTextureRecordAtOffset(textureOffset).scaleOffsetIndex;
        // Without a linked "_ST" vector the defaults set above remain the starting point.
        if (relative != -1)
            std::memcpy(&current, GetValuePointer(m_Bounds[kShaderPropVector] + relative), sizeof(current));
    }
    current[component] = value;
    const float scale[2] = {current.x, current.y};
    const float offset[2] = {current.z, current.w};
    SetTextureScaleAndOffset(names, scale, offset);
}

// Companions are neither created nor updated: those already linked keep their values from the
// earlier binding.
void ShaderPropertySheet::SetTextureID(FastPropertyName name, int32_t textureID, int32_t dimension, int32_t extraWord)
{
    int32_t offset = FindTextureProperty(name);
    if (offset < 0)
        offset = AddTextureRecord(name);
    if (offset >= 0)
        TextureRecordAtOffset(offset).Set(textureID, dimension, extraWord, 0, name.index);
}

// The whole record is replaced, companion links included, and without the dimension check of Set.
// The links are read against this sheet's vector range, so they must be valid here or -1.
void ShaderPropertySheet::SetTextureRecord(const TexturePropertyNames& names, const TextureBindingRecord& record)
{
    int32_t offset = FindTextureProperty(names.texture);
    if (offset < 0)
        offset = AddTextureRecord(names.texture);
    if (offset >= 0)
        TextureRecordAtOffset(offset) = record;
}

void ShaderPropertySheet::CopyTextureFrom(const ShaderPropertySheet& other, const TexturePropertyNames& names)
{
    const int32_t sourceOffset = other.FindTextureProperty(names.texture);
    if (sourceOffset < 0)
        return;
    int32_t offset = FindTextureProperty(names.texture);
    if (offset < 0)
        offset = AddTextureRecord(names.texture);
    if (offset < 0)
        return;
    // Taken by value: if both sheets are the same object, the resets below would otherwise wipe
    // the links before they are read.
    const TextureBindingRecord source = other.GetTextureRecordAtOffset(sourceOffset);
    // Valid only until the loop below, whose adds may move the buffer.
    TextureBindingRecord& record = TextureRecordAtOffset(offset);
    record.textureID = source.textureID;
    record.dimension = source.dimension;
    record.expectedDimension = source.expectedDimension;
    record.extraWord = source.extraWord;
    record.multisampled = source.multisampled;
    record.defaultTextureName = source.defaultTextureName;
    // The source's links count from the vector range of the other sheet and mean nothing here.
    // They stay at -1 until WriteTextureCompanion finds each vector by name and links it.
    record.scaleOffsetIndex = -1;
    record.texelSizeIndex = -1;
    record.hdrIndex = -1;

    const int32_t sourceIndices[kCompanionCount] = {source.scaleOffsetIndex, source.texelSizeIndex, source.hdrIndex};
    for (int32_t relative : sourceIndices)
    {
        if (relative == -1)
            continue;
        const int32_t sourcePosition = other.m_Bounds[kShaderPropVector] + relative;
        const int32_t position = FindOrAddProperty(other.GetName(sourcePosition), kShaderPropVector, 1, kShaderPropFlagNone);
        if (position < 0)
            continue;
        constexpr uint32_t kCopiedFlags = kShaderPropDescColorFlag | kShaderPropDescCompanionFlag;
        uint32_t& descriptor = m_Descs[static_cast<size_t>(position)];
        PlacesMoved();
        // Only the two flags are taken over; the offset and array size describe this sheet's own
        // data. The colour flag has to travel with the raw bytes, since it decides whether they
        // are read back as converted values.
        descriptor = (descriptor & ~kCopiedFlags) | (other.GetDescriptor(sourcePosition) & kCopiedFlags);
        std::memcpy(GetValuePointer(position), other.GetValueAtOffset<uint8_t>(other.GetDataOffset(sourcePosition)), sizeof(Vector4f));
    }
}

// Zeroes just the id; dimension, links and companion vectors stay, and no value moves, so the
// places stamp still stands.
void ShaderPropertySheet::ClearTextureReferences(int32_t textureID)
{
    for (int32_t i = m_Bounds[kShaderPropTexture]; i < m_Bounds[kShaderPropTexture + 1]; ++i)
    {
        const int32_t arraySize = GetArraySize(i);
        for (int32_t element = 0; element < arraySize; ++element)
        {
            // Elements of a texture array lie back to back, so with 36-byte records element 2
            // starts 72 bytes after the first.
            TextureBindingRecord& record = TextureRecordAtOffset(GetDataOffset(i) + element * static_cast<int32_t>(sizeof(TextureBindingRecord)));
            if (record.textureID == textureID)
                record.textureID = 0;
        }
    }
}

int32_t ShaderPropertySheet::FindTextureIndex(FastPropertyName name) const
{
    if (m_Names.empty())
        return -1;
    const int32_t position = FindPropertyIndex(name, kShaderPropTexture);
    // Counted from the first texture, so the result does not change when floats, vectors or
    // matrices are added: position 9 with textures starting at 7 gives 2.
    return position < 0 ? -1 : position - m_Bounds[kShaderPropTexture];
}
