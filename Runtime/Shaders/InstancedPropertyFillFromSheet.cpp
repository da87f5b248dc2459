/*
 * Turns shader property sheets into the per-instance bytes of instancing buffers, for one range of
 * instances at a time. InstancingCustomData carries the inputs of a draw and holds a counted
 * reference on its sheet, so copies stay valid independently. FillInstancedPropertiesFromSheet
 * walks the layout's entries in steps, where a step is one member or a contiguous group merged
 * into one write, and picks a SheetFill method by component count, builtin row and supplied data.
 * Ordinary is the general path and falls back from the sheet to the material to a constant;
 * Constant and WorldMatrices bypass that lookup. The merge bits chosen in the constructors and the
 * cases of the switch depend on each other and must be changed together.
 */
#include "Runtime/Shaders/InstancedPropertyFillFromSheet.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// With no coefficients supplied, both coefficient groups are kept unmerged, so their members reach
// Ordinary one by one and are looked up by name.
InstancingCustomData::InstancingCustomData()
    : unmergedGroupBits((1u << kInstancedSpriteFlip) | (1u << kInstancedLightmapST) | (1u << kInstancedSHAr) | (1u << kInstancedSHBr)),
      instanceSheet(nullptr), sh{}, probeOcclusion{}, occlusionChannel(0), supplied(0)
{
}

InstancingCustomData::InstancingCustomData(ShaderPropertySheet* sheet, const Vector4f* firstOrder, const Vector4f* secondOrder,
                                           const Vector4f* occlusion, int32_t channel)
    : InstancingCustomData()
{
    instanceSheet = sheet;
    if (instanceSheet != nullptr)
        instanceSheet->AddRef();
    // Replaces the default bits: a coefficient group gets its bit back below only when its vectors
    // are null, since a merged group can be written in one go only from supplied vectors.
    unmergedGroupBits = (1u << kInstancedSpriteFlip) | (1u << kInstancedLightmapST);
    if (firstOrder != nullptr)
    {
        std::copy(firstOrder, firstOrder + 3, sh);
        supplied |= kSuppliedFirstOrderSH;
    }
    else
        unmergedGroupBits |= 1u << kInstancedSHAr;
    if (secondOrder != nullptr)
    {
        // The second order follows the first three vectors, so sh is indexed by builtin row minus
        // kInstancedSHAr: row 7 is sh[3] and row 10 is sh[6].
        std::copy(secondOrder, secondOrder + 4, sh + 3);
        supplied |= kSuppliedSecondOrderSH;
    }
    else
        unmergedGroupBits |= 1u << kInstancedSHBr;
    if (occlusion != nullptr)
    {
        probeOcclusion = *occlusion;
        supplied |= kSuppliedProbesOcclusion;
        // A negative channel keeps Ordinary from overwriting the fourth component of the last
        // coefficient row; the supplied occlusion vector is used instead.
        occlusionChannel = -1;
    }
    else
        occlusionChannel = channel;
}

InstancingCustomData::InstancingCustomData(const InstancingCustomData& other)
    : unmergedGroupBits(other.unmergedGroupBits), instanceSheet(other.instanceSheet), probeOcclusion(other.probeOcclusion),
      occlusionChannel(other.occlusionChannel), supplied(other.supplied)
{
    std::copy(other.sh, other.sh + 7, sh);
    if (instanceSheet != nullptr)
        instanceSheet->AddRef();
}

InstancingCustomData& InstancingCustomData::operator=(const InstancingCustomData& other)
{
    if (this == &other)
        return *this;
    // The new reference is taken before the old one is dropped, so when both sides hold the same
    // sheet its count rises first and cannot reach zero in between.
    if (other.instanceSheet != nullptr)
        other.instanceSheet->AddRef();
    if (instanceSheet != nullptr)
        instanceSheet->Release();
    unmergedGroupBits = other.unmergedGroupBits;
    instanceSheet = other.instanceSheet;
    std::copy(other.sh, other.sh + 7, sh);
    probeOcclusion = other.probeOcclusion;
    occlusionChannel = other.occlusionChannel;
    supplied = other.supplied;
    return *this;
}

InstancingCustomData::~InstancingCustomData()
{
    if (instanceSheet != nullptr)
        instanceSheet->Release();
}

namespace
{
const float kOnes[4] = {1.0f, 1.0f, 1.0f, 1.0f};

struct SheetFill
{
    uint8_t* const* buffers;
    uint32_t first;
    uint32_t count;
    const ShaderPropertySheet& material;
    const InstancingCustomData& data;

    // Address of an entry's value for an instance numbered within the whole draw; instance must
    // not be below first, as the subtraction is unsigned. With first 200, offset 16 and stride 64,
    // instance 205 lands at byte 16 + 5 * 64 = 336. The cast makes the product size_t wide.
    uint8_t* Member(const InstancedPropertyEntry& entry, uint32_t instance) const
    {
        return buffers[entry.bufferIndex] + entry.offset + static_cast<size_t>(instance - first) * entry.stride;
    }

    // Components of one element of a sheet value, padded with zeros to the
    // member's count.
    static void Write(uint8_t* destination, const InstancedPropertyEntry& entry, const float* element, uint32_t elementFloats)
    {
        float values[32] = {};
        const uint32_t components = std::min<uint32_t>(entry.componentCount, 32);
        // Copies no more than the source element has, so a one-float value in a four-component
        // member becomes (x, 0, 0, 0) and nothing past the element is read.
        std::memcpy(values, element, std::min(components, elementFloats) * sizeof(float));
        WriteInstancedComponents(destination, entry.GetDataType(), values, components);
    }

    // Fills one member in two stretches: instances the sheet's array reaches, then the rest with a
    // single value. With first 100, count 50 and an array of 120, instances 100 to 119 come from
    // the array and 120 to 149 from the material or the constant.
    void Ordinary(const InstancedPropertyEntry& entry) const
    {
        const InstancedShape shape = entry.GetShape();
        const uint32_t floats = GetInstancedShapeFloats(shape);
        const uint32_t end = first + count;
        uint32_t next = first;
        const ShaderPropertySheet* sheet = data.instanceSheet;
        const InstancedPropertyValue found = FindInstancedPropertyValue(entry.name, shape, sheet, material);
        if (found.where == 0)
        {
            const uint32_t length = static_cast<uint32_t>(sheet->GetArraySize(found.index));
            // When the array ends before first, limit is below first: the loop does not run, and
            // the max below keeps next at first so the whole range gets the fallback.
            const uint32_t limit = std::min(length, end);
            const float* values = sheet->GetValueAtOffset<float>(found.offset);
            for (uint32_t i = first; i < limit; ++i)
                Write(Member(entry, i), entry, values + static_cast<size_t>(i) * floats, floats);
            // Must follow the loop above, which writes all components of the row and would
            // otherwise overwrite the replaced one.
            if (entry.builtinIndex == kInstancedSHC && entry.GetDataType() != kInstancedDataInt && data.occlusionChannel >= 0 &&
                data.occlusionChannel < 4 && entry.componentCount >= 4)
                ReplaceOcclusionChannel(entry, limit);
            next = std::max(next, limit);
        }
        if (next >= end)
            return;
        // A sheet array that ran out says nothing about the material, so the lookup is repeated
        // without the sheet. A result already from the material, where 1, is reused.
        const InstancedPropertyValue fromMaterial = found.where == 1 ? found : FindInstancedPropertyValue(entry.name, shape, nullptr, material);
        const float* value = kInstancedZeros;
        // Write may read this many floats from the zeros, which covers its own limit of 32
        // components.
        uint32_t valueFloats = 32;
        if (fromMaterial.where != 2)
        {
            value = material.GetValueAtOffset<float>(fromMaterial.offset);
            valueFloats = floats;
        }
        else if (entry.builtinIndex == kInstancedProbesOcclusion)
        {
            value = kOnes;
            valueFloats = 4;
        }
        for (uint32_t i = next; i < end; ++i)
            Write(Member(entry, i), entry, value, valueFloats);
    }

    // The fourth component of the coefficients just written from the sheet
    // takes the chosen channel of the sheet's probe-occlusion array.
    void ReplaceOcclusionChannel(const InstancedPropertyEntry& entry, uint32_t limit) const
    {
        const ShaderPropertySheet& sheet = *data.instanceSheet;
        const int32_t index = sheet.FindPropertyIndex(kBuiltinInstancedProperties[kInstancedProbesOcclusion].lookupName, kShaderPropVector);
        if (index < 0)
            return;
        const uint32_t length = static_cast<uint32_t>(sheet.GetArraySize(index));
        const float* occlusion = sheet.GetValueAtOffset<float>(sheet.GetDataOffset(index));
        const uint32_t elementSize = GetInstancedElementSize(entry.GetDataType());
        // Steps over three components to the fourth; the source is four floats per instance, so
        // instance 5 with channel 2 reads float 22. Instances past the occlusion array keep the
        // component already written.
        for (uint32_t i = first; i < std::min(length, limit); ++i)
            WriteInstancedComponents(Member(entry, i) + 3 * elementSize, entry.GetDataType(), occlusion + 4 * i + data.occlusionChannel, 1);
    }

    // The same vectors for every instance.
    void Constant(const InstancedPropertyEntry& entry, const Vector4f* vectors, uint32_t vectorCount) const
    {
        // A merged group is written through its first member's offset, which works because its
        // members lie contiguously in the element.
        for (uint32_t i = first; i < first + count; ++i)
            WriteInstancedComponents(Member(entry, i), entry.GetDataType(), &vectors[0].x, 4 * vectorCount);
    }

    // Row 14's matrices (which: 1 the matrix, 2 its inverse, 3 both).
    void WorldMatrices(const InstancedPropertyEntry& entry, int which) const
    {
        const ShaderPropertySheet* sheet = data.instanceSheet;
        uint32_t limit = first;
        const Matrix4x4f* matrices = nullptr;
        if (sheet != nullptr)
        {
            const int32_t index = sheet->FindPropertyIndex(kBuiltinInstancedProperties[kInstancedObjectToWorld].lookupName, kShaderPropMatrix);
            if (index >= 0)
            {
                // Clamped to first .. first + count. Without a matrix array limit stays at first,
                // so the test in the loop also keeps the null matrices pointer from being read.
                limit = std::max(first, std::min(static_cast<uint32_t>(sheet->GetArraySize(index)), first + count));
                matrices = sheet->GetValueAtOffset<Matrix4x4f>(sheet->GetDataOffset(index));
            }
        }
        const uint32_t floats = which == 3 ? 32 : 16;
        for (uint32_t i = first; i < first + count; ++i)
        {
            float values[32] = {};
            if (i < limit)
            {
                const Matrix4x4f& matrix = matrices[i];
                if (which & 1)
                    std::memcpy(values, matrix.GetPtr(), 16 * sizeof(float));
                if (which & 2)
                {
                    // The inverse is computed here from the instance's matrix, not read from the
                    // sheet. For both matrices it goes to floats 16 to 31, behind the matrix
                    // itself.
                    Matrix4x4f inverse;
                    Matrix4x4f::InvertAffine(matrix, inverse);
                    std::memcpy(values + (which == 3 ? 16 : 0), inverse.GetPtr(), 16 * sizeof(float));
                }
            }
            WriteInstancedComponents(Member(entry, i), kInstancedDataFloat, values, floats);
        }
    }
};
} // namespace

void FillInstancedPropertiesFromSheet(const InstancedPropertyEntry* entries, size_t entryCount, uint32_t contiguousGroupBits,
                                      uint8_t* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet& materialSheet,
                                      const InstancingCustomData& data)
{
    if (count == 0)
        return;
    const SheetFill fill{buffers, first, count, materialSheet, data};
    size_t position = 0;
    while (position < entryCount)
    {
        // Both bit masks take part: a group can be merged only if its members are contiguous in
        // the buffer and its bit is absent from unmergedGroupBits.
        const InstancedEntryStep step = StepInstancedEntries(entries, entryCount, position, contiguousGroupBits, data.unmergedGroupBits);
        // Kept because position moves on before the ordinary lambda runs, and the lambda indexes
        // the members of this step from here.
        const size_t at = position;
        position = step.next;
        const InstancedPropertyEntry& entry = *step.entry;
        const uint32_t c = step.componentCount;
        const uint32_t k = entry.builtinIndex;
        const InstancedDataType type = entry.GetDataType();
        const bool merged = step.memberCount > 1;
        auto ordinary = [&] {
            for (uint32_t m = 0; m < step.memberCount; ++m)
                fill.Ordinary(entries[at + m]);
        };

        // Integer members skip the supplied probe data and the matrix paths; the count tested is
        // the step's total, so a merged group counts as its sum.
        if (type == kInstancedDataInt)
        {
            if (c >= 1 && c <= 4)
                ordinary();
            else if (c == 32)
                LogInstancedPropertyUnhandled(entry.name);
            else
                LogInstancedPropertyIgnored(entry.name);
            continue;
        }
        const bool isFloat = type == kInstancedDataFloat;
        switch (c)
        {
        case 1:
        case 2:
        case 3:
        case 6:
        case 8:
            ordinary();
            break;
        case 4:
            // Reached for a coefficient that stands alone, for example when its group is not
            // contiguous in this buffer; the supplied vector still takes precedence over the
            // sheet.
            if (k >= kInstancedSHAr && k <= kInstancedSHAb && (data.supplied & InstancingCustomData::kSuppliedFirstOrderSH))
                fill.Constant(entry, &data.sh[k - kInstancedSHAr], 1);
            else if (k >= kInstancedSHBr && k <= kInstancedSHC && (data.supplied & InstancingCustomData::kSuppliedSecondOrderSH))
                fill.Constant(entry, &data.sh[k - kInstancedSHAr], 1);
            else if (k == kInstancedProbesOcclusion && (data.supplied & InstancingCustomData::kSuppliedProbesOcclusion))
                fill.Constant(entry, &data.probeOcclusion, 1);
            else
                ordinary();
            break;
        case 12:
            // Twelve components can also be one unrelated member, so both the row and the merge
            // are checked before three vectors are written.
            if (k == kInstancedSHAr && merged && (data.supplied & InstancingCustomData::kSuppliedFirstOrderSH))
                fill.Constant(entry, &data.sh[0], 3);
            else
                ordinary();
            break;
        case 16:
            if (k == kInstancedSHBr && merged && (data.supplied & InstancingCustomData::kSuppliedSecondOrderSH))
                fill.Constant(entry, &data.sh[3], 4);
            else if (isFloat && !merged && k == kInstancedObjectToWorld)
                fill.WorldMatrices(entry, 1);
            else if (isFloat && !merged && k == kInstancedWorldToObject)
                fill.WorldMatrices(entry, 2);
            else
                ordinary();
            break;
        case 32:
            // The merged pair is the one 32-component step that is produced; the matrix and its
            // inverse are written as one block of 128 bytes.
            if (isFloat && merged && k == kInstancedObjectToWorld)
                fill.WorldMatrices(entry, 3);
            else
                LogInstancedPropertyUnhandled(entry.name);
            break;
        default:
            LogInstancedPropertyIgnored(entry.name);
            break;
        }
    }
}
