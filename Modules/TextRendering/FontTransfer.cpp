/*
 * Moves a font between memory and its stored form, with one templated body per type serving
 * reading, writing and type tree building; the kIsReading, kIsWriting and SafeReader branches mark
 * off one-way work. Font::Transfer sets the stored version, handles its own fields and then hands
 * over to FontImpl::Transfer, which relies on that version and on the line spacing already read.
 * The order of the transfer calls is the binary layout, so reordering them breaks stored data.
 * Older versions are upgraded during the read, where unusable sizes, grids and packing values are
 * also clamped or refused.
 */
#include <cmath>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Utilities/StringFormat.h"

namespace TextRendering
{
VELTO_IMPLEMENT_OBJECT_TRANSFER(Font)

namespace
{
// Stored sizes are floats; out-of-range values and NaN have no int meaning.
int32_t TruncateFontSize(float size)
{
    // The negated test also catches NaN, which fails every ordering comparison: NaN then fails
    // size < 0 as well and gives 0, while -1e10 gives INT32_MIN.
    if (!(size > -2147483648.0f))
        return size < 0 ? INT32_MIN : 0;
    // 2147483648.0f is exactly 2^31, the first float too large for an int32_t; INT32_MAX itself
    // has no exact float value. Below it the cast drops the fraction, so 16.9 becomes 16.
    if (size >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int32_t>(size);
}

// The limit is inclusive: a 256 x 256 grid has 65536 cells and passes, 256 x 257 is refused.
constexpr int64_t kMaxGridCells = 65536;
} // namespace

template <class TransferFunction> void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Records of another version take their advance from the rectangle's width, replacing whatever
    // was read into advance, so vert has to be read first.
    if constexpr (std::is_same_v<TransferFunction, SafeReader>)
        if (!transfer.IsCurrentVersion())
            advance = vert.width;
}

template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_DefaultMaterial);
    // Version 1 stored the spacing one lower. The correction must come before m_Impl->Transfer,
    // which derives the descent of old fonts from m_LineSpacing.
    if constexpr (TransferFunction::kIsReading)
        if (transfer.IsStoredVersion(1))
            m_LineSpacing += 1;
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kHideInEditor);
    if constexpr (TransferFunction::kIsReading)
        m_FontSize = TruncateFontSize(fontSize);
    transfer.Transfer(m_Texture, "m_Texture", kHideInEditor);
    transfer.Align();
    m_Impl->Transfer(transfer);
}

template <class TransferFunction> void FontImpl::Transfer(TransferFunction& transfer)
{
    // Faces opened from the present font bytes must be gone before m_FontData is overwritten
    // further down.
    if constexpr (TransferFunction::kIsReading)
        CloseFaces();
    TRANSFER(m_AsciiStartOffset);
    TRANSFER(m_Tracking);
    TRANSFER(m_CharacterSpacing);
    TRANSFER(m_CharacterPadding);
    TRANSFER(m_ConvertCase);

    // Glyphs of dynamic fonts are never saved: an empty table is written, and
    // whatever is stored is read and dropped.
    if (IsDynamic() && !TransferFunction::kIsBuildingTypeTree)
    {
        // The throwaway array has the name and element type of the real table, so the layout is
        // the same for both kinds of font. m_ConvertCase has to be read before this choice, since
        // it marks a font as dynamic.
        dynamic_array<CharacterInfo> discarded(kMemFont);
        transfer.Transfer(discarded, "m_CharacterRects");
    }
    else
    {
        TRANSFER(m_CharacterRects);
    }

    // Kerning is stored as a map but held as a flat list. Writing therefore sorts the pairs by
    // left, then right, and emplace keeps the first value of a duplicate pair; reading rebuilds
    // the list in that sorted order.
    std::map<std::pair<uint16_t, uint16_t>, float> kerning;
    if constexpr (TransferFunction::kIsWriting)
        for (const KerningPair& pair : m_KerningValues)
            kerning.emplace(std::make_pair(pair.left, pair.right), pair.value);
    transfer.Transfer(kerning, "m_KerningValues", kHideInEditor);
    if constexpr (TransferFunction::kIsReading)
    {
        m_KerningValues.clear();
        m_KerningValues.reserve(kerning.size());
        for (const auto& [key, value] : kerning)
            m_KerningValues.push_back(KerningPair{key.first, key.second, value});
    }

    transfer.Transfer(m_PixelScale, "m_PixelScale", kHideInEditor);
    transfer.Align();
    // The grid step overwrites m_PixelScale and appends to m_CharacterRects, so both must already
    // have been read, as must m_AsciiStartOffset.
    if constexpr (std::is_same_v<TransferFunction, SafeReader>)
        if (transfer.IsStoredVersionAtMost(3))
            ReadLegacyGrid(transfer);

    transfer.Transfer(m_FontData, "m_FontData", kHideInEditor);
    transfer.Align();
    transfer.Transfer(m_Ascent, "m_Ascent", kHideInEditor);
    // Up to version 4 the descent is derived instead of read: an ascent of 12 with a line spacing
    // of 20 gives -8.
    if (transfer.IsStoredVersionAtMost(4))
        m_Descent = m_Ascent - m_Owner.m_LineSpacing;
    else
        transfer.Transfer(m_Descent, "m_Descent", kHideInEditor);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kHideInEditor);
    transfer.Transfer(m_FontNames, "m_FontNames", kHideInEditor);
    transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kHideInEditor);
    transfer.Align();
    TRANSFER(m_FontRenderingMode);
    transfer.Transfer(m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation", kHideInEditor);
    transfer.Transfer(m_ShouldRoundAdvanceValue, "m_ShouldRoundAdvanceValue", kHideInEditor);

    if constexpr (TransferFunction::kIsReading)
        ReadPackingSettingsSafely();
}

template <class TransferFunction> void FontImpl::ReadLegacyGrid(TransferFunction& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int32_t columns = 0;
    int32_t rows = 0;
    transfer.Transfer(columns, "m_FontCountX");
    transfer.Transfer(rows, "m_FontCountY");
    std::vector<std::pair<int32_t, float>> perCharacterKerning;
    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
    // The counts come from stored data: a grid without cells, or one past
    // the 16-bit record range, is refused rather than divided by or
    // allocated.
    if (columns < 1 || rows < 1 || int64_t(columns) * int64_t(rows) > kMaxGridCells)
    {
        ErrorString(Format("Font '%s' has an invalid character grid (%d x %d).", m_Owner.GetName(), columns, rows).c_str());
        return;
    }
    // From here on the grid is accepted; the returns above leave the scale and the records as they
    // were read. The product fits an int32_t because it was checked in 64 bits.
    m_PixelScale = -static_cast<float>(columns);
    const int32_t count = columns * rows;
    m_CharacterRects.reserve(m_CharacterRects.size() + static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const int16_t remainder = static_cast<int16_t>(i % columns);
        const int16_t quotient = static_cast<int16_t>(i / columns);
        CharacterInfo info;
        info.index = static_cast<uint32_t>(i);
        // Cells run left to right from the top row, while v grows upward. With 16 columns and 8
        // rows, cell 17 is column 1 of row 1: x 0.0625, y 1 - 0.125 - 0.125 = 0.75, size 0.0625 by
        // 0.125.
        info.uv = Rectf(static_cast<float>(remainder) / columns, 1.0f - static_cast<float>(quotient) / rows - 1.0f / rows, 1.0f / columns,
                        1.0f / rows);
        info.vert = Rectf(0, 0, 1, -1);
        info.advance = 1;
        // Entries are keyed by character code, records by cell: with an offset of 32, code 65 sets
        // cell 33. The last duplicate wins, codes outside the grid match nothing, and the 64-bit
        // subtraction cannot overflow.
        for (const auto& [code, advance] : perCharacterKerning)
            if (static_cast<int64_t>(code) - m_AsciiStartOffset == i)
                info.advance = advance;
        info.size = 0;
        info.style = 0;
        info.scale = 1;
        m_CharacterRects.push_back(info);
    }
}

// Negative padding or spacing would make a glyph's slot smaller than its
// bitmap and write outside its cell.
void FontImpl::ReadPackingSettingsSafely()
{
    if (m_CharacterPadding >= 0 && m_CharacterSpacing >= 0)
        return;
    WarningString(Format("Font '%s': negative character padding or spacing is read as 0.", m_Owner.GetName()).c_str());
    // Each field is clamped by itself: padding -3 with spacing 2 becomes 0 and 2.
    m_CharacterPadding = std::max(m_CharacterPadding, 0);
    m_CharacterSpacing = std::max(m_CharacterSpacing, 0);
}
} // namespace TextRendering
