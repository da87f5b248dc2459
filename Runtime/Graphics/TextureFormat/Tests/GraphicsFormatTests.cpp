/*
 * Pins down the table of format records, with expected values written out as plain numbers so that
 * a changed row shows up as a mismatch. Some tests walk ranges of values through FormatAt and
 * compare the fields of each record; others feed single formats to the flag, size and naming
 * functions that read those records. Rows are often identified by number, so inserting or moving a
 * format shifts the expectations of several tests at once. Log and console output is captured only
 * inside the tests that check it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/TextureFormat/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Display names of every graphics format, in value order.
const char* const kGraphicsFormatNames[kGraphicsFormatCount] = {
    "None",
    "R8 sRGB", "RG8 sRGB", "RGB8 sRGB", "RGBA8 sRGB",
    "R8 UNorm", "RG8 UNorm", "RGB8 UNorm", "RGBA8 UNorm",
    "R8 SNorm", "RG8 SNorm", "RGB8 SNorm", "RGBA8 SNorm",
    "R8 UInt", "RG8 UInt", "RGB8 UInt", "RGBA8 UInt",
    "R8 SInt", "RG8 SInt", "RGB8 SInt", "RGBA8 SInt",
    "R16 UNorm", "RG16 UNorm", "RGB16 UNorm", "RGBA16 UNorm",
    "R16 SNorm", "RG16 SNorm", "RGB16 SNorm", "RGBA16 SNorm",
    "R16 UInt", "RG16 UInt", "RGB16 UInt", "RGBA16 UInt",
    "R16 SInt", "RG16 SInt", "RGB16 SInt", "RGBA16 SInt",
    "R32 UInt", "RG32 UInt", "RGB32 UInt", "RGBA32 UInt",
    "R32 SInt", "RG32 SInt", "RGB32 SInt", "RGBA32 SInt",
    "R16 SFloat", "RG16 SFloat", "RGB16 SFloat", "RGBA16 SFloat",
    "R32 SFloat", "RG32 SFloat", "RGB32 SFloat", "RGBA32 SFloat",
    "Luminance8 UNorm", "Alpha8 UNorm", "Alpha16 UNorm",
    "BGR8 sRGB", "BGRA8 sRGB", "BGR8 UNorm", "BGRA8 UNorm", "BGR8 SNorm", "BGRA8 SNorm",
    "BGR8 UInt", "BGRA8 UInt", "BGR8 SInt", "BGRA8 SInt",
    "RGBA4 UNorm", "BGRA4 UNorm", "R5G6B5 UNorm", "B5G6B5 UNorm", "RGB5A1 UNorm", "BGR5A1 UNorm", "A1RGB5 UNorm",
    "RGB9E5 UFloat", "RG11B10 UFloat",
    "RGB10A2 UNorm", "RGB10A2 UInt", "RGB10A2 SInt", "BGR10A2 UNorm", "BGR10A2 UInt", "BGR10A2 SInt",
    "BGR10A2XR sRGB", "BGR10A2XR UNorm", "BGR10XR sRGB", "BGR10XR UNorm", "BGRA10XR sRGB", "BGRA10XR UNorm",
    "ARGB8 sRGB", "ARGB8 UNorm", "ARGB32 SFloat",
    "D16 UNorm", "D24 UNorm", "D24 UNorm S8 UInt", "D32 SFloat", "D32 SFloat S8 UInt", "S8 UInt",
    "RGB Compressed DXT1 sRGB", "RGB Compressed DXT1 UNorm",
    "RGBA Compressed DXT3 sRGB", "RGBA Compressed DXT3 UNorm",
    "RGBA Compressed DXT5 sRGB", "RGBA Compressed DXT5 UNorm",
    "R Compressed BC4 UNorm", "R Compressed BC4 SNorm",
    "RG Compressed BC5 UNorm", "RG Compressed BC5 SNorm",
    "RGB Compressed BC6H UFloat", "RGB Compressed BC6H SFloat",
    "RGBA Compressed BC7 sRGB", "RGBA Compressed BC7 UNorm",
    "RGB Compressed PVRTC 2BPP sRGB", "RGB Compressed PVRTC 2BPP UNorm",
    "RGB Compressed PVRTC 4BPP sRGB", "RGB Compressed PVRTC 4BPP UNorm",
    "RGBA Compressed PVRTC 2BPP sRGB", "RGBA Compressed PVRTC 2BPP UNorm",
    "RGBA Compressed PVRTC 4BPP sRGB", "RGBA Compressed PVRTC 4BPP UNorm",
    "RGB Compressed ETC UNorm",
    "RGB Compressed ETC2 sRGB", "RGB Compressed ETC2 UNorm",
    "RGBA Compressed ETC2 punchthrough sRGB", "RGBA Compressed ETC2 punchthrough UNorm",
    "RGBA Compressed ETC2 sRGB", "RGBA Compressed ETC2 UNorm",
    "R Compressed EAC UNorm", "R Compressed EAC SNorm",
    "RG Compressed EAC UNorm", "RG Compressed EAC SNorm",
    "RGBA Compressed ASTC4X4 sRGB", "RGBA Compressed ASTC4X4 UNorm",
    "RGBA Compressed ASTC5X5 sRGB", "RGBA Compressed ASTC5X5 UNorm",
    "RGBA Compressed ASTC6X6 sRGB", "RGBA Compressed ASTC6X6 UNorm",
    "RGBA Compressed ASTC8X8 sRGB", "RGBA Compressed ASTC8X8 UNorm",
    "RGBA Compressed ASTC10X10 sRGB", "RGBA Compressed ASTC10X10 UNorm",
    "RGBA Compressed ASTC12X12 sRGB", "RGBA Compressed ASTC12X12 UNorm",
    "YUV",
    "RGBA4 UNorm", "RGBA4 UNorm", "RGBA4", "RGBA4",
    "YUV",
};

// Lets a test reach a row by number, including rows it has no constant for and values outside the
// table.
GraphicsFormat FormatAt(int value)
{
    return static_cast<GraphicsFormat>(value);
}
} // namespace

TEST(GraphicsFormat, EveryRowDisplaysItsListedName)
{
    // The name list is sized by kGraphicsFormatCount, so leaving out an entry shifts the later
    // names and ends the list with a null pointer, which EXPECT_STREQ reports as a mismatch.
    for (int value = 0; value < kGraphicsFormatCount; ++value)
        EXPECT_STREQ(kGraphicsFormatNames[value], GetGraphicsFormatString(FormatAt(value)).c_str()) << "format " << value;
}

TEST(GraphicsFormat, NamesOfTheEdgeCases)
{
    EXPECT_STREQ("RGBA16 SFloat", GetGraphicsFormatString(kFormatRGBA16_SFloat).c_str());
    EXPECT_STREQ("D24 UNorm S8 UInt", GetGraphicsFormatString(kFormatD24_UNorm_S8_UInt).c_str());
    // The constant says RGBA while the display name says RGB, so one cannot be derived from the
    // other.
    EXPECT_STREQ("RGB Compressed DXT1 sRGB", GetGraphicsFormatString(kFormatRGBA_DXT1_SRGB).c_str());
}

// Rows 1 to 52 are 13 groups of four, holding one to four channels of the same component type.
// Everything expected of a row follows from its group and its channel count. For example, firstRow
// 21 with 3 channels is row 23, RGB16 UNorm: 2 x 3 = 6 bytes, with row 24 as both its fallback and
// its alpha format.
TEST(GraphicsFormat, RuleBuiltRowsFollowTheirComponentGroup)
{
    struct Group
    {
        int firstRow;
        int bytesPerComponent;
        uint32_t flags;
        // Shared by the one, two and three channel rows; 0 means that they have no fallback.
        int fallbackOfFirstThree;
    };
    // The flags combine GraphicsFormatFlags bits: 0x1c is sRGB, normalized and unsigned, 0x50 is
    // unsigned integer, and 0xa0 is signed float.
    const Group groups[] = {
        {1, 1, 0x1c, 4},    {5, 1, 0x18, 8},    {9, 1, 0x28, 12},   {13, 1, 0x50, 16}, {17, 1, 0x60, 20},
        {21, 2, 0x18, 24},  {25, 2, 0x28, 28},  {29, 2, 0x50, 32},  {33, 2, 0x60, 36}, {37, 4, 0x50, 0},
        {41, 4, 0x60, 0},   {45, 2, 0xa0, 48},  {49, 4, 0xa0, 52},
    };
    for (const Group& group : groups)
    {
        for (int channels = 1; channels <= 4; ++channels)
        {
            const int row = group.firstRow + channels - 1;
            const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(FormatAt(row));
            EXPECT_EQ(group.bytesPerComponent * channels, desc.blockBytes) << row;
            EXPECT_EQ(1, desc.blockWidth) << row;
            EXPECT_EQ(1, desc.blockHeight) << row;
            EXPECT_EQ(1, desc.blockDepth) << row;
            // The tagged flag is masked out because it sits on single rows (4, 8, 48 and 52 in
            // this range) and not on whole groups; it has its own test below.
            EXPECT_EQ(group.flags, desc.flags & ~uint32_t{kFormatFlagTagged}) << row;
            // The last row of a group is its four-channel one, and names itself here.
            EXPECT_EQ(group.firstRow + 3, desc.alphaFormat) << row;
            // Four-channel rows end the chain, except that RGBA16 SFloat (48) still widens to
            // RGBA32 SFloat (52).
            const int expectedFallback = channels < 4 ? group.fallbackOfFirstThree : (row == 48 ? 52 : 0);
            EXPECT_EQ(expectedFallback, desc.fallbackFormat) << row;
            // The fourth channel counts as alpha and not as colour, so four channels give 3 + 1.
            EXPECT_EQ(channels < 4 ? channels : 3, desc.colorComponents) << row;
            EXPECT_EQ(channels == 4 ? 1 : 0, desc.alphaComponents) << row;
            // A missing colour channel reads as 0, and a missing alpha, checked next, reads as 1.
            EXPECT_EQ(channels >= 2 ? kFormatSwizzleG : kFormatSwizzle0, desc.swizzle[1]) << row;
            EXPECT_EQ(channels == 4 ? kFormatSwizzleA : kFormatSwizzle1, desc.swizzle[3]) << row;
            EXPECT_STREQ("", desc.name) << row;
        }
    }
}

TEST(GraphicsFormat, TaggedFlagOnItsRowsOnly)
{
    // By the name list these are RGBA8 sRGB and UNorm, RGBA16 and RGBA32 SFloat, BGRA8 sRGB, and
    // the seven packed 16-bit colour formats 66 to 72.
    const std::vector<int> tagged = {4, 8, 48, 52, 57, 66, 67, 68, 69, 70, 71, 72};
    for (int value = 0; value < kGraphicsFormatCount; ++value)
    {
        const bool expected = std::find(tagged.begin(), tagged.end(), value) != tagged.end();
        // Checks both directions: a listed row without the flag fails, and so does an unlisted row
        // that has it.
        EXPECT_EQ(expected, HasGraphicsFormatFlags(FormatAt(value), kFormatFlagTagged)) << value;
    }
}

// The two columns mark absence differently: texture format 0 means none, while render texture
// format 0 is a real format and 29 means none. Row 4 therefore has both equivalents, and row 22
// has only a render texture format.
TEST(GraphicsFormat, EquivalentsOfTheRuleBuiltRows)
{
    struct Case
    {
        GraphicsFormat format;
        int textureFormat;
        int renderTextureFormat;
    };
    // Rows 4 and 8 share the same equivalents, so the sRGB choice is lost on the way to a texture
    // format.
    const Case cases[] = {
        {FormatAt(1), 63, 16}, {FormatAt(2), 62, 25}, {FormatAt(3), 3, 29},  {FormatAt(4), 4, 0},   {FormatAt(8), 4, 0},
        {FormatAt(21), 9, 28}, {FormatAt(22), 0, 23}, {FormatAt(24), 0, 10}, {FormatAt(32), 0, 24}, {FormatAt(44), 0, 17},
        {FormatAt(48), 17, 2}, {FormatAt(51), 23, 29}, {FormatAt(52), 20, 11},
        // Rows without equivalents.
        {FormatAt(9), 0, 29},  {FormatAt(23), 0, 29}, {FormatAt(40), 0, 29},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.textureFormat, GetTextureFormatOfGraphicsFormat(c.format)) << c.format;
        EXPECT_EQ(c.renderTextureFormat, GetRenderTextureFormatOfGraphicsFormat(c.format)) << c.format;
    }
}

TEST(GraphicsFormat, RenderTextureStandInsCopyTheRGBA4Row)
{
    const GraphicsFormatDesc& rgba4 = GetGraphicsFormatDesc(kFormatRGBA4_UNorm);
    // Indexed by distance from format 142; with the depth flag below, this is where the four rows
    // differ from one another.
    const int renderTextureFormats[4] = {7, 9, 1, 3};
    for (int i = 0; i < 4; ++i)
    {
        const GraphicsFormat format = FormatAt(142 + i);
        const GraphicsFormatDesc& desc = GetGraphicsFormatDesc(format);
        EXPECT_EQ(rgba4.blockBytes, desc.blockBytes) << format;
        // The swizzle is an array of 32-bit enums without padding, so comparing bytes compares
        // values.
        EXPECT_EQ(0, std::memcmp(rgba4.swizzle, desc.swizzle, sizeof(desc.swizzle))) << format;
        EXPECT_EQ(rgba4.colorComponents, desc.colorComponents) << format;
        EXPECT_EQ(rgba4.alphaComponents, desc.alphaComponents) << format;
        // The record's name is shared by all four, although 144 and 145 are displayed without the
        // "UNorm" that 142 and 143 show.
        EXPECT_STREQ(rgba4.name, desc.name) << format;
        EXPECT_EQ(rgba4.textureFormat, desc.textureFormat) << format;
        EXPECT_EQ(kFormatRGBA4_UNorm, desc.fallbackFormat) << format;
        EXPECT_EQ(renderTextureFormats[i], desc.renderTextureFormat) << format;
        // Only 144 and 145 carry the depth flag, even though they copy the colour layout.
        EXPECT_EQ(i >= 2, IsDepthGraphicsFormat(format)) << format;
        // The copied fields alone would pass, with 3 colour components in 2 bytes; it is the limit
        // to the first 141 formats that rules these rows out.
        EXPECT_FALSE(Is16BitColorGraphicsFormat(format)) << format;
    }
}

TEST(GraphicsFormat, FlagTestsAndFloatWidths)
{
    EXPECT_TRUE(IsSRGBGraphicsFormat(kFormatRGBA8_SRGB));
    EXPECT_FALSE(IsSRGBGraphicsFormat(kFormatRGBA8_UNorm));
    EXPECT_TRUE(IsCompressedGraphicsFormat(kFormatRGBA_BC7_UNorm));
    EXPECT_TRUE(IsDepthGraphicsFormat(kFormatD32_SFloat));
    EXPECT_TRUE(IsStencilGraphicsFormat(kFormatS8_UInt));
    // The stencil-only format does not count as depth, so code that wants either must test both
    // flags.
    EXPECT_FALSE(IsDepthGraphicsFormat(kFormatS8_UInt));
    EXPECT_TRUE(IsIntegerGraphicsFormat(kFormatRGB10A2_UInt));
    EXPECT_TRUE(IsMobileBlockGraphicsFormat(kFormatR_EAC_UNorm));
    // ASTC is block-compressed too but lacks the mobile block flag, so its images are not raised
    // to a minimum size.
    EXPECT_FALSE(IsMobileBlockGraphicsFormat(kFormatRGBA_ASTC4X4_UNorm));

    EXPECT_TRUE(IsFloat32GraphicsFormat(kFormatRGBA32_SFloat));
    EXPECT_TRUE(IsFloat32GraphicsFormat(kFormatARGB32_SFloat));
    EXPECT_FALSE(IsFloat32GraphicsFormat(kFormatRGBA16_SFloat));
    EXPECT_TRUE(IsHalfGraphicsFormat(kFormatR16_SFloat));
    EXPECT_FALSE(IsHalfGraphicsFormat(kFormatR16_UNorm)); // 16-bit but not floating point
    EXPECT_TRUE(IsFloat32GraphicsFormat(kFormatD32_SFloat)); // the test reads the flag and the widths only
    EXPECT_FALSE(IsHalfGraphicsFormat(kFormatNone));

    EXPECT_TRUE(Is16BitColorGraphicsFormat(kFormatR5G6B5_UNorm));
    EXPECT_TRUE(Is16BitColorGraphicsFormat(kFormatRGBA4_UNorm));
    EXPECT_FALSE(Is16BitColorGraphicsFormat(kFormatRG8_UNorm)); // two components
    // Two bytes wide, but depth counts as a single colour component, short of the three required.
    EXPECT_FALSE(Is16BitColorGraphicsFormat(kFormatD16_UNorm));
}

TEST(GraphicsFormat, MinimumSizes)
{
    // The block is 16 x 8, and the larger side is the answer.
    EXPECT_EQ(16, GetGraphicsFormatMinSize(kFormatRGB_PVRTC_2BPP_UNorm));
    EXPECT_EQ(8, GetGraphicsFormatMinSize(kFormatRGBA_PVRTC_4BPP_SRGB));
    EXPECT_EQ(4, GetGraphicsFormatMinSize(kFormatRGB_ETC_UNorm));
    EXPECT_EQ(1, GetGraphicsFormatMinSize(kFormatRGBA_DXT1_UNorm)); // not a mobile block format
    EXPECT_EQ(1, GetGraphicsFormatMinSize(kFormatRGBA8_UNorm));
}

// Two roundings are at work. Every block format is counted in whole blocks, so 5 x 5 in DXT5 needs
// 2 x 2 blocks of 16 bytes, or 64. The mobile block formats first raise each side to the minimum
// size: 32 x 8 in 2-bit PVRTC becomes 32 x 16, and 512 texels x 2 bits are 128 bytes.
TEST(GraphicsFormat, DataSizes)
{
    struct Case
    {
        int width, height;
        GraphicsFormat format;
        uint64_t bytes;
    };
    const Case cases[] = {
        {4, 4, kFormatRGB_PVRTC_4BPP_UNorm, 32},  // raised to one 8x8 block
        {1, 1, kFormatRGBA_DXT1_UNorm, 8},        // one 4x4 block
        {0, 16, kFormatRGBA8_UNorm, 0},
        {16, 0, kFormatRGBA8_UNorm, 0},
        {-4, 4, kFormatRGBA8_UNorm, 0},
        {3, 5, kFormatRGB8_UNorm, 45},
        {5, 5, kFormatRGBA_DXT5_UNorm, 64},       // 2x2 blocks
        {6, 6, kFormatRGBA_ASTC5X5_UNorm, 64},
        {1, 1, kFormatRGB_PVRTC_2BPP_UNorm, 64},  // 16x16 at 2 bits
        {32, 8, kFormatRGB_PVRTC_2BPP_UNorm, 128}, // 32x16 at 2 bits
        {2, 2, kFormatR_EAC_UNorm, 8},
        {8, 4, kFormatRG_EAC_UNorm, 32},
        {4, 4, kFormatNone, 0},
        {2, 2, kFormatYUV, 8},
        // 2^32 bytes: wraps to 0 in 32 bits.
        {16384, 16384, kFormatRGBA32_SFloat, 4294967296ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, ComputeGraphicsFormatDataSize(c.width, c.height, c.format))
            << c.width << "x" << c.height << " format " << c.format;

    // The depth is multiplied in 64 bits as well: 8 slices of 2^32 bytes come to 2^35.
    EXPECT_EQ(8 * 4294967296ull, ComputeGraphicsFormatDataSize(16384, 16384, 8, kFormatRGBA32_SFloat));
    EXPECT_EQ(96u, ComputeGraphicsFormatDataSize(4, 2, 3, kFormatRGBA8_UNorm));
    EXPECT_EQ(0u, ComputeGraphicsFormatDataSize(4, 2, 0, kFormatRGBA8_UNorm));
    // A negative depth gives 0 rather than wrapping round to a huge unsigned size.
    EXPECT_EQ(0u, ComputeGraphicsFormatDataSize(4, 2, -1, kFormatRGBA8_UNorm));
}

// The texture code's names for the minimum, level and texture sizes.
TEST(GraphicsFormat, MipAndTextureSizeNames)
{
    // Formats 110 to 128 by bits per texel over at least one block; a 1 x 1
    // level of a square-block mobile format is one block.
    EXPECT_EQ(32u, ComputeGraphicsFormatMipSize(1, 1, kFormatRGBA_PVRTC_4BPP_UNorm));
    // One 4 x 4 block at 4 bits per texel is 8 bytes; the ETC2 format with alpha below uses 8
    // bits, hence 16.
    EXPECT_EQ(8u, ComputeGraphicsFormatMipSize(1, 1, kFormatRGB_ETC_UNorm));
    EXPECT_EQ(16u, ComputeGraphicsFormatMipSize(1, 1, kFormatRGBA_ETC2_UNorm));
    // Blocks wider than tall: the level is raised to the larger block side in
    // both directions, two blocks of 16 x 8.
    EXPECT_EQ(16, GetGraphicsFormatMinimumSize(kFormatRGB_PVRTC_2BPP_UNorm));
    EXPECT_EQ(64u, ComputeGraphicsFormatMipSize(1, 1, kFormatRGB_PVRTC_2BPP_UNorm));
    // Other block formats by whole blocks, uncompressed ones by pixels.
    EXPECT_EQ(16u, ComputeGraphicsFormatMipSize(5, 3, kFormatRGBA_DXT1_UNorm));
    // No rounding for an uncompressed format: 5 x 3 x 4 bytes. Three slices of it make the 180
    // below.
    EXPECT_EQ(60u, ComputeGraphicsFormatMipSize(5, 3, kFormatRGBA8_UNorm));
    EXPECT_EQ(0u, ComputeGraphicsFormatMipSize(0, 3, kFormatRGBA8_UNorm));
    EXPECT_EQ(180u, ComputeGraphicsFormatTextureSize(5, 3, 3, kFormatRGBA8_UNorm));
    EXPECT_EQ(1, GetGraphicsFormatMinimumSize(kFormatRGBA8_UNorm));
}

TEST(GraphicsFormat, ValuesOutsideTheTableReadAsNone)
{
    LogCapture log;
    // One below the range, the first value past its end, and one far beyond it.
    const GraphicsFormat outside[] = {FormatAt(-1), FormatAt(kGraphicsFormatCount), FormatAt(100000)};
    for (GraphicsFormat format : outside)
    {
        // Compares addresses, so the answer must be the kFormatNone record itself and not a copy
        // with equal fields.
        EXPECT_EQ(&GetGraphicsFormatDesc(kFormatNone), &GetGraphicsFormatDesc(format));
        EXPECT_EQ(0u, ComputeGraphicsFormatDataSize(64, 64, format));
        EXPECT_FALSE(IsCompressedGraphicsFormat(format));
    }
    EXPECT_TRUE(log.Contains("Graphics format -1 is not a valid format"));
    // 147 equals kGraphicsFormatCount, which guards against an off-by-one in the upper bound.
    EXPECT_TRUE(log.Contains("Graphics format 147 is not a valid format"));
}

TEST(GraphicsFormat, DecompressionWarningNamesTheFormat)
{
    struct Console
    {
        // A static member of a local struct has no captured state, so it converts to the plain
        // function pointer the hook takes; the string to fill arrives through userData.
        static bool Hook(void* userData, const char* format, va_list args)
        {
            char buffer[256];
            // Output is cut to 255 characters plus the terminator; the expected message is far
            // shorter.
            vsnprintf(buffer, sizeof(buffer), format, args);
            // Appends rather than assigns, so a message printed in several pieces is still
            // collected whole.
            static_cast<std::string*>(userData)->append(buffer);
            return true;
        }
    };
    std::string printed;
    SetConsoleHook(&Console::Hook, &printed);
    WarnFormatDecompressed(kFormatRGB_ETC2_UNorm);
    // Unhooks while printed is still alive; later console output would otherwise be written into a
    // destroyed string.
    SetConsoleHook(nullptr, nullptr);
    // The line break belongs to the message, and an exact comparison also shows that nothing else
    // was printed.
    EXPECT_EQ("WARNING: RGB Compressed ETC2 UNorm format is not supported, decompressing texture\n", printed);
}
