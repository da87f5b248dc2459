/*
 * Lays text out as one quad of four vertices per UTF-16 unit and can search for the largest size
 * that fits a box. Populate builds a fresh TextLayoutState for each size it tries, runs Setup,
 * then Layout, and turns the last pass into vertices, characters and lines. Layout walks the units
 * with a shared pen, and NewLine or WrapLine aligns and finishes each line. A unit's index also
 * finds its quad and pen position, so markup and white space take up entries too. Layout y grows
 * downwards; Populate flips it at the end.
 */
#include "Modules/TextRendering/TextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/ExecutionRestrictions.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace TextRendering
{
namespace
{
// The largest float below 1. Subtracting it before truncating takes a negative fraction to the
// next integer down and leaves a whole number where it is.
constexpr double kBelowOne = 0.99999994f;
constexpr int32_t kMaxMaterials = 8;
constexpr uint16_t kSpace = 0x20;

int32_t CapSize(int32_t size)
{
    return std::min(size, kMaxFontSize);
}

// The colour of a request as four bytes; NaN channels give 0.
ColorRGBA32 ToColorBytes(const ColorRGBAf& color)
{
    return ColorRGBA32(color);
}
} // namespace

// -1.5 becomes -2.49999994 and truncates to -2, while -1.0 becomes -1.99999994 and stays -1. A
// negative value closer to zero than about 6e-8 gives 0, unlike std::floor.
float LayoutFloor(float v)
{
    const double value = v;
    return static_cast<float>(value >= 0 ? std::trunc(value) : std::trunc(value - kBelowOne));
}

// Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
float LayoutRound(float v)
{
    const double shifted = static_cast<double>(v) + 0.5;
    return static_cast<float>(shifted >= 0 ? std::trunc(shifted) : std::trunc(shifted - kBelowOne));
}

int32_t SaturateToInt32(float v)
{
    if (std::isnan(v))
        return 0;
    // INT32_MAX has no exact float, so the test is against 2^31, the first value out of range.
    // Casting such a value would be undefined behaviour.
    if (v >= 2147483648.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A null text or a negative length counts as length 0. The size is multiplied by sizeRatio here:
// 20 at a ratio of 0.75 lays out at 15. The output is filled in place, so it must outlive the
// state.
TextLayoutState::TextLayoutState(const uint16_t* text, int32_t length, FontImpl& font, ColorRGBA32 color, int32_t size, float maxWidth,
                                 float maxHeight, bool richText, int32_t style, float scaleFactor, float lineSpacing, float pixelScale,
                                 float sizeRatio, int32_t horizontalAlignment, float spacesPerTab, uint32_t flags,
                                 dynamic_array<TextVertex>& output, MemLabelId label)
    : m_FormatChanges(label),
      m_MaterialCharacters(label),
      m_Output(output),
      m_Font(font),
      m_FontAsset(font.GetOwner()),
      m_LayoutSize(SaturateToInt32(LayoutRound(static_cast<float>(size) * sizeRatio))),
      m_ScaleFactor(scaleFactor),
      m_Text(text),
      m_Length(text != nullptr ? std::max(length, 0) : 0),
      m_HorizontalAlignment(horizontalAlignment),
      m_MaxWidth(maxWidth),
      m_MaxHeight(maxHeight),
      m_RichText(richText),
      m_PixelRounding((flags & kPixelRounding) != 0),
      m_GenerateOutOfBounds((flags & kGenerateOutOfBounds) != 0),
      m_AlignByGeometry((flags & kAlignByGeometry) != 0),
      m_Style(style),
      m_SpacesPerTab(spacesPerTab),
      m_LineSpacing(lineSpacing),
      m_SizeRatio(sizeRatio),
      m_PixelScale(pixelScale),
      m_Color(color),
      m_Top(FLT_MAX),
      m_FormatStack(label),
      m_PenPositions(label),
      m_Widths(label),
      m_Sizes(label),
      m_Lines(label)
{
    // The base format. Closing tags never pop it, so there is a current format even when the
    // markup closes more than it opens.
    m_FormatStack.push_back(TextFormat{m_Style, m_Color, m_LayoutSize, 0});
}

// Snaps to a grid of 1 / m_PixelScale: with a scale of 2, 1.3 becomes floor(3.1) / 2 = 1.5.
float TextLayoutState::Rounded(float v) const
{
    if (!m_PixelRounding)
        return v;
    return std::floor(v * m_PixelScale + 0.5f) / m_PixelScale;
}

// Takes a metric from the font asset's own size to the given size: an ascent of 15 in a font of
// size 16 becomes 30 at size 32. If either size is 0 the metric is rounded but not scaled.
float TextLayoutState::Scaled(float metric, float size) const
{
    const int32_t fontSize = m_FontAsset.m_FontSize;
    if (size != 0 && fontSize != 0)
        metric = metric * std::min(size, static_cast<float>(kMaxFontSize)) / static_cast<float>(fontSize);
    return Rounded(metric);
}

// Must run before Layout, which indexes the arrays sized here. m_NextFormatChange is not rewound,
// so a state serves for one layout.
void TextLayoutState::Setup()
{
    if (m_RichText)
        ParseRichTextTags(std::u16string_view(reinterpret_cast<const char16_t*>(m_Text), static_cast<size_t>(m_Length)), m_FormatChanges);

    int32_t materialCount = 1;
    for (TextFormatChange& change : m_FormatChanges)
    {
        // A tag size is scaled and cut to a whole number: 20 at scale factor 1.5 and ratio 0.5
        // gives 15. Size 0 takes the layout size, which already holds the ratio. This has to
        // precede the glyph requests, which are handed these sizes.
        if ((change.flags & kFormatSize) != 0)
        {
            change.size = change.size != 0 ? SaturateToInt32(std::trunc(static_cast<float>(change.size) * m_ScaleFactor * m_SizeRatio))
                                            : SaturateToInt32(std::trunc(static_cast<float>(m_LayoutSize) * m_ScaleFactor));
        }
        if ((change.flags & (kFormatMaterial | kFormatQuad)) != 0)
        {
            // The index later picks a list in m_MaterialCharacters, so one outside 0 to 7 falls
            // back to 0.
            if (change.materialIndex < 0 || change.materialIndex >= kMaxMaterials)
            {
                WarningString(Format("Only %d materials are allowed per TextMesh.", kMaxMaterials).c_str());
                change.materialIndex = 0;
            }
            if (change.materialIndex >= materialCount)
                materialCount = change.materialIndex + 1;
        }
    }
    m_MaterialCharacters.resize_initialized(static_cast<size_t>(materialCount), dynamic_array<int32_t>(m_FormatStack.get_memory_label()));

    {
        // Glyph requests may reach scripts through the rebuild callbacks;
        // nothing may be destroyed under the layout.
        ExecutionRestrictionsScope guard(kDisallowImmediateDestruction);
        // Requested apart from the text, because the tab width is measured from a space even when
        // the text has none.
        const uint16_t space = kSpace;
        m_Font.EnsureGlyphsForText(&space, 1, m_LayoutSize, static_cast<uint32_t>(m_Style), nullptr, m_PixelScale);
        m_Font.EnsureGlyphsForText(m_Text, m_Length, m_LayoutSize, static_cast<uint32_t>(m_Style), &m_FormatChanges, m_PixelScale);
    }

    float advance = m_Font.GetAdvance(kSpace, m_LayoutSize, static_cast<uint32_t>(m_Style), nullptr, m_PixelScale);
    if (advance == 0)
        advance = 4;
    m_TabWidth = std::trunc(m_SpacesPerTab * advance);
    // A tab narrower than a pixel (or negative, or not a number) would stop
    // the pen from ever moving forward.
    if (!(m_TabWidth >= 1) || !std::isfinite(m_TabWidth))
        m_TabWidth = 4;

    m_Top = FLT_MAX;
    m_Bottom = 0;
    m_PreviousDescent = 0;
    m_WidestLine = 0;
    m_Pen = Vector3f(0, 0, 0);
    // One unit more than the text, for the line break Layout supplies at the end. All quads exist
    // up front, so they can be written and moved by index * 4.
    const size_t units = static_cast<size_t>(m_Length) + 1;
    m_PenPositions.resize_initialized(units, Vector2f(0, 0));
    m_Widths.resize_initialized(units, 0.0f);
    m_Sizes.resize_initialized(units, 0.0f);
    m_UnitCount = static_cast<int32_t>(units);
    TextVertex blank;
    blank.position = Vector3f(0, 0, 0);
    blank.color = m_Color;
    blank.uv = Vector2f(0, 0);
    m_Output.resize_initialized(units * 4, blank);
    m_WritePosition = 0;
    m_Success = true;
}

void TextLayoutState::WriteQuad(int32_t index, const Vector3f corners[4], const Vector2f uvs[4], ColorRGBA32 color)
{
    TextVertex* quad = &m_Output[static_cast<size_t>(index) * 4];
    for (int corner = 0; corner < 4; ++corner)
    {
        quad[corner].position = corners[corner];
        quad[corner].color = color;
        quad[corner].uv = uvs[corner];
    }
    // The end of the highest quad written so far; FinishLine pulls it back when it drops a line.
    m_WritePosition = std::max(m_WritePosition, index * 4 + 4);
}

// Four corners on the pen draw nothing, but they give tabs, line breaks and markup a quad, so
// later units keep their place at index * 4.
void TextLayoutState::WriteEmptyQuad(int32_t index)
{
    const Vector3f corners[4] = {m_Pen, m_Pen, m_Pen, m_Pen};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0)};
    WriteQuad(index, corners, uvs, CurrentFormat().color);
}

void TextLayoutState::RecordUnit(int32_t index, float width, float size)
{
    m_Widths[index] = width;
    m_Sizes[index] = size;
}

// Shifts units first to last inclusive, quads and pen positions together, since AlignLine may
// measure by either.
void TextLayoutState::MoveUnits(int32_t first, int32_t last, float dx, float dy)
{
    for (int32_t i = std::max(first, 0); i <= last && i < m_UnitCount; ++i)
    {
        m_PenPositions[i].x += dx;
        m_PenPositions[i].y += dy;
        TextVertex* quad = &m_Output[static_cast<size_t>(i) * 4];
        for (int corner = 0; corner < 4; ++corner)
        {
            quad[corner].position.x += dx;
            quad[corner].position.y += dy;
        }
    }
}

// Returns true if the text fitted without splitting a word or passing the maximum height. With
// kGenerateOutOfBounds the walk goes on past the height and m_Success alone carries the failure.
bool TextLayoutState::Layout()
{
    m_Index = 0;
    while (m_Index <= m_Length)
    {
        if (!ApplyFormatChanges())
            return false;
        if (m_Index > m_Length)
            break;
        const int32_t index = m_Index;
        const float ascent = Scaled(m_Font.m_Ascent, static_cast<float>(CurrentFormat().size));
        // The pen is on the baseline; the recorded position is one ascent above it.
        m_PenPositions[index] = Vector2f(m_Pen.x, m_Pen.y - ascent);
        // The position after the last unit counts as a line feed, so the last line, or the one
        // line of an empty text, is aligned and recorded like the others.
        const uint32_t code = index == m_Length ? 0x0Au : m_Text[index];
        if (code == 0x0A)
        {
            if (!NewLine())
                return m_Success;
        }
        else if (code == 0x09)
        {
            if (!PlaceTab())
                return m_Success;
        }
        else if (code == kSpace)
            PlaceSpace();
        else if (!PlaceCharacter(code))
            return m_Success;
        m_Index = index + 1;
    }
    return m_Success;
}

// A maximum width of 0 or less turns wrapping off. False means the finished line did not fit the
// height and the layout must stop.
bool TextLayoutState::CheckWrap(float right)
{
    if (m_MaxWidth > 0 && right > m_MaxWidth)
        return WrapLine();
    return true;
}

// Takes every change that starts at or before m_Index, so adjacent tags are handled in one call,
// and moves m_Index past their markup. An opening tag pushes a copy of the current format with its
// own change applied; a closing tag pops one entry.
bool TextLayoutState::ApplyFormatChanges()
{
    const int32_t changeCount = static_cast<int32_t>(m_FormatChanges.size());
    while (m_NextFormatChange < changeCount && m_FormatChanges[m_NextFormatChange].startIndex <= m_Index)
    {
        const TextFormatChange& change = m_FormatChanges[m_NextFormatChange++];
        if ((change.flags & kFormatClosing) != 0)
        {
            if (m_FormatStack.size() > 1)
                m_FormatStack.pop_back();
        }
        else
        {
            TextFormat format = CurrentFormat();
            format.style |= change.flags & (kFormatBold | kFormatItalic);
            if ((change.flags & kFormatColor) != 0)
                format.color = change.color;
            if ((change.flags & kFormatSize) != 0)
                format.size = change.size;
            if ((change.flags & kFormatMaterial) != 0)
                format.materialIndex = change.materialIndex;
            m_FormatStack.push_back(format);
        }

        const int32_t markupEnd = std::min(change.startIndex + std::max(change.markupLength, 0), m_Length);
        if ((change.flags & (kFormatQuad | kFormatClosing)) == kFormatQuad && m_Index < m_Length)
        {
            const TextFormat& format = CurrentFormat();
            float q = Rounded(static_cast<float>(format.size));
            if (q == 0)
                q = Rounded(m_FontAsset.m_FontSize != 0 ? static_cast<float>(m_FontAsset.m_FontSize) : m_Font.m_Ascent);
            // The rectangle's proportions set the width: 2 by 1 at size 16 gives a quad 32 wide
            // and 16 high, standing on the baseline.
            const float ratio = change.quad.width / change.quad.height;
            // The rectangle comes from the text: a height of 0 or a value
            // that is not finite gives an empty quad rather than infinities
            // in every position after it.
            const float w = std::isfinite(ratio) ? Rounded(q * ratio) : 0.0f;
            const int32_t index = m_Index;
            const float x = m_Pen.x, y = m_Pen.y, z = m_Pen.z;
            const Vector3f corners[4] = {Vector3f(x, y - q, z), Vector3f(x + w, y - q, z), Vector3f(x + w, y, z), Vector3f(x, y, z)};
            const Rectf& r = change.quad;
            const Vector2f uvs[4] = {Vector2f(r.x, r.y + r.height), Vector2f(r.x + r.width, r.y + r.height), Vector2f(r.x + r.width, r.y),
                                     Vector2f(r.x, r.y)};
            WriteQuad(index, corners, uvs, format.color);
            m_MaterialCharacters[format.materialIndex].push_back(index);
            m_PenPositions[index] = Vector2f(x, y);
            RecordUnit(index, w, q);
            if (m_BreakCount >= 1)
            {
                m_WordStart = index;
                m_WordStartX = m_Pen.x;
                m_BreakCount = 0;
            }
            // Checked before the pen advances: WrapLine carries this unit to the new line and
            // moves the pen back, and the width is then added from there.
            if (!CheckWrap(m_Pen.x + w))
                return false;
            m_Pen.x += w;
            m_LineWidth += w;
            m_WidthSinceBreak += w;
            m_Index = index + 1;
            m_PreviousCharacter = 0;
        }
        // Markup units stay in the arrays with no width, so indices in the result match the source
        // text. A three-unit tag at the start leaves units 0 to 2 empty and puts the first letter
        // at unit 3.
        while (m_Index < markupEnd)
        {
            WriteEmptyQuad(m_Index);
            m_PenPositions[m_Index] = Vector2f(m_Pen.x, m_Pen.y);
            RecordUnit(m_Index, 0, 0);
            ++m_Index;
        }
    }
    // Spaces, tabs and line breaks get their size here, not in their placing methods. Without it a
    // blank line would have size 0 and FinishLine would use unscaled metrics.
    if (m_Index <= m_Length)
        m_Sizes[m_Index] = static_cast<float>(CurrentFormat().size);
    return true;
}

// Kerning has to move the pen before the corners are computed from it, and the word start has to
// be noted before the wrap check that may cut the line there.
bool TextLayoutState::PlaceCharacter(uint32_t code)
{
    const TextFormat& format = CurrentFormat();
    const int32_t index = m_Index;
    Rectf vert, uv;
    bool flipped = false;
    m_Font.GetCharacterInfo(code, format.size, static_cast<uint32_t>(format.style), vert, uv, flipped, &m_Errors, m_PixelScale);
    const float advance = Rounded(m_Font.GetAdvance(code, format.size, static_cast<uint32_t>(format.style), nullptr, m_PixelScale));
    m_Widths[index] = advance;
    // A glyph without a width gets a flat quad as wide as its advance.
    if (vert.width == 0)
    {
        vert.width = advance;
        vert.height = 0;
    }
    float left = Rounded(vert.x);
    float right = Rounded(vert.x + vert.width);
    // The glyph rectangle has y upwards from the baseline: y 12 and height -15 give top -12 and
    // bottom 3, three below the baseline.
    float top = Rounded(-vert.y);
    float bottom = Rounded(-(vert.y + vert.height));

    if (!m_Font.m_KerningValues.empty() && m_PreviousCharacter != -1)
    {
        if (const KerningPair* pair = m_Font.GetKerning(static_cast<uint16_t>(m_PreviousCharacter), static_cast<uint16_t>(code));
            pair != nullptr)
        {
            float k = pair->value;
            const int32_t fontSize = m_FontAsset.m_FontSize;
            // Kerning values are in the font asset's own size: -1 in a font of size 16 becomes -2
            // at size 32.
            if (m_LayoutSize != 0 && format.size != 0 && fontSize != 0)
                k *= static_cast<float>(format.size) / static_cast<float>(fontSize);
            k = Rounded(k);
            m_Pen.x += k;
            m_LineWidth += k;
            m_WidthSinceBreak += k;
        }
    }

    // Without padding, the quad grows by half a pixel and the uv rectangle by half a texel on each
    // side. du and dv carry the sign of the extent, so a negative height also grows outwards: y
    // 0.5 and height -0.25 in a texture 8 high become 0.5625 and -0.375.
    if (m_Font.m_CharacterPadding == 0)
    {
        if (const Texture* texture = m_FontAsset.GetTexture(); texture != nullptr)
        {
            const float h = 0.5f / m_PixelScale;
            left -= h;
            right += h;
            top -= h;
            bottom += h;
            const float du = (uv.width >= 0 ? 1.0f : -1.0f) / static_cast<float>(texture->GetDataWidth());
            const float dv = (uv.height >= 0 ? 1.0f : -1.0f) / static_cast<float>(texture->GetDataHeight());
            uv.x -= du / 2;
            uv.width += du;
            uv.y -= dv / 2;
            uv.height += dv;
        }
    }

    const float x = m_Pen.x, y = m_Pen.y, z = m_Pen.z;
    const Vector3f corners[4] = {Vector3f(x + left, y + top, z), Vector3f(x + right, y + top, z), Vector3f(x + right, y + bottom, z),
                                 Vector3f(x + left, y + bottom, z)};
    const float u0 = uv.x, u1 = uv.x + uv.width, v0 = uv.y, v1 = uv.y + uv.height;
    const Vector2f straight[4] = {Vector2f(u0, v1), Vector2f(u1, v1), Vector2f(u1, v0), Vector2f(u0, v0)};
    // A flipped glyph is stored turned, so the top edge of the quad runs along v instead of u.
    // Compared with the upright order, corners 0 and 2 trade places.
    const Vector2f turned[4] = {Vector2f(u1, v0), Vector2f(u1, v1), Vector2f(u0, v1), Vector2f(u0, v0)};
    WriteQuad(index, corners, flipped ? turned : straight, format.color);
    // Characters and quad tags enter these lists; spaces, tabs and other markup do not, so
    // GroupByMaterial leaves those out.
    m_MaterialCharacters[format.materialIndex].push_back(index);
    m_Sizes[index] = static_cast<float>(format.size);

    // The first unit after white space starts a word, and a later wrap cuts the line at this pen
    // position.
    if (m_BreakCount >= 1)
    {
        m_WordStart = index;
        m_WordStartX = m_Pen.x;
        m_BreakCount = 0;
    }
    if (!CheckWrap(m_Pen.x + advance))
        return false;
    m_Pen.x += advance;
    m_WidthSinceBreak += advance;
    m_LineWidth += advance;
    m_PreviousCharacter = static_cast<int32_t>(code);
    return true;
}

void TextLayoutState::PlaceSpace()
{
    const TextFormat& format = CurrentFormat();
    const int32_t index = m_Index;
    const float advance = Rounded(m_Font.GetAdvance(kSpace, format.size, static_cast<uint32_t>(format.style), nullptr, m_PixelScale));
    const Vector3f corners[4] = {m_Pen, Vector3f(m_Pen.x + advance, m_Pen.y, m_Pen.z), Vector3f(m_Pen.x + advance, m_Pen.y, m_Pen.z), m_Pen};
    const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0), Vector2f(0, 0)};
    WriteQuad(index, corners, uvs, format.color);
    m_Widths[index] = advance;
    // The first space of a run marks the unit before it, so AlignLine measures a wrapped line
    // without its trailing spaces. With two spaces between ab and cd, the mark is unit 1.
    if (m_BreakCount++ == 0)
        m_LastBreak = index - 1;
    m_LineWidth += advance;
    m_WidthSinceBreak = 0;
    m_Pen.x += advance;
}

bool TextLayoutState::PlaceTab()
{
    const int32_t index = m_Index;
    if (m_BreakCount++ == 0)
        m_LastBreak = index;
    // The next stop strictly after the pen: with a tab width of 16, a pen at 20 gives n = 2 and a
    // stop at 32, and a pen at 16 also goes to 32.
    const float n = LayoutFloor(m_Pen.x / m_TabWidth) + 1;
    const float stop = Rounded(n * m_TabWidth);
    m_Widths[index] = stop - m_Pen.x;
    m_Pen.x = stop;
    m_LineWidth = stop;
    WriteEmptyQuad(index);
    m_WidthSinceBreak = 0;
    if (m_MaxWidth > 0 && n * m_TabWidth > m_MaxWidth)
        return WrapLine();
    return true;
}

bool TextLayoutState::NewLine()
{
    const int32_t index = m_Index;
    WriteEmptyQuad(index);
    m_Widths[index] = 0;
    // The line break moves with its line but is left out of the measured span. FinishLine does
    // take it in, which gives an empty line its height.
    AlignLine(m_LineStart, index - 1, index);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    float offset = 0;
    if (!FinishLine(m_LineStart, index + 1, offset))
        return false;
    m_Pen.x = 0;
    m_LineWidth = 0;
    m_BreakCount = 0;
    m_LineStart = m_LastBreak = m_WordStart = index + 1;
    return true;
}

// Ends the line before the current word and carries the word over. With a maximum width of 50, a
// word starting at 30 and the pen at 45, an advance of 10 would reach 55: the word moves left by
// 30, the pen goes to 15, and the caller then adds the 10.
bool TextLayoutState::WrapLine()
{
    const int32_t index = m_Index;
    // One word has filled the line, so it is split in front of the current unit. That counts as a
    // failed fit, which makes the best-fit search try a smaller size.
    if (m_WordStart == m_LineStart)
    {
        m_WordStart = index;
        m_WidthSinceBreak = 0;
        m_WordStartX = m_Pen.x;
        m_LastBreak = index - 1;
        m_Success = false;
    }
    AlignLine(m_LineStart, m_LastBreak, m_WordStart - 1);
    m_WidestLine = std::max(m_WidestLine, m_WordStartX);
    float dy = 0;
    if (!FinishLine(m_LineStart, m_WordStart, dy))
        return false;
    // FinishLine moved the pen down but not these units, which were placed on the old baseline; dy
    // brings them level with it.
    MoveUnits(m_WordStart, index, -m_WordStartX, dy);
    m_Pen.x -= m_WordStartX;
    m_LineWidth = m_WidthSinceBreak;
    m_LineStart = m_LastBreak = m_WordStart;
    m_WordStartX = 0;
    return true;
}

// Shifts units first to end so that the span first to last starts at, is centred on or ends at x =
// 0; GetAlignmentOffset later places that origin in the box. A centred line from 0 to 31 needs
// -15.5, which a pixel scale of 1 rounds to -15.
void TextLayoutState::AlignLine(int32_t first, int32_t last, int32_t end)
{
    if (last < first || first < 0 || last >= m_UnitCount)
        return;
    const float left = m_AlignByGeometry ? m_Output[static_cast<size_t>(first) * 4].position.x : m_PenPositions[first].x;
    const float right =
        m_AlignByGeometry ? m_Output[static_cast<size_t>(last) * 4 + 1].position.x : m_PenPositions[last].x + m_Widths[last];
    float shift;
    switch (m_HorizontalAlignment)
    {
        case 0: shift = -left; break;
        case 1: shift = -(left + right) / 2; break;
        case 2: shift = -right; break;
        default: return;
    }
    MoveUnits(first, end, Rounded(shift), 0);
}

// Sets the baseline of units first to end - 1 once the line is complete, because its largest size
// decides the height. offset tells the caller how far the pen moved down. Returns false if the
// line was dropped.
bool TextLayoutState::FinishLine(int32_t first, int32_t end, float& offset)
{
    float s = 0;
    for (int32_t i = first; i < end && i < m_UnitCount; ++i)
        s = i == first ? m_Sizes[i] : std::max(s, m_Sizes[i]);
    const float ascent = Scaled(m_Font.m_Ascent, s);
    const float descent = Scaled(m_Font.m_Descent, s);
    const float lineSpacing = Scaled(m_FontAsset.m_LineSpacing, s);
    const float leading = lineSpacing - (ascent - descent);

    // The first baseline lies one ascent down. After that, ascent 15, descent -4 and line spacing
    // 20 leave a leading of 1, and 1 + 15 + 4 puts baselines 20 apart. The line must be added to
    // m_Lines after this test.
    offset = m_Lines.empty() ? ascent : Rounded(m_LineSpacing * (leading + ascent - m_PreviousDescent));
    MoveUnits(first, end - 1, 0, offset);
    m_Pen.y += offset;

    if (m_Pen.y - descent > m_MaxHeight)
    {
        m_Success = false;
        if (!m_GenerateOutOfBounds)
        {
            // Counts and output fall back to the line's first unit, so whole lines remain and
            // loops bounded by m_UnitCount stay inside the shortened output.
            m_WritePosition = first * 4;
            m_Output.resize_uninitialized(static_cast<size_t>(first) * 4);
            m_UnitCount = first;
            return false;
        }
    }

    if (m_AlignByGeometry)
    {
        for (int32_t i = first; i < end && i < m_UnitCount; ++i)
            for (int corner = 0; corner < 4; ++corner)
            {
                const float y = m_Output[static_cast<size_t>(i) * 4 + corner].position.y;
                m_Top = std::min(m_Top, y);
                m_Bottom = std::max(m_Bottom, y);
            }
    }
    else
    {
        m_Top = std::min(m_Top, m_Pen.y - ascent - (m_Font.m_UseLegacyBoundsCalculation ? leading : 0.0f));
        m_Bottom = std::max(m_Bottom, m_Pen.y - descent);
    }

    m_PreviousDescent = descent;
    // The reported height is cut, not rounded: at a pixel scale of 1, 18.6 is reported as 18 where
    // the layout uses 19.
    float unrounded = m_FontAsset.m_LineSpacing;
    const int32_t fontSize = m_FontAsset.m_FontSize;
    if (s != 0 && fontSize != 0)
        unrounded = unrounded * std::min(s, static_cast<float>(kMaxFontSize)) / static_cast<float>(fontSize);
    m_Lines.push_back(UILineInfo{m_LineStart, SaturateToInt32(std::trunc(unrounded)), m_Pen.y - ascent, leading});
    return true;
}

Rectf TextLayoutState::GetTextRect() const
{
    const float top = Rounded(m_Top);
    const float bottom = Rounded(m_Bottom);
    const float w = Rounded(m_WidestLine);
    switch (m_HorizontalAlignment)
    {
        case 0: return Rectf(0, top, w, bottom - top);
        case 1: return Rectf(-LayoutRound(w / 2), top, w, bottom - top);
        case 2: return Rectf(-w, top, std::fabs(w), bottom - top);
        default: return Rectf(0, top, 0, bottom - top);
    }
}

// Run after Layout. Puts each material's quads together, in text order within a material.
// Afterwards index * 4 no longer finds a unit's quad, so MoveUnits and AlignLine must not follow.
void TextLayoutState::GroupByMaterial()
{
    dynamic_array<TextVertex> grouped(m_FormatStack.get_memory_label());
    size_t quads = 0;
    for (const dynamic_array<int32_t>& list : m_MaterialCharacters)
        quads += list.size();
    grouped.reserve(quads * 4);
    for (const dynamic_array<int32_t>& list : m_MaterialCharacters)
        for (int32_t index : list)
        {
            // Units of a dropped line are still in the lists but no longer in the output.
            if (index >= m_UnitCount)
                continue;
            for (int corner = 0; corner < 4; ++corner)
                grouped.push_back(m_Output[static_cast<size_t>(index) * 4 + corner]);
        }
    m_Output.assign(grouped.begin(), grouped.end());
    m_WritePosition = static_cast<int32_t>(m_Output.size());
}

// Anchors 0 to 8 run row by row from the top left, so 5 is column 2, row 1. In a 100 by 50 box,
// text at y 0 with height 20 and anchor 4 gets x 50 and y 15; a pivot of (0.5, 0.5) makes that 0
// and -10. Pivot y counts from the bottom, hence 1 - pivot.y. Other anchors get the pivot part
// alone.
Vector3f GetAlignmentOffset(float width, float height, const Rectf& textRect, int32_t anchor, const Vector2f& pivot, bool round)
{
    float x = 0, y = 0;
    if (anchor >= 0 && anchor <= 8)
    {
        const int32_t column = anchor % 3;
        const int32_t row = anchor / 3;
        x = column == 0 ? 0 : (column == 1 ? width / 2 : width);
        if (row == 0)
            y = -textRect.y;
        else if (row == 1)
            y = (height - textRect.height) / 2 - textRect.y;
        else
            y = height - (textRect.y + textRect.height);
    }
    x -= pivot.x * width;
    y -= (1 - pivot.y) * height;
    if (round)
    {
        x = std::floor(x + 0.5f);
        y = std::floor(y + 0.5f);
    }
    return Vector3f(x, y, 0);
}

// Returns false only without a font. Text that does not fit still gives a valid result, which may
// be cut short.
bool TextGenerator::Populate(const TextGenerationSettings& settings, uint32_t& error)
{
    error = 0;
    valid = false;
    if (settings.font == nullptr)
    {
        error = kTextGenerationErrorNoFont;
        return false;
    }
    Font& font = *settings.font;
    FontImpl& impl = font.GetImpl();

    const int32_t anchor = settings.textAnchor;
    const int32_t alignment = anchor >= 0 && anchor <= 8 ? anchor % 3 : 0;

    // The small addition keeps text that fills the box exactly from wrapping or being dropped over
    // a rounding error.
    const float wx = settings.generationExtents.x * settings.scaleFactor + 0.0001f;
    const float hy = settings.generationExtents.y * settings.scaleFactor + 0.0001f;
    const float maxWidth = settings.horizontalOverflow == kHorizontalOverflowOverflow ? FLT_MAX : wx;
    const float maxHeight = settings.verticalOverflow == kVerticalOverflowOverflow ? FLT_MAX : hy;
    // With both directions free to overflow nothing limits the size, so there is nothing to search
    // for.
    const bool bestFit = settings.resizeTextForBestFit && !(settings.horizontalOverflow == kHorizontalOverflowOverflow &&
                                                            settings.verticalOverflow == kVerticalOverflowOverflow);

    int32_t fontSize = settings.fontSize;
    if (fontSize == 0)
        fontSize = impl.IsDynamic() ? font.m_FontSize : 0;
    const float scale = settings.scaleFactor;
    auto sizeOf = [scale](int32_t value) { return CapSize(SaturateToInt32(LayoutFloor(static_cast<float>(value) * scale))); };
    int64_t lo = sizeOf(settings.resizeTextMinSize);
    int64_t hi = sizeOf(std::max(settings.resizeTextMinSize, settings.resizeTextMaxSize));
    int32_t first = sizeOf(fontSize);
    if (bestFit)
    {
        if (first < lo)
            first = static_cast<int32_t>(lo);
        else if (first > hi)
            first = static_cast<int32_t>(hi);
    }
    int32_t current = first;

    const ColorRGBA32 color = ToColorBytes(settings.color);
    uint32_t flags = TextLayoutState::kPixelRounding;
    if (settings.generateOutOfBounds)
        flags |= TextLayoutState::kGenerateOutOfBounds;
    if (settings.alignByGeometry)
        flags |= TextLayoutState::kAlignByGeometry;

    dynamic_array<TextVertex> output(kMemTempAlloc);
    for (;;)
    {
        // first stays the base and the change is passed as a ratio, so tag sizes shrink with the
        // text: 15 against 20 gives 0.75, and at scale factor 1 a tag size of 40 becomes 30.
        const float ratio = first != 0 ? static_cast<float>(current) / static_cast<float>(first) : 1.0f;
        output.clear();
        TextLayoutState state(settings.text, settings.textLength, impl, color, first, maxWidth, maxHeight, settings.richText,
                              settings.fontStyle, settings.scaleFactor, settings.lineSpacing, 1.0f, ratio, alignment, 4, flags, output,
                              kMemTempAlloc);
        state.Setup();
        const bool ok = state.Layout();
        if (passObserver != nullptr)
            passObserver(passObserverUser, current);
        // Binary search for the largest size that fits. From 10 to 40, starting at 14, a fit sets
        // lo to 14 and tries 27; a failure there sets hi to 26 and tries 20. Rounding the middle
        // up makes 10 to 11 try 11, so the search cannot stall on lo. If even the smallest size
        // fails, hi drops below lo and a last pass at lo is kept.
        if (bestFit && lo < hi)
        {
            if (ok)
                lo = current;
            else
                hi = int64_t(current) - 1;
            current = static_cast<int32_t>((lo + hi + 1) / 2);
            continue;
        }

        error |= state.GetErrors();
        fontSizeUsedForBestFit = current;
        const Rectf rect = state.GetTextRect();
        // An overflowing direction takes the size of the text when updateBounds is set, and the
        // anchor and pivot then work on that size.
        width = settings.updateBounds && settings.horizontalOverflow == kHorizontalOverflowOverflow ? rect.width : wx;
        height = settings.updateBounds && settings.verticalOverflow == kVerticalOverflowOverflow ? rect.height : hy;
        const Vector3f offset = GetAlignmentOffset(width, height, rect, anchor, settings.pivot, true);

        const int32_t vertexCount = state.GetVertexCount();
        vertices.resize_uninitialized(static_cast<size_t>(vertexCount));
        for (int32_t i = 0; i < vertexCount; ++i)
        {
            const TextVertex& source = output[i];
            UIVertex& target = vertices[i];
            target.position =
                Vector3f(source.position.x + offset.x, -(source.position.y + offset.y), source.position.z + offset.z);
            target.normal = Vector3f(0, 0, -1);
            target.tangent = Vector4f(1, 0, 0, -1);
            target.color = source.color;
            target.uv0 = source.uv;
            target.uv1 = target.uv2 = target.uv3 = Vector2f(0, 0);
        }
        const int32_t unitCount = state.GetUnitCount();
        characters.resize_uninitialized(static_cast<size_t>(unitCount));
        for (int32_t i = 0; i < unitCount; ++i)
        {
            const Vector2f& pen = state.GetPenPosition(i);
            characters[i] = UICharInfo{Vector2f(pen.x + offset.x, -(pen.y + offset.y)), state.GetUnitWidth(i)};
        }
        const dynamic_array<UILineInfo>& passLines = state.GetLines();
        lines.resize_uninitialized(passLines.size());
        for (size_t i = 0; i < passLines.size(); ++i)
            lines[i] = UILineInfo{passLines[i].startCharIdx, passLines[i].height, -(passLines[i].topY + offset.y), passLines[i].leading};
        valid = true;
        return true;
    }
}
} // namespace TextRendering
