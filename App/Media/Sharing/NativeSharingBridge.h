#pragma once

#include <cstdint>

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

// The platform's (Host/Share) unless a test installed others; null restores
// the platform's. A table must outlive its use.
const NativePickerEntries& GetNativePickerEntries();
void SetNativePickerEntries(const NativePickerEntries* entries);
const NativeShareSheetEntries& GetNativeShareSheetEntries();
void SetNativeShareSheetEntries(const NativeShareSheetEntries* entries);
} // namespace Sharing
