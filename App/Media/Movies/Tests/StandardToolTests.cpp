/*
 * Checks the AVI writer against an independent reader: it writes a short movie to a temporary
 * file, runs ffprobe on it and looks for the expected stream properties in the JSON. The test is
 * skipped where ffprobe is not installed. Both helpers go through the shell, so it needs a POSIX
 * system.
 */
#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Movies/Tests/MovieKitTestSupport.h"

namespace
{
using namespace movietest;

class StandardToolTest : public MovieKitTest
{
};

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The status is the raw value from pclose, where 0 means a normal exit with code 0. If the pipe
// cannot be opened, the status keeps the caller's value, so callers set it to -1 first.
std::string RunCapturing(const std::string& command, int* status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return output;
    std::array<char, 4096> chunk;
    size_t n;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        output.append(chunk.data(), n);
    *status = pclose(pipe);
    return output;
}

TEST_F(StandardToolTest, FfprobeAcceptsAMovieOfRgbFramesAndPcmAudio)
{
    if (!OnPath("ffprobe"))
        GTEST_SKIP() << "ffprobe not found";
    // mkstemp writes the final name over the X characters, so this must be a writable array. Only
    // the name is needed; the descriptor is closed and the file opened again below.
    char path[] = "/tmp/velto-movie-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        Ref<MovieKit::VideoTrackInfo> video = New<MovieKit::VideoTrackInfo>();
        video->codec = 0;
        video->width = 16;
        video->height = 8;
        video->bitsPerPixel = 24;
        video->frameRate = 10;
        Ref<MovieKit::AudioTrackInfo> audio = New<MovieKit::AudioTrackInfo>();
        audio->codec = 1;
        audio->formatTag = 1;
        audio->channels = 2;
        audio->bytesPerSampleFrame = 4;
        audio->sampleRate = 44100;
        Ref<managed::FileStream> file = New<managed::FileStream>(managed::String::Create(path).Get(), managed::FileMode::Create);
        Ref<MovieKit::AviContainerWriter> writer = New<MovieKit::AviContainerWriter>(32, 2000000000);
        writer->Init(file.Get(), video.Get(), audio.Get());
        Ref<Array<uint8_t>> frame = managed::NewArray<uint8_t>(16 * 8 * 3);
        // A tenth of a second at 44100 Hz is 4410 sample frames, matching one video frame at 10
        // per second.
        Ref<Array<uint8_t>> samples = managed::NewArray<uint8_t>(4410 * 4);
        for (int i = 0; i < 12; ++i)
        {
            for (int32_t k = 0; k < frame->GetLength(); ++k)
                (*frame)[k] = static_cast<uint8_t>(i * 20 + k);
            writer->WriteVideoFrame(frame.Get(), -1);
            writer->WriteAudioSamples(samples.Get(), -1);
        }
        writer->Finish();
    }
    std::string errors = std::string(path) + ".err";
    int status = -1;
    // Errors go to a file of their own, so they cannot mix with the JSON and can be required to be
    // empty.
    std::string json = RunCapturing(std::string("ffprobe -v error -count_packets -show_streams -of json ") + path + " 2>" + errors, &status);
    int errorBytes = -1;
    std::string errorText = RunCapturing("cat " + errors, &errorBytes);
    std::remove(errors.c_str());
    std::remove(path);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(errorText, "");
    // Searches the whole output, so a match is not tied to a particular stream.
    auto has = [&](const std::string& text) { return json.find(text) != std::string::npos; };
    EXPECT_TRUE(has("\"codec_type\": \"video\"")) << json;
    EXPECT_TRUE(has("\"codec_type\": \"audio\"")) << json;
    EXPECT_TRUE(has("\"width\": 16")) << json;
    EXPECT_TRUE(has("\"height\": 8")) << json;
    EXPECT_TRUE(has("\"r_frame_rate\": \"10/1\"")) << json;
    EXPECT_TRUE(has("\"nb_read_packets\": \"12\"")) << json;
    EXPECT_TRUE(has("\"sample_rate\": \"44100\"")) << json;
    EXPECT_TRUE(has("\"channels\": 2")) << json;
}
} // namespace
