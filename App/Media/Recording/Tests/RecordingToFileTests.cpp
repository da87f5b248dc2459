#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "App/Media/Recording/RecordingNames.h"
#include "App/Media/Recording/Tests/RecorderTestSupport.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Host/Recorder/NativeRecorder.h"

namespace recordingtest
{
namespace
{
using managed::Ref;
using Recording::PlatformRecorderB;
using Recording::RecordingConfiguration;
using Recording::RecordingFrame;

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunCapturing(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output.append(chunk.data(), n);
    pclose(pipe);
    return output;
}

// Any handle names a grey image: the graphics device here draws nothing.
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
        Recording::SetNativeRecorderEntries(nullptr);
        nativerecorder::SetTextureReader(&GreyImage);
        // Hands the native recorder the managed callbacks and the data folder.
        m_Second = PlatformRecorderB::Create();
    }
    void TearDown() override
    {
        nativerecorder::WaitForFinishedFiles();
        EndFrame();
        nativerecorder::SetTextureReader(nullptr);
        Recording::SetNativeRecorderEntries(&NativeRecorderDouble::Entries());
        RecorderTest::TearDown();
    }

    Ref<PlatformRecorderB> m_Second;
};

TEST_F(RecordingToFileTest, TheFramesOfARecordingEndUpInTheFinishedMovie)
{
    Recorder().StartRecording(RecordingConfiguration::Make(161, 121, 10, 400000, 1), RecordFinishedPaths().Get(), nullptr);
    ASSERT_TRUE(Recorder().get_IsRecording());
    for (int i = 0; i < 3; ++i)
    {
        Ref<RecordingFrame> frame = Recorder().AcquireFrame();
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
        managed::NativeCodeScope waiting;
        nativerecorder::WaitForFinishedFiles();
    }
    EndFrame();
    ASSERT_EQ(FinishedPaths().size(), 1u);
    const std::string path = FinishedPaths()[0].path;
    EXPECT_EQ(FinishedPaths()[0].thread, std::this_thread::get_id());
    EXPECT_TRUE(std::regex_match(std::filesystem::path(path).filename().string(),
                                 std::regex(R"(recording_\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_\d{3}\.mov)")))
        << path;
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), TestDataFolder());
    ASSERT_TRUE(std::filesystem::exists(path));
    if (!OnPath("ffprobe"))
        GTEST_SKIP() << "ffprobe not found";
    EXPECT_EQ(RunCapturing("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=codec_name,width,height,nb_read_frames "
                           "-of csv=p=0 '" +
                           path + "'"),
              "h264,160,120,3\n")
        << "the size evened, three frames";
}
} // namespace
} // namespace recordingtest
