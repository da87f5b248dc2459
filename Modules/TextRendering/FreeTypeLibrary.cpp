/*
 * Creates, shares and tears down the one FreeType library of the process, with FreeType's memory
 * drawn from the engine allocator through three callbacks. The handles live in a single static
 * state that the functions reach through State(). InitializeFreeType must run before
 * GetFreeTypeLibrary can return a library, and CleanupFreeType resets the state so that
 * initialisation can run again.
 */
#include "Modules/TextRendering/FreeTypeLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include "Modules/TextRendering/FontFaces.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FieldRenamingTable.h"

namespace TextRendering
{
namespace
{
struct FreeTypeState
{
    FT_Library library = nullptr;
    FT_Memory memory = nullptr;
    FT_Bitmap* conversionBitmap = nullptr;
    // Means that initialisation was attempted, not that it succeeded: after a failure it is true
    // while library is null, so there is no retry until CleanupFreeType.
    bool initialized = false;
    bool memoryFromEngine = false;
};

FreeTypeState& State()
{
    // A function-local static is constructed on first use, so static initialisers in other files
    // can call in whatever their order.
    static FreeTypeState s_State;
    return s_State;
}

void* FreeTypeAllocate(FT_Memory, long size)
{
    return AllocateMemory(static_cast<size_t>(size), 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
}

void FreeTypeFree(FT_Memory, void* block)
{
    FreeMemory(block, kMemFont);
}

void* FreeTypeReallocate(FT_Memory, long, long newSize, void* block)
{
    return ReallocateMemory(block, static_cast<size_t>(newSize), 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
}

void* AllocateRecord(size_t size)
{
    if (const FreeTypeRecordAllocator allocate = GetFreeTypeRecordServices().allocate)
        return allocate(size);
    return AllocateMemory(size, 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__);
}
} // namespace

void InitializeFreeType()
{
    FreeTypeState& state = State();
    if (state.initialized)
        return;
    InitializeFontFaceState();
    // Preset so that a failed record allocation, which skips FT_New_Library, is also reported
    // below.
    FT_Error error = FT_Err_Out_Of_Memory;
    // Remembered now because the installed allocator may change before cleanup, and only an engine
    // block may go to FreeMemory.
    state.memoryFromEngine = GetFreeTypeRecordServices().allocate == nullptr;
    state.memory = static_cast<FT_Memory>(AllocateRecord(sizeof(*state.memory)));
    if (state.memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
    }
    else
    {
        state.memory->user = nullptr;
        state.memory->alloc = &FreeTypeAllocate;
        state.memory->free = &FreeTypeFree;
        state.memory->realloc = &FreeTypeReallocate;
        error = FT_New_Library(state.memory, &state.library);
        // FT_New_Library, unlike FT_Init_FreeType, starts without modules; without this call there
        // would be no font drivers to open a face.
        if (error == 0)
            FT_Add_Default_Modules(state.library);
        else
            state.library = nullptr;
    }
    if (error != 0)
        ErrorString("Could not initialize FreeType");
    state.initialized = true;
    RegisterFieldRenaming("CharacterInfo", "width", "advance");
}

void CleanupFreeType()
{
    FreeTypeState& state = State();
    if (state.conversionBitmap != nullptr)
    {
        // The teardown order matters: the bitmap's pixels are freed through the library, and the
        // library frees its own memory through the record, so the record goes last.
        if (state.library != nullptr)
            FT_Bitmap_Done(state.library, state.conversionBitmap);
        FreeMemory(state.conversionBitmap, kMemFont);
        state.conversionBitmap = nullptr;
    }
    if (state.initialized)
    {
        if (state.library != nullptr)
            FT_Done_Library(state.library);
        state.library = nullptr;
        if (state.memory != nullptr)
        {
            if (state.memoryFromEngine)
                FreeMemory(state.memory, kMemFont);
            state.memory = nullptr;
        }
    }
    CleanupFontFaceState();
    state.initialized = false;
}

FT_Library GetFreeTypeLibrary()
{
    return State().library;
}

FT_Bitmap* GetSharedConversionBitmap()
{
    FreeTypeState& state = State();
    if (state.conversionBitmap == nullptr)
    {
        state.conversionBitmap = static_cast<FT_Bitmap*>(AllocateMemory(sizeof(FT_Bitmap), 16, kMemFont, kAllocateOptionNone, __FILE__, __LINE__));
        // Gives the raw block the empty state FreeType expects before its first conversion. The
        // bitmap stays owned here until CleanupFreeType.
        FT_Bitmap_Init(state.conversionBitmap);
    }
    return state.conversionBitmap;
}

int32_t GetFreeTypeLoadFlags(int32_t renderingMode)
{
    switch (renderingMode)
    {
        case 0:
        case 3:
            return FT_LOAD_NO_HINTING;
        case 1:
            return FT_LOAD_DEFAULT;
        case 2:
            return FT_LOAD_TARGET_MONO;
        default:
            ErrorString("Unknown font rendering mode.");
            return FT_LOAD_NO_HINTING;
    }
}
} // namespace TextRendering
