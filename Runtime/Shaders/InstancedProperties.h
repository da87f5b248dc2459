#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Shaders/ShaderPropertyNames.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPropertySheet;

// Per-instance members of instancing constant buffers: the built-in
// per-instance rows, the entries a layout keeps for each member, the walk
// and value conversion the two fills share (from render nodes, from a sheet
// of per-instance arrays), and their warnings.

// Data types and shapes of an entry.
enum InstancedDataType : uint8_t
{
    kInstancedDataFloat = 0, // 4 bytes per component
    kInstancedDataHalf = 1,  // 2 bytes
    kInstancedDataInt = 2,   // 4 bytes
};

// The shape selects the property-sheet kind searched (float, vector, matrix).
enum InstancedShape : uint8_t
{
    kInstancedShapeScalar = 0,
    kInstancedShapeVector = 1,
    kInstancedShapeMatrix = 2,
};

// Rows of the built-in table.
enum BuiltinInstancedRow : uint8_t
{
    kInstancedRenderingLayer = 0,
    kInstancedLODFade = 1,
    kInstancedSpriteFlip = 2,
    kInstancedSpriteColor = 3,
    kInstancedSHAr = 4,
    kInstancedSHAg = 5,
    kInstancedSHAb = 6,
    kInstancedSHBr = 7,
    kInstancedSHBg = 8,
    kInstancedSHBb = 9,
    kInstancedSHC = 10,
    kInstancedProbesOcclusion = 11,
    kInstancedLightmapST = 12,
    kInstancedDynamicLightmapST = 13,
    kInstancedObjectToWorld = 14,
    kInstancedWorldToObject = 15,
    kBuiltinInstancedPropertyCount = 16,
    // builtinIndex of an ordinary property.
    kInstancedNotBuiltin = 255,
};

// One row: values are searched in sheets under the lookup name; the shader
// names the buffer member by the member name. groupSize rows from this one
// form a group (0: not a group leader).
struct BuiltinInstancedProperty
{
    const char* lookupText;
    const char* memberText;
    uint8_t components;
    const char* shaderType;
    uint8_t groupSize;
    FastPropertyName lookupName;
    FastPropertyName memberName;
};

// The sixteen rows, ids -1 until RegisterBuiltinInstancedProperties ran.
extern BuiltinInstancedProperty kBuiltinInstancedProperties[kBuiltinInstancedPropertyCount];

// Interns both names of every row: the start-up initialiser of the unit
// (initialise order 1, after the property-name registry), before any layout
// is built. Again after the registry was rebuilt.
void RegisterBuiltinInstancedProperties();

// One per-instance member of an instancing buffer (12 bytes).
struct InstancedPropertyEntry
{
    // Property id searched in sheets (a built-in row's lookup name).
    int32_t name;
    uint8_t bufferIndex;
    uint8_t builtinIndex;
    // Low 4 bits InstancedDataType, high 4 bits InstancedShape.
    uint8_t typeAndShape;
    uint8_t componentCount;
    // Byte offset of instance 0's member, and bytes to the next instance's.
    uint16_t offset;
    uint16_t stride;

    InstancedDataType GetDataType() const { return static_cast<InstancedDataType>(typeAndShape & 0x0Fu); }
    InstancedShape GetShape() const { return static_cast<InstancedShape>(typeAndShape >> 4); }
};
static_assert(sizeof(InstancedPropertyEntry) == 12, "entries are 12 bytes");

using InstancedPropertyEntries = dynamic_array<InstancedPropertyEntry>;

// Bytes of one component of the data type: 4, 2, 4.
uint32_t GetInstancedElementSize(InstancedDataType type);

// Adds one member to a layout's entry list, kept sorted by (bufferIndex,
// offset): null when the data type code (that of a program parameter
// record: 0 float, 1 and 5 int, 3 half) cannot be instanced or an entry
// already sits at that buffer and offset. A stride of 0 stands for the
// member's own size.
InstancedPropertyEntry* InsertInstancedPropertyEntry(InstancedPropertyEntries& entries, int32_t name, uint32_t bufferIndex,
                                                     int32_t dataTypeCode, int32_t rows, int32_t columns, uint32_t stride,
                                                     uint32_t offset);

// Sets bit k of groupBits for each group led by row k whose members follow
// each other in the list, in one buffer, with one stride and data type, each
// starting where the previous one ends.
void DetectInstancedBuiltinGroups(const InstancedPropertyEntry* entries, size_t count, uint32_t& groupBits);

// Where a value lives: 0 in the first sheet, 1 only in the second, 2 in
// neither (index -1, offset 0).
struct InstancedPropertyValue
{
    int32_t where;
    int32_t index;
    int32_t offset;
};
InstancedPropertyValue FindInstancedPropertyValue(int32_t name, InstancedShape shape, const ShaderPropertySheet* first,
                                                  const ShaderPropertySheet& second);

// Floats a sheet stores per element of the shape (1, 4, 16) and bytes
// between elements of an array (4, 16, 64).
uint32_t GetInstancedShapeFloats(InstancedShape shape);

// One step of the entry walk from position: the entry, its component count
// (the whole group's when it stands for a merged group) and the position of
// the next entry to visit.
struct InstancedEntryStep
{
    const InstancedPropertyEntry* entry;
    uint32_t componentCount;
    uint32_t memberCount; // entries the step covers: 1, or the group size
    size_t next;
};
InstancedEntryStep StepInstancedEntries(const InstancedPropertyEntry* entries, size_t count, size_t position,
                                        uint32_t contiguousGroupBits, uint32_t unmergedGroupBits);

// Writes count components converted to the data type: floats as they are,
// halves rounded to nearest (ties away from zero), ints truncated toward
// zero.
void WriteInstancedComponents(uint8_t* destination, InstancedDataType type, const float* source, uint32_t count);

// Zeros enough for any member (32 floats).
extern const float kInstancedZeros[32];

// The warnings (log mode 0x200, the entry's name as text).
void LogInstancedPropertyIgnored(int32_t name);
void LogInstancedPropertyUnhandled(int32_t name);
