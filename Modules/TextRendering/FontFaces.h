#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Utilities/CoreString.h"

typedef struct FT_FaceRec_* FT_Face;

namespace TextRendering
{
class FontImpl;

// The process's index of installed font files and the fallback family names,
// made on first use and dropped by CleanupFreeType. Main thread.
void InitializeFontFaceState();
void CleanupFontFaceState();

// Opens the installed face for (family name, style bits) into the font's
// face cache, asking the platform once per key.
FT_Face LoadOSFontFace(FontImpl& impl, const core::string& name, uint32_t style);
void BuildOSFontIndex();
void AddFontFileToOSFontIndex(const core::string& path);

// The fixed fallback families, then the platform's for the preferred
// language, then "LastResort".
const std::vector<core::string>& GetOSFallbackFontNames();

// An entry of the installed-font index (for tests): false when the key is not
// there.
bool LookUpOSFontIndex(const core::string& name, uint32_t style, core::string& path, int32_t& faceIndex);
} // namespace TextRendering
