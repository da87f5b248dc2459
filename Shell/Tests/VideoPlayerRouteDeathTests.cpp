#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Host/iOS/AVFoundation.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/NotificationCenter.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Tests/TestMovieSupport.h"
#include "Shell/VideoPlayer.h"

// The audio route's change is a process-wide flag that is never cleared, so
// each case runs in a process of its own.
namespace
{
struct ReadyDelegate : VideoPlayerDelegate
{
    int ready = 0;
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override {}
    void onPlayerError(const VideoPlayerError*) override {}
};

// A player of a one-second movie playing into textures, paused.
void PausedTexturePlayer(const std::string& folder, ReadyDelegate& delegate, ios::Ref<VideoPlayer>& player)
{
    ios::RunLoop::Main().Reset();
    ios::Clock::Main().UseVirtualTime();
    const std::string movie = folder + "/movie.mp4";
    if (!test_movie::WriteMovie(movie, 64, 36, 10, 10))
        std::_Exit(2);
    player = new VideoPlayer();
    player->delegate = &delegate;
    ios::URL url;
    ios::URL::Parse("file://" + movie, url);
    player->loadVideo(url);
    for (int i = 0; i < 600 && delegate.ready == 0; ++i)
    {
        ios::AVURLAsset::WaitForLoads();
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, ios::Clock::Main().Now() + 1.0 / 60.0);
    }
    if (delegate.ready != 1 || !player->playToTexture())
        std::_Exit(3);
    player->pause();
}

// After one change of the audio route every texture request restarts a
// paused player at rate 1; before it, a paused player stays paused.
TEST(VideoPlayerRouteDeathTests, AfterARouteChangeEveryTextureRequestRestartsAPausedPlayer)
{
    char pattern[] = "/tmp/velto-video-route-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    EXPECT_EXIT(
        {
            ReadyDelegate delegate;
            ios::Ref<VideoPlayer> player;
            PausedTexturePlayer(folder, delegate, player);
            player->curFrameTexture();
            if (player->isPlaying() || VideoPlayer::AudioRouteChanged())
                std::_Exit(4);
            ios::NotificationCenter::Default().Post(ios::kAVAudioSessionRouteChangeNotification);
            if (!VideoPlayer::AudioRouteChanged())
                std::_Exit(5);
            player->curFrameTexture();
            if (!player->isPlaying())
                std::_Exit(6);
            player->pause();
            player->curFrameTexture();
            if (!player->isPlaying())
                std::_Exit(7);
            // An unloaded player hears no more route changes (it is gone
            // when the next one is posted).
            player->unloadPlayer();
            player = nullptr;
            ios::NotificationCenter::Default().Post(ios::kAVAudioSessionRouteChangeNotification);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::system(("rm -rf '" + folder + "'").c_str());
}
} // namespace
