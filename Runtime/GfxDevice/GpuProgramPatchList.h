#pragma once

#include <cstdint>

#include "Runtime/Utilities/dynamic_array.h"

// One entry of a patch list: where a value that did not come from the
// caller's own sheet sits in a block of program values, and where it came
// from. The value writer of the shaders fills it while a display list is
// recorded; the display list reads nameID and sourcePosition as one 64-bit
// source word (name or built-in reference in the low half, the value's byte
// offset in the caller's sheet in the high half, negative when the name is
// looked up at each call).
struct GpuProgramPatchEntry
{
    uint64_t position;
    int32_t nameID;
    // The data offset in the sheet, the built-in table index, or -1 for a default.
    int32_t sourcePosition;
    // Textures: the unit and the sampler handed to the binding builder.
    int32_t parameterIndex;
    int32_t samplerIndex;
    // Values: the elements the property had when recorded, and the elements
    // the recorded values hold.
    uint16_t availableCount;
    uint16_t declaredCount;
    uint32_t padding;
};
static_assert(sizeof(GpuProgramPatchEntry) == 32);

enum GpuProgramPatchKind : int32_t
{
    kGpuPatchFloats = 0,
    kGpuPatchVectors = 1,
    kGpuPatchMatrices = 2,
    kGpuPatchTextures = 3,
    kGpuPatchBuffers = 4,
    kGpuPatchKindCount = 5,
};

// The five lists of patch entries and their totals (elements for the value
// kinds, entries for textures and buffers).
struct GpuProgramPatchList
{
    dynamic_array<GpuProgramPatchEntry> entries[kGpuPatchKindCount];
    uint64_t totals[kGpuPatchKindCount] = {0, 0, 0, 0, 0};

    // Empties the lists (their storage is kept) and the totals.
    void Clear()
    {
        for (int kind = 0; kind < kGpuPatchKindCount; ++kind)
        {
            entries[kind].clear();
            totals[kind] = 0;
        }
    }
};
