/*
 * Runs the recorder forms that the process does not choose by itself, setting one as
 * RecorderCore's implementation for the length of a test. Frames go through acquire, commit and
 * frame end, and a finished path comes back through the handler from RecordFinishedPaths into the
 * shared list the tests read. The implementation and the native entries belong to the whole
 * process, so the fixture saves them at set-up and puts them back at tear-down. One test takes the
 * native double away and reads a real movie file; the others look at the double's list of calls or
 * at the handler's list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "App/Media/Recording/OtherPlatformRecorders.h"
#include "App/Media/Recording/RecordingNames.h"
#include "App/Media/Recording/Tests/RecorderTestSupport.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Host/Recorder/NativeRecorder.h"
#include "Host/Recorder/Tests/MovieReadBack.h"

namespace recordingtest
{
namespace otherrecordertests
{
using managed::Ref;
using Recording::RecorderCore;
using Recording::RecordingConfiguration;
using Recording::RecordingFrame;

// The other recorder forms, each made the process's recorder for its test.
class OtherRecorderTest : public RecorderTest
{
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        // Made after the set-up, which installs the process's recorder double
        // the first time: a guard made before it would put back the seam as
        // it was before the double, for every later test.
        m_NativeRecorderEntriesSeam.emplace();
        m_Chosen = RecorderCore::get_Implementation();
    }
    // The order matters. The recording is stopped and its file awaited while the test's own
    // recorder is still set, and two frame ends let the waiting work run. The saved recorder must
    // be back before RecorderTest::TearDown, which casts the implementation to PlatformRecorderB
    // and dereferences the result. The entries guard goes last, so the base tear-down still talks
    // to the double.
    void TearDown() override
    {
        if (RecorderCore::get_IsRecording())
            RecorderCore::StopRecording();
        {
            managed::NativeCodeScope waiting;
            nativerecorder::WaitForFinishedFiles();
        }
        EndFrame();
        EndFrame();
        m_NativeRecorderEntriesSeam->Install(&NativeRecorderDouble::Entries());
        // The chosen recorder hands the native side its callbacks again.
        Recording::PlatformRecorderB::Create();
        Recording::SetRecorderImplementationForTests(m_Chosen.Get());
        RecorderTest::TearDown();
        m_NativeRecorderEntriesSeam.reset();
    }
    void Use(Recording::IPlatformRecorder* recorder) { Recording::SetRecorderImplementationForTests(recorder); }
    // Acquires, commits and ends `count` frames, 0.1 s apart.
    static void CommitFrames(int count)
    {
        // Needs a running recording, because AcquireFrame gives null while idle. Timestamps are in
        // nanoseconds: i = 0, 1, 2 give 1.0 s, 1.1 s and 1.2 s.
        for (int i = 0; i < count; ++i)
        {
            Ref<RecordingFrame> frame = RecorderCore::AcquireFrame();
            frame->timestamp = 1000000000LL + i * 100000000LL;
            RecorderCore::CommitFrame(frame.Get());
            EndFrame();
        }
    }

    std::optional<Seam<Recording::NativeRecorderEntries>::ScopedOverride> m_NativeRecorderEntriesSeam;
    Ref<Recording::IPlatformRecorder> m_Chosen;
};

TEST_F(OtherRecorderTest, TheReadBackRecorderWritesAMovieAndHandsThePathOverOnTheMainThreadOnce)
{
    // With no entries installed the calls go past the double, so a real file is written that
    // ReadMovie can open below.
    m_NativeRecorderEntriesSeam->Install(nullptr);
    Ref<Recording::PlatformRecorderA> recorder = Recording::PlatformRecorderA::Create();
    Use(recorder.Get());
    // Both sides are odd on purpose: 161 x 121 must come out as a 160 x 120 movie, evened
    // downwards.
    RecorderCore::StartRecording(RecordingConfiguration::Make(161, 121, 10, 400000, 1), RecordFinishedPaths().Get(), nullptr);
    ASSERT_TRUE(RecorderCore::get_IsRecording());
    CommitFrames(3);
    EndFrame();
    EndFrame(); // the last frame's second step
    RecorderCore::StopRecording();
    {
        managed::NativeCodeScope waiting;
        nativerecorder::WaitForFinishedFiles();
    }
    EXPECT_TRUE(FinishedPaths().empty()) << "the path waits for the frame end";
    EndFrame();
    EndFrame();
    ASSERT_EQ(FinishedPaths().size(), 1u);
    EXPECT_EQ(FinishedPaths()[0].thread, std::this_thread::get_id());
    const recordertest::MovieContents movie = recordertest::ReadMovie(FinishedPaths()[0].path);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.width, 160);
    EXPECT_EQ(movie.height, 120);
    EXPECT_EQ(movie.frameSeconds.size(), 3u);
}

// A committed frame needs two frame ends before its pixels reach the native side: the count is 0
// after the first and 1 after the second. The timestamp 777 marks this frame's call, and the
// search from position 0 counts only calls that begin with the expected text.
TEST_F(OtherRecorderTest, TheReadBackStepsWaitTwoFrameEndsAndPassPixels)
{
    Ref<Recording::PlatformRecorderA> recorder = Recording::PlatformRecorderA::Create();
    Use(recorder.Get());
    NativeRecorderDouble& native = NativeRecorderDouble::Get();
    native.Reset();
    RecorderCore::StartRecording(RecordingConfiguration::Make(64, 48, 30, 400000, 1), RecordFinishedPaths().Get(), nullptr);
    Ref<RecordingFrame> frame = RecorderCore::AcquireFrame();
    frame->timestamp = 777;
    RecorderCore::CommitFrame(frame.Get());
    auto pixelCalls = [&]
    {
        int count = 0;
        for (const std::string& call : native.Calls())
            count += call.rfind("encode pixels at 777", 0) == 0 ? 1 : 0;
        return count;
    };
    EndFrame();
    EXPECT_EQ(pixelCalls(), 0);
    EndFrame();
    EXPECT_EQ(pixelCalls(), 1);
    for (const std::string& call : native.Calls())
        EXPECT_EQ(call.find("frame "), std::string::npos) << "no texture handle goes out: " << call;
}

TEST_F(OtherRecorderTest, RecorderDHandsItsHandlerThePathWithBackslashes)
{
    Ref<Recording::PlatformRecorderD> recorder = Recording::PlatformRecorderD::Create();
    Use(recorder.Get());
    RecorderCore::StartRecording(RecordingConfiguration::Make(64, 48, 30, 400000, 1), RecordFinishedPaths().Get(), nullptr);
    CommitFrames(1);
    RecorderCore::StopRecording();
    // The thread is joined before this returns, so the report has been made when the frame end
    // below hands it over on the main thread.
    FromNativeThread(
        []
        {
            managed::ThreadAttachScope attached;
            Recording::PlatformRecorderA::OnRecordingFinished("/data/movies/recording_1.mov");
        });
    EndFrame();
    ASSERT_EQ(FinishedPaths().size(), 1u);
    EXPECT_EQ(FinishedPaths()[0].path, "\\data\\movies\\recording_1.mov");
}

// After the refused start the recorder is called directly, since RecorderCore would turn the calls
// away with errors of its own while idle. One message for the whole run of calls shows that
// acquire, commit and stop add none.
TEST_F(OtherRecorderTest, TheNullRecorderLogsOnceAndRecordsNothing)
{
    LogCapture log;
    Ref<Recording::NullRecorder> recorder = Recording::NullRecorder::Create();
    Use(recorder.Get());
    Ref<TestAudioSource> source = managed::New<TestAudioSource>();
    RecorderCore::StartRecording(RecordingConfiguration::Make(64, 48, 30, 400000, 1), RecordFinishedPaths().Get(), source.Get());
    EXPECT_FALSE(RecorderCore::get_IsRecording());
    EXPECT_EQ(recorder->AcquireFrame().Get(), nullptr);
    recorder->CommitFrame(nullptr);
    recorder->StopRecording();
    // The audio source is disposed although nothing was recorded: a caller that hands one over
    // need not clean up after a refused start.
    EXPECT_EQ(source->disposals, 1);
    int said = 0;
    for (const std::string& message : log.messages)
        said += message == Recording::Messages::kNullRecorder ? 1 : 0;
    EXPECT_EQ(said, 1);
    EXPECT_TRUE(NativeRecorderDouble::Get().Calls().empty());
}

TEST_F(OtherRecorderTest, TheBridgedRecorderForwardsWithoutErrorAndReportsNotRecording)
{
    LogCapture log;
    Ref<Recording::BridgedRecorder> recorder = Recording::BridgedRecorder::Create();
    Use(recorder.Get());
    recorder->StartRecording(RecordingConfiguration::Make(64, 48, 30, 400000, 1), RecordFinishedPaths().Get(), nullptr);
    EXPECT_FALSE(recorder->get_IsRecording());
    Ref<RecordingFrame> frame = recorder->AcquireFrame();
    recorder->CommitFrame(frame.Get());
    EXPECT_EQ(recorder->PendingTextureCount(), 1);
    recorder->CommitSamples(managed::NewArray<float>(8).Get(), 5);
    // The texture is found again by its native handle, cut to 32 bits as the callback takes it.
    // The pending count goes from 1 after the commit to 0 here.
    recorder->OnFrameEncoded(static_cast<int32_t>(frame->texture->GetNativeTexturePtr()));
    EXPECT_EQ(recorder->PendingTextureCount(), 0) << "the proxy's report gives the texture back";
    recorder->StopRecording();
    // The path is in the list without a frame end in between, so this recorder calls the handler
    // straight from the report.
    recorder->OnRecordingFinished(managed::String::Create("/other/path.mp4").Get());
    EXPECT_EQ(FinishedPaths().size(), 1u);
    EXPECT_TRUE(log.errors.empty());
    EXPECT_TRUE(NativeRecorderDouble::Get().Calls().empty()) << "nothing reaches this platform's recorder";
}
} // namespace otherrecordertests
} // namespace recordingtest
