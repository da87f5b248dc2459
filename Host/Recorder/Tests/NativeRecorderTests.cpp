/*
 * Checks the native recorder from its C functions through to the movie file, which is read back
 * and compared with what went in. Each test gets its own folder and a fake texture reader that
 * paints a known colour per handle, so a decoded frame shows which handle it came from and whether
 * it is upright. Texture frames are queued first and read when a test fires the render event;
 * after a stop, one more event lets the file be finished. The callbacks write into one shared,
 * locked Reports, cleared before each test. The last test hands in pixels and needs no event.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <GLES2/gl2.h>

#include "Host/Recorder/NativeRecorder.h"
#include "Host/Recorder/Tests/MovieReadBack.h"
#include "Host/iOS/EAGL.h"
#include "Host/iOS/GLPlatform.h"
#include "Runtime/Logging/LogHooks.h"

namespace
{
using namespace recordertest;

// The event id the recorder answers to; the first test fires the next number up and expects
// nothing to happen.
constexpr int32_t kEvent = 108148850;
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int64_t kSecond = 1000000000;


// Handle n paints the top half of its image colour n and the bottom half
// black, rows given from the bottom up as the graphics API reads them.
const Colour kColours[] = {{0, 0, 0}, {220, 30, 30}, {30, 200, 40}, {40, 50, 210}};

bool PaintedTexture(intptr_t handle, int32_t width, int32_t height, uint8_t* rgba)
{
    // Handles 1 to 3 have a colour; anything else counts as unreadable, which a test uses with
    // handle 9.
    if (handle <= 0 || handle >= 4)
        return false;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const bool top = y >= height / 2; // bottom-up rows: the upper rows come last
            const Colour c = top ? kColours[handle] : Colour{0, 0, 0};
            uint8_t* pixel = rgba + (static_cast<size_t>(y) * width + x) * 4;
            pixel[0] = c.r;
            pixel[1] = c.g;
            pixel[2] = c.b;
            pixel[3] = 255;
        }
    return true;
}

struct Reports
{
    std::mutex lock;
    std::vector<intptr_t> encoded;
    std::vector<std::string> finished;
};

// One instance for the whole process, since the callbacks are plain functions with no argument to
// carry a test's own object.
Reports& TheReports()
{
    static Reports reports;
    return reports;
}

void OnEncoded(intptr_t handle)
{
    std::lock_guard<std::mutex> lock(TheReports().lock);
    TheReports().encoded.push_back(handle);
}

void OnFinished(const char* path)
{
    std::lock_guard<std::mutex> lock(TheReports().lock);
    TheReports().finished.push_back(path);
}

// Collects the errors logged while it is in scope. Its address is registered with the log from
// construction to destruction, so keep it a local and do not copy or move it.
class LoggedErrors
{
public:
    LoggedErrors() { RegisterLogCallback(&Record, this); }
    ~LoggedErrors() { UnregisterLogCallback(&Record, this); }
    std::vector<std::string> errors;

private:
    static void Record(void* userData, const LogRecord& record, LogType type, bool)
    {
        if (type == kLogTypeError)
            static_cast<LoggedErrors*>(userData)->errors.push_back(record.message);
    }
};

class NativeRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Process id and test name keep parallel runs apart; tests that list the folder rely on
        // nothing else writing there.
        m_Folder = std::filesystem::temp_directory_path() / ("velto-recorder-" + std::to_string(::getpid()) + "-" +
                                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Folder);
        NativeRecorderSetCallbacks(&OnEncoded, &OnFinished, m_Folder.c_str());
        m_NativeRecorderTextureServicesSeam->read = &PaintedTexture;
        std::lock_guard<std::mutex> lock(TheReports().lock);
        TheReports().encoded.clear();
        TheReports().finished.clear();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early with a recording still running, so it is stopped
        // here; the event and the wait then let the writer finish before its folder is deleted.
        if (NativeRecorderIsRecording())
            NativeRecorderStop();
        NativeRecorderGetRenderEventFunction()(kEvent);
        nativerecorder::WaitForFinishedFiles();
        std::filesystem::remove_all(m_Folder);
    }

    // Stops, lets the render event reach the end-of-stream marker and waits
    // for the writer: the finished path.
    std::string StopAndFinish()
    {
        NativeRecorderStop();
        EXPECT_FALSE(NativeRecorderIsRecording()) << "gone at once";
        NativeRecorderGetRenderEventFunction()(kEvent);
        nativerecorder::WaitForFinishedFiles();
        std::lock_guard<std::mutex> lock(TheReports().lock);
        EXPECT_EQ(TheReports().finished.size(), 1u);
        // EXPECT does not end the function, so an empty list must be handled before back() is
        // called.
        return TheReports().finished.empty() ? std::string() : TheReports().finished.back();
    }

    std::filesystem::path m_Folder;
    Seam<nativerecorder::NativeRecorderTextureServices>::ScopedOverride m_NativeRecorderTextureServicesSeam;
};

TEST_F(NativeRecorderTest, WritesTheCommittedFramesAsH264AtTheirTimestamps)
{
    NativeRecorderStart(kWidth, kHeight, 30, 800000, 2, false, 0, 0, 0);
    ASSERT_TRUE(NativeRecorderIsRecording());
    // Made while recording, so it must be ignored; the movie's size checked below would otherwise
    // be 128 x 128.
    NativeRecorderStart(128, 128, 30, 800000, 2, false, 0, 0, 0);
    // A start other than zero shows that file times count from the first frame: 5.0, 5.1 and 5.5
    // seconds become 0, 0.1 and 0.5.
    const int64_t start = 5 * kSecond;
    NativeRecorderEncodeFrame(1, start);
    NativeRecorderEncodeFrame(2, start + kSecond / 10);
    NativeRecorderGetRenderEventFunction()(kEvent + 1);
    EXPECT_TRUE(TheReports().encoded.empty()) << "other events are not the recorder's";
    // Fires one event from another thread and the next from this one; the join orders them, so the
    // handles arrive as 1, 2, 3.
    std::thread renderThread([] { NativeRecorderGetRenderEventFunction()(kEvent); });
    renderThread.join();
    NativeRecorderEncodeFrame(3, start + kSecond / 2);
    NativeRecorderGetRenderEventFunction()(kEvent);
    EXPECT_EQ(TheReports().encoded, (std::vector<intptr_t>{1, 2, 3}));
    const std::string path = StopAndFinish();

    // The folder is escaped before it joins the pattern: a '.' in it becomes '\.' and matches
    // itself, not any character.
    EXPECT_TRUE(std::regex_match(path, std::regex(std::regex_replace(m_Folder.string(), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                                                  R"(/recording_\d{4}_\d{2}_\d{2}_\d{2}_\d{2}_\d{2}_\d{3}\.mov)")))
        << path;
    const MovieContents movie = ReadMovie(path);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.videoCodec, AV_CODEC_ID_H264);
    EXPECT_EQ(movie.width, kWidth) << "the second start changed nothing";
    EXPECT_EQ(movie.height, kHeight);
    ASSERT_EQ(movie.frameSeconds.size(), 3u);
    const double expected[] = {0.0, 0.1, 0.5};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(movie.frameSeconds[i], expected[i], 1e-5) << i;
        EXPECT_TRUE(Near(movie.topColours[i], kColours[i + 1])) << "frame " << i << " upright, in its colour";
        EXPECT_TRUE(Near(movie.bottomColours[i], Colour{0, 0, 0})) << i;
    }
    EXPECT_EQ(movie.audioCodec, AV_CODEC_ID_NONE);
}

// The movie is written beside its name and moved there only when finished:
// while it records, the folder holds no movie of that name, only the
// temporary file; afterwards the movie alone.
TEST_F(NativeRecorderTest, AMovieAppearsUnderItsNameOnlyWhenFinished)
{
    auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            found.push_back(entry.path().filename().string());
        return found;
    };
    NativeRecorderStart(kWidth, kHeight, 30, 800000, 2, false, 0, 0, 0);
    NativeRecorderEncodeFrame(1, kSecond);
    NativeRecorderGetRenderEventFunction()(kEvent);
    NativeRecorderEncodeFrame(2, kSecond + kSecond / 10);
    NativeRecorderGetRenderEventFunction()(kEvent);
    const std::vector<std::string> during = names();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].front(), '.') << during[0];
    EXPECT_EQ(during[0].substr(during[0].size() - 4), ".tmp") << during[0];
    const std::string path = StopAndFinish();
    // Comparing the whole listing also shows that the temporary file is gone.
    EXPECT_EQ(names(), std::vector<std::string>{std::filesystem::path(path).filename().string()});
    EXPECT_TRUE(ReadMovie(path).opened);
}

TEST_F(NativeRecorderTest, AudioAfterTheFirstFrameGoesIntoAFloatTrack)
{
    NativeRecorderStart(kWidth, kHeight, 30, 800000, 2, true, 48000, 480, 2);
    // The recorder takes 480 samples x 2 channels = 960 floats from the pointer at each call, so
    // the buffer must hold that many.
    std::vector<float> buffer(960, 0.25f);
    // No frame has been encoded yet, so this buffer has no place in the movie; the render event
    // that follows does not change that.
    NativeRecorderEncodeSamples(buffer.data(), 4 * kSecond);
    NativeRecorderGetRenderEventFunction()(kEvent);
    NativeRecorderEncodeFrame(1, 4 * kSecond);
    NativeRecorderGetRenderEventFunction()(kEvent);
    // 480 samples at 48000 Hz last 10 ms, so the three stamps at 0, 10 and 20 ms follow on without
    // a gap.
    for (int i = 0; i < 3; ++i)
        NativeRecorderEncodeSamples(buffer.data(), 4 * kSecond + i * kSecond / 100);
    const MovieContents movie = ReadMovie(StopAndFinish());
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.audioCodec, AV_CODEC_ID_PCM_F32LE);
    EXPECT_EQ(movie.sampleRate, 48000);
    EXPECT_EQ(movie.channels, 2);
    EXPECT_EQ(movie.audioSamples, 3 * 480) << "the buffer before the first frame is dropped";
    EXPECT_EQ(movie.frameSeconds.size(), 1u);
}

TEST_F(NativeRecorderTest, BadSettingsRecordNothing)
{
    // Each case breaks one setting: odd width, no height, no frame rate, no bitrate, and audio
    // with a sample count of 0. The zero audio values in the first four do not matter because
    // audio is off.
    const struct
    {
        int32_t width, height, framerate, bitrate;
        bool audio;
        int32_t sampleRate, sampleCount, channels;
    } cases[] = {{63, 48, 30, 1000, false, 0, 0, 0}, {64, 0, 30, 1000, false, 0, 0, 0}, {64, 48, 0, 1000, false, 0, 0, 0},
                 {64, 48, 30, 0, false, 0, 0, 0},    {64, 48, 30, 1000, true, 48000, 0, 2}};
    for (const auto& c : cases)
    {
        // A fresh collector per case, so the one error expected belongs to that case.
        LoggedErrors log;
        NativeRecorderStart(c.width, c.height, c.framerate, c.bitrate, 1, c.audio, c.sampleRate, c.sampleCount, c.channels);
        EXPECT_FALSE(NativeRecorderIsRecording()) << c.width << "x" << c.height;
        EXPECT_EQ(log.errors.size(), 1u);
    }
    EXPECT_TRUE(std::filesystem::is_empty(m_Folder));
}

TEST_F(NativeRecorderTest, FramesWithoutARecordingOrAReadableTextureAreStillReported)
{
    NativeRecorderEncodeFrame(2, kSecond);
    NativeRecorderGetRenderEventFunction()(kEvent);
    EXPECT_EQ(TheReports().encoded, std::vector<intptr_t>{2}) << "so its texture goes back to the pool";

    NativeRecorderStart(kWidth, kHeight, 30, 800000, 2, false, 0, 0, 0);
    NativeRecorderEncodeFrame(1, kSecond);
    NativeRecorderEncodeFrame(9, 2 * kSecond);
    {
        LoggedErrors log;
        NativeRecorderGetRenderEventFunction()(kEvent);
        EXPECT_EQ(log.errors.size(), 1u) << "the unreadable frame is left out";
    }
    EXPECT_EQ(TheReports().encoded, (std::vector<intptr_t>{2, 1, 9}));
    const MovieContents movie = ReadMovie(StopAndFinish());
    EXPECT_EQ(movie.frameSeconds.size(), 1u);
}
TEST_F(NativeRecorderTest, TheDefaultReaderCopiesAGLTextureInTheCurrentContext)
{
    // A GL context is current per thread, so the texture is made and the render event fired on
    // this same thread.
    ASSERT_TRUE(ios::GLPlatform::Get().InitializeHeadless()) << ios::GLPlatform::Get().Error();
    ios::Ref<ios::EAGLContext> context = ios::EAGLContext::Create(ios::kEAGLRenderingAPIOpenGLES2);
    ASSERT_TRUE(context);
    ASSERT_TRUE(ios::EAGLContext::SetCurrent(context.Get()));
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    // Rows painted from the bottom up fit glTexImage2D, which takes the first row as the bottom of
    // the image.
    PaintedTexture(3, kWidth, kHeight, pixels.data());
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The default minifying filter expects mipmap levels, which this texture does not have.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    m_NativeRecorderTextureServicesSeam->read = nullptr;
    NativeRecorderStart(kWidth, kHeight, 30, 800000, 2, false, 0, 0, 0);
    NativeRecorderEncodeFrame(static_cast<intptr_t>(texture), kSecond);
    NativeRecorderEncodeFrame(static_cast<intptr_t>(texture + 100), 2 * kSecond);
    {
        LoggedErrors log;
        NativeRecorderGetRenderEventFunction()(kEvent);
        EXPECT_EQ(log.errors.size(), 1u) << "a name that is no texture is left out";
    }
    EXPECT_EQ(TheReports().encoded, (std::vector<intptr_t>{static_cast<intptr_t>(texture), static_cast<intptr_t>(texture + 100)}));
    const MovieContents movie = ReadMovie(StopAndFinish());
    ASSERT_EQ(movie.topColours.size(), 1u);
    EXPECT_TRUE(Near(movie.topColours[0], kColours[3])) << "upright, in the texture's colour";
    EXPECT_TRUE(Near(movie.bottomColours[0], Colour{0, 0, 0}));
    // Deleting acts on the current context, so it comes before the context is let go.
    glDeleteTextures(1, &texture);
    ios::EAGLContext::SetCurrent(nullptr);
}
} // namespace

namespace
{
// The read-back recorder's pixels (alpha, red, green, blue; rows from the
// bottom up) need no render event, before or after the stop.
TEST_F(NativeRecorderTest, FramesGivenAsPixelsAreEncodedWithoutARenderEvent)
{
    NativeRecorderStart(kWidth, kHeight, 30, 800000, 2, false, 0, 0, 0);
    std::vector<uint8_t> argb(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int frame = 1; frame <= 3; ++frame)
    {
        const Colour c = kColours[frame];
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const bool top = y >= kHeight / 2;
                uint8_t* pixel = argb.data() + (static_cast<size_t>(y) * kWidth + x) * 4;
                // Alpha comes first here, unlike the RGBA that the texture readers fill in.
                pixel[0] = 255;
                pixel[1] = top ? c.r : 0;
                pixel[2] = top ? c.g : 0;
                pixel[3] = top ? c.b : 0;
            }
        // The pixels are copied during the call, so the same buffer can be repainted for the next
        // frame.
        NativeRecorderEncodeFramePixels(argb.data(), frame * kSecond / 10);
    }
    // StopAndFinish is avoided because it fires a render event, which would hide a recorder that
    // waits for one.
    NativeRecorderStop();
    nativerecorder::WaitForFinishedFiles();
    std::string path;
    {
        std::lock_guard<std::mutex> lock(TheReports().lock);
        ASSERT_EQ(TheReports().finished.size(), 1u) << "finished without a render event";
        path = TheReports().finished.back();
        EXPECT_TRUE(TheReports().encoded.empty()) << "pixel frames report no texture";
    }
    const MovieContents movie = ReadMovie(path);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.width, kWidth);
    EXPECT_EQ(movie.height, kHeight);
    ASSERT_EQ(movie.frameSeconds.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Near(movie.topColours[i], kColours[i + 1])) << "frame " << i << " upright, in its colour";
        EXPECT_TRUE(Near(movie.bottomColours[i], Colour{0, 0, 0})) << i;
    }
}
} // namespace
