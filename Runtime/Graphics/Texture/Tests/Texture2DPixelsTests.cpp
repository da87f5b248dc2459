/*
 * Tests how a Texture2D's pixel calls check their input, pick a mip level, share data and report
 * errors. The first fixture swaps the block codecs and the DXT1 decoder for small doubles; the
 * codec doubles note their arguments in one global record, which the tests read back to see
 * whether, and with which level, a codec was reached. Texture bytes are numbered by position, so
 * an expected value can be worked out from its offset. Device read-back goes through a hook that
 * writes source coordinates as pixels. A derived fixture replaces the recording codecs with the
 * real pixel access and compares actual bytes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/CrunchDecompression.h"
#include "Runtime/Graphics/Image/ImageBlit.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/Image/TexturePixelAccess.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// The last rectangle handed to the pixel block codecs.
struct PixelsCodecCall
{
    const uint8_t* data = nullptr;
    int width = 0, height = 0;
    TextureFormat format = kTexFormatNone;
    int x = 0, y = 0, blockWidth = 0, blockHeight = 0;
    int colorCount = 0;
    // Stay at -1 until a bilinear sample is taken, since the block codecs don't write them.
    int wrapU = -1, wrapV = -1;
    int calls = 0;
};
// Shared by the codec doubles and the tests. It outlives a test, so SetUp resets it, and a test
// that needs the count of a single call resets it again.
PixelsCodecCall g_PixelsCodecCall;

// Notes the level and rectangle and counts the call. It leaves colorCount and the wrap modes as
// they were; the doubles that have those values store them after this returns.
void PixelsRecordLevel(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight)
{
    PixelsCodecCall& call = g_PixelsCodecCall;
    call.data = data;
    call.width = width;
    call.height = height;
    call.format = format;
    call.x = x;
    call.y = y;
    call.blockWidth = blockWidth;
    call.blockHeight = blockHeight;
    ++call.calls;
}

bool PixelsSetBlock(uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                    int colorCount, const ColorRGBAf*)
{
    PixelsRecordLevel(data, width, height, format, x, y, blockWidth, blockHeight);
    g_PixelsCodecCall.colorCount = colorCount;
    // Marks the first byte of the level, so a test can tell which buffer received the write.
    data[0] = 0x5A;
    return true;
}

bool PixelsGetBlock(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                    ColorRGBAf* colors)
{
    PixelsRecordLevel(data, width, height, format, x, y, blockWidth, blockHeight);
    // Fills just the first colour, whatever the size of the block, with the level's first byte as
    // red.
    colors[0] = ColorRGBAf(data[0] / 255.0f, 0.0f, 0.0f, 1.0f);
    return true;
}

bool PixelsGetBlock32(const uint8_t* data, int width, int height, TextureFormat format, int x, int y, int blockWidth, int blockHeight,
                      ColorRGBA32* colors)
{
    PixelsRecordLevel(data, width, height, format, x, y, blockWidth, blockHeight);
    colors[0] = ColorRGBA32(data[0], 1, 2, 3);
    return true;
}

ColorRGBAf PixelsBilinear(const uint8_t* data, int width, int height, TextureFormat format, int wrapU, int wrapV, float, float)
{
    PixelsRecordLevel(data, width, height, format, 0, 0, 0, 0);
    g_PixelsCodecCall.wrapU = wrapU;
    g_PixelsCodecCall.wrapV = wrapV;
    // None of these channels is 1, so the result can't be mistaken for the white that a refused
    // sample returns.
    return ColorRGBAf(0.25f, 0.5f, 0.75f, 0.0f);
}

// Block "decompression" for the tests: every pixel of a 4x4 block gets the
// block's first byte as red and its index as green.
bool PixelsDecompress(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, const void* source,
                      void* destination)
{
    // Refuses sizes that aren't whole blocks, so a caller has to round up first: a 2 x 2 level
    // must arrive here as 4 x 4.
    if (destinationFormat != kTexFormatRGBA32 || sourceFormat != kTexFormatDXT1 || width % 4 != 0 || height % 4 != 0)
        return false;
    const uint8_t* blocks = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Blocks are numbered row by row. In an 8 pixel wide image, pixel (5, 4) gives (4 / 4)
            // * 2 + 5 / 4 = 3.
            const int block = (y / 4) * (width / 4) + x / 4;
            uint8_t* pixel = out + (static_cast<size_t>(y) * width + x) * 4;
            // A DXT1 block takes 8 bytes, so block 1 supplies the byte at offset 8.
            pixel[0] = blocks[block * 8];
            pixel[1] = static_cast<uint8_t>(block);
            // Blue and alpha carry the pixel's own position, which shows up a wrong row length
            // when the result is cropped.
            pixel[2] = static_cast<uint8_t>(x);
            pixel[3] = static_cast<uint8_t>(y);
        }
    return true;
}

class Texture2DPixelsTest : public TextureTest
{
    // The two service tables this fixture replaces. The members are private, so a derived fixture
    // that wants other services needs an override of its own.
    Seam<GraphicsFormatImageServices>::ScopedOverride m_GraphicsFormatImageServicesSeam;
    Seam<ImagePixelBlockServices>::ScopedOverride m_ImagePixelBlockServicesSeam;

protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Both tables are copied before anything is changed; TearDown installs these copies again.
        m_PixelServices = GetImagePixelBlockServices();
        m_FormatServices = GetGraphicsFormatImageServices();
        ImagePixelBlockServices& services = *m_ImagePixelBlockServicesSeam;
        services.setPixelBlock = &PixelsSetBlock;
        services.getPixelBlock = &PixelsGetBlock;
        services.getPixelBlock32 = &PixelsGetBlock32;
        services.getPixelBilinear = &PixelsBilinear;
        // Fill the format services first and replace the decoder afterwards, so that the double
        // stays in place whatever the install writes.
        InstallImageGraphicsFormatServices();
        m_GraphicsFormatImageServicesSeam->decompressImages = &PixelsDecompress;
        g_PixelsCodecCall = PixelsCodecCall();
        // Set before any texture is made, as several tests use sizes that aren't powers of two,
        // such as 5 x 6 and 6 x 3.
        GetGraphicsCaps().npotSupport = 2;
    }
    // Puts the saved tables back before the base fixture shuts down, the reverse of the order in
    // SetUp.
    void TearDown() override
    {
        m_ImagePixelBlockServicesSeam.Install(m_PixelServices);
        m_GraphicsFormatImageServicesSeam.Install(m_FormatServices);
        TextureTest::TearDown();
    }

    // A texture of the size and format, its level bytes numbered.
    Texture2D& MakeTexture(int width, int height, TextureFormat format, uint32_t flags = 0, const char* name = "T")
    {
        Texture2D& texture = NewTexture<Texture2D>(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // can't be used in a function that returns a reference.
        EXPECT_TRUE(texture.InitTexture(width, height, format, flags, 1, -1, nullptr, 0));
        if (SharedTextureData* data = texture.GetSharedTextureData())
            for (size_t i = 0; i < data->data.size(); ++i)
                data->data[i] = static_cast<uint8_t>(i);
        return texture;
    }

    // Returns the error texts alone, in a form that compares with a list. An empty result means no
    // error was logged, not that the log is empty.
    static std::vector<std::string> Errors(const LogCapture& log) { return log.Messages(kLogTypeError); }

    // The tables as they were before SetUp changed them.
    ImagePixelBlockServices m_PixelServices;
    GraphicsFormatImageServices m_FormatServices;
};

// Runs each pixel call on textures that can't be read and expects one log record for all of them
// together.
TEST_F(Texture2DPixelsTest, ReadableCheckMessagesAreLoggedOncePerTextureAsScriptingErrors)
{
    struct Case
    {
        const char* name;
        // When false, InitTexture is skipped and the texture has no pixel data; width is then
        // unused.
        bool initialise;
        int width;
        bool readable;
        std::string message;
    };
    // The "locked" texture has no data either, yet expects the message about readability, so that
    // check has to come before the one for data.
    const Case cases[] = {
        {"empty", false, 4, true, "Texture 'empty' has no data"},
        {"locked", false, 4, false,
         "Texture 'locked' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the "
         "Texture Import Settings."},
        {"flat", true, 0, true, "Texture 'flat' is degenerate (dimensions 0x4)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D& texture = NewTexture<Texture2D>(c.name);
        if (c.initialise)
        {
            ASSERT_TRUE(texture.InitTexture(c.width, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
        }
        texture.SetIsReadable(c.readable);
        ColorRGBAf color(0, 0, 0, 0);
        ColorRGBA32 color32(0, 0, 0, 0);
        LogCapture log;
        // The first call logs the message. The four pixel calls after it must fail without adding
        // a record.
        EXPECT_FALSE(texture.CheckReadable());
        EXPECT_FALSE(texture.GetPixels(0, 0, 1, 1, 0, 0, &color));
        EXPECT_FALSE(texture.GetPixelBlock32(0, 0, 1, 1, 0, 0, &color32));
        texture.SetPixels(0, 0, 1, 1, 1, &color, 0, 0);
        // A sample has no way to return failure, so opaque white stands for it. The double would
        // have given a red of 0.25.
        const ColorRGBAf white = texture.GetPixelBilinear(0, 0.5f, 0.5f);
        EXPECT_EQ(1.0f, white.r);
        EXPECT_EQ(1.0f, white.a);
        const std::vector<LogCapture::Entry> records = log.Records();
        // Counts records of all types, so an extra warning would fail here as well.
        ASSERT_EQ(1u, records.size());
        EXPECT_EQ(c.message, records[0].message);
        // Masking first lets the record carry further mode bits while requiring all of these.
        EXPECT_EQ(kLogModeScriptingError, records[0].mode & kLogModeScriptingError);
        EXPECT_EQ(texture.GetInstanceID(), records[0].instanceID);
        // No case may reach a codec, so the count stays at zero through the whole loop without a
        // reset.
        EXPECT_EQ(0, g_PixelsCodecCall.calls);
    }
    // Another texture with the same problem reports it again.
    Texture2D& other = NewTexture<Texture2D>("empty");
    LogCapture log;
    EXPECT_FALSE(other.CheckReadable());
    // The name is the same as in the first case, which shows that the message is remembered per
    // texture and not per name or text.
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Texture 'empty' has no data"));
}

// Sends valid and invalid level and image numbers through the two reads and the write, then checks
// which bytes the codec is given.
TEST_F(Texture2DPixelsTest, BlockOperationsCheckLevelAndImage)
{
    Texture2D& texture = MakeTexture(8, 4, kTexFormatRGBA32, kTexture2DMipmaps);
    // 8 x 4, 4 x 2, 2 x 1 and 1 x 1: level 3 is the last valid one and 4 the first to be refused.
    ASSERT_EQ(4, texture.GetSharedTextureData()->mipCount);
    struct Case
    {
        int mip, image;
        const char* message; // null: reaches the codec
    };
    const Case cases[] = {
        {0, 0, nullptr},
        {3, 0, nullptr},
        {-1, 0, "Invalid mip level"},
        {4, 0, "Invalid mip level"},
        {0, 1, "%s called on an undefined image (valid values are 0 - 0"},
        {0, -1, "%s called on an undefined image (valid values are 0 - 0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mip " << c.mip << " image " << c.image);
        // The lists stay empty for valid cases, so comparing them with the log also proves that
        // nothing was reported.
        std::vector<std::string> expected[3];
        if (c.message != nullptr)
        {
            // In order: GetPixels, GetPixelBlock32, SetPixels. The 32-bit read reports itself
            // under the name GetPixels.
            const char* operations[3] = {"GetPixels", "GetPixels", "SetPixels"};
            for (int i = 0; i < 3; ++i)
            {
                std::string text = c.message;
                // Just the image messages hold the two-character placeholder; the mip message is
                // compared as it is.
                if (text.find("%s") != std::string::npos)
                    text.replace(text.find("%s"), 2, operations[i]);
                expected[i] = {text};
            }
        }
        ColorRGBAf colors[4] = {};
        ColorRGBA32 colors32[4] = {};
        {
            LogCapture log;
            g_PixelsCodecCall = PixelsCodecCall();
            // At level 3, which is 1 x 1, this rectangle lies outside the image and still
            // succeeds: Texture2D passes it on, and the recording codec checks no bounds.
            EXPECT_EQ(c.message == nullptr, texture.GetPixels(1, 0, 2, 1, c.mip, c.image, colors));
            EXPECT_EQ(expected[0], Errors(log));
            EXPECT_EQ(c.message == nullptr ? 1 : 0, g_PixelsCodecCall.calls);
        }
        {
            LogCapture log;
            EXPECT_EQ(c.message == nullptr, texture.GetPixelBlock32(1, 0, 2, 1, c.mip, c.image, colors32));
            EXPECT_EQ(expected[1], Errors(log));
        }
        {
            LogCapture log;
            const uint32_t updates = texture.GetUpdateCount();
            texture.SetPixels(0, 0, 2, 2, 4, colors, c.mip, c.image);
            EXPECT_EQ(expected[2], Errors(log));
            // An accepted write raises the update count by exactly one, and a refused one must
            // leave it alone.
            EXPECT_EQ(updates + (c.message == nullptr ? 1 : 0), texture.GetUpdateCount());
        }
    }
    // The codec receives the level's bytes and size.
    const SharedTextureData& data = *texture.GetSharedTextureData();
    ColorRGBAf color;
    ASSERT_TRUE(texture.GetPixels(1, 0, 1, 1, 2, 0, &color));
    // Level 2 starts after the first two levels: 8 * 4 * 4 + 4 * 2 * 4 = 160 bytes. Its size is 2
    // x 1.
    EXPECT_EQ(data.GetData() + CalculateMipChainDataSize(8, 4, kTexFormatRGBA32, 2), g_PixelsCodecCall.data);
    EXPECT_EQ(2, g_PixelsCodecCall.width);
    EXPECT_EQ(1, g_PixelsCodecCall.height);
    EXPECT_EQ(kTexFormatRGBA32, g_PixelsCodecCall.format);
    EXPECT_EQ(1, g_PixelsCodecCall.x);
}

// Covers two rules: a block with zero width or height succeeds before any data check, and a write
// to shared data goes to a private copy.
TEST_F(Texture2DPixelsTest, EmptyBlocksSucceedAtOnceAndWritesUnshareTheData)
{
    // An empty block needs no data at all.
    Texture2D& empty = NewTexture<Texture2D>("empty");
    ColorRGBAf color(0, 0, 0, 0);
    ColorRGBA32 color32(0, 0, 0, 0);
    {
        LogCapture log;
        // This texture would fail the readable check and log an error for any block that isn't
        // empty.
        EXPECT_TRUE(empty.GetPixels(0, 0, 0, 5, 0, 0, &color));
        EXPECT_TRUE(empty.GetPixelBlock32(0, 0, 5, 0, 0, 0, &color32));
        empty.SetPixels(0, 0, 0, 1, 0, &color, 0, 0);
        EXPECT_EQ(0u, log.Count());
    }

    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32);
    SharedTextureData* shared = texture.GetSharedTextureData();
    shared->AddRef(); // an upload in flight
    texture.SetPixels(0, 0, 1, 1, 1, &color, 0, 0);
    // The extra reference makes SetPixels move the texture to a copy. The codec's mark lands
    // there, and the old buffer keeps its numbered first byte, 0.
    EXPECT_NE(shared, texture.GetSharedTextureData());
    EXPECT_EQ(0x5A, texture.GetSharedTextureData()->data[0]);
    EXPECT_EQ(0, shared->data[0]);
    // The texture has let go of the old buffer, so the reference taken above is the last one and
    // must be released here.
    EXPECT_EQ(1, shared->GetRefCount());
    shared->Release();
}

// Checks that sampling is given level 0 and both wrap modes, and that an undefined image yields
// white with an error.
TEST_F(Texture2DPixelsTest, BilinearSamplesMipZeroWithTheWrapModes)
{
    Texture2D& texture = MakeTexture(4, 2, kTexFormatRGBA32, kTexture2DMipmaps);
    // Two different values, so that swapping U and V would be noticed.
    texture.GetSettings().m_WrapU = 1;
    texture.GetSettings().m_WrapV = 0;
    const ColorRGBAf sample = texture.GetPixelBilinear(0, 0.3f, 0.7f);
    EXPECT_EQ(0.25f, sample.r);
    EXPECT_EQ(texture.GetSharedTextureData()->GetData(), g_PixelsCodecCall.data);
    EXPECT_EQ(4, g_PixelsCodecCall.width);
    EXPECT_EQ(1, g_PixelsCodecCall.wrapU);
    EXPECT_EQ(0, g_PixelsCodecCall.wrapV);

    LogCapture log;
    const ColorRGBAf white = texture.GetPixelBilinear(1, 0.3f, 0.7f);
    EXPECT_EQ(std::vector<std::string>{"GetPixelBilinear called on an undefined image (valid values are 0 - 0"}, Errors(log));
    EXPECT_EQ(1.0f, white.r);
    EXPECT_EQ(1.0f, white.g);
    EXPECT_EQ(1.0f, white.b);
    EXPECT_EQ(1.0f, white.a);
}

// Checks the buffer size, the reordering of channels to RGBA, and the two kinds of texture that
// have no pixels to return.
TEST_F(Texture2DPixelsTest, GetPixels32OfUncompressedLevels)
{
    Texture2D& texture = MakeTexture(2, 2, kTexFormatARGB32);
    std::vector<ColorRGBA32> colors(4, ColorRGBA32(0, 0, 0, 0));
    {
        LogCapture log;
        EXPECT_FALSE(texture.GetPixels32(0, colors.data(), 3));
        EXPECT_EQ(std::vector<std::string>{"GetPixels32 failed: insufficent pixel buffer size (3), must be at least 2 x 2"}, Errors(log));
        // A refused call leaves the buffer as it was; red would be 1 if the first pixel had been
        // written.
        EXPECT_EQ(0, colors[0].r);
    }
    ASSERT_TRUE(texture.GetPixels32(0, colors.data(), 4));
    // ARGB bytes 0 1 2 3 become RGBA 1 2 3 0.
    EXPECT_EQ(1, colors[0].r);
    EXPECT_EQ(2, colors[0].g);
    EXPECT_EQ(3, colors[0].b);
    EXPECT_EQ(0, colors[0].a);
    // Pixel 3 starts at byte 12 with its alpha, so its red is byte 13.
    EXPECT_EQ(13, colors[3].r);

    Texture2D& none = NewTexture<Texture2D>("none");
    Texture2D& flat = MakeTexture(4, 0, kTexFormatRGBA32, 0, "flat");
    LogCapture log;
    // A texture that was never initialised fails silently, while one with a zero dimension logs an
    // error.
    EXPECT_FALSE(none.GetPixels32(0, colors.data(), 4));
    EXPECT_EQ(0u, log.Count());
    EXPECT_FALSE(flat.GetPixels32(0, colors.data(), 4));
    EXPECT_EQ(std::vector<std::string>{"GetPixels32 called on a degenerate image (dimensions 4x0)"}, Errors(log));
}

// Block formats decode whole blocks, so the size a caller must supply for a small mip can exceed
// the mip's own size.
TEST_F(Texture2DPixelsTest, GetPixels32OfBlockLevelsRaisesTheirSizeToABlock)
{
    Texture2D& texture = MakeTexture(4, 4, kTexFormatDXT1, kTexture2DMipmaps);
    std::vector<ColorRGBA32> colors(16, ColorRGBA32(0, 0, 0, 0));
    // Level 1 is 2 x 2, decoded as a whole 4 x 4 block.
    {
        LogCapture log;
        // Four colours would hold the 2 x 2 level itself, but 16 are required because the decoder
        // writes the full block.
        EXPECT_FALSE(texture.GetPixels32(1, colors.data(), 4));
        EXPECT_EQ(std::vector<std::string>{"GetPixels32 failed: insufficent pixel buffer size (4), must be at least 4 x 4"}, Errors(log));
    }
    ASSERT_TRUE(texture.GetPixels32(1, colors.data(), 16));
    EXPECT_EQ(8, colors[0].r); // the level's block starts at byte 8
    // Colour 15 is pixel (3, 3) of the block, and the double stores x in blue and y in alpha.
    EXPECT_EQ(3, colors[15].b);
    EXPECT_EQ(3, colors[15].a);

    // 5 x 6: decoded as 8 x 8 and its top-left part copied.
    Texture2D& odd = MakeTexture(5, 6, kTexFormatDXT1, 0, "odd");
    std::vector<ColorRGBA32> oddColors(30, ColorRGBA32(0, 0, 0, 0));
    // Here 30 colours, the texture's own 5 x 6, are enough, although 64 pixels are decoded.
    ASSERT_TRUE(odd.GetPixels32(0, oddColors.data(), 30));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x)
        {
            // Rows in the result are 5 colours apart, not the 8 of the decoded image. Copying
            // without repacking would give wrong x and y values from row 1 on.
            const ColorRGBA32& pixel = oddColors[y * 5 + x];
            EXPECT_EQ(x, pixel.b);
            EXPECT_EQ(y, pixel.a);
            // The decoded image is two blocks wide, so pixel (4, 5) comes from block 1 * 2 + 1 =
            // 3.
            EXPECT_EQ((y / 4) * 2 + x / 4, pixel.g);
        }

    // Crunched data goes through the crunch decoder, which cannot open it.
    Texture2D& crunched = MakeTexture(4, 4, kTexFormatDXT1Crunched, 0, "crunched");
    LogCapture log;
    // The numbered bytes aren't a valid crunch file, so reading its header fails before any block
    // is decoded.
    EXPECT_FALSE(crunched.GetPixels32(0, colors.data(), 16));
    EXPECT_EQ(std::vector<std::string>{"Failed getting crunch texture info."}, Errors(log));
}

TEST_F(Texture2DPixelsTest, GetPixels32OfAnETC2TextureReturnsTheDecodedColours)
{
    // The software decoders in place of the recording double. Each block of
    // the 8 x 4 texture is individual-mode ETC with base colours 17 x
    // (r, g, b), codeword 0 and index 0 (+2) in every pixel.
    InstallTextureDecompressionServices();
    Texture2D& texture = MakeTexture(8, 4, kTexFormatETC2_RGB);
    auto& data = texture.GetSharedTextureData()->data;
    // Two 4 x 4 blocks of 8 bytes each.
    ASSERT_EQ(16u, data.size());
    // Each colour byte holds the 4-bit base of both halves of a block, here the same value twice.
    // A base of 1 expands to 0x11 = 17, and the modifier makes it 19.
    const uint8_t blocks[16] = {0x11, 0x22, 0x33, 0, 0, 0, 0, 0, 0x44, 0x55, 0x66, 0, 0, 0, 0, 0};
    std::memcpy(data.data(), blocks, sizeof(blocks));
    std::vector<ColorRGBA32> colors(32, ColorRGBA32(0, 0, 0, 0));
    ASSERT_TRUE(texture.GetPixels32(0, colors.data(), 32));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const ColorRGBA32& pixel = colors[y * 8 + x];
            // The left block has the bases 1, 2, 3 and the right one 4, 5, 6. The right block
            // therefore decodes to 70, 87, 104.
            const int r = x < 4 ? 1 : 4;
            EXPECT_EQ(r * 17 + 2, pixel.r) << x << "," << y;
            EXPECT_EQ((r + 1) * 17 + 2, pixel.g) << x << "," << y;
            EXPECT_EQ((r + 2) * 17 + 2, pixel.b) << x << "," << y;
            // The format stores no alpha, so the decoded pixels are opaque.
            EXPECT_EQ(255, pixel.a);
        }
}

// Writes four colours in each format, then reads them back through GetPixels32 to test both
// directions of the conversion.
TEST_F(Texture2DPixelsTest, SetPixels32AcceptsItsSevenFormats)
{
    struct Case
    {
        int format;
        bool accepted;
    };
    // Plain numbers that are cast to TextureFormat below; the refusal message prints the same
    // number.
    const Case cases[] = {{1, true},  {3, true},  {4, true},  {5, true},  {8, true},  {14, true},
                          {63, true}, {7, false}, {2, false}, {6, false}, {10, false}};
    // Each pixel differs from the others in all four channels, so the last one read back also
    // proves the order of the pixels.
    const ColorRGBA32 colors[4] = {ColorRGBA32(10, 20, 30, 40), ColorRGBA32(11, 21, 31, 41), ColorRGBA32(12, 22, 32, 42),
                                   ColorRGBA32(13, 23, 33, 43)};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        const TextureFormat format = static_cast<TextureFormat>(c.format);
        Texture2D& texture = MakeTexture(2, 2, format);
        LogCapture log;
        const uint32_t updates = texture.GetUpdateCount();
        texture.SetPixels32(0, colors, 4);
        if (!c.accepted)
        {
            EXPECT_EQ(std::vector<std::string>{"SetPixels32 can only be called on a RGBA32, BGRA32, ARGB32, RGB24, BGR24 or Alpha8 texture "
                                               "but is being called on TextureFormat(" +
                                               std::to_string(c.format) + ")"},
                      Errors(log));
            // A refused write doesn't count as an update, and there is nothing to read back.
            EXPECT_EQ(updates, texture.GetUpdateCount());
            continue;
        }
        EXPECT_TRUE(Errors(log).empty());
        EXPECT_EQ(updates + 1, texture.GetUpdateCount());
        std::vector<ColorRGBA32> back(4, ColorRGBA32(0, 0, 0, 0));
        ASSERT_TRUE(texture.GetPixels32(0, back.data(), 4));
        // Not all formats keep four channels: format 1 is compared by alpha alone, format 63 by
        // red alone, the rest by red and green.
        if (c.format == 1)
        {
            EXPECT_EQ(43, back[3].a);
        }
        else
        {
            EXPECT_EQ(13, back[3].r);
            if (c.format != 63)
            {
                EXPECT_EQ(23, back[3].g);
            }
        }
    }

    Texture2D& texture = MakeTexture(2, 2, kTexFormatRGBA32, 0, "count");
    LogCapture log;
    // Three colours for a 2 x 2 level are refused as a whole. The first byte stays 0, where a
    // partial write would have left 10.
    texture.SetPixels32(0, colors, 3);
    EXPECT_EQ(std::vector<std::string>{"SetPixels32 called with invalid number of pixels in the array"}, Errors(log));
    EXPECT_EQ(0, texture.GetSharedTextureData()->data[0]);
}

// The read-back device: writes the source rectangle's coordinates into the
// destination, one pixel (x, y, 0xAB, 0xCD) each.
void Texture2DPixelsReadHook(void*, RecordingGfxDevice&, const GfxRecordedCall& call, void* result)
{
    // Argument 0 is the destination image, 1 and 2 the source origin, 3 and 4 the size, 5 and 6
    // the destination origin.
    ImageView* destination = call.Get<ImageView*>(0);
    const int sourceX = call.Get<int>(1), sourceY = call.Get<int>(2), width = call.Get<int>(3), height = call.Get<int>(4);
    const int destinationX = call.Get<int>(5), destinationY = call.Get<int>(6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Steps 4 bytes per pixel, so the hook suits 32-bit destinations only.
            uint8_t* pixel = destination->GetRow(destinationY + y) + (destinationX + x) * 4;
            pixel[0] = static_cast<uint8_t>(sourceX + x);
            pixel[1] = static_cast<uint8_t>(sourceY + y);
            pixel[2] = 0xAB;
            pixel[3] = 0xCD;
        }
    *static_cast<bool*>(result) = true;
}

// A refused read must log its message, never call the device, and leave both the bytes and the
// update count unchanged.
TEST_F(Texture2DPixelsTest, ReadPixelsRefusalsWriteNothing)
{
    // Installed even though no read should arrive: one that did would overwrite pixels and fail
    // the comparison below.
    m_Device.SetHook(kGfxOpReadPixels, &Texture2DPixelsReadHook, nullptr);
    struct Case
    {
        const char* name;
        TextureFormat format;
        int image, x, y, width, height, destinationX, destinationY;
        std::string message;
    };
    // The textures are 4 x 4, so a destination of 4 is the first column or row outside, while 3
    // would still be accepted.
    const Case cases[] = {
        {"left", kTexFormatRGBA32, 0, 0, 0, 2, 2, -1, 0, "Trying to read pixels out of bounds"},
        {"right", kTexFormatRGBA32, 0, 0, 0, 2, 2, 4, 0, "Trying to read pixels out of bounds"},
        {"below", kTexFormatRGBA32, 0, 0, 0, 2, 2, 0, 4, "Trying to read pixels out of bounds"},
        {"negative width", kTexFormatRGBA32, 0, 0, 0, -2, 2, 0, 0, "Negative read pixels rectangle width|height"},
        {"negative height", kTexFormatRGBA32, 0, 0, 0, 2, -1, 0, 0, "Negative read pixels rectangle width|height"},
        {"image", kTexFormatRGBA32, 1, 0, 0, 2, 2, 0, 0, "ReadPixels called on undefined image 1 (valid values are 0 - 0"},
        {"format", kTexFormatR8, 0, 0, 0, 2, 2, 0, 0,
         "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D& texture = MakeTexture(4, 4, c.format);
        // A copy, because the bytes are compared after the call.
        const std::vector<uint8_t> before(texture.GetSharedTextureData()->data.begin(), texture.GetSharedTextureData()->data.end());
        const uint32_t updates = texture.GetUpdateCount();
        LogCapture log;
        texture.ReadPixels(c.image, c.x, c.y, c.width, c.height, c.destinationX, c.destinationY, 0);
        EXPECT_EQ(std::vector<std::string>{c.message}, Errors(log));
        EXPECT_EQ(0, m_Device.CountCalls(kGfxOpReadPixels));
        EXPECT_EQ(updates, texture.GetUpdateCount());
        EXPECT_TRUE(std::equal(before.begin(), before.end(), texture.GetSharedTextureData()->data.begin()));
    }

    // A texture without pixels: nothing to write into.
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32, 0, "dropped");
    texture.SetSharedTextureData(nullptr);
    LogCapture log;
    texture.ReadPixels(0, 0, 0, 2, 2, 0, 0, 0);
    EXPECT_EQ(std::vector<std::string>{"Unable to retrieve image reference"}, Errors(log));
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpReadPixels));
}

// Compares the clipped rectangle by its written pixels first, then by the arguments the device
// received.
TEST_F(Texture2DPixelsTest, ReadPixelsClipsTheRectangleToTheTexture)
{
    m_Device.SetHook(kGfxOpReadPixels, &Texture2DPixelsReadHook, nullptr);
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32);
    const std::vector<uint8_t> before(texture.GetSharedTextureData()->data.begin(), texture.GetSharedTextureData()->data.end());

    // At (width - 1, 0) a wider rectangle writes exactly one column.
    texture.ReadPixels(0, 5, 6, 3, 2, 3, 0, 0);
    ASSERT_EQ(1, m_Device.CountCalls(kGfxOpReadPixels));
    const std::vector<uint8_t> data(texture.GetSharedTextureData()->data.begin(), texture.GetSharedTextureData()->data.end());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * 4 + x) * 4;
            // Destination column 3 leaves room for 4 - 3 = 1 of the three columns; both rows fit.
            const bool written = x == 3 && y < 2;
            SCOPED_TRACE(testing::Message() << x << "," << y);
            if (written)
            {
                // Cutting the right side doesn't move the source origin, so the column kept is
                // source column 5.
                EXPECT_EQ(5, data[at]);
                EXPECT_EQ(6 + y, data[at + 1]);
                EXPECT_EQ(0xCD, data[at + 3]);
            }
            else
            {
                EXPECT_EQ(before[at], data[at]);
                EXPECT_EQ(before[at + 3], data[at + 3]);
            }
        }

    // A negative source origin shortens the rectangle; the flip reverses its rows.
    m_Device.ClearLog();
    // Starting at -1 with width 3 leaves 2 columns from 0, and starting at -2 with height 4 leaves
    // 2 rows from 0.
    texture.ReadPixels(0, -1, -2, 3, 4, 0, 0, 1);
    ASSERT_EQ(1, m_Device.CountCalls(kGfxOpReadPixels));
    const GfxRecordedCall* read = nullptr;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpReadPixels)
            read = &call;
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(0, read->Get<int>(1));
    EXPECT_EQ(0, read->Get<int>(2));
    EXPECT_EQ(2, read->Get<int>(3));
    EXPECT_EQ(2, read->Get<int>(4));
    const uint8_t* pixels = texture.GetSharedTextureData()->GetData();
    EXPECT_EQ(1, pixels[1]);      // row 0 holds source row 1
    // A row is 4 * 4 = 16 bytes. Byte 17 held its number, 17, before the read.
    EXPECT_EQ(0, pixels[16 + 1]); // row 1 holds source row 0
}

// The message is logged with the error type, but unlike the refusals it doesn't stop the read.
TEST_F(Texture2DPixelsTest, ReadPixelsFromTheBackBufferOutsideAFrameWarnsAndStillReads)
{
    m_Device.SetHook(kGfxOpReadPixels, &Texture2DPixelsReadHook, nullptr);
    m_Device.SetAnswer(kGfxOpIsActiveRenderTargetBackBuffer, true);
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32);
    LogCapture log;
    texture.ReadPixels(0, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(std::vector<std::string>{"ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."},
              Errors(log));
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpReadPixels));
    // Blue as written by the hook, which proves that the pixels arrived.
    EXPECT_EQ(0xAB, texture.GetSharedTextureData()->data[2]);
}

// Reads the same rectangle twice, changing just the flags, to show that the lower mips follow only
// on request.
TEST_F(Texture2DPixelsTest, ReadPixelsRebuildsMipsWhenAsked)
{
    m_Device.SetHook(kGfxOpReadPixels, &Texture2DPixelsReadHook, nullptr);
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32, kTexture2DMipmaps);
    // Level 0 takes 4 * 4 * 4 = 64 bytes, so the byte watched is number 66, the blue of level 1's
    // first pixel.
    const uint64_t level1 = CalculateMipChainDataSize(4, 4, kTexFormatRGBA32, 1);
    const uint8_t untouched = texture.GetSharedTextureData()->data[level1 + 2];
    texture.ReadPixels(0, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(untouched, texture.GetSharedTextureData()->data[level1 + 2]);
    texture.ReadPixels(0, 0, 0, 4, 4, 0, 0, 0x100);
    // All source pixels have the same blue, so their average is 0xAB too.
    EXPECT_EQ(0xAB, texture.GetSharedTextureData()->data[level1 + 2]);
}

// Follows a texture from its last upload to the release of its device copy.
TEST_F(Texture2DPixelsTest, ApplyMakingACompressedTextureUnreadableUploadsAndDropsItsPixels)
{
    Texture2D& texture = MakeTexture(8, 8, kTexFormatDXT1, kTexture2DMipmaps);
    LogCapture log;
    // The first argument asks for new mips, the second gives up the pixels once they are uploaded.
    texture.Apply(true, true);
    EXPECT_TRUE(Errors(log).empty()); // the mips of block data are left alone
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpUploadTexture2D));
    EXPECT_EQ(nullptr, texture.GetSharedTextureData());
    EXPECT_FALSE(texture.IsReadable());
    EXPECT_TRUE(texture.IsReadabilityReleased());
    // The device now holds the only copy of the image. Unloading with false keeps it, and true
    // deletes it.
    texture.UnloadFromGfxDevice(false);
    EXPECT_EQ(0, m_Device.CountCalls(kGfxOpDeleteTexture));
    texture.UnloadFromGfxDevice(true);
    EXPECT_EQ(1, m_Device.CountCalls(kGfxOpDeleteTexture));
}

TEST_F(Texture2DPixelsTest, ApplyRebuildsTheMipsOfUncompressedDataWhenAsked)
{
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32, kTexture2DMipmaps);
    const uint64_t level1 = CalculateMipChainDataSize(4, 4, kTexFormatRGBA32, 1);
    // Fills level 0 only. Level 1 starts at byte 64 and keeps its numbers until the mips are
    // rebuilt.
    std::memset(texture.GetSharedTextureData()->data.data(), 0x77, level1);
    texture.Apply(false, false);
    EXPECT_NE(0x77, texture.GetSharedTextureData()->data[level1]);
    texture.Apply(true, false);
    EXPECT_EQ(0x77, texture.GetSharedTextureData()->data[level1]);
    // One upload for each Apply, with or without new mips.
    EXPECT_EQ(2, m_Device.CountCalls(kGfxOpUploadTexture2D));
    EXPECT_TRUE(texture.IsReadable());
}

// A successful resize replaces size, format, mips and pixels together; a refused one changes none
// of the dimensions.
TEST_F(Texture2DPixelsTest, ResizeReinitialisesUncompressedReadableTextures)
{
    Texture2D& texture = MakeTexture(4, 4, kTexFormatRGBA32);
    {
        LogCapture log;
        EXPECT_FALSE(texture.Resize(8, 8, kTexFormatDXT1, false));
        EXPECT_EQ(std::vector<std::string>{"Can't resize to a compressed texture format"}, Errors(log));
        EXPECT_EQ(4, texture.GetDataWidth());
    }
    ASSERT_TRUE(texture.Resize(6, 3, kTexFormatRGB24, true));
    EXPECT_EQ(6, texture.GetDataWidth());
    EXPECT_EQ(3, texture.GetDataHeight());
    EXPECT_EQ(kTexFormatRGB24, texture.GetTextureFormat());
    // 6 x 3, 3 x 1 and 1 x 1.
    EXPECT_EQ(3, texture.GetSharedTextureData()->mipCount);
    // The old pixels aren't carried over: the first byte was 0 before the resize.
    EXPECT_EQ(0xCD, texture.GetSharedTextureData()->data[0]);

    texture.SetIsReadable(false);
    LogCapture log;
    EXPECT_FALSE(texture.Resize(2, 2, kTexFormatRGBA32, false));
    EXPECT_EQ(std::vector<std::string>{"Texture is not readable."}, Errors(log));
    EXPECT_EQ(6, texture.GetDataWidth());
}

// The image kit's own pixel access behind the services, as the initialise
// pass installs it.
class Texture2DPixelAccessTest : public Texture2DPixelsTest
{
    // Hides the base fixture's private member of the same name. The base's SetUp and TearDown go
    // on using their own.
    Seam<ImagePixelBlockServices>::ScopedOverride m_ImagePixelBlockServicesSeam;

protected:
    void SetUp() override
    {
        // Has to run first, because it installs the recording codecs that the next two lines
        // replace.
        Texture2DPixelsTest::SetUp();
        // Starts from an empty table, so no recording codec is left behind in an entry the install
        // doesn't fill.
        m_ImagePixelBlockServicesSeam.Install(ImagePixelBlockServices());
        InstallTexturePixelAccess();
    }
};

// Writes known colours, then checks them as stored bytes, as colours read back, and as bilinear
// samples.
TEST_F(Texture2DPixelAccessTest, ScriptPixelCallsReadAndWriteTheLevels)
{
    Texture2D& texture = MakeTexture(4, 2, kTexFormatRGBA32, kTexture2DMipmaps);
    const ColorRGBAf written[4] = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}, {0.5f, 0.25f, 0.75f, 1}};
    texture.SetPixels(2, 0, 2, 2, 4, written, 0, 0);
    // Fetches the data pointer on each use, since a write can move the texture to another buffer.
    // The end offset is exclusive.
    const auto bytes = [&](size_t from, size_t to)
    {
        const uint8_t* data = texture.GetSharedTextureData()->GetData();
        return std::vector<uint8_t>(data + from, data + to);
    };
    // A row is 16 bytes, so column 2 starts at byte 8 in row 0 and 24 in row 1. Channels round to
    // nearest: 0.5 * 255 = 127.5 becomes 128, and 0.75 * 255 = 191.25 becomes 191.
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 128}), bytes(8, 16));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 0, 128, 64, 191, 255}), bytes(24, 32));

    ColorRGBAf read[2];
    ASSERT_TRUE(texture.GetPixels(3, 0, 1, 2, 0, 0, read));
    // The block is one column, so the two colours are (3, 0) and (3, 1): the second and fourth
    // ones written.
    EXPECT_EQ(128 / 255.0f, read[0].a);
    EXPECT_EQ(64 / 255.0f, read[1].g);
    ColorRGBA32 read32;
    ASSERT_TRUE(texture.GetPixelBlock32(2, 1, 1, 1, 0, 0, &read32));
    EXPECT_EQ(255, read32.b);
    EXPECT_EQ(0, read32.a);

    // Mip 1 is 2 x 1; its first byte follows mip 0's 32.
    const ColorRGBAf mip(0.2f, 0.4f, 0.6f, 0.8f);
    texture.SetPixels(1, 0, 1, 1, 1, &mip, 1, 0);
    // Column 1 of the mip lies 4 bytes after its start, at 32 + 4 = 36.
    EXPECT_EQ((std::vector<uint8_t>{51, 102, 153, 204}), bytes(36, 40));

    // Halfway between columns 2 and 3 of row 0; clamped, the right edge holds.
    const ColorRGBAf between = texture.GetPixelBilinear(0, 0.625f, 0.0f);
    EXPECT_EQ(0.5f, between.r);
    EXPECT_EQ(0.5f, between.g);
    texture.GetSettings().m_WrapU = kTexWrapClamp;
    // 0.875 * 4 = 3.5 falls between column 3 and the one past the edge. Clamping uses column 3 for
    // both, so its alpha comes back unmixed.
    EXPECT_EQ(128 / 255.0f, texture.GetPixelBilinear(0, 0.875f, 0.0f).a);

    LogCapture log;
    ColorRGBAf outside;
    // Columns 3 and 4 are asked for and the last one is 3. This codec checks the rectangle itself,
    // which the recording one doesn't.
    EXPECT_FALSE(texture.GetPixels(3, 0, 2, 1, 0, 0, &outside));
    EXPECT_EQ(std::vector<std::string>{"Texture rectangle is out of bounds (3 + 2 > 4)"}, Errors(log));
}
} // namespace
