/*
 * Plays webcam textures on synthetic cameras and checks the image, size and format that come out.
 * RunFor passes virtual time and turns the main run loop, which delivers images;
 * BaseVideoTexture::UpdateVideoTextures then makes the newest one current, so checks on pixels
 * need both steps in that order. Cameras, authorizations, the clock and the graphics device are
 * shared by the whole process, so the fixture prepares them again for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Host/iOS/CaptureDevice.h"
#include "Host/iOS/CaptureSession.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/RunLoop.h"
#include "Modules/Video/WebCamCapture.h"
#include "Modules/Video/WebCamTexture.h"
#include "Runtime/BaseClasses/Tests/ClassRegistrationTestSupport.h"
#include "Runtime/BaseClasses/Tests/ObjectModelTestSupport.h"
#include "Runtime/GfxDevice/Tests/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Shell/CameraCapture.h"

namespace
{
void EnsureWebCamClassesForTests()
{
    // The initializer of the static runs once per process; the InitializeClass calls after it run
    // for each test.
    static const bool registered = []
    {
        EnsureObjectModelForTests();
        if (TypeOf<Texture>()->GetPersistentTypeID() != Texture::kPersistentTypeID)
            VELTO_ENSURE_CLASS_FOR_TESTS(Texture, "Core");
        VELTO_ENSURE_CLASS_FOR_TESTS(BaseVideoTexture, "Audio");
        VELTO_ENSURE_CLASS_FOR_TESTS(WebCamTexture, "Audio");
        InitializeTypeRegistry();
        return true;
    }();
    (void)registered;
    Texture::InitializeClass();
    BaseVideoTexture::InitializeClass();
}

// Webcam textures over the shell's capture of synthetic cameras, frames
// delivered by the main run loop on a virtual clock to a recording device.
class WebCamTextureCaptureTest : public testing::Test
{
protected:
    // The members already exist here, so InstallCameraCapture runs within m_CaptureSeam's
    // override, which ends only after TearDown.
    void SetUp() override
    {
        EnsureWebCamClassesForTests();
        ios::CaptureCamera::RemoveAll();
        CameraCaptureDevice::ResetForTesting();
        ios::CaptureDevice::ResetAuthorizations();
        ios::Clock::Main().UseVirtualTime();
        InstallCameraCapture();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The textures go first, while m_Device is still the current device and the cameras exist.
        // A test may therefore end with its texture still playing, as the depth test does.
        for (Object* object : m_Objects)
            Object::DeleteInstance(object);
        SetGfxDevice(nullptr);
        CameraCaptureDevice::ResetForTesting();
        ios::CaptureCamera::RemoveAll();
        ios::CaptureDevice::ResetAuthorizations();
        ios::RunLoop::Main().Reset();
    }
    // The fixture keeps ownership and deletes the texture in TearDown. The tests work out their
    // run times from the 10 images a second requested here.
    WebCamTexture& NewTexture(const char* deviceName)
    {
        WebCamTexture* texture = CreateObjectFromCode<WebCamTexture>();
        texture->AwakeAfterLoad(kAwakeCreatedFromCode);
        texture->SetRequest(640, 480, 10.0f);
        texture->SetDeviceName(deviceName);
        m_Objects.push_back(texture);
        return *texture;
    }
    void RunFor(double seconds)
    {
        const double end = ios::Clock::Main().Now() + seconds;
        // The end is checked only between passes of at most 0.05 seconds, so the clock may stop
        // slightly past it.
        while (ios::Clock::Main().Now() < end)
            ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, ios::Clock::Main().Now() + 0.05);
    }

    Seam<WebCamCaptureFunctions>::ScopedOverride m_CaptureSeam;
    ScopedGfxDeviceEnvironment m_Environment;
    RecordingGfxDevice m_Device;
    std::vector<Object*> m_Objects;
};

TEST_F(WebCamTextureCaptureTest, FramesOfAPlayingSyntheticCameraReachTheTexture)
{
    std::string error;
    ASSERT_TRUE(ios::CaptureCamera::AddNamedCameras("back,front", &error)) << error;
    const std::vector<WebCamDeviceEntry> list = BuildWebCamDeviceList();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("Back Camera", list[0].name);
    EXPECT_EQ(1, list[1].flags & 1);

    WebCamTexture& texture = NewTexture("Front Camera");
    texture.Play();
    ASSERT_TRUE(texture.IsCapturing());
    // Images fall due at 0.1, 0.2 and 0.3 seconds; 0.35 stays clear of the one at 0.4.
    RunFor(0.35);
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_TRUE(texture.DidUpdateThisFrame());
    EXPECT_EQ(640, texture.GetDataWidth());
    EXPECT_EQ(480, texture.GetDataHeight());
    // Three frames arrived; the update took the newest.
    EXPECT_EQ(m_Device.CountCalls(kGfxOpRegisterNativeTexture), 1);

    // The synthetic picture, bottom row first: green (byte 1) of the first
    // pixel is the last row's, full; blue rises to the right.
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(texture.GetImageBuffer());
    // A pixel takes four bytes, so 4 * 639 = 2556 is the blue byte of the last pixel in the first
    // row.
    ASSERT_NE(nullptr, pixels);
    EXPECT_EQ(255, pixels[1]);
    EXPECT_EQ(255, pixels[3]);
    EXPECT_LT(pixels[0], pixels[4 * 639]);

    texture.Stop();
    EXPECT_FALSE(texture.IsCapturing());
}

// The image an update takes is the one the texture shows and its pixel reads
// copy until the next update, however many newer ones arrive meanwhile (the
// synthetic camera's red counts its images in steps of 32).
TEST_F(WebCamTextureCaptureTest, PixelReadsCopyTheImageTheUpdateTookUntilTheNextUpdate)
{
    std::string error;
    ASSERT_TRUE(ios::CaptureCamera::AddNamedCameras("back", &error)) << error;
    WebCamTexture& texture = NewTexture("Back Camera");
    texture.Play();
    ASSERT_TRUE(texture.IsCapturing());
    const auto red = [&texture]
    {
        const uint8_t* pixels = reinterpret_cast<const uint8_t*>(texture.GetImageBuffer());
        // -1 lies outside the range of a byte, so the check on taken below can tell a missing
        // buffer from a red of 0.
        return pixels != nullptr ? pixels[2] : -1;
    };
    RunFor(0.15);
    BaseVideoTexture::UpdateVideoTextures();
    ASSERT_TRUE(texture.DidUpdateThisFrame());
    const int taken = red();
    ASSERT_GE(taken, 0);

    // Two newer images arrive before the next update.
    RunFor(0.2);
    EXPECT_EQ(red(), taken);
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_TRUE(texture.DidUpdateThisFrame());
    // Two images on means two steps of 32: 32 becomes 96, and 224 becomes 288 % 256 = 32.
    EXPECT_EQ(red(), (taken + 2 * 32) % 256);
    // The run loop has not turned since the previous update, so no image can have been delivered
    // in between.
    BaseVideoTexture::UpdateVideoTextures();
    EXPECT_FALSE(texture.DidUpdateThisFrame()) << "no newer image";
}

TEST_F(WebCamTextureCaptureTest, TheDepthNameOfADepthCameraOpensADepthCapture)
{
    std::string error;
    ASSERT_TRUE(ios::CaptureCamera::AddNamedCameras("depth", &error)) << error;
    const std::vector<WebCamDeviceEntry> list = BuildWebCamDeviceList();
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ("TrueDepth Camera DepthData", list[0].depthCameraName);
    // Asking by the entry's depthCameraName instead of its name is what makes this a depth
    // capture.
    WebCamTexture& texture = NewTexture("TrueDepth Camera DepthData");
    texture.Play();
    ASSERT_TRUE(texture.IsCapturing());
    EXPECT_TRUE(texture.IsDepth());
    EXPECT_EQ(kTexFormatRHalf, texture.GetBufferTextureFormat());
}
} // namespace
