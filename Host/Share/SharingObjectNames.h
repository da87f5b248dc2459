#pragma once

// The persistent helper objects the native document picker and share sheet
// send their results to, by name (the managed side creates them under these
// names, App/Media/Sharing).
namespace sharenames
{
inline constexpr const char* kFilePickerHelperObject = "FilePickerCallbackHelper";
inline constexpr const char* kShareResultHelperObject = "ShareResultHelper";

// The result messages.
inline constexpr const char* kOnFilePicked = "OnFilePicked";
inline constexpr const char* kOnMultipleFilesPicked = "OnMultipleFilesPicked";
inline constexpr const char* kOnFilesExported = "OnFilesExported";
inline constexpr const char* kOnOperationCancelled = "OnOperationCancelled";
inline constexpr const char* kOnShareCompleted = "OnShareCompleted";
} // namespace sharenames
