#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/Seam.h"

typedef struct FT_LibraryRec_* FT_Library;
struct FT_Bitmap_;

namespace TextRendering
{
// The process's FreeType library, made over the engine's allocation
// callbacks by the font class's static initialiser. Main thread.
void InitializeFreeType();
void CleanupFreeType();
// Null when FreeType could not be initialised.
FT_Library GetFreeTypeLibrary();
// The bitmap non-grey glyphs are converted into, made on first use.
FT_Bitmap_* GetSharedConversionBitmap();

// FreeType load flags of a font rendering mode; an unknown mode logs
// "Unknown font rendering mode." and loads unhinted.
int32_t GetFreeTypeLoadFlags(int32_t renderingMode);

// Allocates the record that hands FreeType the engine's callbacks. Tests
// install one that fails; null restores the engine allocator.
using FreeTypeRecordAllocator = void* (*)(size_t size);

// The seam the sources above are installed through (null: the default stated
// there).
struct FreeTypeRecordServices
{
    FreeTypeRecordAllocator allocate = nullptr;
};
VELTO_SEAM(FreeTypeRecordServices, GetFreeTypeRecordServices, "(tests)")

} // namespace TextRendering
