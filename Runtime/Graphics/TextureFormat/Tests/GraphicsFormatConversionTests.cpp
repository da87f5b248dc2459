/*
 * Checks image conversion without converting a pixel: recording functions stand in for the blit
 * and the decompressor, and the tests read back the pointers, strides and sizes they were called
 * with. The fixture installs them and clears the shared call list before each test, so a test sees
 * its own calls alone. Failures are driven by a shared success switch or by an empty services
 * table. The row size arithmetic is checked apart, without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Graphics/TextureFormat/GraphicsFormatConversion.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Records every call to the image operations, answering with `succeed`.
struct RecordedImageCall
{
    // Tells the two operations apart, since both record into the same list.
    bool decompress;
    TextureFormat sourceFormat;
    TextureFormat destinationFormat;
    const void* source;
    size_t sourceRowBytes;
    void* destination;
    size_t destinationRowBytes;
    int width;
    int height;
};

std::vector<RecordedImageCall> g_ImageCalls;
bool g_ImageCallsSucceed = true;

bool RecordBlit(TextureFormat sourceFormat, const void* source, size_t sourceRowBytes, TextureFormat destinationFormat, void* destination,
                size_t destinationRowBytes, int width, int height)
{
    g_ImageCalls.push_back({false, sourceFormat, destinationFormat, source, sourceRowBytes, destination, destinationRowBytes, width, height});
    return g_ImageCallsSucceed;
}

bool RecordDecompress(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, const void* source, void* destination)
{
    // The decompressor is given no row sizes, so both are recorded as 0.
    g_ImageCalls.push_back({true, sourceFormat, destinationFormat, source, 0, destination, 0, width, height});
    return g_ImageCallsSucceed;
}

// Installs the recording image operations for the test's duration.
class ConversionFixture : public ::testing::Test
{
    // Held as a member so that the override spans SetUp and the whole test body.
    Seam<GraphicsFormatImageServices>::ScopedOverride m_GraphicsFormatImageServicesSeam;

protected:
    void SetUp() override
    {
        m_GraphicsFormatImageServicesSeam->blitImage = &RecordBlit;
        m_GraphicsFormatImageServicesSeam->decompressImages = &RecordDecompress;
        g_ImageCalls.clear();
        g_ImageCallsSucceed = true;
    }

    // Only the addresses matter, as the recorders neither read nor write pixels; the arrays are
    // big enough to keep the expected offsets inside them.
    uint8_t m_Source[4096] = {};
    uint8_t m_Destination[8192] = {};
};
} // namespace

TEST_F(ConversionFixture, UncompressedImagesAreBlittedOneAfterAnother)
{
    // Three 4x2 RGB8 images into RGBA8 rows padded to 20 bytes.
    ASSERT_TRUE(ConvertGraphicsFormatImages(kFormatRGB8_UNorm, m_Source, kFormatRGBA8_SRGB, m_Destination, 20, 4, 2, 3));
    ASSERT_EQ(3u, g_ImageCalls.size());
    for (int image = 0; image < 3; ++image)
    {
        const RecordedImageCall& call = g_ImageCalls[image];
        EXPECT_FALSE(call.decompress);
        EXPECT_EQ(kTexFormatRGB24, call.sourceFormat);
        EXPECT_EQ(kTexFormatRGBA32, call.destinationFormat);
        // A tight source image takes 4 x 3 bytes x 2 rows = 24 bytes.
        EXPECT_EQ(m_Source + image * 24, call.source);
        EXPECT_EQ(12u, call.sourceRowBytes);
        // The padded destination steps 20 x 2 = 40 bytes, not the 4 x 4 x 2 = 32 that its pixels
        // fill.
        EXPECT_EQ(m_Destination + image * 40, call.destination);
        EXPECT_EQ(20u, call.destinationRowBytes);
        EXPECT_EQ(4, call.width);
        EXPECT_EQ(2, call.height);
    }
}

TEST_F(ConversionFixture, TightDestinationRowsFromTheDestinationFormat)
{
    ASSERT_TRUE(ConvertGraphicsFormatImages(kFormatRGBA8_UNorm, m_Source, kFormatR8_UNorm, m_Destination, 6, 3, 2));
    ASSERT_EQ(2u, g_ImageCalls.size());
    EXPECT_EQ(6u, g_ImageCalls[0].destinationRowBytes);
    // Six one-byte texels by 3 rows make 18 bytes; the source steps 6 x 4 x 3 = 72.
    EXPECT_EQ(m_Destination + 18, g_ImageCalls[1].destination);
    EXPECT_EQ(m_Source + 72, g_ImageCalls[1].source);
}

TEST_F(ConversionFixture, CompressedSourceGoesToTheDecompressor)
{
    ASSERT_TRUE(ConvertGraphicsFormatImages(kFormatRGBA_DXT5_UNorm, m_Source, kFormatRGBA8_UNorm, m_Destination, 32, 8, 8, 1));
    ASSERT_EQ(1u, g_ImageCalls.size());
    EXPECT_TRUE(g_ImageCalls[0].decompress);
    EXPECT_EQ(kTexFormatDXT5, g_ImageCalls[0].sourceFormat);
    EXPECT_EQ(kTexFormatRGBA32, g_ImageCalls[0].destinationFormat);
    EXPECT_EQ(8, g_ImageCalls[0].width);
    EXPECT_EQ(8, g_ImageCalls[0].height);
}

TEST_F(ConversionFixture, FailuresAreReported)
{
    Seam<GraphicsFormatImageServices>::ScopedOverride graphicsFormatImageServicesSeam;
    // Makes the recorders refuse; SetUp turns this back to true for the next test.
    g_ImageCallsSucceed = false;
    EXPECT_FALSE(ConvertGraphicsFormatImages(kFormatRGBA8_UNorm, m_Source, kFormatRGBA8_UNorm, m_Destination, 16, 4, 4, 3));
    EXPECT_EQ(1u, g_ImageCalls.size()); // stops at the first failed image

    LogCapture log;
    // A default-constructed table has both pointers null, so each of the next two calls meets its
    // own check.
    graphicsFormatImageServicesSeam.Install(GraphicsFormatImageServices());
    EXPECT_FALSE(ConvertGraphicsFormatImages(kFormatRGBA8_UNorm, m_Source, kFormatRGBA8_UNorm, m_Destination, 16, 4, 4, 1));
    EXPECT_FALSE(ConvertGraphicsFormatImages(kFormatRGBA_DXT1_UNorm, m_Source, kFormatRGBA8_UNorm, m_Destination, 16, 4, 4, 1));
    EXPECT_TRUE(log.Contains("ConvertGraphicsFormatImages: no image operations are installed"));
    EXPECT_TRUE(log.Contains("ConvertGraphicsFormatImages: no block decompressor is installed"));
    // The null source is caught ahead of the services, so this message appears although the table
    // is still empty.
    EXPECT_FALSE(ConvertGraphicsFormatImages(kFormatRGBA8_UNorm, nullptr, kFormatRGBA8_UNorm, m_Destination, 16, 4, 4, 1));
    EXPECT_TRUE(log.Contains("ConvertGraphicsFormatImages: no source or destination"));
}

TEST_F(ConversionFixture, NothingToConvert)
{
    // No height, then no images: both report success before any operation is called.
    EXPECT_TRUE(ConvertGraphicsFormatImages(kFormatRGBA8_UNorm, m_Source, kFormatRGBA8_UNorm, m_Destination, 16, 0, 4, 1));
    EXPECT_TRUE(ConvertGraphicsFormatImages(kFormatRGBA8_UNorm, m_Source, kFormatRGBA8_UNorm, m_Destination, 16, 4, 4, 0));
    EXPECT_TRUE(g_ImageCalls.empty());
}

TEST(GraphicsFormatRowSize, WidthTimesBlockBytesOverBlockWidth)
{
    EXPECT_EQ(12u, ComputeGraphicsFormatRowSize(4, kFormatRGB8_UNorm));
    // 8 texels x 8 bytes per block / 4 texels per block: one row of blocks, not one row of texels.
    EXPECT_EQ(16u, ComputeGraphicsFormatRowSize(8, kFormatRGBA_DXT1_UNorm));
    EXPECT_EQ(0u, ComputeGraphicsFormatRowSize(8, kFormatNone));
    EXPECT_EQ(0u, ComputeGraphicsFormatRowSize(-1, kFormatRGB8_UNorm));
}
