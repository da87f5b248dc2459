/*
 * Builds and walks the lists that describe per-instance members of instancing buffers. Insertion
 * turns a shader's member into a compact, sorted entry and recognises built-in members by their
 * interned names. Detection then finds built-in groups laid out back to back, and the step
 * function uses those bits to treat a whole group as one run of components. For each step a fill
 * can look the value up in one of two sheets and write it out in the member's data type. The
 * built-in names must be registered before the first insertion.
 */
#include "Runtime/Shaders/InstancedProperties.h"

#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/StringFormat.h"

// Row order is fixed by BuiltinInstancedRow, because the row number is stored in entries and used
// as a bit position. A group's members must directly follow their leader: row 4 with size 3 covers
// rows 4, 5 and 6.
BuiltinInstancedProperty kBuiltinInstancedProperties[kBuiltinInstancedPropertyCount] = {
    {"velto_RenderingLayer", "velto_RenderingLayerArray", 1, "float", 0, {}, {}},
    {"velto_LODFade", "velto_LODFadeArray", 2, "float2", 0, {}, {}},
    {"velto_SpriteFlipArray", "velto_SpriteFlipArray", 2, "float2", 2, {}, {}},
    {"velto_SpriteRendererColorArray", "velto_SpriteRendererColorArray", 4, "float4", 0, {}, {}},
    {"velto_SHAr", "velto_SHArArray", 4, "float4", 3, {}, {}},
    {"velto_SHAg", "velto_SHAgArray", 4, "float4", 0, {}, {}},
    {"velto_SHAb", "velto_SHAbArray", 4, "float4", 0, {}, {}},
    {"velto_SHBr", "velto_SHBrArray", 4, "float4", 4, {}, {}},
    {"velto_SHBg", "velto_SHBgArray", 4, "float4", 0, {}, {}},
    {"velto_SHBb", "velto_SHBbArray", 4, "float4", 0, {}, {}},
    {"velto_SHC", "velto_SHCArray", 4, "float4", 0, {}, {}},
    {"velto_ProbesOcclusion", "velto_ProbesOcclusionArray", 4, "float4", 0, {}, {}},
    {"velto_LightmapST", "velto_LightmapSTArray", 4, "float4", 2, {}, {}},
    {"velto_DynamicLightmapST", "velto_DynamicLightmapSTArray", 4, "float4", 0, {}, {}},
    {"velto_ObjectToWorldArray", "velto_ObjectToWorldArray", 16, "float4x4", 2, {}, {}},
    {"velto_WorldToObjectArray", "velto_WorldToObjectArray", 16, "float4x4", 0, {}, {}},
};

// As long as the largest merged group: the two 16-component matrices of rows 14 and 15 together
// take 32 floats.
const float kInstancedZeros[32] = {};

void RegisterBuiltinInstancedProperties()
{
    for (BuiltinInstancedProperty& row : kBuiltinInstancedProperties)
    {
        row.lookupName.Init(row.lookupText);
        row.memberName.Init(row.memberText);
    }
}

namespace
{
void RegisterBuiltinInstancedPropertiesCallback(void*)
{
    RegisterBuiltinInstancedProperties();
}

// After the property-name registry (order 0).
InitCleanupRegistration s_BuiltinInstancedRecord;
InitCleanupAutoRegistration s_BuiltinInstancedRegistration(s_BuiltinInstancedRecord, RegisterBuiltinInstancedPropertiesCallback, nullptr, 1);
} // namespace

uint32_t GetInstancedElementSize(InstancedDataType type)
{
    return type == kInstancedDataHalf ? 2u : 4u;
}

// This is the sheet's storage, not the member's size. A member of 1 row and 3 columns has 3
// components, yet its values lie 4 floats apart in a sheet.
uint32_t GetInstancedShapeFloats(InstancedShape shape)
{
    switch (shape)
    {
    case kInstancedShapeScalar:
        return 1;
    case kInstancedShapeVector:
        return 4;
    default:
        return 16;
    }
}

InstancedPropertyEntry* InsertInstancedPropertyEntry(InstancedPropertyEntries& entries, int32_t name, uint32_t bufferIndex,
                                                     int32_t dataTypeCode, int32_t rows, int32_t columns, uint32_t stride,
                                                     uint32_t offset)
{
    // Stops at the first entry that does not sort before the new one. With entries at (0, 0), (0,
    // 16) and (1, 0), a member at (0, 8) gets position 1. An entry with the same buffer and offset
    // also stops the search, so the duplicate check below needs to look only at this position.
    size_t position = 0;
    while (position < entries.size() &&
           !(entries[position].bufferIndex > bufferIndex || (entries[position].bufferIndex == bufferIndex && entries[position].offset >= offset)))
        ++position;

    uint8_t builtinIndex = kInstancedNotBuiltin;
    for (uint32_t row = 0; row < kBuiltinInstancedPropertyCount; ++row)
    {
        // Matches only after registration, since until then the rows' ids are all -1. The entry
        // keeps the lookup name because that is what sheets are searched by.
        if (kBuiltinInstancedProperties[row].memberName.index == name)
        {
            name = kBuiltinInstancedProperties[row].lookupName.index;
            builtinIndex = static_cast<uint8_t>(row);
            break;
        }
    }

    if (position < entries.size() && entries[position].bufferIndex == bufferIndex && entries[position].offset == offset)
        return nullptr;

    InstancedDataType type;
    switch (dataTypeCode)
    {
    case 0:
        type = kInstancedDataFloat;
        break;
    case 1:
    case 5:
        type = kInstancedDataInt;
        break;
    case 3:
        type = kInstancedDataHalf;
        break;
    default:
        return nullptr;
    }
    // Counts the entry's byte-wide fields cannot hold are not instanced either.
    if (rows < 1 || columns < 1 || rows * columns > 255 || bufferIndex > 255 || offset > 0xFFFFu || stride > 0xFFFFu)
        return nullptr;

    // Two or more rows make a matrix whatever the column count; a single row is a scalar or a
    // vector.
    const InstancedShape shape = rows >= 2 ? kInstancedShapeMatrix : (columns == 1 ? kInstancedShapeScalar : kInstancedShapeVector);
    InstancedPropertyEntry entry;
    entry.name = name;
    entry.bufferIndex = static_cast<uint8_t>(bufferIndex);
    entry.builtinIndex = builtinIndex;
    entry.typeAndShape = static_cast<uint8_t>(type | (shape << 4));
    entry.componentCount = static_cast<uint8_t>(rows * columns);
    entry.offset = static_cast<uint16_t>(offset);
    // A half vector of 4 components gets typeAndShape 0x11 and, when no stride was given, a stride
    // of 2 * 4 = 8 bytes.
    const uint32_t ownSize = GetInstancedElementSize(type) * entry.componentCount;
    entry.stride = static_cast<uint16_t>(stride != 0 ? stride : (ownSize > 0xFFFFu ? 0xFFFFu : ownSize));
    // The pointer leads into the list itself, so a later insertion can shift or move the entry it
    // refers to.
    return entries.insert(entries.begin() + position, entry);
}

// Relies on the list's sort order, which puts adjoining members next to each other. Bits are only
// added to groupBits, never cleared, so its starting value is up to the caller.
void DetectInstancedBuiltinGroups(const InstancedPropertyEntry* entries, size_t count, uint32_t& groupBits)
{
    size_t b = 0;
    while (b < count)
    {
        const uint32_t k = entries[b].builtinIndex;
        // Ordinary properties carry 255 and get size 0, so they never lead a group.
        const uint32_t g = k < kBuiltinInstancedPropertyCount ? kBuiltinInstancedProperties[k].groupSize : 0;
        bool complete = g >= 1 && count - b >= g;
        for (uint32_t i = 1; complete && i < g; ++i)
        {
            const InstancedPropertyEntry& previous = entries[b + i - 1];
            const InstancedPropertyEntry& member = entries[b + i];
            // Float members of row 4's group at offsets 0, 16 and 32 pass, as each is 4 * 4 = 16
            // bytes long, and set bit 4. With the second at 32 instead, the group is incomplete.
            complete = member.builtinIndex == k + i && member.bufferIndex == previous.bufferIndex && member.stride == previous.stride &&
                       member.GetDataType() == previous.GetDataType() &&
                       member.offset == previous.offset + GetInstancedElementSize(previous.GetDataType()) * previous.componentCount;
        }
        if (complete)
        {
            groupBits |= 1u << k;
            b += g;
        }
        else
            ++b;
    }
}

namespace
{
ShaderPropertyKind KindOfShape(InstancedShape shape)
{
    switch (shape)
    {
    case kInstancedShapeScalar:
        return kShaderPropFloat;
    case kInstancedShapeVector:
        return kShaderPropVector;
    default:
        return kShaderPropMatrix;
    }
}
} // namespace

// The first sheet wins when both hold the value, and it may be null. The kind must match too: a
// float property of the same name does not satisfy a vector member.
InstancedPropertyValue FindInstancedPropertyValue(int32_t name, InstancedShape shape, const ShaderPropertySheet* first,
                                                  const ShaderPropertySheet& second)
{
    FastPropertyName id;
    id.index = name;
    const ShaderPropertyKind kind = KindOfShape(shape);
    if (first != nullptr)
    {
        const int32_t index = first->FindPropertyIndex(id, kind);
        if (index >= 0)
            return {0, index, first->GetDataOffset(index)};
    }
    const int32_t index = second.FindPropertyIndex(id, kind);
    if (index >= 0)
        return {1, index, second.GetDataOffset(index)};
    return {2, -1, 0};
}

// Position must be below count, as the entry is read at once. The returned next is always greater
// than position, so a walk that follows it ends.
InstancedEntryStep StepInstancedEntries(const InstancedPropertyEntry* entries, size_t count, size_t position,
                                        uint32_t contiguousGroupBits, uint32_t unmergedGroupBits)
{
    const InstancedPropertyEntry& entry = entries[position];
    InstancedEntryStep step{&entry, entry.componentCount, 1, position + 1};
    const uint32_t k = entry.builtinIndex;
    if (k >= kBuiltinInstancedPropertyCount)
        return step;
    const uint32_t g = kBuiltinInstancedProperties[k].groupSize;
    // Merging needs the group to be contiguous and not held back by unmergedGroupBits. The size
    // tests reject rows that lead no group and keep the loop below from reading past the list.
    if ((contiguousGroupBits & (1u << k)) == 0 || (unmergedGroupBits & (1u << k)) != 0 || g < 2 || count - position < g)
        return step;
    // For row 4's group this gives 4 + 4 + 4 = 12 components, with next three entries further on.
    for (uint32_t i = 1; i < g; ++i)
        step.componentCount += entries[position + i].componentCount;
    step.memberCount = g;
    step.next = position + g;
    return step;
}

void WriteInstancedComponents(uint8_t* destination, InstancedDataType type, const float* source, uint32_t count)
{
    switch (type)
    {
    case kInstancedDataFloat:
        std::memcpy(destination, source, count * sizeof(float));
        break;
    case kInstancedDataHalf:
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint16_t half = FloatToHalf(source[i]);
            // Copied byte by byte, so the destination needs no alignment.
            std::memcpy(destination + 2 * i, &half, sizeof(half));
        }
        break;
    case kInstancedDataInt:
        for (uint32_t i = 0; i < count; ++i)
        {
            // Truncated toward zero; values outside the int range saturate and
            // NaN reads as 0 rather than leaving the result undefined.
            const float value = source[i];
            int32_t converted = 0;
            // As a float this limit rounds up to 2147483648, so whatever passes below it fits an
            // int.
            if (value >= 2147483647.0f)
                converted = INT32_MAX;
            else if (value <= -2147483648.0f)
                converted = INT32_MIN;
            else if (!std::isnan(value))
                converted = static_cast<int32_t>(value);
            std::memcpy(destination + 4 * i, &converted, sizeof(converted));
        }
        break;
    }
}

namespace
{
// Entries hold only the numeric id, so the text is fetched back through the name type.
const char* NameText(int32_t name)
{
    FastPropertyName id;
    id.index = name;
    return id.GetName();
}
} // namespace

void LogInstancedPropertyIgnored(int32_t name)
{
    WarningString(Format("Instancing: Ignore property '%s' because the data type is not supported. Values are undefined.", NameText(name)).c_str());
}

void LogInstancedPropertyUnhandled(int32_t name)
{
    WarningString(Format("Instancing: Unhandled property '%s'. Values are undefined.", NameText(name)).c_str());
}
