/*
 * Checks ParseHTMLColor in two forms, one that fills four bytes and one that fills a ColorRGBA32.
 * Tables of names and hex texts go through Parsed, which hands back the channels in red, green,
 * blue, alpha order along with the success flag. The refused texts fix the failure contract: the
 * call returns false and still writes opaque white.
 */
#include <gtest/gtest.h>

#include <array>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/HTMLColor.h"

typedef std::array<int, 4> RGBA;

static RGBA Parsed(const char* text, bool& ok)
{
    // No table expects 1, 2, 3, 4, so a parser that returned without writing its output would fail
    // the comparison.
    uint8_t rgba[4] = {1, 2, 3, 4};
    ok = ParseHTMLColor(text, rgba);
    return RGBA{rgba[0], rgba[1], rgba[2], rgba[3]};
}

TEST(HTMLColor, Names)
{
    struct Case
    {
        const char* name;
        RGBA expected;
    };
    // Names match in either case. Here darkblue has blue 160, not the 139 of CSS, and green is the
    // half-intensity colour while lime is the full one.
    const Case cases[] = {
        {"red", {255, 0, 0, 255}},       {"cyan", {0, 255, 255, 255}},        {"blue", {0, 0, 255, 255}},
        {"darkblue", {0, 0, 160, 255}},  {"lightblue", {173, 216, 230, 255}}, {"purple", {128, 0, 128, 255}},
        {"yellow", {255, 255, 0, 255}},  {"lime", {0, 255, 0, 255}},          {"fuchsia", {255, 0, 255, 255}},
        {"white", {255, 255, 255, 255}}, {"silver", {192, 192, 192, 255}},    {"grey", {128, 128, 128, 255}},
        {"black", {0, 0, 0, 255}},       {"orange", {255, 165, 0, 255}},      {"brown", {165, 42, 42, 255}},
        {"maroon", {128, 0, 0, 255}},    {"green", {0, 128, 0, 255}},         {"olive", {128, 128, 0, 255}},
        {"navy", {0, 0, 128, 255}},      {"teal", {0, 128, 128, 255}},        {"aqua", {0, 255, 255, 255}},
        {"magenta", {255, 0, 255, 255}}, {"transparent", {0, 0, 0, 0}},       {"RED", {255, 0, 0, 255}},
        {"DarkBlue", {0, 0, 160, 255}},
    };
    for (const Case& c : cases)
    {
        bool ok;
        EXPECT_EQ(Parsed(c.name, ok), c.expected) << c.name;
        EXPECT_TRUE(ok) << c.name;
    }
}

TEST(HTMLColor, HexForms)
{
    struct Case
    {
        const char* text;
        RGBA expected;
    };
    // Short forms double each digit, so #1234 becomes 0x11, 0x22, 0x33, 0x44. Without alpha digits
    // the alpha is 255.
    const Case cases[] = {
        {"#f00", {255, 0, 0, 255}},        {"#1234", {0x11, 0x22, 0x33, 0x44}},  {"#FF8000", {255, 128, 0, 255}},
        {"#ff800080", {255, 128, 0, 128}}, {"#aBcDeF", {0xAB, 0xCD, 0xEF, 255}},
    };
    for (const Case& c : cases)
    {
        bool ok;
        EXPECT_EQ(Parsed(c.text, ok), c.expected) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
}

TEST(HTMLColor, RefusedTextsLeaveWhite)
{
    // Refusals cover digit counts other than 3, 4, 6 and 8, characters that are not hex digits, a
    // leading space, and a longer word that starts with a known name. The spelling "gray" is
    // refused although "grey" is accepted.
    const char* refused[] = {"#", "#f", "#ff", "#fffff", "#fffffff", "#fffffffff", "#ggg", "#12 4", "gray", "reddish", "", " red"};
    for (const char* text : refused)
    {
        bool ok;
        EXPECT_EQ(Parsed(text, ok), (RGBA{255, 255, 255, 255})) << text;
        EXPECT_FALSE(ok) << text;
    }
}

TEST(HTMLColor, FillsAnEightBitColour)
{
    ColorRGBA32 color(1, 2, 3, 4);
    EXPECT_TRUE(ParseHTMLColor("#12345678", color));
    EXPECT_EQ(color, ColorRGBA32(0x12, 0x34, 0x56, 0x78));
    EXPECT_TRUE(ParseHTMLColor("Transparent", color));
    EXPECT_EQ(color, ColorRGBA32(0, 0, 0, 0));
    // The colour still holds the transparent black of the previous parse, so this shows that a
    // refusal overwrites old contents.
    EXPECT_FALSE(ParseHTMLColor("#12345", color));
    EXPECT_EQ(color, ColorRGBA32(255, 255, 255, 255));
}
