#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "App/Media/Movies/LiveSources.h"
#include "App/Media/Recording/RecorderCore.h"
#include "App/Media/Recording/RecordingExamples.h"
#include "App/Media/Recording/Tests/RecorderTestSupport.h"
#include "App/Media/Recording/WorkQueue.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Host/Recorder/NativeRecorder.h"
#include "Host/Recorder/Tests/MovieReadBack.h"
#include "Host/iOS/CaptureDevice.h"
#include "Host/iOS/CaptureSession.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/HostConfiguration.h"
#include "Host/iOS/RunLoop.h"
#include "PlatformDependent/rUderaVazuda/PlatformServices.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Mono/ScriptComponent/Tests/ScriptComponentMakeTestSupport.h"
#include "Runtime/Transform/RectTransform.h"
#include "Shell/CameraCapture.h"

// A camera recorded end to end: the synthetic camera the host setting
// "--cameras back" lists, opened and run through the shell's camera capture
// (the entry points the engine's webcam texture calls), its frames read to
// memory as they arrive, the example preview and recorder on a game object,
// the recorder core and the native recorder writing the movie, which is read
// back through libavformat. No engine view exists, so the content orientation
// is unknown and the camera reports no rotation. The graphics device here draws nothing, so the
// native recorder's texture reader hands it the camera's newest frame for
// every recorded frame: the copy through the preview's material is the one
// stage left out.
namespace recordingtest
{
namespace
{
using managed::Ref;
namespace ve = VeltoEngine;

// The engine's webcam texture as far as the examples reach it, over the
// shell's camera capture.
class CapturedWebcams final : public MovieKit::WebcamDevices
{
public:
    static CapturedWebcams*& Current()
    {
        static CapturedWebcams* current = nullptr;
        return current;
    }

    std::vector<Device> Devices() override
    {
        std::vector<Device> devices;
        VeltoCameraCaptureListDevices(&devices, &ListDevice);
        return devices;
    }
    Ref<managed::Object> Create(managed::String* deviceName, int32_t width, int32_t height, int32_t fps) override
    {
        int index = 0;
        const std::vector<Device> devices = Devices();
        for (size_t i = 0; deviceName != nullptr && i < devices.size(); ++i)
            if (managed::String::ToUTF8(devices[i].name.Get()) == managed::String::ToUTF8(deviceName))
                index = static_cast<int>(i);
        controller = VeltoCameraCaptureOpen(index, width, height, fps, false, this);
        if (controller == nullptr)
            return {};
        Ref<ve::Texture2D> texture = managed::New<ve::Texture2D>();
        texture->Construct(16, 16);
        return texture;
    }
    void Play(managed::Object*) override { VeltoCameraCaptureStart(controller); }
    void Stop(managed::Object*) override { VeltoCameraCaptureStop(controller); }
    bool DidUpdateThisFrame(managed::Object*) override { return updatedThisFrame; }
    // 16 x 16 until the first image, as a webcam texture reports.
    int32_t Width(managed::Object*) override { return frames > 0 ? width : 16; }
    int32_t Height(managed::Object*) override { return frames > 0 ? height : 16; }
    int32_t VideoRotationAngle(managed::Object*) override { return VeltoCameraCaptureVideoRotationDeg(controller); }
    bool VideoVerticallyMirrored(managed::Object*) override { return VeltoCameraCaptureIsFlipped(controller); }

    // An image of the open capture, delivered on the main run loop.
    static void ReceiveFrame(void* webcam, uintptr_t)
    {
        CapturedWebcams* self = static_cast<CapturedWebcams*>(webcam);
        VeltoCameraCaptureSize(self->controller, &self->width, &self->height);
        self->bgra.resize(static_cast<size_t>(self->width) * self->height * 4);
        VeltoCameraCaptureReadToMemory(self->controller, self->bgra.data(), self->width, self->height);
        ++self->frames;
        self->arrived = true;
    }
    // The newest image as RGBA rows from the bottom up (as read to memory).
    static bool ReadNewestImage(intptr_t, int32_t width, int32_t height, uint8_t* rgba)
    {
        CapturedWebcams* self = Current();
        if (self == nullptr || width != self->width || height != self->height || self->bgra.empty())
            return false;
        for (size_t i = 0; i < self->bgra.size(); i += 4)
        {
            rgba[i + 0] = self->bgra[i + 2];
            rgba[i + 1] = self->bgra[i + 1];
            rgba[i + 2] = self->bgra[i + 0];
            rgba[i + 3] = self->bgra[i + 3];
        }
        return true;
    }
    // At the start of each engine frame: a new image since the last one.
    void BeginFrame()
    {
        updatedThisFrame = arrived;
        arrived = false;
    }

    void* controller = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int frames = 0;
    bool arrived = false;
    bool updatedThisFrame = false;
    std::vector<uint8_t> bgra;

private:
    static void ListDevice(void* userData, const char* name, int frontFacing, int, int, const int32_t*, int)
    {
        static_cast<std::vector<Device>*>(userData)->push_back({managed::String::Create(name), frontFacing != 0});
    }
};

class WebcamRecordingEndToEndTest : public RecorderTest
{
protected:
    static constexpr double kFrameSeconds = 1.0 / 30.0;

    void SetUp() override
    {
        RecorderTest::SetUp();
        ios::CaptureCamera::RemoveAll();
        CameraCaptureDevice::ResetForTesting();
        ios::CaptureDevice::ResetAuthorizations();
        ios::CaptureDevice::SetAuthorizationStatusForTesting(ios::kMediaTypeVideo, ios::kAuthorizationAuthorized);
        ios::Clock::Main().UseVirtualTime();
        m_Receiver.Install(WebCamFrameReceiver{&CapturedWebcams::ReceiveFrame});
        m_Webcams.Install(&m_Captured);
        CapturedWebcams::Current() = &m_Captured;
        // The platform's recorder, not the double.
        m_RecorderEntries.Install(nullptr);
        m_TextureReader->read = &CapturedWebcams::ReadNewestImage;
        // Hands the native recorder the managed callbacks and the data folder.
        m_Recorder = Recording::PlatformRecorderB::Create();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        m_Time->SetCaptureFrameRate(30);
        // The frames' times on the virtual clock the camera runs on.
        m_RecordingClock->now = [] { return static_cast<int64_t>(ios::Clock::Main().Now() * 1e9); };
    }
    void TearDown() override
    {
        nativerecorder::WaitForFinishedFiles();
        EndFrame();
        if (m_Holder != nullptr)
            DestroyObjectImmediate(m_Holder);
        if (m_Captured.controller != nullptr)
            VeltoCameraCaptureStop(m_Captured.controller);
        CapturedWebcams::Current() = nullptr;
        RecorderTest::TearDown();
        Object::DeleteInstance(m_Time);
        // The helper's end-of-frame wait was entered on this test's clock:
        // its loop starts again at time 0.
        if (Ref<Recording::DispatchHelper> helper = Recording::DispatchHelper::get_Instance())
        {
            helper->StopAllCoroutines();
            helper->StartCoroutine(helper->FrameEndLoop().Get());
        }
        CameraCaptureDevice::ResetForTesting();
        ios::CaptureCamera::RemoveAll();
        ios::CaptureDevice::ResetAuthorizations();
        ios::RunLoop::Main().Reset();
    }
    // One frame of the app: the main run loop for a thirtieth of a second
    // (the camera's images arrive), then the engine's player loop.
    void Frame()
    {
        const double end = ios::Clock::Main().Now() + kFrameSeconds;
        for (int pass = 0; pass < 100 && ios::Clock::Main().Now() < end; ++pass)
            if (!ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, end))
                break;
        // Virtual time moves by display ticks: the rest of the frame.
        ios::Clock::Main().AdvanceTo(end);
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, end);
        m_Captured.BeginFrame();
        PlayerLoopFrame(*m_Time);
    }
    template <class T> Ref<T> Add(GameObject& gameObject)
    {
        MonoBehaviour& behaviour = AddScriptComponentForTests(gameObject, managed::ClassOf<T>::Get());
        return Ref<T>::FromObject(behaviour.GetInstance().Get());
    }

    CapturedWebcams m_Captured;
    Seam<WebCamFrameReceiver>::ScopedOverride m_Receiver;
    Seam<MovieKit::WebcamDevices>::ScopedOverride m_Webcams;
    Seam<Recording::NativeRecorderEntries>::ScopedOverride m_RecorderEntries;
    Seam<nativerecorder::NativeRecorderTextureServices>::ScopedOverride m_TextureReader;
    Seam<Recording::RecordingClockServices>::ScopedOverride m_RecordingClock;
    Ref<Recording::PlatformRecorderB> m_Recorder;
    TimeManager* m_Time = nullptr;
    GameObject* m_Holder = nullptr;
};

TEST_F(WebcamRecordingEndToEndTest, TwoSecondsOfTheBackCameraBecomeAMovieOfItsSizeAndPattern)
{
    const char* argv[] = {"velto-player", "--cameras", "back"};
    ios::HostConfiguration host;
    std::string error;
    ASSERT_TRUE(ios::ParseHostArguments(3, argv, &host, &error)) << error;
    ASSERT_TRUE(ios::CaptureCamera::AddNamedCameras(host.cameras, &error)) << error;

    m_Holder = CreateObjectFromCode<GameObject>();
    m_Holder->SetName("Webcam");
    m_Holder->AddComponentInternal(CreateObjectFromCode<RectTransform>());
    m_Holder->Activate();
    Ref<ve::UI::RawImage> rawImage = Add<ve::UI::RawImage>(*m_Holder);
    Add<ve::UI::AspectRatioFitter>(*m_Holder);
    Ref<Recording::WebcamPreview> preview = Add<Recording::WebcamPreview>(*m_Holder);
    Ref<Recording::WebcamRecorder> recorder = Add<Recording::WebcamRecorder>(*m_Holder);
    recorder->rawImage = rawImage;
    recorder->preview = preview;
    for (int i = 0; i < 10 && !preview->webcamTexture; ++i)
        Frame();
    for (int i = 0; i < 10 && rawImage->get_texture().Get() != preview->webcamTexture.Get(); ++i)
        Frame();
    ASSERT_TRUE(preview->webcamTexture) << "the preview runs the camera";
    ASSERT_EQ(m_Captured.width, 1280) << "the 1280 x 720 the preview asks for";
    ASSERT_EQ(m_Captured.height, 720);

    recorder->StartRecording();
    ASSERT_TRUE(Recording::RecorderCore::get_IsRecording());
    const int before = m_Captured.frames;
    for (int i = 0; i < 60; ++i)
        Frame();
    const int recordedImages = m_Captured.frames - before;
    recorder->StopRecording();
    for (int i = 0; i < 3; ++i)
        EndFrame();
    {
        managed::NativeCodeScope waiting;
        nativerecorder::WaitForFinishedFiles();
    }
    for (int i = 0; i < 3 && PlayedMovies().empty(); ++i)
        EndFrame();

    // The finished handler plays "file://<path>".
    ASSERT_EQ(PlayedMovies().size(), 1u);
    const std::string played = PlayedMovies()[0];
    const std::string path = played.substr(std::string("file://").size(), played.find(" on ") - std::string("file://").size());
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), TestDataFolder()) << "in the persistent data folder";
    const recordertest::MovieContents movie = recordertest::ReadMovie(path);
    ASSERT_TRUE(movie.opened) << path;
    EXPECT_EQ(movie.width, 1280);
    EXPECT_EQ(movie.height, 720);
    // The preview asks no rate, which the capture takes as 24 per second.
    EXPECT_NEAR(recordedImages, 48, 1);
    EXPECT_NEAR(static_cast<double>(movie.frameSeconds.size()), static_cast<double>(recordedImages), 2.0) << "one frame per camera image";
    ASSERT_FALSE(movie.frameSeconds.empty());
    EXPECT_NEAR(movie.frameSeconds.back() - movie.frameSeconds.front(), 2.0, 0.15);
    // The camera's pattern, upright: blue rises left to right (the middle
    // column is half), green top to bottom.
    for (size_t i = 0; i < movie.topColours.size(); ++i)
    {
        EXPECT_NEAR(movie.topColours[i].b, 127, 12) << i;
        EXPECT_NEAR(movie.topColours[i].g, 63, 12) << i;
        EXPECT_NEAR(movie.bottomColours[i].g, 191, 12) << i;
    }
}
} // namespace
} // namespace recordingtest
