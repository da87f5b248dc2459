#pragma once

#include <string>
#include <thread>
#include <vector>

#include "App/Media/Recording/NativeTextureRecorder.h"
#include "App/Media/Recording/RecorderCore.h"
#include "App/Media/Recording/Tests/RecordingTestSupport.h"
#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"

// What the recorder's tests share: an audio source double, the finished
// paths a handler received, and a recorder returned to idle after each test.
namespace recordingtest
{
// An audio source of fixed counts that notes its disposal.
class TestAudioSource final : public managed::Object, public Recording::IRecordingAudioSource, public managed::IDisposable
{
    MANAGED_CLASS(TestAudioSource, managed::Object)

public:
    int32_t get_SampleRate() override { return sampleRate; }
    int32_t get_SampleCount() override { return sampleCount; }
    int32_t get_ChannelCount() override { return channelCount; }
    void Dispose() override { ++disposals; }

    int32_t sampleRate = 48000;
    int32_t sampleCount = 1024;
    int32_t channelCount = 2;
    int32_t disposals = 0;
};

struct FinishedRecord
{
    std::string path;
    std::thread::id thread;
    int32_t pendingTextures = 0;
};
std::vector<FinishedRecord>& FinishedPaths();
// A handler that appends to FinishedPaths().
managed::Ref<Recording::RecordingFinishedHandler> RecordFinishedPaths();

class RecorderTest : public RecordingTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The process's recorder, made on first use.
    Recording::PlatformRecorderB& Recorder();
    // Runs `report` on a thread of its own, as the native side calls back.
    template <class F> static void FromNativeThread(F&& report)
    {
        std::thread native(std::forward<F>(report));
        native.join();
    }
    static Recording::RecordingConfiguration ExportConfiguration()
    {
        return Recording::RecordingConfiguration::Make(900, 600, 30, 5909760, 20);
    }
};
} // namespace recordingtest
