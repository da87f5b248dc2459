/*
 * Measures how large a style's text and image want to be and resolves the fonts and the skin that
 * styles fall back on. A measuring call takes its text size from a cached layout: GetCurrentFont
 * picks the font, MakeLayoutRequest fills in the style's settings and the text rendering module
 * returns the generator whose textRect is read. Image size, image position, padding and fixed
 * sizes are then combined with it. The content ring and the cached instance ids are file-wide
 * state shared by all styles.
 */
#include "Modules/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextRenderingModule.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"

using TextRendering::CachedTextLayoutRequest;
using TextRendering::CachedTextMeshGenerator;
using TextRendering::Font;

namespace
{
constexpr int kGUIContentTemporaryCount = 4;
GUIContent s_GUIContentTemporaries[kGUIContentTemporaryCount];
int s_GUIContentTemporaryIndex = 0;

// Ids are kept instead of pointers, so each use resolves the object again and an id that no longer
// resolves leads to the fallback or a new lookup.
InstanceID s_DefaultFontOverride = kInstanceIDNone;
InstanceID s_BuiltinDefaultFont = kInstanceIDNone;
InstanceID s_DefaultSkin = kInstanceIDNone;

// The size of an image of size `image` scaled by k, as the layout rounds it.
float ScaleImageSide(float side, float k)
{
    // Rounds to the nearest whole size with halves going up: a side of 33 at k 0.5 gives 16.5, and
    // so 17.
    return std::floor(side * k + 0.5f);
}

// A missing image measures (0, 0), which callers use as the sign that there is nothing to scale or
// add.
Vector2f ImageSize(const GUIContent& content)
{
    const Texture* image = GetGUIContentImage(content);
    if (image == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(static_cast<float>(image->GetDataWidth()), static_cast<float>(image->GetDataHeight()));
}

// Proportional resizes: the width or the height becomes the given value.
void ResizeImageToWidth(Vector2f& image, float width)
{
    // The height must be computed before the width is overwritten, and image.x must not be 0. A
    // 64x32 image set to width 32 becomes 32x16.
    image.y = image.y * width / image.x;
    image.x = width;
}
void ResizeImageToHeight(Vector2f& image, float height)
{
    image.x = image.x * height / image.y;
    image.y = height;
}
} // namespace

GUIContent& NextGUIContentTemporary()
{
    // The slot comes back with whatever its last user left in it, so the caller has to set every
    // field. A fifth call reuses the first slot.
    GUIContent& content = s_GUIContentTemporaries[s_GUIContentTemporaryIndex];
    s_GUIContentTemporaryIndex = (s_GUIContentTemporaryIndex + 1) % kGUIContentTemporaryCount;
    return content;
}

GUIContent& GUIContentFromNull()
{
    WarningString("GUIContent is null. Use GUIContent.none.");
    GUIContent& content = NextGUIContentTemporary();
    content.m_Text.Clear();
    content.m_Tooltip.Clear();
    content.m_Image = kInstanceIDNone;
    return content;
}

Texture* GetGUIContentImage(const GUIContent& content)
{
    return PPtr<Texture>::FromInstanceID(content.m_Image).Get();
}

Font* GetBuiltinDefaultFont()
{
    // Only a successful load is remembered; after a failure the next call tries again and reports
    // the error again.
    if (Font* cached = PPtr<Font>::FromInstanceID(s_BuiltinDefaultFont).Get(); cached != nullptr)
        return cached;
    Font* font = TextRendering::GetDefaultFont();
    if (font == nullptr)
    {
        ErrorString("Couldn't load default font or font material!");
        return nullptr;
    }
    s_BuiltinDefaultFont = font->GetInstanceID();
    return font;
}

void ResetGUIStyleCaches()
{
    // An override set through SetDefaultFont and a skin put in by CacheDefaultSkin are lost here
    // and must be set again, while the built-in font and skin are looked up on next use.
    s_DefaultFontOverride = kInstanceIDNone;
    s_BuiltinDefaultFont = kInstanceIDNone;
    s_DefaultSkin = kInstanceIDNone;
}

Rectf AlignRectToDevice(const Rectf& rect, int32_t& widthInPixels, int32_t& heightInPixels)
{
    Rectf pixels;
    const Rectf aligned = AlignGUIRectToDevice(rect, &pixels);
    widthInPixels = static_cast<int32_t>(std::fabs(pixels.width));
    heightInPixels = static_cast<int32_t>(std::fabs(pixels.height));
    return aligned;
}

MonoBehaviour* GetDefaultSkin()
{
    if (MonoBehaviour* cached = PPtr<MonoBehaviour>::FromInstanceID(s_DefaultSkin).Get(); cached != nullptr)
        return cached;
    MonoBehaviour* skin = GetBuiltinResourceManager().GetResource<MonoBehaviour>("GameSkin/GameSkin.guiskin");
    s_DefaultSkin = skin != nullptr ? skin->GetInstanceID() : kInstanceIDNone;
    return skin;
}

void CacheDefaultSkin(MonoBehaviour* skin)
{
    // Storing the id does not keep the skin alive; once it stops resolving, GetDefaultSkin goes
    // back to the built-in resource.
    s_DefaultSkin = skin != nullptr ? skin->GetInstanceID() : kInstanceIDNone;
}

Font* GUIStyle::GetCurrentFont() const
{
    if (Font* font = m_Font.Get(); font != nullptr)
        return font;
    if (Font* font = PPtr<Font>::FromInstanceID(s_DefaultFontOverride).Get(); font != nullptr)
        return font;
    return GetBuiltinDefaultFont();
}

void GUIStyle::SetDefaultFont(Font* font)
{
    // The override applies to every style whose own font does not resolve; null removes it.
    s_DefaultFontOverride = font != nullptr ? font->GetInstanceID() : kInstanceIDNone;
}

float GUIStyle::GetLineHeight() const
{
    const Font* font = GetCurrentFont();
    if (font == nullptr)
        return 0.0f;
    // Scales the font's line spacing to the style's size, capped at 500: size 32 on a font of size
    // 16 with spacing 18 gives 36. A style size of 0 means the font's own size, and the check on
    // the font's size avoids a division by zero.
    if (m_FontSize != 0 && font->m_FontSize != 0)
        return static_cast<float>(std::min(m_FontSize, 500)) * font->m_LineSpacing / static_cast<float>(font->m_FontSize);
    return font->m_LineSpacing;
}

ColorRGBAf GUIStyle::GetMeasuringTextColor(const GUIState& state) const
{
    ColorRGBAf color = state.m_Color * state.m_ContentColor * m_Normal.m_TextColor;
    if (state.m_Enabled == 0)
        color.a *= 0.5f;
    return color;
}

CachedTextMeshGenerator* GUIStyle::GetTextGenerator(GUIState& state, const Rectf& rect, const GUIContent& content,
                                                    const ColorRGBAf& textColor) const
{
    TextRendering::ITextRendering* module = TextRendering::GetTextRenderingModule();
    if (module == nullptr)
        return nullptr;
    Font* font = GetCurrentFont();
    if (font == nullptr)
        return nullptr;
    // Padding comes off before the alignment, so it is the text area that lands on device pixels.
    // The width is then rounded up to a step of 1/128, which never makes it narrower.
    Rectf textRect = AlignGUIRectToDevice(m_Padding.Remove(rect));
    textRect.width = std::ceil(textRect.width * 128.0f) / 128.0f;

    // Stays 0 for a style without word wrap, whatever the rect's width.
    float wrapWidth = 0.0f;
    if (m_WordWrap != 0)
    {
        if (m_ImagePosition == kGUIImageOnly)
            return nullptr;
        wrapWidth = textRect.width;
        const Vector2f image = ImageSize(content);
        if (m_ImagePosition == kGUIImageLeft && image.x > 0.0f)
        {
            // An image on the left takes its width away from the text. It is shrunk to fit but
            // never enlarged: a 40x40 image in a 100x20 area gets k 0.5, takes 20 and leaves 80
            // for wrapping.
            const float k = std::clamp(std::min(textRect.height / image.y, textRect.width / image.x), 0.0f, 1.0f);
            wrapWidth -= ScaleImageSide(image.x, k);
        }
    }

    const float scale = state.m_PixelsPerPoint * state.m_CanvasGUIState.clipState.GetMatrixScale();
    const CachedTextLayoutRequest request = MakeLayoutRequest(content, *font, ColorRGBA32::FromColorRGBAf(textColor), wrapWidth, scale);
    return module->GetOrCreateCachedTextLayout(request);
}

CachedTextLayoutRequest GUIStyle::MakeLayoutRequest(const GUIContent& content, Font& font, ColorRGBA32 color, float wrapWidth,
                                                   float scale) const
{
    CachedTextLayoutRequest request;
    request.text = content.m_Text.text();
    request.textLength = content.m_Text.length();
    request.font = &font.GetImpl();
    // The style's alignment goes into the request's anchor; the request's own alignment field is
    // the same for every style.
    request.anchor = m_Alignment;
    request.alignment = 3;
    request.richText = m_RichText != 0;
    request.pixelCorrect = true;
    request.color = color;
    request.wrapWidth = wrapWidth;
    request.tabSize = 16.0f;
    request.lineSpacing = 1.0f;
    request.scale = scale;
    request.size = m_FontSize;
    request.style = m_FontStyle;
    request.lifetimeFrames = 5;
    return request;
}

Vector2f GUIStyle::CalcTextSize(GUIState& state, const Rectf& rect, const GUIContent& content) const
{
    const CachedTextMeshGenerator* generator = GetTextGenerator(state, rect, content, GetMeasuringTextColor(state));
    if (generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(generator->textRect.width, generator->textRect.height);
}

Vector2f GUIStyle::CalcSize(GUIState& state, const GUIContent& content) const
{
    return CalcSizeWithConstraints(state, content, Vector2f(0.0f, 0.0f));
}

Vector2f GUIStyle::CalcSizeWithConstraints(GUIState& state, const GUIContent& content, const Vector2f& constraints) const
{
    // With both sides fixed the content is not measured, and padding is not added to the fixed
    // values.
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);

    // An empty text skips the layout and counts as (0, 0).
    const bool hasText = m_ImagePosition != kGUIImageOnly && content.m_Text.length() != 0;
    const Vector2f text = hasText ? CalcTextSize(state, Rectf(0, 0, 0, 0), content) : Vector2f(0.0f, 0.0f);
    const bool hasImage = m_ImagePosition != kGUITextOnly && GetGUIContentImage(content) != nullptr;
    Vector2f image = hasImage ? ImageSize(content) : Vector2f(0.0f, 0.0f);
    const Vector2f& k = constraints;

    Vector2f size(0.0f, 0.0f);
    switch (m_ImagePosition)
    {
        case kGUIImageLeft:
            if (image.x > 0.0f)
            {
                // When both limits are exceeded, the side that needs the stronger shrink decides.
                // With limits (100, 50), text 20 wide and a 200x100 image, both ratios are 0.5, so
                // the width branch runs: the image becomes 80x40 and the total width 100.
                if (k.y > 0.0f && image.y > k.y)
                {
                    if (k.x > 0.0f && text.x + image.x > k.x && k.y / image.y >= k.x / image.x)
                        ResizeImageToWidth(image, k.x - text.x);
                    else
                        ResizeImageToHeight(image, k.y);
                }
                else if (k.x > 0.0f && text.x + image.x > k.x)
                    ResizeImageToWidth(image, k.x - text.x);
            }
            size = Vector2f(text.x + image.x, std::max(text.y, image.y));
            break;
        case kGUIImageAbove:
            if (image.y > 0.0f)
            {
                // Text and image share the height here, so the image gets what the text leaves.
                // With limits (0, 100), text 20 high and a 50x200 image, the image becomes 20x80.
                if (k.y > 0.0f && text.y + image.y > k.y)
                {
                    if (k.x > 0.0f && image.x > k.x && k.y / image.y >= k.x / image.x)
                        ResizeImageToWidth(image, k.x);
                    else
                        ResizeImageToHeight(image, k.y - text.y);
                }
                else if (k.x > 0.0f && text.x > k.x)
                    ResizeImageToWidth(image, k.x);
            }
            size = Vector2f(std::max(text.x, image.x), text.y + image.y);
            break;
        case kGUIImageOnly: size = image; break;
        case kGUITextOnly: size = text; break;
        default: break;
    }
    // Keeps a control with nothing to show one text line high instead of collapsing to its
    // padding.
    if (m_ImagePosition != kGUIImageOnly && !hasImage && !hasText)
        size.y = GetLineHeight();

    // The constraints were applied to the content alone, so padding comes on top of them. A single
    // fixed side then replaces the padded value.
    size.x += static_cast<float>(m_Padding.left + m_Padding.right);
    size.y += static_cast<float>(m_Padding.top + m_Padding.bottom);
    if (m_FixedWidth != 0.0f)
        size.x = m_FixedWidth;
    if (m_FixedHeight != 0.0f)
        size.y = m_FixedHeight;
    return size;
}

float GUIStyle::CalcHeight(GUIState& state, const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    // The image counts at its full height, without being scaled to the given width.
    const float imageHeight = ImageSize(content).y;
    // The width matters to the text only for a word-wrapped style. The height of 1000 is just
    // ample room, so that the rect's height seldom limits a left image's scale in
    // GetTextGenerator.
    const float textHeight = CalcTextSize(state, Rectf(0, 0, width, 1000), content).y;
    float height = 0.0f;
    switch (m_ImagePosition)
    {
        case kGUIImageLeft: height = std::max(textHeight, imageHeight); break;
        case kGUIImageAbove: height = imageHeight + textHeight; break;
        case kGUIImageOnly: height = imageHeight; break;
        case kGUITextOnly: height = textHeight; break;
        default: break;
    }
    return height + static_cast<float>(m_Padding.top + m_Padding.bottom);
}

Vector2f GUIStyle::CalcMinMaxWidth(GUIState& state, const GUIContent& content) const
{
    if (m_FixedWidth != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedWidth);
    TextRendering::ITextRendering* module = TextRendering::GetTextRenderingModule();
    if (module == nullptr)
        return Vector2f(0.0f, 0.0f);

    float textWidth = 0.0f;
    if (Font* font = GetCurrentFont(); font != nullptr)
    {
        // Only the width is read, so a constant white serves as the colour, and a wrap width of 0
        // measures the text unwrapped even for a word-wrapped style.
        const CachedTextLayoutRequest request =
            MakeLayoutRequest(content, *font, ColorRGBA32(255, 255, 255, 255), 0.0f, state.m_PixelsPerPoint);
        if (const CachedTextMeshGenerator* generator = module->GetOrCreateCachedTextLayout(request); generator != nullptr)
            textWidth = generator->textRect.width;
    }
    // A wrapping style can be squeezed, so its minimum is at most 32: text 200 wide gives (32,
    // 200), text 20 wide gives (20, 20). Without wrapping both values are the text width.
    Vector2f minMax(m_WordWrap != 0 ? std::min(textWidth, 32.0f) : textWidth, textWidth);

    const float imageWidth = ImageSize(content).x;
    if (imageWidth > 0.0f)
    {
        // Continuing from (32, 200) with an image 40 wide, image above gives (40, 200) and image
        // left gives (72, 240). A text-only style ignores the image.
        switch (m_ImagePosition)
        {
            case kGUIImageOnly: minMax = Vector2f(imageWidth, imageWidth); break;
            case kGUIImageAbove: minMax = Vector2f(std::max(minMax.x, imageWidth), std::max(minMax.y, imageWidth)); break;
            case kGUIImageLeft: minMax += Vector2f(imageWidth, imageWidth); break;
            default: break;
        }
    }
    const float padding = static_cast<float>(m_Padding.left + m_Padding.right);
    return minMax + Vector2f(padding, padding);
}
