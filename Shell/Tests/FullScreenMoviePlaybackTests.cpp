/*
 * Checks a full-screen movie playback on its own: how its mode numbers become controls, touch
 * handling and scaling, and the ways in which it ends. PlayFullScreenMovieShell starts it,
 * AVKitVideoPlayback::Current gives the running playback, and the main run loop is pumped on a
 * virtual clock until the movie plays. It can end through finish, the movie's own end, a touch,
 * the dismissal of its controller or a missing file. The fixture writes a small movie for each
 * test and finishes a playback that a test leaves behind.
 */
#include <string>

#include <gtest/gtest.h>

#include "Host/iOS/AVFoundation.h"
#include "Host/iOS/Clock.h"
#include "Host/iOS/RunLoop.h"
#include "Host/iOS/Tests/TestMovieSupport.h"
#include "PlatformDependent/rUderaVazuda/ShellBindings.h"
#include "PlatformDependent/rUderaVazuda/VeltoEntryFunctions.h"
#include "Shell/FullScreenMoviePlayback.h"
#include "Shell/Tests/ShellUnitSupport.h"

namespace
{
class FullScreenMoviePlaybackTest : public shell_unit::ShellUnitTest
{
protected:
    void SetUp() override
    {
        shell_unit::ShellUnitTest::SetUp();
        ios::Clock::Main().UseVirtualTime();
        m_Movie = m_Root + "/movie.mp4";
        // Ten frames at 10 a second give the one second of play that the end-of-movie test
        // measures.
        ASSERT_TRUE(test_movie::WriteMovie(m_Movie, 64, 36, 10, 10));
    }
    void TearDown() override
    {
        // A test may leave its movie playing or loading. The playback is finished and pending
        // loads are waited for before the base class takes its part down, and the pause is lifted
        // for the next test.
        if (AVKitVideoPlayback* playback = AVKitVideoPlayback::Current())
            playback->finish();
        ios::AVURLAsset::WaitForLoads();
        VeltoPause(0);
        shell_unit::ShellUnitTest::TearDown();
    }
    // Gives up silently after the given seconds of virtual time, so callers check the condition
    // again afterwards. Each pass first waits for loads, whose real duration the virtual clock
    // does not measure.
    template <class Condition> void RunUntil(Condition condition, double seconds = 5.0)
    {
        double start = ios::Clock::Main().Now();
        while (!condition() && ios::Clock::Main().Now() - start < seconds)
        {
            ios::AVURLAsset::WaitForLoads();
            ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, ios::kDistantFuture);
        }
    }
    void Play(int control, int scaling)
    {
        const float black[4] = {0, 0, 0, 1};
        PlayFullScreenMovieShell(m_Movie.c_str(), false, black, control, scaling);
    }
    // A playback can exist without a player, so both pointers are checked before the player is
    // asked.
    bool Started() const
    {
        AVKitVideoPlayback* playback = AVKitVideoPlayback::Current();
        return playback != nullptr && playback->videoPlayer() != nullptr && playback->videoPlayer()->isPlaying();
    }

    std::string m_Movie;
};

TEST_F(FullScreenMoviePlaybackTest, ModesChooseControlsTouchCancelAndGravity)
{
    struct Case
    {
        int control, scaling;
        bool controls, cancelOnTouch;
        const char* gravity;
    };
    // Controls 0 and 1 show the playback controls, 2 hides them but ends on a touch, 3 offers
    // neither. Pairing equal control and scaling numbers covers all four values of both in four
    // plays.
    const Case cases[] = {
        {0, 0, true, false, kVideoGravityResizeAspectFill},
        {1, 1, true, false, kVideoGravityResizeAspect},
        {2, 2, false, true, kVideoGravityResizeAspectFill},
        {3, 3, false, false, kVideoGravityResize},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.control);
        Play(test.control, test.scaling);
        // One pass that does not wait is enough for the controller to exist; the test does not
        // need the movie to play.
        ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
        AVKitVideoPlayback* playback = AVKitVideoPlayback::Current();
        ASSERT_NE(playback, nullptr);
        ASSERT_NE(playback->videoViewController(), nullptr);
        EXPECT_EQ(playback->videoViewController()->showsPlaybackControls, test.controls);
        EXPECT_EQ(playback->videoViewController()->PrefersStatusBarHidden(), !test.controls);
        EXPECT_EQ(playback->cancelRecognizer() != nullptr, test.cancelOnTouch);
        EXPECT_EQ(playback->videoViewController()->videoGravity, test.gravity);
        playback->finish();
        EXPECT_FALSE(IsFullScreenMoviePlaying());
    }
}

TEST_F(FullScreenMoviePlaybackTest, ModeOutsideTheTablesPlaysAsModeZeroWithOneLogLine)
{
    testing::internal::CaptureStderr();
    Play(7, 0);
    std::string log = testing::internal::GetCapturedStderr();
    ios::RunLoop::Main().RunOnce(ios::kDefaultRunLoopMode, 0.0);
    EXPECT_NE(log.find("Full-screen movie: control mode 7 is outside 0 to 3; playing as mode 0"), std::string::npos) << log;
    // Searches again from one past the first hit, so a second line would be found. It needs the
    // check before it: without any line, npos + 1 wraps to 0 and this one would pass.
    EXPECT_EQ(log.find("Full-screen movie", log.find("Full-screen movie") + 1), std::string::npos) << log;
    ASSERT_NE(AVKitVideoPlayback::Current(), nullptr);
    EXPECT_TRUE(AVKitVideoPlayback::Current()->videoViewController()->showsPlaybackControls);
}

// The engine's pause itself needs a running engine (the player program's
// test); here the playback's own course.
TEST_F(FullScreenMoviePlaybackTest, PlaysUntilTheMovieEndsThenIsGone)
{
    Play(0, 0);
    EXPECT_TRUE(IsFullScreenMoviePlaying());
    RunUntil([this]() { return Started(); });
    ASSERT_TRUE(Started());
    // Taken once the movie plays, so the time spent loading does not count towards the second.
    double start = ios::Clock::Main().Now();
    RunUntil([]() { return !IsFullScreenMoviePlaying(); });
    EXPECT_FALSE(IsFullScreenMoviePlaying());
    EXPECT_NEAR(ios::Clock::Main().Now() - start, 1.0, 0.1);
}

TEST_F(FullScreenMoviePlaybackTest, TouchEndsControlModeTwo)
{
    Play(2, 1);
    RunUntil([this]() { return Started(); });
    ASSERT_TRUE(Started());
    // The touch goes straight to the recognizer, and the playback must be over when the call
    // returns, with no run loop pass in between.
    AVKitVideoPlayback::Current()->cancelRecognizer()->TouchesBegan({}, nullptr);
    EXPECT_FALSE(IsFullScreenMoviePlaying());
}

// Whoever dismisses the movie's controller (its controls, a presenter) ends
// the playback; the dismissal is not made a second time.
TEST_F(FullScreenMoviePlaybackTest, DismissingTheMoviesControllerEndsThePlayback)
{
    Play(0, 1);
    RunUntil([this]() { return Started(); });
    ASSERT_TRUE(Started());
    ios::Ref<ios::ViewController> presenter = ios::MakeRef<ios::ViewController>();
    // The test holds its own reference, because the playback that handed out the controller is
    // gone after the dismissal and the controller is still checked.
    ios::Ref<ios::ViewController> movie(AVKitVideoPlayback::Current()->videoViewController());
    presenter->PresentViewController(movie);
    presenter->DismissPresentedViewController();
    EXPECT_FALSE(IsFullScreenMoviePlaying());
    EXPECT_EQ(presenter->PresentedViewController(), nullptr);
    EXPECT_EQ(movie->TransitioningDelegate(), nullptr);
}

TEST_F(FullScreenMoviePlaybackTest, MissingMovieFinishesThePlayback)
{
    const float black[4] = {0, 0, 0, 1};
    std::string missing = m_Root + "/none.mp4";
    // The playback has to end by itself within RunUntil's default 5 seconds of virtual time.
    PlayFullScreenMovieShell(missing.c_str(), false, black, 0, 0);
    RunUntil([]() { return !IsFullScreenMoviePlaying(); });
    EXPECT_FALSE(IsFullScreenMoviePlaying());
}
} // namespace
