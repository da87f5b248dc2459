#pragma once

#include <cstdint>

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/ModuleRegistration.h"

namespace TextRendering
{
class CachedTextMeshGenerator;
class FontImpl;
struct CachedTextLayoutRequest;

// The text rendering module as other modules reach it. The cached-layout
// operations are those of the layout cache (CachedTextMeshGenerator.h).
class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    // Get or create a cached text layout; null without a font.
    virtual CachedTextMeshGenerator* GetOrCreateCachedTextLayout(const CachedTextLayoutRequest& request);
    // Cursor position of a character index in a layout placed in rect.
    virtual Vector2f GetCursorPosition(CachedTextMeshGenerator& layout, const Rectf& rect, int32_t characterIndex);
    // Character index at a position of a layout placed in rect.
    virtual int32_t GetCharacterIndexAtPosition(CachedTextMeshGenerator& layout, const Rectf& rect, const Vector2f& position);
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

// Lifecycle: creation registers the interface, hooks the device's recreate
// and release lists and the after-scene-load list (once); destruction removes
// the device hooks and drops every cached layout.
void CreateTextRenderingModule();
void DestroyTextRenderingModule();
} // namespace TextRendering

// The module's start-up parts (its descriptor's STARTUP): its classes
// (GUIText, TextMesh, Font, under the engine module "TextRendering"), the
// life-cycle above as that engine module's work, and the collection of
// unused layouts each frame after the idle render buffers' release. Its
// internal calls are in InternalCalls.txt.
void RegisterTextRenderingModule(ModuleRegistration& registration);
