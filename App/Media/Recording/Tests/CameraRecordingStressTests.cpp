#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/Media/Recording/CameraRecording.h"
#include "App/Media/Recording/Tests/RecordingTestSupport.h"
#include "Host/ManagedRuntime/Thread.h"

namespace recordingtest
{
namespace
{
using managed::Ref;
using Recording::AudioRecorder;
using Recording::VideoRecorder;

class StressMixerOutput final : public Recording::IAudioMixerOutput
{
public:
    int32_t OutputSampleRate() override { return 48000; }
    int32_t BufferLength() override { return 4; }
    int32_t SpeakerMode() override { return 2; }
};

// The audio thread taps buffers while the main thread pauses and resumes:
// the pause flag is the only state the two share, and the samples reach the
// recorder on a time line that never goes back.
TEST(CameraRecordingStressTest, PausingWhileTheAudioThreadTapsKeepsTheTimeLineInOrder)
{
    EnsureRecordingTestEnvironment();
    NativeRecorderDouble::Get().Reset();
    StressMixerOutput mixer;
    std::optional<Seam<Recording::IAudioMixerOutput>::ScopedOverride> mixerSeam(std::in_place, &mixer);
    Ref<VeltoEngine::GameObject> holder = VeltoEngine::GameObject::Create(managed::String::Create("Stress Camera").Get());
    Ref<VeltoEngine::Camera> camera = holder->AddComponent<VeltoEngine::Camera>();
    Ref<Recording::RecordingFinishedHandler> handler = Recording::RecordingFinishedHandler::Create([](managed::String*) {});
    VideoRecorder::StartRecordingWithListener(camera.Get(), Recording::RecordingConfiguration::Make(64, 48, 30, 400000, 1), handler.Get(),
                                              camera.Get());
    ASSERT_TRUE(VideoRecorder::get_IsRecording());
    Ref<AudioRecorder> tap = VideoRecorder::get_AudioRecorder();
    ASSERT_TRUE(tap);

    // On a loaded machine the audio thread can run all of its taps while the
    // main thread sleeps between a pause and a resume; a few taps after the
    // last resume make sure some samples always reach the recorder.
    std::atomic<bool> done{false};
    std::atomic<bool> resumed{false};
    std::thread audio(
        [&]
        {
            managed::ThreadAttachScope attached;
            Ref<managed::Array<float>> buffer = managed::Array<float>::Create(8);
            for (int i = 0; i < 3000; ++i)
                tap->OnAudioFilterRead(buffer.Get(), 2);
            done = true;
            while (!resumed)
                std::this_thread::yield();
            for (int i = 0; i < 10; ++i)
                tap->OnAudioFilterRead(buffer.Get(), 2);
        });
    {
        managed::NativeCodeScope waiting;
        for (int i = 0; !done; ++i)
        {
            if (i % 2 == 0)
                VideoRecorder::PauseRecording();
            else
                VideoRecorder::ResumeRecording();
            std::this_thread::yield();
        }
        VideoRecorder::ResumeRecording();
        resumed = true;
        audio.join();
    }
    VideoRecorder::ResumeRecording();
    VideoRecorder::StopRecording();
    EndFrame();
    NativeRecorderDouble::Get().ReportFinished(NativeRecorderDouble::kFinishedPath);
    EndFrame();
    EndFrame();

    int64_t previous = -1;
    int buffers = 0;
    for (const std::string& call : NativeRecorderDouble::Get().Calls())
    {
        if (call.rfind("samples ", 0) != 0)
            continue;
        ++buffers;
        const int64_t stamp = std::stoll(call.substr(call.find(" at ") + 4));
        EXPECT_GE(stamp, previous);
        previous = stamp;
    }
    EXPECT_GT(buffers, 0);
    EXPECT_LE(buffers, 3010);
    mixerSeam.reset();
    VeltoEngine::Object::DestroyImmediateNoAssets(holder.Get());
    NativeRecorderDouble::Get().Reset();
}
} // namespace
} // namespace recordingtest
