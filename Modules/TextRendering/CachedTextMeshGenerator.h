#pragma once

#include <cstdint>

#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxBuffer;
class GfxDevice;

namespace TextRendering
{
class FontImpl;

// One laid-out text of a text mesh, a GUI text or the immediate-mode GUI,
// kept with the settings it was made with. Owned by the cache: valid until
// the next collection or clear. Main thread.
class CachedTextMeshGenerator
{
public:
    CachedTextMeshGenerator();
    ~CachedTextMeshGenerator();
    CachedTextMeshGenerator(const CachedTextMeshGenerator&) = delete;
    CachedTextMeshGenerator& operator=(const CachedTextMeshGenerator&) = delete;

    // Where the text's anchor puts it inside the rectangle.
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    int32_t GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& point) const;
    // Draws the quads of one material with the device's current state.
    void DrawMaterial(GfxDevice& device, uint32_t channels, int32_t materialIndex);

    // Lays the entry out with its settings (the font from fontInstanceID).
    void Generate();
    int32_t GetMaterialCount() const { return static_cast<int32_t>(quadCounts.size()); }

    dynamic_array<TextVertex> vertices;
    dynamic_array<int32_t> quadCounts;
    int32_t fontInstanceID = 0;
    Rectf textRect = Rectf(0, 0, 0, 0);
    int32_t anchor = 0;
    bool pixelCorrect = false;
    bool useBuffers = false;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    float wrapWidth = 0;
    int32_t alignment = 0;
    float lineSpacing = 1;
    float tabSize = 4;
    bool richText = false;
    int32_t size = 0;
    float scale = 1;
    int32_t style = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    dynamic_array<uint16_t> text;
    dynamic_array<Vector2f> cursorPositions;
    int32_t lastUsedFrame = 0;
    int32_t lifetimeFrames = 0;

private:
    bool CreateBuffers(GfxDevice& device);
    void ReleaseBuffers();
};

// What a lookup asks for. Anchor 9 matches any entry; alignment 3 follows the
// anchor's column.
struct CachedTextLayoutRequest
{
    const uint16_t* text = nullptr;
    int32_t textLength = 0;
    FontImpl* font = nullptr; // null: the default font
    int32_t anchor = 0;
    int32_t alignment = 0;
    bool richText = false;
    bool pixelCorrect = false;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    float wrapWidth = 0;
    float tabSize = 4;
    float lineSpacing = 1;
    float scale = 1;
    int32_t style = 0;
    int32_t lifetimeFrames = 5;
};

// The entry laid out with these settings, made when none matches; null when
// no font is given and the default font cannot be found.
CachedTextMeshGenerator* GetCachedTextMeshGenerator(const CachedTextLayoutRequest& request);
// Destroys the entries unused for longer than their lifetime (once a frame).
void CollectUnusedTextMeshGenerators();
// Destroys every entry, newest first.
void ClearCachedTextGenerators();
// The entries, oldest first (for tests and statistics).
const dynamic_array<CachedTextMeshGenerator*>& GetTextMeshGeneratorCache();
// Forgets the default font found by an earlier lookup (tests, shut-down).
void ResetCachedDefaultFont();
} // namespace TextRendering
