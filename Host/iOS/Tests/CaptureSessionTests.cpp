/*
 * Exercises synthetic cameras and capture sessions on virtual time. Cameras go into a process-wide
 * list, become the input of a session, are configured under a lock, and send frames to a delegate
 * while the main run loop turns. The presets a session takes come from the formats of its camera,
 * so the input is added before a preset is asked about or set. The fixture clears the camera list
 * on both sides of each test.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/CaptureSession.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/RunLoop.h"

namespace ios::test
{
namespace
{
class CaptureSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CaptureCamera::RemoveAll();
        Clock::Main().UseVirtualTime();
    }
    void TearDown() override
    {
        CaptureCamera::RemoveAll();
        RunLoop::Main().Reset();
    }
};

TEST_F(CaptureSessionTest, TheNamedCamerasComeInTheSettingsOrderAndAnUnknownNameAddsNone)
{
    std::string error;
    // One bad name refuses the whole list: back is valid and comes first, yet it is not added
    // either.
    EXPECT_FALSE(CaptureCamera::AddNamedCameras("back,periscope", &error));
    EXPECT_EQ(error, "unknown camera \"periscope\" (back, front, telephoto or depth)");
    EXPECT_TRUE(CaptureCamera::Devices().empty());
    ASSERT_TRUE(CaptureCamera::AddNamedCameras("back,front,depth", &error)) << error;
    const std::vector<Ref<CaptureCamera>> cameras = CaptureCamera::Devices();
    ASSERT_EQ(cameras.size(), 3u);
    EXPECT_EQ(cameras[0]->LocalizedName(), "Back Camera");
    EXPECT_EQ(cameras[1]->Position(), kCaptureDevicePositionFront);
    EXPECT_EQ(cameras[2]->LocalizedName(), "TrueDepth Camera");
    // The lookup matches type and position together and gives the registered camera. No telephoto
    // camera was named, so the second lookup gives null.
    EXPECT_EQ(CaptureCamera::DefaultDevice(kCaptureDeviceTypeTrueDepth, kCaptureDevicePositionFront), cameras[2]);
    EXPECT_EQ(CaptureCamera::DefaultDevice(kCaptureDeviceTypeTelephoto, kCaptureDevicePositionBack).Get(), nullptr);

    HostConfiguration configuration;
    // An empty name between two commas is refused while the arguments are parsed, before a camera
    // is asked for. An accepted list is stored as the text that was given.
    const char* bad[] = {"player", "--cameras", "back,,front"};
    EXPECT_FALSE(ParseHostArguments(3, bad, &configuration, &error));
    const char* good[] = {"player", "--cameras", "front,telephoto"};
    ASSERT_TRUE(ParseHostArguments(3, good, &configuration, &error)) << error;
    EXPECT_EQ(configuration.cameras, "front,telephoto");
}

TEST_F(CaptureSessionTest, ACameraTakesOnlyThePresetsOfItsFormats)
{
    bool found = false;
    Ref<CaptureCamera> back = CaptureCamera::AddSynthetic(CaptureCamera::NamedCamera("back", &found));
    Ref<CaptureCamera> depth = CaptureCamera::AddSynthetic(CaptureCamera::NamedCamera("depth", &found));
    Ref<CaptureSession> session = MakeRef<CaptureSession>();
    session->AddInput(back.Get());
    EXPECT_TRUE(session->CanSetSessionPreset(kCaptureSessionPreset640x480));
    EXPECT_TRUE(session->CanSetSessionPreset(kCaptureSessionPreset1280x720));
    // The back camera has formats for 640x480 and 1280x720 only, out of the four presets asked
    // about.
    EXPECT_FALSE(session->CanSetSessionPreset(kCaptureSessionPreset1920x1080));
    EXPECT_FALSE(session->CanSetSessionPreset(kCaptureSessionPresetPhoto));
    session->SetSessionPreset(kCaptureSessionPreset640x480);
    // Setting the preset on the session chooses the format on the camera itself. A camera without
    // depth keeps a null depth format.
    ASSERT_NE(back->ActiveFormat(), nullptr);
    EXPECT_EQ(back->ActiveFormat()->width, 640);
    EXPECT_EQ(back->ActiveDepthDataFormat(), nullptr);
    Ref<CaptureSession> depthSession = MakeRef<CaptureSession>();
    depthSession->AddInput(depth.Get());
    // The depth camera is the reverse case: it refuses 640x480 and takes the photo preset, which
    // also selects a depth format.
    EXPECT_FALSE(depthSession->CanSetSessionPreset(kCaptureSessionPreset640x480));
    ASSERT_TRUE(depthSession->CanSetSessionPreset(kCaptureSessionPresetPhoto));
    depthSession->SetSessionPreset(kCaptureSessionPresetPhoto);
    ASSERT_NE(depth->ActiveDepthDataFormat(), nullptr);
    EXPECT_EQ(depth->ActiveDepthDataFormat()->depthWidth, 320);
}

TEST_F(CaptureSessionTest, ConfigurationNeedsTheLock)
{
    bool found = false;
    Ref<CaptureCamera> back = CaptureCamera::AddSynthetic(CaptureCamera::NamedCamera("back", &found));
    // Without the lock the setter has no effect and reports nothing, so the mode keeps its
    // starting value.
    back->SetFocusMode(kCaptureFocusModeAutoFocus);
    EXPECT_EQ(back->FocusMode(), kCaptureFocusModeContinuousAutoFocus);
    ASSERT_TRUE(back->LockForConfiguration());
    back->SetFocusPointOfInterest({0.25, 0.25});
    back->SetFocusMode(kCaptureFocusModeAutoFocus);
    back->UnlockForConfiguration();
    EXPECT_EQ(back->FocusPointOfInterest(), (Point{0.25, 0.25}));
    EXPECT_EQ(back->FocusMode(), kCaptureFocusModeAutoFocus);
    back->SetLockFailsForTesting(true);
    EXPECT_FALSE(back->LockForConfiguration());
}

TEST_F(CaptureSessionTest, ARunningSessionDeliversPatternFramesAtTheCamerasRate)
{
    bool found = false;
    Ref<CaptureCamera> back = CaptureCamera::AddSynthetic(CaptureCamera::NamedCamera("back", &found));
    ASSERT_TRUE(back->LockForConfiguration());
    // A frame lasts at most 1/10 s, so the 0.55 s run below holds five whole intervals and gives
    // five frames. The spare half interval keeps the end of the run away from a frame boundary.
    back->SetActiveMaxFrameDuration({1, 10});
    back->UnlockForConfiguration();
    Ref<CaptureSession> session = MakeRef<CaptureSession>();
    Ref<CaptureVideoDataOutput> output = MakeRef<CaptureVideoDataOutput>();
    std::vector<Ref<PixelBuffer>> frames;
    // A reference is kept to each frame, so its pixels can be read after the session has stopped.
    output->SetSampleBufferDelegate([&frames](PixelBuffer* frame) { frames.push_back(Ref<PixelBuffer>(frame)); });
    session->AddInput(back.Get());
    session->AddOutput(output.Get());
    session->SetSessionPreset(kCaptureSessionPreset640x480);
    session->StartRunning();
    const double start = Clock::Main().Now();
    while (Clock::Main().Now() < start + 0.55)
        RunLoop::Main().RunOnce(kDefaultRunLoopMode, Clock::Main().Now() + 0.05);
    session->StopRunning();
    ASSERT_EQ(frames.size(), 5u);
    const PixelBuffer& frame = *frames[1];
    EXPECT_EQ(frame.Width(), 640);
    EXPECT_EQ(frame.Height(), 480);
    EXPECT_EQ(frame.PixelFormat(), kPixelFormat32BGRA);
    // Row 479 and column 639 are the last of a 640 by 480 frame. The bytes run blue, green, red,
    // alpha, and frames[1] is image number 1, so its red is 1 * 32 = 32.
    const uint8_t* bottomRight = frame.Bytes() + 479 * frame.BytesPerRow() + 639 * 4;
    // Red counts the images (mod 8) in steps of 32.
    EXPECT_EQ(std::vector<int>(bottomRight, bottomRight + 4), (std::vector<int>{255, 255, 32, 255}));
    EXPECT_EQ(frame.Bytes()[0], 0);
    // Image 7 gives 7 * 32 = 224. Image 9 wraps to 9 mod 8 = 1 and gives 32 again.
    EXPECT_EQ(MakeSyntheticCameraFrame(2, 2, 7)->Bytes()[2], 224);
    EXPECT_EQ(MakeSyntheticCameraFrame(2, 2, 9)->Bytes()[2], 32);
    const size_t before = frames.size();
    // At ten frames a second this half second would bring about five more frames if the session
    // still ran.
    RunLoop::Main().RunOnce(kDefaultRunLoopMode, Clock::Main().Now() + 0.5);
    EXPECT_EQ(frames.size(), before) << "stopped";
}
} // namespace
} // namespace ios::test
