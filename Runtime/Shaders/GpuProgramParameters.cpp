/*
 * Gathers the parameters of a shader program, then packs their current values into a byte stream
 * that the apply functions hand to the device. Parameters are added first, ComputeValueBufferSize
 * then sorts and sizes them, and WriteValues or WriteSheetValues comes last. The stream names
 * values by their position in the sorted lists, so sorting again after an addition makes an older
 * stream's indices stale. Both writers keep one section order: loose values, each constant buffer,
 * textures, buffers, samplers. WriteValues can also record patch entries that tell where in the
 * stream a value from outside the local sheet lies.
 */
#include "Runtime/Shaders/GpuProgramParameters.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// The numbers are used as indices into kUploadElementSizes, the sheet kinds and the patch lists,
// so they have to change together.
enum UploadValueKind
{
    kUploadFloat = 0,
    kUploadVector = 1,
    kUploadMatrix = 2,
};

// Bytes for each element by kind: one float, four floats, sixteen floats. The slot does not shrink
// with the declared shape, so a three-column vector still takes 16 bytes.
const uint32_t kUploadElementSizes[3] = {4, 16, 64};

// The matrix flag is tested first, so a matrix with one column is still uploaded as a matrix.
UploadValueKind UploadKindOf(const GpuProgramParameters::ValueParameter& value)
{
    if (value.isMatrix != 0)
        return kUploadMatrix;
    return value.columnCount == 1 ? kUploadFloat : kUploadVector;
}

uint32_t DeclaredCount(const GpuProgramParameters::ValueParameter& value)
{
    // Zero or less marks a value that is not an array, which still takes one element.
    return value.arraySize > 0 ? static_cast<uint32_t>(value.arraySize) : 1u;
}

bool ValueOrderLess(const GpuProgramParameters::ValueParameter& a, const GpuProgramParameters::ValueParameter& b)
{
    // Vector parameters are added with one row, so floats (1 row, 1 column) come first, wider
    // vectors next and matrices with more rows last. SortAndCountValues relies on these groups
    // being contiguous.
    if (a.rowCount != b.rowCount)
        return a.rowCount < b.rowCount;
    if (a.columnCount != b.columnCount)
        return a.columnCount < b.columnCount;
    return a.isMatrix < b.isMatrix;
}

// Sorts a value list and counts its float, vector and matrix groups.
void SortAndCountValues(dynamic_array<GpuProgramParameters::ValueParameter>& values, uint32_t& floats, uint32_t& vectors, uint32_t& matrices)
{
    // The sort is not stable, so values of the same shape may change places; their final position
    // is the index that goes into the stream.
    std::sort(values.begin(), values.end(), ValueOrderLess);
    // For example, two floats, three vectors and two matrices stop the first loop at 2 and the
    // second at 5, which gives the counts 2, 3 and 2.
    size_t i = 0;
    while (i < values.size() && values[i].isMatrix == 0 && values[i].columnCount == 1)
        ++i;
    floats = static_cast<uint32_t>(i);
    while (i < values.size() && values[i].isMatrix == 0)
        ++i;
    vectors = static_cast<uint32_t>(i) - floats;
    matrices = static_cast<uint32_t>(values.size() - i);
}

int64_t ValueSectionSize(const dynamic_array<GpuProgramParameters::ValueParameter>& values)
{
    // Starts with the end word; each value then adds a 4-byte header and its elements. A float and
    // an array of three vectors make 4 + (4 + 4) + (4 + 48) = 64 bytes. The sum is 64-bit because
    // a large declared array could overflow 32 bits.
    int64_t size = 4;
    for (const GpuProgramParameters::ValueParameter& value : values)
        size += static_cast<int64_t>(DeclaredCount(value)) * kUploadElementSizes[UploadKindOf(value)] + 4;
    return size;
}

void AppendWord(dynamic_array<uint8_t>& buffer, uint32_t word)
{
    const size_t at = buffer.size();
    // Resizing may move the storage, so the address is taken from data() only afterwards.
    buffer.resize_uninitialized(at + 4);
    std::memcpy(buffer.data() + at, &word, 4);
}

void StoreWord(dynamic_array<uint8_t>& buffer, size_t at, uint32_t word)
{
    // Overwrites four bytes already in the buffer; the writers use it to fill in a count they
    // reserved earlier.
    std::memcpy(buffer.data() + at, &word, 4);
}

// Appends count elements from source and zeros up to declared; answers the
// position of the first element.
size_t AppendElements(dynamic_array<uint8_t>& buffer, const void* source, uint32_t count, uint32_t declared, uint32_t elementSize)
{
    const size_t at = buffer.size();
    // With 2 floats available and 4 declared, 8 bytes are copied and 8 are zeroed; with 6
    // available, only the first 4 are copied. The new bytes start uninitialised, so the zero fill
    // is what gives the tail a defined value.
    const size_t copied = static_cast<size_t>(std::min(count, declared)) * elementSize;
    const size_t total = static_cast<size_t>(declared) * elementSize;
    buffer.resize_uninitialized(at + total);
    if (copied > 0)
        std::memcpy(buffer.data() + at, source, copied);
    if (total > copied)
        std::memset(buffer.data() + at + copied, 0, total - copied);
    // A position stays valid when later appends move the storage, which a pointer would not.
    return at;
}

PropertyValueRef ResolveUploadValue(UploadValueKind kind, const ShaderPropertySheet* local, const ShaderPropertySheet* global, int32_t nameID)
{
    switch (kind)
    {
    case kUploadFloat:
        return ResolvePropertyFloat(local, global, nameID);
    case kUploadVector:
        return ResolvePropertyVector(local, global, nameID);
    default:
        return ResolvePropertyMatrix(local, global, nameID);
    }
}

void AddPatch(GpuProgramPatchList& patches, int32_t kind, uint64_t position, int32_t nameID, const PropertyValueRef& ref, int32_t parameterIndex,
              int32_t samplerIndex, uint32_t available, uint32_t declared)
{
    GpuProgramPatchEntry entry;
    entry.position = position;
    entry.nameID = nameID;
    // A default value has no place in a sheet to be read from again, which -1 records.
    entry.sourcePosition = ref.source == kPropertySourceDefault ? -1 : ref.sourcePosition;
    entry.parameterIndex = parameterIndex;
    entry.samplerIndex = samplerIndex;
    entry.availableCount = static_cast<uint16_t>(available);
    entry.declaredCount = static_cast<uint16_t>(declared);
    entry.padding = 0;
    patches.entries[kind].push_back(entry);
    // Value kinds add up declared elements, while textures and buffers count one for each entry.
    // An array of three vectors thus adds 3 to its total but one entry to its list.
    patches.totals[kind] += (kind == kGpuPatchTextures || kind == kGpuPatchBuffers) ? 1 : declared;
}

bool IsPatchedSource(int32_t source)
{
    // A value from the local sheet is left out, so it gets no patch entry.
    return source == kPropertySourceGlobalSheet || source == kPropertySourceBuiltin || source == kPropertySourceDefault;
}

void WriteValueSection(const dynamic_array<GpuProgramParameters::ValueParameter>& values, const ShaderPropertySheet* local,
                       const ShaderPropertySheet* global, dynamic_array<uint8_t>& buffer, uint64_t baseOffset, GpuProgramPatchList* patches)
{
    for (size_t i = 0; i < values.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& value = values[i];
        const UploadValueKind kind = UploadKindOf(value);
        const uint32_t declared = DeclaredCount(value);
        const PropertyValueRef ref = ResolveUploadValue(kind, local, global, value.nameID);
        // The header packs the element count into the high half and the list index into the low
        // half: three elements at index 2 give 0x00030002. Each has to fit 16 bits.
        AppendWord(buffer, (declared << 16) | static_cast<uint32_t>(i & 0xFFFF));
        // At least one element is copied whatever count the lookup reports, so its value pointer
        // has to be readable for defaults too.
        const uint32_t available = static_cast<uint32_t>(ref.count > 0 ? ref.count : 1);
        const size_t at = AppendElements(buffer, ref.value, available, declared, kUploadElementSizes[kind]);
        // The position is that of the first element, past the header. It is counted from the start
        // of the buffer, including anything there before this call, and then shifted by
        // baseOffset.
        if (patches != nullptr && IsPatchedSource(ref.source))
            AddPatch(*patches, kind, baseOffset + at, value.nameID, ref, 0, 0, std::min(available, declared), declared);
    }
    // Written for an empty list as well, so that a reader can step over the section.
    AppendWord(buffer, kGpuValueSectionEnd);
}

// The sheet-only form: a value the sheet lacks is left out; the count is the
// smaller of the stored and the declared one.
void WriteSheetValueSection(const dynamic_array<GpuProgramParameters::ValueParameter>& values, const ShaderPropertySheet& sheet,
                            dynamic_array<uint8_t>& buffer)
{
    static const ShaderPropertyKind kSheetKinds[3] = {kShaderPropFloat, kShaderPropVector, kShaderPropMatrix};
    for (size_t i = 0; i < values.size(); ++i)
    {
        const GpuProgramParameters::ValueParameter& value = values[i];
        const UploadValueKind kind = UploadKindOf(value);
        FastPropertyName name;
        // Nothing is written for a missing value, but the index of the later ones still counts it,
        // so indices in this section may have gaps.
        name.index = value.nameID;
        const int32_t position = sheet.FindPropertyIndex(name, kSheetKinds[kind]);
        if (position < 0)
            continue;
        const uint32_t stored = static_cast<uint32_t>(std::max(sheet.GetArraySize(position), 1));
        // The count serves as both available and declared, so no zeros are added: 2 stored of 3
        // declared give a header count of 2 and two elements, where WriteValues would write three.
        const uint32_t count = std::min(stored, DeclaredCount(value));
        AppendWord(buffer, (count << 16) | static_cast<uint32_t>(i & 0xFFFF));
        AppendElements(buffer, sheet.GetData() + sheet.GetDataOffset(position), count, count, kUploadElementSizes[kind]);
    }
    AppendWord(buffer, kGpuValueSectionEnd);
}

void AppendPropertyId(dynamic_array<int32_t>* propertyIds, int32_t nameID)
{
    // All bits of -1 are set, so the tag test alone would reject it; it is let through explicitly.
    // Built-in ids are left out of the list.
    if (propertyIds != nullptr && (nameID == -1 || (nameID & FastPropertyName::kBuiltinTagMask) == 0))
        propertyIds->push_back(nameID);
}
} // namespace

GpuProgramParameters::GpuProgramParameters() = default;

void GpuProgramParameters::AddValue(int32_t nameID, const ValueParameter& value, int32_t constantBuffer, int32_t structIndex)
{
    // The constant buffer, and the structure if there is one, have to exist before their values
    // are added. A value with an unknown buffer index joins the loose values, while a structure
    // member with a bad index is dropped.
    const bool inBuffer = constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < m_ConstantBuffers.size();
    if (structIndex != -1)
    {
        if (!inBuffer || structIndex < 0 || static_cast<size_t>(structIndex) >= m_ConstantBuffers[constantBuffer].structs.size())
            return;
        // The array size is not carried over to a structure member.
        m_ConstantBuffers[constantBuffer].structs[structIndex].members.push_back(
            {nameID, value.index, value.type, value.rowCount, value.columnCount});
        return;
    }
    if (inBuffer)
        m_ConstantBuffers[constantBuffer].values.push_back(value);
    else
        m_Values.push_back(value);
}

void GpuProgramParameters::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension,
                                          int32_t constantBuffer, int32_t structIndex, dynamic_array<int32_t>* propertyIds)
{
    const int32_t id = ShaderPropertyIdFromName(name);
    AppendPropertyId(propertyIds, id);
    // One row and a zero matrix flag make this a float when dimension is 1 and a vector otherwise.
    const ValueParameter value{id, index, arraySize, type, 1, static_cast<uint8_t>(dimension), 0};
    AddValue(id, value, constantBuffer, structIndex);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount, int32_t columnCount,
                                          int32_t constantBuffer, int32_t structIndex, dynamic_array<int32_t>* propertyIds, uint8_t matrixFlags)
{
    const int32_t id = ShaderPropertyIdFromName(name);
    AppendPropertyId(propertyIds, id);
    const ValueParameter value{id, index, arraySize, type, static_cast<uint8_t>(rowCount), static_cast<uint8_t>(columnCount), matrixFlags};
    // Structure members never fill a per-draw slot, even when their name matches a built-in
    // matrix.
    if (structIndex == -1)
    {
        int32_t slot = -1;
        // The slot range is checked because it indexes a fixed array. A later matrix for the same
        // slot replaces the earlier one.
        if (name != nullptr && FindBuiltinPerDrawMatrix(name, &slot) && slot >= 0 && slot < kGpuPerDrawMatrixCount)
        {
            PerDrawMatrixSlot& matrix = m_PerDrawMatrices[slot];
            matrix.offset = index;
            matrix.rowCount = static_cast<int16_t>(rowCount);
            matrix.columnCount = static_cast<int16_t>(columnCount);
            const bool inBuffer = constantBuffer >= 0 && static_cast<size_t>(constantBuffer) < m_ConstantBuffers.size();
            // The buffer's name and size are copied now, so later changes to the buffer do not
            // reach the slot. Zero for both means the matrix lies outside a constant buffer.
            matrix.bufferNameID = inBuffer ? m_ConstantBuffers[constantBuffer].nameID : 0;
            matrix.bufferSize = inBuffer ? m_ConstantBuffers[constantBuffer].size : 0;
            matrix.flag = matrixFlags == 3 ? 1 : 0;
            // Object-to-world and world-to-object are per-draw values only.
            if (slot < 2)
                return;
        }
    }
    // Per-draw matrices from slot 2 up arrive here too, so they are kept both in their slot and as
    // ordinary values.
    AddValue(id, value, constantBuffer, structIndex);
}

void GpuProgramParameters::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, bool multisampled, int32_t dimension,
                                           dynamic_array<int32_t>* propertyIds)
{
    const int32_t id = ShaderPropertyIdFromName(name);
    AppendPropertyId(propertyIds, id);
    m_Textures.push_back({id, index, samplerIndex, multisampled ? 1 : 0, dimension});
}

void GpuProgramParameters::AddUAVParam(const char* name, int32_t index, int32_t secondIndex, dynamic_array<int32_t>* propertyIds)
{
    const int32_t id = ShaderPropertyIdFromName(name);
    AppendPropertyId(propertyIds, id);
    // Neither writer puts these into the stream, so ComputeValueBufferSize counts nothing for
    // them.
    m_UAVs.push_back({id, index, secondIndex});
}

void GpuProgramParameters::AddBufferParam(const char* name, int32_t index, dynamic_array<int32_t>* propertyIds, int32_t secondIndex,
                                          int32_t thirdIndex)
{
    const int32_t id = ShaderPropertyIdFromName(name);
    AppendPropertyId(propertyIds, id);
    m_Buffers.push_back({id, index, secondIndex, thirdIndex});
}

void GpuProgramParameters::ComputeValueBufferSize()
{
    SortAndCountValues(m_Values, m_FloatCount, m_VectorCount, m_MatrixCount);
    int64_t size = ValueSectionSize(m_Values);
    for (ConstantBuffer& buffer : m_ConstantBuffers)
    {
        SortAndCountValues(buffer.values, buffer.floatCount, buffer.vectorCount, buffer.matrixCount);
        // WriteValues writes only the end word for these two kinds, hence 4 bytes. Their values
        // are still sorted, because WriteSheetValues can write those of an instancing buffer.
        const bool skipped = buffer.kind == kGpuConstantBufferInstancing || buffer.kind == kGpuConstantBufferWellKnown;
        size += skipped ? 4 : ValueSectionSize(buffer.values);
    }
    // A program with one texture and nothing else needs 4 for the empty value section, 4 + 16
    // here, 4 for samplers and 4 for buffers: 32 bytes.
    size += 4 + 16 * static_cast<int64_t>(m_Textures.size());
    size += 4 + 8 * static_cast<int64_t>(m_Samplers.size());
    size += 20 * static_cast<int64_t>(m_Buffers.size()) + 4;
    // The size only guides a reservation, so a sum too large for the field is capped instead of
    // wrapping to a negative number.
    m_ValueBufferSize = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

void GpuProgramParameters::WriteValues(const ShaderPropertySheet* local, const ShaderPropertySheet* global, dynamic_array<uint8_t>& buffer,
                                       uint64_t baseOffset, GpuProgramPatchList* patches, bool* missingTexture) const
{
    // Output is appended, so the room is added to what the buffer already holds. A size not yet
    // computed costs only extra growth, as each append resizes for itself.
    buffer.reserve(buffer.size() + static_cast<size_t>(std::max(m_ValueBufferSize, 0)));
    bool missing = false;

    WriteValueSection(m_Values, local, global, buffer, baseOffset, patches);
    for (const ConstantBuffer& constantBuffer : m_ConstantBuffers)
    {
        // The section is kept, though empty, so that the n-th buffer section still belongs to the
        // n-th constant buffer.
        if (constantBuffer.kind == kGpuConstantBufferInstancing || constantBuffer.kind == kGpuConstantBufferWellKnown)
            AppendWord(buffer, kGpuValueSectionEnd);
        else
            WriteValueSection(constantBuffer.values, local, global, buffer, baseOffset, patches);
    }

    // The position of the count is remembered and not its address, since the bindings appended
    // below may move the storage.
    const size_t countAt = buffer.size();
    AppendWord(buffer, 0);
    for (const TextureParameter& texture : m_Textures)
    {
        const PropertyValueRef ref = ResolvePropertyTexture(local, global, texture.nameID, texture.dimension);
        GpuTextureBinding binding;
        ValidateSamplerMultisampling(*static_cast<const ResolvedTexture*>(ref.value), texture.index, texture.samplerIndex,
                                     texture.multisampled != 0, binding);
        const size_t at = buffer.size();
        buffer.resize_uninitialized(at + sizeof(binding));
        std::memcpy(buffer.data() + at, &binding, sizeof(binding));
        // One texture that falls back to its default is enough to set the flag. Its binding is
        // still written, so the count below equals the size of the list.
        missing = missing || ref.source == kPropertySourceDefault;
        // Unlike values and buffers, a default texture gets no patch entry; it shows only in the
        // missing flag.
        if (patches != nullptr && (ref.source == kPropertySourceGlobalSheet || ref.source == kPropertySourceBuiltin))
        {
            // For a built-in texture the entry carries the tagged built-in position instead of the
            // property's own id.
            const int32_t nameID = ref.source == kPropertySourceBuiltin ? (ref.sourcePosition | FastPropertyName::kBuiltinTextureTag) : texture.nameID;
            AddPatch(*patches, kGpuPatchTextures, baseOffset + at, nameID, ref, texture.index, texture.samplerIndex, 1, 1);
        }
    }
    if (!m_Textures.empty())
        StoreWord(buffer, countAt, static_cast<uint32_t>(m_Textures.size()));
    // Set in both cases, so a true left from an earlier call is cleared.
    if (missingTexture != nullptr)
        *missingTexture = missing;

    for (size_t j = 0; j < m_Buffers.size(); ++j)
    {
        const PropertyValueRef ref = ResolvePropertyBuffer(local, global, m_Buffers[j].nameID);
        uint32_t handle = 0;
        std::memcpy(&handle, ref.value, 4);
        AppendWord(buffer, static_cast<uint32_t>(j));
        // Taken after the index word, so that a patch overwrites the handle and leaves the index
        // alone.
        const size_t at = buffer.size();
        AppendWord(buffer, handle);
        if (patches != nullptr && IsPatchedSource(ref.source))
            AddPatch(*patches, kGpuPatchBuffers, baseOffset + at, m_Buffers[j].nameID, ref, 0, 0, 1, 1);
    }
    // This section ends with a marker and has no leading count, unlike the texture and sampler
    // sections around it.
    AppendWord(buffer, kGpuBufferSectionEnd);

    AppendWord(buffer, static_cast<uint32_t>(m_Samplers.size()));
    if (!m_Samplers.empty())
    {
        const size_t at = buffer.size();
        buffer.resize_uninitialized(at + m_Samplers.size() * sizeof(SamplerEntry));
        std::memcpy(buffer.data() + at, m_Samplers.data(), m_Samplers.size() * sizeof(SamplerEntry));
    }
}

void GpuProgramParameters::WriteSheetValues(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& buffer) const
{
    WriteSheetValueSection(m_Values, sheet, buffer);
    for (const ConstantBuffer& constantBuffer : m_ConstantBuffers)
    {
        // Instancing buffers are written here, unlike in WriteValues; only the well-known kind is
        // left empty.
        if (constantBuffer.kind == kGpuConstantBufferWellKnown)
            AppendWord(buffer, kGpuValueSectionEnd);
        else
            WriteSheetValueSection(constantBuffer.values, sheet, buffer);
    }

    const size_t countAt = buffer.size();
    AppendWord(buffer, 0);
    // Textures may be skipped below, so the count has to come from the bindings written: three
    // parameters of which one is absent from the sheet give 2.
    uint32_t written = 0;
    for (const TextureParameter& texture : m_Textures)
    {
        FastPropertyName name;
        name.index = texture.nameID;
        const int32_t position = sheet.FindPropertyIndex(name, kShaderPropTexture);
        if (position < 0)
            continue;
        const TextureBindingRecord& record = sheet.GetTextureRecordAtOffset(sheet.GetDataOffset(position));
        // An unset texture or one of another dimension is left out, with no default put in its
        // place; kTexDimAny accepts every dimension.
        if (record.textureID == 0 || (texture.dimension != kTexDimAny && record.dimension != texture.dimension))
            continue;
        const GpuTextureBinding binding{texture.index, texture.samplerIndex, record.multisampled, record.textureID};
        const size_t at = buffer.size();
        buffer.resize_uninitialized(at + sizeof(binding));
        std::memcpy(buffer.data() + at, &binding, sizeof(binding));
        ++written;
    }
    if (written != 0)
        StoreWord(buffer, countAt, written);

    for (size_t j = 0; j < m_Buffers.size(); ++j)
    {
        FastPropertyName name;
        name.index = m_Buffers[j].nameID;
        const int32_t position = sheet.FindPropertyIndex(name, kShaderPropBuffer);
        if (position < 0)
            continue;
        uint32_t handle = 0;
        std::memcpy(&handle, sheet.GetData() + sheet.GetDataOffset(position), 4);
        AppendWord(buffer, static_cast<uint32_t>(j));
        // The index is the place in m_Buffers, not a running number, so skipped buffers leave
        // gaps.
        AppendWord(buffer, handle);
    }
    AppendWord(buffer, kGpuBufferSectionEnd);
    // A sampler count of zero keeps the layout the same as that of WriteValues.
    AppendWord(buffer, 0);
}

const uint8_t* ApplyTextureSection(const uint8_t* position, int32_t shaderStage)
{
    // Position has to stand on the count word of a texture section. The answer is the first byte
    // after the section, so calls can be chained; an empty section moves on by 4 bytes without a
    // device call.
    uint32_t count = 0;
    std::memcpy(&count, position, 4);
    position += 4;
    if (count != 0)
    {
        // The bytes are passed on in place, so GfxTextureParam and GpuTextureBinding need the same
        // layout.
        GetGfxDevice().SetTextures(shaderStage, static_cast<int>(count), reinterpret_cast<const GfxTextureParam*>(position));
        position += static_cast<size_t>(count) * sizeof(GpuTextureBinding);
    }
    return position;
}

const uint8_t* ApplySamplerSection(const uint8_t* position, int32_t shaderStage)
{
    // In a full stream this section follows the buffer section, so the position
    // ApplyTextureSection answers is not yet the one needed here. Three samplers of 8 bytes move
    // it on by 4 + 24 = 28.
    uint32_t count = 0;
    std::memcpy(&count, position, 4);
    position += 4;
    if (count != 0)
    {
        GetGfxDevice().SetTextureSamplers(shaderStage, static_cast<int>(count), reinterpret_cast<const GfxSamplerParam*>(position));
        position += static_cast<size_t>(count) * sizeof(GpuProgramParameters::SamplerEntry);
    }
    return position;
}
