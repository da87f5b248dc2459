#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/Image/CrunchDecompression.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
// A 2D texture's stored record as a file may hold it, good or damaged, in
// version 2 or in version 1 (a "m_MipMap" flag for the mip count).
struct StoredTexture2D
{
    // Names the class the record stands in for, not this struct.
    static const char* GetTypeString() { return "Texture2D"; }

    // The defaults form a sound record: 4 x 2 texels of 4 bytes are 32 bytes, which is both
    // completeImageSize and the length of data. Changing one of these fields alone makes the
    // record contradict itself, which the damage cases rely on.
    int version = 2;
    core::string name = "Stored";
    int32_t forcedFallback = 4;
    bool downscale = false;
    int32_t width = 4;
    int32_t height = 2;
    int32_t completeImageSize = 32;
    int32_t format = kTexFormatRGBA32;
    int32_t mipCount = 1;
    bool mipMap = false;
    bool readable = true;
    bool streaming = false;
    int32_t priority = 0;
    int32_t imageCount = 1;
    int32_t dimension = 2;
    GLTextureSettings settings;
    int32_t lightmapFormat = 0;
    int32_t colorSpace = 0;
    std::vector<uint8_t> data = std::vector<uint8_t>(32, 0x5A);
    StreamingInfo stream;

    // The order of these calls is the byte layout of the record. It has to match what Texture2D
    // writes, since one test compares the bytes of the two directly, and the big-endian record
    // built by hand in the byte-swapping test repeats the same order value by value.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(forcedFallback, "m_ForcedFallbackFormat");
        transfer.Transfer(downscale, "m_DownscaleFallback");
        // Pads after the single-byte flag so that m_Width starts aligned.
        transfer.Align();
        transfer.Transfer(width, "m_Width", 0x10);
        transfer.Transfer(height, "m_Height", 0x10);
        transfer.Transfer(completeImageSize, "m_CompleteImageSize", 0x10);
        transfer.Transfer(format, "m_TextureFormat", 0x1);
        // Version 1 puts a one-byte flag here, so it shares the padding after the two flags that
        // follow; version 2 puts a four-byte count.
        if (version == 1)
            transfer.Transfer(mipMap, "m_MipMap");
        else
            transfer.Transfer(mipCount, "m_MipCount", 0x10);
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(streaming, "m_StreamingMipmaps");
        transfer.Align();
        transfer.Transfer(priority, "m_StreamingMipmapsPriority");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", 0x10);
        transfer.Transfer(dimension, "m_TextureDimension", 0x1);
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(lightmapFormat, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        // The length comes from data and not from completeImageSize, so a test can store a blob
        // that is longer or shorter than the image it claims to be.
        uint32_t size = static_cast<uint32_t>(data.size());
        transfer.TransferTypeless(&size, "image data");
        transfer.TransferTypelessData(size, data.data());
        transfer.TransferStreamingInfo("m_StreamData", stream);
    }
};

// The binary form of a texture, and a binary read of one, through its entries.
std::vector<uint8_t> WriteTexture(Texture2D& texture)
{
    // The bytes come from the texture's own write entry, so comparing them with WriteBinary of a
    // StoredTexture2D checks one layout against the other.
    return WriteBinaryWith([&texture](StreamBinaryWriter& writer) { texture.DispatchTransferWrite(writer); });
}

void ReadTexture(const std::vector<uint8_t>& bytes, Texture2D& texture, TransferFlags flags = kNoTransferFlags)
{
    // The reader works on this cache until the dispatch call returns, so the cache is declared
    // first and outlives it.
    BytesCache cache(bytes);
    StreamBinaryReader reader(flags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    texture.DispatchTransferRead(reader);
}

class Texture2DTransferTest : public TextureTest
{
protected:
    // The name differs from the "Stored" of the default record, so a name found after loading
    // shows where it came from.
    Texture2D& NewTexture2D() { return NewTexture<Texture2D>("Target"); }

    // Reads the record's bytes into the texture under the record's own tree.
    static void SafeRead(const std::vector<uint8_t>& bytes, StoredTexture2D& layout, Texture2D& texture,
                         TransferFlags flags = kNoTransferFlags)
    {
        // The tree is built from the layout while the bytes are passed separately. The values in
        // layout therefore need not be the ones in bytes, but the order and types of its fields
        // must describe them.
        TypeTree tree;
        BuildTypeTree(layout, tree);
        BytesCache blocks(bytes);
        SafeReader reader(flags, kMemDefault, tree.Root(), 0, bytes.size());
        reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
        texture.DispatchTransferSafeRead(reader);
    }
};

// Fills a texture with values that can be told apart, writes it once and loads the same bytes
// through both readers. Here the tree for the safe read comes from the source texture itself and
// not from StoredTexture2D.
TEST_F(Texture2DTransferTest, WritesAndReadsBackEveryField)
{
    GetGraphicsCaps().npotSupport = 2;
    Texture2D& source = NewTexture<Texture2D>("Checker");
    ASSERT_TRUE(source.InitTexture(8, 4, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0));
    SharedTextureData& pixels = *source.GetSharedTextureData();
    // An 8 x 4 chain has 32 + 8 + 2 + 1 = 43 texels, or 172 bytes. Steps of 7 modulo 256 repeat
    // only after 256 bytes, so no two of those bytes are equal and a shifted or swapped level
    // shows up in the comparison below.
    for (size_t i = 0; i < pixels.data.size(); ++i)
        pixels.data[i] = static_cast<uint8_t>(i * 7);
    source.SetStreamingMipmaps(true);
    source.SetStreamingMipmapsPriority(3);
    source.GetSettings().m_WrapU = 1;
    source.GetSettings().m_Aniso = 4;
    source.SetLightmapFormat(2);
    source.SetStoredColorSpaceNoApply(1);
    source.GetStreamData().path = "res.resS";
    source.GetStreamData().offset = 64;

    const std::vector<uint8_t> bytes = WriteTexture(source);
    // Pass 0 is the plain binary read, pass 1 the read through the type tree.
    for (int reader = 0; reader < 2; ++reader)
    {
        Texture2D& copy = NewTexture2D();
        if (reader == 0)
        {
            ReadTexture(bytes, copy);
        }
        else
        {
            TypeTree tree;
            TypeTreeBuilder builder(tree, kNoTransferFlags);
            source.DispatchTransferTypeTree(builder);
            BytesCache blocks(bytes);
            SafeReader safe(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
            safe.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
            copy.DispatchTransferSafeRead(safe);
        }
        EXPECT_STREQ(copy.GetName(), "Checker");
        EXPECT_EQ(copy.GetDataWidth(), 8);
        EXPECT_EQ(copy.GetDataHeight(), 4);
        EXPECT_EQ(copy.GetTextureFormat(), kTexFormatRGBA32);
        EXPECT_EQ(copy.GetCompleteImageSize(), source.GetCompleteImageSize());
        EXPECT_EQ(copy.GetStoredImageCount(), 1);
        EXPECT_EQ(copy.CountMipmaps(), 4);
        EXPECT_TRUE(copy.HasMipMap());
        EXPECT_EQ(copy.GetDimension(), kTexDim2D);
        EXPECT_TRUE(copy.GetStreamingMipmaps());
        EXPECT_EQ(copy.GetStreamingMipmapsPriority(), 3);
        EXPECT_EQ(copy.GetSettings().m_WrapU, 1);
        EXPECT_EQ(copy.GetAnisoLevel(), 4);
        EXPECT_EQ(copy.GetLightmapFormat(), 2);
        EXPECT_EQ(copy.GetStoredColorSpace(), 1);
        EXPECT_EQ(copy.GetStreamData().path, "res.resS");
        EXPECT_EQ(copy.GetStreamData().offset, 64u);
        EXPECT_EQ(copy.GetGPUWidth(), 8);
        ASSERT_NE(copy.GetSharedTextureData(), nullptr);
        EXPECT_TRUE(copy.GetSharedTextureData()->HasSameDescription(pixels));
        EXPECT_EQ(std::memcmp(copy.GetSharedTextureData()->GetData(), pixels.GetData(), pixels.imageSize), 0);
        // Writing the copy again must give identical bytes, which also covers stored fields that
        // have no check of their own above, such as the fallback format.
        EXPECT_EQ(WriteTexture(copy), bytes);
    }

    // Without pixels the description is written empty.
    Texture2D& empty = NewTexture2D();
    StoredTexture2D layout;
    // Only these fields drop to zero along with the dimension and the blob. The mip count of 1,
    // the readable flag and the fallback format of 4 keep the record's defaults, and the byte
    // comparison requires the same of a texture that was never initialised.
    layout.width = layout.height = layout.completeImageSize = layout.format = layout.imageCount = 0;
    layout.name = "Target";
    layout.dimension = 0;
    layout.data.clear();
    EXPECT_EQ(WriteTexture(empty), WriteBinary(layout));
}

// Pins the names and order of the root's children. Since the tree is of version 2 it lists
// m_MipCount and not m_MipMap, and the length and bytes of the pixel blob appear as the single
// child "image data".
TEST_F(Texture2DTransferTest, StartsItsTypeTreeWithABaseOfItsClass)
{
    Texture2D& texture = NewTexture2D();
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    texture.DispatchTransferTypeTree(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "Texture2D");
    EXPECT_EQ(root.Version(), 2);
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {"m_Name",
                                               "m_ForcedFallbackFormat",
                                               "m_DownscaleFallback",
                                               "m_Width",
                                               "m_Height",
                                               "m_CompleteImageSize",
                                               "m_TextureFormat",
                                               "m_MipCount",
                                               "m_IsReadable",
                                               "m_StreamingMipmaps",
                                               "m_StreamingMipmapsPriority",
                                               "m_ImageCount",
                                               "m_TextureDimension",
                                               "m_TextureSettings",
                                               "m_LightmapFormat",
                                               "m_ColorSpace",
                                               "image data",
                                               "m_StreamData"};
    EXPECT_EQ(names, expected);
    // The masks test one bit each, so further flags on these nodes do not fail the test.
    EXPECT_EQ(root.FindByPath("m_Width").MetaFlags() & 0x10, 0x10u);
    EXPECT_EQ(root.FindByPath("m_TextureFormat").MetaFlags() & 0x1, 0x1u);
    EXPECT_STREQ(root.FindByPath("image data").Type(), "TypelessData");
}

// A version 1 record has no mip count, so the loader must work it out from the flag and the size:
// 64 x 32 halves through 32, 16, 8, 4 and 2 down to 1, which makes 7 levels.
TEST_F(Texture2DTransferTest, VersionOneMipMapFlagGivesTheFullChainOfTheDeviceSize)
{
    GetGraphicsCaps().npotSupport = 2;
    StoredTexture2D stored;
    stored.version = 1;
    stored.width = 64;
    stored.height = 32;
    stored.mipMap = true;
    // The image size has to cover the same 7 levels, or the record would be refused as too small
    // for its chain.
    stored.completeImageSize = static_cast<int32_t>(CalculateMipChainDataSize(64, 32, kTexFormatRGBA32, 7));
    stored.data.assign(stored.completeImageSize, 1);
    // Out of range on purpose: 5 must come back as 1, and the -3 of the second load as 0.
    stored.colorSpace = 5;
    Texture2D& texture = NewTexture2D();
    SafeReadInto(stored, texture);
    EXPECT_EQ(texture.CountMipmaps(), 7);
    EXPECT_EQ(texture.GetSharedTextureData()->mipCount, 7);
    EXPECT_EQ(texture.GetStoredColorSpace(), 1);

    // Without the flag there is one level, 64 * 32 * 4 = 8192 bytes. The load goes into the same
    // texture, so it also shows that the earlier chain is replaced.
    stored.mipMap = false;
    stored.completeImageSize = 64 * 32 * 4;
    stored.data.assign(stored.completeImageSize, 1);
    stored.colorSpace = -3;
    SafeReadInto(stored, texture);
    EXPECT_FALSE(texture.HasMipMap());
    EXPECT_EQ(texture.GetStoredColorSpace(), 0);
}

// Swapping goes by the unit of the format: two bytes for ARGB4444, four for each float channel,
// and none for RGBA32, whose channels are single bytes. A swap of whole 32-bit words would wrongly
// reverse the last case.
TEST_F(Texture2DTransferTest, AByteSwappingReadSwapsThePixelUnitsOfItsFormat)
{
    struct Case
    {
        TextureFormat format;
        int width;
        std::vector<uint8_t> stored, expected;
    };
    const std::vector<Case> cases = {
        {kTexFormatARGB4444, 2, {1, 2, 3, 4}, {2, 1, 4, 3}},
        {kTexFormatARGBFloat,
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {4, 3, 2, 1, 8, 7, 6, 5, 12, 11, 10, 9, 16, 15, 14, 13}},
        {kTexFormatRGBA32, 1, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        // This record supplies the type tree for SafeRead; the bytes that are read are put
        // together by hand below.
        StoredTexture2D layout;
        layout.width = c.width;
        layout.height = 1;
        layout.format = c.format;
        layout.completeImageSize = static_cast<int32_t>(c.stored.size());
        layout.data = c.stored;
        // The same record laid out big-endian, as a file from the other byte
        // order holds it.
        ByteWriter big(true);
        // Follows StoredTexture2D::Transfer in its version 2 form: name, fallback format and
        // downscale flag first, then the sizes, format and mip count.
        big.Text("Stored").Put<int32_t>(4).Put<uint8_t>(0).Align();
        big.Put<int32_t>(c.width).Put<int32_t>(1).Put<int32_t>(layout.completeImageSize).Put<int32_t>(c.format).Put<int32_t>(1);
        big.Put<uint8_t>(1).Put<uint8_t>(0).Align().Put<int32_t>(0).Put<int32_t>(1).Put<int32_t>(2);
        // These six values are the texture settings; the two zeros on the next line are the
        // lightmap format and the color space, followed by the length of the blob.
        big.Put<int32_t>(1).Put<int32_t>(1).Put<float>(0.0f).Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(0);
        big.Put<int32_t>(0).Put<int32_t>(0).Put<int32_t>(static_cast<int32_t>(c.stored.size()));
        std::vector<uint8_t> bytes = big.Bytes();
        // The pixel bytes are appended as they stand, because their order is what the test is
        // about. Their lengths of 4 and 16 are multiples of four, so the tail can follow without
        // padding.
        bytes.insert(bytes.end(), c.stored.begin(), c.stored.end());
        ByteWriter tail(true);
        // The stream data: a zero offset, a zero size and an empty path.
        tail.Put<uint32_t>(0).Put<uint32_t>(0).Text("");
        bytes.insert(bytes.end(), tail.Bytes().begin(), tail.Bytes().end());

        Texture2D& texture = NewTexture2D();
        LogCapture log;
        SafeRead(bytes, layout, texture, kSwapEndianess);
        EXPECT_TRUE(log.Messages().empty()) << c.format;
        EXPECT_EQ(texture.GetDataWidth(), c.width);
        ASSERT_NE(texture.GetSharedTextureData(), nullptr) << c.format;
        const std::vector<uint8_t> read(texture.GetSharedTextureData()->GetData(),
                                        texture.GetSharedTextureData()->GetData() + c.expected.size());
        EXPECT_EQ(read, c.expected) << c.format;
    }
}

// Damages one sound record in one way at a time and loads it through both readers. A refused
// record must leave the texture without shared data and log exactly one message that carries the
// stored name and the texture's instance ID.
TEST_F(Texture2DTransferTest, ADamagedRecordLoadsWithoutPixelsAndNeverReadsPastItsBuffer)
{
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(StoredTexture2D&);
    };
    // The sizes are judged against the sound 32 bytes. Three mips of 4 x 2 need (8 + 2 + 1) * 4 =
    // 44 bytes, and an image count of 3 would need a blob of 96.
    const Case cases[] = {
        {"width", [](StoredTexture2D& s) { s.width = 16385; }},
        {"negative height", [](StoredTexture2D& s) { s.height = -2; }},
        {"format", [](StoredTexture2D& s) { s.format = 37; }},
        {"image size below the chain", [](StoredTexture2D& s) { s.completeImageSize = 16; }},
        {"mip chain larger than the image size", [](StoredTexture2D& s) { s.mipCount = 3; }},
        {"blob larger than the image", [](StoredTexture2D& s) { s.data.assign(4096, 0x77); }},
        {"blob smaller than the image", [](StoredTexture2D& s) { s.data.assign(8, 0x77); }},
        {"image count", [](StoredTexture2D& s) { s.imageCount = 3; }},
        {"image count without pixel bytes",
         [](StoredTexture2D& s)
         {
             // Any count times an image size of zero is zero, which equals the length of the empty
             // blob. Comparing the two lengths would therefore accept this record, and the count
             // has to be refused on other grounds.
             s.format = kTexFormatDXT1Crunched;
             s.completeImageSize = 0;
             s.imageCount = 1 << 29;
             s.data.clear();
         }},
        {"huge image size",
         [](StoredTexture2D& s)
         {
             // Two images of this size make 0xFFFFFFE0 bytes, which is -32 as a signed 32-bit
             // number, so the product has to be taken in a wider or unsigned type to compare
             // correctly with the 32 bytes stored.
             s.completeImageSize = 0x7FFFFFF0;
             s.imageCount = 2;
         }},
    };
    for (const Case& c : cases)
    {
        for (int reader = 0; reader < 2; ++reader)
        {
            // Built anew for each reader, so damage from one case cannot carry over into the next.
            StoredTexture2D stored;
            c.damage(stored);
            Texture2D& texture = NewTexture2D();
            LogCapture log;
            if (reader == 0)
            {
                const std::vector<uint8_t> bytes = WriteBinary(stored);
                ReadTexture(bytes, texture);
            }
            else
            {
                SafeReadInto(stored, texture);
            }
            EXPECT_EQ(texture.GetSharedTextureData(), nullptr) << c.what << " " << reader;
            ASSERT_EQ(log.Records().size(), 1u) << c.what << " " << reader;
            EXPECT_NE(log.Records()[0].message.find("'Stored'"), std::string::npos) << log.Records()[0].message;
            EXPECT_EQ(log.Records()[0].instanceID, texture.GetInstanceID());
            // A width that was refused must not stay behind in the texture either.
            EXPECT_LE(texture.GetDataWidth(), Texture2D::kMaxSize);
            // Nothing of it reaches the device.
            LogCapture quiet;
            // Uploading and asking for a writable image must both cope with a texture that has no
            // shared data.
            texture.UploadTexture(false);
            ImageView view;
            EXPECT_FALSE(texture.GetWritableImageReference(view, 0, 0));
            Destroy(texture);
        }
    }

    // The sound record still loads, through both readers.
    StoredTexture2D sound;
    for (int reader = 0; reader < 2; ++reader)
    {
        Texture2D& texture = NewTexture2D();
        LogCapture log;
        if (reader == 0)
            ReadTexture(WriteBinary(sound), texture);
        else
            SafeReadInto(sound, texture);
        EXPECT_TRUE(log.Messages().empty());
        ASSERT_NE(texture.GetSharedTextureData(), nullptr);
        // The last of the 32 bytes, so the blob arrived to its end.
        EXPECT_EQ(texture.GetSharedTextureData()->data[31], 0x5A);
    }
}

// The same streamed record is loaded twice, first without flags and then with bit 24 set. An empty
// blob is accepted for a texture that is not readable in the first case and refused in the second.
TEST_F(Texture2DTransferTest, ANonReadableTextureMayKeepNoPixelsWhenBit24IsClear)
{
    EXPECT_FALSE(IsBit24Clear(1u << 24));
    EXPECT_TRUE(IsBit24Clear(0x00FFFFFFu));
    StoredTexture2D streamed;
    streamed.readable = false;
    streamed.data.clear();
    streamed.stream.path = "res.resS";
    // Matches the 32 bytes of the image, which are expected in the named file and not in the
    // record.
    streamed.stream.size = 32;
    Texture2D& texture = NewTexture2D();
    {
        LogCapture log;
        ReadTexture(WriteBinary(streamed), texture);
        EXPECT_TRUE(log.Messages().empty());
    }
    // The description is kept although there are no pixels, so shared data exists but HasData is
    // false.
    ASSERT_NE(texture.GetSharedTextureData(), nullptr);
    EXPECT_FALSE(texture.GetSharedTextureData()->HasData());
    EXPECT_EQ(texture.GetStreamData().path, "res.resS");

    // With bit 24 set the empty blob does not match the image size.
    LogCapture log;
    // Reads into the texture that loaded well above. The refusal must also drop the shared data
    // left from that load.
    ReadTexture(WriteBinary(streamed), texture, 1u << 24);
    EXPECT_EQ(texture.GetSharedTextureData(), nullptr);
    EXPECT_EQ(log.Messages().size(), 1u);
}
// A texture whose stream data names a file writes no pixels when a reader
// may leave them out (not readable), and reads back streamed; a readable one
// keeps writing its pixels.
TEST_F(Texture2DTransferTest, AStreamedTextureWritesNoPixelsUnlessItIsReadable)
{
    Texture2D& source = NewTexture2D();
    // 4 x 4 texels of 4 bytes give the 64 bytes that the stream size and the last check use.
    ASSERT_TRUE(source.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    source.GetStreamData().path = "res.resS";
    source.GetStreamData().offset = 16;
    source.GetStreamData().size = 64;
    // The source still holds its pixels in memory; with the flag off they are left out when it is
    // written.
    source.SetIsReadable(false);
    const std::vector<uint8_t> bytes = WriteTexture(source);
    Texture2D& copy = NewTexture<Texture2D>("Copy");
    {
        LogCapture log;
        ReadTexture(bytes, copy);
        EXPECT_TRUE(log.Messages().empty());
    }
    ASSERT_NE(copy.GetSharedTextureData(), nullptr);
    EXPECT_FALSE(copy.GetSharedTextureData()->HasData());
    EXPECT_EQ(copy.GetStreamData().path, "res.resS");
    EXPECT_EQ(copy.GetStreamData().offset, 16u);
    EXPECT_EQ(copy.GetStreamData().size, 64u);

    source.SetIsReadable(true);
    const std::vector<uint8_t> readable = WriteTexture(source);
    // The flag takes one byte whether set or not and the blob's length is stored in both cases, so
    // the two records differ by the pixels alone.
    EXPECT_EQ(readable.size(), bytes.size() + 64) << "a readable texture stores its 64 bytes of pixels";
}

// A crunch decoder that reads any data as a DXT1 container, each level's
// blocks filled with the level number plus one.
class StoredCrunchDecoderDouble : public CrunchDecoder
{
public:
    // The decoder hands itself out as the handle and keeps no state per container, so Close has
    // nothing to free. Empty data gives null.
    void* Open(const void*, uint32_t dataSize) override { return dataSize != 0 ? this : nullptr; }
    bool GetTextureInfo(void*, CrunchTextureInfo& info) override
    {
        // One face is reported, which is why UnpackLevel fills destinations[0] and no other.
        info.faces = 1;
        info.userData0 = 1;
        info.format = 0;
        return true;
    }
    bool UnpackLevel(void*, void* const* destinations, uint32_t destinationSize, uint32_t, uint32_t level) override
    {
        // Level 0 is filled with bytes of 1, level 1 with bytes of 2, so the content tells which
        // level was unpacked.
        std::memset(destinations[0], static_cast<int>(level + 1), destinationSize);
        return true;
    }
    bool Close(void*) override { return true; }
};

// Loads one crunched record and uploads it twice, first with the default decoder, which fails, and
// then with the double. The second upload must send two plain images made from the unpacked
// blocks.
TEST_F(Texture2DTransferTest, CrunchedDataIsUnpackedBeforeItsUploadCopiesAreMade)
{
    // With this setting a 12 texel wide image is uploaded as two copies, one stretched and one
    // padded to a power of two.
    GetGraphicsCaps().npotSupport = 0;
    // Eight bytes that claim a 12 x 8 crunched image.
    StoredTexture2D stored;
    // As plain DXT1 this size takes 3 x 2 blocks of 8 bytes, 48 in all. The record holds 8 and
    // still loads, because crunched data is not measured against the size of its unpacked chain.
    stored.width = 12;
    stored.height = 8;
    stored.format = kTexFormatDXT1Crunched;
    stored.completeImageSize = 8;
    stored.data.assign(8, 0x42);
    Texture2D& texture = NewTexture2D();
    SafeReadInto(stored, texture);
    ASSERT_NE(texture.GetSharedTextureData(), nullptr);
    EXPECT_NE(texture.GetInitFlags() & kTexture2DCrunched, 0u);
    {
        // The default decoder reads nothing, so no copy is made.
        LogCapture log;
        m_Device.ClearLog();
        texture.UploadTexture(false);
        EXPECT_EQ(m_Device.CountCalls(kGfxOpUploadTexture2D), 0);
        EXPECT_FALSE(texture.IsUploaded());
        ASSERT_FALSE(log.Messages().empty());
        EXPECT_EQ(log.Messages()[0], "Failed getting crunch texture info.");
    }
    // Declared outside the block below so that it outlives the override that points to it.
    StoredCrunchDecoderDouble decoder;
    {
        Seam<CrunchDecoder>::ScopedOverride decoderSeam(&decoder);
        // Clears the calls of the failed attempt, so the count below belongs to this upload.
        m_Device.ClearLog();
        texture.UploadTexture(false);
    }
    // Asserted and not just expected, because the checks below index the first two uploads.
    ASSERT_EQ(m_Device.CountCalls(kGfxOpUploadTexture2D), 2);
    // Holds pointers into the device's log, so the log must not be cleared or added to before the
    // last check.
    std::vector<const GfxRecordedCall*> uploads;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpUploadTexture2D)
            uploads.push_back(&call);
    // The stretched copy is RGBA32, the padded one DXT1 blocks: neither is
    // uploaded as crunched data.
    EXPECT_EQ(uploads[0]->Get<GraphicsFormat>(6), GetGraphicsFormat(kTexFormatRGBA32, false));
    EXPECT_EQ(uploads[0]->Get<uint32_t>(8) & kTexture2DUploadCrunched, 0u);
    EXPECT_EQ(uploads[1]->Get<GraphicsFormat>(6), GetGraphicsFormat(kTexFormatDXT1, false));
    // The padded width: 12 goes up to the next power of two, 16, while the height of 8 already is
    // one.
    EXPECT_EQ(uploads[1]->Get<int>(4), 16);
}
// Two records that load well but give the upload nothing to copy: one without pixels in memory,
// one in a format whose levels cannot be padded block by block.
TEST_F(Texture2DTransferTest, RecordsWithoutReadableBlocksMakeNoUploadCopies)
{
    GetGraphicsCaps().npotSupport = 0;
    // Pixels left in the resource file: nothing to copy or upload, whatever
    // the image count claims.
    StoredTexture2D streamed;
    streamed.width = 3;
    streamed.height = 5;
    streamed.format = kTexFormatARGB4444;
    // 3 x 5 texels of 2 bytes.
    streamed.completeImageSize = 30;
    // With 30 bytes per image this count claims about 503 million bytes. The load accepts it since
    // no blob is stored, so the upload must notice the lack of pixels before it sizes anything by
    // the count.
    streamed.imageCount = 1 << 24;
    streamed.readable = false;
    streamed.data.clear();
    Texture2D& texture = NewTexture2D();
    SafeReadInto(streamed, texture);
    ASSERT_NE(texture.GetSharedTextureData(), nullptr);
    {
        LogCapture log;
        m_Device.ClearLog();
        texture.UploadTexture(false);
        // Compares the whole list, so a second message would fail the test as well.
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"No texture data available to upload"});
        EXPECT_EQ(m_Device.CountCalls(kGfxOpUploadTexture2D), 0);
    }
    // PVRTC levels are not rows of blocks: the padded copy is left as made.
    StoredTexture2D pvrtc;
    pvrtc.width = 12;
    pvrtc.height = 8;
    pvrtc.format = kTexFormatPVRTC_RGB2;
    pvrtc.completeImageSize = 48;
    pvrtc.data.assign(48, 0x33);
    Texture2D& other = NewTexture2D();
    SafeReadInto(pvrtc, other);
    SharedTextureData* main = nullptr;
    SharedTextureData* unscaled = nullptr;
    // Called directly and not through UploadTexture, so that the padded copy can be inspected
    // before it is sent or released.
    other.PrepareUploadData(main, unscaled);
    ASSERT_NE(unscaled, nullptr);
    EXPECT_EQ(unscaled->width, 16);
    // The stored blocks are all 0x33, so a different first byte shows that they were not copied
    // in.
    EXPECT_EQ(unscaled->data[0], 0xCD);
    // The two results belong to the caller here, so the test gives up both references itself.
    main->Release();
    unscaled->Release();
}
} // namespace
