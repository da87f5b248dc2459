#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/InstancedProperties.h"

class ShaderPropertySheet;

// The source of an instanced draw without renderers behind its instances:
// one sheet whose array properties hold element i for instance i, and the
// light-probe data supplied for all instances. Each fill job of a draw keeps
// its own copy (and so its own reference on the sheet).
struct InstancingCustomData
{
    enum SuppliedBits : uint8_t
    {
        kSuppliedFirstOrderSH = 1 << 0,
        kSuppliedSecondOrderSH = 1 << 1,
        kSuppliedProbesOcclusion = 1 << 2,
    };

    // Groups filled member by member even when contiguous: always the
    // sprite (2) and lightmap (12) groups, plus 4 and 7 for the coefficient
    // orders not supplied.
    uint32_t unmergedGroupBits;
    ShaderPropertySheet* instanceSheet; // one reference held, or null
    Vector4f sh[7];                     // rows 4-10 as supplied
    Vector4f probeOcclusion;
    int32_t occlusionChannel; // -1 when probeOcclusion is supplied, else 0..3
    uint8_t supplied;

    // Nothing supplied, no sheet, channel 0.
    InstancingCustomData();
    // firstOrder: three vectors or null; secondOrder: four or null;
    // occlusion: one or null. Takes a reference on the sheet.
    InstancingCustomData(ShaderPropertySheet* sheet, const Vector4f* firstOrder, const Vector4f* secondOrder, const Vector4f* occlusion,
                         int32_t channel);
    InstancingCustomData(const InstancingCustomData& other);
    InstancingCustomData& operator=(const InstancingCustomData& other);
    ~InstancingCustomData();
};

// Writes instances first .. first + count - 1 of the draw into buffer
// elements 0 .. count - 1: buffers[bufferIndex] points at each instancing
// buffer's CPU-visible memory. Values come from the custom data's sheet,
// else the material's, else zeros ((1, 1, 1, 1) for probe occlusion); the
// world matrices only from the sheet's "velto_ObjectToWorldArray" (zero
// matrices past its end). Members that cannot be produced are reported and
// left as they were.
void FillInstancedPropertiesFromSheet(const InstancedPropertyEntry* entries, size_t entryCount, uint32_t contiguousGroupBits,
                                      uint8_t* const* buffers, uint32_t first, uint32_t count, const ShaderPropertySheet& materialSheet,
                                      const InstancingCustomData& data);
