#pragma once

#include <cstdint>

#include "Runtime/Utilities/Seam.h"

// The native document picker's and share sheet's entry functions as the
// managed side calls them (C calling convention, texts UTF-8; a text array
// ends with a null entry and is the caller's).
namespace Sharing
{
struct NativePickerEntries
{
    void (*pickFiles)(const char* const* typeIdentifiers, int32_t count);
    void (*pickMultipleFiles)(const char* const* typeIdentifiers, int32_t count);
    void (*exportFiles)(const char* const* paths, int32_t count);
    int32_t (*canPickMultipleFiles)();
    int32_t (*isBusy)();
    // A new text the caller frees with free().
    char* (*convertExtension)(const char* extension);
};

struct NativeShareSheetEntries
{
    void (*share)(const char* const* paths, int32_t count, const char* subject, const char* text, const char* link);
};

// The platform's (Host/Share) unless a test installed others (by pointer;
// a table must outlive its use). Read from whichever thread calls them.
VELTO_SEAM_SHARED_DEFAULT(NativePickerEntries, GetNativePickerEntries, "(tests)")
VELTO_SEAM_SHARED_DEFAULT(NativeShareSheetEntries, GetNativeShareSheetEntries, "(tests)")
} // namespace Sharing
