#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Modules/TextRendering/RichText.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

typedef struct FT_FaceRec_* FT_Face;

namespace TextRendering
{
class Font;

// FontStyle bits.
enum : uint32_t
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2,
};

// Bits of a glyph query's error flags.
enum : uint32_t
{
    kFontErrorSizeOverride = 1,
    kFontErrorStyleOverride = 2,
};

// Text layout caps every size at this many pixels.
constexpr int32_t kMaxFontSize = 500;

// A glyph record. The stored form (version 2) keeps index, uv, vert, advance
// and flipped; size, style, scale and the last-used frame exist in memory only.
struct CharacterInfo
{
    // Case-converted code minus the ASCII start offset; all bits set stands
    // for the record's position in its table.
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv = Rectf(0, 0, 0, 0);
    Rectf vert = Rectf(0, 0, 0, 0);
    float advance = 0;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

// The identity of a rasterised glyph: (index, size, style, scale).
struct GlyphKey
{
    uint32_t index;
    int32_t size;
    uint32_t style;
    float scale;

    static GlyphKey Of(const CharacterInfo& info)
    {
        return {info.index, info.size, static_cast<uint32_t>(info.style), info.scale};
    }
    friend bool operator<(const GlyphKey& a, const GlyphKey& b)
    {
        if (a.index != b.index)
            return a.index < b.index;
        if (a.size != b.size)
            return a.size < b.size;
        if (a.style != b.style)
            return a.style < b.style;
        return a.scale < b.scale;
    }
    friend bool operator==(const GlyphKey& a, const GlyphKey& b)
    {
        return a.index == b.index && a.size == b.size && a.style == b.style && a.scale == b.scale;
    }
};

struct KerningPair
{
    uint16_t left;
    uint16_t right;
    float value;
};

struct PackedRect
{
    int32_t x, y, width, height;
};

// Corner positions of the packing cell, nearest the origin first.
struct FreePositionOrder
{
    bool operator()(const std::pair<int32_t, int32_t>& a, const std::pair<int32_t, int32_t>& b) const
    {
        const int64_t sumA = int64_t(a.first) + a.second;
        const int64_t sumB = int64_t(b.first) + b.second;
        if (sumA != sumB)
            return sumA < sumB;
        return a.first < b.first;
    }
};

// What a font holds beside its own fields: glyph records and their lookup,
// kerning, the dynamic font's bytes, names, faces and texture packing state.
class FontImpl
{
public:
    explicit FontImpl(Font& owner);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    Font& GetOwner() const { return m_Owner; }

    // Glyph queries (codes are UTF-16 units; errorFlags may be null).
    int32_t GetCharacterIndex(uint32_t code) const;
    void NormalizeSizeAndStyle(int32_t& size, uint32_t& style, uint32_t* errorFlags) const;
    bool GetCharacterInfo(uint32_t code, int32_t size, uint32_t style, Rectf& vert, Rectf& uv, bool& flipped, uint32_t* errorFlags,
                          float scale);
    bool HasCharacter(uint32_t code, int32_t size, uint32_t style, uint32_t* errorFlags, float scale);
    float GetAdvance(uint32_t code, int32_t size, uint32_t style, uint32_t* errorFlags, float scale);
    const KerningPair* GetKerning(uint16_t left, uint16_t right) const;

    // Faces and glyph rasterisation.
    void LoadFontFromMemory();
    bool GetMetricsFromFaces(const std::vector<core::string>& names, int32_t pixelSize, float& ascent, float& lineSpacing);
    FT_Face FindFace(uint32_t style, uint32_t code);
    FT_Face FindFaceForName(const core::string& name, uint32_t style, uint32_t code);
    FT_Face GetFace(const core::string& name, uint32_t style);
    FT_Face FindCachedFace(const core::string& name, uint32_t style) const;
    // Null when the glyph has no pixels or cannot be made; the pixels stay
    // valid until the next call.
    const uint8_t* RenderGlyph(int32_t& width, int32_t& rows, int32_t& pitch, Rectf& vert, float& advance, uint32_t code, int32_t size,
                               float scale, uint32_t style);

    // The dynamic texture.
    bool EnsureGlyphsForText(const uint16_t* text, int32_t count, int32_t size, uint32_t style,
                             const dynamic_array<TextFormatChange>* formatChanges, float scale);
    bool ResetDynamicTexture();
    bool RenderAndPackGlyph(uint32_t character, int32_t size, uint32_t style, float scale);
    void GrowTexture(int64_t glyphTexels);
    void ResetPackingCell();
    bool RectFitsInCell(int64_t x, int64_t y, int64_t width, int64_t height) const;
    void AddGlyphRecord(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int32_t size, uint32_t style, float advance,
                        float scale);
    void RebuildGlyphLookup();
    int32_t GetCharacterIndexAtWidth(const uint16_t* text, int32_t count, int32_t size, uint32_t style, float width);
    void InvokeTextureRebuiltCallback();

    static constexpr int32_t kDynamicFont = -2;

    dynamic_array<KerningPair> m_KerningValues;
    float m_Tracking = 1;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    bool m_UseLegacyBoundsCalculation = false;
    bool m_ShouldRoundAdvanceValue = true;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    dynamic_array<CharacterInfo> m_GlyphLookup;
    std::vector<char> m_FontData;
    std::vector<core::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0;
    float m_Descent = 0;
    int32_t m_FontRenderingMode = 0;

    // Packing state of the dynamic texture.
    uint32_t m_TexWidth = 256;
    uint32_t m_TexHeight = 256;
    uint32_t m_CellSize = 1;
    uint32_t m_CellIndex = 0;
    using FreePositions = std::set<std::pair<int32_t, int32_t>, FreePositionOrder>;
    FreePositions m_FreePositions;
    FreePositions::iterator m_PackingResume;
    dynamic_array<PackedRect> m_OccupiedRects;
    int32_t m_RebuildNotifyDepth = 0;
    // The last reset failed because the recorded size passed the largest.
    bool m_ResetFailedForSize = false;

    // Open faces by (family name, style); null records a face that failed.
    std::map<std::pair<core::string, uint32_t>, FT_Face> m_Faces;

private:
    const CharacterInfo* FindGlyph(const GlyphKey& key) const;
    CharacterInfo* FindGlyph(const GlyphKey& key);
    bool MakeKey(uint32_t code, int32_t size, uint32_t style, uint32_t* errorFlags, float scale, GlyphKey& key) const;
    void InsertIntoLookup(const CharacterInfo& info);
    void CloseFaces();
    template <class TransferFunction> void ReadLegacyGrid(TransferFunction& transfer);
    void ReadPackingSettingsSafely();
    void NotifyTextureRebuilt();

    Font& m_Owner;
};

// Every dynamic font's texture is reset, then layouts and text meshes are
// refreshed; the managed callback is not called.
void RebuildAllDynamicFontTextures();
// Drops every cached layout and lets every text mesh regenerate.
void OnFontTextureChanged();

// The built-in font "Arial.ttf", or null.
Font* GetDefaultFont();
} // namespace TextRendering
