/*
 * Checks how Texture2D allocates, shares, uploads and drops its pixels, using a device that
 * records its calls instead of a real one. InitTexture makes a SharedTextureData record;
 * UploadTexture or UploadImageDirect then turns pixels into a whole upload or an in-place update,
 * and a non-readable texture lets its record go afterwards. The tests steer these choices through
 * GetGraphicsCaps and scoped seam overrides, setting npotSupport before InitTexture where the
 * device size matters. They then read the device log, the captured messages and the record's
 * reference count. Clearing the device log just before a step keeps earlier calls out of its
 * counts.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceServices.h"
#include "Runtime/Graphics/Image/CrunchDecompression.h"
#include "Runtime/Graphics/Image/ImageDataSize.h"
#include "Runtime/Graphics/Texture/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/TextureFormat/TextureFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"

namespace
{
class Texture2DTest : public TextureTest
{
protected:
    Texture2D& NewTexture2D(const char* name = "T") { return NewTexture<Texture2D>(name); }

    // Counts the log records whose message is the text.
    static int CountMessages(const LogCapture& log, const std::string& text)
    {
        int count = 0;
        for (const std::string& message : log.Messages())
            count += message == text ? 1 : 0;
        return count;
    }

    // Gathers the whole uploads from the device log in call order; in-place updates are a separate
    // operation and are not included. The pointers lead into the log itself, so use them before
    // the next ClearLog.
    std::vector<const GfxRecordedCall*> Uploads() const
    {
        std::vector<const GfxRecordedCall*> uploads;
        for (const GfxRecordedCall& call : m_Device.GetLog())
            if (call.GetOperation() == kGfxOpUploadTexture2D)
                uploads.push_back(&call);
        return uploads;
    }
};

// RGBA32 pixels whose bytes tell where they sit.
void FillPattern(Texture2D& texture)
{
    ImageView level;
    // A failed ASSERT leaves only this helper, not the calling test, which would carry on with an
    // unpatterned texture.
    ASSERT_TRUE(texture.GetWritableImageReference(level, 0, 0));
    for (int y = 0; y < level.height; ++y)
        for (int x = 0; x < level.width; ++x)
        {
            uint8_t* pixel = level.GetRow(y) + x * 4;
            pixel[0] = static_cast<uint8_t>(x);
            pixel[1] = static_cast<uint8_t>(y);
            // Mixes both coordinates, so swapped axes show up: x = 2, y = 1 gives 33, while x = 1,
            // y = 2 gives 18.
            pixel[2] = static_cast<uint8_t>(x * 16 + y);
            pixel[3] = 0xFF;
        }
}

TEST_F(Texture2DTest, IsRegisteredWithAFactoryAndAnswersItsNullDefault)
{
    Object* object = Object::CreateInstanceOfType(TypeOf<Texture>(), TypeOf<Texture2D>());
    ASSERT_NE(object, nullptr);
    m_Objects.push_back(object);
    Texture2D& texture = *static_cast<Texture2D*>(object);
    EXPECT_STREQ(texture.GetType()->GetName(), "Texture2D");
    EXPECT_EQ(texture.QueryNullDefault(), 264u);
    // Before any InitTexture the texture holds no record and reports a format of its own for that
    // state, yet it already has an unscaled texture ID.
    EXPECT_EQ(texture.GetTextureFormat(), kTexture2DUninitializedFormat);
    EXPECT_EQ(texture.GetDimension(), 0);
    EXPECT_TRUE(texture.IsReadable());
    EXPECT_TRUE(texture.IsPowerOfTwo());
    EXPECT_EQ(texture.GetStreamingMipLevel(), -1);
    EXPECT_EQ(texture.GetSharedTextureData(), nullptr);
    EXPECT_NE(texture.GetUnscaledTextureID(), TextureID());
}

TEST_F(Texture2DTest, InitialisesUpTo16384AndRefusesOutOfRangeSizes)
{
    struct Case
    {
        int width, height;
        bool ok;
    };
    // The limit is inclusive and applies to each side alone: 16384 passes, 16385 fails even beside
    // a side of 4. Negative sides fail with the same message.
    for (const Case c : {Case{16384, 16384, true}, Case{16385, 4, false}, Case{4, 16385, false}, Case{-4, 4, false}, Case{4, -1, false}})
    {
        Texture2D& texture = NewTexture2D();
        LogCapture log;
        // Asking for no fill spares writing the largest case, 4096 x 4096 blocks of 8 bytes, or
        // 128 MB.
        EXPECT_EQ(texture.InitTexture(c.width, c.height, kTexFormatDXT1, kTexture2DDontFillData, 1, -1, nullptr, 0), c.ok)
            << c.width << "x" << c.height;
        if (c.ok)
        {
            EXPECT_EQ(texture.GetDataWidth(), c.width);
            ASSERT_NE(texture.GetSharedTextureData(), nullptr);
            // The DXT1 record is exactly the image size; the RGBA32 record checked further down
            // carries one extra pixel.
            EXPECT_EQ(texture.GetSharedTextureData()->data.size(), CalculateImageDataSize(c.width, c.height, kTexFormatDXT1));
            EXPECT_TRUE(log.Messages().empty());
        }
        else
        {
            ASSERT_EQ(log.Records().size(), 1u);
            EXPECT_EQ(log.Records()[0].message, "Texture has out of range width / height");
            EXPECT_EQ(log.Records()[0].instanceID, texture.GetInstanceID());
            // A refused size leaves a new texture without any record, not with an empty one.
            EXPECT_EQ(texture.GetSharedTextureData(), nullptr);
        }
        // Destroying the texture within the loop keeps the 128 MB case from staying alive through
        // the others.
        Destroy(texture);
    }
}

TEST_F(Texture2DTest, RefusesInvalidAndUnsampledFormats)
{
    Texture2D& texture = NewTexture2D();
    for (int format : {0, 35, 40, 60, 61, 66, -1, 1000})
    {
        // A new capture for each format means exactly one message is expected per refusal.
        LogCapture log;
        EXPECT_FALSE(texture.InitTexture(4, 4, static_cast<TextureFormat>(format), 0, 1, -1, nullptr, 0));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Invalid texture format (" + std::to_string(format) + ") for Texture2D"});
    }
    GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsFormat half = GetGraphicsFormat(kTexFormatRHalf, false);
    // Takes away only the sampling capability, so the format stays valid and the refusal comes
    // from the platform check, with a different message.
    caps.formatCaps[half] &= ~(1u << kUsageSample);
    {
        LogCapture log;
        EXPECT_FALSE(texture.InitTexture(4, 4, kTexFormatRHalf, 0, 1, -1, nullptr, 0));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"TextureFormat 15 is not supported on this platform"});
    }
    // With the bit back, the same call succeeds, which ties the refusal to that bit alone. It also
    // leaves the capabilities as they were.
    caps.formatCaps[half] |= 1u << kUsageSample;
    EXPECT_TRUE(texture.InitTexture(4, 4, kTexFormatRHalf, 0, 1, -1, nullptr, 0));
}

TEST_F(Texture2DTest, DeviceSizeFollowsTheNonPowerOfTwoSupport)
{
    struct Case
    {
        int npot;
        uint32_t flags;
        int glWidth, glHeight;
    };
    // With rounding off, compressed data under restricted support (1) keeps its size, so the DXT1
    // case without mipmaps expects 100 x 60.
    GetGraphicsCaps().roundRestrictedNPOT = false;
    // Support 2 keeps 100 x 60 even with mipmaps, support 0 rounds each side up to 128 x 64, and
    // support 1 rounds only when mipmaps are asked for.
    for (const Case c : {Case{2, 0, 100, 60}, Case{0, 0, 128, 64}, Case{1, 0, 100, 60}, Case{1, kTexture2DMipmaps, 128, 64},
                         Case{2, kTexture2DMipmaps, 100, 60}})
    {
        GetGraphicsCaps().npotSupport = c.npot;
        Texture2D& texture = NewTexture2D();
        ASSERT_TRUE(texture.InitTexture(100, 60, kTexFormatDXT1, c.flags, 1, -1, nullptr, 0));
        EXPECT_EQ(texture.GetGPUWidth(), c.glWidth) << c.npot << " " << c.flags;
        EXPECT_EQ(texture.GetGPUHeight(), c.glHeight) << c.npot << " " << c.flags;
        // The texel size follows the device size: a width rounded to 128 gives 1/128, not 1/100.
        EXPECT_FLOAT_EQ(texture.GetTexelSize().x, 1.0f / static_cast<float>(c.glWidth));
        // False even where the device size is 128 x 64, because the question is about the data's
        // own size.
        EXPECT_FALSE(texture.IsPowerOfTwo());
        Destroy(texture);
    }
    // Restricted support that rounds compressed textures.
    GetGraphicsCaps().npotSupport = 1;
    GetGraphicsCaps().roundRestrictedNPOT = true;
    // The format decides under this setting: DXT1 goes from 100 to 128 and from 30 to 32, while
    // RGBA32 keeps 100 and 6.
    EXPECT_EQ(Texture2D::ComputeGLSize(100, false, kTexFormatDXT1), 128);
    EXPECT_EQ(Texture2D::ComputeGLSize(100, false, kTexFormatRGBA32), 100);
    EXPECT_EQ(Texture2D::ComputeGLSize(30, false, kTexFormatDXT1), 32);
    EXPECT_EQ(Texture2D::ComputeGLSize(6, false, kTexFormatRGBA32), 6);
}

TEST_F(Texture2DTest, KeepsARequestedMipCountOnlyWithinTheFullChain)
{
    GetGraphicsCaps().npotSupport = 2;
    struct Case
    {
        uint32_t flags;
        int requested, expected;
    };
    // A 256 x 256 chain runs 256, 128, 64, 32, 16, 8, 4, 2, 1, so nine levels are the most it can
    // hold. A request for 20 is not cut down to 9 but falls back to 1, and -1 means the full
    // chain, or one level without the mipmap flag.
    for (const Case c : {Case{kTexture2DMipmaps, 20, 1}, Case{kTexture2DMipmaps, 9, 9}, Case{kTexture2DMipmaps, -1, 9}, Case{0, -1, 1},
                         Case{kTexture2DMipmaps, 3, 3}})
    {
        Texture2D& texture = NewTexture2D();
        ASSERT_TRUE(texture.InitTexture(256, 256, kTexFormatRGBA32, c.flags, 1, c.requested, nullptr, 0));
        EXPECT_EQ(texture.GetSharedTextureData()->mipCount, c.expected) << c.requested;
        EXPECT_EQ(texture.HasMipMap(), c.expected > 1);
        // CountMipmaps gives the length of the full chain, not the stored count: a texture made
        // with 3 levels still answers 9.
        EXPECT_EQ(texture.CountMipmaps(), c.expected > 1 ? 9 : 1);
        Destroy(texture);
    }
}

// The shared data the device was handed for release, kept as a render
// thread keeps it until the upload that reads it has run.
std::vector<SharedTextureData*> s_HeldForDevice;
// Takes over the reference that comes with the pointer and does not release it, so whoever empties
// s_HeldForDevice must release every entry first.
void HoldSharedDataForDevice(SharedTextureData* data)
{
    s_HeldForDevice.push_back(data);
}

TEST_F(Texture2DTest, AnUnreadableTexturesUploadedPixelsLiveUntilTheDeviceReleasesThem)
{
    GetGraphicsCaps().npotSupport = 2;
    Seam<GfxDeviceServices>::ScopedOverride deviceServices;
    deviceServices->releaseSharedTextureData = &HoldSharedDataForDevice;
    s_HeldForDevice.clear();
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    SharedTextureData* data = texture.GetSharedTextureData();
    // 64 bytes are the 4 x 4 pixels at 4 bytes each.
    std::memset(data->GetData(), 0x5A, 64);
    // Being unreadable is what makes the upload drop the texture's record, so this must come
    // before UploadTexture.
    texture.SetIsReadable(false);
    m_Device.ClearLog();
    texture.UploadTexture(false);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // The upload went by pointer (bit 0); the texture let its pixels go, and
    // the reference of the upload went to the device.
    EXPECT_NE(uploads[0]->Get<uint32_t>(8) & kTexture2DUploadAlways, 0u);
    EXPECT_EQ(texture.GetSharedTextureData(), nullptr);
    ASSERT_EQ(s_HeldForDevice, std::vector<SharedTextureData*>{data});
    // The one reference left is the held one, so the record and the pointer in the recorded call
    // stay valid until the loop below releases it.
    EXPECT_EQ(data->GetRefCount(), 1);
    const uint8_t* pixels = uploads[0]->Get<const uint8_t*>(2);
    EXPECT_EQ(pixels, data->GetData());
    EXPECT_EQ(pixels[0], 0x5A);
    EXPECT_EQ(pixels[63], 0x5A);
    for (SharedTextureData* held : s_HeldForDevice)
        held->Release();
    s_HeldForDevice.clear();
}

// A texture already on the device is updated in place while the device
// texture keeps the shape the last whole upload gave it (size, format, one
// level); anything else, or a caller that asks for it, uploads it whole.
TEST_F(Texture2DTest, AnUploadOfTheSameShapeUpdatesTheDeviceTextureInPlace)
{
    GetGraphicsCaps().npotSupport = 2;
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(4, 2, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    // Fills the image with one byte value, uploads it and answers which operation was used. It
    // first checks that the whole uploads and in-place updates add up to exactly one, so a call
    // that did nothing or uploaded twice fails here.
    const auto upload = [&](bool dontUseSubImage, uint8_t fill)
    {
        std::memset(texture.GetSharedTextureData()->GetData(), fill, texture.GetSharedTextureData()->imageSize);
        // Each run starts with an empty device log, so code after a call sees the calls of that
        // upload alone.
        m_Device.ClearLog();
        texture.UploadTexture(dontUseSubImage);
        EXPECT_EQ(Uploads().size() + static_cast<size_t>(m_Device.CountCalls(kGfxOpUploadTextureSubData2D)), 1u) << "one upload";
        return Uploads().empty() ? kGfxOpUploadTextureSubData2D : kGfxOpUploadTexture2D;
    };
    EXPECT_EQ(upload(false, 1), kGfxOpUploadTexture2D) << "not on the device yet";
    EXPECT_EQ(upload(false, 2), kGfxOpUploadTextureSubData2D);
    const GfxRecordedCall* update = nullptr;
    for (const GfxRecordedCall& call : m_Device.GetLog())
        if (call.GetOperation() == kGfxOpUploadTextureSubData2D)
            update = &call;
    ASSERT_NE(update, nullptr);
    EXPECT_EQ(update->Get<const uint8_t*>(1), texture.GetSharedTextureData()->GetData());
    // The update covers the whole level: 4 * 2 pixels at 4 bytes are 32 bytes, at offset 0, 0 with
    // size 4 x 2.
    EXPECT_EQ(update->Get<uint32_t>(2), 32u);
    EXPECT_EQ(update->Get<int>(3), 0) << "mip 0";
    EXPECT_EQ(update->Get<int>(4), 0);
    EXPECT_EQ(update->Get<int>(5), 0);
    EXPECT_EQ(update->Get<int>(6), 4);
    EXPECT_EQ(update->Get<int>(7), 2);
    // Byte 31 is the last of the image and holds the second fill value, so the update points at
    // the new pixels to their end.
    EXPECT_EQ(update->Get<const uint8_t*>(1)[31], 2);
    EXPECT_EQ(upload(true, 3), kGfxOpUploadTexture2D) << "asked to upload whole";
    GetGraphicsCaps().disableSubTextureUpload = true;
    EXPECT_EQ(upload(false, 4), kGfxOpUploadTexture2D) << "the device takes no updates in place";
    // Switched back, so that the later cases are decided by shape and not by this capability.
    GetGraphicsCaps().disableSubTextureUpload = false;
    // The Metal device converts formats on whole uploads only.
    const GfxDeviceRenderer renderer = m_Device.GetRenderer();
    m_Device.SetRenderer(kGfxRendererMetal);
    EXPECT_EQ(upload(false, 4), kGfxOpUploadTexture2D);
    // The renderer must be restored too, or the in-place update expected after the resize would go
    // up whole.
    m_Device.SetRenderer(renderer);
    // A new size that keeps the device texture: the first upload makes it anew.
    ASSERT_TRUE(texture.InitTexture(8, 2, kTexFormatRGBA32, kTexture2DKeepGpuTexture, 1, -1, nullptr, 0));
    EXPECT_EQ(upload(false, 5), kGfxOpUploadTexture2D);
    EXPECT_EQ(Uploads()[0]->Get<int>(4), 8);
    // The whole upload just before set the new shape, so the next one with the same shape goes in
    // place again.
    EXPECT_EQ(upload(false, 6), kGfxOpUploadTextureSubData2D);
    // So does a new format of the same size.
    ASSERT_TRUE(texture.InitTexture(8, 2, kTexFormatARGB32, kTexture2DKeepGpuTexture, 1, -1, nullptr, 0));
    EXPECT_EQ(upload(false, 7), kGfxOpUploadTexture2D);
    // A mip chain goes up whole every time.
    ASSERT_TRUE(texture.InitTexture(8, 2, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0));
    EXPECT_EQ(upload(false, 8), kGfxOpUploadTexture2D);
    // The second upload has the same shape as the first and still goes up whole, which shows that
    // the mip chain alone rules out an update.
    EXPECT_EQ(upload(false, 9), kGfxOpUploadTexture2D);
}

TEST_F(Texture2DTest, AFailedInitialisationLeavesTheOldDataAndDeviceTexture)
{
    GetGraphicsCaps().npotSupport = 2;
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    texture.UploadTexture(false);
    ASSERT_TRUE(texture.IsUploaded());
    SharedTextureData* data = texture.GetSharedTextureData();
    // Cleared after the first upload, so the delete count at the end covers only the failed
    // initialisations.
    m_Device.ClearLog();
    LogCapture log;
    EXPECT_FALSE(texture.InitTexture(16385, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    EXPECT_FALSE(texture.InitTexture(4, 4, static_cast<TextureFormat>(37), 0, 1, -1, nullptr, 0));
    // 16384 x 16384 RGBA32 is 1 GB an image: four images pass 32 bits, silently.
    EXPECT_FALSE(texture.InitTexture(16384, 16384, kTexFormatRGBA32, 0, 4, -1, nullptr, 0));
    // Only the bad size and the bad format are reported; the overflowing image count adds no
    // message.
    EXPECT_EQ(log.Messages().size(), 2u);
    // The same pointer, width and uploaded state show that the checks come before the old record
    // or device texture is let go.
    EXPECT_EQ(texture.GetSharedTextureData(), data);
    EXPECT_EQ(texture.GetDataWidth(), 4);
    EXPECT_TRUE(texture.IsUploaded());
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDeleteTexture), 0);
}

TEST_F(Texture2DTest, ImageSizesPassing32BitsFailSilently)
{
    uint64_t size = 0;
    // One image is 16384 * 16384 * 4 = 2^30 bytes. Three of them fit in 32 bits, and four make
    // 2^32, which does not.
    EXPECT_TRUE(Texture2D::ComputeImageSize(16384, 16384, kTexFormatRGBA32, 0, 3, 1, size));
    // The size given back is that of a single image, although the overflow check counts all of
    // them.
    EXPECT_EQ(size, 1ull << 30);
    EXPECT_FALSE(Texture2D::ComputeImageSize(16384, 16384, kTexFormatRGBA32, 0, 4, 1, size));
    // The product fits, the extra pixel does not: 2^32 - 1 bytes of Alpha8.
    EXPECT_FALSE(Texture2D::ComputeImageSize(16384, 16384, kTexFormatAlpha8, 0, 16, 1, size));
    // An Alpha8 image of this size is 2^28 bytes, so fifteen take 4026531840 bytes and leave room
    // below 2^32.
    EXPECT_TRUE(Texture2D::ComputeImageSize(16384, 16384, kTexFormatAlpha8, 0, 15, 1, size));
    // A negative image count is refused even though the image itself is tiny.
    EXPECT_FALSE(Texture2D::ComputeImageSize(4, 4, kTexFormatAlpha8, 0, -1, 1, size));
    // Crunched data has no size of its own.
    EXPECT_TRUE(Texture2D::ComputeImageSize(64, 64, kTexFormatDXT1Crunched, 0, 1, 1, size));
    // Success with size 0 is a valid answer, so callers must go by the returned bool and not treat
    // 0 as failure.
    EXPECT_EQ(size, 0u);
}

TEST_F(Texture2DTest, NewDataIsFilledUnlessAskedNotToAndCrunchedFormatsAreMarked)
{
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(2, 2, kTexFormatRGBA32, 0, 2, -1, nullptr, 0));
    const SharedTextureData& data = *texture.GetSharedTextureData();
    // Two images of 2 * 2 * 4 = 16 bytes, plus one extra pixel of 4 bytes, make 36.
    EXPECT_EQ(data.data.size(), 2u * 16u + 4u);
    EXPECT_EQ(data.imageCount, 2);
    EXPECT_EQ(data.imageSize, 16u);
    // The loop runs over the whole buffer, so the extra pixel has to carry the fill value too.
    for (uint8_t byte : data.data)
        EXPECT_EQ(byte, 0xCD);
    // This is the size of one image; the second image and the extra pixel do not count.
    EXPECT_EQ(texture.GetCompleteImageSize(), 16);
    EXPECT_EQ(texture.GetDimension(), kTexDim2D);

    ASSERT_TRUE(texture.InitTexture(8, 8, kTexFormatDXT5, kTexture2DCrunched, 1, -1, nullptr, 0));
    // The flag and the format are kept in step both ways: DXT5 with the flag becomes DXT5Crunched,
    // and a crunched format given without the flag sets it, as the ETC case below shows.
    EXPECT_EQ(texture.GetTextureFormat(), kTexFormatDXT5Crunched);
    EXPECT_NE(texture.GetInitFlags() & kTexture2DCrunched, 0u);
    // Nothing is allocated for a crunched format, because its size cannot be worked out from width
    // and height.
    EXPECT_EQ(texture.GetSharedTextureData()->data.size(), 0u);
    ASSERT_TRUE(texture.InitTexture(8, 8, kTexFormatETC_RGB4Crunched, 0, 1, -1, nullptr, 0));
    EXPECT_NE(texture.GetInitFlags() & kTexture2DCrunched, 0u);
}

TEST_F(Texture2DTest, SharedDataIsCopiedBeforeAWriteAndOnlyAMatchingRecordIsAccepted)
{
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    SharedTextureData* original = texture.GetSharedTextureData();
    // A second reference makes the record shared, which is what forces the copy when write access
    // is asked for.
    original->AddRef();
    ImageView view;
    const uint32_t updates = texture.GetUpdateCount();
    ASSERT_TRUE(texture.GetWritableImageReference(view, 0, 0));
    // Asking for write access counts as an update at once, before any pixel is changed.
    EXPECT_EQ(texture.GetUpdateCount(), updates + 1);
    EXPECT_NE(texture.GetSharedTextureData(), original);
    // The texture gave up its reference to the original when it took the copy, so only the one
    // added above remains.
    EXPECT_EQ(original->GetRefCount(), 1);
    EXPECT_EQ(texture.GetSharedTextureData()->GetRefCount(), 1);
    EXPECT_EQ(texture.GetSharedTextureData()->memLabel, kMemTexture);
    EXPECT_EQ(view.pixels, texture.GetSharedTextureData()->GetData());
    view.pixels[0] = 7;
    // The write went to the copy, and the original still holds its fill byte.
    EXPECT_EQ(original->data[0], 0xCD);

    // A record of the same description is taken; another is refused.
    EXPECT_TRUE(texture.SetSharedTextureData(original));
    // Accepting a record adds a reference rather than taking over the caller's, so the caller
    // still releases its own.
    EXPECT_EQ(original->GetRefCount(), 2);
    original->Release();
    EXPECT_EQ(texture.GetSharedTextureData(), original);
    // Same format and counts but 8 wide instead of 4; 8 * 4 * 4 gives the 128 bytes. The width
    // alone gets it refused.
    SharedTextureData* other = SharedTextureData::Create(kMemTexture, 8, 4, kTexFormatRGBA32, 128, 1, 1, SharedTextureData::kAllocateData);
    EXPECT_FALSE(texture.SetSharedTextureData(other));
    // A refused record stays with the caller, whose reference has to be released here.
    other->Release();
    // Null is accepted whatever the description and simply drops the record; write access fails
    // from then on.
    EXPECT_TRUE(texture.SetSharedTextureData(nullptr));
    EXPECT_EQ(texture.GetSharedTextureData(), nullptr);
    EXPECT_FALSE(texture.GetWritableImageReference(view, 0, 0));

    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatDXT1, 0, 1, -1, nullptr, 0));
    // Write access is refused for block-compressed data even though the record exists.
    EXPECT_FALSE(texture.GetWritableImageReference(view, 0, 0));
}

TEST_F(Texture2DTest, RecordsOfTextureCacheTexturesUseThatLabel)
{
    Texture2D* texture = CreateObjectFromCode<Texture2D>(kMemTextureCache);
    m_Objects.push_back(texture);
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    // The record takes its memory label from the one the texture was created with. The next line
    // shows a label outside the texture ones falling back to kMemTexture.
    EXPECT_EQ(texture->GetSharedTextureData()->memLabel, kMemTextureCache);
    EXPECT_EQ(GetSharedTextureDataLabel(kMemBaseObject), kMemTexture);
}

TEST_F(Texture2DTest, UploadsItsLevelsUnderItsIdAndNamesTheDeviceTexture)
{
    GetGraphicsCaps().npotSupport = 2;
    Texture2D& texture = NewTexture2D("Checker");
    ASSERT_TRUE(texture.InitTexture(8, 8, kTexFormatRGBA32, kTexture2DMipmaps | kTexture2DUploadFlag8, 1, -1, nullptr, 0));
    m_Device.ClearLog();
    texture.UploadTexture(false);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const GfxRecordedCall& upload = *uploads[0];
    // The qualified call asks for the main device texture. The unqualified one answers with the
    // unscaled texture's ID once there is such a copy, so the two are equal only without it.
    EXPECT_EQ(upload.Get<TextureID>(0), texture.Texture::GetTextureID());
    EXPECT_EQ(upload.Get<const uint8_t*>(2), texture.GetSharedTextureData()->GetData());
    // The chain of 8, 4, 2 and 1 takes 256 + 64 + 16 + 4 = 340 bytes; the record's extra pixel is
    // not uploaded.
    EXPECT_EQ(upload.Get<uint32_t>(3), CalculateMipChainDataSize(8, 8, kTexFormatRGBA32, 4));
    EXPECT_EQ(upload.Get<int>(4), 8);
    EXPECT_EQ(upload.Get<GraphicsFormat>(6), GetGraphicsFormat(kTexFormatRGBA32, false));
    EXPECT_EQ(upload.Get<int>(7), 4);
    // The readable bit is there because the texture keeps its pixels, and the flag given to
    // InitTexture is passed on under an upload bit of its own.
    EXPECT_EQ(upload.Get<uint32_t>(8), kTexture2DUploadAlways | kTexture2DUploadReadable | kTexture2DUploadPassedFlag8);
    EXPECT_EQ(Texture::FindTextureByID(texture.Texture::GetTextureID()), &texture);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 1);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureName), 1);
    EXPECT_TRUE(texture.IsUploaded());
    EXPECT_FALSE(texture.HasUnscaledTexture());
    EXPECT_EQ(texture.GetTextureID(), texture.Texture::GetTextureID());

    // The unload deletes it; a texture whose readability a script released
    // ignores unforced unloads and every upload.
    texture.UnloadFromGfxDevice(false);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDeleteTexture), 1);
    EXPECT_FALSE(texture.IsUploaded());
    // Uploading again works because a readable texture kept its pixels through the unload.
    texture.UploadToGfxDevice();
    ASSERT_TRUE(texture.IsUploaded());
    texture.ReleaseReadability();
    m_Device.ClearLog();
    texture.UnloadFromGfxDevice(false);
    texture.UploadToGfxDevice();
    // Zero calls of any kind: the unforced unload and the upload both return without touching the
    // device, and the texture stays on it.
    EXPECT_EQ(m_Device.GetCallCount(), 0u);
    // Only the forced unload still deletes the device texture after readability was released.
    texture.UnloadFromGfxDevice(true);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDeleteTexture), 1);
}

TEST_F(Texture2DTest, ANonReadableTextureDropsItsPixelsAfterUploadAndReloadsOnlyFromStreamData)
{
    GetGraphicsCaps().npotSupport = 2;
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    texture.SetIsReadable(false);
    // Still reloadable at this point, since the pixels are in memory until the upload drops them.
    EXPECT_TRUE(texture.IsReloadable());
    texture.UploadTexture(false);
    EXPECT_TRUE(texture.IsUploaded());
    EXPECT_EQ(texture.GetSharedTextureData(), nullptr);
    // Without the readable bit, the flags show that the CPU copy will not be kept.
    EXPECT_EQ(Uploads()[0]->Get<uint32_t>(8), static_cast<uint32_t>(kTexture2DUploadAlways));
    EXPECT_FALSE(texture.IsReloadable());
    EXPECT_FALSE(texture.CanReloadFromDisk());
    // Naming a stream path is enough to make the texture reloadable again; no pixels are loaded
    // here.
    texture.GetStreamData().path = "archive:/CAB-textures.resS";
    EXPECT_TRUE(texture.IsReloadable());
    texture.ReleaseReadability();
    // Released readability outweighs the stream path.
    EXPECT_FALSE(texture.IsReloadable());
}

TEST_F(Texture2DTest, UploadsAnImageDirectlyOnlyIntoATextureWithoutPixels)
{
    GetGraphicsCaps().npotSupport = 2;
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(4, 2, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    std::vector<uint8_t> pixels(4 * 2 * 4, 9);
    // The row stride of 16 bytes is 4 pixels of 4 bytes.
    const ImageView image(4, 2, 16, kTexFormatRGBA32, pixels.data());
    // Refused while the texture has a record of its own, although size and format match.
    EXPECT_FALSE(texture.UploadImageDirect(image, 0));
    EXPECT_TRUE(texture.SetSharedTextureData(nullptr));
    // With the record gone, the image must still match the texture: this one has the wrong width
    // and the next the wrong format.
    EXPECT_FALSE(texture.UploadImageDirect(ImageView(2, 2, 8, kTexFormatRGBA32, pixels.data()), 0));
    EXPECT_FALSE(texture.UploadImageDirect(ImageView(4, 2, 8, kTexFormatR8, pixels.data()), 0));

    m_Device.ClearLog();
    ASSERT_TRUE(texture.UploadImageDirect(image, 0));
    ASSERT_EQ(Uploads().size(), 1u);
    // The caller's pixels go to the device by pointer without a copy, so they have to outlive the
    // upload.
    EXPECT_EQ(Uploads()[0]->Get<const uint8_t*>(2), pixels.data());
    EXPECT_EQ(Uploads()[0]->Get<uint32_t>(3), 32u);
    EXPECT_TRUE(texture.IsUploaded());
    // Once uploaded, level 0 is updated in place.
    m_Device.ClearLog();
    ASSERT_TRUE(texture.UploadImageDirect(image, 3));
    EXPECT_TRUE(Uploads().empty());
    ASSERT_EQ(m_Device.CountCalls(kGfxOpUploadTextureSubData2D), 1);
    GetGraphicsCaps().disableSubTextureUpload = true;
    ASSERT_TRUE(texture.UploadImageDirect(image, 3));
    // The log was not cleared since the in-place update, so this one entry comes from the call
    // made with updates disabled.
    EXPECT_EQ(Uploads().size(), 1u);
}

TEST_F(Texture2DTest, UploadWithoutDataNamesWhyNothingWasUploaded)
{
    Texture2D& texture = NewTexture2D();
    {
        LogCapture log;
        // The texture was never initialised, so it has neither a record nor a size, and that is
        // reported as an error.
        texture.UploadTexture(false);
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].message, "No texture data available to upload");
        EXPECT_EQ(log.Records()[0].type, kLogTypeError);
        EXPECT_EQ(log.Records()[0].instanceID, texture.GetInstanceID());
    }
    static uint8_t nativeTexture[4];
    // A non-null native pointer registers that texture with the device and marks the texture
    // external, which also makes it not reloadable.
    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nativeTexture, 0));
    EXPECT_EQ(m_Device.CountCalls(kGfxOpRegisterNativeTexture), 1);
    EXPECT_NE(texture.GetInitFlags() & kTexture2DExternalNative, 0u);
    EXPECT_FALSE(texture.IsReloadable());
    {
        LogCapture log;
        texture.UploadTexture(false);
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_EQ(log.Records()[0].message, "You are trying to upload data for texture created with external texture pointer");
        // A warning, unlike the error for a texture without data.
        EXPECT_EQ(log.Records()[0].type, kLogTypeWarning);
    }
    texture.UnloadFromGfxDevice(false);
    // An external texture is unregistered by the unload, and an unforced unload is enough.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpUnregisterNativeTexture), 1);
    // A texture of zero size has nothing to upload and says nothing.
    ASSERT_TRUE(texture.InitTexture(0, 0, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    LogCapture log;
    m_Device.ClearLog();
    texture.UploadTexture(false);
    // Zero sides pass InitTexture, where negative ones fail, and the upload then returns quietly.
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_TRUE(Uploads().empty());
}

TEST_F(Texture2DTest, WithoutNpotSupportTheUploadStretchesAndPadsACopy)
{
    GetGraphicsCaps().npotSupport = 0;
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(3, 3, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    FillPattern(texture);
    // Without any support the side of 3 rounds up to 4, so the image no longer fits its device
    // texture and two copies are needed.
    EXPECT_EQ(texture.GetGPUWidth(), 4);

    SharedTextureData* main = nullptr;
    SharedTextureData* unscaled = nullptr;
    // Gives two new records: main is stretched to the device size, unscaled keeps the pixels'
    // scale and is padded. The caller owns a reference to each and releases them below.
    texture.PrepareUploadData(main, unscaled);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(unscaled, nullptr);
    EXPECT_NE(main, texture.GetSharedTextureData());
    EXPECT_EQ(main->width, 4);
    EXPECT_EQ(main->height, 4);
    EXPECT_EQ(unscaled->width, 4);
    EXPECT_EQ(unscaled->format, kTexFormatRGBA32);
    // The padded copy: the image at the top-left, its last column and row
    // repeated outwards.
    ImageView padded;
    ASSERT_TRUE(unscaled->GetImageReference(padded, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* pixel = padded.GetRow(y) + x * 4;
            // Red holds the source column and green the source row, so column 3 has to repeat
            // column 2, and row 3 has to repeat row 2.
            EXPECT_EQ(pixel[0], std::min(x, 2)) << x << "," << y;
            EXPECT_EQ(pixel[1], std::min(y, 2)) << x << "," << y;
        }
    // The stretched copy is the image scaled over the whole size: columns
    // step through the image's columns instead of repeating the last.
    ImageView stretched;
    ASSERT_TRUE(main->GetImageReference(stretched, 0, 0));
    EXPECT_EQ(stretched.GetRow(0)[0], 0);
    // Scaling may blend neighbouring columns, so only the rising order is checked and not exact
    // values.
    for (int x = 1; x < 4; ++x)
        EXPECT_GE(stretched.GetRow(0)[x * 4], stretched.GetRow(0)[(x - 1) * 4]);
    // Both copies are 4 x 4 pixels of 4 bytes, 64 bytes each, and must differ, or the stretch
    // would only have padded.
    EXPECT_NE(std::memcmp(stretched.pixels, padded.pixels, 64), 0);
    // The source's largest column value is 2, so the scaling may not overshoot it at the far
    // corner.
    EXPECT_LE(stretched.GetRow(3)[3 * 4 + 0], 2);
    main->Release();
    unscaled->Release();

    m_Device.ClearLog();
    texture.UploadTexture(false);
    const auto uploads = Uploads();
    ASSERT_EQ(uploads.size(), 2u);
    // The order is fixed: the stretched copy goes first under the main ID, then the padded one
    // under the unscaled ID.
    EXPECT_EQ(uploads[0]->Get<TextureID>(0), texture.Texture::GetTextureID());
    EXPECT_EQ(uploads[1]->Get<TextureID>(0), texture.GetUnscaledTextureID());
    EXPECT_EQ(uploads[1]->Get<int>(4), 4);
    EXPECT_EQ(uploads[1]->Get<uint32_t>(8), static_cast<uint32_t>(kTexture2DUploadAlways));
    EXPECT_TRUE(texture.HasUnscaledTexture());
    // GetTextureID now answers with the unscaled texture, so code that needs the stretched one
    // must use the base class call.
    EXPECT_NE(texture.GetTextureID(), texture.Texture::GetTextureID());
    EXPECT_EQ(Texture::FindTextureByID(texture.GetUnscaledTextureID()), &texture);
    // Both device textures get their sampling parameters, one call each.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpSetTextureParams), 2);

    // Both device textures go with the unload.
    texture.UnloadFromGfxDevice(true);
    EXPECT_EQ(m_Device.CountCalls(kGfxOpDeleteTexture), 2);
    EXPECT_FALSE(texture.HasUnscaledTexture());
}

TEST_F(Texture2DTest, ABlockCompressedCopyIsPaddedWithZeroBlocks)
{
    GetGraphicsCaps().npotSupport = 0;
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(12, 8, kTexFormatDXT1, 0, 1, -1, nullptr, 0));
    SharedTextureData& data = *texture.GetSharedTextureData();
    // Starting at 1 keeps all 48 source bytes non-zero (3 x 2 blocks of 8 bytes), so padding
    // cannot be mistaken for copied data.
    for (size_t i = 0; i < data.data.size(); ++i)
        data.data[i] = static_cast<uint8_t>(i + 1);
    SharedTextureData* main = nullptr;
    SharedTextureData* unscaled = nullptr;
    texture.PrepareUploadData(main, unscaled);
    ASSERT_NE(unscaled, nullptr);
    // The stretched copy is decoded to RGBA32, while the padded copy keeps the blocks as they are.
    EXPECT_EQ(main->format, kTexFormatRGBA32);
    EXPECT_EQ(unscaled->format, kTexFormatDXT1);
    // The row offsets below rely on this width: 16 pixels are 4 blocks, or 32 bytes a block row,
    // against 24 in the source.
    ASSERT_EQ(unscaled->width, 16);
    // Block rows of 3 blocks (24 bytes) land in rows of 4 blocks.
    for (int row = 0; row < 2; ++row)
    {
        EXPECT_EQ(std::memcmp(unscaled->GetData() + row * 32, data.GetData() + row * 24, 24), 0);
        for (int i = 24; i < 32; ++i)
            EXPECT_EQ(unscaled->GetData()[row * 32 + i], 0);
    }
    main->Release();
    unscaled->Release();
}

TEST_F(Texture2DTest, RebuildsMipsOfUncompressedDataOnly)
{
    GetGraphicsCaps().npotSupport = 2;
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(2, 2, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0));
    ImageView top;
    ASSERT_TRUE(texture.GetWritableImageReference(top, 0, 0));
    // Only the 2 x 2 top level is written. The 1 x 1 level keeps other bytes, so finding 0x40
    // there later shows that the rebuild wrote it.
    std::memset(top.pixels, 0x40, 16);
    texture.RebuildMipMap();
    ImageView last;
    ASSERT_TRUE(texture.GetWritableImageReference(last, 0, 1));
    EXPECT_EQ(last.width, 1);
    EXPECT_EQ(last.pixels[0], 0x40);

    ASSERT_TRUE(texture.InitTexture(4, 4, kTexFormatDXT5, kTexture2DMipmaps, 1, -1, nullptr, 0));
    LogCapture log;
    texture.RebuildMipMap();
    // Compressed data is answered with one message and no failure value, so the caller learns of
    // it only from the log.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"});
}

TEST_F(Texture2DTest, ExtractsAnImageOnlyWhileItHasPixels)
{
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(3, 2, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    FillPattern(texture);
    ImageBuffer image;
    ASSERT_TRUE(texture.ExtractImage(image, 0));
    EXPECT_EQ(image.width, 3);
    // Pixel 2 of row 1 starts at byte 8; FillPattern put x = 2 in its first byte and y = 1 in its
    // second.
    EXPECT_EQ(image.GetRow(1)[2 * 4 + 0], 2);
    EXPECT_EQ(image.GetRow(1)[2 * 4 + 1], 1);
    // Dropping the record leaves size and format in place, so the failure below comes from the
    // lack of pixels alone.
    EXPECT_TRUE(texture.SetSharedTextureData(nullptr));
    LogCapture log;
    ImageBuffer none;
    EXPECT_FALSE(texture.ExtractImage(none, 0));
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_EQ(log.Records()[0].message, "Texture is not accessible.");
    EXPECT_EQ(log.Records()[0].instanceID, texture.GetInstanceID());
}

// What the asynchronous upload seam was handed.
struct Texture2DQueuedUpload
{
    int count = 0;
    TextureUploadRequest request;
    // The seam takes a plain function, which cannot carry state, so the count and the request live
    // in one static instance. It outlasts a test and has to be reset by whoever uses it.
    static Texture2DQueuedUpload& Get()
    {
        static Texture2DQueuedUpload s_Queued;
        return s_Queued;
    }
    static TextureUploadHandle Queue(const StreamingInfo&, const TextureUploadRequest& request)
    {
        ++Get().count;
        // The request is copied, because the caller's object may be gone by the time the test
        // looks at it.
        Get().request = request;
        // The handle needs a pointer, but this one does not lead to a real AsyncUploadRequest and
        // must not be read through. The test's isUploadDone ignores its handle.
        static AsyncUploadRequest* s_Command = reinterpret_cast<AsyncUploadRequest*>(&Get());
        return TextureUploadHandle{s_Command, 1};
    }
};

TEST_F(Texture2DTest, AStreamedTextureDescribesItsAsynchronousUpload)
{
    Seam<TextureServices>::ScopedOverride textureServicesSeam;
    GetGraphicsCaps().npotSupport = 0;
    Texture2DQueuedUpload::Get() = Texture2DQueuedUpload();
    TextureServices& services = *textureServicesSeam;
    services.queueUpload = &Texture2DQueuedUpload::Queue;
    // Reports every upload as finished, so nothing in the test waits for a queue that does not
    // run.
    services.isUploadDone = [](const TextureUploadHandle&) { return true; };
    // Skipping one level makes the request start at 12 x 8 instead of 24 x 16.
    services.streamingMipsToSkip = [] { return 1; };
    int streamed = 0;
    static int* s_Streamed = &streamed;
    services.addStreamingTexture = [](Texture&) { ++*s_Streamed; };

    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.InitTexture(24, 16, kTexFormatRGBA32, kTexture2DMipmaps, 1, -1, nullptr, 0));
    EXPECT_EQ(texture.GetGPUWidth(), 32);
    texture.SetIsReadable(false);
    texture.SetStreamingMipmaps(true);
    texture.GetStreamData().path = "res.resS";
    texture.GetStreamData().offset = 100;
    texture.AwakeFromLoadThreaded();
    ASSERT_EQ(Texture2DQueuedUpload::Get().count, 1);
    const TextureUploadRequest& request = Texture2DQueuedUpload::Get().request;
    EXPECT_EQ(request.format, kTexFormatRGBA32);
    EXPECT_EQ(request.mipsToSkip, 1);
    EXPECT_EQ(request.width, 12);
    EXPECT_EQ(request.height, 8);
    // The 24 x 16 chain has five levels (24, 12, 6, 3, 1 wide), so four are left after the skip.
    EXPECT_EQ(request.mipCount, texture.GetSharedTextureData()->mipCount - 1);
    // The skipped level lies first in the stream: 24 * 16 * 4 = 1536 bytes on top of the texture's
    // own offset of 100 gives 1636.
    EXPECT_EQ(request.offset, 100u + 24u * 16u * 4u);
    // Four levels from 12 x 8 down take 384 + 96 + 24 + 4 = 508 bytes.
    EXPECT_EQ(request.dataSize, CalculateMipChainDataSize(12, 8, kTexFormatRGBA32, request.mipCount));
    EXPECT_NE(request.path.find("res.resS"), core::string::npos);
    EXPECT_EQ(request.uploadBits, static_cast<uint32_t>(kTextureUploadHasMips | kTextureUploadScaled | kTextureUploadUnscaledCopy));
    // The device size is worked out again from the reduced size: 12 rounds up to 16, while the
    // padded copy still reads rows of 12 pixels.
    EXPECT_EQ(request.stretchedCopy.deviceWidth, 16);
    EXPECT_EQ(request.paddedCopy.dataWidth, 12);
    EXPECT_EQ(request.unscaledTextureID, texture.GetUnscaledTextureID());
    EXPECT_TRUE(texture.HasUnscaledTexture());
    // Counts as uploaded as soon as the request is queued, before any awake on the main path.
    EXPECT_TRUE(texture.IsUploaded());

    // The awake forces the upload through and lets the CPU pixels go.
    streamed = 0;
    m_Device.ClearLog();
    texture.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(texture.GetSharedTextureData(), nullptr);
    EXPECT_EQ(streamed, 1);
    // The awake made no direct upload, since the pixels travel with the queued request.
    EXPECT_TRUE(Uploads().empty());
    EXPECT_EQ(Texture::FindTextureByID(texture.GetUnscaledTextureID()), &texture);
    EXPECT_TRUE(texture.IsAsyncUploadComplete());
    // A texture without stream data uploads its own pixels, unless told not to.
    Texture2D& plain = NewTexture2D();
    ASSERT_TRUE(plain.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr, 0));
    plain.AwakeAfterLoad(static_cast<AwakeFromLoadMode>(kAwakeLoadedFromDisk | kAwakeSkipTextureUpload));
    // The device log was last cleared before the streamed texture awoke, so this still covers both
    // textures.
    EXPECT_TRUE(Uploads().empty());
    plain.AwakeAfterLoad(kAwakeLoadedFromDisk);
    EXPECT_EQ(Uploads().size(), 1u);
}

// A crunch decoder that reads any data as a DXT1 container of the size it is
// told, each level's blocks filled with the level number plus one.
class Texture2DCrunchDecoderDouble : public CrunchDecoder
{
public:
    // Any non-empty data opens, and the decoder serves as its own handle; empty data gives null,
    // which means failure.
    void* Open(const void*, uint32_t dataSize) override { return dataSize != 0 ? this : nullptr; }
    bool GetTextureInfo(void*, CrunchTextureInfo& info) override
    {
        info.width = 8;
        info.height = 8;
        // An 8 x 8 image has four levels, 8, 4, 2 and 1, and DXT1 blocks take 8 bytes each.
        info.levels = 4;
        info.faces = 1;
        info.bytesPerBlock = 8;
        info.userData0 = 1;
        info.format = 0;
        return true;
    }
    bool UnpackLevel(void*, void* const* destinations, uint32_t destinationSize, uint32_t, uint32_t level) override
    {
        // Only the first destination is written, which fits the single face reported above.
        std::memset(destinations[0], static_cast<int>(level + 1), destinationSize);
        return true;
    }
    bool Close(void*) override { return true; }
};

TEST_F(Texture2DTest, CrunchedDataIsUnpackedBeforeItsUpload)
{
    Texture2DCrunchDecoderDouble decoder;
    // Held in an optional so that the override can end halfway through the test. The decoder is
    // declared first and therefore outlives it.
    std::optional<Seam<CrunchDecoder>::ScopedOverride> decoderSeam(std::in_place, &decoder);
    // The bytes are arbitrary, since the decoder looks only at whether the size is zero.
    std::vector<uint8_t> container(40, 0xEE);
    Texture2DUploadDesc desc;
    desc.texture = TextureID(77);
    desc.data = container.data();
    desc.dataSize = container.size();
    desc.width = 8;
    desc.height = 8;
    desc.mipCount = 4;
    desc.format = kTexFormatDXT1Crunched;
    desc.uploadFlags = kTexture2DUploadAlways | kTexture2DUploadCrunched;
    desc.device = &m_Device;
    m_Device.ClearLog();
    UploadTexture2DData(desc);
    ASSERT_EQ(Uploads().size(), 1u);
    EXPECT_EQ(Uploads()[0]->Get<GraphicsFormat>(6), GetGraphicsFormat(kTexFormatDXT1, false));
    // Unpacked DXT1 data takes 32 + 8 + 8 + 8 = 56 bytes, as each level smaller than a block still
    // fills one. The size is that of the unpacked chain, not the 40 bytes passed in.
    EXPECT_EQ(Uploads()[0]->Get<uint32_t>(3), CalculateFullMipChainDataSize(8, 8, kTexFormatDXT1));
    EXPECT_EQ(Uploads()[0]->Get<int>(7), 4);
    // The crunched bit is taken off, because the device receives plain DXT1.
    EXPECT_EQ(Uploads()[0]->Get<uint32_t>(8), static_cast<uint32_t>(kTexture2DUploadAlways));
    // Ends the override, so the same description is now refused at reading the container's info.
    decoderSeam.reset();

    LogCapture log;
    m_Device.ClearLog();
    UploadTexture2DData(desc);
    // A failed unpack uploads nothing; the compressed bytes are not passed on in its place.
    EXPECT_TRUE(Uploads().empty());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Failed getting crunch texture info.",
                                                        "Failed to decompress Crunch texture data (size 8x8 format 28 mips 4)"}));
}

TEST_F(Texture2DTest, ResetClearsTheStreamingSettings)
{
    Texture2D& texture = NewTexture2D();
    // Every setting is first moved away from its default, so the checks after Reset cannot pass by
    // chance.
    texture.SetStreamingMipmaps(true);
    texture.SetStreamingMipmapsPriority(5);
    texture.SetStreamingMipLevel(2);
    texture.GetSettings().m_FilterMode = 0;
    texture.Reset();
    EXPECT_FALSE(texture.GetStreamingMipmaps());
    EXPECT_EQ(texture.GetStreamingMipmapsPriority(), 0);
    // The level returns to -1, the value a newly created texture has, and not to 0, which would be
    // a real level.
    EXPECT_EQ(texture.GetStreamingMipLevel(), -1);
    EXPECT_EQ(texture.GetFilterMode(), 1);
}
} // namespace
