/*
 * Drives BaseVideoTexture through a subclass whose frames the test supplies, and checks size,
 * pixel buffer, uploads, play state and the static list of textures. No GPU is involved: the
 * fixture installs a recording device, and uploads are counted from its log. A test creates
 * textures with NewTexture, calls InitVideoMemory where it needs pixels, and clears the log when
 * only later calls should count. TearDown deletes the textures while the recording device is still
 * set.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Modules/Video/BaseVideoTexture.h"
#include "Modules/Video/Tests/VideoTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Image/ImageView.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A video source the test drives: a frame is either there this update or not.
class TestVideoTexture : public BaseVideoTexture
{
    VELTO_DECLARE_OBJECT_CLASS(TestVideoTexture, BaseVideoTexture)

public:
    TestVideoTexture(MemLabelId label, ObjectCreationMode mode) : BaseVideoTexture(label, mode) {}
    void Update() override
    {
        ++updates;
        // One waiting frame gives one upload; the flag is then dropped, so a second Update without
        // a new frame uploads nothing.
        if (frameWaiting)
            UploadImageBuffer();
        frameWaiting = false;
    }
    int updates = 0;
    bool frameWaiting = false;
};
} // namespace

VELTO_IMPLEMENT_OBJECT_CLASS(TestVideoTexture, 900901, "")

namespace
{
class BaseVideoTextureTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureVideoClassesForTests();
        SetGfxDevice(&m_Device);
        // Without this support, sizes such as 640 x 480 bring the warning; a test that wants
        // silence sets it to 1 itself.
        GetGraphicsCaps().npotSupport = 0;
    }
    void TearDown() override
    {
        // Deleting comes before the device is unset, so a texture that releases GPU resources
        // still finds the recording device.
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        SetGfxDevice(nullptr);
    }
    TestVideoTexture& NewTexture()
    {
        TestVideoTexture* texture = CreateObjectFromCode<TestVideoTexture>();
        m_Objects.push_back(texture);
        return *texture;
    }
    int CountCalls(GfxOperation operation) const
    {
        int count = 0;
        // The count covers the log since the last ClearLog, or since the device was made.
        for (const GfxRecordedCall& call : m_Device.GetLog())
            count += call.GetOperation() == operation ? 1 : 0;
        return count;
    }

    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    // Owned by the fixture. A test that deletes an object itself must take it out of here first,
    // or TearDown deletes it again.
    std::vector<Object*> m_Objects;
};

TEST_F(BaseVideoTextureTest, ANewTextureIsSixteenBySixteen)
{
    TestVideoTexture& texture = NewTexture();
    EXPECT_EQ(16, texture.GetDataWidth());
    EXPECT_EQ(16, texture.GetDataHeight());
    // 1 / 16 = 0.0625.
    EXPECT_FLOAT_EQ(0.0625f, texture.GetTexelSize().x);
    EXPECT_FLOAT_EQ(0.0625f, texture.GetTexelSize().y);
    EXPECT_EQ(nullptr, texture.GetImageBuffer());
    EXPECT_FALSE(texture.IsPlaying());
}

TEST_F(BaseVideoTextureTest, NonPowerOfTwoSizeWarnsAndAllocatesAPaddedOpaqueBlackBuffer)
{
    TestVideoTexture& texture = NewTexture();
    LogCapture log;
    texture.InitVideoMemory(640, 480);

    // Exactly one record: neither 640 nor 480 is a power of two, yet the warning comes once for
    // the size, not once per side.
    ASSERT_EQ(1u, log.Records().size());
    EXPECT_EQ("Warning! Video texture requires non-power-of-two-textures support in hardware.", log.Records()[0].message);
    EXPECT_NE(0u, log.Records()[0].mode & kLogModeNoStackTrace);
    ASSERT_NE(nullptr, texture.GetImageBuffer());
    EXPECT_EQ(640, texture.GetDataWidth());
    EXPECT_FLOAT_EQ(1.0f / 480.0f, texture.GetTexelSize().y);
    // The spare row in front of the image belongs to the allocation too:
    // 640 x 481 pixels are writable.
    uint32_t* image = texture.GetImageBuffer();
    // The image pointer lies one row into the allocation, so index -640 is the first pixel of the
    // spare row.
    image[-640] = 0;
    // Reads and writes the last pixel without changing it, because the loop below still expects
    // 255 there.
    image[640 * 480 - 1] |= 0;
    for (int i = 0; i < 640 * 480; ++i)
        ASSERT_EQ(255u, image[i]) << i; // alpha first (format 5)
    EXPECT_EQ(1, CountCalls(kGfxOpUploadTexture2D));
    EXPECT_TRUE(texture.DidUpdateThisFrame());
    // 640 * 480 * 4 = 1228800 bytes: the spare row is not part of the reported size.
    EXPECT_EQ(640 * 480 * 4, texture.GetRuntimeMemorySize());
}

TEST_F(BaseVideoTextureTest, PowerOfTwoSizesAndSupportingDevicesDoNotWarn)
{
    TestVideoTexture& texture = NewTexture();
    LogCapture log;
    // Both sides are powers of two, so this is silent even with npotSupport at 0. The second size
    // is silent only because support is switched on first.
    texture.InitVideoMemory(256, 128);
    GetGraphicsCaps().npotSupport = 1;
    texture.InitVideoMemory(640, 480);
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(BaseVideoTextureTest, SizesThatDoNotFitAreRefusedBeforeAllocating)
{
    // Every product is taken in 64 bits: none wraps to a small buffer.
    struct Case
    {
        int width;
        int height;
        const char* message;
    };
    // The spare row makes the height one larger, so INT_MAX already fails in the addition, while
    // INT_MAX - 1 passes it and fails in the product. For 65536 x 16384, 65536 * 16385 pixels
    // still fit an int, but at 4 bytes each they come to 4295229440, which 32 bits would wrap to
    // 262144. A negative width is reported as a multiplication overflow too.
    const Case cases[] = {
        {INT_MAX, INT_MAX, "integer overflow in addition"},
        {4, INT_MAX, "integer overflow in addition"},
        {INT_MAX, INT_MAX - 1, "integer overflow in multiplication"},
        {INT_MAX - 7, 2, "integer overflow in multiplication"},
        {1 << 30, 4, "integer overflow in multiplication"},
        {65536, 16384, "integer overflow in multiplication"},
        {-16, 16, "integer overflow in multiplication"},
    };
    for (const Case& c : cases)
    {
        TestVideoTexture& texture = NewTexture();
        // Gives the texture a buffer first, so the null check below shows that a refused size also
        // drops the old one.
        texture.InitVideoMemory(32, 32);
        // Removes the upload of the 32 x 32 buffer, so the expected count is 0.
        m_Device.ClearLog();
        LogCapture log;
        texture.InitVideoMemory(c.width, c.height);
        bool found = false;
        // Searches the records instead of indexing them, so other messages from the same call do
        // not matter.
        for (const LogCapture::Entry& entry : log.Records())
            found = found || (entry.message == c.message && entry.type == kLogTypeError);
        EXPECT_TRUE(found) << c.width << " x " << c.height;
        EXPECT_EQ(nullptr, texture.GetImageBuffer()) << c.width << " x " << c.height;
        EXPECT_EQ(0, CountCalls(kGfxOpUploadTexture2D)) << c.width << " x " << c.height;
    }
}

TEST_F(BaseVideoTextureTest, AnAwokenTextureIsListedOnceUntilDestroyed)
{
    // The list is static and shared by the whole process, so the test compares against the count
    // it found.
    const int before = BaseVideoTexture::GetVideoTextureCount();
    TestVideoTexture& texture = NewTexture();
    texture.AwakeAfterLoad(kAwakeCreatedFromCode);
    // A second awake must not add a second entry.
    texture.AwakeAfterLoad(kAwakeCreatedFromCode);
    ASSERT_EQ(before + 1, BaseVideoTexture::GetVideoTextureCount());
    EXPECT_EQ(&texture, BaseVideoTexture::GetVideoTextureAt(before));

    // Removed before the delete, so that TearDown does not delete it again.
    std::erase(m_Objects, &texture);
    Object::DeleteInstance(&texture);
    EXPECT_EQ(before, BaseVideoTexture::GetVideoTextureCount());
}

TEST_F(BaseVideoTextureTest, TheFrameUpdateClearsTheFlagAndUpdatesPlayingTexturesOnly)
{
    TestVideoTexture& playing = NewTexture();
    TestVideoTexture& idle = NewTexture();
    for (TestVideoTexture* texture : {&playing, &idle})
    {
        texture->AwakeAfterLoad(kAwakeCreatedFromCode);
        // Leaves the updated flag true on both textures, so the false read from the idle one below
        // shows that the frame update clears textures it does not update.
        texture->InitVideoMemory(64, 64);
    }
    playing.Play();

    // No new frame: the flag reads false after the update.
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(playing.DidUpdateThisFrame());
    EXPECT_FALSE(idle.DidUpdateThisFrame());
    EXPECT_EQ(1, playing.updates);
    EXPECT_EQ(0, idle.updates);

    m_Device.ClearLog();
    playing.frameWaiting = true;
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_TRUE(playing.DidUpdateThisFrame());
    // A frame goes up as sub-data into the existing texture; the full upload belongs to
    // InitVideoMemory.
    EXPECT_EQ(1, CountCalls(kGfxOpUploadTextureSubData2D));

    BaseVideoTexture::PauseVideoTextures();
    EXPECT_FALSE(playing.IsPlaying());
    // Pausing has already ended play, so without this the check after the stop would pass whatever
    // the stop did.
    playing.Play();
    BaseVideoTexture::StopVideoTextures();
    EXPECT_FALSE(playing.IsPlaying());
}

TEST_F(BaseVideoTextureTest, ExtractImageCopiesTheBufferOnlyWhenThereIsOne)
{
    TestVideoTexture& texture = NewTexture();
    ImageBuffer image(4, 2, kTexFormatRGBA32);
    // There is no buffer before InitVideoMemory, and the call reports that by returning false.
    EXPECT_FALSE(texture.ExtractImage(image, 0));
    texture.InitVideoMemory(4, 2);
    texture.GetImageBuffer()[0] = 0x332211FFu; // A, R, G, B in memory order
    ASSERT_TRUE(texture.ExtractImage(image, 0));
    // The buffer holds bytes FF 11 22 33, alpha first; the RGBA image receives 11 22 33 FF, so
    // alpha moves to the end.
    EXPECT_EQ(0x11, image.pixels[0]);
    EXPECT_EQ(0x22, image.pixels[1]);
    EXPECT_EQ(0x33, image.pixels[2]);
    EXPECT_EQ(0xFF, image.pixels[3]);
}
} // namespace
