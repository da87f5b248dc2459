#pragma once

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/Seam.h"

class GUIState;
class Material;
class MonoBehaviour;
class Texture;
class Texture2D;

namespace TextRendering
{
class CachedTextMeshGenerator;
class Font;
struct CachedTextLayoutRequest;
} // namespace TextRendering

struct GUIStyleState
{
    PPtr<Texture2D> m_Background;
    ColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};

// What a control shows: a text, a tooltip and an image (instance id of a
// texture, 0 for none).
struct GUIContent
{
    UTF16String m_Text{kMemUTF16String};
    UTF16String m_Tooltip{kMemUTF16String};
    InstanceID m_Image = kInstanceIDNone;
};

// The converted-content ring: each conversion takes the next of its four
// slots, so up to four contents stay valid within one call chain. A null
// content is reported and converts to an empty one.
GUIContent& NextGUIContentTemporary();
GUIContent& GUIContentFromNull();

enum GUIImagePosition : int32_t
{
    kGUIImageLeft = 0,
    kGUIImageAbove = 1,
    kGUIImageOnly = 2,
    kGUITextOnly = 3,
};

// How a control looks and how large its content wants to be. Measuring takes
// the display's GUI state for the colours and the pixel scale; rects are in
// local clip coordinates.
class GUIStyle
{
public:
    core::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused, m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    PPtr<TextRendering::Font> m_Font;
    int32_t m_Alignment = 0;
    uint8_t m_WordWrap = 0;
    uint8_t m_RichText = 0;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = kGUIImageLeft;
    Vector2f m_ContentOffset{0.0f, 0.0f};
    Vector2f m_ClipOffset{0.0f, 0.0f};
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    uint8_t m_StretchWidth = 0;
    uint8_t m_StretchHeight = 0;

    // Stored as "GUIStyle" (the clip offset is not stored); made only in
    // GUIStyleTransfer.cpp for the managed serialization's transfers.
    static const char* GetTypeString() { return "GUIStyle"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // "m_Font", else the default font override, else the built-in font.
    TextRendering::Font* GetCurrentFont() const;
    static void SetDefaultFont(TextRendering::Font* font);

    float GetLineHeight() const;
    Vector2f CalcSize(GUIState& state, const GUIContent& content) const;
    // 0 in a constraint leaves that side free.
    Vector2f CalcSizeWithConstraints(GUIState& state, const GUIContent& content, const Vector2f& constraints) const;
    float CalcHeight(GUIState& state, const GUIContent& content, float width) const;
    // (minimum, maximum); (0, 0) without a text rendering module.
    Vector2f CalcMinMaxWidth(GUIState& state, const GUIContent& content) const;

    // The cached layout of the content's text inside the padded rect, or null
    // (no text rendering module, no font, or a word-wrapped image-only style).
    TextRendering::CachedTextMeshGenerator* GetTextGenerator(GUIState& state, const Rectf& rect, const GUIContent& content,
                                                             const ColorRGBAf& textColor) const;
    // GUI colour times content colour times the normal text colour, alpha
    // halved while the GUI is disabled.
    ColorRGBAf GetMeasuringTextColor(const GUIState& state) const;

    // The state a control shows: one without a background is never chosen.
    const GUIStyleState& GetStyleState(const GUIState& state, bool hover, bool active, bool on, bool keyboardFocus) const;
    // Background, then image and text; hover counts only while hovering is
    // allowed.
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on, bool keyboardFocus) const;
    // Hover, active and keyboard focus from the event's mouse and the GUI
    // state's controls; sets the tooltips of a hovered or focused control.
    void DrawWithControlID(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const;
    // A one-point-wide line of the line height at the character index; nothing
    // while the GUI is disabled.
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index, const ColorRGBAf& cursorColor) const;
    // Background, then with keyboard focus the selection (or the composition
    // underline and the cursor at `last`), then the content over it. Hover is
    // taken as given.
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool hover, bool active, bool on,
                               bool keyboardFocus, bool drawSelectionAsComposition, int32_t first, int32_t last,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    // Where the cursor before the character index sits, with the content and
    // clip offsets; (0, 0) without a layout.
    Vector2f GetCursorPixelPosition(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index) const;
    // The character index at a point; 0 without a layout.
    int32_t GetCursorStringIndex(GUIState& state, const Rectf& rect, const GUIContent& content, const Vector2f& point) const;

private:
    void DrawCursorOrSelection(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCompositionUnderline(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                                  const GUIStyleState& styleState) const;
    void DrawBackground(const GUIState& state, const Rectf& rect, const GUIStyleState& styleState) const;
    void DrawContent(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleState& styleState) const;
    // The layout settings every text of the style shares.
    TextRendering::CachedTextLayoutRequest MakeLayoutRequest(const GUIContent& content, TextRendering::Font& font, ColorRGBA32 color,
                                                             float wrapWidth, float scale) const;
    // The fixed sizes applied, aligned to device pixels.
    Rectf SizeDrawRect(const Rectf& rect) const;
    Vector2f CalcTextSize(GUIState& state, const Rectf& rect, const GUIContent& content) const;
};

// Where image and text go inside the content rect; sides not set stay
// (0, 0, 0, 0). The total size is what the layout needs.
struct GUIContentRects
{
    Rectf image{0, 0, 0, 0};
    Rectf text{0, 0, 0, 0};
    Vector2f total{0, 0};
};
GUIContentRects CalcContentRects(const Rectf& contentRect, const Vector2f& imageSize, const Vector2f& textSize, int32_t imagePosition,
                                 int32_t alignment, const Vector2f& contentOffset);
// The layout's origin for its anchor inside the rect ((0, 0) for anchors past
// 8).
Vector2f GetTextAnchorPosition(int32_t anchor, float textHeight, const Rectf& rect);

// The built-in font "Arial.ttf" (cached by instance id); null, with
// "Couldn't load default font or font material!", when there is none.
TextRendering::Font* GetBuiltinDefaultFont();
// Forgets the font override and the cached built-in font and skin.
void ResetGUIStyleCaches();

// The texture behind a content's image id when it resolves.
Texture* GetGUIContentImage(const GUIContent& content);

// The rect aligned to device pixels, with the pixel rect's width and height
// as whole pixels (absolute values, truncated).
Rectf AlignRectToDevice(const Rectf& rect, int32_t& widthInPixels, int32_t& heightInPixels);

// Installs (or removes) what the managed serialization needs to store a
// managed style's native record.
void InstallGUIStyleSerialization();
void RemoveGUIStyleSerialization();

// The built-in skin "GameSkin/GameSkin.guiskin", cached by instance id; null
// when missing.
MonoBehaviour* GetDefaultSkin();
// Puts the skin in the cache GetDefaultSkin answers from while the skin
// lives (a skin made in memory, as tests make theirs); null empties it.
void CacheDefaultSkin(MonoBehaviour* skin);
