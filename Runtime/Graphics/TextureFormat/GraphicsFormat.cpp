/*
 * Answers questions about the size, kind and printable name of graphics formats from one table
 * indexed by format number. Two sources of rows are merged into that table during compilation, and
 * the functions below only read it. They reach a row through GetGraphicsFormatDesc, which turns a
 * number outside the table into row 0, so they still get a record they can compute with. Sizes and
 * names then branch on the row's flags, which means that flags, block size and component counts of
 * a row have to agree with each other.
 */
#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"

#include <array>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

// The description table is data: rows 1 to 52 follow one rule (13 component
// types with 1 to 4 components each), row 0 and rows 53 to 146 are listed. It
// is built at compile time, so it is complete before any static initialiser
// of the program runs and never changes afterwards.

namespace
{
// One component type of the rule-built rows.
struct FormatComponentGroup
{
    uint8_t bytesPerComponent;
    uint32_t flags;
    bool fallsBackToFourComponents; // rows 1 to 3 of the group fall back to its 4-component row
    // Fallback of the group's own 4-component row, with 0 for none. Just the 16-bit SFloat group
    // has one, so row 48 falls back to row 52.
    int32_t fourComponentFallback;
};

// The position in this array decides the row numbers: group g fills rows g * 4 + 1 to g * 4 + 4,
// so index 11 gives rows 45 to 48. Moving or inserting an entry would shift the formats of the
// groups after it.
constexpr FormatComponentGroup kFormatComponentGroups[13] = {
    {1, 0x1c, true, 0}, // 8-bit sRGB, rows 1-4
    {1, 0x18, true, 0}, // 8-bit UNorm
    {1, 0x28, true, 0}, // 8-bit SNorm
    {1, 0x50, true, 0}, // 8-bit UInt
    {1, 0x60, true, 0}, // 8-bit SInt
    {2, 0x18, true, 0}, // 16-bit UNorm, rows 21-24
    {2, 0x28, true, 0}, // 16-bit SNorm
    {2, 0x50, true, 0}, // 16-bit UInt
    {2, 0x60, true, 0}, // 16-bit SInt
    {4, 0x50, false, 0}, // 32-bit UInt, rows 37-40
    {4, 0x60, false, 0}, // 32-bit SInt
    {2, 0xa0, true, 52}, // 16-bit SFloat, rows 45-48
    {4, 0xa0, true, 0}, // 32-bit SFloat, rows 49-52
};

// The 4-component rows that also carry the tagged flag.
constexpr int kTaggedRuleRows[] = {4, 8, 48, 52};

// Texture and render texture equivalents of the rule-built rows; the others
// have none (0 and 29).
struct FormatEquivalents
{
    int32_t row;
    int32_t textureFormat;
    int32_t renderTextureFormat;
};

// sRGB and UNorm rows can share their equivalents: rows 1 and 5 both give 63 and 16, so going from
// a row to these older formats loses the colour space. A row may also have just one of the two, as
// row 22 does.
constexpr FormatEquivalents kRuleRowEquivalents[] = {
    {1, 63, 16}, {2, 62, 25}, {3, 3, 29},   {4, 4, 0},    {5, 63, 16},  {6, 62, 25},  {7, 3, 29},   {8, 4, 0},
    {21, 9, 28}, {22, 0, 23}, {24, 0, 10},  {32, 0, 24},  {41, 0, 19},  {42, 0, 18},  {44, 0, 17},  {45, 15, 15},
    {46, 16, 13}, {48, 17, 2}, {49, 18, 14}, {50, 19, 12}, {51, 23, 29}, {52, 20, 11},
};

// A listed row: block bytes, block width x height x depth, swizzle letters
// (R G B A, 0 and 1 for the constants), fallback, alpha, texture and render
// texture formats, colour and alpha components, name text, flags.
struct ListedFormatRow
{
    // Has to follow the sequence 0, 53, 54 and so on; a check after the table stops the build
    // otherwise.
    int32_t row;
    uint8_t blockBytes, blockWidth, blockHeight, blockDepth;
    // The builder reads four letters, one for each output channel, so the text needs at least four
    // characters.
    const char* swizzle;
    int32_t fallback, alpha, texture, renderTexture;
    uint8_t colorComponents, alphaComponents;
    const char* name;
    uint32_t flags;
};

// clang-format off
constexpr ListedFormatRow kListedFormatRows[] = {
    {0,   0,  0,  0, 0, "0001",   0,   0,  0, 29, 0, 0, "",                   0x0},
    {53,  1,  1,  1, 1, "000R",   8,   8,  0, 29, 1, 0, "",                   0x18},
    {54,  1,  1,  1, 1, "000R",   8,  54,  1, 29, 0, 1, "",                   0x18},
    {55,  2,  1,  1, 1, "000R",  54,  55,  0, 29, 0, 1, "",                   0x18},
    {56,  3,  1,  1, 1, "BGR1",   3,  57,  8, 29, 3, 0, "",                   0x1c},
    {57,  4,  1,  1, 1, "BGRA",   4,  57, 14, 20, 3, 1, "",                   0x101c},
    {58,  3,  1,  1, 1, "BGR1",   7,  59,  8, 29, 3, 0, "",                   0x18},
    {59,  4,  1,  1, 1, "BGRA",   8,  59, 14, 20, 3, 1, "",                   0x18},
    {60,  3,  1,  1, 1, "BGR1",  11,  61,  0, 29, 3, 0, "",                   0x28},
    {61,  4,  1,  1, 1, "BGRA",  12,  61,  0, 29, 3, 1, "",                   0x28},
    {62,  3,  1,  1, 1, "BGR1",  15,  63,  0, 29, 3, 0, "",                   0x50},
    {63,  4,  1,  1, 1, "BGRA",  16,  63,  0, 29, 3, 1, "",                   0x50},
    {64,  3,  1,  1, 1, "BGR1",  19,  65,  0, 29, 3, 0, "",                   0x60},
    {65,  4,  1,  1, 1, "BGRA",  20,  65,  0, 29, 3, 1, "",                   0x60},
    {66,  2,  1,  1, 1, "RGBA",   8,  66, 13, 29, 3, 1, "RGBA4",              0x101a},
    {67,  2,  1,  1, 1, "BGRA",  66,  67,  2,  5, 3, 1, "BGRA4",              0x101a},
    {68,  2,  1,  1, 1, "RGB1",   7,  66,  0, 29, 3, 0, "R5G6B5",             0x101a},
    {69,  2,  1,  1, 1, "RGB1",  68,  67,  7,  4, 3, 0, "B5G6B5",             0x101a},
    {70,  2,  1,  1, 1, "RGBA",   8,  66,  0, 29, 3, 1, "RGB5A1",             0x101a},
    {71,  2,  1,  1, 1, "BGRA",  70,  67,  0,  6, 3, 1, "BGR5A1",             0x101a},
    {72,  2,  1,  1, 1, "RGBA",  71,  66,  0, 29, 3, 1, "A1RGB5",             0x101a},
    {73,  4,  1,  1, 1, "RGB1",  47,  48, 22, 29, 3, 0, "RGB9E5",             0x92},
    {74,  4,  1,  1, 1, "RGB1",  47,  48,  0, 22, 3, 0, "RG11B10",            0x92},
    {75,  4,  1,  1, 1, "RGBA",   0,  75,  0,  8, 3, 1, "RGB10A2",            0x1a},
    {76,  4,  1,  1, 1, "RGBA",   0,  76,  0, 29, 3, 1, "RGB10A2",            0x52},
    {77,  4,  1,  1, 1, "RGBA",   0,  77,  0, 29, 3, 1, "RGB10A2",            0x62},
    {78,  4,  1,  1, 1, "BGRA",  75,  78,  0,  8, 3, 1, "BGR10A2",            0x1a},
    {79,  4,  1,  1, 1, "BGRA",  76,  79,  0, 29, 3, 1, "BGR10A2",            0x52},
    {80,  4,  1,  1, 1, "BGRA",  77,  80,  0, 29, 3, 1, "BGR10A2",            0x62},
    {81,  4,  1,  1, 1, "BGRA",   0,  81,  0, 29, 3, 1, "BGR10A2XR",          0x1e},
    {82,  4,  1,  1, 1, "BGRA",   0,  82,  0, 29, 3, 1, "BGR10A2XR",          0x1a},
    {83,  4,  1,  1, 1, "BGR1",   0,  85,  0, 29, 3, 0, "BGR10XR",            0x1e},
    {84,  4,  1,  1, 1, "BGR1",   0,  86,  0, 27, 3, 0, "BGR10XR",            0x1a},
    {85,  8,  1,  1, 1, "BGRA",   0,  85,  0, 29, 3, 1, "BGRA10XR",           0x1e},
    {86,  8,  1,  1, 1, "BGRA",   0,  86,  0, 26, 3, 1, "BGRA10XR",           0x1a},
    {87,  4,  1,  1, 1, "ARGB",   4,  87,  5, 29, 3, 1, "",                   0x1c},
    {88,  4,  1,  1, 1, "ARGB",   8,  88,  5, 29, 3, 1, "",                   0x18},
    {89, 16,  1,  1, 1, "ARGB",  52,  89,  6, 29, 3, 1, "",                   0xa0},
    {90,  2,  1,  1, 1, "RGBA",   0,   0,  0, 29, 1, 0, "D16 UNorm",          0x10a},
    {91,  3,  1,  1, 1, "RGBA",   0,   0,  0, 29, 1, 0, "D24 UNorm",          0x10a},
    {92,  4,  1,  1, 1, "RGBA",   0,   0,  0, 29, 2, 0, "D24 UNorm S8 UInt",  0x30a},
    {93,  4,  1,  1, 1, "RGBA",   0,   0,  0, 29, 1, 0, "D32 SFloat",         0x182},
    {94,  8,  1,  1, 1, "RGBA",   0,   0,  0, 29, 2, 0, "D32 SFloat S8 UInt", 0x382},
    {95,  1,  1,  1, 1, "RGBA",   0,   0,  0, 29, 1, 0, "S8 UInt",            0x242},
    {96,  8,  4,  4, 1, "RGB1",   4, 100, 10, 29, 3, 0, "DXT1",               0x1d},
    {97,  8,  4,  4, 1, "RGB1",   8, 101, 10, 29, 3, 0, "DXT1",               0x19},
    {98,  16, 4,  4, 1, "RGBA",   4,  98, 11, 29, 3, 1, "DXT3",               0x1d},
    {99,  16, 4,  4, 1, "RGBA",   8,  99, 11, 29, 3, 1, "DXT3",               0x19},
    {100, 16, 4,  4, 1, "RGBA",   4, 100, 12, 29, 3, 1, "DXT5",               0x1d},
    {101, 16, 4,  4, 1, "RGBA",   8, 101, 12, 29, 3, 1, "DXT5",               0x19},
    {102,  8, 4,  4, 1, "R001",   8,   0, 26, 29, 1, 0, "BC4",                0x19},
    {103,  8, 4,  4, 1, "R001",  12,   0,  0, 29, 1, 0, "BC4",                0x29},
    {104, 16, 4,  4, 1, "RG01",   8,   0, 27, 29, 2, 0, "BC5",                0x19},
    {105, 16, 4,  4, 1, "RG01",  12,   0,  0, 29, 2, 0, "BC5",                0x29},
    {106, 16, 4,  4, 1, "RGB1",  48,   0, 24, 29, 3, 0, "BC6H",               0x91},
    {107, 16, 4,  4, 1, "RGB1",  48,   0,  0, 29, 3, 0, "BC6H",               0xa1},
    {108, 16, 4,  4, 1, "RGBA",   4, 108, 25, 29, 3, 1, "BC7",                0x1d},
    {109, 16, 4,  4, 1, "RGBA",   8, 109, 25, 29, 3, 1, "BC7",                0x19},
    {110, 32, 16, 8, 1, "RGB1",   4, 114, 30, 29, 3, 0, "PVRTC 2BPP",         0x41d},
    {111, 32, 16, 8, 1, "RGB1",   8, 115, 30, 29, 3, 0, "PVRTC 2BPP",         0x419},
    {112, 32, 8,  8, 1, "RGB1",   4, 116, 32, 29, 3, 0, "PVRTC 4BPP",         0x41d},
    {113, 32, 8,  8, 1, "RGB1",   8, 117, 32, 29, 3, 0, "PVRTC 4BPP",         0x419},
    {114, 32, 16, 8, 1, "RGBA",   4, 114, 31, 29, 3, 1, "PVRTC 2BPP",         0x41d},
    {115, 32, 16, 8, 1, "RGBA",   8, 115, 31, 29, 3, 1, "PVRTC 2BPP",         0x419},
    {116, 32, 8,  8, 1, "RGBA",   4, 116, 33, 29, 3, 1, "PVRTC 4BPP",         0x41d},
    {117, 32, 8,  8, 1, "RGBA",   8, 117, 33, 29, 3, 1, "PVRTC 4BPP",         0x419},
    {118,  8, 4,  4, 1, "RGB1",   8, 124, 34, 29, 3, 0, "ETC",                0x419},
    {119,  8, 4,  4, 1, "RGB1",   4, 123, 45, 29, 3, 0, "ETC2",               0x41d},
    {120,  8, 4,  4, 1, "RGB1",   8, 124, 45, 29, 3, 0, "ETC2",               0x419},
    {121,  8, 4,  4, 1, "RGBA",   4, 123, 46, 29, 3, 1, "ETC2 punchthrough",  0x41d},
    {122,  8, 4,  4, 1, "RGBA",   8, 124, 46, 29, 3, 1, "ETC2 punchthrough",  0x419},
    {123, 16, 4,  4, 1, "RGBA",   4, 123, 47, 29, 3, 1, "ETC2",               0x41d},
    {124, 16, 4,  4, 1, "RGBA",   8, 124, 47, 29, 3, 1, "ETC2",               0x419},
    {125,  8, 4,  4, 1, "R001",   5,   0, 41, 29, 1, 0, "EAC",                0x419},
    {126,  8, 4,  4, 1, "R001",  10,   0, 42, 29, 1, 0, "EAC",                0x429},
    {127, 16, 4,  4, 1, "RG01",   6,   0, 43, 29, 2, 0, "EAC",                0x419},
    {128, 16, 4,  4, 1, "RG01",  10,   0, 44, 29, 2, 0, "EAC",                0x429},
    {129, 16, 4,  4, 1, "RGBA",   4, 129, 48, 29, 3, 1, "ASTC4X4",            0x1d},
    {130, 16, 4,  4, 1, "RGBA",   8, 130, 48, 29, 3, 1, "ASTC4X4",            0x19},
    {131, 16, 5,  5, 1, "RGBA",   4, 131, 49, 29, 3, 1, "ASTC5X5",            0x1d},
    {132, 16, 5,  5, 1, "RGBA",   8, 132, 49, 29, 3, 1, "ASTC5X5",            0x19},
    {133, 16, 6,  6, 1, "RGBA",   4, 133, 50, 29, 3, 1, "ASTC6X6",            0x1d},
    {134, 16, 6,  6, 1, "RGBA",   8, 134, 50, 29, 3, 1, "ASTC6X6",            0x19},
    {135, 16, 8,  8, 1, "RGBA",   4, 135, 51, 29, 3, 1, "ASTC8X8",            0x1d},
    {136, 16, 8,  8, 1, "RGBA",   8, 136, 51, 29, 3, 1, "ASTC8X8",            0x19},
    {137, 16, 10, 10, 1, "RGBA",  4, 137, 52, 29, 3, 1, "ASTC10X10",          0x1d},
    {138, 16, 10, 10, 1, "RGBA",  8, 138, 52, 29, 3, 1, "ASTC10X10",          0x19},
    {139, 16, 12, 12, 1, "RGBA",  4, 139, 53, 29, 3, 1, "ASTC12X12",          0x1d},
    {140, 16, 12, 12, 1, "RGBA",  8, 140, 53, 29, 3, 1, "ASTC12X12",          0x19},
    {141,  2, 2,  2, 2, "0001",   0,   0, 21, 29, 3, 0, "YUV",                0x0},
    // The render-texture stand-ins copy the RGBA4 row; depth and shadow map
    // carry the depth flag.
    {142,  2, 1,  1, 1, "RGBA",  66, 142, 13,  7, 3, 1, "RGBA4",              0x1a},
    {143,  2, 1,  1, 1, "RGBA",  66, 143, 13,  9, 3, 1, "RGBA4",              0x1a},
    {144,  2, 1,  1, 1, "RGBA",  66,   0, 13,  1, 3, 1, "RGBA4",              0x11a},
    {145,  2, 1,  1, 1, "RGBA",  66,   0, 13,  3, 3, 1, "RGBA4",              0x11a},
    {146,  2, 2,  2, 2, "0001",   0,   0,  0, 21, 3, 0, "Video",              0x0},
};
// clang-format on

constexpr FormatSwizzle SwizzleOfLetter(char letter)
{
    switch (letter)
    {
        case 'R': return kFormatSwizzleR;
        case 'G': return kFormatSwizzleG;
        case 'B': return kFormatSwizzleB;
        case 'A': return kFormatSwizzleA;
        case '0': return kFormatSwizzle0;
        // The letter 1 ends up here, and so would a letter that has no case of its own.
        default: return kFormatSwizzle1;
    }
}

// Writes defaults and flags for rows 1 to 52 first and then lays the exceptions over them, so the
// two loops at the end have to stay behind the main one.
constexpr void FillRuleBuiltFormatRows(std::array<GraphicsFormatDesc, kGraphicsFormatCount>& table)
{
    constexpr const char* kRuleSwizzles[4] = {"R001", "RG01", "RGB1", "RGBA"};
    for (int group = 0; group < 13; ++group)
    {
        const FormatComponentGroup& type = kFormatComponentGroups[group];
        // The last row of the group, 4 for group 0 and 52 for group 12. It serves as the fallback
        // and alpha target of the narrower rows.
        const int fourComponentRow = group * 4 + 4;
        for (int channels = 1; channels <= 4; ++channels)
        {
            const int row = group * 4 + channels;
            GraphicsFormatDesc& desc = table[row];
            // Three 16-bit components give 2 * 3 = 6 bytes. The largest case, 4 * 4 = 16, fits the
            // byte-wide field easily.
            desc.blockBytes = static_cast<uint8_t>(type.bytesPerComponent * channels);
            desc.blockWidth = desc.blockHeight = desc.blockDepth = 1;
            for (int c = 0; c < 4; ++c)
                desc.swizzle[c] = SwizzleOfLetter(kRuleSwizzles[channels - 1][c]);
            // Narrow rows widen to the 4-component row of the same type, and that row uses the
            // group's own fallback: 45 goes to 48, 48 goes to 52, and 52 ends the chain with 0.
            // The 32-bit integer rows 37 to 44 have no fallback at all.
            int32_t fallback = type.fourComponentFallback;
            if (channels < 4)
                fallback = type.fallsBackToFourComponents ? fourComponentRow : 0;
            desc.fallbackFormat = static_cast<GraphicsFormat>(fallback);
            // The row of the same type that has alpha: row 5 points to row 8, and row 8 points to
            // itself.
            desc.alphaFormat = static_cast<GraphicsFormat>(fourComponentRow);
            desc.textureFormat = kTexFormatNone;
            // None has to be written out here. It is 29 for render textures, while the 0 of a
            // zero-filled record is a real format, the one row 4 maps to.
            desc.renderTextureFormat = kRTFormatNone;
            // The fourth channel counts as alpha, so four channels are stored as 3 + 1. The sum of
            // both counts is the divisor for the bits or bytes per component further down.
            desc.colorComponents = static_cast<uint8_t>(channels < 4 ? channels : 3);
            desc.alphaComponents = channels == 4 ? 1 : 0;
            desc.name = "";
            desc.flags = type.flags;
        }
    }
    // Added after the main loop, because the plain assignment of the flags there would wipe the
    // bit again.
    for (int row : kTaggedRuleRows)
        table[row].flags |= kFormatFlagTagged;
    for (const FormatEquivalents& equivalents : kRuleRowEquivalents)
    {
        table[equivalents.row].textureFormat = static_cast<TextureFormat>(equivalents.textureFormat);
        table[equivalents.row].renderTextureFormat = static_cast<RenderTextureFormat>(equivalents.renderTextureFormat);
    }
}

constexpr std::array<GraphicsFormatDesc, kGraphicsFormatCount> BuildGraphicsFormatTable()
{
    std::array<GraphicsFormatDesc, kGraphicsFormatCount> table{};
    // The rule and the list cover separate rows, so neither overwrites the other. Together they
    // leave no row with just the zeros it started from.
    FillRuleBuiltFormatRows(table);
    for (const ListedFormatRow& listed : kListedFormatRows)
    {
        GraphicsFormatDesc& desc = table[listed.row];
        desc.blockBytes = listed.blockBytes;
        desc.blockWidth = listed.blockWidth;
        desc.blockHeight = listed.blockHeight;
        desc.blockDepth = listed.blockDepth;
        for (int c = 0; c < 4; ++c)
            desc.swizzle[c] = SwizzleOfLetter(listed.swizzle[c]);
        desc.fallbackFormat = static_cast<GraphicsFormat>(listed.fallback);
        desc.alphaFormat = static_cast<GraphicsFormat>(listed.alpha);
        desc.textureFormat = static_cast<TextureFormat>(listed.texture);
        desc.renderTextureFormat = static_cast<RenderTextureFormat>(listed.renderTexture);
        desc.colorComponents = listed.colorComponents;
        desc.alphaComponents = listed.alphaComponents;
        // Stores the pointer, not a copy. The names are string literals and so live as long as the
        // program.
        desc.name = listed.name;
        desc.flags = listed.flags;
    }
    return table;
}

// Every listed row once, in order, and exactly the rows the rule leaves.
constexpr bool ListedFormatRowsAreComplete()
{
    int expected = 0;
    for (const ListedFormatRow& listed : kListedFormatRows)
    {
        if (listed.row != expected)
            return false;
        // After row 0 the sequence jumps over the 52 rule-built rows to 53, then counts up by one.
        // A missing, repeated or swapped row breaks the comparison above.
        expected = expected == 0 ? 53 : expected + 1;
    }
    // Row 146 leaves 147 here. A list cut short at its end would pass the loop and is caught by
    // this comparison.
    return expected == kGraphicsFormatCount;
}
static_assert(ListedFormatRowsAreComplete(), "rows 0 and 53 to 146 are listed once each, in order");

// With constinit, an initialiser that cannot be evaluated at compile time is a build error instead
// of becoming work at start-up, when another static initialiser could read the table too early.
constinit const std::array<GraphicsFormatDesc, kGraphicsFormatCount> kGraphicsFormatDescTable = BuildGraphicsFormatTable();

// Indexed by swizzle value. The two constants map to empty text, so a swizzle of R001 prints as R
// and BGR1 as BGR.
const char* const kFormatChannelLetters[6] = {"R", "G", "B", "A", "", ""};

// The suffix of a format that is neither depth nor stencil: the first whose
// flags are all set.
const char* GraphicsFormatTypeSuffix(uint32_t flags)
{
    struct Suffix
    {
        uint32_t flags;
        const char* text;
    };
    // The order matters for sRGB: its rows carry 0x1c or similar, which also contains all of 0x18,
    // so UNorm would win if it came first.
    static const Suffix kSuffixes[] = {
        {0x4, " sRGB"}, {0x90, " UFloat"}, {0xa0, " SFloat"}, {0x18, " UNorm"}, {0x28, " SNorm"}, {0x50, " UInt"}, {0x60, " SInt"},
    };
    // Comparing with the full mask is needed because masks share bits. SNorm flags of 0x28 overlap
    // 0x18 in one bit, and a test for a nonzero result would call them UNorm.
    for (const Suffix& suffix : kSuffixes)
        if ((flags & suffix.flags) == suffix.flags)
            return suffix.text;
    return "";
}
} // namespace

static_assert(sizeof(GraphicsFormatDesc) == 56 && offsetof(GraphicsFormatDesc, fallbackFormat) == 20 &&
                  offsetof(GraphicsFormatDesc, name) == 40,
              "the description record keeps its field order and widths");

// The reference points into the constant table, so it stays valid and may be kept. A bad number is
// logged and gets row 0, which has 0 block bytes and no flags; a size computed from it is 0, and
// no division by its zero block width is reached.
const GraphicsFormatDesc& GetGraphicsFormatDesc(GraphicsFormat format)
{
    const int32_t index = static_cast<int32_t>(format);
    // The index is signed, so negative numbers have to be refused as well as those past the end.
    if (index < 0 || index >= kGraphicsFormatCount)
    {
        ErrorString(Format("Graphics format %d is not a valid format", index).c_str());
        return kGraphicsFormatDescTable[0];
    }
    return kGraphicsFormatDescTable[index];
}

bool Is16BitColorGraphicsFormat(GraphicsFormat format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    return desc.colorComponents >= 3 && desc.blockBytes == 2 && static_cast<int32_t>(format) <= 140;
}

// Floating point with components of the given width in bytes.
static bool IsFloatGraphicsFormatOfWidth(GraphicsFormat format, uint32_t bytesPerComponent)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    const uint32_t components = desc.colorComponents + desc.alphaComponents;
    // The zero test guards the division that follows it. Row 52 gives 16 / 4 = 4 bytes and row 48
    // gives 8 / 4 = 2. The division drops the remainder, so the shared-exponent row 73 gives 4 / 3
    // = 1 and matches neither width asked for below.
    return (desc.flags & kFormatFlagFloat) != 0 && components != 0 && desc.blockBytes / components == bytesPerComponent;
}

bool IsFloat32GraphicsFormat(GraphicsFormat format)
{
    return IsFloatGraphicsFormatOfWidth(format, 4);
}

bool IsHalfGraphicsFormat(GraphicsFormat format)
{
    return IsFloatGraphicsFormatOfWidth(format, 2);
}

// The smallest width and height that the size computation uses for a format. Without the mobile
// block flag it is 1, which changes nothing; with it, it is the longest block edge, so a 16 x 8
// block gives 16 for both directions.
int GetGraphicsFormatMinSize(GraphicsFormat format)
{
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    if ((desc.flags & kFormatFlagMobileBlock) == 0)
        return 1;
    int size = desc.blockWidth;
    if (desc.blockHeight > size)
        size = desc.blockHeight;
    if (desc.blockDepth > size)
        size = desc.blockDepth;
    return size;
}

// Returns the bytes of one 2D image, with three ways to count: bits per texel, whole blocks, or
// plain pixels. An empty or negative size gives 0 before the minimum size could raise it to a full
// block.
uint64_t ComputeGraphicsFormatDataSize(int width, int height, GraphicsFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    const int minSize = GetGraphicsFormatMinSize(format);
    // Widened to 64 bits before the multiplications, so that large images do not overflow int.
    const uint64_t w = static_cast<uint64_t>(width < minSize ? minSize : width);
    const uint64_t h = static_cast<uint64_t>(height < minSize ? minSize : height);
    const uint64_t blockWidth = desc.blockWidth;
    const uint64_t blockHeight = desc.blockHeight;
    const int32_t index = static_cast<int32_t>(format);
    if (index >= kFormatRGB_PVRTC_2BPP_SRGB && index <= kFormatRG_EAC_SNorm)
    {
        // PVRTC, ETC and EAC are sized by bits per texel over at least one block.
        const uint64_t bitsPerTexel = desc.blockBytes * 8u / blockWidth / blockHeight;
        // Raising each side to a block keeps small mips at one full block: a 1 x 1 ETC image
        // counts as 4 x 4 texels of 4 bits, which is 8 bytes. The added 7 rounds a partial byte
        // up.
        return (bitsPerTexel * (w > blockWidth ? w : blockWidth) * (h > blockHeight ? h : blockHeight) + 7) / 8;
    }
    // Partial blocks at the edges count as whole ones. A 5 x 5 DXT1 image needs 2 x 2 blocks of 8
    // bytes, so 32 bytes instead of the 12.5 its texel count suggests.
    if ((desc.flags & kFormatFlagCompressed) != 0)
        return desc.blockBytes * ((h + blockHeight - 1) / blockHeight) * ((w + blockWidth - 1) / blockWidth);
    // Here the block bytes act as bytes per pixel. The YUV and video rows come this way too: they
    // list 2 x 2 x 2 blocks but have no flags, so they take 2 bytes per pixel.
    return w * h * desc.blockBytes;
}

uint64_t ComputeGraphicsFormatDataSize(int width, int height, int depth, GraphicsFormat format)
{
    // Tested before the cast below, which would turn a negative depth into a huge unsigned factor.
    if (depth <= 0)
        return 0;
    // Slices are sized one by one and the block depth plays no part: an 8 x 8 x 3 DXT1 volume is 3
    // * 32 = 96 bytes.
    return ComputeGraphicsFormatDataSize(width, height, format) * static_cast<uint64_t>(depth);
}

// Joins channel letters or a fixed name, then the bits per component or the compression name, then
// the number type. Row 4 becomes "RGBA8 sRGB" and row 100 "RGBA Compressed DXT5 sRGB". A number
// outside the table is logged by the lookup and gives an empty string.
core::string GetGraphicsFormatString(GraphicsFormat format)
{
    // These formats get fixed texts because their rows do not yield a useful one. The YUV row has
    // no channel letters and 16 bits over 3 components, so the steps below would print just "5".
    switch (static_cast<int32_t>(format))
    {
        case kFormatNone: return core::string("None");
        case kFormatLuminance8_UNorm: return core::string("Luminance8 UNorm");
        case kFormatYUV:
        case kFormatVideo: return core::string("YUV");
        default: break;
    }
    const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
    core::string text;
    // A packed name already holds its bit counts, as in R5G6B5, so it replaces the letters and no
    // number is added later. Row 54 has alpha alone and becomes "Alpha8 UNorm", where its swizzle
    // would have printed R.
    if ((desc.flags & kFormatFlagPacked) != 0)
        text = desc.name;
    else if (desc.alphaComponents == 1 && desc.colorComponents == 0)
        text = "Alpha";
    else
        for (FormatSwizzle channel : desc.swizzle)
            text += kFormatChannelLetters[channel <= kFormatSwizzle1 ? channel : kFormatSwizzle0];

    if ((desc.flags & kFormatFlagCompressed) != 0)
    {
        text += " Compressed ";
        text += desc.name;
    }
    else if ((desc.flags & kFormatFlagPacked) == 0)
    {
        const uint32_t components = desc.colorComponents + desc.alphaComponents;
        // A row without components gets no number, which also avoids dividing by zero.
        if (components != 0)
            text += IntToString(static_cast<int32_t>(desc.blockBytes * 8u / components));
    }

    // Depth and stencil names spell out the type of each part, as in "D24 UNorm S8 UInt", so one
    // suffix would not fit. The test also affects rows 144 and 145, which print as "RGBA4", while
    // row 142 prints as "RGBA4 UNorm".
    if ((desc.flags & (kFormatFlagDepth | kFormatFlagStencil)) == 0)
        text += GraphicsFormatTypeSuffix(desc.flags);
    return text;
}

void WarnFormatDecompressed(GraphicsFormat format)
{
    // Prints the message and nothing more; the decompression is up to the caller. The temporary
    // string lives until the call returns, so the pointer passed to the print stays valid.
    PrintConsole("WARNING: %s format is not supported, decompressing texture\n", GetGraphicsFormatString(format).c_str());
}
