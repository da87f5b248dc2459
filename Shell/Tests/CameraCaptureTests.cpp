/*
 * Runs the camera capture layer against synthetic cameras and checks device listing, preset and
 * rate choice, focus, rotation, access, frame copies and the sharing of one camera. A test first
 * calls List to register cameras, then Open with an index into that list, then uses the returned
 * handle with the VeltoCameraCapture functions. Frames come back through the WebCamFrameReceiver
 * seam into one shared list. The clock is virtual, so the timed test depends on no real delay.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/CaptureDevice.h"
#include "Host/iOS/CaptureSession.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/RunLoop.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Shell/CameraCapture.h"

namespace
{
// webcam is the pointer given to Open, by which the receiver can tell whose frame it is.
struct ReceivedFrame
{
    void* webcam;
    uintptr_t texture;
};
// The receiver is a plain function pointer and cannot capture the fixture, so the frames go to a
// static list that SetUp and TearDown empty.
std::vector<ReceivedFrame>& Received()
{
    static std::vector<ReceivedFrame> frames;
    return frames;
}
void RecordFrame(void* webcam, uintptr_t texture)
{
    Received().push_back({webcam, texture});
}

struct ListedDevice
{
    std::string name;
    int frontFacing, autoFocus, kind;
    std::vector<int32_t> resolutions;
};
// The resolutions come as width and height pairs, so count pairs are 2 * count integers: a count
// of 2 gives {640, 480, 1280, 720}. They are copied, so the list does not depend on the caller's
// array after the call.
void RecordDevice(void* userData, const char* name, int frontFacing, int autoFocus, int kind, const int32_t* resolutions, int count)
{
    static_cast<std::vector<ListedDevice>*>(userData)->push_back(
        {name, frontFacing, autoFocus, kind, std::vector<int32_t>(resolutions, resolutions + 2 * count)});
}

// The synthetic cameras (by name) listed for the capture layer, frames
// recorded as the engine would get them; no GL context, so the textures are 0.
class CameraCaptureTest : public testing::Test
{
protected:
    // The capture layer keeps its device list once built, so that list is dropped along with the
    // cameras; otherwise a test would see the cameras of the one before.
    void SetUp() override
    {
        ios::CaptureCamera::RemoveAll();
        CameraCaptureDevice::ResetForTesting();
        ios::CaptureDevice::ResetAuthorizations();
        ios::Clock::Main().UseVirtualTime();
        Received().clear();
        m_Receiver.Install(WebCamFrameReceiver{&RecordFrame});
    }
    // Stops the controllers first, while the cameras they use are still registered.
    void TearDown() override
    {
        for (void* controller : m_Open)
            VeltoCameraCaptureStop(controller);
        CameraCaptureDevice::ResetForTesting();
        ios::CaptureCamera::RemoveAll();
        ios::CaptureDevice::ResetAuthorizations();
        ios::RunLoop::Main().Reset();
        Received().clear();
    }
    // Registers the cameras and then lists them, which fixes the device list for the rest of the
    // test. The order of the names is the order of the indices, so "back,front" makes the back
    // camera 0 and the front camera 1.
    std::vector<ListedDevice> List(const std::string& cameras)
    {
        std::string error;
        EXPECT_TRUE(ios::CaptureCamera::AddNamedCameras(cameras, &error)) << error;
        std::vector<ListedDevice> devices;
        VeltoCameraCaptureListDevices(&devices, &RecordDevice);
        return devices;
    }
    // Hands over the address of m_Webcam as the webcam to report frames for. A refused open
    // returns null and is not remembered, so TearDown stops only real controllers.
    void* Open(int index, int width, int height, int fps, bool depth = false)
    {
        void* controller = VeltoCameraCaptureOpen(index, width, height, fps, depth, &m_Webcam);
        if (controller != nullptr)
            m_Open.push_back(controller);
        return controller;
    }
    // The handle the C functions pass around is the controller itself.
    CameraCaptureController& Controller(void* controller) { return *static_cast<CameraCaptureController*>(controller); }

    Seam<WebCamFrameReceiver>::ScopedOverride m_Receiver;
    int m_Webcam = 0;
    std::vector<void*> m_Open;
};

TEST_F(CameraCaptureTest, TheDeviceListDescribesEachCameraOnce)
{
    const std::vector<ListedDevice> devices = List("back,front,telephoto,depth");
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].name, "Back Camera");
    EXPECT_EQ(devices[0].frontFacing, 0);
    EXPECT_EQ(devices[0].autoFocus, 1);
    EXPECT_EQ(devices[0].kind, 1);
    EXPECT_EQ(devices[0].resolutions, (std::vector<int32_t>{640, 480, 1280, 720}));
    EXPECT_EQ(devices[1].frontFacing, 1);
    EXPECT_EQ(devices[1].autoFocus, 0);
    EXPECT_EQ(devices[2].kind, 2);
    EXPECT_EQ(devices[3].kind, 3);
    EXPECT_EQ(devices[3].resolutions, (std::vector<int32_t>{320, 240}));
    // Built once: a camera added later is not listed.
    bool found = false;
    ios::CaptureCamera::AddSynthetic(ios::CaptureCamera::NamedCamera("back", &found));
    std::vector<ListedDevice> again;
    VeltoCameraCaptureListDevices(&again, &RecordDevice);
    EXPECT_EQ(again.size(), 4u);
}

// Width and height may be swapped, as 720 x 1280 picks the same preset as 1280 x 720. No size at
// all gives 640 x 480, and a request beyond the largest preset gets the largest, so 1920 x 1080
// gives 1280 x 720.
TEST_F(CameraCaptureTest, ThePresetNearestTheRequestIsPicked)
{
    List("back");
    const CameraCaptureDevice& back = *CameraCaptureDevice::Devices()[0];
    const struct
    {
        int width, height;
        const char* preset;
    } cases[] = {{0, 0, ios::kCaptureSessionPreset640x480},
                 {720, 1280, ios::kCaptureSessionPreset1280x720},
                 {1280, 720, ios::kCaptureSessionPreset1280x720},
                 {320, 240, ios::kCaptureSessionPreset640x480},
                 {1920, 1080, ios::kCaptureSessionPreset1280x720}};
    for (const auto& test : cases)
        EXPECT_EQ(back.PickPresetFromWidth(test.width, test.height), test.preset) << test.width << "x" << test.height;
    void* controller = Open(0, 720, 1280, 30);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(Controller(controller)._preset, ios::kCaptureSessionPreset1280x720);
}

// A rate of 0 means no wish and gives 24. Other rates are held within what the back camera offers:
// 60 becomes 30, 1 becomes 2, and 15 lies inside and stays.
TEST_F(CameraCaptureTest, TheFrameRateIsClampedToTheCamerasRanges)
{
    List("back");
    void* controller = Open(0, 640, 480, 0);
    ASSERT_NE(controller, nullptr);
    CameraCaptureController& c = Controller(controller);
    EXPECT_EQ(c.PickAvailableFrameRate(0.0f), 24.0f);
    EXPECT_EQ(c.PickAvailableFrameRate(60.0f), 30.0f);
    EXPECT_EQ(c.PickAvailableFrameRate(1.0f), 2.0f);
    EXPECT_EQ(c.PickAvailableFrameRate(15.0f), 15.0f);
    // A frame duration is the inverse of the rate, so the chosen rate shows up as the timescale.
    EXPECT_EQ(c.captureDevice->ActiveMaxFrameDuration().timescale, 24) << "opened at rate 0";
    c.SetCaptureFPS(60.0f);
    EXPECT_EQ(c.captureDevice->ActiveMinFrameDuration().timescale, 30);
    // A refused configuration lock leaves the rate.
    c.captureDevice->SetLockFailsForTesting(true);
    // Without the lock the device cannot be configured, so the 30 set before must still be there
    // instead of 10.
    c.SetCaptureFPS(10.0f);
    EXPECT_EQ(c.captureDevice->ActiveMinFrameDuration().timescale, 30);
}

// The vertical coordinate is turned over: (0.25, 0.75) becomes (0.25, 1 - 0.75) = (0.25, 0.25) and
// focuses once. A point outside 0 to 1, such as x = 1.5, moves the focus to the centre and
// switches to continuous focus.
TEST_F(CameraCaptureTest, FocusPointsAreFlippedAndOutsidePointsResetToTheCentre)
{
    List("back,front");
    void* controller = Open(0, 640, 480, 30);
    ASSERT_NE(controller, nullptr);
    ios::CaptureCamera& device = *Controller(controller).captureDevice;
    ASSERT_TRUE(VeltoCameraCaptureFocusAt(controller, 0.25f, 0.75f));
    EXPECT_EQ(device.FocusPointOfInterest(), (ios::Point{0.25, 0.25}));
    EXPECT_EQ(device.FocusMode(), ios::kCaptureFocusModeAutoFocus);
    ASSERT_TRUE(VeltoCameraCaptureFocusAt(controller, 1.5f, 0.5f));
    EXPECT_EQ(device.FocusPointOfInterest(), (ios::Point{0.5, 0.5}));
    EXPECT_EQ(device.FocusMode(), ios::kCaptureFocusModeContinuousAutoFocus);
    // The front camera has no focus point.
    void* front = Open(1, 640, 480, 30);
    EXPECT_FALSE(VeltoCameraCaptureFocusAt(front, 0.25f, 0.75f));
    EXPECT_FALSE(VeltoCameraCaptureFocusAt(nullptr, 0.25f, 0.75f));
}

// Each case is an orientation, the back camera's angle and the front camera's. The two differ only
// in the landscape orientations 3 and 4, where the front camera is half a turn away; values
// outside 1 to 4 give 0.
TEST_F(CameraCaptureTest, TheRotationFollowsTheContentOrientationAndTheFacing)
{
    List("back,front");
    void* back = Open(0, 640, 480, 30);
    void* front = Open(1, 640, 480, 30);
    const int cases[][3] = {{1, 90, 90}, {2, 270, 270}, {3, 0, 180}, {4, 180, 0}, {0, 0, 0}, {5, 0, 0}};
    for (const auto& test : cases)
    {
        EXPECT_EQ(VeltoCameraCaptureVideoRotationDegInOrientation(back, test[0]), test[1]) << test[0];
        EXPECT_EQ(VeltoCameraCaptureVideoRotationDegInOrientation(front, test[0]), test[2]) << test[0];
    }
    EXPECT_EQ(VeltoCameraCaptureVideoRotationDeg(nullptr), 0);
}

// With two cameras listed, the indices 2 and -1 are both out of range. The third refusal asks the
// back camera for depth, which it does not have.
TEST_F(CameraCaptureTest, ADeniedCameraABadIndexAndADepthRequestWithoutDepthOpenNothing)
{
    List("back,depth");
    EXPECT_EQ(Open(2, 640, 480, 30), nullptr);
    EXPECT_EQ(Open(-1, 640, 480, 30), nullptr);
    EXPECT_EQ(Open(0, 640, 480, 30, true), nullptr);
    // A depth request without a size takes the photo preset rather than the 640 x 480 a colour
    // request would get.
    void* depth = Open(1, 0, 0, 30, true);
    ASSERT_NE(depth, nullptr);
    EXPECT_TRUE(Controller(depth)._isDepth);
    EXPECT_EQ(Controller(depth)._preset, ios::kCaptureSessionPresetPhoto);
    // Access is checked at every open: camera 1 was opened a moment ago, and the next open is
    // refused as soon as the status changes. Restricted counts the same as denied.
    ios::CaptureDevice::SetAuthorizationStatusForTesting(ios::kMediaTypeVideo, ios::kAuthorizationDenied);
    EXPECT_EQ(Open(0, 640, 480, 30), nullptr);
    ios::CaptureDevice::SetAuthorizationStatusForTesting(ios::kMediaTypeVideo, ios::kAuthorizationRestricted);
    EXPECT_EQ(Open(0, 640, 480, 30), nullptr);
}

TEST_F(CameraCaptureTest, FramesReachTheEngineAndReadBottomRowFirst)
{
    List("back");
    void* controller = Open(0, 640, 480, 30);
    ASSERT_NE(controller, nullptr);
    // Starting from -1 shows that the call really writes 0 when there is no frame, instead of
    // leaving the variables alone.
    int width = -1;
    int height = -1;
    VeltoCameraCaptureSize(controller, &width, &height);
    EXPECT_EQ(width, 0) << "no frame yet";
    // A 4 x 2 frame: the top row 0x11, the bottom row 0x22.
    ios::Ref<ios::PixelBuffer> frame = ios::PixelBuffer::Create(4, 2, ios::kPixelFormat32BGRA);
    std::memset(frame->Bytes(), 0x11, frame->BytesPerRow());
    // The second row starts BytesPerRow after the first, which need not be the width times four.
    std::memset(frame->Bytes() + frame->BytesPerRow(), 0x22, frame->BytesPerRow());
    Controller(controller).CaptureOutputDidOutputSampleBuffer(frame.Get());
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].webcam, &m_Webcam);
    VeltoCameraCaptureSize(controller, &width, &height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    // The frame takes 4 * 2 * 4 = 32 bytes. The other 8 keep the marker 0xEE and would show a
    // write past the end.
    std::vector<uint8_t> pixels(40, 0xEE);
    VeltoCameraCaptureReadToMemory(controller, pixels.data(), 4, 2);
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin(), pixels.begin() + 16), std::vector<uint8_t>(16, 0x22));
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 16, pixels.begin() + 32), std::vector<uint8_t>(16, 0x11));
    EXPECT_EQ(pixels[32], 0xEE) << "32 bytes written";
    // A size other than the frame's writes nothing.
    std::vector<uint8_t> refused(64, 0xEE);
    // 2 x 4 needs the same 32 bytes as 4 x 2, so this shows that width and height are compared and
    // not just the byte count.
    VeltoCameraCaptureReadToMemory(controller, refused.data(), 2, 4);
    EXPECT_EQ(refused, std::vector<uint8_t>(64, 0xEE));
}

// The copy buffer grows with the frame: a larger frame after a smaller one
// (a resolution change) is copied whole, never past the buffer's end (the
// sanitizer run sees any over-write).
TEST_F(CameraCaptureTest, TheCopyBufferGrowsWithALargerFrame)
{
    List("back");
    void* controller = Open(0, 640, 480, 30);
    CameraCaptureController& c = Controller(controller);
    c.CaptureOutputDidOutputSampleBuffer(ios::MakeSyntheticCameraFrame(8, 4, 0).Get());
    // Reading the 8 x 4 frame first sizes the copy buffer for 128 bytes; the 64 x 48 frame then
    // needs 12288, so the buffer has to grow.
    std::vector<uint8_t> small(8 * 4 * 4);
    VeltoCameraCaptureReadToMemory(controller, small.data(), 8, 4);
    c.CaptureOutputDidOutputSampleBuffer(ios::MakeSyntheticCameraFrame(64, 48, 1).Get());
    std::vector<uint8_t> large(64 * 48 * 4);
    VeltoCameraCaptureReadToMemory(controller, large.data(), 64, 48);
    EXPECT_GE(c._pixelBufferCopy.size(), large.size());
    // The bottom row first: green (byte 1) of the first pixel is the last row's.
    EXPECT_EQ(large[1], 255);
    // This is the green byte of the last pixel, index 12285. It belongs to the frame's top row,
    // which is written last.
    EXPECT_EQ(large[large.size() - 4 + 1], 0);
}

// At 10 frames a second, 0.35 seconds hold the frames at 0.1, 0.2 and 0.3. Stopping halfway to the
// fourth keeps the count of 3 free of rounding at the edge.
TEST_F(CameraCaptureTest, ARunningCaptureDeliversTheCamerasFramesAtItsRateUntilPaused)
{
    List("back");
    void* controller = Open(0, 0, 0, 10);
    ASSERT_NE(controller, nullptr);
    VeltoCameraCaptureStart(controller);
    const double start = ios::Clock::Main().Now();
    while (ios::Clock::Main().Now() < start + 0.35)
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, ios::Clock::Main().Now() + 0.05);
    VeltoCameraCapturePause(controller);
    EXPECT_EQ(Received().size(), 3u);
    int width = 0;
    int height = 0;
    VeltoCameraCaptureSize(controller, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    const size_t delivered = Received().size();
    // Another 0.3 seconds would bring more frames if the pause had not stopped the capture.
    ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, ios::Clock::Main().Now() + 0.3);
    EXPECT_EQ(Received().size(), delivered);
}

// Both controllers are opened on index 0. Once both have started, the depth controller owns the
// one session and the colour controller has none, so the order in which they stop matters to the
// one that is left.
TEST_F(CameraCaptureTest, AColourAndADepthControllerShareOneCamera)
{
    List("depth");
    void* colour = Open(0, 0, 0, 30, false);
    void* depth = Open(0, 0, 0, 30, true);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(depth, nullptr);
    VeltoCameraCaptureStart(colour);
    VeltoCameraCaptureStart(depth);
    EXPECT_EQ(CameraCaptureController::GetActiveColorAndDepthCameraControllers().size(), 2u);
    EXPECT_FALSE(Controller(colour).captureSession) << "the depth controller's session runs for both";
    // One delivery from the shared session must produce two received frames, one for each
    // controller, with their own sizes: 640 wide for colour and 320 for depth.
    Controller(depth).captureSession->DeliverFrame();
    ASSERT_EQ(Received().size(), 2u);
    int width = 0;
    int height = 0;
    VeltoCameraCaptureSize(colour, &width, &height);
    EXPECT_EQ(width, 640);
    VeltoCameraCaptureSize(depth, &width, &height);
    EXPECT_EQ(width, 320);
    // Depth pixels take two bytes where colour pixels take four, so the buffer is 320 * 240 * 2 =
    // 153600 bytes.
    std::vector<uint8_t> depthPixels(320 * 240 * 2);
    VeltoCameraCaptureReadToMemory(depth, depthPixels.data(), 320, 240);
    // Pausing the depth controller gives the colour one its session back.
    VeltoCameraCapturePause(depth);
    ASSERT_TRUE(Controller(colour).captureSession);
    EXPECT_TRUE(Controller(colour).captureSession->IsRunning());
}
} // namespace
