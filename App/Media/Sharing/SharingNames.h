#pragma once

#include "Host/Share/SharingObjectNames.h"

// The file picker's and share sheet's fixed texts, in one place. The helper
// objects' names and the result messages are shared with the native side
// (Host/Share/SharingObjectNames.h).
namespace Sharing
{
namespace PickerMessages
{
inline constexpr const char* kNoFileTypes = "FilePicker: no allowed file types given.";
inline constexpr const char* kNoPath = "FilePicker: no file path given.";
inline constexpr const char* kNoPaths = "FilePicker: no file paths given.";
// Separates the paths of "OnMultipleFilesPicked".
inline constexpr char16_t kPathSeparator = u'>';
} // namespace PickerMessages

namespace ShareSheetTexts
{
inline constexpr const char* kDefaultFileName = "image";
inline constexpr const char* kPngExtension = ".png";
inline constexpr const char* kJpgExtension = ".jpg";
inline constexpr const char* kJpegExtension = ".jpeg";
inline constexpr const char* kPngMediaType = "image/png";
inline constexpr const char* kJpegMediaType = "image/jpeg";
// A link without the separator gets the prefix.
inline constexpr const char* kSchemeSeparator = "://";
inline constexpr const char* kSchemePrefix = "https://";
// Between the text and the link when files are shared.
inline constexpr const char* kLinkSeparator = " ";
inline constexpr const char* kMissingFile = "ShareSheet: file does not exist: ";
inline constexpr const char* kMissingTexture = "ShareSheet: the texture does not exist.";
inline constexpr const char* kNothingToShare = "ShareSheet: nothing to share.";
inline constexpr const char* kCopyingTexture = "ShareSheet: the texture's pixels cannot be read; encoding a copy.";
} // namespace ShareSheetTexts
} // namespace Sharing
