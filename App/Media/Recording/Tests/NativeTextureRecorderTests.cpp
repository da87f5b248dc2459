/*
 * Drives the platform recorder through start, acquire, commit, stop and finish against a native
 * double, which logs the calls it receives as strings that the tests compare whole. Reports travel
 * the other way: they are raised on a native thread, and their effects on textures and finished
 * paths appear on the main thread once EndFrame has run. Tests that call SetAutomatic(false)
 * decide themselves when a frame counts as encoded and when the movie's path arrives. A stopped
 * recording keeps its queue until the finished report, and a new start is refused until then.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "App/Media/Recording/RecordingNames.h"
#include "App/Media/Recording/Tests/RecorderTestSupport.h"
#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Graphics/RenderTexture/RenderTexture.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace recordingtest
{
namespace
{
using managed::Ref;
using Recording::PlatformRecorderB;
using Recording::RecordingConfiguration;
using Recording::RecordingFrame;
using Recording::RenderEventTicker;
namespace Messages = Recording::Messages;

// Builds the text the double logs for a committed frame, so a texture handle of 7 and a timestamp
// of 100 give "frame 7 at 100". It reads the frame when called, so the timestamp must not change
// between the commit and the comparison.
std::string FrameCall(const RecordingFrame& frame)
{
    return "frame " + std::to_string(frame.texture->GetNativeTexturePtr()) + " at " + std::to_string(frame.timestamp);
}

class NativeTextureRecorderTest : public RecorderTest
{
};

TEST_F(NativeTextureRecorderTest, TheRecorderHandsOverItsCallbacksAndTicksARenderEventEveryFrame)
{
    // No recording has been started here, so the callbacks and the folder are handed over before
    // the first start and do not depend on one.
    EXPECT_TRUE(NativeRecorderDouble::Get().HasCallbacks());
    EXPECT_EQ(NativeRecorderDouble::Get().OutputFolder(), TestDataFolder());
    for (int frame = 1; frame <= 3; ++frame)
    {
        EndFrame();
        EXPECT_EQ(NativeRecorderDouble::Get().RenderEvents(), frame) << "idle or not, one event a frame";
    }
    // A second tick would send two events in the next frame and bring the count to 5 instead of 4.
    RenderEventTicker::Initialize();
    EndFrame();
    EXPECT_EQ(NativeRecorderDouble::Get().RenderEvents(), 4) << "a second Initialize adds no second tick";
}

TEST_F(NativeTextureRecorderTest, StartEvensTheSizeAndPassesTheAudioSourcesCounts)
{
    // Odd sizes are rounded down to even ones, 901x601 to 900x600, and a rate of 0 becomes 30,
    // while 640x480 at 24 passes unchanged. The recorder's own configuration must report the
    // evened size too, since callers read it back from there.
    const struct
    {
        RecordingConfiguration configuration;
        bool withAudio;
        const char* expected;
        int32_t recordedWidth, recordedHeight;
    } cases[] = {
        {RecordingConfiguration::Make(901, 601, 0, 5909760, 20), false, "start 900x600 30 fps 5909760 bit/s key 20 no audio 0 0 0", 900, 600},
        {RecordingConfiguration::Make(640, 480, 24, 1000000, 3), true, "start 640x480 24 fps 1000000 bit/s key 3 audio 48000 1024 2", 640,
         480},
    };
    for (const auto& c : cases)
    {
        // Empties the log so that each case compares only its own start and stop.
        NativeRecorderDouble::Get().Reset();
        Ref<TestAudioSource> source = c.withAudio ? managed::New<TestAudioSource>() : nullptr;
        Recorder().StartRecording(c.configuration, RecordFinishedPaths().Get(), source.Get());
        EXPECT_TRUE(Recorder().get_IsRecording());
        EXPECT_EQ(Recorder().get_Configuration().width, c.recordedWidth);
        EXPECT_EQ(Recorder().get_Configuration().height, c.recordedHeight);
        Recorder().StopRecording();
        EXPECT_EQ(NativeRecorderDouble::Get().Calls(), (std::vector<std::string>{c.expected, "stop"}));
        if (source)
        {
            EXPECT_EQ(source->disposals, 1) << "the source is disposed when the recording stops";
        }
        // The path report has to be worked off before the loop goes on: a queue still finishing
        // would make the next case's start fail.
        EndFrame();
        EndFrame();
        ASSERT_FALSE(Recorder().GetQueue()) << "finished before the next case";
    }
}

TEST_F(NativeTextureRecorderTest, ARefusedNativeStartLeavesTheRecorderIdleAndReadyToStartAgain)
{
    Ref<TestAudioSource> source = managed::New<TestAudioSource>();
    // Evening turns 3x1 into 2x0 and the rate of -1 becomes 30. The call still reaches the double
    // and is logged, but the start is refused, so the recorder must drop the queue it would
    // otherwise keep waiting on.
    Recorder().StartRecording(RecordingConfiguration{3, 1, -1, 8, 1}, RecordFinishedPaths().Get(), source.Get());
    EXPECT_EQ(NativeRecorderDouble::Get().Calls(), std::vector<std::string>{"start 2x0 30 fps 8 bit/s key 1 audio 48000 1024 2"});
    EXPECT_FALSE(Recorder().get_IsRecording());
    EXPECT_FALSE(Recorder().GetQueue()) << "no path will come for a recording that never started";
    Recorder().StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
    EXPECT_TRUE(Recorder().get_IsRecording());
}

TEST_F(NativeTextureRecorderTest, CommittedTexturesStayPendingUntilTheirReportsAreHandledAtAFrameEnd)
{
    NativeRecorderDouble& native = NativeRecorderDouble::Get();
    // Without automatic reports the committed textures stay pending for as long as the test wants,
    // which makes the counts below predictable.
    native.SetAutomatic(false);
    Recorder().StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
    Ref<RecordingFrame> first = Recorder().AcquireFrame();
    Ref<RecordingFrame> second = Recorder().AcquireFrame();
    ASSERT_TRUE(first && second);
    for (const Ref<RecordingFrame>& frame : {first, second})
    {
        EXPECT_EQ(frame->texture->get_width(), 900);
        EXPECT_EQ(frame->texture->get_height(), 600);
        // Depth format and antialiasing are read from the engine object behind the managed
        // texture.
        const RenderTexture& texture = *static_cast<RenderTexture*>(GetCachedNativePointer(frame->texture.Get()));
        EXPECT_EQ(texture.GetDepthFormat(), 2) << "a 24-bit depth buffer";
        EXPECT_EQ(texture.GetAntiAliasing(), 1);
    }
    first->timestamp = 100;
    second->timestamp = 200;
    // A report names its texture only by this handle, so two frames in flight need different
    // handles for each release to find its own texture.
    const intptr_t firstHandle = first->texture->GetNativeTexturePtr();
    const intptr_t secondHandle = second->texture->GetNativeTexturePtr();
    ASSERT_NE(firstHandle, secondHandle);
    Recorder().CommitFrame(first.Get());
    Recorder().CommitFrame(second.Get());
    EXPECT_EQ(PlatformRecorderB::PendingTextureCount(), 2);
    EndFrame();
    EXPECT_EQ(PlatformRecorderB::PendingTextureCount(), 2) << "nothing reported yet";

    // The reports arrive off the main thread and only leave work behind; the textures are released
    // when the next EndFrame runs it.
    FromNativeThread(
        [&]
        {
            native.ReportFrameEncoded(firstHandle);
            native.ReportFrameEncoded(secondHandle);
        });
    EXPECT_EQ(PlatformRecorderB::PendingTextureCount(), 2) << "released on the main thread only";
    EndFrame();
    EXPECT_EQ(PlatformRecorderB::PendingTextureCount(), 0);
    EXPECT_EQ(native.Calls(), (std::vector<std::string>{"start 900x600 30 fps 5909760 bit/s key 20 no audio 0 0 0", FrameCall(*first),
                                                        FrameCall(*second)}));

    ::Object* firstNative = GetCachedNativePointer(first->texture.Get());
    // Either texture may come back first, so the check accepts both and relies on no pool order.
    Ref<RecordingFrame> reused = Recorder().AcquireFrame();
    ::Object* reusedNative = GetCachedNativePointer(reused->texture.Get());
    EXPECT_TRUE(reusedNative == firstNative || reusedNative == GetCachedNativePointer(second->texture.Get()))
        << "the released textures are back in the pool";
    // This frame is never committed, so no encoded report will release its texture and the test
    // has to return it.
    VeltoEngine::RenderTexture::ReleaseTemporary(reused->texture.Get());
}

TEST_F(NativeTextureRecorderTest, AFrameWithoutATextureIsACallerError)
{
    Recorder().StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
    // Both calls must fail before anything is counted as pending, because no report would ever
    // bring that count down again.
    EXPECT_EQ(RaisedClass([&] { Recorder().CommitFrame(RecordingFrame::Create(nullptr, 5).Get()); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([&] { Recorder().CommitFrame(nullptr); }), "System.NullReferenceException");
    EXPECT_EQ(NativeRecorderDouble::Get().Calls().size(), 1u) << "only the start reached the native side";
    EXPECT_EQ(PlatformRecorderB::PendingTextureCount(), 0);
}

TEST_F(NativeTextureRecorderTest, AfterStopThePathArrivesOnceOnTheMainThreadAfterTheReleasesBeforeIt)
{
    NativeRecorderDouble& native = NativeRecorderDouble::Get();
    native.SetAutomatic(false);
    Recorder().StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
    Ref<RecordingFrame> frame = Recorder().AcquireFrame();
    Recorder().CommitFrame(frame.Get());
    const intptr_t handle = frame->texture->GetNativeTexturePtr();
    Recorder().StopRecording();
    EXPECT_FALSE(Recorder().get_IsRecording()) << "at once, before the path arrives";
    ASSERT_TRUE(Recorder().GetQueue()) << "finishing";

    FromNativeThread(
        [&]
        {
            // The order matters: the encoded report comes first, so its release runs before the
            // path handler, which notes how many textures are still pending.
            native.ReportFrameEncoded(handle);
            native.ReportFinished("/data/recording_2026_12_19_10_00_00_000.mov");
        });
    // The queue goes as soon as the report comes in, while the path itself waits for the end of
    // the frame.
    EXPECT_FALSE(Recorder().GetQueue()) << "the finished report releases the queue";
    EXPECT_TRUE(FinishedPaths().empty());
    EndFrame();
    ASSERT_EQ(FinishedPaths().size(), 1u);
    EXPECT_EQ(FinishedPaths()[0].path, "/data/recording_2026_12_19_10_00_00_000.mov");
    EXPECT_EQ(FinishedPaths()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(FinishedPaths()[0].pendingTextures, 0) << "the frame's release ran first";

    // The same handle and a new path are reported again with no queue left, and neither may
    // produce a second path.
    FromNativeThread(
        [&]
        {
            native.ReportFrameEncoded(handle);
            native.ReportFinished("/data/late.mov");
        });
    EndFrame();
    EXPECT_EQ(FinishedPaths().size(), 1u) << "reports without a live queue are ignored";
}

TEST_F(NativeTextureRecorderTest, ANewRecordingWaitsUntilThePreviousPathHasArrived)
{
    NativeRecorderDouble& native = NativeRecorderDouble::Get();
    native.SetAutomatic(false);
    Recorder().StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
    // No finished report follows this stop, so the first recording is still finishing when the
    // next start comes.
    Recorder().StopRecording();
    {
        LogCapture log;
        Recorder().StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
        EXPECT_EQ(log.errors, std::vector<std::string>{Messages::kStillFinishing});
    }
    EXPECT_FALSE(Recorder().get_IsRecording());
    FromNativeThread([&] { native.ReportFinished("/data/first.mov"); });
    EndFrame();
    Recorder().StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), nullptr);
    EXPECT_TRUE(Recorder().get_IsRecording());
    Recorder().StopRecording();
    FromNativeThread([&] { native.ReportFinished("/data/second.mov"); });
    EndFrame();
    ASSERT_EQ(FinishedPaths().size(), 2u);
    EXPECT_EQ(FinishedPaths()[0].path, "/data/first.mov");
    EXPECT_EQ(FinishedPaths()[1].path, "/data/second.mov");
    // Two starts and two stops: the refused start in between never reached the native side.
    EXPECT_EQ(native.Calls(), (std::vector<std::string>{"start 900x600 30 fps 5909760 bit/s key 20 no audio 0 0 0", "stop",
                                                        "start 900x600 30 fps 5909760 bit/s key 20 no audio 0 0 0", "stop"}));
}

// Fills every sample with one value, so the sum the double logs shows how many samples were read:
// 2048 of 1.0 give 2048.
Ref<managed::Array<float>> Samples(int32_t count, float value)
{
    Ref<managed::Array<float>> samples = managed::NewArray<float>(count);
    for (int32_t i = 0; i < count; ++i)
        samples->Data()[i] = value;
    return samples;
}

TEST_F(NativeTextureRecorderTest, SamplesReachTheNativeSideOnlyWhileRecordingAndOnlyWholeBuffers)
{
    NativeRecorderDouble& native = NativeRecorderDouble::Get();
    Recorder().CommitSamples(Samples(2048, 1.0f).Get(), 5);
    EXPECT_TRUE(native.Calls().empty()) << "dropped while nothing records";

    Ref<TestAudioSource> source = managed::New<TestAudioSource>();
    Recorder().StartRecording(ExportConfiguration(), RecordFinishedPaths().Get(), source.Get());
    FromNativeThread(
        [&]
        {
            // This thread creates managed arrays, so it has to be attached to the runtime first.
            managed::ThreadAttachScope attached;
            Recorder().CommitSamples(Samples(2048, 1.0f).Get(), 1000);
            Recorder().CommitSamples(Samples(100, 1.0f).Get(), 2000);
            // A whole buffer is 1024 x 2 = 2048 floats. The 100 samples fall short and are
            // dropped, while of these 4096 only the first 2048 are passed on, giving a sum of 2048
            // x 0.5 = 1024.
            Recorder().CommitSamples(Samples(4096, 0.5f).Get(), 3000);
        });
    EXPECT_EQ(native.Calls(), (std::vector<std::string>{"start 900x600 30 fps 5909760 bit/s key 20 audio 48000 1024 2",
                                                        "samples 2048 sum 2048 at 1000", "samples 2048 sum 1024 at 3000"}))
        << "a buffer shorter than the recording's is dropped, never over-read";
    EXPECT_EQ(RaisedClass([&] { Recorder().CommitSamples(nullptr, 4000); }), "System.NullReferenceException");
}
} // namespace
} // namespace recordingtest
