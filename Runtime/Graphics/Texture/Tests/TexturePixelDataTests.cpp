/*
 * Exercises the reference-counted pixel record: how its flags decide whether bytes exist and are
 * filled, how a view addresses one mip level of one image, and how ExtractTextureMip treats
 * crunched and plain data. A record starts with one reference, so each test ends by releasing the
 * records it made.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Texture/TexturePixelData.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
struct PixelDataFlagCase
{
    uint32_t flags;
    bool allocated;
    bool filled;
};
} // namespace

TEST(TexturePixelDataTest, FlagsChooseBetweenNoBytesAllocatedBytesAndTheFill)
{
    // Bit 0x0100 asks for the bytes and bit 0x0001 for the fill. The fill bit alone allocates
    // nothing.
    const PixelDataFlagCase cases[] = {{0x0101, true, true}, {0x0100, true, false}, {0x0001, false, false}};
    for (const PixelDataFlagCase& testCase : cases)
    {
        SCOPED_TRACE(testCase.flags);
        // 4 x 4 RGBA32 with its 2 x 2 and 1 x 1 levels: 84 bytes an image.
        TexturePixelData* pixels = TexturePixelData::CreateWithLabel(kMemGfxDevice, 4, 4, kTexFormatRGBA32, 84, 2, 3, testCase.flags);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels->GetRefCount(), 1);
        EXPECT_EQ(pixels->memLabel, kMemGfxDevice);
        if (!testCase.allocated)
        {
            EXPECT_FALSE(pixels->HasData());
        }
        else
        {
            // Two images and the one-pixel guard behind them.
            ASSERT_EQ(pixels->data.size(), 84u * 2u + 4u);
            if (testCase.filled)
            {
                // The loop runs over all 172 bytes, so the fill has to reach the guard as well.
                for (uint8_t byte : pixels->data)
                    ASSERT_EQ(byte, 0xCD);
            }
        }
        pixels->Release();
    }
}

TEST(TexturePixelDataTest, ImageViewsAddressLevelsOfEachImageAndRefuseBlockData)
{
    TexturePixelData* pixels = TexturePixelData::CreateWithLabel(kMemTexture, 4, 4, kTexFormatRGBA32, 84, 2, 3, 0x0100);
    ASSERT_NE(pixels, nullptr);
    ImageView view;
    // Image 1, level 1: image 0 takes 84 bytes and level 0 of image 1 takes 4 * 4 * 4 = 64, so the
    // view starts at byte 148. Two pixels of 4 bytes make a row of 8.
    ASSERT_TRUE(pixels->GetImageView(view, 1, 1));
    EXPECT_EQ(view.width, 2);
    EXPECT_EQ(view.height, 2);
    EXPECT_EQ(view.rowBytes, 8);
    EXPECT_EQ(static_cast<uint8_t*>(view.pixels), pixels->GetData() + 84 + 64);
    // Image 0, level 2: the two levels before it take 64 + 16 = 80 bytes.
    ASSERT_TRUE(pixels->GetImageView(view, 0, 2));
    EXPECT_EQ(view.width, 1);
    EXPECT_EQ(static_cast<uint8_t*>(view.pixels), pixels->GetData() + 80);

    // With flags of 0 these two records have a layout but no bytes. same still matches pixels, so
    // the comparison ignores whether data is present, while other has one mip level fewer and must
    // differ.
    TexturePixelData* same = TexturePixelData::CreateWithLabel(kMemTexture, 4, 4, kTexFormatRGBA32, 84, 2, 3, 0);
    TexturePixelData* other = TexturePixelData::CreateWithLabel(kMemTexture, 4, 4, kTexFormatRGBA32, 84, 2, 2, 0);
    EXPECT_TRUE(pixels->HasSameLayout(*same));
    EXPECT_FALSE(pixels->HasSameLayout(*other));
    EXPECT_FALSE(same->GetImageView(view, 0, 0)) << "no bytes, no view";

    // 8 x 8 in DXT1 is four blocks of 8 bytes, 32 in all. The bytes exist, but a view addresses
    // single pixels by row, which compressed blocks do not offer.
    TexturePixelData* blocks = TexturePixelData::CreateWithLabel(kMemTexture, 8, 8, kTexFormatDXT1, 32, 1, 1, 0x0100);
    ASSERT_NE(blocks, nullptr);
    EXPECT_TRUE(blocks->HasData());
    EXPECT_FALSE(blocks->GetImageView(view, 0, 0));

    TexturePixelData* empty = TexturePixelData::CreateEmpty(kMemTexture);
    EXPECT_FALSE(empty->HasData());
    EXPECT_EQ(empty->mipCount, 0);
    for (TexturePixelData* record : {pixels, same, other, blocks, empty})
        record->Release();
}

TEST(TexturePixelDataTest, ExtractingCrunchedDataTheDecoderRefusesLogsAndFails)
{
    // Flags 0x0101 fill the 64 bytes with 0xCD, which the decoder does not accept as a crunched
    // stream.
    TexturePixelData* crunched = TexturePixelData::CreateWithLabel(kMemTexture, 16, 16, kTexFormatDXT1Crunched, 64, 1, 1, 0x0101);
    ASSERT_NE(crunched, nullptr);
    ImageBuffer destination;
    destination.Allocate(16, 16, 0, kTexFormatRGBA32);
    LogCapture log;
    EXPECT_FALSE(ExtractTextureMip(*crunched, destination, 0, true, 0));
    EXPECT_EQ(log.Count(kLogTypeError, "Decrunching failed."), 1u);
    crunched->Release();

    // An uncompressed level lands at the top-left of a larger view and its
    // edge is repeated outwards.
    TexturePixelData* pixels = TexturePixelData::CreateWithLabel(kMemTexture, 1, 1, kTexFormatRGBA32, 4, 1, 1, 0x0100);
    const uint8_t red[4] = {255, 0, 0, 255};
    std::memcpy(pixels->GetData(), red, 4);
    ImageBuffer large;
    large.Allocate(2, 2, 0, kTexFormatRGBA32);
    ASSERT_TRUE(ExtractTextureMip(*pixels, large, 0, false, 0));
    // Looks at pixel 1 of row 1. The source has a single pixel, so this corner is red only if the
    // edge was repeated both across and down.
    const uint8_t* row = static_cast<const uint8_t*>(large.pixels) + large.rowBytes;
    EXPECT_EQ(0, std::memcmp(row + 4, red, 4));
    pixels->Release();
}
