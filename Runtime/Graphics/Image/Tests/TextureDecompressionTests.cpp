/*
 * Exercises the software decoding of block-compressed textures: the warning printed per format,
 * the set of formats it covers, ETC, EAC and ASTC decoding, and its installation as an image
 * conversion service. Most tests take a few blocks whose colours can be worked out on paper,
 * decode them with DecodeCompressedImage, and check both the pixels and the filler bytes around
 * them. Filler that changes shows a write outside the permitted area. Printed text is caught by a
 * console object that holds the console hook while it lives.
 */
#include <gtest/gtest.h>

#include <astcenc.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/TextureBlockDecoders.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
// Collects console output in printed. The hook is given the object's address, so the object must
// stay in place while it is installed. Only one should be alive at a time, because the destructor
// clears the hook rather than putting back an earlier one.
struct DecompressionConsole
{
    std::string printed;
    DecompressionConsole() { SetConsoleHook(&Hook, this); }
    ~DecompressionConsole() { SetConsoleHook(nullptr, nullptr); }
    static bool Hook(void* userData, const char* format, va_list args)
    {
        // vsnprintf cuts the text at 255 characters, so a longer message would be appended cut
        // short; the messages expected here are well below that.
        char buffer[256];
        vsnprintf(buffer, sizeof(buffer), format, args);
        static_cast<DecompressionConsole*>(userData)->printed.append(buffer);
        return true;
    }
};

std::string WarningOf(const char* family)
{
    return std::string("WARNING: ") + family + " texture format is not supported, decompressing texture\n";
}

TEST(TextureDecompression, WarningTextByFormatFamily)
{
    struct Case
    {
        int format;
        std::string text;
    };
    const Case cases[] = {
        {10, WarningOf("DXT")},       {12, WarningOf("DXT")},      {30, WarningOf("PVRTC")},    {33, WarningOf("PVRTC")},
        {34, WarningOf("ETC")},       {64, WarningOf("ETC")},      {41, WarningOf("EAC")},      {44, WarningOf("EAC")},
        {45, WarningOf("ETC2")},      {47, WarningOf("ETC2")},     {65, WarningOf("ETC2")},     {48, WarningOf("ASTC")},
        {59, WarningOf("ASTC")},      {24, WarningOf("BC6H/BC7")}, {25, WarningOf("BC6H/BC7")}, {26, WarningOf("BC4/BC5")},
        {27, WarningOf("BC4/BC5")},   {28, WarningOf("Crunch")},   {29, WarningOf("Crunch")},
        {5, "WARNING: Compressed texture format (5) is not supported, decompressing texture\n"},
    };
    for (const Case& c : cases)
    {
        // A console per case starts with an empty string, so the comparison also shows that the
        // warning is printed exactly once.
        DecompressionConsole console;
        PrintDecompressionWarning(static_cast<TextureFormat>(c.format));
        EXPECT_EQ(c.text, console.printed) << c.format;
    }
}

TEST(TextureDecompression, CompressedSetOfTheCapabilityTest)
{
    for (int format = 0; format < 70; ++format)
    {
        // The gaps matter as much as the ranges: 0 to 9, 13 to 23, 35 to 40, 60 to 63 and 66 to 69
        // must give false.
        const bool expected = (format >= 10 && format <= 12) || (format >= 24 && format <= 34) || (format >= 41 && format <= 59) ||
                              format == 64 || format == 65;
        EXPECT_EQ(expected, IsSoftwareDecompressionFormat(static_cast<TextureFormat>(format))) << format;
    }
}

TEST(TextureDecompression, FormatsWithoutADecoderWriteNothing)
{
    std::vector<uint8_t> source(64, 0x5A);
    // All but 4 and 60 belong to the compressed set tested above, yet have no decoder. Being in
    // that set is therefore no promise that a decode succeeds, and callers have to look at the
    // result.
    for (int format : {10, 11, 12, 24, 25, 26, 27, 28, 29, 42, 44, 64, 65, 4, 60})
    {
        std::vector<uint8_t> destination(4 * 4 * 4, 0x11);
        EXPECT_FALSE(DecodeCompressedImage(static_cast<TextureFormat>(format), kTexFormatRGBA32, 4, 4, source.data(), 4, 4, destination.data()))
            << format;
        EXPECT_EQ(std::vector<uint8_t>(4 * 4 * 4, 0x11), destination) << format;
    }
    // ETC with a layout it has no decode for: nothing written, true.
    std::vector<uint8_t> half(4 * 4 * 8, 0x11);
    // True here means only that the format has a decoder, so it is no proof that pixels were
    // written.
    EXPECT_TRUE(DecodeCompressedImage(kTexFormatETC_RGB4, kTexFormatRGBAHalf, 4, 4, source.data(), 4, 4, half.data()));
    EXPECT_EQ(std::vector<uint8_t>(4 * 4 * 8, 0x11), half);
    // The mip level plays no part.
    std::vector<uint8_t> level(4 * 4 * 4, 0x11);
    EXPECT_FALSE(DecodeCompressedImageLevel(kTexFormatEAC_R_Signed, kTexFormatRGBA32, 4, 4, 3, source.data(), 4, 4, level.data()));
}

TEST(TextureDecompression, LayoutsTooNarrowForTheDecoderAreRefused)
{
    // EAC into RGBA, PVRTC and ASTC always write 4 bytes a pixel: into a
    // 2-byte layout they would run past the caller's buffer.
    std::vector<uint8_t> source(64, 0);
    for (int format : {41, 43, 32, 48})
    {
        // Holds 8 x 8 pixels at 2 bytes, which is 128, and 16 bytes of filler. A decoder writing 4
        // bytes a pixel would need 256, so the refusal has to come before the first write.
        std::vector<uint8_t> destination(8 * 8 * 2 + 16, 0x11);
        EXPECT_FALSE(DecodeCompressedImage(static_cast<TextureFormat>(format), kTexFormatRGB565, 8, 8, source.data(), 8, 8, destination.data()))
            << format;
        EXPECT_EQ(std::vector<uint8_t>(8 * 8 * 2 + 16, 0x11), destination) << format;
    }
    // PVRTC sizes must be powers of two.
    std::vector<uint8_t> rgba(12 * 8 * 4, 0x11);
    // Only the width breaks the rule: 8 is a power of two, 12 is not.
    EXPECT_FALSE(DecodeCompressedImage(kTexFormatPVRTC_RGB4, kTexFormatRGBA32, 12, 8, source.data(), 12, 8, rgba.data()));
}

TEST(TextureDecompression, EACRToR8WritesOneBytePerPixel)
{
    // Two blocks across of a 6 x 3 level, bases 40 and 90, multiplier 0.
    uint8_t source[16] = {40, 0, 0, 0, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0, 0};
    // There are 18 pixel bytes and 8 of filler. The two blocks cover 8 x 4 pixels, so columns 6
    // and 7 and row 3 must be dropped.
    std::vector<uint8_t> destination(6 * 3 + 8, 0xEE);
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatEAC_R, kTexFormatR8, 6, 3, source, 6, 3, destination.data()));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(x < 4 ? 40 : 90, destination[y * 6 + x]) << x << "," << y;
    for (size_t i = 18; i < destination.size(); ++i)
        EXPECT_EQ(0xEE, destination[i]);
}

// An individual-mode ETC block, base colours 8/8/8 (136) and codeword 0,
// whose pixel (x, y) has index (x + 2y) & 3.
uint64_t NumberedETCBlock()
{
    // Each colour takes two 4-bit bases, one per half block, and 8 widens to 0x88 = 136. The
    // control bits left at zero choose individual mode and codeword 0 for both halves, so the
    // pixels differ only by their index.
    uint64_t block = (uint64_t{8} << 60) | (uint64_t{8} << 56) | (uint64_t{8} << 52) | (uint64_t{8} << 48) | (uint64_t{8} << 44) |
                     (uint64_t{8} << 40);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = (x + 2 * y) & 3;
            // ETC numbers pixels down the columns, so pixel (x, y) is number 4x + y, and the high
            // index bits sit 16 places above the low ones. Pixel (1, 0) has index 1 and sets bit
            // 4; pixel (0, 1) has index 2 and sets bit 17.
            block |= static_cast<uint64_t>(index >> 1) << (16 + 4 * x + y);
            block |= static_cast<uint64_t>(index & 1) << (4 * x + y);
        }
    return block;
}

int NumberedETCValue(int x, int y)
{
    // The modifiers of codeword 0 in index order. Pixel (0, 0) has index 0 and gives 136 + 2 =
    // 138; pixel (1, 1) has index 3 and gives 136 - 8 = 128.
    const int modifiers[4] = {2, 8, -2, -8};
    return 136 + modifiers[(x + 2 * y) & 3];
}

TEST(TextureDecompression, SmallETCLevelsWriteOnlyTheirPixels)
{
    uint8_t block[8];
    const uint64_t bits = NumberedETCBlock();
    // ETC blocks are stored with the most significant byte first, so block[0] takes bits 56 to 63,
    // the two red bases, 0x88.
    for (int i = 0; i < 8; ++i)
        block[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    for (int size : {1, 2})
    {
        // A full decoded block is 64 bytes, but these levels hold only 4 or 16. A decoder that
        // wrote the block unclipped would run into the 32 bytes of filler.
        std::vector<uint8_t> destination(static_cast<size_t>(size * size * 4) + 32, 0xEE);
        ASSERT_TRUE(DecodeCompressedImage(kTexFormatETC_RGB4, kTexFormatRGBA32, size, size, block, size, size, destination.data()));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const uint8_t* p = destination.data() + (y * size + x) * 4;
                EXPECT_EQ(NumberedETCValue(x, y), p[0]) << size << " " << x << "," << y;
                EXPECT_EQ(255, p[3]);
            }
        for (size_t i = static_cast<size_t>(size * size * 4); i < destination.size(); ++i)
            ASSERT_EQ(0xEE, destination[i]) << size;
    }
}

TEST(TextureDecompression, EdgeBlocksAreClippedToTheDestination)
{
    // 30 x 18: 8 x 5 blocks of the numbered block.
    const int blocks = 8 * 5;
    std::vector<uint8_t> source(blocks * 8);
    const uint64_t bits = NumberedETCBlock();
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < 8; ++i)
            source[b * 8 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    struct Case
    {
        int width;
        int height;
    };
    // The source size stays 30 x 18 in both cases. The second destination is made of whole blocks,
    // and there columns 30 and 31 and rows 18 and 19 must be filled too.
    for (Case c : {Case{30, 18}, Case{32, 20}})
    {
        const size_t guard = 64;
        const size_t bytes = static_cast<size_t>(c.width * c.height * 4);
        // Filler on both sides catches writes before the first row as well as after the last.
        std::vector<uint8_t> buffer(guard + bytes + guard, 0xEE);
        uint8_t* destination = buffer.data() + guard;
        ASSERT_TRUE(DecodeCompressedImage(kTexFormatETC2_RGB, kTexFormatRGBA32, 30, 18, source.data(), c.width, c.height, destination));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const uint8_t* p = destination + (y * c.width + x) * 4;
                ASSERT_EQ(NumberedETCValue(x % 4, y % 4), p[0]) << c.width << " " << x << "," << y;
                ASSERT_EQ(255, p[3]);
            }
        for (size_t i = 0; i < guard; ++i)
        {
            ASSERT_EQ(0xEE, buffer[i]);
            ASSERT_EQ(0xEE, buffer[guard + bytes + i]);
        }
    }
}

TEST(TextureDecompression, ETC2RGBAFillsAlphaThenColour)
{
    // EAC alpha 200 (multiplier 0), then the all-zero colour block (2, 2, 2).
    uint8_t source[16] = {200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t rgba[4 * 4 * 4];
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatETC2_RGBA8, kTexFormatRGBA32, 4, 4, source, 4, 4, rgba));
    for (int i = 0; i < 16; ++i)
    {
        // Base 0 plus the modifier 2 of index 0 gives 2. Alpha must keep its 200: the colour
        // decode may not set it to 255, as it does for the formats without alpha above.
        EXPECT_EQ(2, rgba[4 * i]);
        EXPECT_EQ(2, rgba[4 * i + 2]);
        EXPECT_EQ(200, rgba[4 * i + 3]);
    }
    uint16_t words[16];
    ASSERT_TRUE(DecodeCompressedImage(kTexFormatETC2_RGBA8, kTexFormatRGBA4444, 4, 4, source, 4, 4, reinterpret_cast<uint8_t*>(words)));
    for (uint16_t word : words)
        EXPECT_EQ(200 >> 4, word); // colour nibbles 2 >> 4 = 0, alpha in the low nibble
}

// ASTC ----------------------------------------------------------------------

std::vector<uint8_t> EncodeASTC4x4(const std::vector<uint8_t>& pixels, int width, int height)
{
    // Failures here use EXPECT because the ASSERT forms return without a value, which a function
    // returning a vector does not allow.
    astcenc_config config;
    EXPECT_EQ(ASTCENC_SUCCESS, astcenc_config_init(ASTCENC_PRF_LDR, 4, 4, 1, ASTCENC_PRE_MEDIUM, 0, &config));
    astcenc_context* context = nullptr;
    EXPECT_EQ(ASTCENC_SUCCESS, astcenc_context_alloc(&config, 1, &context));
    // The codec's image type holds plain void pointers, one per depth slice, so the const has to
    // be cast away; compression reads the pixels and does not write them.
    void* slices[1] = {const_cast<uint8_t*>(pixels.data())};
    astcenc_image image{static_cast<unsigned int>(width), static_cast<unsigned int>(height), 1, ASTCENC_TYPE_U8, slices};
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // Block counts round up: 14 x 10 pixels give 4 x 3 blocks of 16 bytes, 192 in all.
    std::vector<uint8_t> blocks(static_cast<size_t>((width + 3) / 4 * ((height + 3) / 4) * 16));
    EXPECT_EQ(ASTCENC_SUCCESS, astcenc_compress_image(context, &image, &identity, blocks.data(), blocks.size(), 0));
    astcenc_context_free(context);
    return blocks;
}

TEST(TextureDecompression, ASTCRoundTripStaysWithinTheCodecsTolerance)
{
    const int width = 14;
    const int height = 10;
    std::vector<uint8_t> original(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The gradients stay inside a byte, so there is no wrapped edge to compress: red
            // reaches 13 x 16 = 208, green 9 x 20 = 180, and blue runs from 74 to 180. Alpha 255
            // lets one original serve both the RGB and the RGBA format.
            uint8_t* p = original.data() + (y * width + x) * 4;
            p[0] = static_cast<uint8_t>(x * 16);
            p[1] = static_cast<uint8_t>(y * 20);
            p[2] = static_cast<uint8_t>(128 + x * 4 - y * 6);
            p[3] = 255;
        }
    const std::vector<uint8_t> blocks = EncodeASTC4x4(original, width, height);
    for (TextureFormat format : {kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_4x4})
    {
        // A destination rounded up to whole blocks, guarded after the rows.
        const int dstWidth = 16;
        const int dstHeight = 12;
        std::vector<uint8_t> destination(static_cast<size_t>(dstWidth * dstHeight * 4), 0xEE);
        // The source size, 14 x 10, limits the writes here. The ETC decode above instead fills up
        // to the destination size.
        ASSERT_TRUE(DecodeCompressedImage(format, kTexFormatRGBA32, width, height, blocks.data(), dstWidth, dstHeight, destination.data()));
        int worst = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(destination[(y * dstWidth + x) * 4 + c] - original[(y * width + x) * 4 + c]));
        // ASTC loses detail, so the largest error over all channels is bounded instead of asking
        // for equal bytes.
        EXPECT_LE(worst, 12) << format;
        // The row tails beyond the source width and the rows below stay.
        for (int y = 0; y < dstHeight; ++y)
            for (int x = 0; x < dstWidth; ++x)
                if (x >= width || y >= height)
                {
                    ASSERT_EQ(0xEE, destination[(y * dstWidth + x) * 4]) << x << "," << y;
                }
    }
}

TEST(TextureDecompression, DamagedASTCBlocksDecodeWithoutEndingTheProcess)
{
    // Reserved and malformed encodings are error blocks to the codec: they
    // decode (to its error colour) and the process goes on.
    std::vector<uint8_t> garbage(4 * 16);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint8_t> destination(8 * 8 * 4, 0);
    DecompressionConsole console;
    EXPECT_TRUE(DecodeCompressedImage(kTexFormatASTC_RGBA_4x4, kTexFormatRGBA32, 8, 8, garbage.data(), 8, 8, destination.data()));
    // A 4 x 4 image fits into one block of each of these formats, so the first 16 bytes of garbage
    // are enough.
    for (int format = 48; format <= 59; ++format)
        EXPECT_TRUE(DecodeCompressedImage(static_cast<TextureFormat>(format), kTexFormatRGBA32, 4, 4, garbage.data(), 8, 8, destination.data()));
    // An empty capture shows that damaged blocks do not reach the codec's internal error hook
    // tested next.
    EXPECT_EQ("", console.printed);
}

TEST(TextureDecompression, ASTCErrorHookPrintsTheCodecsPosition)
{
    DecompressionConsole console;
    ASTCInternalErrorHook("astcenc_decompress.cpp", 321);
    EXPECT_EQ("ASTCenc: Internal error: File=astcenc_decompress.cpp Line=321\n", console.printed);
}

TEST(TextureDecompression, InstalledBehindThePixelFormatConversions)
{
    Seam<GraphicsFormatImageServices>::ScopedOverride services;
    // Cleared first, so that the non-null check below depends on the install call filling the
    // entry.
    services->decompressImages = nullptr;
    InstallTextureDecompressionServices();
    uint8_t block[8] = {};
    uint8_t rgba[4 * 4 * 4] = {};
    ASSERT_NE(nullptr, GetGraphicsFormatImageServices().decompressImages);
    EXPECT_TRUE(GetGraphicsFormatImageServices().decompressImages(kTexFormatETC2_RGB, kTexFormatRGBA32, 4, 4, block, rgba));
    EXPECT_EQ(2, rgba[0]);
    EXPECT_EQ(255, rgba[3]);
    EXPECT_TRUE(ConvertGraphicsFormatImages(kFormatRGB_ETC2_UNorm, block, kFormatRGBA8_UNorm, rgba, 4, 4, 1));
    EXPECT_EQ(2, rgba[60]);
}
} // namespace
