#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Host/iOS/AVFoundation.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Tests/TestMovieSupport.h"
#include "Shell/Tests/LoopbackServerSupport.h"
#include "Shell/VideoPlayer.h"

namespace
{
struct RecordingPlayerDelegate : VideoPlayerDelegate
{
    int ready = 0;
    int finished = 0;
    std::vector<bool> errors; // true: with an error object
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
    void onPlayerError(const VideoPlayerError* error) override { errors.push_back(error != nullptr); }
};

class VideoPlayerTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ios::RunLoop::Main().Reset();
        ios::Clock::Main().UseVirtualTime();
        char pattern[] = "/tmp/velto-video-player-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Movie = m_Folder + "/movie.mp4";
        ASSERT_TRUE(test_movie::WriteMovie(m_Movie, 64, 36, 10, 10));
        m_Player = new VideoPlayer();
        m_Player->delegate = &m_Delegate;
    }
    void TearDown() override
    {
        ios::AVURLAsset::WaitForLoads();
        m_Player->unloadPlayer();
        m_Player = nullptr;
        ios::RunLoop::Main().Reset();
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }

    static ios::URL Url(const std::string& text)
    {
        ios::URL url;
        EXPECT_TRUE(ios::URL::Parse(text, url)) << text;
        return url;
    }
    // Runs the main loop until the condition holds or `seconds` of clock
    // time have passed.
    template <class Condition> void RunUntil(Condition condition, double seconds = 5.0)
    {
        double start = ios::Clock::Main().Now();
        while (!condition() && ios::Clock::Main().Now() - start < seconds)
        {
            ios::AVURLAsset::WaitForLoads();
            ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, ios::kDistantFuture);
        }
    }

    std::string m_Folder;
    std::string m_Movie;
    RecordingPlayerDelegate m_Delegate;
    ios::Ref<VideoPlayer> m_Player;
};

TEST(VideoPlayerScalingTests, AspectFillWhenTheMovieFillsTheScreenByItsAspect)
{
    struct Case
    {
        float videoWidth, videoHeight, screenWidth, screenHeight;
        bool fill;
    };
    const Case cases[] = {
        {1920, 1080, 667, 375, true},
        {1920, 1080, 1024, 768, false},
        {1920, 1080, 1920, 1080, true},
        {640, 480, 1024, 768, true},
    };
    for (const Case& test : cases)
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(test.videoWidth, test.videoHeight, test.screenWidth, test.screenHeight), test.fill)
            << test.videoWidth << "x" << test.videoHeight << " on " << test.screenWidth << "x" << test.screenHeight;
}

TEST_F(VideoPlayerTests, FileMovieIsReadyOncePlaysIntoTheViewAndFinishesOnce)
{
    EXPECT_FALSE(m_Player->playVideoPlayer());
    ASSERT_TRUE(m_Player->loadVideo(Url("file://" + m_Movie)));
    RunUntil([&]() { return m_Delegate.ready > 0; });
    EXPECT_EQ(m_Delegate.ready, 1);
    EXPECT_TRUE(m_Player->readyToPlay());
    EXPECT_EQ(m_Player->videoWidth(), 64.0f);
    EXPECT_EQ(m_Player->videoHeight(), 36.0f);
    EXPECT_NEAR(m_Player->durationSeconds(), 1.0f, 0.01f);

    ios::Ref<VideoPlayerView> view(new VideoPlayerView());
    ASSERT_TRUE(m_Player->playToView(view.Get()));
    EXPECT_EQ(view->player(), m_Player->player());
    EXPECT_TRUE(m_Player->isPlaying());
    RunUntil([&]() { return m_Delegate.finished > 0; });
    RunUntil([]() { return false; }, 0.5);
    EXPECT_EQ(m_Delegate.finished, 1);
    EXPECT_EQ(m_Delegate.ready, 1);
    EXPECT_TRUE(m_Delegate.errors.empty());
    EXPECT_FALSE(m_Player->isPlaying());
    m_Player->resume();
    EXPECT_TRUE(m_Player->isPlaying());
}

TEST_F(VideoPlayerTests, MissingMovieReportsOnceWithTheAssetCategory)
{
    testing::internal::CaptureStdout();
    m_Player->loadVideo(Url("file://" + m_Folder + "/none.mp4"));
    RunUntil([&]() { return !m_Delegate.errors.empty(); });
    RunUntil([]() { return false; }, 0.2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[prepareAsset]Error: ", 0), 0u) << out;
    EXPECT_EQ(m_Delegate.errors, std::vector<bool>{true});
    EXPECT_EQ(m_Delegate.ready, 0);
    EXPECT_FALSE(m_Player->readyToPlay());
}

TEST_F(VideoPlayerTests, RemoteMovieStreamsButRefusesTheTexturePath)
{
    std::ifstream file(m_Movie, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    loopback::LoopbackServer server([bytes](const loopback::ReceivedRequest&) {
        return loopback::Answer("200 OK", "Content-Type: video/mp4\r\nContent-Length: " + std::to_string(bytes.size()) + "\r\n", bytes);
    });
    m_Player->loadVideo(Url(server.Url("/movie.mp4")));
    RunUntil([&]() { return m_Delegate.ready > 0 || !m_Delegate.errors.empty(); });
    ASSERT_EQ(m_Delegate.ready, 1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_Player->playToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: non-file url. no video to texture.\n");
    EXPECT_EQ(m_Delegate.errors, std::vector<bool>{false});
    EXPECT_EQ(m_Player->curFrameTexture(), 0u);
}

TEST_F(VideoPlayerTests, TextureRequestsReadASampleOnlyWhenThePlayerTimeMovedAndEndAtZero)
{
    m_Player->loadVideo(Url("file://" + m_Movie));
    RunUntil([&]() { return m_Delegate.ready > 0; });
    ASSERT_TRUE(m_Player->playToTexture());
    m_Player->pause();
    m_Player->seekToTimestamp(0.25);
    m_Player->curFrameTexture();
    int read = m_Player->samplesRead();
    EXPECT_EQ(read, 4); // the pictures at 0, 0.1, 0.2 and the first after 0.25
    m_Player->curFrameTexture();
    EXPECT_EQ(m_Player->samplesRead(), read);
    // Past the last picture: the end of the samples gives 0.
    m_Player->seekToTimestamp(0.95);
    EXPECT_EQ(m_Player->curFrameTexture(), 0u);
    EXPECT_EQ(m_Player->samplesRead(), 10);
}
} // namespace
