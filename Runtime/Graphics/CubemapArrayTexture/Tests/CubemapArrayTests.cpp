/*
 * Tests the cube array through its public calls: building, refusing, uploading, unloading and
 * storing. The fixture sets small device limits, so the slice arithmetic is easy to follow by
 * hand. Uploads are checked from the arguments the recording device kept. The storage tests write
 * a good record, and to spoil it they search for known field values and overwrite them, so they
 * depend on the order in which Transfer writes the fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture2DArray/Tests/TextureArraysTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class CubemapArrayTest : public TextureTest
{
protected:
    void SetUp() override
    {
        EnsureTextureArrayClassesForTests();
        TextureTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Set after the base set-up. Eighteen slices hold 18 / 6 = 3 cubemaps, the limit the
        // refusal messages quote.
        caps.shaderCaps |= kShaderCapsCubeArrays;
        caps.maxTextureSize = 64;
        caps.maxTextureArraySlices = 18;
    }
    CubemapArray& NewCubes() { return NewTexture<CubemapArray>("Cubes"); }
    std::vector<GfxRecordedCall> Uploads() const { return RecordedCalls(kGfxOpUploadTextureCubeArray); }
};

TEST_F(CubemapArrayTest, OneCubeOfWidthOneWithMipsIsSixPixelsOf0xFF)
{
    CubemapArray& cubes = NewCubes();
    // Asking for mips at width 1 still gives one level, so a face is one 4-byte pixel and six
    // faces make 24 bytes. Face 5, the last, starts at 5 x 4 = 20, and element 6 is past the end.
    ASSERT_TRUE(cubes.InitTexture(1, 1, 1, kTexFormatRGBA32, true));
    EXPECT_EQ(cubes.CountMipmaps(), 1);
    EXPECT_EQ(cubes.GetImageCount(), 6);
    EXPECT_EQ(cubes.GetFaceDataSize(), 4u);
    ASSERT_EQ(cubes.GetImageDataSize(), 24u);
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(cubes.GetImageData()[i], 0xFF) << i;
    EXPECT_EQ(cubes.GetDimension(), kTexDimCubeArray);
    EXPECT_EQ(cubes.GetFaceData(5), cubes.GetImageData() + 20);
    EXPECT_EQ(cubes.GetFaceData(6), nullptr);
}

TEST_F(CubemapArrayTest, RefusedCubeArraysLogTheirReasonAndKeepThePreviousBlock)
{
    struct Case
    {
        int width, height, count;
        TextureFormat format;
        bool supported;
        const char* message;
    };
    // The 65x65 row is too large both ways and reports the width, so width is checked first. Four
    // cubemaps need 24 slices against 18, hence the maximum of 3 in the message.
    const Case cases[] = {
        {4, 4, 1, kTexFormatRGBA32, false, "TextureCubeArray is not supported on this platform/GPU"},
        {4, 4, 1, static_cast<TextureFormat>(40), true, "Invalid texture format (40) for TextureCubeArray"},
        {65, 65, 1, kTexFormatRGBA32, true, "TextureCubeArray has out of range width (got 65 max supported 64)"},
        {4, 0, 1, kTexFormatRGBA32, true, "TextureCubeArray has out of range height (got 0 max supported 64)"},
        {4, 4, 4, kTexFormatRGBA32, true, "TextureCubeArray has out of range cubemap count (got 4 max supported 3)"},
        {4, 4, 0, kTexFormatRGBA32, true, "TextureCubeArray has out of range cubemap count (got 0 max supported 3)"},
    };
    for (const Case& c : cases)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        // Set again for each case, since the unsupported case clears it and the first InitTexture
        // has to succeed.
        caps.shaderCaps |= kShaderCapsCubeArrays;
        CubemapArray& cubes = NewCubes();
        ASSERT_TRUE(cubes.InitTexture(2, 2, 1, kTexFormatRGBA32, false));
        // The previous block is 2 x 2 x 4 bytes x 6 faces = 96 bytes. The same pointer and size
        // after the refusal show that it was not replaced.
        const uint8_t* before = cubes.GetImageData();
        if (!c.supported)
            caps.shaderCaps &= ~kShaderCapsCubeArrays;
        LogCapture log;
        EXPECT_FALSE(cubes.InitTexture(c.width, c.height, c.count, c.format, false)) << c.message;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(cubes.GetImageData(), before);
        EXPECT_EQ(cubes.GetImageDataSize(), 96u);
    }
    GetGraphicsCaps().shaderCaps |= kShaderCapsCubeArrays;
    // Three cubemaps use exactly 18 slices, the largest count let through.
    EXPECT_TRUE(NewCubes().InitTexture(4, 4, 3, kTexFormatRGBA32, false));
    // The limits are raised so that the total size is what refuses: a face takes 8192 x 8192 x 4
    // bytes = 256 MB, and twelve of them come to 3 GB.
    GetGraphicsCaps().maxTextureSize = 16384;
    GetGraphicsCaps().maxTextureArraySlices = 2048;
    LogCapture log;
    EXPECT_FALSE(NewCubes().InitTexture(8192, 8192, 2, kTexFormatRGBA32, false));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"TextureCubeArray is too large; only support up to 2GB sizes"});
}

TEST_F(CubemapArrayTest, TheUploadSendsEveryFaceAndKeepOnUnloadHoldsTheDeviceTexture)
{
    // The sRGB format expected below needs both linear rendering and a stored colour space of 1;
    // one without the other gives the plain format.
    SetActiveColorSpace(kLinearColorSpace);
    CubemapArray& cubes = NewCubes();
    ASSERT_TRUE(cubes.InitTexture(4, 4, 2, kTexFormatRGBA32, true));
    cubes.SetStoredColorSpaceNoApply(1);
    cubes.UploadTexture();
    ASSERT_EQ(Uploads().size(), 1u);
    const GfxRecordedCall upload = Uploads()[0];
    EXPECT_EQ(upload.Get<const uint8_t*>(1), cubes.GetImageData());
    // One face's chain is 64 + 16 + 4 = 84 bytes; the device is given the face size, not the
    // total. Width, cubemap count, format and level count follow it.
    EXPECT_EQ(upload.Get<uint64_t>(2), 84u);
    EXPECT_EQ(upload.Get<int>(3), 4);
    EXPECT_EQ(upload.Get<int>(4), 2);
    EXPECT_EQ(upload.Get<GraphicsFormat>(5), kFormatRGBA8_SRGB);
    EXPECT_EQ(upload.Get<int>(6), 3);
    EXPECT_TRUE(cubes.IsUploaded());

    cubes.SetKeepOnUnload(true);
    // The plain unload leaves the texture in place and the upload after it sends nothing, so the
    // count stays at one. The forced unload releases it in spite of the flag.
    cubes.UnloadFromGfxDevice(false);
    EXPECT_TRUE(cubes.IsUploaded());
    cubes.UploadToGfxDevice();
    EXPECT_EQ(Uploads().size(), 1u);
    cubes.UnloadFromGfxDevice(true);
    EXPECT_FALSE(cubes.IsUploaded());

    cubes.SetKeepOnUnload(false);
    // Without the readable flag the block is given up after the upload, and ExtractImage then has
    // nothing to read.
    cubes.SetIsReadable(false);
    cubes.UploadTexture();
    EXPECT_EQ(cubes.GetImageData(), nullptr);
    ImageBuffer image;
    EXPECT_FALSE(cubes.ExtractImage(image, 0));

    LogCapture log;
    CubemapArray& compressed = NewCubes();
    ASSERT_TRUE(compressed.InitTexture(8, 8, 1, kTexFormatDXT1, true));
    compressed.RebuildMipMap();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Rebuilding mipmaps of compressed CubemapArray textures is not supported"});
}

TEST_F(CubemapArrayTest, TheStoredFormRoundTripsAndDamagedRecordsLoadEmpty)
{
    CubemapArray& source = NewCubes();
    ASSERT_TRUE(source.InitTexture(2, 2, 2, kTexFormatRGBA32, true));
    // A 2x2 face with mips is 16 + 4 = 20 bytes, so twelve faces take 240. The cast keeps the low
    // byte of i * 3, and the varied bytes would show a shifted or partial load.
    for (uint64_t i = 0; i < source.GetImageDataSize(); ++i)
        source.GetImageData()[i] = static_cast<uint8_t>(i * 3);
    const std::vector<uint8_t> bytes = WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); });
    CubemapArray& copy = NewCubes();
    {
        BytesCache cache(bytes);
        StreamBinaryReader reader(kNoTransferFlags);
        reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
        copy.DispatchTransferRead(reader);
    }
    EXPECT_EQ(copy.GetCubemapCount(), 2);
    EXPECT_EQ(copy.GetFaceDataSize(), 20u);
    ASSERT_EQ(copy.GetImageDataSize(), source.GetImageDataSize());
    EXPECT_EQ(std::memcmp(copy.GetImageData(), source.GetImageData(), source.GetImageDataSize()), 0);

    // The same record claiming more cubes than its bytes hold.
    std::vector<uint8_t> damaged = bytes;
    const int32_t two = 2;
    const int32_t many = 40;
    // m_CubemapCount follows m_Width, both after the base fields.
    for (size_t at = 0; at + 8 <= damaged.size(); ++at)
    {
        int32_t width = 0;
        int32_t count = 0;
        std::memcpy(&width, damaged.data() + at, 4);
        std::memcpy(&count, damaged.data() + at + 4, 4);
        // Tried at each byte offset, so the size of the base fields need not be known. The first
        // pair that reads 2, 2 is taken as width and count.
        if (width == 2 && count == two)
        {
            std::memcpy(damaged.data() + at + 4, &many, 4);
            uint32_t dataSize = 20u * 6u * 40u;
            // The data size lies four 32-bit fields after the width. It is raised to 4800 along
            // with the count, so the derived face size stays 20 and still holds its chain, and the
            // check that fails is the one against the 240 bytes present.
            std::memcpy(damaged.data() + at + 16, &dataSize, 4);
            break;
        }
    }
    CubemapArray& broken = NewCubes();
    LogCapture log;
    BytesCache cache(damaged);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, damaged.size());
    broken.DispatchTransferRead(reader);
    EXPECT_EQ(broken.GetImageData(), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("has damaged pixel data (pixel data smaller than its faces)"), std::string::npos) << log.Messages()[0];
}

TEST_F(CubemapArrayTest, ARecordInAFormatWithNoLevelSizeGivesNoImage)
{
    CubemapArray& source = NewCubes();
    ASSERT_TRUE(source.InitTexture(2, 2, 1, kTexFormatRGBA32, false));
    std::vector<uint8_t> bytes = WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); });
    // m_Width, m_CubemapCount and m_Format follow one another: the record now
    // says a crunched format (65), whose level size is not its dimensions', and
    // a width its 96 bytes could never hold in any format that has a size.
    bool found = false;
    for (size_t at = 0; at + 12 <= bytes.size() && !found; ++at)
    {
        int32_t fields[3] = {};
        std::memcpy(fields, bytes.data() + at, 12);
        if (fields[0] == 2 && fields[1] == 1 && fields[2] == kTexFormatRGBA32)
        {
            // The stored data size stays 96, so each of the six faces still counts as 96 / 6 = 16
            // bytes while the width says 300.
            const int32_t changed[3] = {300, 1, 65};
            std::memcpy(bytes.data() + at, changed, 12);
            found = true;
        }
    }
    // Unless the fields were found and changed, the rest would be testing an ordinary record.
    ASSERT_TRUE(found);
    CubemapArray& loaded = NewCubes();
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    loaded.DispatchTransferRead(reader);
    ImageBuffer image;
    // The test does not ask whether the load accepted the record; either way extraction has to
    // fail and leave the buffer without pixels.
    EXPECT_FALSE(loaded.ExtractImage(image, 0));
    EXPECT_FALSE(image.HasPixels());
}
} // namespace
