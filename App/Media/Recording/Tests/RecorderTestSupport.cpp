/*
 * Gives the recorder tests their shared audio source, finished-path list and fixture. A handler
 * from RecordFinishedPaths appends to the one process-wide list, which the fixture empties before
 * and after a test. The fixture also brings the process's recorder back to idle, so that a test
 * can leave a recording running.
 */
#include "App/Media/Recording/Tests/RecorderTestSupport.h"

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Describe.h"

namespace recordingtest
{
void TestAudioSource::Describe(managed::ClassBuilder<TestAudioSource>& d)
{
    using namespace managed;
    d.Name("RecordingTests", "TestAudioSource", "RecordingTests.dll").Implements<Recording::IRecordingAudioSource>().Implements<IDisposable>();
    d.Field("sampleRate", &TestAudioSource::sampleRate, kFieldPublic);
    d.Field("sampleCount", &TestAudioSource::sampleCount, kFieldPublic);
    d.Field("channelCount", &TestAudioSource::channelCount, kFieldPublic);
    d.Field("disposals", &TestAudioSource::disposals, kFieldPublic);
}
MANAGED_CLASS_DEFINE(TestAudioSource)

std::vector<FinishedRecord>& FinishedPaths()
{
    static std::vector<FinishedRecord> paths;
    return paths;
}

managed::Ref<Recording::RecordingFinishedHandler> RecordFinishedPaths()
{
    return Recording::RecordingFinishedHandler::Create(
        [](managed::String* path)
        {
            // The thread and the number of pending textures are taken at the moment of delivery,
            // since a test reading them later would see other values.
            FinishedPaths().push_back(
                {managed::String::ToUTF8(path).c_str(), std::this_thread::get_id(), Recording::PlatformRecorderB::PendingTextureCount()});
        });
}

void RecorderTest::SetUp()
{
    RecordingTest::SetUp();
    // The recorder is fetched before the double is reset, so calls its making may cause do not
    // show up in the test's list.
    Recorder();
    NativeRecorderDouble::Get().Reset();
    FinishedPaths().clear();
}

void RecorderTest::TearDown()
{
    // Back to idle: whatever a test left recording or finishing is finished
    // and its queue drained.
    NativeRecorderDouble& native = NativeRecorderDouble::Get();
    if (Recorder().get_IsRecording())
        Recorder().StopRecording();
    // A test may have switched automatic reporting off. If a queue is still there after one frame
    // end, the recording still waits for its finish report, which is then given by hand.
    native.SetAutomatic(true);
    EndFrame();
    if (Recorder().GetQueue())
        native.ReportFinished(NativeRecorderDouble::kFinishedPath);
    EndFrame();
    EndFrame();
    EXPECT_FALSE(Recorder().GetQueue()) << "the recorder is idle again";
    EXPECT_EQ(Recording::PlatformRecorderB::PendingTextureCount(), 0);
    native.Reset();
    FinishedPaths().clear();
}

Recording::PlatformRecorderB& RecorderTest::Recorder()
{
    // Holds only while a PlatformRecorderB is the implementation: the result of the cast is
    // dereferenced unchecked.
    managed::Ref<Recording::IPlatformRecorder> implementation = Recording::RecorderCore::get_Implementation();
    return *managed::Cast<Recording::PlatformRecorderB>(managed::Ref<managed::Object>(implementation).GetObject());
}
} // namespace recordingtest
