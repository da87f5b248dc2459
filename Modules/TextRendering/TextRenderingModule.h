#pragma once

#include <cstdint>

namespace TextRendering
{
class FontImpl;

// The text rendering module as other modules reach it. The cached-layout
// operations belong to the layout cache; until it is built their slots answer
// nothing.
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    // Get or create a cached text layout; null here.
    virtual void* GetOrCreateCachedTextLayout(const void* settings);
    // Cursor position of a character index; (0, 0) here.
    virtual void GetCursorPosition(void* layout, int32_t characterIndex, float& x, float& y);
    // Character index at a position; -1 here.
    virtual int32_t GetCharacterIndexAtPosition(void* layout, float x, float y);
    // Drops every cached layout.
    virtual void ClearCachedTextGenerators();
    virtual int32_t GetCharacterIndexAtWidth(FontImpl& font, const uint16_t* text, int32_t count, int32_t size, uint32_t style,
                                             float width);
};

class TextRenderingModule : public ITextRendering
{
};

// The module's interface while the module is loaded, else null.
ITextRendering* GetTextRenderingModule();

// Lifecycle: creation registers the interface and hooks the device's
// recreate list; destruction removes both.
void CreateTextRenderingModule();
void DestroyTextRenderingModule();
} // namespace TextRendering
