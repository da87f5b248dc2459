/*
 * Checks the recording settings, the recording frame and the rules of RecorderCore's start,
 * acquire, commit and stop. The settings and frame tests need just the environment, while the
 * RecorderCore tests use the RecorderTest fixture, whose native double writes down the calls it
 * gets. Refusals are checked from two sides: the captured error log holds the expected messages,
 * and the double's list shows that nothing went through. Finished paths arrive at frame ends, so a
 * test must end frames after stopping before it reads them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Media/Recording/RecordingNames.h"
#include "App/Media/Recording/Tests/RecorderTestSupport.h"
#include "App/Media/Recording/WorkQueue.h"
#include "Host/ManagedRuntime/ClassLibrary/Diagnostics.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace recordingtest
{
namespace
{
using managed::Ref;
using Recording::RecorderCore;
using Recording::RecordingConfiguration;
using Recording::RecordingFrame;
namespace Messages = Recording::Messages;

std::string Text(const managed::String* text)
{
    // The text is copied into the returned string while the result of the conversion still exists;
    // a kept pointer into it would dangle.
    return managed::String::ToUTF8(text).c_str();
}

TEST(RecordingConfigurationTest, AFrameRateOfZeroOrLessBecomesThirtyAndSizesStayAsGiven)
{
    EnsureRecordingTestEnvironment();
    const struct
    {
        int32_t width, height, framerate;
        // Zero and -5 both become 30, while 1, the smallest positive rate, is kept. The odd sizes
        // 901 x 601 and 1 x 3 come back unchanged.
        int32_t expectedFramerate;
    } cases[] = {{900, 600, 0, 30}, {901, 601, -5, 30}, {640, 480, 24, 24}, {1, 3, 1, 1}};
    for (const auto& c : cases)
    {
        const RecordingConfiguration made = RecordingConfiguration::Make(c.width, c.height, c.framerate, 1000, 7);
        EXPECT_EQ(made.width, c.width);
        EXPECT_EQ(made.height, c.height) << "odd sizes are evened only when recording starts";
        EXPECT_EQ(made.framerate, c.expectedFramerate) << c.framerate;
        EXPECT_EQ(made.bitrate, 1000);
        EXPECT_EQ(made.keyframeInterval, 7);
    }
}

TEST(RecordingConfigurationTest, ScreenTakesTheScreenSizeAndTheTargetFrameRate)
{
    EnsureRecordingTestEnvironment();
    const struct
    {
        int32_t targetFrameRate;
        int32_t expectedFramerate;
    } cases[] = {{-1, 30}, {0, 30}, {60, 60}};
    // A target rate of -1 or 0 falls back to 30, and 60 is taken over. The bit rate and key frame
    // interval are the same in the three cases, so they do not depend on the rate.
    for (const auto& c : cases)
    {
        SetScreen(1334, 750, c.targetFrameRate);
        const RecordingConfiguration screen = RecordingConfiguration::get_Screen();
        EXPECT_EQ(screen.width, 1334);
        EXPECT_EQ(screen.height, 750);
        EXPECT_EQ(screen.framerate, c.expectedFramerate) << c.targetFrameRate;
        EXPECT_EQ(screen.bitrate, 5909760);
        EXPECT_EQ(screen.keyframeInterval, 3);
    }
    SetScreen(800, 500, -1);
    // The short form fills in the bit rate and key frame interval from Screen but still applies
    // its own rate rule: -2 becomes 30.
    const RecordingConfiguration sized = RecordingConfiguration::Make(320, 240, -2);
    EXPECT_EQ(sized.framerate, 30);
    EXPECT_EQ(sized.bitrate, 5909760) << "from Screen";
    EXPECT_EQ(sized.keyframeInterval, 3) << "from Screen";
    SetScreen(1024, 768, -1);
}

TEST(RecordingConfigurationTest, ToStringGivesTheBitRateInKilobits)
{
    EnsureRecordingTestEnvironment();
    // A kilobit is 1024 bits here: 5909760 / 1024 = 5771.25, and 1024 gives a plain 1 without
    // decimals. The second text also shows the rate of 0 already turned into 30.
    EXPECT_EQ(Text(RecordingConfiguration::Make(900, 600, 30, 5909760, 20).ToString().Get()),
              "RecordingConfiguration{width=900, height=600, framerate=30, bitrate=5771.25 kbps, keyframeInterval=20s}");
    EXPECT_EQ(Text(RecordingConfiguration::Make(2, 2, 0, 1024, 0).ToString().Get()),
              "RecordingConfiguration{width=2, height=2, framerate=30, bitrate=1 kbps, keyframeInterval=0s}");
}

TEST(RecordingFrameTest, ANegativeTimestampTakesTheClockAndOthersStay)
{
    EnsureRecordingTestEnvironment();
    const int64_t before = managed::Stopwatch::GetTimestamp();
    // The clock is read before and after, so the frame's own reading must lie between the two,
    // whatever the machine's speed.
    Ref<RecordingFrame> now = RecordingFrame::Create(nullptr, -1);
    const int64_t after = managed::Stopwatch::GetTimestamp();
    EXPECT_GE(now->timestamp, before);
    EXPECT_LE(now->timestamp, after);
    // Zero counts as a given time, not as a missing one. The last value, 2 to the power of 40,
    // does not fit in 32 bits and would show a narrowed timestamp.
    for (int64_t kept : {int64_t(0), int64_t(33333333), int64_t(1) << 40})
        EXPECT_EQ(RecordingFrame::Create(nullptr, kept)->timestamp, kept);
    EXPECT_EQ(RaisedClass([] { RecordingFrame::op_Implicit(nullptr); }), "System.NullReferenceException");
}

class RecorderCoreTest : public RecorderTest
{
};

TEST_F(RecorderCoreTest, CallsThatNeedARecordingAreRefusedWithAnErrorWhileIdle)
{
    ASSERT_FALSE(RecorderCore::get_IsRecording());
    LogCapture log;
    RecorderCore::StopRecording();
    EXPECT_FALSE(RecorderCore::AcquireFrame());
    // The whole list is compared, so the order counts and one extra message would fail the test.
    EXPECT_EQ(log.errors, (std::vector<std::string>{Messages::kStopNotRecording, Messages::kAcquireNotRecording}));
    EXPECT_TRUE(NativeRecorderDouble::Get().Calls().empty()) << "nothing reaches the native side";
}

TEST_F(RecorderCoreTest, AFrameCommittedWhileIdleIsLoggedAndItsTextureGoesBackToThePool)
{
    Ref<VeltoEngine::RenderTexture> texture = VeltoEngine::RenderTexture::GetTemporarySized(64, 32);
    ::Object* native = GetCachedNativePointer(texture.Get());
    LogCapture log;
    RecorderCore::CommitFrame(RecordingFrame::Create(texture.Get(), 5).Get());
    EXPECT_EQ(log.errors, std::vector<std::string>{Messages::kCommitNotRecording});
    // The pool is asked for the same 64 x 32 size, so it can hand out the texture just given back.
    // The native pointer is compared, as it names the engine object whichever wrapper stands
    // before it.
    Ref<VeltoEngine::RenderTexture> again = VeltoEngine::RenderTexture::GetTemporarySized(64, 32);
    EXPECT_EQ(GetCachedNativePointer(again.Get()), native) << "released to the temporary pool";
    VeltoEngine::RenderTexture::ReleaseTemporary(again.Get());

    // A null frame raises even while idle; it is not swallowed by the error for a missing
    // recording.
    EXPECT_EQ(RaisedClass([] { RecorderCore::CommitFrame(nullptr); }), "System.NullReferenceException");
    EXPECT_TRUE(NativeRecorderDouble::Get().Calls().empty());
}

// Both refused starts stop short of the native side, which is why the double's list holds a single
// start line with the 900 x 600 settings and no trace of 320 x 240.
TEST_F(RecorderCoreTest, StartingNeedsAHandlerAndASecondStartLeavesTheRecordingAlone)
{
    LogCapture log;
    RecorderCore::StartRecording(ExportConfiguration(), nullptr, nullptr);
    EXPECT_FALSE(RecorderCore::get_IsRecording());
    EXPECT_EQ(log.errors, std::vector<std::string>{Messages::kNoFinishedHandler});

    RecorderCore::StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
    ASSERT_TRUE(RecorderCore::get_IsRecording());
    RecorderCore::StartRecording(RecordingConfiguration::Make(320, 240, 15, 1000, 1), RecordFinishedPaths().Get(), nullptr);
    EXPECT_EQ(log.errors, (std::vector<std::string>{Messages::kNoFinishedHandler, Messages::kAlreadyRecording}));
    EXPECT_EQ(NativeRecorderDouble::Get().Calls(), std::vector<std::string>{"start 900x600 30 fps 5909760 bit/s key 20 no audio 0 0 0"});
    EXPECT_EQ(Recorder().get_Configuration().width, 900) << "the running recording is untouched";
    EXPECT_TRUE(RecorderCore::get_IsRecording());
}

TEST_F(RecorderCoreTest, StartRecordStopDeliversThePathOnTheMainThread)
{
    RecorderCore::StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
    Ref<RecordingFrame> frame = RecorderCore::AcquireFrame();
    ASSERT_TRUE(frame);
    frame->timestamp = 1000;
    RecorderCore::CommitFrame(frame.Get());
    RecorderCore::StopRecording();
    // The state changes as soon as the stop returns, while the path arrives later, with the frame
    // ends.
    EXPECT_FALSE(RecorderCore::get_IsRecording());
    EndFrame();
    EndFrame();
    ASSERT_EQ(FinishedPaths().size(), 1u);
    EXPECT_EQ(FinishedPaths()[0].path, NativeRecorderDouble::kFinishedPath);
    EXPECT_EQ(FinishedPaths()[0].thread, std::this_thread::get_id());
    LogCapture log;
    RecorderCore::StopRecording();
    EXPECT_EQ(log.errors, std::vector<std::string>{Messages::kStopNotRecording});
}

// The quit message goes to the game object that carries the DispatchHelper. Idle, it must log no
// error and just wait for files; with a recording running, it must stop first and wait second.
TEST_F(RecorderCoreTest, QuittingStopsARunningRecording)
{
    GameObject& holder =
        *static_cast<GameObject*>(GetCachedNativePointer(Recording::DispatchHelper::get_Instance()->get_gameObject().Get()));
    {
        // Nothing to stop, nothing refused; a recording another quitting
        // behaviour stopped may still be reporting its file.
        LogCapture log;
        // Calls made earlier are counted first, so that the comparison covers just those the quit
        // message caused.
        const size_t before = NativeRecorderDouble::Get().Calls().size();
        holder.SendMessage(kOnApplicationQuit);
        EXPECT_TRUE(log.errors.empty());
        const std::vector<std::string> calls = NativeRecorderDouble::Get().Calls();
        EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()),
                  std::vector<std::string>{"wait for finished files"});
    }
    RecorderCore::StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
    holder.SendMessage(kOnApplicationQuit);
    EXPECT_FALSE(RecorderCore::get_IsRecording());
    // The quit goes on only once the stopped file has been reported.
    const std::vector<std::string> calls = NativeRecorderDouble::Get().Calls();
    // Guards the index below: with fewer than two calls, size() - 2 would wrap round to a huge
    // unsigned number.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "stop");
    EXPECT_EQ(calls.back(), "wait for finished files");
}
} // namespace
} // namespace recordingtest
