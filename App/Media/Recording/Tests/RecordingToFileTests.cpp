/*
 * Records through the real native recorder and reads the finished movie back from disk. The
 * fixture takes the recorder double out, answers each texture read with plain grey, and puts the
 * double back when a test ends. One test commits frames with timestamps of its own; the other
 * hands images to a camera recorder under a clock it moves by hand. Both keep one order: start, a
 * frame end after each image, stop, wait for the files, then another frame end before the finished
 * path is looked at.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "App/Media/Recording/CameraRecording.h"
#include "App/Media/Recording/RecordingNames.h"
#include "App/Media/Recording/Tests/RecorderTestSupport.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Host/Recorder/NativeRecorder.h"
#include "Host/Recorder/Tests/MovieReadBack.h"
#include "Runtime/BaseClasses/TimeManager.h"

namespace recordingtest
{
namespace
{
using managed::Ref;
using Recording::PlatformRecorderB;
using Recording::RecordingConfiguration;
using Recording::RecordingFrame;

// Any handle names a grey image: the graphics device here draws nothing.
int64_t s_CameraClock = 0;
// Counts nanoseconds and moves only when the camera test adds to it: a step of 16666667 is a
// sixtieth of a second.
int64_t CameraClock()
{
    return s_CameraClock;
}

// Fills the whole buffer, alpha included, so it must hold width * height * 4 bytes with no row
// padding: 64 by 48 takes 12288. The cast comes first so that the product is not computed in
// int32_t.
bool GreyImage(intptr_t, int32_t width, int32_t height, uint8_t* rgba)
{
    std::fill(rgba, rgba + static_cast<size_t>(width) * height * 4, uint8_t{128});
    return true;
}

// The recorder over the real native recorder: frames go out at frame ends,
// and the finished movie comes back to the handler.
class RecordingToFileTest : public RecorderTest
{
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        // Made after the set-up, which installs the process's recorder double
        // the first time: a guard made before it would put back the seam as
        // it was before the double, for every later test.
        m_NativeRecorderEntriesSeam.emplace();
        // Has to come before Create below: the callbacks go to whichever entries are installed at
        // that moment.
        m_NativeRecorderEntriesSeam->Install(nullptr);
        m_NativeRecorderTextureServicesSeam->read = &GreyImage;
        // Hands the native recorder the managed callbacks and the data folder.
        m_Second = PlatformRecorderB::Create();
    }
    void TearDown() override
    {
        // Files still being written are finished, and their handlers get a frame end, while the
        // real entries and the grey reader are in place. Only then does the double return, ahead
        // of the base class's clean-up.
        nativerecorder::WaitForFinishedFiles();
        EndFrame();
        m_NativeRecorderEntriesSeam->Install(&NativeRecorderDouble::Entries());
        RecorderTest::TearDown();
        m_NativeRecorderEntriesSeam.reset();
    }

    std::optional<Seam<Recording::NativeRecorderEntries>::ScopedOverride> m_NativeRecorderEntriesSeam;
    Ref<PlatformRecorderB> m_Second;
    Seam<nativerecorder::NativeRecorderTextureServices>::ScopedOverride m_NativeRecorderTextureServicesSeam;
};

TEST_F(RecordingToFileTest, TheFramesOfARecordingEndUpInTheFinishedMovie)
{
    Recorder().StartRecording(RecordingConfiguration::Make(161, 121, 10, 400000, 1), RecordFinishedPaths().Get(), nullptr);
    ASSERT_TRUE(Recorder().get_IsRecording());
    for (int i = 0; i < 3; ++i)
    {
        Ref<RecordingFrame> frame = Recorder().AcquireFrame();
        // Nanoseconds from a start that is not zero: 2.0, 2.1 and 2.2 s must come out as 0, 0.1
        // and 0.2 s.
        frame->timestamp = 2000000000LL + i * 100000000LL;
        Recorder().CommitFrame(frame.Get());
        EndFrame();
    }
    EndFrame();
    EXPECT_EQ(PlatformRecorderB::PendingTextureCount(), 0) << "every texture went back after its copy";
    Recorder().StopRecording();
    EXPECT_FALSE(Recorder().get_IsRecording());
    EndFrame();
    {
        // The scope covers the blocking wait alone and closes before the next frame end, which
        // runs managed code again.
        managed::NativeCodeScope waiting;
        nativerecorder::WaitForFinishedFiles();
    }
    EndFrame();
    ASSERT_EQ(FinishedPaths().size(), 1u);
    const std::string path = FinishedPaths()[0].path;
    EXPECT_EQ(FinishedPaths()[0].thread, std::this_thread::get_id());
    // The digits differ from run to run, so only the shape is checked: groups of 4, 2, 2, 2, 2, 2
    // and 3 digits.
    EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(),
                                 std::regex(R"(recording_\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_\d{3}\.mov)")))
        << path;
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), TestDataFolder());
    const recordertest::MovieContents movie = recordertest::ReadMovie(path);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.videoCodec, AV_CODEC_ID_H264);
    EXPECT_EQ(movie.width, 160) << "the size evened";
    EXPECT_EQ(movie.height, 120);
    ASSERT_EQ(movie.frameSeconds.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(movie.frameSeconds[i], 0.1 * static_cast<double>(i), 1e-5) << "times from the first frame's";
        // H.264 as used here need not give back exact bytes, so the grey is compared with a
        // tolerance.
        EXPECT_TRUE(recordertest::Near(movie.topColours[i], recordertest::Colour{128, 128, 128})) << i;
    }
}

// A camera rendering at 60 frames a second into a 30 fps recording: every
// second image reaches the movie, at the recording's own times.
TEST_F(RecordingToFileTest, ACameraRecordingKeepsEverySecondImageOfA60HzApp)
{
    SetScreen(1024, 768, 60);
    TimeManager* time = CreateObjectFromCode<TimeManager>();
    time->Reset();
    time->SetRealtimeClock([] { return 0.0; });
    s_CameraClock = 5000000000LL;
    Seam<Recording::RecordingClockServices>::ScopedOverride recordingClockServicesSeam(
        Recording::RecordingClockServices{.now = &CameraClock});
    Ref<VeltoEngine::GameObject> holder = VeltoEngine::GameObject::Create(managed::String::Create("Recorded Camera").Get());
    Ref<VeltoEngine::Camera> camera = holder->AddComponent<VeltoEngine::Camera>();
    Ref<VeltoEngine::RenderTexture> source = VeltoEngine::RenderTexture::GetTemporarySized(64, 48);
    Ref<VeltoEngine::RenderTexture> destination = VeltoEngine::RenderTexture::GetTemporarySized(64, 48);

    Recording::VideoRecorder::StartRecording(camera.Get(), RecordingConfiguration::Make(160, 120, 30, 400000, 1), RecordFinishedPaths().Get(),
                                             nullptr);
    ASSERT_TRUE(Recording::VideoRecorder::get_IsRecording());
    for (int i = 0; i < 6; ++i)
    {
        time->Update();
        // Moved before the image is handed over, so the images fall at 5016666667, 5033333334 and
        // so on. Kept images lie two steps apart, 33333334 ns, which is a thirtieth of a second
        // well within the 1e-4 allowed below; six images leave three frames.
        s_CameraClock += 16666667;
        holder->GetComponent<Recording::CameraRecorder>()->OnRenderImage(source.Get(), destination.Get());
        EndFrame();
    }
    EndFrame();
    Recording::VideoRecorder::StopRecording();
    // EndFrame runs the end-of-frame coroutines only, so a destroy put off during the stop needs
    // this call of its own.
    RunDelayedDestroys();
    EndFrame();
    {
        managed::NativeCodeScope waiting;
        nativerecorder::WaitForFinishedFiles();
    }
    EndFrame();
    ASSERT_EQ(FinishedPaths().size(), 1u);
    const recordertest::MovieContents movie = recordertest::ReadMovie(FinishedPaths()[0].path);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.width, 160);
    EXPECT_EQ(movie.height, 120);
    ASSERT_EQ(movie.frameSeconds.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(movie.frameSeconds[i], static_cast<double>(i) / 30.0, 1e-4) << i;

    VeltoEngine::RenderTexture::ReleaseTemporary(source.Get());
    VeltoEngine::RenderTexture::ReleaseTemporary(destination.Get());
    VeltoEngine::Object::DestroyImmediateNoAssets(holder.Get());
    Object::DeleteInstance(time);
    recordingClockServicesSeam->now = nullptr;
    SetScreen(1024, 768, -1);
}
} // namespace
} // namespace recordingtest
