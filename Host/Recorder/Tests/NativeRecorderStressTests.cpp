/*
 * Runs the recorder with three threads calling it at once and checks that no queued frame goes
 * unreported and that one non-empty file results. The main thread queues texture frames, a second
 * fires render events until told to stop, and a third hands in samples. Both helpers are joined
 * before the stop, and a last render event after it picks up whatever is still queued. The
 * callbacks carry no context argument, so their tallies live at file scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Host/Recorder/NativeRecorder.h"

namespace
{
constexpr int32_t kEvent = 108148850;
constexpr int kFrames = 150;

std::atomic<int> s_Encoded{0};
std::mutex s_FinishedLock;
std::vector<std::string> s_Finished;

void CountEncoded(intptr_t)
{
    ++s_Encoded;
}

void NoteFinished(const char* path)
{
    std::lock_guard<std::mutex> lock(s_FinishedLock);
    s_Finished.push_back(path);
}

// Handles here run from 1 to 7, so the shade is 13 to 91 and fits a byte.
bool GreyTexture(intptr_t handle, int32_t width, int32_t height, uint8_t* rgba)
{
    std::fill(rgba, rgba + static_cast<size_t>(width) * height * 4, static_cast<uint8_t>(handle * 13));
    return true;
}

// The main thread queues frames, the render thread fires events and the
// audio thread hands in samples, all at once; then the file is finished.
TEST(NativeRecorderStressTest, FramesEventsAndSamplesFromTheirOwnThreadsAreAllReported)
{
    // The callbacks' tallies outlive a test; a repetition starts them at none.
    s_Encoded = 0;
    {
        std::lock_guard<std::mutex> lock(s_FinishedLock);
        s_Finished.clear();
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("velto-recorder-stress-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    NativeRecorderSetCallbacks(&CountEncoded, &NoteFinished, folder.c_str());
    Seam<nativerecorder::NativeRecorderTextureServices>::ScopedOverride nativeRecorderTextureServicesSeam(
        nativerecorder::NativeRecorderTextureServices{.read = &GreyTexture});
    // 80 samples at 8000 Hz last 10 ms, the step between the audio timestamps below.
    NativeRecorderStart(32, 32, 30, 200000, 1, true, 8000, 80, 1);
    ASSERT_TRUE(NativeRecorderIsRecording());

    std::atomic<bool> framesDone{false};
    std::thread render(
        [&]
        {
            while (!framesDone.load())
                NativeRecorderGetRenderEventFunction()(kEvent);
        });
    std::thread audio(
        [&]
        {
            std::vector<float> samples(80, 0.1f);
            for (int i = 0; i < 100; ++i)
                NativeRecorderEncodeSamples(samples.data(), 1000000000LL + i * 10000000LL);
        });
    for (int i = 0; i < kFrames; ++i)
        NativeRecorderEncodeFrame(i % 7 + 1, 1000000000LL + i * 33333333LL);
    // Raised after the last frame is queued; the render thread may leave with frames still
    // waiting, which the event after the stop handles.
    framesDone = true;
    render.join();
    audio.join();
    NativeRecorderStop();
    NativeRecorderGetRenderEventFunction()(kEvent);
    nativerecorder::WaitForFinishedFiles();

    EXPECT_EQ(s_Encoded.load(), kFrames);
    ASSERT_EQ(s_Finished.size(), 1u);
    EXPECT_GT(std::filesystem::file_size(s_Finished[0]), 0u);
    nativeRecorderTextureServicesSeam->read = nullptr;
    std::filesystem::remove_all(folder);
}
} // namespace
