/*
 * Drives the camera recorder frame by frame against a double of the native recorder and checks the
 * calls that reach it, which the double keeps as text such as "frame 12 at 0". The fixture puts a
 * camera on its own game object, replaces the recording clock with s_Now and the blits with
 * functions that note texture ids, and RenderFrame passes one image through the attached recorder.
 * Most audio tests call the tap by hand, while the last one lets the engine's mixer feed it. A
 * stopped recording hands over its path after ReportFinished and EndFrame, so tests that record
 * again do both first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "App/Media/Recording/CameraRecording.h"
#include "App/Media/Recording/RecordingNames.h"
#include "App/Media/Recording/Tests/RecorderTestSupport.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Camera/Camera/Camera.h"
#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/Audio/Effects/AudioCustomFilter.h"
#include "Modules/Audio/Sources/AudioListener.h"
#include "Modules/Audio/Manager/AudioManager.h"
#include "Modules/Audio/Sources/AudioSource.h"
#include "Modules/Audio/Tests/AudioTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/GfxDevice/Scripting/Graphics.bindings.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "ScriptingApi/Core/Object.h"

namespace recordingtest
{
namespace
{
using managed::Ref;
using Recording::AudioRecorder;
using Recording::CameraRecorder;
using Recording::RecordingConfiguration;
using Recording::VideoRecorder;

// Not zero, so that a time line starting at 0 proves the stamps are counted from the recording's
// first image and not copied from the clock.
constexpr int64_t kClockStart = 1000000000;

// Kept outside the fixture because the clock seam takes a plain function, which cannot reach a
// test's members. The value outlives a test, so SetUp puts it back.
int64_t s_Now = kClockStart;
int64_t TestClock()
{
    return s_Now;
}

// The blits the recorder asked for, as "source -> destination" texture ids
// ("+material" when drawn through one).
std::vector<std::string>& Blits()
{
    // Built on first use and shared by the tests of the process; SetUp empties it.
    static std::vector<std::string> blits;
    return blits;
}

// Draws nothing and notes only who copied to whom, so the list also gives the order of the copies.
void RecordBlit(Texture* source, RenderTexture* dest, int32_t, bool)
{
    Blits().push_back(std::to_string(source->GetTextureID().m_ID) + " -> " + std::to_string(dest->GetTextureID().m_ID));
}

// The suffix makes a draw through a material fail a comparison that expects a plain copy.
void RecordMaterialBlit(Texture* source, RenderTexture* dest, int32_t, Material*, int32_t, bool, Vector2f, Vector2f)
{
    Blits().push_back(std::to_string(source->GetTextureID().m_ID) + " -> " + std::to_string(dest->GetTextureID().m_ID) + " +material");
}

// A fixed output format, seen again in the start call as "audio 48000 4 2". Four sample frames of
// two channels make the 8 floats of a buffer in the tap tests.
class MixerOutputDouble final : public Recording::IAudioMixerOutput
{
public:
    int32_t OutputSampleRate() override { return 48000; }
    int32_t BufferLength() override { return 4; }
    int32_t SpeakerMode() override { return 2; }
};

// A camera of aspect 4:3 on its own game object, a frame clock the test
// steps, and a recording clock stepped with it.
class CameraRecordingTest : public RecorderTest
{
protected:
    // The fixture installs nothing through this one; tests that need a fixed mixer format add
    // their own override for their own scope.
    Seam<Recording::IAudioMixerOutput>::ScopedOverride m_AudioMixerOutputSeam;

    Seam<ScriptingDrawingServices>::ScopedOverride m_ScriptingDrawingServicesSeam;

protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        // The clock and the seam are set before any test can start a recording, so no stamp mixes
        // two clocks.
        s_Now = kClockStart;
        m_RecordingClockServicesSeam->now = &TestClock;
        // Static because the seam is given only the address: a plain local would end with SetUp
        // while the tests still draw through it.
        static const ScriptingDrawingServices services = {nullptr, &RecordBlit, &RecordMaterialBlit};
        m_ScriptingDrawingServicesSeam.Install(&services);
        Blits().clear();
        m_Time = CreateObjectFromCode<TimeManager>();
        m_Time->Reset();
        m_Time->ResetTime();
        // Real time stands still, so the speed of the machine has no influence on the frame clock.
        m_Time->SetRealtimeClock([] { return 0.0; });
        m_Holder = VeltoEngine::GameObject::Create(managed::String::Create("Recorded Camera").Get());
        m_Camera = m_Holder->AddComponent<VeltoEngine::Camera>();
        ASSERT_TRUE(m_Camera);
        // Set explicitly so that the expected scales follow from 4:3 and not from the current
        // screen size.
        static_cast<::Camera*>(m_Camera->GetCachedPtr())->SetAspect(4.0f / 3.0f);
        m_Source = VeltoEngine::RenderTexture::GetTemporarySized(64, 48);
        m_Destination = VeltoEngine::RenderTexture::GetTemporarySized(64, 48);
        // The pause flag survives a stop, so one left over from an earlier test would make this
        // test record nothing.
        VideoRecorder::ResumeRecording();
    }
    void TearDown() override
    {
        // Tests may end with or without a running recording, so this stops only a running one, and
        // does so first, while the camera and the textures still exist.
        if (VideoRecorder::get_IsRecording())
            VideoRecorder::StopRecording();
        VideoRecorder::ResumeRecording();
        RecorderTest::TearDown();
        VeltoEngine::RenderTexture::ReleaseTemporary(m_Source.Get());
        VeltoEngine::RenderTexture::ReleaseTemporary(m_Destination.Get());
        VeltoEngine::Object::DestroyImmediateNoAssets(m_Holder.Get());
        // The time manager is a native object that no managed reference holds, so the fixture
        // deletes it itself.
        Object::DeleteInstance(m_Time);
        m_ScriptingDrawingServicesSeam.Install(nullptr);
        // Puts back the target frame rate of -1, which the frame-rate test changes.
        SetScreen(1024, 768, -1);
    }

    // Records without audio, since the last argument is null. The default configuration shows up
    // in the start call as 900x600, 30 fps, 5909760 bit/s and key 20.
    void Start(RecordingConfiguration configuration = ExportConfiguration())
    {
        VideoRecorder::StartRecording(m_Camera.Get(), configuration, RecordFinishedPaths().Get(), nullptr);
    }
    // One rendered frame: the frame clock and the recording clock step, the
    // camera's image reaches its recorder, the frame ends.
    void RenderFrame(int64_t step)
    {
        // The frame count rises before the image arrives, so after a Reset the first rendered
        // frame has count 1.
        m_Time->Update();
        s_Now += step;
        // Looked up anew for each frame, because a stop removes the component: a frame without a
        // recorder still steps both clocks.
        if (Ref<CameraRecorder> recorder = m_Holder->GetComponent<CameraRecorder>())
            recorder->OnRenderImage(m_Source.Get(), m_Destination.Get());
        RunDelayedDestroys();
        EndFrame();
    }
    static ::RenderTexture* NativeTexture(const Ref<VeltoEngine::RenderTexture>& texture)
    {
        // Texture ids belong to the native object, which the managed wrapper reaches through its
        // cached pointer.
        return static_cast<::RenderTexture*>(texture->GetCachedPtr());
    }
    // The timestamps of the frames handed to the native recorder.
    static std::vector<int64_t> FrameTimestamps()
    {
        std::vector<int64_t> stamps;
        // Other calls are skipped. In "frame 12 at 16666667" the text " at " begins at index 8,
        // and the 4 added skips it, which leaves 16666667.
        for (const std::string& call : NativeRecorderDouble::Get().Calls())
            if (call.rfind("frame ", 0) == 0)
                stamps.push_back(std::stoll(call.substr(call.find(" at ") + 4)));
        return stamps;
    }
    // Keeps the order of the calls. A prefix with its trailing space, such as "start ", matches
    // the whole word only.
    static std::vector<std::string> CallsStartingWith(const char* prefix)
    {
        std::vector<std::string> found;
        for (const std::string& call : NativeRecorderDouble::Get().Calls())
            if (call.rfind(prefix, 0) == 0)
                found.push_back(call);
        return found;
    }

    // Owned by the fixture from SetUp to TearDown.
    TimeManager* m_Time = nullptr;
    Ref<VeltoEngine::GameObject> m_Holder;
    Ref<VeltoEngine::Camera> m_Camera;
    // The two images given to OnRenderImage, 64x48 and so of the camera's own 4:3 shape.
    Ref<VeltoEngine::RenderTexture> m_Source;
    Ref<VeltoEngine::RenderTexture> m_Destination;
    Seam<Recording::RecordingClockServices>::ScopedOverride m_RecordingClockServicesSeam;
};

// One frame at 60 per second, in nanoseconds.
constexpr int64_t kStep = 16666667;

// The interval is the target frame rate divided by the recording's rate, rounded down and at least
// 1: 89 / 30 gives 2, 90 / 30 gives 3, and 30 / 60 is raised to 1. A target of -1 gives 1 as well.
TEST_F(CameraRecordingTest, TheAppsFrameRateAndTheConfigurationsChooseTheRecordedFrames)
{
    struct Case
    {
        int32_t targetFrameRate;
        int32_t framerate;
        int32_t interval;
        std::vector<int64_t> stamps;
    };
    // A frame is recorded when its count is a multiple of the interval. With interval 2 these are
    // frames 2, 4 and 6, and as frame 1 already starts the time line at 0, their stamps are 1, 3
    // and 5 steps.
    const Case cases[] = {
        {-1, 30, 1, {0, kStep, 2 * kStep, 3 * kStep, 4 * kStep, 5 * kStep}},
        {60, 30, 2, {kStep, 3 * kStep, 5 * kStep}},
        {89, 30, 2, {kStep, 3 * kStep, 5 * kStep}},
        {90, 30, 3, {2 * kStep, 5 * kStep}},
        // Faster than the app renders: every rendered frame, not none.
        {30, 60, 1, {0, kStep, 2 * kStep, 3 * kStep, 4 * kStep, 5 * kStep}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("target " + std::to_string(c.targetFrameRate) + ", recording " + std::to_string(c.framerate));
        SetScreen(1024, 768, c.targetFrameRate);
        // The count has to begin at 1 again in each case, or the choice of frames would depend on
        // the case before.
        m_Time->Reset();
        NativeRecorderDouble::Get().Reset();
        Start(RecordingConfiguration::Make(900, 600, c.framerate, 5909760, 20));
        ASSERT_TRUE(VideoRecorder::get_IsRecording());
        Ref<CameraRecorder> recorder = VideoRecorder::get_CameraRecorder();
        ASSERT_TRUE(recorder);
        EXPECT_EQ(recorder->frameInterval, c.interval);
        for (int frame = 1; frame <= 6; ++frame)
            RenderFrame(kStep);
        EXPECT_EQ(FrameTimestamps(), c.stamps) << "frame counts 1 to 6; the first rendered image is at time 0";
        VideoRecorder::StopRecording();
        // The stop only schedules the component's removal; this carries it out, so the check at
        // the end of the case finds it gone.
        RunDelayedDestroys();
        EndFrame();
        // The path has to arrive before the next case starts, because a start is refused while the
        // previous file is still being finished.
        NativeRecorderDouble::Get().ReportFinished(NativeRecorderDouble::kFinishedPath);
        EndFrame();
        EXPECT_FALSE(m_Holder->GetComponent<CameraRecorder>()) << "the camera's recorder goes with the stop";
    }
}

TEST_F(CameraRecordingTest, EachFrameGetsTheCameraImageAndTheImageIsPassedOnUnchanged)
{
    Start();
    RenderFrame(kStep);
    const std::string source = std::to_string(NativeTexture(m_Source)->GetTextureID().m_ID);
    const std::vector<std::string> frames = CallsStartingWith("frame ");
    ASSERT_EQ(frames.size(), 1u);
    // The native handle is the frame texture's id here.
    const std::string frameTexture = frames[0].substr(6, frames[0].find(" at ") - 6);
    // The copy for the recorder comes first, then the camera's image goes on to its destination.
    // Both read the same source, and neither goes through a material, so the picture on screen is
    // not affected by the recording.
    EXPECT_EQ(Blits(), (std::vector<std::string>{source + " -> " + frameTexture, source + " -> " + std::to_string(NativeTexture(m_Destination)->GetTextureID().m_ID)}));
    EXPECT_EQ(CallsStartingWith("start "), (std::vector<std::string>{"start 900x600 30 fps 5909760 bit/s key 20 no audio 0 0 0"}));
}

// In milliseconds after the clock's start, images come at 10, 20 and 30, then at 1030 and 2030
// while paused, then at 2040 and 2050. Taking out the first image's 10 and the 2000 spent paused
// leaves 30 and 40 for the last two.
TEST_F(CameraRecordingTest, APauseLeavesNoGapInTheTimeLine)
{
    constexpr int64_t kTenMs = 10000000;
    Start();
    for (int i = 0; i < 3; ++i)
        RenderFrame(kTenMs);
    VideoRecorder::PauseRecording();
    EXPECT_TRUE(VideoRecorder::get_IsPaused());
    RenderFrame(1000000000);
    RenderFrame(1000000000);
    EXPECT_EQ(FrameTimestamps().size(), 3u) << "nothing while paused";
    VideoRecorder::ResumeRecording();
    RenderFrame(kTenMs);
    RenderFrame(kTenMs);
    EXPECT_EQ(FrameTimestamps(), (std::vector<int64_t>{0, kTenMs, 2 * kTenMs, 3 * kTenMs, 4 * kTenMs}));
}

TEST_F(CameraRecordingTest, AStopEndsTheFramesAndKeepsThePauseFlag)
{
    Start();
    RenderFrame(kStep);
    VideoRecorder::PauseRecording();
    VideoRecorder::StopRecording();
    EXPECT_FALSE(VideoRecorder::get_IsRecording()) << "before the finished path arrives";
    // The stop leaves the flag alone, so the caller decides when frames flow again, even for the
    // next recording.
    EXPECT_TRUE(VideoRecorder::get_IsPaused());
    // No delayed destroys have run since the stop, so the recorder may still be attached and get
    // this image; it must not hand it on.
    RenderFrame(kStep);
    EXPECT_EQ(FrameTimestamps().size(), 1u);
    EXPECT_EQ(CallsStartingWith("stop").size(), 1u);
    NativeRecorderDouble::Get().ReportFinished(NativeRecorderDouble::kFinishedPath);
    EndFrame();
    ASSERT_EQ(FinishedPaths().size(), 1u);
    EXPECT_EQ(FinishedPaths()[0].path, NativeRecorderDouble::kFinishedPath);

    // Started while the flag is set: nothing until resumed.
    Start();
    RenderFrame(kStep);
    // The double was not reset, so the one frame counted here is still that of the first
    // recording.
    EXPECT_EQ(FrameTimestamps().size(), 1u);
    VideoRecorder::ResumeRecording();
    RenderFrame(kStep);
    EXPECT_EQ(FrameTimestamps().size(), 2u);
}

// A refusal must leave no trace: one error in the log, no start call and no component on the
// camera.
TEST_F(CameraRecordingTest, RefusedStartsLogAndAddNothing)
{
    Ref<VeltoEngine::GameObject> gone = VeltoEngine::GameObject::Create(managed::String::Create("Gone").Get());
    Ref<VeltoEngine::Camera> destroyed = gone->AddComponent<VeltoEngine::Camera>();
    // The managed reference stays non-null after its native object is gone, so a null check on the
    // pointer alone would let this camera through.
    VeltoEngine::Object::DestroyImmediateNoAssets(gone.Get());
    struct Case
    {
        const char* name;
        VeltoEngine::Camera* camera;
        bool handler;
        const char* error;
    };
    const Case cases[] = {
        {"destroyed camera", destroyed.Get(), true, Recording::Messages::kNoCamera},
        {"null camera", nullptr, true, Recording::Messages::kNoCamera},
        {"no handler", m_Camera.Get(), false, Recording::Messages::kNoFinishedHandler},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The temporary reference to the handler lives until the end of this statement, which
        // covers the whole call.
        VideoRecorder::StartRecording(c.camera, ExportConfiguration(), c.handler ? RecordFinishedPaths().Get() : nullptr, nullptr);
        EXPECT_EQ(log.errors, (std::vector<std::string>{c.error}));
        EXPECT_FALSE(VideoRecorder::get_IsRecording());
        EXPECT_TRUE(CallsStartingWith("start ").empty());
        EXPECT_FALSE(m_Holder->GetComponent<CameraRecorder>());
    }

    // A second camera while recording: the running recording keeps its one
    // camera.
    Start();
    // Remembered so that the check after the refused start can tell the same recorder from a new
    // one.
    Ref<CameraRecorder> first = VideoRecorder::get_CameraRecorder();
    Ref<VeltoEngine::GameObject> other = VeltoEngine::GameObject::Create(managed::String::Create("Other").Get());
    Ref<VeltoEngine::Camera> otherCamera = other->AddComponent<VeltoEngine::Camera>();
    {
        LogCapture log;
        VideoRecorder::StartRecording(otherCamera.Get(), ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
        EXPECT_EQ(log.errors, (std::vector<std::string>{Recording::Messages::kAlreadyRecording}));
    }
    EXPECT_FALSE(other->GetComponent<CameraRecorder>());
    EXPECT_EQ(VideoRecorder::get_CameraRecorder().Get(), first.Get());
    EXPECT_EQ(CallsStartingWith("start ").size(), 1u);
    // TearDown knows only m_Holder, so the test removes its second camera itself.
    VeltoEngine::Object::DestroyImmediateNoAssets(other.Get());
}

// The scale makes up for a frame shape other than the camera's 4:3, and the smaller of its two
// values is 1. For 900x600 the shape is 1.5, and 1.5 / 1.3333 gives x = 1.125. For 600x900 it is
// 0.6667, and 1.3333 / 0.6667 gives y = 2.
TEST_F(CameraRecordingTest, TheFrameShapeScalesTheCameraImage)
{
    struct Case
    {
        int32_t width, height;
        float x, y;
    };
    const Case cases[] = {{900, 600, 1.125f, 1.0f}, {600, 900, 1.0f, 2.0f}, {800, 600, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Configured directly, without a recording, so only the scale and the material are under
        // test.
        Ref<CameraRecorder> recorder = m_Holder->AddComponent<CameraRecorder>();
        LogCapture log;
        recorder->Configure(RecordingConfiguration::Make(c.width, c.height, 30, 5909760, 20));
        // The colour's r and g carry x and y; b and a stay 0, as the shader property expects.
        EXPECT_FLOAT_EQ(recorder->frameScale.r, c.x);
        EXPECT_FLOAT_EQ(recorder->frameScale.g, c.y);
        EXPECT_EQ(recorder->frameScale.b, 0.0f);
        EXPECT_EQ(recorder->frameScale.a, 0.0f);
        // The app's data is not loaded here: without the copy shader the
        // frames are copied unscaled, and the log says so.
        EXPECT_FALSE(recorder->blitMaterial);
        EXPECT_EQ(log.errors, (std::vector<std::string>{Recording::Messages::kNoCopyShader}));
        // Removed at once, so that the next case does not add a second recorder to the same
        // camera.
        VeltoEngine::Object::DestroyImmediateNoAssets(recorder.Get());
    }
}

TEST_F(CameraRecordingTest, WithoutMixerOutputAnAudioRecordingHasVideoAlone)
{
    LogCapture log;
    // The camera is also passed as the audio component, so a tap would land on m_Holder, where the
    // check below looks for it.
    VideoRecorder::StartRecordingWithListener(m_Camera.Get(), ExportConfiguration(), RecordFinishedPaths().Get(), m_Camera.Get());
    // Expected among the messages and not the errors, because the recording goes on with video
    // alone.
    EXPECT_EQ(log.messages, (std::vector<std::string>{Recording::Messages::kNoMixerOutput}));
    EXPECT_TRUE(VideoRecorder::get_IsRecording());
    EXPECT_EQ(CallsStartingWith("start "), (std::vector<std::string>{"start 900x600 30 fps 5909760 bit/s key 20 no audio 0 0 0"}));
    EXPECT_FALSE(m_Holder->GetComponent<AudioRecorder>());
    EXPECT_FALSE(VideoRecorder::get_AudioRecorder());
}

// Stamps count from the tap's own first buffer: it arrives 5 ms after the clock's start and gets
// 0, the second gets 5 ms. The 2 seconds spent paused are taken out, so the buffer after the
// resume gets 10 ms.
TEST_F(CameraRecordingTest, AnAudioTapRecordsTheMixedBuffersOnItsOwnTimeLine)
{
    MixerOutputDouble mixer;
    Seam<Recording::IAudioMixerOutput>::ScopedOverride mixerSeam(&mixer);
    constexpr int64_t kBuffer = 5000000;
    for (const bool mute : {false, true})
    {
        SCOPED_TRACE(mute ? "muted source" : "listener");
        NativeRecorderDouble::Get().Reset();
        // Each round starts from the same clock reading.
        s_Now = kClockStart;
        if (mute)
            VideoRecorder::StartRecordingWithSource(m_Camera.Get(), ExportConfiguration(), RecordFinishedPaths().Get(), m_Camera.Get(), true);
        else
            VideoRecorder::StartRecordingWithListener(m_Camera.Get(), ExportConfiguration(), RecordFinishedPaths().Get(), m_Camera.Get());
        EXPECT_EQ(CallsStartingWith("start "), (std::vector<std::string>{"start 900x600 30 fps 5909760 bit/s key 20 audio 48000 4 2"}));
        Ref<AudioRecorder> tap = m_Holder->GetComponent<AudioRecorder>();
        ASSERT_TRUE(tap);
        EXPECT_EQ(VideoRecorder::get_AudioRecorder().Get(), tap.Get());
        EXPECT_EQ(tap->mute, mute);
        // Four sample frames of two channels, matching the format the mixer double reports.
        Ref<managed::Array<float>> buffer = managed::Array<float>::Create(8);
        auto mix = [&](int64_t step)
        {
            s_Now += step;
            // Refilled before each call, because a muting tap clears the buffer it was given.
            // Eight ones give the "sum 8" of the expected calls.
            std::fill(buffer->Data(), buffer->Data() + 8, 1.0f);
            tap->OnAudioFilterRead(buffer.Get(), 2);
        };
        mix(kBuffer);
        mix(kBuffer);
        VideoRecorder::PauseRecording();
        mix(2000000000);
        VideoRecorder::ResumeRecording();
        mix(kBuffer);
        // The same for both rounds: the samples are recorded before muting clears them, and the
        // buffer mixed during the pause is missing.
        EXPECT_EQ(CallsStartingWith("samples "), (std::vector<std::string>{"samples 8 sum 8 at 0", "samples 8 sum 8 at 5000000",
                                                                           "samples 8 sum 8 at 10000000"}));
        EXPECT_EQ(buffer->Data()[0], mute ? 0.0f : 1.0f) << "what the listener hears";
        EXPECT_EQ(buffer->Data()[7], mute ? 0.0f : 1.0f);
        VideoRecorder::StopRecording();
        RunDelayedDestroys();
        EXPECT_FALSE(m_Holder->GetComponent<AudioRecorder>()) << "the recorder disposed its audio source";
        // Asked of the recorder itself, which must not return a reference to the component just
        // destroyed.
        EXPECT_FALSE(VideoRecorder::get_AudioRecorder()) << "no destroyed tap is reported";
        NativeRecorderDouble::Get().ReportFinished(NativeRecorderDouble::kFinishedPath);
        EndFrame();
    }
}

// The tap has to exist before the recorder can start with its format, so a start refused for lack
// of a handler must take it off the camera again.
TEST_F(CameraRecordingTest, ATapWhoseStartIsRefusedIsRemovedAgain)
{
    MixerOutputDouble mixer;
    Seam<Recording::IAudioMixerOutput>::ScopedOverride mixerSeam(&mixer);
    LogCapture log;
    VideoRecorder::StartRecordingWithListener(m_Camera.Get(), ExportConfiguration(), nullptr, m_Camera.Get());
    EXPECT_EQ(log.errors, (std::vector<std::string>{Recording::Messages::kNoFinishedHandler}));
    RunDelayedDestroys();
    EXPECT_FALSE(m_Holder->GetComponent<AudioRecorder>());
    EXPECT_FALSE(VideoRecorder::get_AudioRecorder());
    // Here the source itself is missing, so the start ends with an error of its own, although
    // camera and handler are given.
    VideoRecorder::StartRecordingWithSource(m_Camera.Get(), ExportConfiguration(), RecordFinishedPaths().Get(), nullptr, true);
    // The same log still holds the first refusal's error, hence the last entry.
    EXPECT_EQ(log.errors.back(), Recording::Messages::kNoAudioComponent);
    EXPECT_FALSE(VideoRecorder::get_IsRecording());
}

// The engine's audio settings as the internal calls report them: the
// started manager's output rate and block length and its "Default Speaker
// Mode" setting.
TEST_F(RecorderTest, TheMixerOutputIsTheAudioSettingsRateBufferLengthAndSpeakerChannels)
{
    MemoryOutput memory;
    // The driver's rate equals the setting below, so both sources of the output rate agree on
    // 32000.
    memory.driverRate = 32000;
    Seam<AudioOutputServices>::ScopedOverride outputSeam(&memory);
    AudioManager* manager = CreateObjectFromCode<AudioManager>();
    manager->SetSampleRateSetting(32000);
    manager->SetRequestedDSPBufferSize(512);
    manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    // The class's own implementation, not the double: it reads the running audio manager.
    Recording::IAudioMixerOutput output;
    EXPECT_EQ(output.OutputSampleRate(), 32000);
    EXPECT_EQ(output.BufferLength(), 512);
    const struct
    {
        // The result is a channel count and not the mode's number: mode 3 gives 4 channels and
        // mode 6 gives 8, while 0 and 9 give 0.
        int32_t mode;
        int32_t channels;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 6}, {6, 8}, {7, 2}, {9, 0}};
    for (const auto& c : cases)
    {
        manager->SetSpeakerModeSetting(c.mode);
        EXPECT_EQ(output.SpeakerMode(), c.channels) << c.mode;
    }
    Object::DeleteInstance(manager);
}

// The listener's tap on the engine's mixer: the recording starts with the
// mixer's real format and the tap receives what a playing source mixes.
TEST_F(CameraRecordingTest, AListenersTapRecordsTheEnginesMixAtTheOutputsFormat)
{
    MemoryOutput output;
    Seam<AudioOutputServices>::ScopedOverride outputSeam(&output);
    // The filter slots are put back after the test.
    Seam<ScriptComponentModules>::ScopedOverride filterSlots;
    // Connects script components to the mixer as filters; without it the tap's OnAudioFilterRead
    // would not be called by the engine.
    InstallAudioFilterSlots();
    AudioManager* manager = CreateObjectFromCode<AudioManager>();
    manager->AwakeAfterLoad(kAwakeCreated);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    const ConstantWavFile wav("/tmp/velto-tap-XXXXXX");
    ASSERT_TRUE(wav.IsWritten());
    AudioClip* clip = CreateObjectFromCode<AudioClip>();
    SampleClip::Settings settings = wav.ClipSettings();
    clip->SetSettings(settings);

    ::GameObject& holder = *static_cast<::Camera*>(m_Camera->GetCachedPtr())->GetGameObjectPtr();
    // The listener sits on the camera's game object, the same one that gets the tap, so the tap
    // filters what this listener hears.
    ASSERT_NE(AddComponentByName(holder, "AudioListener", nullptr), nullptr);
    ::GameObject* speaker = CreateGameObject("Speaker", "Transform", nullptr);
    auto* source = static_cast<AudioSource*>(AddComponentByName(*speaker, "AudioSource", nullptr));
    ASSERT_NE(source, nullptr);
    source->SetAudioClip(clip);
    source->Play(0.0);
    manager->Update();
    manager->Update();
    // The source must be playing before the recording starts, or the mix would hold only silence
    // and the last check would fail.
    ASSERT_TRUE(source->IsPlaying());

    uint32_t blockLength = 0;
    int32_t blocks = 0;
    // The expected format is read from the mixer itself, so the test holds for whatever block
    // length and channel count the output has.
    manager->GetFMODSystem()->GetDSPBufferSize(&blockLength, &blocks);
    int rate = 0, channels = 0, maxInputs = 0, resampler = 0, bits = 0;
    audiokit::SampleFormat format{};
    manager->GetFMODSystem()->GetSoftwareFormat(&rate, &format, &channels, &maxInputs, &resampler, &bits);
    VideoRecorder::StartRecordingWithListener(m_Camera.Get(), ExportConfiguration(), RecordFinishedPaths().Get(), m_Camera.Get());
    const std::string expected = "start 900x600 30 fps 5909760 bit/s key 20 audio " + std::to_string(manager->GetOutputSampleRate()) + " " +
                                 std::to_string(blockLength) + " " + std::to_string(channels);
    EXPECT_EQ(CallsStartingWith("start "), (std::vector<std::string>{expected}));
    Ref<AudioRecorder> tap = m_Holder->GetComponent<AudioRecorder>();
    ASSERT_TRUE(tap);
    // Mixes two blocks by hand, so the tap's calls are in the list when this returns.
    ASSERT_EQ(manager->GetFMODSystem()->MixBlocks(2), audiokit::kOk);
    const std::vector<std::string> samples = CallsStartingWith("samples ");
    ASSERT_FALSE(samples.empty()) << "the tap heard the mix";
    // The tap gets interleaved samples, so a buffer's length is block length times channels: 512
    // with two channels would read "samples 1024 sum ".
    const std::string block = "samples " + std::to_string(blockLength * uint32_t(channels)) + " sum ";
    EXPECT_EQ(samples.front().rfind(block, 0), 0u) << samples.front();
    // The space after the 0 limits the match to a sum of exactly 0; a sum that merely begins with
    // 0, such as 0.5, still counts as sound.
    EXPECT_EQ(samples.front().rfind(block + "0 ", 0), std::string::npos) << "the source's samples, not silence";

    VideoRecorder::StopRecording();
    RunDelayedDestroys();
    NativeRecorderDouble::Get().ReportFinished(NativeRecorderDouble::kFinishedPath);
    EndFrame();
    // Taken down from user to used: the source stops and goes with its object, then the clip it
    // played, and last the manager that owns the mixer.
    source->Stop(true);
    DestroyObjectImmediate(speaker);
    Object::DeleteInstance(clip);
    Object::DeleteInstance(manager);
}
} // namespace
} // namespace recordingtest
