/*
 * Stores a font's glyph records and answers queries about them by character, size, style and
 * scale. m_CharacterRects keeps the records in the order they arrived, while m_GlyphLookup holds
 * copies sorted by GlyphKey for binary search. Queries build their key in MakeKey and search only
 * the sorted copies, so code that edits m_CharacterRects directly must call RebuildGlyphLookup
 * afterwards; AddGlyphRecord updates both.
 */
#include "Modules/TextRendering/Public/FontImpl.h"

#include <algorithm>

#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/TimeManager.h"

namespace TextRendering
{
namespace
{
int32_t CurrentFrameCount()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

bool KeyLess(const CharacterInfo& info, const GlyphKey& key)
{
    return GlyphKey::Of(info) < key;
}
} // namespace

FontImpl::FontImpl(Font& owner) : m_Owner(owner)
{
    ResetPackingCell();
}

FontImpl::~FontImpl()
{
    CloseFaces();
}

// With m_ConvertCase 2 and a start offset of 32, 'A' (65) becomes 97 and yields 65. Code 200 read
// as a signed byte is -56, giving -88.
int32_t FontImpl::GetCharacterIndex(uint32_t code) const
{
    int32_t value = static_cast<int32_t>(code);
    // Case-converting fonts are legacy ASCII fonts: the code is taken as a
    // signed byte.
    if (m_ConvertCase == 2)
    {
        if (code >= 'A' && code <= 'Z')
            code += 'a' - 'A';
        value = static_cast<int8_t>(static_cast<uint8_t>(code));
    }
    else if (m_ConvertCase == 1)
    {
        if (code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        value = static_cast<int8_t>(static_cast<uint8_t>(code));
    }
    // Unsigned subtraction wraps where a signed one could overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(m_AsciiStartOffset));
}

void FontImpl::NormalizeSizeAndStyle(int32_t& size, uint32_t& style, uint32_t* errorFlags) const
{
    if (IsDynamic())
        return;
    if (size != m_Owner.m_FontSize)
    {
        size = 0;
        // Flags are added with OR, so one variable can collect the results of several queries.
        if (errorFlags != nullptr)
            *errorFlags |= kFontErrorSizeOverride;
    }
    if (style != 0)
    {
        style = 0;
        if (errorFlags != nullptr)
            *errorFlags |= kFontErrorStyleOverride;
    }
}

bool FontImpl::MakeKey(uint32_t code, int32_t size, uint32_t style, uint32_t* errorFlags, float scale, GlyphKey& key) const
{
    if (size == 0)
        size = m_Owner.m_FontSize;
    if (size > kMaxFontSize)
        size = kMaxFontSize;
    NormalizeSizeAndStyle(size, style, errorFlags);
    key.index = static_cast<uint32_t>(GetCharacterIndex(code));
    key.size = size;
    key.style = style;
    // Scale is part of the key for dynamic fonts only; a static font's records are sought at 1
    // whatever the caller passes.
    key.scale = IsDynamic() ? scale : 1.0f;
    return true;
}

const CharacterInfo* FontImpl::FindGlyph(const GlyphKey& key) const
{
    auto it = std::lower_bound(m_GlyphLookup.begin(), m_GlyphLookup.end(), key, &KeyLess);
    // lower_bound gives the first record not below the key, which may be a different glyph, so
    // equality is checked. The returned pointer is into the vector and is invalidated by the next
    // insertion.
    if (it == m_GlyphLookup.end() || !(GlyphKey::Of(*it) == key))
        return nullptr;
    return &*it;
}

CharacterInfo* FontImpl::FindGlyph(const GlyphKey& key)
{
    return const_cast<CharacterInfo*>(static_cast<const FontImpl*>(this)->FindGlyph(key));
}

bool FontImpl::GetCharacterInfo(uint32_t code, int32_t size, uint32_t style, Rectf& vert, Rectf& uv, bool& flipped, uint32_t* errorFlags,
                                float scale)
{
    GlyphKey key;
    MakeKey(code, size, style, errorFlags, scale, key);
    if (const CharacterInfo* info = FindGlyph(key); info != nullptr)
    {
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return true;
    }
    vert = Rectf(0, 0, 0, 0);
    uv = Rectf(0, 0, 0, 0);
    flipped = false;
    return false;
}

bool FontImpl::HasCharacter(uint32_t code, int32_t size, uint32_t style, uint32_t* errorFlags, float scale)
{
    GlyphKey key;
    MakeKey(code, size, style, errorFlags, scale, key);
    CharacterInfo* info = FindGlyph(key);
    if (info == nullptr)
        return false;
    // Marks the glyph as used in this frame. The mark goes on the sorted copy, not on the record
    // in m_CharacterRects.
    info->lastUsedFrame = CurrentFrameCount();
    return true;
}

float FontImpl::GetAdvance(uint32_t code, int32_t size, uint32_t style, uint32_t* errorFlags, float scale)
{
    GlyphKey key;
    MakeKey(code, size, style, errorFlags, scale, key);
    const CharacterInfo* info = FindGlyph(key);
    return info != nullptr ? info->advance * m_Tracking : 0.0f;
}

const KerningPair* FontImpl::GetKerning(uint16_t left, uint16_t right) const
{
    // The search relies on m_KerningValues being sorted by left, then right.
    auto it = std::lower_bound(m_KerningValues.begin(), m_KerningValues.end(), std::make_pair(left, right),
                               [](const KerningPair& pair, const std::pair<uint16_t, uint16_t>& wanted)
                               { return std::make_pair(pair.left, pair.right) < wanted; });
    if (it == m_KerningValues.end() || it->left != left || it->right != right)
        return nullptr;
    return &*it;
}

void FontImpl::InsertIntoLookup(const CharacterInfo& info)
{
    const GlyphKey key = GlyphKey::Of(info);
    auto it = std::lower_bound(m_GlyphLookup.begin(), m_GlyphLookup.end(), key, &KeyLess);
    // The first record for a key wins; later duplicates are not added to the lookup.
    if (it != m_GlyphLookup.end() && GlyphKey::Of(*it) == key)
        return;
    m_GlyphLookup.insert(it, info);
}

void FontImpl::RebuildGlyphLookup()
{
    m_GlyphLookup.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // An index of all ones stands for the record's position in the list. It and a size of 0
        // are resolved in m_CharacterRects itself before the copy is made, because both are part
        // of the key.
        if (info.index == 0xFFFFFFFFu)
            info.index = static_cast<uint32_t>(i);
        if (info.size == 0)
            info.size = m_Owner.m_FontSize;
        InsertIntoLookup(info);
    }
}

void FontImpl::AddGlyphRecord(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int32_t size, uint32_t style,
                              float advance, float scale)
{
    CharacterInfo info;
    // The offset is removed as in GetCharacterIndex, so character 65 with offset 32 is stored, and
    // later found, as 33.
    info.index = character - static_cast<uint32_t>(m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.flipped = flipped;
    info.size = size != 0 ? size : m_Owner.m_FontSize;
    info.style = static_cast<int32_t>(style);
    info.advance = advance;
    info.scale = scale;
    info.lastUsedFrame = CurrentFrameCount();
    m_CharacterRects.push_back(info);
    InsertIntoLookup(info);
}
} // namespace TextRendering
