/*
 * Fills a dynamic font's glyph texture with the glyphs that texts need. EnsureGlyphsForText
 * gathers a sorted set of glyph keys, and RenderAndPackGlyph renders the absent ones and packs
 * them into the current square cell of the texture. When a glyph finds no room, the recorded size
 * may grow, ResetDynamicTexture wipes texture and records, and packing starts over. A rebuild
 * moves glyphs, so earlier texture coordinates become stale; NotifyTextureRebuilt therefore drops
 * cached layouts and regenerates meshes, then tells scripts.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Modules/TextRendering/FontFaces.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/RichText.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingLookup.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace TextRendering
{
namespace
{
// The glyph texture's 8-bit texels as the device names them.
constexpr GraphicsFormat kGlyphGraphicsFormat = static_cast<GraphicsFormat>(54);
constexpr uint32_t kMaxDynamicTextureSize = 4096;

uint32_t MaxDynamicTextureSize()
{
    const int32_t deviceMax = GetGraphicsCaps().maxTextureSize;
    // A device that reports no usable size gives 0, which makes RenderAndPackGlyph refuse glyphs
    // of positive size.
    if (deviceMax <= 0)
        return 0;
    return std::min(static_cast<uint32_t>(deviceMax), kMaxDynamicTextureSize);
}

// The smallest power of two not below the value (1 for values below 1).
uint64_t PowerOfTwoNotBelow(int64_t value)
{
    uint64_t power = 1;
    // The second condition stops the doubling at 2^62, before the signed comparison could
    // overflow.
    while (static_cast<int64_t>(power) < value && power < (uint64_t(1) << 62))
        power <<= 1;
    return power;
}

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

Texture2D* ResolveFontTexture(const Font& font)
{
    Texture* texture = font.GetTexture();
    if (texture == nullptr || !texture->IsDerivedFrom<Texture2D>())
        return nullptr;
    return static_cast<Texture2D*>(texture);
}

// Keeps the keys sorted and unique. The result says whether the key was new, which lets the caller
// count its area once.
bool InsertKey(dynamic_array<GlyphKey>& keys, const GlyphKey& key)
{
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    if (it != keys.end() && *it == key)
        return false;
    keys.insert(it, key);
    return true;
}

bool ContainsKey(const dynamic_array<GlyphKey>& keys, const GlyphKey& key)
{
    // Works only on an array kept in order by InsertKey.
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    return it != keys.end() && *it == key;
}

// The stored (possibly rotated, always tightly packed) bitmap of a glyph.
std::vector<uint8_t>& GlyphScratch()
{
    // One buffer shared by all fonts and reused from glyph to glyph, so its contents last only
    // until the next glyph is prepared.
    static std::vector<uint8_t> s_Scratch;
    return s_Scratch;
}
} // namespace

void FontImpl::ResetPackingCell()
{
    m_FreePositions.clear();
    m_OccupiedRects.clear();
    // Clearing the set invalidates the old resume position, so it must be set again here. An empty
    // cell has one candidate, its top left corner.
    m_PackingResume = m_FreePositions.insert(std::make_pair(0, 0)).first;
}

bool FontImpl::RectFitsInCell(int64_t x, int64_t y, int64_t width, int64_t height) const
{
    if (x < 0 || y < 0 || x + width > m_CellSize || y + height > m_CellSize)
        return false;
    // Rectangles that only touch do not overlap: a slot starting at x 10 fits beside one covering
    // 0 to 10.
    for (const PackedRect& o : m_OccupiedRects)
        if (x < o.x + o.width && y < o.y + o.height && o.x < x + width && o.y < y + height)
            return false;
    return true;
}

// Changes only the recorded sizes; the texture itself follows in ResetDynamicTexture. The smaller
// side doubles, or the height when they are equal: 256x256, 256x512, 512x512.
void FontImpl::GrowTexture(int64_t glyphTexels)
{
    if (m_TexWidth < m_TexHeight)
        m_TexWidth *= 2;
    else
        m_TexHeight *= 2;
    if (glyphTexels <= 0)
        return;
    // Makes room for about four of the largest glyphs along a cell's side: 50 texels ask for 200,
    // rounded up to 256. The width caps the cell.
    const uint64_t wanted = std::max<uint64_t>(m_CellSize, PowerOfTwoNotBelow(4 * glyphTexels));
    m_CellSize = static_cast<uint32_t>(std::min<uint64_t>(m_TexWidth, wanted));
}

bool FontImpl::ResetDynamicTexture()
{
    m_ResetFailedForSize = false;
    if (!IsDynamic())
        return true;
    const uint32_t max = MaxDynamicTextureSize();
    if (m_TexWidth > max || m_TexHeight > max)
    {
        ErrorString(Format("Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture (max size "
                           "%i). Try using less text or a smaller font size.",
                           m_Owner.GetName(), static_cast<int>(max))
                        .c_str());
        // Pulled back to the limit so that a second call can succeed. The glyph records are still
        // untouched at this point; the flag tells the caller why the reset failed.
        m_TexWidth = max;
        m_TexHeight = max;
        m_ResetFailedForSize = true;
        return false;
    }
    // The records hold coordinates into the old contents, so they go before the texture is
    // replaced or cleared.
    m_CharacterRects.clear();
    m_GlyphLookup.clear();
    Texture2D* texture = ResolveFontTexture(m_Owner);
    if (texture == nullptr || m_TexWidth == 0 || m_TexHeight == 0)
        return false;
    const bool throughPixelCopy = GetGraphicsCaps().updatesTexturesThroughPixelCopy;
    // On such devices glyphs are written to a readable copy in memory that is then uploaded; the
    // others receive each glyph directly and need no copy.
    if (throughPixelCopy)
        texture->SetIsReadable(true);
    else
        texture->ReleaseReadability();

    const int renderer = HasGfxDevice() ? GetGfxDevice().GetRenderer() : kGfxRendererNull;
    const bool alwaysRecreate = renderer == kGfxRendererMetal || renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                                renderer == kGfxRendererOpenGLCore;
    // The listed renderers get a new texture even when the size is unchanged. Elsewhere an
    // uploaded texture of the right size is kept and only overwritten with zeros.
    if (alwaysRecreate || static_cast<uint32_t>(texture->GetDataWidth()) != m_TexWidth ||
        static_cast<uint32_t>(texture->GetDataHeight()) != m_TexHeight || !texture->IsUploaded())
    {
        if (!texture->InitTexture(static_cast<int>(m_TexWidth), static_cast<int>(m_TexHeight), kTexFormatAlpha8, 0, 1, -1, nullptr, 0))
            return false;
        texture->UploadTexture(false);
    }

    const size_t byteCount = size_t(m_TexWidth) * m_TexHeight;
    uint8_t stackZeros[2000];
    std::vector<uint8_t> heapZeros;
    uint8_t* zeros = stackZeros;
    // One byte per texel: 32x32 needs 1024 bytes and stays on the stack, 64x64 needs 4096 and goes
    // to the heap.
    if (byteCount >= sizeof(stackZeros))
    {
        heapZeros.assign(byteCount, 0);
        zeros = heapZeros.data();
    }
    else
    {
        std::memset(stackZeros, 0, byteCount);
    }
    // The zeros also clear the gaps between glyphs, which the later glyph copies do not write.
    if (throughPixelCopy)
    {
        ImageView view;
        if (texture->GetWritableImageReference(view, 0, 0))
            ImageView::BlitFromAt(view, 0, 0, ImageView(static_cast<int>(m_TexWidth), static_cast<int>(m_TexHeight), static_cast<int>(m_TexWidth), kTexFormatAlpha8, zeros));
        texture->UploadTexture(false);
    }
    else if (HasGfxDevice())
    {
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros, static_cast<uint32_t>(byteCount), 0, 0, 0,
                                              static_cast<int>(m_TexWidth), static_cast<int>(m_TexHeight), kGlyphGraphicsFormat, 0);
    }

    ResetPackingCell();
    m_CellIndex = 0;
    // A cell side is at least eight times the font size, rounded up to a power of two: size 16
    // gives 128 and size 20 gives 256. It does not shrink below its earlier value unless the
    // texture is narrower.
    const uint64_t wanted = std::max<uint64_t>(m_CellSize, PowerOfTwoNotBelow(8 * int64_t(m_Owner.m_FontSize)));
    m_CellSize = static_cast<uint32_t>(std::min<uint64_t>(m_TexWidth, wanted));
    return true;
}

// Returns false when the glyph cannot be placed, which the caller answers with a reset and perhaps
// a larger texture. A glyph without pixels still takes a slot and gets a record, so it is not
// rendered again for the next text.
bool FontImpl::RenderAndPackGlyph(uint32_t character, int32_t size, uint32_t style, float scale)
{
    // A glyph drawn larger than the largest texture can never be placed; it
    // is refused before FreeType makes its bitmap.
    if (static_cast<double>(size) * static_cast<double>(scale) > static_cast<double>(MaxDynamicTextureSize()))
        return false;
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    Rectf vert;
    float advance = 0;
    // The font's default style affects the rendering only. The record is stored under the
    // requested style, the one that later lookups ask for.
    const uint8_t* pixels = RenderGlyph(width, rows, pitch, vert, advance, character, size, scale, style | m_DefaultStyle);
    if (m_ShouldRoundAdvanceValue)
        advance = std::floor(advance + 0.5f);
    // A size without a bitmap is treated as an empty glyph with no advance.
    if (pixels == nullptr && width * rows != 0)
    {
        width = rows = 0;
        advance = 0;
    }

    bool flipped = false;
    int32_t storedWidth = width;
    int32_t storedHeight = rows;
    if (pixels != nullptr)
    {
        std::vector<uint8_t>& scratch = GlyphScratch();
        // Wide glyphs are stored turned, so that slots are never wider than the bitmap is tall and
        // pack more evenly.
        if (rows < width)
        {
            flipped = true;
            storedWidth = rows;
            storedHeight = width;
            scratch.resize(size_t(width) * rows);
            // For a bitmap 3 wide and 2 high, the stored one is 2 wide and 3 high: the first
            // source texel lands at index 5 and the last at index 0.
            for (int32_t r = 0; r < rows; ++r)
                for (int32_t c = 0; c < width; ++c)
                    scratch[size_t(width - 1 - c) * storedWidth + size_t(rows - 1 - r)] = pixels[size_t(r) * pitch + c];
            pixels = scratch.data();
        }
        else if (width < pitch)
        {
            // Drops the unused bytes at the end of each row, since the copies below expect tightly
            // packed rows.
            scratch.resize(size_t(width) * rows);
            for (int32_t r = 0; r < rows; ++r)
                std::memcpy(scratch.data() + size_t(r) * width, pixels + size_t(r) * pitch, size_t(width));
            pixels = scratch.data();
        }
    }

    const int64_t padding = m_CharacterPadding;
    // Padding is in texels and the quad in unscaled units: 1 texel at scale 2 widens the quad by
    // 0.5 on each side. The height is negative, so subtracting makes it larger.
    const float p = static_cast<float>(padding) / scale;
    vert = Rectf(vert.x - p, vert.y + p, vert.width + 2 * p, vert.height - 2 * p);

    // A bitmap 10 wide with padding 1 and spacing 1 takes a slot of 13.
    const int64_t slotWidth = int64_t(storedWidth) + m_CharacterSpacing + 2 * padding;
    const int64_t slotHeight = int64_t(storedHeight) + m_CharacterSpacing + 2 * padding;
    if (m_CellSize == 0)
        return false;
    int64_t x = 0;
    int64_t y = 0;
    // Searches from the resume position to the end, then once more from the first candidate, and
    // then moves to the next cell. A cell left behind is not searched again until a reset.
    for (;;)
    {
        const bool fromFirst = m_PackingResume == m_FreePositions.begin();
        auto found = m_FreePositions.end();
        for (auto it = m_PackingResume; it != m_FreePositions.end(); ++it)
            if (RectFitsInCell(it->first, it->second, slotWidth, slotHeight))
            {
                found = it;
                break;
            }
        if (found != m_FreePositions.end())
        {
            x = found->first;
            y = found->second;
            // Slides the slot left and then up until it meets a neighbour or the cell's edge,
            // closing gaps that the candidate corner left.
            while (RectFitsInCell(x - 1, y, slotWidth, slotHeight))
                --x;
            while (RectFitsInCell(x, y - 1, slotWidth, slotHeight))
                --y;
            m_OccupiedRects.push_back(PackedRect{int32_t(x), int32_t(y), int32_t(slotWidth), int32_t(slotHeight)});
            // The next search continues behind the used candidate, which spares it the earlier
            // ones that have mostly been tried.
            m_PackingResume = m_FreePositions.erase(found);
            // The slot offers two new corners, to its right and below it: a 13x20 slot at 0, 0
            // adds 13, 0 and 0, 20. Corners on the cell's edge could hold nothing.
            if (x + slotWidth < m_CellSize)
                m_FreePositions.insert(std::make_pair(int32_t(x + slotWidth), int32_t(y)));
            if (y + slotHeight < m_CellSize)
                m_FreePositions.insert(std::make_pair(int32_t(x), int32_t(y + slotHeight)));
            break;
        }
        if (fromFirst)
        {
            // A 512x512 texture with cells of 128 has 16 cells. When the last one is full, the
            // glyph has no place.
            const uint64_t cells = uint64_t(m_TexHeight / m_CellSize) * uint64_t(m_TexWidth / m_CellSize);
            if (uint64_t(m_CellIndex) + 1 >= cells)
                return false;
            ++m_CellIndex;
            ResetPackingCell();
        }
        else
        {
            m_PackingResume = m_FreePositions.begin();
        }
    }

    // Cells are numbered row by row. With width 512, cell 128 and index 5, the origin is 640,
    // which puts the cell at 128, 128. This needs the width to be a multiple of the cell size.
    const uint32_t origin = m_CellSize * m_CellIndex;
    const int64_t tx = x + (origin % m_TexWidth);
    const int64_t ty = y + int64_t(m_CellSize) * (origin / m_TexWidth);
    if (pixels != nullptr && storedWidth > 0 && storedHeight > 0)
    {
        Texture2D* texture = ResolveFontTexture(m_Owner);
        // Only inside the texture as it exists (its recorded size may have
        // grown since it was made).
        const bool inside = texture != nullptr && tx + padding + storedWidth <= texture->GetDataWidth() &&
                            ty + padding + storedHeight <= texture->GetDataHeight();
        if (inside && GetGraphicsCaps().updatesTexturesThroughPixelCopy)
        {
            ImageView view;
            if (texture->GetWritableImageReference(view, 0, 0))
                ImageView::BlitFromAt(view, int(tx + padding), int(ty + padding),
                                      ImageView(storedWidth, storedHeight, storedWidth, kTexFormatAlpha8, const_cast<uint8_t*>(pixels)));
        }
        else if (inside && HasGfxDevice())
        {
            GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels, uint32_t(storedWidth) * uint32_t(storedHeight), 0,
                                                  int(tx + padding), int(ty + padding), storedWidth, storedHeight, kGlyphGraphicsFormat, 0);
        }
    }
    const float texWidth = static_cast<float>(m_TexWidth);
    const float texHeight = static_cast<float>(m_TexHeight);
    // The coordinates take in the padding but not the spacing. They start at the far end of the
    // slot with a negative height, so v runs backwards.
    const Rectf uv(static_cast<float>(tx) / texWidth, static_cast<float>(ty + storedHeight + 2 * padding) / texHeight,
                   static_cast<float>(storedWidth + 2 * padding) / texWidth, -static_cast<float>(storedHeight + 2 * padding) / texHeight);
    AddGlyphRecord(uv, vert, character, flipped, size, style, advance, scale);
    return true;
}

bool FontImpl::EnsureGlyphsForText(const uint16_t* text, int32_t count, int32_t size, uint32_t style,
                                   const dynamic_array<TextFormatChange>* formatChanges, float scale)
{
    if (!IsDynamic())
        return true;
    if (m_Owner.GetTexture() == nullptr && !ResetDynamicTexture())
        return false;

    dynamic_array<GlyphKey> request(kMemFont);
    request.reserve(count > 0 ? size_t(count) : 0);
    int32_t maxSize = 0;
    float sumSquares = 0;
    // The squared sizes are a rough measure of the area the request needs; a duplicate key adds
    // nothing.
    auto addKey = [&](const GlyphKey& key)
    {
        if (!InsertKey(request, key))
            return;
        maxSize = std::max(maxSize, key.size);
        sumSquares += static_cast<float>(key.size) * static_cast<float>(key.size);
    };

    struct Format
    {
        uint32_t style;
        int32_t size;
    };
    // The bottom entry holds the caller's own style and size and is never popped, so surplus
    // closing changes do no harm.
    std::vector<Format> stack{{style, size}};
    size_t nextChange = 0;
    const size_t changeCount = formatChanges != nullptr ? formatChanges->size() : 0;
    for (int64_t i = 0; i < count;)
    {
        // Applies the changes due at this position and skips their markup. A change at 0 with
        // markup length 3 moves on to 3, where another change may already be waiting.
        while (nextChange < changeCount && (*formatChanges)[nextChange].startIndex <= i)
        {
            const TextFormatChange& change = (*formatChanges)[nextChange++];
            if ((change.flags & kFormatClosing) != 0)
            {
                if (stack.size() > 1)
                    stack.pop_back();
            }
            else
            {
                // Starts from the enclosing format: styles add up, a size replaces the outer one,
                // and closing brings the outer format back.
                Format format = stack.back();
                format.style |= static_cast<uint32_t>(change.flags & (kFormatBold | kFormatItalic));
                if ((change.flags & kFormatSize) != 0)
                    format.size = change.size;
                stack.push_back(format);
            }
            i += std::max(change.markupLength, 0);
        }
        if (i >= count)
            break;
        // Size 0 stands for the font's own size. It is resolved here so that both spellings give
        // one key.
        int32_t glyphSize = stack.back().size != 0 ? stack.back().size : m_Owner.m_FontSize;
        glyphSize = std::min(glyphSize, kMaxFontSize);
        addKey(GlyphKey{static_cast<uint32_t>(GetCharacterIndex(text[i])), glyphSize, stack.back().style, scale});
        ++i;
    }

    bool added = false;
    bool rebuilt = false;
    bool firstFailure = true;
    const int32_t frame = CurrentFrame();
    for (size_t k = 0; k < request.size();)
    {
        // Taken by value, because addKey may insert into the request further down and move its
        // elements.
        const GlyphKey key = request[k];
        const uint32_t c = (key.index + static_cast<uint32_t>(m_AsciiStartOffset)) & 0xFFFFu;
        // Characters below 32 are passed over without a glyph.
        if (c < 32 || HasCharacter(c, key.size, key.style, nullptr, key.scale))
        {
            ++k;
            continue;
        }
        if (RenderAndPackGlyph(c, key.size, key.style, key.scale))
        {
            added = true;
            ++k;
            continue;
        }
        // A scale that is NaN, negative or beyond any texture sizes no cell.
        const double texels = std::floor(static_cast<double>(maxSize) * scale + 0.5);
        const int64_t glyphTexels = texels >= 0 && texels <= double(1 << 30) ? static_cast<int64_t>(texels) : 0;
        if (firstFailure)
        {
            firstFailure = false;
            float usedArea = 0;
            const dynamic_array<CharacterInfo> present = m_GlyphLookup;
            // Glyphs of other texts used in this frame join the request, so the rebuild brings
            // them back. Those unused in this frame are dropped, which may free enough room by
            // itself.
            for (const CharacterInfo& glyph : present)
            {
                usedArea += static_cast<float>(glyph.size) * static_cast<float>(glyph.size);
                if (glyph.lastUsedFrame == frame && !ContainsKey(request, GlyphKey::Of(glyph)))
                    addKey(GlyphKey::Of(glyph));
            }
            // Measures how densely glyphs were packed so far and sizes the texture to match. If
            // glyphs worth 32768 fill half of 256x256, a request worth 40000 needs about 88000
            // texels with the tenth added, so the texture grows to 256x512.
            const float density =
                (present.empty() || usedArea < 1) ? 2.0f : usedArea / (static_cast<float>(m_TexWidth) * static_cast<float>(m_TexHeight));
            const float neededFloat = std::floor(sumSquares / density * 1.1f + 0.5f);
            // Values near the top of the 64-bit range are replaced by the maximum, since
            // converting a float beyond it is undefined.
            const uint64_t needed = neededFloat >= 1.8e19f ? UINT64_MAX : static_cast<uint64_t>(std::max(neededFloat, 0.0f));
            // Areas in 64 bits, and no growth past the largest texture: the
            // reset then reports that the text does not fit.
            const uint32_t max = MaxDynamicTextureSize();
            while (uint64_t(m_TexWidth) * m_TexHeight < needed && m_TexWidth <= max && m_TexHeight <= max)
                GrowTexture(glyphTexels);
        }
        else
        {
            // The estimate was too low, so each further failure doubles one side.
            GrowTexture(glyphTexels);
        }
        if (!ResetDynamicTexture())
        {
            // The recorded size is now the largest; the texture is made at
            // that size at once so that nothing is placed outside it.
            if (m_ResetFailedForSize && ResetDynamicTexture())
                NotifyTextureRebuilt();
            return false;
        }
        rebuilt = true;
        // The reset erased every record, including those of glyphs placed earlier in this loop, so
        // the request starts again from its first key.
        k = 0;
    }

    // The glyphs were written to the copy in memory only; a single upload covers them all.
    if (added && GetGraphicsCaps().updatesTexturesThroughPixelCopy)
        if (Texture2D* texture = ResolveFontTexture(m_Owner); texture != nullptr)
            texture->UploadTexture(false);
    // Done after the loop, when the requested glyphs are in place, because the listeners may lay
    // out text with this font again.
    if (rebuilt)
        NotifyTextureRebuilt();
    return true;
}

void FontImpl::NotifyTextureRebuilt()
{
    // Regenerating meshes can need more glyphs and rebuild the texture again. The depth makes the
    // outermost call alone tell the scripts, once things have settled.
    ++m_RebuildNotifyDepth;
    OnFontTextureChanged();
    --m_RebuildNotifyDepth;
    if (m_RebuildNotifyDepth == 0)
        InvokeTextureRebuiltCallback();
}

int32_t FontImpl::GetCharacterIndexAtWidth(const uint16_t* text, int32_t count, int32_t size, uint32_t style, float width)
{
    EnsureGlyphsForText(text, count, 0, 0, nullptr, 1.0f);
    // Adds up advances until the sum passes the width: with advances of 5 and width 12 the result
    // is 2. A sum equal to the width still fits, and the full count means that the whole text
    // does. A zero advance ends the search with -1.
    float sum = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const float advance = GetAdvance(text[i], size, style, nullptr, 1.0f);
        if (advance == 0)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return count;
}

void FontImpl::InvokeTextureRebuiltCallback()
{
    const TextRenderingServices& services = GetTextRenderingServices();
    // An installed service takes the place of the script call.
    if (services.textureRebuilt != nullptr)
    {
        services.textureRebuilt(m_Owner);
        return;
    }
    // Until the managed module is loaded there is nobody to tell (and the
    // bridge's table of the module would report its classes missing).
    if (GetTextRenderingScriptingClassesIfPresent() == nullptr &&
        FindScriptingClass("VeltoEngine.TextRenderingModule.dll", "VeltoEngine", "Font") == nullptr)
        return;
    ScriptingMethod method = GetTextRenderingScriptingClasses().fontInvokeTextureRebuiltInternal;
    if (method == nullptr)
        return;
    ScriptingObjectRef object = GetOrCreateScriptingWrapper(&m_Owner);
    if (object == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.AddObject(object.Get());
    call.Invoke();
}

void OnFontTextureChanged()
{
    // The cached layouts go first; meshes regenerated before that could pick up entries with
    // coordinates from the old texture.
    const TextRenderingServices& services = GetTextRenderingServices();
    if (services.clearCachedTextGenerators != nullptr)
        services.clearCachedTextGenerators();
    if (services.regenerateTextMeshes != nullptr)
        services.regenerateTextMeshes();
}

void RebuildAllDynamicFontTextures()
{
    dynamic_array<Object*> fonts(kMemFont);
    Object::FindAllObjectsOfType(TypeOf<Font>(), fonts);
    // All fonts are reset before the single notification, so no text is laid out against a texture
    // about to be wiped. Glyphs return when the texts ask for them again.
    for (Object* object : fonts)
        static_cast<Font*>(object)->GetImpl().ResetDynamicTexture();
    OnFontTextureChanged();
}
} // namespace TextRendering
