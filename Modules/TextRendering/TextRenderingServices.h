#pragma once

#include <vector>

#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

namespace TextRendering
{
class Font;
void ClearCachedTextGenerators();
void RegenerateAllTextMeshes();

// An installed font face as the platform describes it.
struct InstalledFontInfo
{
    core::string fontName;
    core::string familyName;
    core::string styleName;
    core::string path; // empty when the platform has no match
    bool bold = false;
    bool italic = false;
};

// What the font system asks of the platform and of the text modules built on
// it. The platform layer installs the installed-font queries at start-up; the
// layout cache and the text meshes install their hooks when they exist. Each
// null slot has the fallback stated beside it.
struct TextRenderingServices
{
    // The installed face of the family closest to the traits. Null: none.
    InstalledFontInfo (*findInstalledFont)(const core::string& familyName, bool bold, bool italic) = nullptr;
    // Every installed face. Null: none.
    std::vector<InstalledFontInfo> (*getInstalledFonts)() = nullptr;
    // Null-terminated family names for the user's preferred language. Null:
    // none.
    const char* const* (*preferredLanguageFallbackFonts)() = nullptr;
    // Drops every cached text layout: the layout cache's own by default.
    // Null: nothing is dropped.
    void (*clearCachedTextGenerators)() = &ClearCachedTextGenerators;
    // Every existing text mesh regenerates its mesh: the text meshes' own
    // by default. Null: nothing regenerates.
    void (*regenerateTextMeshes)() = &RegenerateAllTextMeshes;
    // Tells managed listeners that the font's texture was rebuilt. Null:
    // the managed VeltoEngine.Font::InvokeTextureRebuilt_Internal, when
    // loaded.
    void (*textureRebuilt)(Font& font) = nullptr;
};
// Null restores the defaults.
VELTO_SEAM(TextRenderingServices, GetTextRenderingServices, "")
} // namespace TextRendering
