/*
 * Draws one styled GUI element: background, image and text, plus the caret, selection and
 * composition underline of text fields. A draw fixes the rectangle with SizeDrawRect, picks a
 * GUIStyleState with GetStyleState, paints the background and lastly the content, so the text lies
 * over what was painted before. CalcContentRects divides the padded rectangle between image and
 * text. Tints, the enabled flag and the visible rectangle come from GUIState, and a step that
 * narrows the clip sets it back to the visible rectangle when it is done.
 */
#include <algorithm>
#include <cmath>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Scripting/Graphics.bindings.h"
#include "Runtime/Graphics/BuiltinTextures/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsHelper/DeviceMatrixHelpers.h"
#include "Runtime/Misc/InputEventData.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
bool HasBackground(const GUIStyleState& styleState)
{
    return styleState.m_Background.Get() != nullptr;
}

// Rounds halves up to whole units: a side of 33 at k = 0.5 gives 16.5 and then 17.
float RoundScaledSide(float side, float k)
{
    return std::floor(side * k + 0.5f);
}

// A nine-slice quad set in GUI coordinates, every pass of the blend material,
// through the engine's one screen-space texture drawing (the scripts' too).
void DrawGUIStyleTexture(const Rectf& rect, Texture* texture, const RectOffset& borders, const ColorRGBAf& color)
{
    if (texture == nullptr)
        return;
    const ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(color);
    DrawTextureArguments arguments;
    arguments.screenRect = rect;
    arguments.sourceRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    arguments.leftBorder = borders.left;
    arguments.rightBorder = borders.right;
    arguments.topBorder = borders.top;
    arguments.bottomBorder = borders.bottom;
    arguments.color = ColorRGBAf(bytes.r / 255.0f, bytes.g / 255.0f, bytes.b / 255.0f, bytes.a / 255.0f);
    arguments.pass = -1;
    arguments.texture = texture;
    arguments.material = GetGUIBlendMaterial();
    DrawTexture(arguments, bytes);
}
// Every pass of the material over the layout's quads, the view moved to the
// position; the device's matrices come back afterwards.
void DrawGUIStyleText(TextRendering::CachedTextMeshGenerator& generator, const Vector2f& position, Material& material)
{
    ShaderPassContext* passContext = GetGlobalShaderPassContext();
    if (passContext == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMatrices savedMatrices(device);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(position.x, position.y, 0.0f));
    // The translation replaces the current view instead of being multiplied onto it, so nothing of
    // the earlier view applies to the text.
    device.SetViewMatrix(view);
    const int32_t passes = material.GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        const uint32_t channels = material.SetPass(pass, *passContext);
        // SetPass answers with all bits set when the pass can't be drawn; the remaining passes
        // still get their turn.
        if (channels == 0xFFFFFFFFu)
            continue;
        for (int32_t m = 0; m < generator.GetMaterialCount(); ++m)
            generator.DrawMaterial(device, channels, m);
    }
}
} // namespace

// Scales the image to fit, takes the size of image and text together, then places that block by
// alignment and offset. A part without width keeps its rectangle as constructed. The text is never
// scaled, so total may exceed r, and DrawContent compares the two to decide on clipping.
GUIContentRects CalcContentRects(const Rectf& r, const Vector2f& imageSize, const Vector2f& text, int32_t imagePosition, int32_t alignment,
                                 const Vector2f& contentOffset)
{
    GUIContentRects rects;
    Vector2f image = imageSize;
    if (image.x > 0.0f && imagePosition >= kGUIImageLeft && imagePosition <= kGUIImageOnly)
    {
        // The text gets its room first and the image shrinks into the rest, never growing past its
        // own size. With r 100 by 20, text 60 by 16 and an image 64 by 32 on the left, k = min(40
        // / 64, 20 / 32) = 0.625 and the image becomes 40 by 20. Text wider than r makes the
        // quotient negative; the clamp turns it into 0 and the image disappears.
        float k = 1.0f;
        if (imagePosition == kGUIImageLeft)
            k = std::clamp(std::min((r.width - text.x) / image.x, r.height / image.y), 0.0f, 1.0f);
        else if (imagePosition == kGUIImageAbove)
            k = std::clamp(std::min(r.width / image.x, (r.height - text.y) / image.y), 0.0f, 1.0f);
        else
            k = std::min({r.width / image.x, r.height / image.y, 1.0f});
        image = Vector2f(RoundScaledSide(image.x, k), RoundScaledSide(image.y, k));
    }
    Vector2f total;
    switch (imagePosition)
    {
        case kGUIImageLeft: total = Vector2f(image.x + text.x, std::max(image.y, text.y)); break;
        case kGUIImageAbove: total = Vector2f(std::max(image.x, text.x), image.y + text.y); break;
        case kGUIImageOnly: total = image; break;
        case kGUITextOnly: total = text; break;
        default: return rects;
    }
    rects.total = total;
    // Alignments 0 to 8 run row by row through a 3 by 3 grid: 5 is column 2, row 1, so ax = 1
    // moves the block to the right edge and ay = 0.5 centers it vertically. Other values mean top
    // left.
    const float ax = alignment >= 0 && alignment <= 8 ? 0.5f * static_cast<float>(alignment % 3) : 0.0f;
    const float ay = alignment >= 0 && alignment <= 8 ? 0.5f * static_cast<float>(alignment / 3) : 0.0f;
    const float x = r.x + ax * (r.width - total.x) + contentOffset.x;
    const float y = r.y + ay * (r.height - total.y) + contentOffset.y;
    switch (imagePosition)
    {
        case kGUIImageLeft:
            if (image.x > 0.0f)
                rects.image = Rectf(x, y + (total.y - image.y) / 2, image.x, image.y);
            if (text.x > 0.0f)
                rects.text = Rectf(image.x > 0.0f ? x + image.x + 1 : x, y + (total.y - text.y) / 2, text.x, text.y);
            break;
        case kGUIImageAbove:
            // Centering can end on a half unit. The image is rounded to a whole x here; the text
            // keeps its fraction until DrawContent aligns it to the device.
            if (image.x > 0.0f)
                rects.image = Rectf(std::floor(x + (total.x - image.x) / 2 + 0.5f), y, image.x, image.y);
            if (text.x > 0.0f)
                rects.text = Rectf(x + (total.x - text.x) / 2, y + image.y, text.x, text.y);
            break;
        case kGUIImageOnly:
            if (image.x > 0.0f)
                rects.image = Rectf(std::floor(x + (total.x - image.x) / 2 + 0.5f), y, image.x, image.y);
            break;
        case kGUITextOnly:
            if (text.x > 0.0f)
                rects.text = Rectf(x, y, text.x, text.y);
            break;
        default: break;
    }
    return rects;
}

// The x is the left edge, middle or right edge of rect whatever the text's width, while y is the
// top of the text block. Anchor 4, a rect at (10, 0) of 100 by 40 and a text height of 20 give
// (60, 10). An anchor outside 0 to 8 gives the origin, not the rect's corner.
Vector2f GetTextAnchorPosition(int32_t anchor, float textHeight, const Rectf& rect)
{
    if (anchor < 0 || anchor > 8)
        return Vector2f(0.0f, 0.0f);
    const int column = anchor % 3;
    const int row = anchor / 3;
    const float x = column == 0 ? rect.x : column == 1 ? rect.x + rect.width / 2 : rect.x + rect.width;
    const float y = row == 0 ? rect.y : row == 1 ? rect.y + (rect.height - textHeight) / 2 : rect.y + rect.height - textHeight;
    return Vector2f(x, y);
}

// Later choices override earlier ones: hover, keyboard focus, active. A state counts only if it
// has a background, so a hover state with just a text color is passed over. Active also needs
// hover, and focus without a background of its own borrows the hover state. The result refers into
// this style and lives no longer than it.
const GUIStyleState& GUIStyle::GetStyleState(const GUIState& state, bool hover, bool active, bool on, bool keyboardFocus) const
{
    const GUIStyleState& hoverState = on ? m_OnHover : m_Hover;
    const GUIStyleState& focusedState = on ? m_OnFocused : m_Focused;
    const GUIStyleState& activeState = on ? m_OnActive : m_Active;
    const GUIStyleState* chosen = hover && HasBackground(hoverState) ? &hoverState : nullptr;
    if (keyboardFocus)
    {
        if (HasBackground(focusedState))
            chosen = &focusedState;
        else if (HasBackground(hoverState))
            chosen = &hoverState;
    }
    if (hover && active && HasBackground(activeState))
        chosen = &activeState;
    const bool enabled = state.m_Enabled != 0;
    if (!on)
    {
        if (!enabled)
            return m_Normal;
        return chosen != nullptr && HasBackground(*chosen) ? *chosen : m_Normal;
    }
    // A switched-on element falls back in two steps: to m_OnNormal, then to m_Normal if that has
    // no background either.
    if (!enabled || chosen == nullptr || !HasBackground(*chosen))
        chosen = &m_OnNormal;
    return HasBackground(*chosen) ? *chosen : m_Normal;
}

// A fixed size of 0 means not fixed. Device alignment comes last so that it covers the fixed sizes
// too.
Rectf GUIStyle::SizeDrawRect(const Rectf& rectIn) const
{
    Rectf rect = rectIn;
    if (m_FixedWidth != 0.0f)
        rect.width = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        rect.height = m_FixedHeight;
    return AlignGUIRectToDevice(rect);
}

// GUIWindowState clears hoverAllowed where a window lies over the mouse. Because GetStyleState
// ties active to hover, this suppresses the pressed look as well.
void GUIStyle::Draw(GUIState& state, const Rectf& rectIn, const GUIContent& content, bool hover, bool active, bool on,
                    bool keyboardFocus) const
{
    const Rectf rect = SizeDrawRect(rectIn);
    const GUIStyleState& styleState = GetStyleState(state, hover && state.m_Global->hoverAllowed, active, on, keyboardFocus);
    DrawBackground(state, rect, styleState);
    DrawContent(state, rect, content, styleState);
}

// The clip is set even if there is no background to paint. Overflow enlarges only the painted
// area; the content is still laid out in the plain rect.
void GUIStyle::DrawBackground(const GUIState& state, const Rectf& rect, const GUIStyleState& styleState) const
{
    SetGUIClipRect(state.m_CanvasGUIState.clipState.GetVisibleRect());
    Texture2D* background = styleState.m_Background.Get();
    if (background == nullptr)
        return;
    ColorRGBAf color = state.m_Color * state.m_BackgroundColor;
    if (state.m_Enabled == 0)
        color.a *= 0.5f;
    DrawGUIStyleTexture(m_Overflow.Add(rect), background, m_Border, color);
}

void GUIStyle::DrawContent(GUIState& state, const Rectf& rect, const GUIContent& content, const GUIStyleState& styleState) const
{
    ColorRGBAf contentColor = state.m_Color * state.m_ContentColor;
    ColorRGBAf textColor = styleState.m_TextColor * contentColor;
    // textColor was computed from the full contentColor, so each alpha has to be halved
    // separately.
    if (state.m_Enabled == 0)
    {
        contentColor.a *= 0.5f;
        textColor.a *= 0.5f;
    }

    TextRendering::CachedTextMeshGenerator* generator = nullptr;
    Vector2f textSize(0.0f, 0.0f);
    if (m_ImagePosition != kGUIImageOnly && content.m_Text.length() != 0)
    {
        generator = GetTextGenerator(state, rect, content, textColor);
        if (generator != nullptr)
            textSize = Vector2f(generator->textRect.width, generator->textRect.height);
    }
    Texture* image = m_ImagePosition != kGUITextOnly ? GetGUIContentImage(content) : nullptr;
    const Vector2f imageSize =
        image != nullptr ? Vector2f(static_cast<float>(image->GetDataWidth()), static_cast<float>(image->GetDataHeight())) : Vector2f(0, 0);

    const Rectf contentRect = AlignGUIRectToDevice(m_Padding.Remove(rect));
    GUIContentRects rects = CalcContentRects(contentRect, imageSize, textSize, m_ImagePosition, m_Alignment, m_ContentOffset);
    rects.text = AlignGUIRectToDevice(rects.text);

    const Rectf& visible = state.m_CanvasGUIState.clipState.GetVisibleRect();
    bool clipped = false;
    // Content that fits is cut only by the visible rectangle. If it overflows, the clip is the
    // padded area moved by both offsets and then intersected with the visible rectangle, so it
    // can't reach outside the surrounding clip.
    if (m_TextClipping != 0 && (rects.total.x > contentRect.width || rects.total.y > contentRect.height))
    {
        Rectf clip = contentRect;
        clip.x += m_ContentOffset.x + m_ClipOffset.x;
        clip.y += m_ContentOffset.y + m_ClipOffset.y;
        IntersectRect(clip, visible);
        // Nothing shows through an empty clip, so image and text are both skipped. The narrowed
        // clip hasn't been set yet, so there is nothing to undo.
        if (clip.width == 0.0f || clip.height == 0.0f)
            return;
        SetGUIClipRect(clip);
        clipped = true;
    }
    else
        SetGUIClipRect(visible);

    if (generator != nullptr && rects.text.width != 0.0f)
    {
        static const FastPropertyName kColor("_Color");
        static const FastPropertyName kMainTex("_MainTex");
        Material* material = GetGUITextMaterial();
        material->BuildIfNeeded();
        // The text color was already handed to GetTextGenerator, so the material stays white; a
        // tint here would come on top of it.
        material->SetColor(kColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        if (TextRendering::Font* font = GetCurrentFont(); font != nullptr)
            material->SetTexture(kMainTex, font->GetTexture());
        const Vector2f position = AlignGUIPointToDevice(GetTextAnchorPosition(generator->anchor, generator->textRect.height, rects.text));
        DrawGUIStyleText(*generator, position, *material);
    }
    if (image != nullptr && rects.image.width != 0.0f)
        DrawGUIStyleTexture(rects.image, image, RectOffset{}, contentColor);

    if (clipped)
        SetGUIClipRect(visible);
}

void GUIStyle::DrawWithControlID(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlID, bool on) const
{
    const InputEventData& event = state.GetEvent();
    const float mx = event.mousePosition[0];
    const float my = event.mousePosition[1];
    const bool inside = mx >= rect.x && mx < rect.x + rect.width && my >= rect.y && my < rect.y + rect.height;
    const int32_t hot = state.GetHotControl();
    bool hover = false;
    bool tooltipCandidate = false;
    if (inside && state.IsMouseInsideClip())
    {
        state.m_CanvasGUIState.isMouseUsed = 1;
        // While another control is hot this one doesn't light up, though it can still supply the
        // tooltip.
        hover = controlID == hot || hot == 0;
        tooltipCandidate = true;
    }
    const bool enabled = state.m_Enabled != 0;
    const bool keyboardFocus = controlID == state.GetKeyboardControl() && enabled && state.m_ShowKeyboardFocus != 0;
    // Pressed also needs the mouse inside: dragging off a held button shows it released, and
    // dragging back presses it again.
    Draw(state, rect, content, hover, controlID == hot && inside && enabled, on, keyboardFocus);
    if (content.m_Tooltip.length() == 0)
        return;
    if (controlID == hot || tooltipCandidate)
        state.SetMouseTooltip(content.m_Tooltip);
    if (keyboardFocus)
        state.SetKeyboardTooltip(content.m_Tooltip);
}

// The module answers without the style's offsets, so both are added here. A module result of (20,
// 5), a content offset of (2, 0) and a clip offset of (-30, 0) give (-8, 5). The drawing methods
// subtract m_ClipOffset again and arrive at (22, 5). Without a generator the result is the origin.
Vector2f GUIStyle::GetCursorPixelPosition(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index) const
{
    TextRendering::CachedTextMeshGenerator* generator = GetTextGenerator(state, rect, content, GetMeasuringTextColor(state));
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector2f position = TextRendering::GetTextRenderingModule()->GetCursorPosition(*generator, m_Padding.Remove(rect), index);
    return position + m_ContentOffset + m_ClipOffset;
}

// Reverses GetCursorPixelPosition: the offsets come off the point before the module looks up the
// character. Without a generator the index is 0.
int32_t GUIStyle::GetCursorStringIndex(GUIState& state, const Rectf& rect, const GUIContent& content, const Vector2f& point) const
{
    TextRendering::CachedTextMeshGenerator* generator = GetTextGenerator(state, rect, content, GetMeasuringTextColor(state));
    if (generator == nullptr)
        return 0;
    const Vector2f local(point.x - m_ContentOffset.x - m_ClipOffset.x, point.y - m_ContentOffset.y - m_ClipOffset.y);
    return TextRendering::GetTextRenderingModule()->GetCharacterIndexAtPosition(*generator, m_Padding.Remove(rect), local);
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index, const ColorRGBAf& cursorColor) const
{
    if (state.m_Enabled == 0)
        return;
    const Vector2f c = GetCursorPixelPosition(state, rect, content, index);
    DrawGUIStyleTexture(Rectf(c.x - m_ClipOffset.x, c.y - m_ClipOffset.y, 1.0f, GetLineHeight()), GetBuiltinWhiteTexture(), RectOffset{},
                        cursorColor * state.m_Color);
}

// The selection has to go over the background but under the glyphs, so the content is drawn last.
// Without keyboard focus neither caret nor selection appears.
void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rectIn, const GUIContent& content, bool hover, bool active, bool on,
                                     bool keyboardFocus, bool drawSelectionAsComposition, int32_t first, int32_t last,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    const Rectf rect = SizeDrawRect(rectIn);
    const GUIStyleState& styleState = GetStyleState(state, hover, active, on, keyboardFocus);
    DrawBackground(state, rect, styleState);
    if (keyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            DrawCompositionUnderline(state, rect, content, first, last, styleState);
            // Passing last twice makes an empty range, which takes the caret branch: the
            // composition is underlined and the caret stands at last.
            DrawCursorOrSelection(state, rect, content, last, last, cursorColor, selectionColor);
        }
        else
            DrawCursorOrSelection(state, rect, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(state, rect, content, styleState);
}

void GUIStyle::DrawCursorOrSelection(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (state.m_Enabled == 0)
        return;
    const Rectf& visible = state.m_CanvasGUIState.clipState.GetVisibleRect();
    SetGUIClipRect(visible);
    const Rectf padded = m_Padding.Remove(rect);
    // With clipping on, the marks are confined to the padded area, shifted by the same offsets
    // DrawContent applies to its clip.
    if (m_TextClipping != 0)
    {
        Rectf clip = padded;
        clip.x += m_ContentOffset.x + m_ClipOffset.x;
        clip.y += m_ContentOffset.y + m_ClipOffset.y;
        IntersectRect(clip, visible);
        SetGUIClipRect(clip);
    }
    Texture2D* white = GetBuiltinWhiteTexture();
    const float lineHeight = GetLineHeight();
    if (first == last)
    {
        Vector2f c = GetCursorPixelPosition(state, rect, content, first) - m_ClipOffset;
        // When the text fills the field, a caret after the last character would lie just past the
        // right edge; one unit back keeps it inside.
        if (first == content.m_Text.length() && c.x >= rect.x + rect.width)
            c.x -= 1.0f;
        DrawGUIStyleTexture(Rectf(c.x, c.y, 1.0f, lineHeight), white, RectOffset{}, cursorColor * state.m_Color);
    }
    else
    {
        const ColorRGBAf color = selectionColor * state.m_Color;
        const Vector2f a = GetCursorPixelPosition(state, rect, content, std::min(first, last)) - m_ClipOffset;
        const Vector2f b = GetCursorPixelPosition(state, rect, content, std::max(first, last)) - m_ClipOffset;
        if (a.y == b.y)
            DrawGUIStyleTexture(Rectf(a.x, a.y, b.x - a.x + 1.0f, lineHeight), white, RectOffset{}, color);
        else
        {
            // A selection over several lines takes up to three quads: the rest of the first line,
            // a full-width block and the start of the last line. With a line height of 15, a.y =
            // 10 and b.y = 40 they cover 10 to 25, 25 to 40 and 40 to 55. For adjacent lines the
            // middle block has no height.
            DrawGUIStyleTexture(Rectf(a.x, a.y, padded.x + padded.width - a.x, lineHeight), white, RectOffset{}, color);
            DrawGUIStyleTexture(Rectf(padded.x, a.y + lineHeight, padded.width, b.y - a.y - lineHeight), white, RectOffset{}, color);
            if (b.x != padded.x)
                DrawGUIStyleTexture(Rectf(padded.x, b.y, b.x - padded.x + 1.0f, lineHeight), white, RectOffset{}, color);
        }
    }
    if (m_TextClipping != 0)
        SetGUIClipRect(visible);
}

// Draws one strip per line between the two positions, which may be given in either order. Strips
// before the last run to the right padding edge, and those after the first start at the left one.
void GUIStyle::DrawCompositionUnderline(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                                        const GUIStyleState& styleState) const
{
    if (state.m_Enabled == 0)
        return;
    const ColorRGBAf color = styleState.m_TextColor * state.m_Color * state.m_ContentColor;
    const Rectf& visible = state.m_CanvasGUIState.clipState.GetVisibleRect();
    SetGUIClipRect(visible);
    const Rectf padded = m_Padding.Remove(rect);
    if (m_TextClipping != 0)
    {
        Rectf clip = padded;
        IntersectRect(clip, visible);
        clip.x += m_ContentOffset.x + m_ClipOffset.x;
        clip.y += m_ContentOffset.y + m_ClipOffset.y;
        SetGUIClipRect(clip);
    }
    Texture2D* white = GetBuiltinWhiteTexture();
    const float lineHeight = GetLineHeight();
    // The strip ends at 95% of the line height and is at least one unit thick. For a line height
    // of 20, 0.6 is raised to 1 and drop is 19 - 1 = 18; for 40 the values are 1.2 and 36.8.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const float drop = 0.95f * lineHeight - thickness;
    const Vector2f a = GetCursorPixelPosition(state, rect, content, std::min(first, last)) - m_ClipOffset;
    const Vector2f b = GetCursorPixelPosition(state, rect, content, std::max(first, last)) - m_ClipOffset;
    float x = a.x;
    float y = a.y;
    // The tolerance keeps a rounding error in y from adding a strip on the last line, which is
    // drawn after the loop. With a.y = 0, b.y = 30 and a line height of 14.5 the step is 15: the
    // loop draws for lines at 0 and 15, the final call for 30.
    while (y < b.y - 0.01f)
    {
        DrawGUIStyleTexture(Rectf(x, y + drop, padded.x + padded.width - x + 1.0f, thickness), white, RectOffset{}, color);
        x = padded.x;
        y += std::ceil(lineHeight);
    }
    DrawGUIStyleTexture(Rectf(x, y + drop, b.x - x + 1.0f, thickness), white, RectOffset{}, color);
    if (m_TextClipping != 0)
        SetGUIClipRect(visible);
}
