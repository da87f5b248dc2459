#pragma once

#include <cstdint>

#include "Modules/TextRendering/RichText.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Graphics/Mesh/UIVertex.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace TextRendering
{
class Font;
class FontImpl;

// What a layout pass writes: 4 per code unit, top-left, top-right,
// bottom-right, bottom-left.
struct TextVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 24, "TextVertex is the text mesh stream");

struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth;
};

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};

enum TextAnchor : int32_t
{
    kUpperLeft = 0,
    kUpperCenter,
    kUpperRight,
    kMiddleLeft,
    kMiddleCenter,
    kMiddleRight,
    kLowerLeft,
    kLowerCenter,
    kLowerRight,
};

enum : int32_t
{
    kVerticalOverflowTruncate = 0,
    kVerticalOverflowOverflow = 1,
    kHorizontalOverflowWrap = 0,
    kHorizontalOverflowOverflow = 1,
};

// TextGenerationError bits.
enum : uint32_t
{
    kTextGenerationErrorCustomSizeOnNonDynamicFont = 1,
    kTextGenerationErrorCustomStyleOnNonDynamicFont = 2,
    kTextGenerationErrorNoFont = 4,
};

// A layout request. The text is a view of UTF-16 units: the caller keeps it
// alive for the call.
struct TextGenerationSettings
{
    const uint16_t* text = nullptr;
    int32_t textLength = 0;
    Font* font = nullptr;
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    int32_t fontSize = 0;
    float scaleFactor = 1;
    float lineSpacing = 1;
    int32_t fontStyle = 0;
    bool richText = false;
    bool resizeTextForBestFit = false;
    int32_t resizeTextMinSize = 0;
    int32_t resizeTextMaxSize = 0;
    int32_t verticalOverflow = kVerticalOverflowTruncate;
    int32_t horizontalOverflow = kHorizontalOverflowWrap;
    bool updateBounds = false;
    int32_t textAnchor = kUpperLeft;
    Vector2f generationExtents = Vector2f(0, 0);
    Vector2f pivot = Vector2f(0, 0);
    bool generateOutOfBounds = false;
    bool alignByGeometry = false;
};

// An entry of the format stack.
struct TextFormat
{
    int32_t style;
    ColorRGBA32 color;
    int32_t size;
    int32_t materialIndex;
};

// The integer rounding of sizes, evaluated in double and kept as a float so
// that no value is ever converted out of range. Distances on the pixel grid
// use the ordinary floor(v + 0.5).
// trunc(v) for v >= 0, trunc(v - 0.99999994) below.
float LayoutFloor(float v);
// trunc(v + 0.5) when v + 0.5 >= 0, trunc(v + 0.5 - 0.99999994) otherwise.
float LayoutRound(float v);
// NaN gives 0, values beyond the int32 range give its bounds.
int32_t SaturateToInt32(float v);

// One layout pass. Coordinates grow right and down, the first line's top at
// y = 0. Arrays use the label given at construction.
class TextLayoutState
{
public:
    enum : uint32_t
    {
        kPixelRounding = 1,
        kGenerateOutOfBounds = 2,
        kAlignByGeometry = 4,
    };

    TextLayoutState(const uint16_t* text, int32_t length, FontImpl& font, ColorRGBA32 color, int32_t size, float maxWidth, float maxHeight,
                    bool richText, int32_t style, float scaleFactor, float lineSpacing, float pixelScale, float sizeRatio,
                    int32_t horizontalAlignment, float spacesPerTab, uint32_t flags, dynamic_array<TextVertex>& output, MemLabelId label);
    TextLayoutState(const TextLayoutState&) = delete;
    TextLayoutState& operator=(const TextLayoutState&) = delete;

    void Setup();
    bool Layout();
    // Keeps only the quads of units listed under a material, material by
    // material.
    void GroupByMaterial();

    Rectf GetTextRect() const;
    // Per code unit (length + 1 entries, fewer after truncation).
    int32_t GetUnitCount() const { return m_UnitCount; }
    const Vector2f& GetPenPosition(int32_t index) const { return m_PenPositions[index]; }
    float GetUnitWidth(int32_t index) const { return m_Widths[index]; }
    int32_t GetMaterialCount() const { return static_cast<int32_t>(m_MaterialCharacters.size()); }
    int32_t GetQuadCount(int32_t material) const { return static_cast<int32_t>(m_MaterialCharacters[material].size()); }
    // The number of vertices written.
    int32_t GetVertexCount() const { return m_WritePosition; }
    const dynamic_array<UILineInfo>& GetLines() const { return m_Lines; }
    int32_t GetLayoutSize() const { return m_LayoutSize; }
    // Glyph-lookup error bits (TextGenerationError 1 and 2).
    uint32_t GetErrors() const { return m_Errors; }

private:
    bool ApplyFormatChanges();
    bool PlaceCharacter(uint32_t code);
    void PlaceSpace();
    bool PlaceTab();
    bool NewLine();
    bool WrapLine();
    void AlignLine(int32_t first, int32_t last, int32_t end);
    bool FinishLine(int32_t first, int32_t end, float& offset);
    bool CheckWrap(float right);

    float Rounded(float v) const;
    float Scaled(float metric, float size) const;
    const TextFormat& CurrentFormat() const { return m_FormatStack.back(); }
    void WriteQuad(int32_t index, const Vector3f corners[4], const Vector2f uvs[4], ColorRGBA32 color);
    void WriteEmptyQuad(int32_t index);
    void MoveUnits(int32_t first, int32_t last, float dx, float dy);
    void RecordUnit(int32_t index, float width, float size);

    dynamic_array<TextFormatChange> m_FormatChanges;
    dynamic_array<dynamic_array<int32_t>> m_MaterialCharacters;
    dynamic_array<TextVertex>& m_Output;
    int32_t m_WritePosition = 0;
    FontImpl& m_Font;
    const Font& m_FontAsset;
    int32_t m_LayoutSize;
    float m_ScaleFactor;
    const uint16_t* m_Text;
    int32_t m_Length;
    int32_t m_HorizontalAlignment;
    float m_MaxWidth;
    float m_MaxHeight;
    bool m_RichText;
    bool m_PixelRounding;
    bool m_GenerateOutOfBounds;
    bool m_AlignByGeometry;
    int32_t m_Style;
    float m_SpacesPerTab;
    float m_TabWidth = 0;
    float m_LineSpacing;
    float m_SizeRatio;
    float m_PixelScale;
    ColorRGBA32 m_Color;
    int32_t m_NextFormatChange = 0;
    int32_t m_Index = 0;
    int32_t m_PreviousCharacter = -1;
    int32_t m_WordStart = 0;
    int32_t m_LineStart = 0;
    int32_t m_LastBreak = 0;
    float m_Top;
    float m_Bottom = 0;
    float m_PreviousDescent = 0;
    float m_LineWidth = 0;
    float m_WidthSinceBreak = 0;
    float m_WordStartX = 0;
    int32_t m_BreakCount = 0;
    float m_WidestLine = 0;
    Vector3f m_Pen = Vector3f(0, 0, 0);
    dynamic_array<TextFormat> m_FormatStack;
    bool m_Success = true;
    dynamic_array<Vector2f> m_PenPositions;
    dynamic_array<float> m_Widths;
    dynamic_array<float> m_Sizes;
    int32_t m_UnitCount = 0;
    dynamic_array<UILineInfo> m_Lines;
    uint32_t m_Errors = 0;
};

// The offset that moves a text rectangle into extents (W, H) by an anchor and
// a pivot; z is 0.
Vector3f GetAlignmentOffset(float width, float height, const Rectf& textRect, int32_t anchor, const Vector2f& pivot, bool round);

// The native result of one managed text generator. Populate keeps the
// arrays' capacity from call to call and lays out in temporary memory.
class TextGenerator
{
public:
    bool Populate(const TextGenerationSettings& settings, uint32_t& error);

    int32_t GetVertexCount() const { return valid ? static_cast<int32_t>(vertices.size()) : 0; }
    int32_t GetCharacterCount() const { return valid ? static_cast<int32_t>(characters.size()) : 0; }
    int32_t GetLineCount() const { return valid ? static_cast<int32_t>(lines.size()) : 0; }

    dynamic_array<UIVertex> vertices;
    dynamic_array<UICharInfo> characters;
    dynamic_array<UILineInfo> lines;
    bool valid = false;
    float width = 0;
    float height = 0;
    int32_t fontSizeUsedForBestFit = 0;

    // Told the size of every layout pass, in order (best-fit probes).
    void (*passObserver)(void* user, int32_t size) = nullptr;
    void* passObserverUser = nullptr;
};
} // namespace TextRendering
