/*
 * Checks how a Font is written to bytes and read back: the layout of its type tree, round trips,
 * and the conversion of older data. ReadFont takes bytes in the current layout, while SafeReadFont
 * reads them with the help of a type tree. For older data, StoredFont and StoredCharacterInfo play
 * the part of the file, and SafeReadInto carries their fields into a real Font. Grid fonts need a
 * further step, AwakeAfterLoad, which turns cell units into pixels by the size of the texture.
 * StoredCharacterInfo::version is shared by all records, so a test that changes it must set it
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

using namespace TextRendering;

namespace
{
// A glyph record as older data holds it: version 1 named the advance "width".
struct StoredCharacterInfo
{
    static const char* GetTypeString() { return "CharacterInfo"; }
    // The tree of an array is built from a fresh element: the version is
    // the fixture's, not the element's.
    static inline int version = 2;
    uint32_t index = 0;
    Rectf uv = Rectf(0, 0, 0, 0);
    Rectf vert = Rectf(0, 0, 0, 0);
    float advance = 0;
    bool flipped = false;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(advance, version == 1 ? "width" : "advance");
        transfer.Transfer(flipped, "flipped");
        // The fields take 4 + 16 + 16 + 4 + 1 = 41 bytes; the alignment pads them to 44, so the
        // next record starts on a multiple of 4.
        transfer.Align();
    }
};

// A font as a file of some version holds it (only the fields the conversions
// read; the reader finds fields by name).
struct StoredFont
{
    static const char* GetTypeString() { return "Font"; }
    int version = 5;
    core::string name = "Stored";
    float lineSpacing = 15;
    float fontSize = 16;
    int32_t asciiStartOffset = 0;
    int32_t convertCase = 0;
    int32_t padding = 1;
    int32_t spacing = 0;
    std::vector<StoredCharacterInfo> rects;
    float pixelScale = 0.1f;
    float ascent = 12;
    // No conversion in these tests yields 99, so finding it in the font shows that the stored
    // descent was kept.
    float descent = 99;
    bool gridFont = false;
    int32_t countX = 0;
    int32_t countY = 0;
    std::vector<std::pair<int32_t, float>> perCharacterKerning;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(spacing, "m_CharacterSpacing");
        transfer.Transfer(padding, "m_CharacterPadding");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(rects, "m_CharacterRects");
        transfer.Transfer(pixelScale, "m_PixelScale");
        // The grid fields exist up to version 3 only. A test that sets gridFont must also lower
        // the version, or the grid never reaches the reader.
        if (version <= 3)
        {
            transfer.Transfer(gridFont, "m_GridFont");
            transfer.Align();
            transfer.Transfer(countX, "m_FontCountX");
            transfer.Transfer(countY, "m_FontCountY");
            transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
        }
        transfer.Transfer(ascent, "m_Ascent");
        transfer.Transfer(descent, "m_Descent");
    }
};

std::vector<uint8_t> WriteFont(Font& font)
{
    return WriteBinaryWith([&font](StreamBinaryWriter& writer) { font.DispatchTransferWrite(writer); });
}

void ReadFont(const std::vector<uint8_t>& bytes, Font& font)
{
    // The reader takes its bytes from the cache, which is therefore declared first and outlives
    // it. No type tree is involved, so the bytes must have exactly the layout that the font's own
    // write produces.
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    font.DispatchTransferRead(reader);
}

// Reads the font's own bytes back under its own tree.
void SafeReadFont(Font& source, const std::vector<uint8_t>& bytes, Font& target)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    // The tree has to come from the font that wrote the bytes, because it tells the reader how
    // they are laid out; the target only receives the values.
    source.DispatchTransferTypeTree(builder);
    BytesCache blocks(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
    target.DispatchTransferSafeRead(reader);
}

class FontSerializationTest : public FontTest
{
protected:
    // Picks values that differ from those of a fresh font, such as line spacing 18.5 against 0.1,
    // padding 3 against 1 and advance rounding off instead of on. A field lost on the way then
    // shows up in the copy. A new serialized field should get such a value here too.
    void FillStaticFont(Font& font)
    {
        font.m_LineSpacing = 18.5f;
        font.m_FontSize = 14;
        FontImpl& impl = font.GetImpl();
        impl.m_AsciiStartOffset = 32;
        impl.m_Tracking = 1.25f;
        impl.m_CharacterSpacing = 2;
        impl.m_CharacterPadding = 3;
        CharacterInfo a;
        a.index = 33;
        a.uv = Rectf(0.25f, 0.5f, 0.125f, -0.25f);
        a.vert = Rectf(1, 12, 7, -12);
        a.advance = 8;
        a.flipped = true;
        impl.m_CharacterRects.push_back(a);
        impl.m_KerningValues.push_back(KerningPair{65, 86, -1.5f});
        impl.m_KerningValues.push_back(KerningPair{84, 111, -2});
        impl.m_PixelScale = 0.5f;
        impl.m_Ascent = 11;
        impl.m_Descent = -3;
        impl.m_DefaultStyle = 2;
        impl.m_FontNames = {"First", "Second"};
        impl.m_FontRenderingMode = 1;
        impl.m_UseLegacyBoundsCalculation = true;
        impl.m_ShouldRoundAdvanceValue = false;
    }
};

TEST_F(FontSerializationTest, TypeTreeMatchesTheStoredLayout)
{
    Font& font = MakeStaticFont();
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    font.DispatchTransferTypeTree(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "Font");
    EXPECT_EQ(root.Version(), 5);

    struct Row
    {
        const char* name;
        const char* type;
        uint32_t flags; // meta flag 1 and the alignment point after the node
    };
    // The rows stand in the order in which the fields are written, so moving one means a changed
    // file layout. Of the meta flags only 0x1 and 0x4000 are compared; the mask in the loop hides
    // the others.
    const Row expected[] = {
        {"m_Name", "string", 0},
        {"m_LineSpacing", "float", 0},
        {"m_DefaultMaterial", "PPtr<Material>", 0},
        {"m_FontSize", "float", 0x1},
        {"m_Texture", "PPtr<Texture>", 0x4001},
        {"m_AsciiStartOffset", "int", 0},
        {"m_Tracking", "float", 0},
        {"m_CharacterSpacing", "int", 0},
        {"m_CharacterPadding", "int", 0},
        {"m_ConvertCase", "int", 0},
        {"m_CharacterRects", "vector", 0},
        {"m_KerningValues", "map", 0x1},
        {"m_PixelScale", "float", 0x4001},
        {"m_FontData", "vector", 0x4001},
        {"m_Ascent", "float", 0x1},
        {"m_Descent", "float", 0x1},
        {"m_DefaultStyle", "unsigned int", 0x1},
        {"m_FontNames", "vector", 0x1},
        {"m_FallbackFonts", "vector", 0x4001},
        {"m_FontRenderingMode", "int", 0},
        {"m_UseLegacyBoundsCalculation", "bool", 0x1},
        {"m_ShouldRoundAdvanceValue", "bool", 0x1},
    };
    size_t row = 0;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next(), ++row)
    {
        // Stops before expected is read past its end if the tree has more fields than rows. The
        // count check after the loop catches the opposite case, a tree with too few.
        ASSERT_LT(row, std::size(expected));
        EXPECT_STREQ(child.Name(), expected[row].name);
        EXPECT_STREQ(child.Type(), expected[row].type) << expected[row].name;
        EXPECT_EQ(child.MetaFlags() & 0x4001u, expected[row].flags) << expected[row].name;
    }
    EXPECT_EQ(row, std::size(expected));

    // Arrays that end off a multiple of 4 align after their elements.
    for (const char* path : {"m_CharacterRects.Array", "m_FontData.Array", "m_FontNames.Array", "m_FallbackFonts.Array"})
        EXPECT_NE(root.FindByPath(path).MetaFlags() & 0x4000u, 0u) << path;
    const TypeTreeIterator kerningEntry = root.FindByPath("m_KerningValues.Array.data");
    ASSERT_FALSE(kerningEntry.IsNull());
    EXPECT_STREQ(kerningEntry.Type(), "pair");
    EXPECT_STREQ(kerningEntry.FindByPath("first.first").Type(), "UInt16");
    EXPECT_STREQ(kerningEntry.FindByPath("first.second").Type(), "UInt16");
    EXPECT_STREQ(kerningEntry.FindByPath("second").Type(), "float");
    EXPECT_STREQ(root.FindByPath("m_FontData.Array.data").Type(), "char");
    EXPECT_STREQ(root.FindByPath("m_FallbackFonts.Array.data").Type(), "PPtr<Font>");

    const TypeTreeIterator info = root.FindByPath("m_CharacterRects.Array.data");
    ASSERT_FALSE(info.IsNull());
    EXPECT_STREQ(info.Type(), "CharacterInfo");
    EXPECT_EQ(info.Version(), 2);
    std::vector<std::string> infoFields;
    for (TypeTreeIterator field = info.FirstChild(); !field.IsNull(); field = field.Next())
        infoFields.push_back(std::string(field.Name()) + ":" + field.Type());
    EXPECT_EQ(infoFields, (std::vector<std::string>{"index:unsigned int", "uv:Rectf", "vert:Rectf", "advance:float", "flipped:bool"}));
    EXPECT_NE(info.FindByPath("flipped").MetaFlags() & 0x4000u, 0u);
}

TEST_F(FontSerializationTest, GlyphRecordsTake44BytesEach)
{
    Font& font = MakeStaticFont();
    // Subtracting the size of the font without records cancels all other fields, its name and the
    // record count included, and leaves just the three records.
    const size_t empty = WriteFont(font).size();
    font.GetImpl().m_CharacterRects.resize_initialized(3, CharacterInfo());
    EXPECT_EQ(WriteFont(font).size(), empty + 3 * 44);
}

TEST_F(FontSerializationTest, StaticAndDynamicFontsRoundTripByteIdentical)
{
    Font& staticFont = MakeStaticFont("Static");
    FillStaticFont(staticFont);
    Font& dynamicFont = MakeDynamicFont("Dynamic", 20, false);
    // Five one-byte elements end off a multiple of 4, so this data also exercises the padding
    // after the array.
    dynamicFont.GetImpl().m_FontData = {'a', 'b', 'c', 'd', 'e'};
    dynamicFont.GetImpl().m_FallbackFonts.push_back(PPtr<Font>(&staticFont));

    for (Font* source : {&staticFont, &dynamicFont})
    {
        const std::vector<uint8_t> bytes = WriteFont(*source);
        for (int reader = 0; reader < 2; ++reader)
        {
            // Each reader gets a fresh font under another name, so neither sees leftovers of the
            // other, and equal bytes require that the name was read as well.
            Font& copy = Make<Font>("Copy");
            if (reader == 0)
                ReadFont(bytes, copy);
            else
                SafeReadFont(*source, bytes, copy);
            EXPECT_EQ(WriteFont(copy), bytes) << source->GetName() << " reader " << reader;
            EXPECT_STREQ(copy.GetName(), source->GetName());
            EXPECT_EQ(copy.m_FontSize, source->m_FontSize);
            EXPECT_EQ(copy.GetImpl().m_FontNames, source->GetImpl().m_FontNames);
        }
    }
    // Equal bytes alone would not reveal a field that both the write and the read leave out, so
    // this part compares single values with those from FillStaticFont.
    Font& copy = Make<Font>("Copy");
    ReadFont(WriteFont(staticFont), copy);
    const FontImpl& impl = copy.GetImpl();
    ASSERT_EQ(impl.m_CharacterRects.size(), 1u);
    EXPECT_EQ(impl.m_CharacterRects[0].index, 33u);
    EXPECT_EQ(impl.m_CharacterRects[0].uv, Rectf(0.25f, 0.5f, 0.125f, -0.25f));
    EXPECT_EQ(impl.m_CharacterRects[0].vert, Rectf(1, 12, 7, -12));
    EXPECT_TRUE(impl.m_CharacterRects[0].flipped);
    ASSERT_EQ(impl.m_KerningValues.size(), 2u);
    EXPECT_EQ(impl.m_KerningValues[1].left, 84);
    EXPECT_EQ(impl.m_KerningValues[1].value, -2);
    EXPECT_EQ(copy.m_LineSpacing, 18.5f);
    EXPECT_EQ(impl.m_Descent, -3);
    EXPECT_EQ(impl.m_DefaultStyle, 2u);
    EXPECT_FALSE(impl.m_ShouldRoundAdvanceValue);
}

TEST_F(FontSerializationTest, FontSizeIsWrittenAsAFloatAndReadBackTruncated)
{
    StoredFont stored;
    // Fractions are cut towards zero, so -3.7 gives -3 and not -4. Casting a float outside the int
    // range is undefined in C++, so 1e20 and -1e20 must be clamped to the limits before the cast.
    for (const auto& [value, expected] : std::vector<std::pair<float, int32_t>>{{16.9f, 16}, {-3.7f, -3}, {1e20f, INT32_MAX}, {-1e20f, INT32_MIN}})
    {
        stored.fontSize = value;
        Font& font = Make<Font>("Target");
        SafeReadInto(stored, font);
        EXPECT_EQ(font.m_FontSize, expected) << value;
    }
    // NaN compares false with any bound, so a clamp by comparisons does not catch it; it has to
    // end up as 0 explicitly.
    stored.fontSize = std::numeric_limits<float>::quiet_NaN();
    Font& font = Make<Font>("Target");
    SafeReadInto(stored, font);
    EXPECT_EQ(font.m_FontSize, 0);
}

TEST_F(FontSerializationTest, DynamicFontsWriteNoGlyphsAndIgnoreStoredOnes)
{
    Font& font = MakeDynamicFont("Dynamic", 16, false);
    const std::vector<uint8_t> withoutGlyphs = WriteFont(font);
    // Records present in memory must not change a single byte, not even the stored record count.
    font.GetImpl().m_CharacterRects.resize_initialized(2, CharacterInfo());
    EXPECT_EQ(WriteFont(font), withoutGlyphs);

    StoredFont stored;
    stored.convertCase = FontImpl::kDynamicFont;
    stored.rects.resize(3);
    Font& read = Make<Font>("Target");
    SafeReadInto(stored, read);
    EXPECT_TRUE(read.IsDynamic());
    EXPECT_TRUE(read.GetImpl().m_CharacterRects.empty());

    // The binary reader drops them too.
    Font& binary = Make<Font>("Target");
    // Turn the stored case conversion into the dynamic marker.
    Font& probe = MakeStaticFont();
    // A dynamic font writes no records, so bytes that hold both the dynamic marker and records
    // have to be patched together. The static probe gets a case conversion of four equal bytes,
    // which is easy to find in any byte order, and the loop overwrites its first occurrence with
    // the marker.
    probe.GetImpl().m_ConvertCase = 0x5A5A5A5A;
    probe.GetImpl().m_CharacterRects.resize_initialized(2, CharacterInfo());
    std::vector<uint8_t> bytes = WriteFont(probe);
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == 0x5A && bytes[i + 1] == 0x5A && bytes[i + 2] == 0x5A && bytes[i + 3] == 0x5A)
        {
            const int32_t marker = FontImpl::kDynamicFont;
            std::memcpy(&bytes[i], &marker, 4);
            break;
        }
    // The case conversion precedes the records in the layout, so the font is known to be dynamic
    // when they are reached. The reader must still step over their bytes, or the fields behind
    // them would be read from the wrong place.
    ReadFont(bytes, binary);
    EXPECT_TRUE(binary.IsDynamic());
    EXPECT_TRUE(binary.GetImpl().m_CharacterRects.empty());
}

TEST_F(FontSerializationTest, OlderVersionsConvertOnRead)
{
    Texture2D& sheet = Make<Texture2D>("Sheet");
    ASSERT_TRUE(sheet.InitTexture(256, 128, kTexFormatAlpha8, 0, 1, -1, nullptr, 0));

    struct Case
    {
        const char* what;
        int version;
        float storedLineSpacing;
        float expectedLineSpacing;
        float expectedDescent;
    };
    // Before version 5 the descent is the stored ascent of 12 less the converted line spacing: 12
    // - 11 = 1, 12 - 10 = 2 and 12 - 15 = -3. Version 1 therefore shows that the line spacing is
    // converted before the descent is derived from it.
    const Case cases[] = {
        {"version 1 line spacing", 1, 10, 11, 1},
        {"version 2", 2, 10, 10, 2},
        {"version 4 descent from ascent", 4, 15, 15, -3},
        {"version 5 stored descent", 5, 15, 15, 99},
    };
    for (const Case& c : cases)
    {
        StoredFont stored;
        stored.version = c.version;
        stored.lineSpacing = c.storedLineSpacing;
        Font& font = Make<Font>("Target");
        SafeReadInto(stored, font);
        EXPECT_EQ(font.m_LineSpacing, c.expectedLineSpacing) << c.what;
        EXPECT_EQ(font.GetImpl().m_Descent, c.expectedDescent) << c.what;
    }

    // A 16 x 8 grid font: records in cells before load, in pixels after.
    StoredFont grid;
    grid.version = 3;
    grid.gridFont = true;
    grid.countX = 16;
    grid.countY = 8;
    grid.lineSpacing = 1;
    // Code 17 is listed twice, and its advance must come out as the later 1, not 0.5.
    grid.perCharacterKerning = {{17, 0.5f}, {17, 1}, {18, 3}};
    Font& font = Make<Font>("Grid");
    SafeReadInto(grid, font);
    FontImpl& impl = font.GetImpl();
    ASSERT_EQ(impl.m_CharacterRects.size(), 128u);
    EXPECT_EQ(impl.m_PixelScale, -16);
    // Record 17 is column 1 of row 1, as 17 = 1 * 16 + 1. Rows count from the top but v runs from
    // the bottom, so its v is 1 - 1/8 - 1/8 = 0.75. The rectangle and the advance are still one
    // cell in size here.
    const CharacterInfo& record = impl.m_CharacterRects[17];
    EXPECT_EQ(record.index, 17u);
    EXPECT_EQ(record.uv, Rectf(1.0f / 16, 1 - 1.0f / 8 - 1.0f / 8, 1.0f / 16, 1.0f / 8));
    EXPECT_EQ(record.vert, Rectf(0, 0, 1, -1));
    EXPECT_EQ(record.advance, 1);
    EXPECT_EQ(impl.m_CharacterRects[18].advance, 3);
    // The texture must be set before the awake call, which needs its size: 256 / 16 and 128 / 8
    // both make a cell 16 pixels. An advance of 3 cells thus becomes 48, and the line spacing goes
    // from 1 to 16. The negative pixel scale marks the state before that step.
    font.m_Texture = &sheet;
    font.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(impl.m_PixelScale, 1.0f / 16);
    EXPECT_EQ(impl.m_CharacterRects[17].vert, Rectf(0, 0, 16, -16));
    EXPECT_EQ(impl.m_CharacterRects[17].advance, 16);
    EXPECT_EQ(impl.m_CharacterRects[18].advance, 48);
    EXPECT_EQ(font.m_LineSpacing, 16);

    // A version-1 glyph record: its "width" is read as the advance, which
    // then becomes the vert width.
    StoredFont withOldRecord;
    StoredCharacterInfo old;
    old.advance = 7;
    old.vert = Rectf(0, 0, 9, -9);
    withOldRecord.rects = {old};
    Font& converted = Make<Font>("Target");
    // Only the record version drops to 1; the font around it stays at version 5, so the conversion
    // must depend on the record's own version. The value is static, hence the reset right after
    // the read: later records, in other tests too, would otherwise be written as version 1.
    StoredCharacterInfo::version = 1;
    SafeReadInto(withOldRecord, converted);
    StoredCharacterInfo::version = 2;
    ASSERT_EQ(converted.GetImpl().m_CharacterRects.size(), 1u);
    EXPECT_EQ(converted.GetImpl().m_CharacterRects[0].advance, 9);
    StoredFont withCurrentRecord;
    // The same numbers as in the old record, now at version 2: the stored advance of 7 stays,
    // although the vert width is 9.
    StoredCharacterInfo current;
    current.advance = 7;
    current.vert = Rectf(0, 0, 9, -9);
    withCurrentRecord.rects = {current};
    Font& kept = Make<Font>("Target");
    SafeReadInto(withCurrentRecord, kept);
    EXPECT_EQ(kept.GetImpl().m_CharacterRects[0].advance, 7);
}

TEST_F(FontSerializationTest, InvalidGridsLoadNoRecords)
{
    // Besides zero and negative counts, 257 x 256 = 65792 lies just above the largest accepted
    // grid of 65536 records. 65536 x 65536 is 2 to the power of 32, which wraps to 0 in 32 bits,
    // so a check on a 32-bit product would not notice its size.
    const std::pair<int32_t, int32_t> grids[] = {{0, 8}, {16, 0}, {-4, 8}, {257, 256}, {65536, 65536}};
    for (const auto& [columns, rows] : grids)
    {
        StoredFont grid;
        grid.name = "Legacy";
        grid.version = 3;
        grid.gridFont = true;
        grid.countX = columns;
        grid.countY = rows;
        Font& font = Make<Font>("Target");
        // A new capture for each grid, opened before the read, so the comparison demands exactly
        // one message per grid. That message carries the stored name "Legacy", not "Target", so
        // the name must have been read by then.
        LogCapture log;
        SafeReadInto(grid, font);
        EXPECT_TRUE(font.GetImpl().m_CharacterRects.empty()) << columns << " x " << rows;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Font 'Legacy' has an invalid character grid (" + std::to_string(columns) + " x " +
                                                           std::to_string(rows) + ")."});
        // Awaking has to cope with a font that ended up without records and has no texture.
        font.AwakeAfterLoad(kAwakeLoadedFromDisk);
    }
    StoredFont largest;
    largest.version = 3;
    largest.gridFont = true;
    // 256 x 256 = 65536 is the upper limit and must still load in full.
    largest.countX = 256;
    largest.countY = 256;
    Font& font = Make<Font>("Target");
    SafeReadInto(largest, font);
    EXPECT_EQ(font.GetImpl().m_CharacterRects.size(), 65536u);
}

TEST_F(FontSerializationTest, NegativePaddingOrSpacingIsReadAsZero)
{
    // Covers padding alone, spacing alone and both. Each value is raised to 0 on its own, so {2,
    // -5} keeps the padding of 2, and two negative values still log a single message.
    const std::pair<int32_t, int32_t> settings[] = {{-1, 0}, {2, -5}, {-3, -3}};
    for (const auto& [padding, spacing] : settings)
    {
        StoredFont stored;
        stored.name = "Packed";
        stored.padding = padding;
        stored.spacing = spacing;
        Font& font = Make<Font>("Target");
        LogCapture log;
        SafeReadInto(stored, font);
        EXPECT_EQ(font.GetImpl().m_CharacterPadding, std::max(padding, 0));
        EXPECT_EQ(font.GetImpl().m_CharacterSpacing, std::max(spacing, 0));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Font 'Packed': negative character padding or spacing is read as 0."});
    }
}
} // namespace
