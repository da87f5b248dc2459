/*
 * Checks how a 2D texture array is created, refused, uploaded, given mips and read back from its
 * stored form. Uploads are observed as calls recorded by the test device, and refusals through
 * captured log messages. The fixture sets small device limits so that tiny arrays can cross them,
 * while a hand-filled stored record lets the tests load values that contradict each other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture2DArray/Tests/TextureArraysTestSupport.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// An array's stored record (version 1) as a file may hold it.
struct StoredTexture2DArray : StoredPixelBlockRecord
{
    static const char* GetTypeString() { return "Texture2DArray"; }

    int32_t width = 2;
    int32_t height = 2;
    int32_t depth = 2;
    int32_t format = kTexFormatRGBA32;
    int32_t mipCount = 1;
    // Two slices of 2 x 2 texels at 4 bytes each: 2 x 16 = 32. A test that changes a side, the
    // depth or the format has to set this as well, or the record no longer agrees with itself.
    uint32_t dataSize = 32;
    GLTextureSettings settings;
    int32_t colorSpace = 0;
    bool readable = true;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the stored layout: the shared head first, then the array's
        // own fields, and the pixel block last.
        transfer.SetVersion(1);
        TransferHead(transfer);
        transfer.Transfer(width, "m_Width", 0x10);
        transfer.Transfer(height, "m_Height", 0x10);
        transfer.Transfer(depth, "m_Depth", 0x10);
        transfer.Transfer(format, "m_Format");
        transfer.Transfer(mipCount, "m_MipCount", 0x10);
        transfer.Transfer(dataSize, "m_DataSize", 0x10);
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        transfer.Transfer(readable, "m_IsReadable");
        // The flag before this is a bool, so the position is brought back to alignment before the
        // pixel block starts.
        transfer.Align();
        TransferBlock(transfer);
    }
};

class Texture2DArrayTest : public TextureTest
{
protected:
    void SetUp() override
    {
        EnsureTextureArrayClassesForTests();
        TextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderCaps |= kShaderCaps2DArrays;
        // With these limits 65 is the first side refused and 9 the first depth, which the refusal
        // cases rely on.
        caps.maxTextureSize = 64;
        caps.maxTextureArraySlices = 8;
    }
    Texture2DArray& NewArray() { return NewTexture<Texture2DArray>("Array"); }
    // Returns the uploads recorded so far in the test, not just the latest, so a test that uploads
    // repeatedly compares against an earlier count.
    std::vector<GfxRecordedCall> Uploads() const { return RecordedCalls(kGfxOpUploadTexture2DArray); }
};

TEST_F(Texture2DArrayTest, AFourByFourArrayOfThreeSlicesWithMipsIs252BytesOf0xFF)
{
    Texture2DArray& array = NewArray();
    ASSERT_TRUE(array.InitTexture(4, 4, 3, kTexFormatRGBA32, true));
    EXPECT_EQ(array.CountMipmaps(), 3);
    // The levels are 4 x 4, 2 x 2 and 1 x 1 at 4 bytes a texel: 64 + 16 + 4 = 84 bytes a slice,
    // and 252 for three.
    EXPECT_EQ(array.GetSliceDataSize(), 84u);
    EXPECT_EQ(array.GetImageDataSize(), 252u);
    for (uint64_t i = 0; i < 252; ++i)
        ASSERT_EQ(array.GetImageData()[i], 0xFF) << i;
    // Each slice is stored with its whole mip chain, so slice 2 begins after two chains: 2 x 84 =
    // 168. Index 3 is one past the last slice and gives null, not the end of the block.
    EXPECT_EQ(array.GetSliceData(2), array.GetImageData() + 168);
    EXPECT_EQ(array.GetSliceData(3), nullptr);
    EXPECT_EQ(array.GetDimension(), kTexDim2DArray);
    EXPECT_EQ(array.GetImageCount(), 3);
}

TEST_F(Texture2DArrayTest, RefusedArraysLogTheirReasonAndKeepThePreviousBlock)
{
    struct Case
    {
        int width, height, depth;
        TextureFormat format;
        bool supported;
        const char* message;
    };
    // Each row breaks a single rule, so the one message expected can only come from that rule.
    const Case cases[] = {
        {4, 4, 1, kTexFormatRGBA32, false, "Texture2DArray is not supported on this platform/GPU"},
        {4, 4, 1, static_cast<TextureFormat>(40), true, "Invalid texture format (40) for Texture2DArray"},
        {65, 4, 1, kTexFormatRGBA32, true, "Texture2DArray has out of range width (got 65 max supported 64)"},
        {0, 4, 1, kTexFormatRGBA32, true, "Texture2DArray has out of range width (got 0 max supported 64)"},
        {4, 65, 1, kTexFormatRGBA32, true, "Texture2DArray has out of range height (got 65 max supported 64)"},
        {4, 4, 9, kTexFormatRGBA32, true, "Texture2DArray has out of range depth (got 9 max supported 8)"},
        {4, 4, 0, kTexFormatRGBA32, true, "Texture2DArray has out of range depth (got 0 max supported 8)"},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // An earlier row may have cleared this bit, and the small array below has to be created
        // before the row's own refusal is tried.
        caps.shaderCaps |= kShaderCaps2DArrays;
        Texture2DArray& array = NewArray();
        ASSERT_TRUE(array.InitTexture(2, 2, 2, kTexFormatRGBA32, false));
        const uint8_t* before = array.GetImageData();
        if (!c.supported)
            caps.shaderCaps &= ~kShaderCaps2DArrays;
        LogCapture log;
        EXPECT_FALSE(array.InitTexture(c.width, c.height, c.depth, c.format, false)) << c.message;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        // The same pointer, not just equal bytes: a refused call must check everything before it
        // lets go of the old block, whose size and depth stay as well (2 x 2 x 4 bytes x 2 slices
        // = 32).
        EXPECT_EQ(array.GetImageData(), before);
        EXPECT_EQ(array.GetImageDataSize(), 32u);
        EXPECT_EQ(array.GetDepth(), 2);
    }
    GetGraphicsCaps().shaderCaps |= kShaderCaps2DArrays;
    // The limits are inclusive: 64 x 64 with 8 slices is accepted.
    EXPECT_TRUE(NewArray().InitTexture(64, 64, 8, kTexFormatAlpha8, false));
    // The limits are raised so that the sides and depth pass and the total size decides. One 16384
    // x 16384 slice at 4 bytes a texel is 2^30 bytes, so two make exactly 2^31, which is already
    // refused.
    GetGraphicsCaps().maxTextureSize = 16384;
    GetGraphicsCaps().maxTextureArraySlices = 2048;
    LogCapture log;
    EXPECT_FALSE(NewArray().InitTexture(16384, 16384, 2, kTexFormatRGBA32, false));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Texture2DArray is too large; only support up to 2GB sizes"});
}

TEST_F(Texture2DArrayTest, TheUploadFormatFollowsTheStoredColourSpaceOnlyInLinearProjects)
{
    struct Case
    {
        ColorSpace active;
        int32_t stored;
        TextureFormat format;
        GraphicsFormat expected;
    };
    // Only a linear project with a stored colour space of 1 gets the sRGB format. The last row
    // meets both conditions, but half floats have no sRGB form and keep their plain format.
    const Case cases[] = {
        {kLinearColorSpace, 1, kTexFormatRGBA32, kFormatRGBA8_SRGB},
        {kLinearColorSpace, 0, kTexFormatRGBA32, kFormatRGBA8_UNorm},
        {kGammaColorSpace, 1, kTexFormatRGBA32, kFormatRGBA8_UNorm},
        {kLinearColorSpace, 1, kTexFormatRGBAHalf, kFormatRGBA16_SFloat},
    };
    for (const Case& c : cases)
    {
        SetActiveColorSpace(c.active);
        Texture2DArray& array = NewArray();
        ASSERT_TRUE(array.InitTexture(2, 2, 3, c.format, false));
        array.SetStoredColorSpaceNoApply(c.stored);
        const size_t before = Uploads().size();
        array.UploadTexture();
        ASSERT_EQ(Uploads().size(), before + 1);
        const GfxRecordedCall upload = Uploads().back();
        // Recorded arguments are fetched by position and type: 2 is the slice size, 5 the depth, 6
        // the graphics format. A change to the device call's parameters must be matched here.
        EXPECT_EQ(upload.Get<GraphicsFormat>(6), c.expected);
        EXPECT_EQ(upload.Get<uint64_t>(2), array.GetSliceDataSize());
        EXPECT_EQ(upload.Get<int>(5), 3);
    }
    // Not readable: the block goes after the upload, the slice size stays.
    Texture2DArray& array = NewArray();
    ASSERT_TRUE(array.InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    array.SetIsReadable(false);
    array.UploadTexture();
    EXPECT_EQ(array.GetImageData(), nullptr);
    EXPECT_EQ(array.GetSliceDataSize(), 16u);
    ImageBuffer image;
    // With the block released there are no pixels to extract, so the call reports failure.
    EXPECT_FALSE(array.ExtractImage(image, 0));
}

TEST_F(Texture2DArrayTest, MipsAreRebuiltPerSliceAndNeverForCompressedData)
{
    Texture2DArray& array = NewArray();
    ASSERT_TRUE(array.InitTexture(2, 2, 2, kTexFormatAlpha8, true));
    // Chosen so that the two averages differ and are whole numbers, which would expose a rebuild
    // that mixes slices.
    const uint8_t slices[2][4] = {{0, 10, 20, 30}, {100, 100, 200, 200}};
    std::memcpy(array.GetSliceData(0), slices[0], 4);
    std::memcpy(array.GetSliceData(1), slices[1], 4);
    array.Apply(true);
    // Byte 4 is the 1 x 1 level, right after the four top texels: (0 + 10 + 20 + 30) / 4 = 15, and
    // for the second slice (100 + 100 + 200 + 200) / 4 = 150.
    EXPECT_EQ(array.GetSliceData(0)[4], 15);
    EXPECT_EQ(array.GetSliceData(1)[4], 150);

    Texture2DArray& compressed = NewArray();
    ASSERT_TRUE(compressed.InitTexture(8, 8, 1, kTexFormatDXT1, true));
    LogCapture log;
    compressed.RebuildMipMap();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Rebuilding mipmaps of compressed 2DArray textures is not supported"});
}

TEST_F(Texture2DArrayTest, TheStoredFormRoundTripsAndAPositiveColourSpaceReadsAsOne)
{
    Texture2DArray& source = NewArray();
    ASSERT_TRUE(source.InitTexture(4, 2, 3, kTexFormatRGBA32, true));
    // A slice takes 32 + 8 + 4 = 44 bytes, so the array has 132. Steps of 5 modulo 256 do not
    // repeat within that length, so a byte read back to the wrong place shows up.
    for (uint64_t i = 0; i < source.GetImageDataSize(); ++i)
        source.GetImageData()[i] = static_cast<uint8_t>(i * 5);
    source.SetStoredColorSpaceNoApply(1);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); });
    Texture2DArray& copy = NewArray();
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    copy.DispatchTransferRead(reader);
    EXPECT_EQ(copy.GetDepth(), 3);
    EXPECT_EQ(copy.CountMipmaps(), 3);
    EXPECT_EQ(copy.GetSliceDataSize(), source.GetSliceDataSize());
    EXPECT_EQ(copy.GetStoredColorSpace(), 1);
    ASSERT_EQ(copy.GetImageDataSize(), source.GetImageDataSize());
    EXPECT_EQ(std::memcmp(copy.GetImageData(), source.GetImageData(), source.GetImageDataSize()), 0);

    StoredTexture2DArray stored;
    stored.colorSpace = 7;
    Texture2DArray& seven = NewArray();
    SafeReadInto(stored, seven);
    EXPECT_EQ(seven.GetStoredColorSpace(), 1);
    // The record has no field for the slice size; 16 is its total of 32 over two slices.
    EXPECT_EQ(seven.GetSliceDataSize(), 16u);

    // A record whose m_DataSize is 0 has slice size 0 and is never uploaded.
    stored.dataSize = 0;
    Texture2DArray& sizeless = NewArray();
    SafeReadInto(stored, sizeless);
    EXPECT_EQ(sizeless.GetSliceDataSize(), 0u);
    sizeless.AwakeAfterLoad(kAwakeLoadedFromDisk);
    // The list covers the whole test, so this also shows that the reads above sent nothing to the
    // device.
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(Texture2DArrayTest, ARecordWhoseBytesCannotHoldItsSlicesLoadsEmpty)
{
    struct Case
    {
        int32_t width, height, depth, format, mipCount;
        uint32_t dataSize;
        size_t bytes;
    };
    // A 4 x 4 RGBA32 level is 64 bytes, so two slices need 128. The first row declares 128 but
    // brings 64; the second declares 64, leaving 32 a slice. The third has plenty of bytes, but a
    // 4 x 4 image has only 3 levels, not 9. The last two have matching sizes, so the format or the
    // side alone must be caught.
    const Case cases[] = {
        {4, 4, 2, kTexFormatRGBA32, 1, 128, 64},    // fewer bytes than the slices
        {4, 4, 2, kTexFormatRGBA32, 1, 64, 64},     // slices smaller than a level
        {4, 4, 2, kTexFormatRGBA32, 9, 4096, 4096}, // more mips than the chain
        {4, 4, 2, 200, 1, 128, 128},                // no format
        {-4, 4, 2, kTexFormatRGBA32, 1, 128, 128},  // a negative side
    };
    for (const Case& c : cases)
    {
        StoredTexture2DArray stored;
        stored.width = c.width;
        stored.height = c.height;
        stored.depth = c.depth;
        stored.format = c.format;
        stored.mipCount = c.mipCount;
        stored.dataSize = c.dataSize;
        // The block's real length is set apart from the declared m_DataSize, so the two can
        // disagree.
        stored.data.assign(c.bytes, 1);
        Texture2DArray& array = NewArray();
        LogCapture log;
        SafeReadInto(stored, array);
        EXPECT_EQ(array.GetImageData(), nullptr) << c.width << " " << c.dataSize;
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("Texture2DArray 'Stored' has damaged pixel data"), std::string::npos) << log.Messages()[0];
        // Waking is the step at which a loaded array could upload; an array emptied by the read
        // must get through it without reaching the device.
        array.AwakeAfterLoad(kAwakeLoadedFromDisk);
        EXPECT_TRUE(Uploads().empty());
    }
}
} // namespace
