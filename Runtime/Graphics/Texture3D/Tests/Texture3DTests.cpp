/*
 * Tests volumes on a recording device, where an upload can be inspected argument by argument. The
 * tests follow a volume's life: creation and refusal, upload and release of the block, pixel
 * reads, mip rebuilds, and the stored form in both versions, including damaged records. Expected
 * sizes are written out as sums over the levels, so they check CalculateDataSize and do not merely
 * repeat it. The last test goes through the module's registration and reads volumes by instance
 * id, as the particle code does. The fixture sets the device capabilities, and tests that need a
 * weaker device change them afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Image/ImagePixelBlocks.h"
#include "Runtime/Graphics/Image/TexturePixelAccess.h"
#include "Runtime/Graphics/Texture3D/Tests/Texture3DTestSupport.h"
#include "Runtime/Graphics/Texture3D/Texture3DModule.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
// A volume's stored record as a file may hold it: version 2, or version 1
// with "m_MipMap" in place of the mip count.
struct StoredTexture3D : StoredPixelBlockRecord
{
    static const char* GetTypeString() { return "Texture3D"; }

    // The defaults describe an intact record: 2x2x2 texels of 4 bytes are the 32 bytes that the
    // base record holds. A test then spoils or enlarges just the fields it is about.
    int version = 2;
    int32_t width = 2;
    int32_t height = 2;
    int32_t depth = 2;
    int32_t format = kTexFormatRGBA32;
    int32_t mipCount = 1;
    bool mipMap = false;
    uint32_t dataSize = 32;
    GLTextureSettings settings;
    bool readable = true;

    // The field names, order and alignment mirror Texture3D::Transfer, and have to be changed
    // along with it. Either version writes a single mip field, in the same place.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        TransferHead(transfer);
        transfer.Transfer(width, "m_Width", 0x10);
        transfer.Transfer(height, "m_Height", 0x10);
        transfer.Transfer(depth, "m_Depth", 0x10);
        transfer.Transfer(format, "m_Format");
        if (version == 1)
            transfer.Transfer(mipMap, "m_MipMap");
        else
            transfer.Transfer(mipCount, "m_MipCount", 0x10);
        transfer.Align();
        transfer.Transfer(dataSize, "m_DataSize", 0x10);
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Align();
        TransferBlock(transfer);
    }
};

// Gives each test a device that has 3D textures and full support for sizes that are not powers of
// two, so a refusal has to come from what the test itself sets up.
class Texture3DTest : public TextureTest
{
protected:
    void SetUp() override
    {
        // Registration comes first, since the tests create Texture3D objects through the class
        // registry.
        EnsureTexture3DClassForTests();
        TextureTest::SetUp();
        GetGraphicsCaps().has3DTextures = true;
        GetGraphicsCaps().npotSupport = 2;
    }
    Texture3D& NewVolume() { return NewTexture<Texture3D>("Volume"); }

    std::vector<GfxRecordedCall> Uploads() const { return RecordedCalls(kGfxOpUploadTexture3D); }
};

TEST_F(Texture3DTest, ANewVolumeHoldsItsMipChainFilledWith0xCDAndOnePixelOfPadding)
{
    Texture3D& volume = NewVolume();
    ASSERT_TRUE(volume.InitTexture(4, 2, 8, kTexFormatRGBA32, true));
    // Mips 4x2x8, 2x1x4, 1x1x2, 1x1x1.
    EXPECT_EQ(volume.CountMipmaps(), 4);
    // 75 texels of 4 bytes make 300 bytes. Depth shrinks along with the other sides, which is why
    // the second level has 8 texels and not 16.
    EXPECT_EQ(volume.GetImageDataSize(), 4u * (64 + 8 + 2 + 1));
    // Counting two of the four levels gives 288, which is also the offset at which level 2 starts.
    EXPECT_EQ(Texture3D::CalculateDataSize(2, 4, 2, 8, kTexFormatRGBA32), 4u * (64 + 8));
    const uint8_t* data = volume.GetImageData();
    // Runs 4 bytes past the reported size: the padding pixel is filled as well but is not part of
    // GetImageDataSize.
    for (uint64_t i = 0; i < volume.GetImageDataSize() + 4; ++i)
        ASSERT_EQ(data[i], 0xCD) << i;
    EXPECT_EQ(volume.GetTexelSize(), Vector2f(0.25f, 0.5f));
    EXPECT_EQ(volume.GetDimension(), kTexDim3D);
    EXPECT_EQ(volume.GetImageCount(), 8);
}

TEST_F(Texture3DTest, RefusedVolumesLogTheirReasonAndKeepThePreviousBlock)
{
    // One refused request. The field npot is the support level during the attempt: 1 refuses such
    // sizes when mips are wanted, 2 accepts them.
    struct Case
    {
        int width, height, depth;
        TextureFormat format;
        bool mips;
        int npot;
        const char* message;
    };
    // Each row passes the checks that come before the one it is meant for, so its message also
    // pins the order of the checks. The -4 row, for example, is no power of two either, but with
    // support level 2 it gets as far as the range check. The last row would need 2048 * 2048 * 128
    // * 16 bytes, which is 8 GB.
    const Case cases[] = {
        {3, 4, 4, kTexFormatRGBA32, true, 1, "NPOT Texture3D is not supported (3x4x4)"},
        {4, 4, 4, static_cast<TextureFormat>(40), false, 2, "Invalid texture format (40) for Texture3D"},
        {4, 4, 4, kTexFormatDXT1, false, 2, "Texture3D does not support compressed formats (format 10)"},
        {2049, 4, 4, kTexFormatAlpha8, false, 2, "Texture3D has out of range width / height / depth (2049x4x4, max allowed 2048)"},
        {4, 4, 2049, kTexFormatAlpha8, false, 2, "Texture3D has out of range width / height / depth (4x4x2049, max allowed 2048)"},
        {-4, 4, 4, kTexFormatAlpha8, false, 2, "Texture3D has out of range width / height / depth (-4x4x4, max allowed 2048)"},
        {2048, 2048, 128, kTexFormatRGBAFloat, false, 2, "Texture3D (2048x2048x128) is too large, currently up to 2GB is allowed"},
    };
    for (const Case& c : cases)
    {
        Texture3D& volume = NewVolume();
        // Works at whichever support level the previous row left behind, because 2 is a power of
        // two.
        ASSERT_TRUE(volume.InitTexture(2, 2, 2, kTexFormatRGBA32, false));
        const uint8_t* before = volume.GetImageData();
        GetGraphicsCaps().npotSupport = c.npot;
        LogCapture log;
        EXPECT_FALSE(volume.InitTexture(c.width, c.height, c.depth, c.format, c.mips)) << c.message;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{c.message});
        // The same pointer shows that the refusal came before the block was replaced; the size and
        // format below must still describe that old block.
        EXPECT_EQ(volume.GetImageData(), before);
        EXPECT_EQ(volume.GetDataWidth(), 2);
        EXPECT_EQ(volume.GetImageDataSize(), 32u);
        EXPECT_EQ(volume.GetFormat(), kTexFormatRGBA32);
    }
    // The edges that pass: 3x4x4 without mips on restricted support, and
    // 2048 on a side.
    GetGraphicsCaps().npotSupport = 1;
    EXPECT_TRUE(NewVolume().InitTexture(3, 4, 4, kTexFormatRGBA32, false));
    GetGraphicsCaps().npotSupport = 2;
    EXPECT_TRUE(NewVolume().InitTexture(2048, 1, 1, kTexFormatAlpha8, false));
}

TEST_F(Texture3DTest, TheUploadSendsTheWholeBlockWithTheLinearFormatAndANonReadableVolumeLetsItGo)
{
    SetActiveColorSpace(kLinearColorSpace);
    Texture3D& volume = NewVolume();
    ASSERT_TRUE(volume.InitTexture(2, 2, 4, kTexFormatRGBA32, true));
    // Asks for the sRGB reading in a linear project, the combination in which the format could
    // change. The upload is still expected to carry the plain UNorm format.
    volume.SetStoredColorSpaceNoApply(1);
    volume.UploadTexture();
    std::vector<GfxRecordedCall> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // The recorded arguments are, in order, the texture id, the block, its byte count, width,
    // height, depth, the format and the mip count. A 2x2x4 volume has three levels: 2x2x4, 1x1x2
    // and 1x1x1.
    EXPECT_EQ(uploads[0].Get<TextureID>(0), volume.GetTextureID());
    EXPECT_EQ(uploads[0].Get<const uint8_t*>(1), volume.GetImageData());
    EXPECT_EQ(uploads[0].Get<uint32_t>(2), volume.GetImageDataSize());
    EXPECT_EQ(uploads[0].Get<int>(3), 2);
    EXPECT_EQ(uploads[0].Get<int>(4), 2);
    EXPECT_EQ(uploads[0].Get<int>(5), 4);
    EXPECT_EQ(uploads[0].Get<GraphicsFormat>(6), kFormatRGBA8_UNorm);
    EXPECT_EQ(uploads[0].Get<int>(7), 3);
    EXPECT_TRUE(volume.IsUploaded());
    EXPECT_EQ(Texture::FindTextureByID(volume.GetTextureID()), &volume);

    // This second upload still sends the pixels; the block is gone once it returns, and everything
    // that reads pixels has to cope with that.
    volume.SetIsReadable(false);
    volume.UploadTexture();
    EXPECT_EQ(volume.GetImageData(), nullptr);
    EXPECT_EQ(volume.GetImageDataSize(), 0u);
    ImageBuffer image;
    EXPECT_FALSE(volume.ExtractImage(image, 0));
    std::vector<ColorRGBAf> colors(16, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    LogCapture log;
    volume.GetPixels(colors.data(), 0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Texture has no data"});
    // The failed read leaves the caller's colours as they were, so 0.5 survives.
    EXPECT_EQ(colors[0], ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));

    // A device without 3D textures is sent nothing, and nothing is said.
    Texture3D& other = NewVolume();
    ASSERT_TRUE(other.InitTexture(2, 2, 2, kTexFormatRGBA32, false));
    GetGraphicsCaps().has3DTextures = false;
    other.UploadTexture();
    // Both recorded uploads belong to the first volume; the second volume added none.
    EXPECT_EQ(Uploads().size(), 2u);
    EXPECT_FALSE(other.IsUploaded());
}

TEST_F(Texture3DTest, GetPixelsReadsOneMipWithItsSlicesStacked)
{
    // Supplies the pixel reader that GetPixels calls through, for the length of this test.
    Seam<ImagePixelBlockServices>::ScopedOverride pixels;
    pixels->getPixelBlock = &GetTexturePixels;
    Texture3D& volume = NewVolume();
    ASSERT_TRUE(volume.InitTexture(2, 2, 2, kTexFormatRGBA32, true));
    uint8_t* data = volume.GetImageData();
    // Gives texel i the red value i * 30, at most 210, so a texel read from the wrong slice is
    // noticed.
    for (int i = 0; i < 8; ++i)
        std::memcpy(data + i * 4, std::vector<uint8_t>{static_cast<uint8_t>(i * 30), 0, 0, 255}.data(), 4);
    // Level 1 starts after the 8 texels of level 0, at byte 8 * 4 = 32. Its green value 51 is 51 /
    // 255 = 0.2.
    std::memcpy(data + 32, std::vector<uint8_t>{0, 51, 0, 255}.data(), 4);
    std::vector<ColorRGBAf> colors(8);
    volume.GetPixels(colors.data(), 0);
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(colors[i].r, static_cast<float>(i * 30) / 255.0f) << i;
    ColorRGBAf top;
    volume.GetPixels(&top, 1);
    EXPECT_FLOAT_EQ(top.g, 0.2f);

    LogCapture log;
    // The volume has levels 0 and 1, so 2 is the first invalid one. The call with null colours
    // returns silently, which is why a single message is expected.
    volume.GetPixels(colors.data(), 2);
    volume.GetPixels(nullptr, 0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Invalid mip level"});
}

TEST_F(Texture3DTest, RebuildingMipsAveragesTheVolume)
{
    Texture3D& volume = NewVolume();
    ASSERT_TRUE(volume.InitTexture(2, 2, 2, kTexFormatAlpha8, true));
    uint8_t* data = volume.GetImageData();
    const uint8_t top[8] = {0, 10, 20, 30, 40, 50, 60, 70};
    std::memcpy(data, top, 8);
    volume.RebuildMipMap();
    // Byte 8 is the single texel of level 1: the eight values add up to 280, and 280 / 8 = 35. The
    // average has to span both slices, since the first slice alone would give 15.
    EXPECT_EQ(data[8], 35);
    Texture3D& flat = NewVolume();
    ASSERT_TRUE(flat.InitTexture(2, 2, 2, kTexFormatAlpha8, false));
    flat.RebuildMipMap();
    // Without mips, byte 8 is the padding pixel. It must keep its fill value: a rebuild may not
    // write a level that the volume does not have.
    EXPECT_EQ(flat.GetImageData()[8], 0xCD);
}

TEST_F(Texture3DTest, TheStoredFormRoundTripsAndVersionOneGivesTheFullChain)
{
    Texture3D& source = NewVolume();
    ASSERT_TRUE(source.InitTexture(4, 2, 2, kTexFormatRGBA32, true));
    // The pattern wraps at 256 and differs from byte to byte, so shifted or missing data fails the
    // memcmp. The block has 4 * (16 + 2 + 1) = 76 bytes.
    for (uint64_t i = 0; i < source.GetImageDataSize(); ++i)
        source.GetImageData()[i] = static_cast<uint8_t>(i * 7);
    source.GetSettings().m_WrapW = 1;
    const std::vector<uint8_t> bytes = WriteBinaryWith([&source](StreamBinaryWriter& writer) { source.DispatchTransferWrite(writer); });
    Texture3D& copy = NewVolume();
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    copy.DispatchTransferRead(reader);
    EXPECT_EQ(copy.GetDataWidth(), 4);
    EXPECT_EQ(copy.GetDepth(), 2);
    EXPECT_EQ(copy.CountMipmaps(), 3);
    EXPECT_EQ(copy.GetSettings().m_WrapW, 1);
    ASSERT_EQ(copy.GetImageDataSize(), source.GetImageDataSize());
    EXPECT_EQ(std::memcmp(copy.GetImageData(), source.GetImageData(), source.GetImageDataSize()), 0);

    // An older record stores just a flag for its mips, so the reader has to work out the count
    // from the size: 16x8x4 halves down to 1x1x1 in five levels, 2348 bytes in all.
    StoredTexture3D stored;
    stored.version = 1;
    stored.width = 16;
    stored.height = 8;
    stored.depth = 4;
    stored.mipMap = true;
    stored.data.assign(Texture3D::CalculateDataSize(5, 16, 8, 4, kTexFormatRGBA32), 3);
    stored.dataSize = static_cast<uint32_t>(stored.data.size());
    Texture3D& older = NewVolume();
    SafeReadInto(stored, older);
    EXPECT_EQ(older.CountMipmaps(), 5);
    EXPECT_EQ(older.GetImageDataSize(), stored.data.size());
}

// A damaged record must end as an empty volume with one message, not as a description that is
// larger than its pixels.
TEST_F(Texture3DTest, ARecordWhoseBytesCannotHoldItsVolumeLoadsEmpty)
{
    struct Case
    {
        int32_t width, height, depth, format, mipCount;
        size_t bytes;
    };
    // Rows with 4096 bytes have enough data for their top level, so it is the size, format or mip
    // count that gets them refused. The first row needs 4 * 4 * 4 * 4 = 256 bytes and has 32.
    const Case cases[] = {
        {4, 4, 4, kTexFormatRGBA32, 1, 32},      // too few bytes for the top level
        {2, 2, 2, kTexFormatRGBA32, 3, 32},      // the mips are missing
        {2, 2, 2, kTexFormatRGBA32, 9, 4096},    // more mips than the chain
        {2, 2, 2, kTexFormatDXT1, 1, 4096},      // compressed
        {4096, 1, 1, kTexFormatAlpha8, 1, 4096}, // out of range
        {2, 2, 2, 200, 1, 4096},                 // no format
    };
    for (const Case& c : cases)
    {
        StoredTexture3D stored;
        stored.width = c.width;
        stored.height = c.height;
        stored.depth = c.depth;
        stored.format = c.format;
        stored.mipCount = c.mipCount;
        stored.data.assign(c.bytes, 1);
        Texture3D& volume = NewVolume();
        LogCapture log;
        SafeReadInto(stored, volume);
        EXPECT_EQ(volume.GetImageData(), nullptr) << c.width << " " << c.mipCount;
        // The stored width is dropped together with the block, so later code cannot compute
        // offsets from it.
        EXPECT_EQ(volume.GetDataWidth(), 0);
        ASSERT_EQ(log.Messages().size(), 1u);
        EXPECT_NE(log.Messages()[0].find("Texture3D 'Stored' has damaged pixel data"), std::string::npos) << log.Messages()[0];
        // Waking up the empty volume must not reach the device, as there is no block to send.
        volume.AwakeAfterLoad(kAwakeLoadedFromDisk);
        EXPECT_TRUE(Uploads().empty());
    }
}
} // namespace

namespace
{
// The module's start-up gives the force fields' vector fields the size and
// the top level's texels of a 3D texture by its id; other ids and volumes
// without pixels give nothing.
TEST_F(Texture3DTest, TheModulesStartUpLetsVectorFieldsReadAVolumesTexels)
{
    // Keeps the vector field functions that the module installs from lasting beyond this test.
    Seam<ParticleVectorFieldTextures>::ScopedOverride guard;
    ModuleRegistration registration("Core");
    RegisterTexture3DModule(registration);
    // Runs the registered functions by hand, in place of the engine's start-up.
    for (ModuleRegistration::Function fill : registration.GetSeamFills())
        fill();
    Seam<ImagePixelBlockServices>::ScopedOverride pixels;
    pixels->getPixelBlock = &GetTexturePixels;

    Texture3D& volume = NewVolume();
    ASSERT_TRUE(volume.InitTexture(2, 1, 2, kTexFormatRGBAFloat, false));
    // Four texels of 16 bytes, matching 2x1x2. The negative value and the 2 show that the field
    // receives raw floats, not colours clamped to 0..1.
    const float texels[4][4] = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 2, 0}, {0.5f, 0.5f, 0, 0}};
    std::memcpy(volume.GetImageData(), texels, sizeof(texels));
    ParticleVectorFieldTextures& textures = GetParticleVectorFieldTextures();
    int32_t width = 0, height = 0, depth = 0;
    ASSERT_TRUE(textures.GetSize(volume.GetInstanceID(), width, height, depth));
    EXPECT_EQ(std::vector<int32_t>({width, height, depth}), std::vector<int32_t>({2, 1, 2}));
    std::vector<ColorRGBAf> field(4);
    ASSERT_TRUE(textures.GetPixels(volume.GetInstanceID(), field.data()));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(field[i], ColorRGBAf(texels[i][0], texels[i][1], texels[i][2], texels[i][3])) << i;

    Texture2D& flat = NewTexture<Texture2D>("Flat");
    // A valid id of another texture kind has to be turned down as well, since a vector field may
    // be given any texture's id.
    EXPECT_FALSE(textures.GetSize(flat.GetInstanceID(), width, height, depth));
    volume.SetIsReadable(false);
    volume.UploadTexture();
    LogCapture log;
    // The upload released the block, so the message comes from Texture3D::GetPixels, and the
    // caller must also learn of the failure through the result.
    EXPECT_FALSE(textures.GetPixels(volume.GetInstanceID(), field.data()));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Texture has no data"});
}
} // namespace
