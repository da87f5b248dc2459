/*
 * Checks how a font answers questions about characters: the record index it derives from a code,
 * glyph rectangles, advances, kerning and whether a character exists. The tests write records and
 * settings straight into the FontImpl and compare the answers with values worked out by hand.
 * Glyph queries use m_GlyphLookup, which is built from m_CharacterRects, so the records have to be
 * in place before RebuildGlyphLookup runs. The last two tests pin the state of a fresh font and
 * how the rebuild treats incomplete or duplicate records.
 */
#include <gtest/gtest.h>

#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"

using namespace TextRendering;

namespace
{
class FontQueryTest : public FontTest
{
protected:
    // A static font of records for 'A' (65) and 'a' (97) at offset 0.
    Font& MakeLetterFont()
    {
        Font& font = MakeStaticFont("Letters");
        FontImpl& impl = font.GetImpl();
        for (uint32_t code : {65u, 97u})
        {
            CharacterInfo info;
            info.index = code;
            info.advance = static_cast<float>(code) / 10;
            info.vert = Rectf(1, 2, 3, -4);
            info.uv = Rectf(0.5f, 0.25f, 0.125f, 0.0625f);
            impl.m_CharacterRects.push_back(info);
        }
        // The records leave their size unset; the rebuild gives them the font size, which is why
        // queries for size 16 find them. It has to follow the last push_back, or the lookup would
        // miss records.
        impl.RebuildGlyphLookup();
        return font;
    }
};

TEST_F(FontQueryTest, CaseConversionAndOffsetFormTheRecordIndex)
{
    Font& font = MakeStaticFont();
    FontImpl& impl = font.GetImpl();
    struct Case
    {
        int32_t convertCase;
        int32_t offset;
        uint32_t code;
        int32_t index;
    };
    // Case conversion runs first and the offset is subtracted from its result: 'a' is 97, upper
    // case makes it 65, and 65 - 32 = 33. For 0xE9 the byte 233 is taken as signed: 233 - 256 =
    // -23.
    const Case cases[] = {
        {1, 32, 'a', 33},          // to upper case, then the offset
        {1, 0, 'z', 'Z'},          //
        {1, 0, 'A', 'A'},          // already upper case
        {2, 0, 'Q', 'q'},          // to lower case
        {2, 0, 'q', 'q'},          //
        {2, 0, 0xE9, -23},         // legacy ASCII fonts: a signed byte
        {1, 0, 0x141, 0x41},       // only the low byte is kept
        {0, 0, 0x141, 0x141},      // no conversion
        {0, 32, 'a', 'a' - 32},    //
        {-2, 0, 0x4E2D, 0x4E2D},   // dynamic
        {7, 5, 'a', 'a' - 5},      // other values convert nothing
    };
    for (const Case& c : cases)
    {
        impl.m_ConvertCase = c.convertCase;
        impl.m_AsciiStartOffset = c.offset;
        EXPECT_EQ(impl.GetCharacterIndex(c.code), c.index) << c.convertCase << " " << c.code;
    }
}

TEST_F(FontQueryTest, StaticFontsRefuseSizeAndStyleOverrides)
{
    Font& font = MakeLetterFont();
    FontImpl& impl = font.GetImpl();
    struct Case
    {
        int32_t size;
        uint32_t style;
        uint32_t errors;
        bool found;
    };
    const Case cases[] = {
        // A style alone is dropped (the plain record answers); another size
        // becomes 0, which no record of a static font carries.
        {0, 0, 0, true}, {16, 0, 0, true}, {20, 0, 1, false}, {16, 1, 2, true}, {24, 3, 3, false}, {600, 0, 1, false},
    };
    for (const Case& c : cases)
    {
        // The error bits add up: 1 for a refused size and 2 for a refused style, so size 24 with
        // style 3 reports 3.
        uint32_t errors = 0;
        Rectf vert, uv;
        // Starts as true so that the check below proves the call writes it on a miss as well as on
        // a hit.
        bool flipped = true;
        EXPECT_EQ(impl.GetCharacterInfo('A', c.size, c.style, vert, uv, flipped, &errors, 2.0f), c.found) << c.size << " " << c.style;
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(vert, c.found ? Rectf(1, 2, 3, -4) : Rectf(0, 0, 0, 0));
        EXPECT_EQ(uv, c.found ? Rectf(0.5f, 0.25f, 0.125f, 0.0625f) : Rectf(0, 0, 0, 0));
        EXPECT_FALSE(flipped);
        EXPECT_EQ(impl.HasCharacter('A', c.size, c.style, nullptr, 3.0f), c.found);
    }
    EXPECT_FALSE(impl.HasCharacter('B', 0, 0, nullptr, 1));
}

TEST_F(FontQueryTest, AdvanceIsTheRecordsTimesTracking)
{
    Font& font = MakeLetterFont();
    font.GetImpl().m_Tracking = 1.5f;
    // The record of 'a' holds 97 / 10 = 9.7, which tracking scales to 14.55. A code without a
    // record and a refused size both give an advance of 0.
    EXPECT_FLOAT_EQ(font.GetImpl().GetAdvance('a', 0, 0, nullptr, 1), 9.7f * 1.5f);
    EXPECT_FLOAT_EQ(font.GetImpl().GetAdvance('A', 16, 0, nullptr, 1), 6.5f * 1.5f);
    EXPECT_EQ(font.GetImpl().GetAdvance('b', 0, 0, nullptr, 1), 0);
    uint32_t errors = 0;
    EXPECT_EQ(font.GetImpl().GetAdvance('a', 12, 2, &errors, 1), 0);
    EXPECT_EQ(errors, 3u);
}

TEST_F(FontQueryTest, KerningPairsAreFoundByBothCodes)
{
    Font& font = MakeStaticFont();
    FontImpl& impl = font.GetImpl();
    impl.m_KerningValues = {};
    // Two pairs share the left code 65, so a search by left code alone would return the wrong
    // value for one of them.
    for (const KerningPair& pair : {KerningPair{65, 86, -1}, KerningPair{65, 87, -2}, KerningPair{70, 44, -3}, KerningPair{84, 111, -4}})
        impl.m_KerningValues.push_back(pair);
    const std::pair<std::pair<uint16_t, uint16_t>, float> found[] = {{{65, 86}, -1}, {{65, 87}, -2}, {{70, 44}, -3}, {{84, 111}, -4}};
    for (const auto& [codes, value] : found)
    {
        const KerningPair* pair = impl.GetKerning(codes.first, codes.second);
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(pair->value, value);
    }
    // The misses cover a reversed pair, a right code just past the last one stored for 65, and
    // codes below and above the whole table.
    EXPECT_EQ(impl.GetKerning(86, 65), nullptr);
    EXPECT_EQ(impl.GetKerning(65, 88), nullptr);
    EXPECT_EQ(impl.GetKerning(0, 0), nullptr);
    EXPECT_EQ(impl.GetKerning(0xFFFF, 0xFFFF), nullptr);
}

TEST_F(FontQueryTest, DynamicFontsAnswerForScriptFromCode32Up)
{
    Font& font = MakeDynamicFont("Dynamic", 16, false);
    for (uint32_t code : {0u, 10u, 31u})
        EXPECT_FALSE(font.HasCharacterForScript(code)) << code;
    for (uint32_t code : {32u, 65u, 0x4E2Du, 0xFFFFu})
        EXPECT_TRUE(font.HasCharacterForScript(code)) << code;
    // A static font goes by its records instead: space is code 32, which a dynamic font accepts,
    // but no record here carries it.
    Font& letters = MakeLetterFont();
    EXPECT_TRUE(letters.HasCharacterForScript('A'));
    EXPECT_FALSE(letters.HasCharacterForScript(' '));
}

TEST_F(FontQueryTest, FindingAGlyphStampsTheFrame)
{
    Font& font = MakeLetterFont();
    FontImpl& impl = font.GetImpl();
    const int32_t frame = GetTimeManager() != nullptr ? GetTimeManager()->GetFrameCount() : 0;
    // The stamps are set five frames back so that the glyph that was found can be told from the
    // one left alone.
    for (CharacterInfo& info : impl.m_GlyphLookup)
        info.lastUsedFrame = frame - 5;
    EXPECT_TRUE(impl.HasCharacter('a', 0, 0, nullptr, 1));
    EXPECT_EQ(impl.m_GlyphLookup[0].lastUsedFrame, frame - 5); // 'A'
    EXPECT_EQ(impl.m_GlyphLookup[1].lastUsedFrame, frame);     // 'a'
}

TEST_F(FontQueryTest, ResetGivesTheNewAssetDefaults)
{
    Font& font = Make<Font>("Fresh");
    const FontImpl& impl = font.GetImpl();
    EXPECT_EQ(font.m_LineSpacing, 0.1f);
    EXPECT_EQ(font.m_FontSize, 0);
    EXPECT_EQ(impl.m_Tracking, 1);
    EXPECT_EQ(impl.m_AsciiStartOffset, 0);
    EXPECT_EQ(impl.m_ConvertCase, 0);
    EXPECT_EQ(impl.m_CharacterPadding, 1);
    EXPECT_EQ(impl.m_CharacterSpacing, 0);
    EXPECT_EQ(impl.m_PixelScale, 0.1f);
    EXPECT_TRUE(impl.m_ShouldRoundAdvanceValue);
    EXPECT_FALSE(impl.m_UseLegacyBoundsCalculation);
    EXPECT_EQ(impl.m_TexWidth, 256u);
    EXPECT_EQ(impl.m_TexHeight, 256u);
    EXPECT_EQ(impl.m_CellSize, 1u);
    EXPECT_EQ(impl.m_FreePositions.size(), 1u);
    EXPECT_FALSE(font.IsDynamic());
    EXPECT_EQ(font.GetTexture(), nullptr);
}

TEST_F(FontQueryTest, RecordsWithoutIndexOrSizeTakeTheirPositionAndTheFontSize)
{
    Font& font = MakeStaticFont();
    FontImpl& impl = font.GetImpl();
    impl.m_CharacterRects.resize_initialized(3, CharacterInfo());
    impl.m_CharacterRects[1].index = 7;
    impl.m_CharacterRects[2].index = 7; // the first record of a key wins
    impl.m_CharacterRects[2].advance = 99;
    // Records 1 and 2 share the key 7, so three records give two lookup entries. The advance of 7
    // is then the 0 of record 1, not the 99 of record 2.
    impl.RebuildGlyphLookup();
    EXPECT_EQ(impl.m_CharacterRects[0].index, 0u);
    EXPECT_EQ(impl.m_CharacterRects[0].size, 16);
    ASSERT_EQ(impl.m_GlyphLookup.size(), 2u);
    EXPECT_EQ(impl.GetAdvance(7, 0, 0, nullptr, 1), 0);
}
} // namespace
