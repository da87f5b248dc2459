#include <string>
#include <vector>

#include "Host/iOS/AVFoundation.h"
#include "Host/iOS/Tests/TestMovieSupport.h"
#include "Shell/FullScreenMoviePlayback.h"
#include "Shell/Tests/ShellScenarioSupport.h"

// A full-screen movie over the running engine: the engine pauses while it
// plays, and a touch on it in control mode 2 ends it and lets the engine's
// frames go on.
namespace
{
using namespace shell_tests;

bool MoviePlaying()
{
    AVKitVideoPlayback* playback = AVKitVideoPlayback::Current();
    return playback != nullptr && playback->videoPlayer() != nullptr && playback->videoPlayer()->isPlaying();
}

TEST_F(ShellScenarioTest, AControlModeTwoMoviePausesTheEngineUntilATouchOnItEndsIt)
{
    const std::string movie = m_Root + "/movie.mp4";
    ASSERT_TRUE(test_movie::WriteMovie(movie, 64, 36, 20, 10));
    // Parenthesised: the lambda's braced lists hold commas.
    EXPECT_SCENARIO_PASSES((
        [&]
        {
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {apiOpenGLES3});
            ASSERT_TRUE(RunPassesUntil([] { return GetShellState().appReady; }));
            RunPasses(5);
            const float black[4] = {0, 0, 0, 1};
            PlayFullScreenMovieShell(movie.c_str(), false, black, 2, 1);
            ASSERT_TRUE(RunPassesUntil(
                []
                {
                    ios::AVURLAsset::WaitForLoads();
                    return MoviePlaying();
                }));
            EXPECT_TRUE(VeltoQueryPaused());
            // The movie's controller is shown over the engine view.
            ios::ViewController* root = shell.controller->GetWindow()->RootViewController();
            ASSERT_NE(root->PresentedViewController(), nullptr);
            EXPECT_EQ(root->PresentedViewController(), AVKitVideoPlayback::Current()->videoViewController());
            EXPECT_EQ(AVKitVideoPlayback::Current()->videoViewController()->GetView()->GetWindow(), shell.controller->GetWindow());
            const int framesWhilePlaying = shell.frames;
            RunPasses(10);
            EXPECT_EQ(shell.frames, framesWhilePlaying);
            EXPECT_TRUE(IsFullScreenMoviePlaying());

            ios::Ref<ios::EventFeedSource> touch = FeedFromNow({{0.02, "touch began id=1 x=100 y=200"}, {0.05, "touch ended id=1 x=100 y=200"}});
            ASSERT_TRUE(RunPassesUntil([] { return !IsFullScreenMoviePlaying(); }, 30));
            EXPECT_FALSE(VeltoQueryPaused());
            EXPECT_EQ(root->PresentedViewController(), nullptr);
            RunPasses(10);
            EXPECT_GT(shell.frames, framesWhilePlaying);
            VeltoShutdown();
        }));
}
bool MovieStarted()
{
    ios::AVURLAsset::WaitForLoads();
    return MoviePlaying();
}

// Asked with aspect scaling (mode 1), a movie of the screen's own aspect is
// shown filling the screen, any other keeps its aspect.
// Aspect scaling of a movie whose aspect is the screen's fills the screen,
// upright and on a landscape screen alike; another aspect keeps it.
TEST_F(ShellScenarioTest, AMovieOfTheScreensAspectAskedWithAspectScalingFillsTheScreen)
{
    struct Case
    {
        double screenWidth, screenHeight;
        int width, height;
        const char* gravity;
    };
    const Case cases[] = {{360, 640, 36, 64, kVideoGravityResizeAspectFill},
                          {360, 640, 48, 64, kVideoGravityResizeAspect},
                          {640, 360, 64, 36, kVideoGravityResizeAspectFill}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.width) + "x" + std::to_string(test.height) + " on " + std::to_string(test.screenWidth));
        const std::string movie = m_Root + "/movie" + std::to_string(test.width) + "x" + std::to_string(test.height) + ".mp4";
        ASSERT_TRUE(test_movie::WriteMovie(movie, test.width, test.height, 20, 10));
        EXPECT_SCENARIO_PASSES((
            [&]
            {
                ios::ScreenSpec screen;
                screen.width = test.screenWidth;
                screen.height = test.screenHeight;
                LaunchedShell shell;
                LaunchShell(shell, m_Data, Home(), {apiOpenGLES3}, nullptr, screen);
                ASSERT_TRUE(RunPassesUntil([] { return GetShellState().appReady; }));
                ASSERT_EQ(shell.controller->GetRootView()->Bounds().size.width, test.screenWidth);
                const float black[4] = {0, 0, 0, 1};
                PlayFullScreenMovieShell(movie.c_str(), false, black, 0, 1);
                ASSERT_TRUE(RunPassesUntil(&MovieStarted));
                EXPECT_EQ(AVKitVideoPlayback::Current()->videoViewController()->videoGravity, test.gravity);
                AVKitVideoPlayback::Current()->finish();
                EXPECT_FALSE(VeltoQueryPaused());
                VeltoShutdown();
            }));
    }
}
} // namespace
