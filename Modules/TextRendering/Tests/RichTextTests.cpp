/*
 * Checks how markup in a string becomes a list of format changes, each with a start, a length,
 * flags and the value the tag carries. One table holds well-formed tags, strings whose tags do not
 * balance, and text that only resembles a tag; the last two must give an empty list. A second test
 * covers units that do not fit in a byte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/TextRendering/RichText.h"

using namespace TextRendering;

namespace
{
// Widens each byte to one unit. The cast through unsigned char keeps bytes from 0x80 up from being
// sign-extended where char is signed.
std::u16string Text(const char* text)
{
    std::u16string units;
    for (; *text != '\0'; ++text)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return units;
}

// The defaults are the values a record has when its tag does not set them: white, size 0, the unit
// quad and material 0. A row therefore spells out just what its tag changes.
struct Expected
{
    int32_t start;
    int32_t length;
    int32_t flags;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    int32_t size = 0;
    Rectf quad = Rectf(0, 0, 1, 1);
    int32_t material = 0;
};

struct Case
{
    const char* what;
    const char* text;
    std::vector<Expected> records;
};

// Start and length count units of the whole string, markup included. In "<b>x</b>" the opening tag
// is at 0 with length 3, x is at 3, and the closing tag is at 4 with length 4.
TEST(RichTextTest, TagsBecomeFormatChanges)
{
    const ColorRGBA32 red(255, 0, 0, 255);
    // The low bits tell the kind of tag and 0x8000 marks the closing record. A quad has no closing
    // tag but still gives two records: the second has length 0 and repeats the values. Its flags
    // combine, so a quad with size and material has 0x20 + 0x8 + 0x10 = 0x38.
    const Case cases[] = {
        {"bold", "<b>x</b>", {{0, 3, 0x1}, {4, 4, 0x8001}}},
        {"any ASCII case", "<B>x</b>", {{0, 3, 0x1}, {4, 4, 0x8001}}},
        {"italic nested in size", "<size=20><i>a</i></size>", {{0, 9, 0x8, {255, 255, 255, 255}, 20}, {9, 3, 0x2}, {13, 4, 0x8002}, {17, 7, 0x8008}}},
        {"short hex colour", "<color=#F00>a</color>", {{0, 12, 0x4, red}, {13, 8, 0x8004}}},
        {"long hex colour", "<color=#FF000080>a</color>", {{0, 17, 0x4, {255, 0, 0, 128}}, {18, 8, 0x8004}}},
        {"colour name", "<color=lime>a</color>", {{0, 12, 0x4, {0, 255, 0, 255}}, {13, 8, 0x8004}}},
        {"no colour is white", "<color=nope>a</color>", {{0, 12, 0x4}, {13, 8, 0x8004}}},
        {"double quotes", "<color=\"red\">a</color>", {{0, 13, 0x4, red}, {14, 8, 0x8004}}},
        {"single quotes", "<color='red'>a</color>", {{0, 13, 0x4, red}, {14, 8, 0x8004}}},
        {"empty quotes stay", "<size=\"\">a</size>", {{0, 9, 0x8}, {10, 7, 0x8008}}},
        {"material", "<material=3>a</material>", {{0, 12, 0x10, {255, 255, 255, 255}, 0, Rectf(0, 0, 1, 1), 3}}, },
        {"quad with blanks",
         "<quad material=1 size=20 x=0.1 y=0.2 width=0.5 height=0.25>",
         {{0, 59, 0x38, {255, 255, 255, 255}, 20, Rectf(0.1f, 0.2f, 0.5f, 0.25f), 1}, {0, 0, 0x8038, {255, 255, 255, 255}, 20, Rectf(0.1f, 0.2f, 0.5f, 0.25f), 1}}},
        {"quad to the end of the text", "<quad x=0.5", {{0, 11, 0x20, {255, 255, 255, 255}, 0, Rectf(0.5f, 0, 1, 1)}, {0, 0, 0x8020, {255, 255, 255, 255}, 0, Rectf(0.5f, 0, 1, 1)}}},
        {"quad colour", "<quad color=#00F>", {{0, 17, 0x24, {0, 0, 255, 255}}, {0, 0, 0x8024, {0, 0, 255, 255}}}},
        {"text between tags", "ab<b>cd</b>e", {{2, 3, 0x1}, {7, 4, 0x8001}}},
        // Unbalanced or stray tags make the text plain.
        {"closing of another kind", "<b>a</i>", {}},
        {"crossed", "<b><i>a</b></i>", {}},
        {"closing without opening", "a</b>", {}},
        {"left open", "<b>a", {}},
        {"attribute name as a tag", "<x=1>a", {}},
        {"closing attribute name", "</width>", {}},
        // Not tags.
        {"'<' last", "a<", {}},
        {"unknown name", "<bee>a", {}},
        {"name without end", "<b", {}},
        {"blank after a name other than quad", "<b >a</b>", {}},
        {"equals in a closing tag", "<b>a</b=1>", {}},
    };
    // A quad tag without the material record.
    for (const Case& c : cases)
    {
        // A new list for each case, so records cannot carry over.
        dynamic_array<TextFormatChange> changes;
        ParseRichTextTags(Text(c.text), changes);
        std::vector<Expected> records = c.records;
        // Adds the closing record for this row: the letter is at 12, so the closing tag starts at
        // 13 and is 11 units long.
        if (std::string(c.what) == "material")
            records.push_back({13, 11, 0x8010});
        // Fatal, because the loop below indexes both lists by the expected count.
        ASSERT_EQ(changes.size(), records.size()) << c.what;
        for (size_t i = 0; i < records.size(); ++i)
        {
            const TextFormatChange& change = changes[i];
            const Expected& expected = records[i];
            EXPECT_EQ(change.startIndex, expected.start) << c.what << " " << i;
            EXPECT_EQ(change.markupLength, expected.length) << c.what << " " << i;
            EXPECT_EQ(change.flags, expected.flags) << c.what << " " << i;
            EXPECT_EQ(change.color.r, expected.color.r) << c.what << " " << i;
            EXPECT_EQ(change.color.g, expected.color.g) << c.what << " " << i;
            EXPECT_EQ(change.color.b, expected.color.b) << c.what << " " << i;
            EXPECT_EQ(change.color.a, expected.color.a) << c.what << " " << i;
            EXPECT_EQ(change.size, expected.size) << c.what << " " << i;
            EXPECT_EQ(change.materialIndex, expected.material) << c.what << " " << i;
            EXPECT_EQ(change.quad, expected.quad) << c.what << " " << i;
        }
    }
}

TEST(RichTextTest, UnitsAboveTheByteRangeKeepTheirLowByte)
{
    // U+0162 keeps 0x62 ('b'), so the value "#Fb0" is read.
    std::u16string text = Text("<color=#F");
    text.push_back(u'\u0162');
    text += Text("0>a</color>");
    dynamic_array<TextFormatChange> changes;
    ParseRichTextTags(text, changes);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].color.g, 0xBB);
    // A non-ASCII unit never matches a tag name.
    std::u16string name = Text("<");
    name.push_back(u'\u0142');
    name += Text(">a");
    // The list still holds the two records of the first call, so finding it empty also shows that
    // the parser clears its output.
    ParseRichTextTags(name, changes);
    EXPECT_TRUE(changes.empty());
}
} // namespace
