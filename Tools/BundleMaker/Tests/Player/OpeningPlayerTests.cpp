#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "App/Frames/ProjectFilePanel.h"
#include "App/Shared/ContentNames.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppSplashScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/SceneComponents.h"
#include "Tools/BundleMaker/Tests/Player/PlayerFeed.h"
#include "Tools/BundleMaker/Tests/Player/PlayerLogFaults.h"

// The app's opening as a user meets it, through the built programs: the
// default Data folder made by the BundleMaker program, then velto-player on it
// with the OpenGL ES device on an upright 600 x 900 screen, which the app
// turns to 900 x 600, screenshots every 15 frames (half a second of the
// player's virtual clock) read back as pixels.
namespace
{
namespace Names = ContentNames;
using namespace player_tests;

constexpr int kWidth = 900;
constexpr int kHeight = 600;
constexpr const char* kScreenOption = "600x900@1";
constexpr int kShotEvery = 15;

std::filesystem::path& SuiteRoot()
{
    static std::filesystem::path root;
    return root;
}

std::string SuitePath(const std::string& name)
{
    return (SuiteRoot() / name).string();
}

// The default Data folder (SharedTestFolders.h).
std::string& SuiteData()
{
    static std::string data;
    return data;
}

std::array<int, 3> PixelAt(const Picture& picture, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * 4;
    return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]};
}

// Whether the pixel shows the colour, within two levels a channel.
bool Shows(const Picture& picture, int x, int y, const ColorRGBAf& colour)
{
    const std::array<int, 3> pixel = PixelAt(picture, x, y);
    const float channels[3] = {colour.r, colour.g, colour.b};
    for (int c = 0; c < 3; ++c)
        if (std::abs(pixel[c] - static_cast<int>(channels[c] * 255.0f + 0.5f)) > 2)
            return false;
    return true;
}

std::string Describe(const Picture& picture, int x, int y)
{
    const std::array<int, 3> pixel = PixelAt(picture, x, y);
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ") at " +
           std::to_string(x) + ", " + std::to_string(y);
}

// How many times the log says the platform was asked to open the address.
size_t OpenedCount(const std::string& log, const std::string& address)
{
    const std::string line = "OpenURL " + address + "\n";
    size_t count = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++count;
    return count;
}

// The preference's stored integer in the player's preferences file, or -1.
int StoredInteger(const std::string& home, const char* key)
{
    const std::string stored = ReadWholeFile(home + "/Library/Preferences/velto-user-defaults.json");
    std::string compact;
    std::remove_copy_if(stored.begin(), stored.end(), std::back_inserter(compact), [](char ch) { return ch == ' ' || ch == '\n'; });
    const std::string mark = "\"" + std::string(key) + "\":{\"i\":";
    const size_t at = compact.find(mark);
    return at == std::string::npos ? -1 : std::atoi(compact.c_str() + at + mark.size());
}

class OpeningPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SuiteRoot() = std::filesystem::temp_directory_path() / ("velto-opening-" + std::to_string(::getpid()));
        std::filesystem::remove_all(SuiteRoot());
        std::filesystem::create_directories(SuiteRoot());
        // The default folder, made once for the run's tests and read only.
        s_Made = player_tests::SharedMadeData("", SuiteData(), s_MadeErrors);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(SuiteRoot()); }
    void SetUp() override { ASSERT_TRUE(s_Made) << s_MadeErrors; }

    // One run of the feed, its home and screenshots under `name`.
    static ProgramRun Run(const std::string& name, const std::string& feed)
    {
        std::ofstream(SuitePath(name + ".txt")) << feed;
        return RunProgram(VELTO_PLAYER_PROGRAM,
                          "--data '" + SuiteData() + "' --headless --api gles3 --screen " + kScreenOption + " --events '" +
                              SuitePath(name + ".txt") + "' --home '" + SuitePath(name + "-home") + "' --screenshot-every " +
                              std::to_string(kShotEvery) + " --out '" + SuitePath(name + "-shots") + "'",
                          SuiteRoot().string());
    }
    // The screenshot taken `seconds` into the run.
    static Picture Shot(const std::string& name, float seconds)
    {
        char file[32];
        std::snprintf(file, sizeof(file), "frame_%06d.png", static_cast<int>(seconds * 30.0f + 0.5f));
        return ReadPicture(SuitePath(name + "-shots/" + file));
    }

    static void ExpectHelpScreensShowOnePageAtATime(int mode);

    static bool s_Made;
    static std::string s_MadeErrors;
};

bool OpeningPlayerTest::s_Made = false;
std::string OpeningPlayerTest::s_MadeErrors;

// The splash: screen A over the whole screen first; from 1.5 s screen B over
// the whole screen with screen C's white panel in the middle (a half of the
// width, 0.3 of the height), screen A gone; from 3 s the main menu's five
// mode buttons. The menu-visited flag is 1 while the splash shows, 0 once
// the menu has started.
TEST_F(OpeningPlayerTest, TheSplashShowsScreenAThenBAndCThenTheMenu)
{
    const ProgramRun run = Run("splash", "4.500 quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;

    const int row = kHeight / 2 - static_cast<int>(kHeight * kSplashPanelHeight * 0.4f);
    for (float at : {0.5f, 1.0f})
    {
        const Picture a = Shot("splash", at);
        ASSERT_EQ(std::make_pair(a.width, a.height), std::make_pair(uint32_t(kWidth), uint32_t(kHeight))) << at;
        for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 5}, {kWidth / 2, row}, {kWidth - 5, kHeight - 5}})
            EXPECT_TRUE(Shows(a, x, y, kSplashScreenAColour)) << at << " s: " << Describe(a, x, y);
    }

    for (float at : {2.0f, 2.5f})
    {
        const Picture bc = Shot("splash", at);
        ASSERT_EQ(bc.width, uint32_t(kWidth)) << at;
        EXPECT_TRUE(Shows(bc, 5, 5, kSplashScreenBColour)) << at << " s: " << Describe(bc, 5, 5);
        EXPECT_TRUE(Shows(bc, kWidth - 5, kHeight - 5, kSplashScreenBColour)) << at << " s: " << Describe(bc, kWidth - 5, kHeight - 5);
        // Across the panel's upper part, above the title: white from a
        // quarter of the width to three quarters (within a pixel).
        int left = -1;
        int right = -1;
        for (int x = 0; x < kWidth; ++x)
            if (Shows(bc, x, row, kSplashScreenCColour))
            {
                if (left < 0)
                    left = x;
                right = x;
            }
        EXPECT_NEAR(left, kWidth * (1.0f - kSplashPanelWidth) * 0.5f, 1.0f) << at << " s";
        EXPECT_NEAR(right + 1, kWidth * (1.0f + kSplashPanelWidth) * 0.5f, 1.0f) << at << " s";
        // Down the middle column, above the title: white from 0.35 of the
        // height to 0.65 of it.
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < kHeight; ++y)
            if (Shows(bc, kWidth / 4 + 10, y, kSplashScreenCColour))
            {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        EXPECT_NEAR(top, kHeight * (1.0f - kSplashPanelHeight) * 0.5f, 1.0f) << at << " s";
        EXPECT_NEAR(bottom + 1, kHeight * (1.0f + kSplashPanelHeight) * 0.5f, 1.0f) << at << " s";
    }

    // The menu: each mode button's face (below its label) in none of the
    // splash's colours, and five different faces.
    const Picture menu = Shot("splash", 4.0f);
    ASSERT_EQ(menu.width, uint32_t(kWidth));
    std::vector<std::array<int, 3>> faces;
    for (int mode : kMenuModes)
    {
        const Vector2f centre = MainMenuButtonCentre(Vector2f(kWidth, kHeight), mode);
        const int x = static_cast<int>(centre.x);
        const int y = static_cast<int>(centre.y) + 60;
        for (const ColorRGBAf& splash : {kSplashScreenAColour, kSplashScreenBColour, kSplashScreenCColour})
            EXPECT_FALSE(Shows(menu, x, y, splash)) << "mode " << mode << ": " << Describe(menu, x, y);
        faces.push_back(PixelAt(menu, x, y));
    }
    std::sort(faces.begin(), faces.end());
    EXPECT_EQ(std::unique(faces.begin(), faces.end()) - faces.begin(), 5) << "five faces of their own colours";
    EXPECT_EQ(StoredInteger(SuitePath("splash-home"), Names::kMenuVisitedKey), 0) << "the menu clears the flag";

    const ProgramRun during = Run("during", "2.000 quit\n");
    ASSERT_EQ(during.exitCode, 0) << during.err;
    EXPECT_EQ(StoredInteger(SuitePath("during-home"), Names::kMenuVisitedKey), 1) << "the splash sets the flag";
}

// The menu's banner shows the shipped picture where the menu lays it out (a
// 300 x 150 reference-point rectangle at the bottom middle, 40 points up, at
// the canvas's scale), and a tap on it asks the platform to open its link,
// through the engine and through the app's bridge (headless, the player
// records the request); a tap beside it opens nothing.
TEST_F(OpeningPlayerTest, TheMenusBannerShowsItsPictureAndATapOpensItsLink)
{
    const float scale = AppCanvasScale(Vector2f(kWidth, kHeight));
    const float left = kWidth * 0.5f - kMenuBannerSize.x * scale * 0.5f;
    const float right = kWidth * 0.5f + kMenuBannerSize.x * scale * 0.5f;
    const float bottom = kHeight - kMenuBannerLift * scale;
    const float top = bottom - kMenuBannerSize.y * scale;
    const Vector2f middle(kWidth * 0.5f, (top + bottom) * 0.5f);
    const Vector2f beside(right + 60.0f, middle.y);

    const float menu = kSplashSeconds;
    const ProgramRun run = Run("banner", ShiftedFeed(Tap(1.0f, beside) + Tap(2.0f, middle) + "3.000 quit\n", menu));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;
    EXPECT_EQ(OpenedCount(run.err, kMenuBannerLink), 2u) << run.err;

    // Before the taps: across the banner's middle row and down its middle
    // column, the picture's colour runs from edge to edge (within a pixel).
    const Picture shot = Shot("banner", menu + 0.5f);
    ASSERT_EQ(shot.width, uint32_t(kWidth));
    int from = -1;
    int to = -1;
    for (int x = 0; x < kWidth; ++x)
        if (Shows(shot, x, static_cast<int>(middle.y), kMenuBannerColour))
        {
            if (from < 0)
                from = x;
            to = x;
        }
    EXPECT_NEAR(from, left, 1.0f);
    EXPECT_NEAR(to + 1, right, 1.0f);
    from = to = -1;
    for (int y = 0; y < kHeight; ++y)
        if (Shows(shot, static_cast<int>(middle.x), y, kMenuBannerColour))
        {
            if (from < 0)
                from = y;
            to = y;
        }
    EXPECT_NEAR(from, top, 1.0f);
    EXPECT_NEAR(to + 1, bottom, 1.0f);

    // The tap beside it alone opens nothing.
    const ProgramRun missed = Run("banner-missed", ShiftedFeed(Tap(1.0f, beside) + "2.000 quit\n", menu));
    ASSERT_EQ(missed.exitCode, 0) << missed.err;
    EXPECT_EQ(OpenedCount(missed.err, kMenuBannerLink), 0u);
}

Vector2f HelpButton()
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].name) == Names::kHelpButtonName)
            return FrameEditorButtonCentre(i, Vector2f(kWidth, kHeight));
    ADD_FAILURE() << "the editor's column has no Help button";
    return Vector2f(0.0f, 0.0f);
}

// The help screens of the mode's editor, step by step (see below).
void OpeningPlayerTest::ExpectHelpScreensShowOnePageAtATime(int mode)
{
    const Vector2f screen(kWidth, kHeight);
    const std::string name = "help-" + std::to_string(mode);
    std::string feed = Tap(0.5f, MainMenuButtonCentre(screen, mode));
    feed += Tap(3.0f, HelpButton());
    feed += Tap(4.0f, FrameEditorHelpTabCentre(2, screen));
    feed += Tap(5.0f, FrameEditorHelpTabCentre(3, screen));
    feed += Tap(6.0f, FrameEditorHelpSubTabCentre(1, screen));
    feed += Tap(7.0f, FrameEditorHelpCloseCentre(screen));
    feed += Tap(8.0f, HelpButton());
    const float menu = kSplashSeconds;
    const ProgramRun run = Run(name, ShiftedFeed(feed + "9.000 quit\n", menu));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;

    const Vector2f pagePoint = FrameEditorHelpPagePoint(screen);
    const Vector2f subPoint = FrameEditorHelpSubPagePoint(screen);
    // The page (-1 none) and the sub page (-1 none) each reading shows.
    struct Step
    {
        float at;
        const char* what;
        int page;
        int sub;
    };
    const Step steps[] = {{2.5f, "before the Help button", -1, -1}, {3.5f, "after the Help button", 0, 0},
                          {4.5f, "after the third tab", 2, -1},        {5.5f, "after the fourth tab", 3, 0},
                          {6.5f, "after the second sub tab", 3, 1},  {7.5f, "after the close button", -1, -1},
                          {8.5f, "after the Help button again", 3, 1}};
    for (const Step& step : steps)
    {
        const Picture shot = Shot(name, menu + step.at);
        ASSERT_EQ(shot.width, uint32_t(kWidth)) << step.what;
        const int px = static_cast<int>(pagePoint.x);
        const int py = static_cast<int>(pagePoint.y);
        const int sx = static_cast<int>(subPoint.x);
        const int sy = static_cast<int>(subPoint.y);
        for (int page = 0; page < kFrameEditorHelpPageCount; ++page)
        {
            EXPECT_EQ(Shows(shot, px, py, kFrameEditorHelpPageColours[page]), page == step.page)
                << step.what << ": page " << page << ", " << Describe(shot, px, py);
        }
        // Where the sub pages stand the page itself shows, but for page 3.
        for (int sub = 0; sub < kFrameEditorHelpSubPageCount; ++sub)
        {
            const bool shown = step.page == 3 && sub == step.sub;
            EXPECT_EQ(Shows(shot, sx, sy, kFrameEditorHelpSubPageColours[sub]), shown)
                << step.what << ": sub page " << sub << ", " << Describe(shot, sx, sy);
        }
        if (step.page >= 0 && step.page != 3)
        {
            EXPECT_TRUE(Shows(shot, sx, sy, kFrameEditorHelpPageColours[step.page])) << step.what << ": " << Describe(shot, sx, sy);
        }
    }
}

// The help screens of both frame editors (mode 5's first editor and mode
// 2's second, each from the menu; the second editor's are its help overlay,
// which its modal panels restart and mark): hidden until the Help button;
// then the first page; a page tab shows its page alone; the last page's
// sub-page tabs show its sub pages; the close button hides the screens, and
// the Help button shows them again at the page left open. Each step is read
// at a point of the page (left of the sub pages) and one of the sub pages,
// in the pages' own colours.
TEST_F(OpeningPlayerTest, TheFrameEditorsHelpScreensShowOnePageAtATime)
{
    for (const int mode : {5, 2})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        ExpectHelpScreensShowOnePageAtATime(mode);
    }
}

// The scenes of modes 1 to 4 (the second editor's, each from the menu's
// button) outside a tour: the tour's pointer (a square of the pointer's
// colour at the screen's centre, as the tour canvas lays it out) is not
// shown. Counted over the square and a margin about it.
TEST_F(OpeningPlayerTest, TheSecondEditorsScenesShowNoTourPointerOutsideATour)
{
    const Vector2f screen(kWidth, kHeight);
    const float half = 0.5f * kTourPointerSize.x * AppCanvasScale(screen) + 4.0f;
    for (const int mode : {1, 2, 3, 4})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::string name = "pointer-" + std::to_string(mode);
        const ProgramRun run = Run(name, ShiftedFeed(Tap(0.5f, MainMenuButtonCentre(screen, mode)) + "3.000 quit\n", kSplashSeconds));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const Picture shot = Shot(name, kSplashSeconds + 2.5f);
        ASSERT_EQ(shot.width, uint32_t(kWidth));
        int pointer = 0;
        for (int y = static_cast<int>(kHeight * 0.5f - half); y <= static_cast<int>(kHeight * 0.5f + half); ++y)
            for (int x = static_cast<int>(kWidth * 0.5f - half); x <= static_cast<int>(kWidth * 0.5f + half); ++x)
                pointer += Shows(shot, x, y, kTourPointerColour) ? 1 : 0;
        EXPECT_EQ(pointer, 0) << "pixels of the pointer's colour about the centre";
    }
}

// The help movie in both editors (mode 2's second, mode 5's first): the
// movie page's button plays it on the help panel's movie screen, drawn into
// the movie's rectangle (the upper 16:9 part of the screen from a tenth of
// it in); its frames follow one another in time (four a second, read every
// half second: two frames apart), and it stops on the help's close button
// or on the movie's own close control, after which the screen shows what it
// showed before the movie. A frame is told at a point of the movie's
// rectangle beside the help panel, where the GUI's texture draw shows the
// frame's colour at a quarter over half the background.
TEST_F(OpeningPlayerTest, TheHelpMoviePlaysFrameAfterFrameAndStopsOnClose)
{
    const Vector2f screen(kWidth, kHeight);
    const float movieX = 0.1f * kWidth;
    const float movieY = 0.1f * kHeight;
    const float movieW = 0.8f * kWidth;
    const float movieH = 0.45f * kWidth;
    // The close control's rectangle over the movie's top right corner; a
    // point of it clear of the editor's button column.
    const Vector2f control(movieX + 0.965f * movieW + 0.02f * movieW, movieY - 0.07f * movieH + 0.11f * movieH);
    // The control's middle, where its picture's cross shows.
    const Vector2f closeMiddle(movieX + 1.035f * movieW, movieY);
    const int px = static_cast<int>(movieX + 60.0f);
    const int py = static_cast<int>(movieY + 40.0f);
    const size_t frameCount = std::size(kFrameEditorHelpMovieColours);
    const auto frameShown = [&](const std::array<int, 3>& pixel, const std::array<int, 3>& ground)
    {
        for (size_t f = 0; f < frameCount; ++f)
        {
            const ColorRGBAf& c = kFrameEditorHelpMovieColours[f];
            const float channels[3] = {c.r, c.g, c.b};
            bool same = true;
            for (int k = 0; k < 3; ++k)
                same = same && std::abs(pixel[k] - (0.5f * ground[k] + 0.25f * 255.0f * channels[k])) < 6.0f;
            if (same)
                return static_cast<int>(f);
        }
        return -1;
    };
    struct Case
    {
        int mode;
        bool byControl;
    };
    for (const Case c : {Case{2, false}, Case{2, true}, Case{5, false}, Case{5, true}})
    {
        const std::string name = "movie-" + std::to_string(c.mode) + (c.byControl ? "-control" : "-close");
        SCOPED_TRACE(name);
        std::string feed = Tap(0.5f, MainMenuButtonCentre(screen, c.mode));
        feed += Tap(2.5f, HelpButton());
        feed += Tap(3.0f, FrameEditorHelpTabCentre(3, screen));
        feed += Tap(3.5f, FrameEditorHelpSubTabCentre(1, screen));
        // Played at the release, 4.125 s: the reads fall in the middle of
        // frames 1, 3 and 5; closed before the movie's end.
        feed += Tap(4.025f, FrameEditorHelpMovieButtonCentre(screen));
        feed += Tap(5.7f, c.byControl ? control : FrameEditorHelpCloseCentre(screen));
        const ProgramRun run = Run(name, ShiftedFeed(feed + "7.600 quit\n", kSplashSeconds));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
        EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;

        const Picture before = Shot(name, kSplashSeconds + 4.0f);
        ASSERT_EQ(before.width, uint32_t(kWidth));
        const std::array<int, 3> ground = PixelAt(before, px, py);
        EXPECT_EQ(frameShown(ground, ground), -1) << "a movie frame before the movie: " << Describe(before, px, py);
        std::vector<int> shown;
        for (const float at : {4.5f, 5.0f, 5.5f})
        {
            const Picture playing = Shot(name, kSplashSeconds + at);
            ASSERT_EQ(playing.width, uint32_t(kWidth));
            shown.push_back(frameShown(PixelAt(playing, px, py), ground));
            EXPECT_GE(shown.back(), 0) << at << " s: no movie frame, " << Describe(playing, px, py);
        }
        EXPECT_EQ(shown, (std::vector<int>{1, 3, 5})) << "the frames read half a second apart";
        // While it plays the close control shows its picture: the cross's
        // colour at its middle and along both diagonals, the button's face
        // beside them.
        {
            const Picture playing = Shot(name, kSplashSeconds + 4.5f);
            const int cx = static_cast<int>(closeMiddle.x);
            const int cy = static_cast<int>(closeMiddle.y);
            for (const auto& [dx, dy] : {std::pair{0, 0}, {-10, -10}, {10, 10}, {-10, 10}, {10, -10}})
            {
                EXPECT_TRUE(Shows(playing, cx + dx, cy + dy, kHelpMovieCloseColour)) << "the close cross, " << Describe(playing, cx + dx, cy + dy);
            }
            for (const auto& [dx, dy] : {std::pair{-13, 0}, {13, 0}, {0, -13}, {0, 13}})
            {
                EXPECT_FALSE(Shows(playing, cx + dx, cy + dy, kHelpMovieCloseColour)) << "beside the cross, " << Describe(playing, cx + dx, cy + dy);
            }
            const Picture stopped = Shot(name, kSplashSeconds + 6.0f);
            EXPECT_FALSE(Shows(stopped, cx, cy, kHelpMovieCloseColour)) << "the close control after the close, " << Describe(stopped, cx, cy);
        }
        // After the close the screen shows what it showed with the help
        // open (the movie's control leaves it open) or before the help.
        const Picture unhelped = Shot(name, kSplashSeconds + 2.0f);
        ASSERT_EQ(unhelped.width, uint32_t(kWidth));
        const std::array<int, 3> after = c.byControl ? ground : PixelAt(unhelped, px, py);
        for (const float at : {6.0f, 6.5f, 7.5f})
        {
            const Picture closed = Shot(name, kSplashSeconds + at);
            ASSERT_EQ(closed.width, uint32_t(kWidth));
            const std::array<int, 3> pixel = PixelAt(closed, px, py);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(pixel[k], after[k], 2) << at << " s, after the close: " << Describe(closed, px, py);
        }
    }
}

// The rows of a column of the screen in a colour: each run's first and one
// past its last pixel, from the top.
// A pixel is of the colour within `tolerance` levels a channel.
std::vector<std::pair<int, int>> ColumnRuns(const Picture& picture, int x, const ColorRGBAf& colour, int tolerance)
{
    const float channels[3] = {colour.r, colour.g, colour.b};
    const auto near = [&](int y)
    {
        const std::array<int, 3> pixel = PixelAt(picture, x, y);
        for (int c = 0; c < 3; ++c)
            if (std::abs(pixel[c] - static_cast<int>(channels[c] * 255.0f + 0.5f)) > tolerance)
                return false;
        return true;
    };
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < static_cast<int>(picture.height); ++y)
        if (near(y))
        {
            if (runs.empty() || runs.back().second != y)
                runs.push_back({y, y + 1});
            else
                runs.back().second = y + 1;
        }
    return runs;
}

// Mode 4's project list, its eight built-in rows more than the list holds:
// opened, the rows stand from the list's top one row pitch apart, each its
// own height, none over another, and the list clips the rows past its
// bottom (read down a column of the rows left of their labels, where only
// the rows show their colour); a finger on a row drawn up past the list's
// top scrolls it to its end, where the last row stands whole above the
// list's bottom with its label, the others the scroll's distance higher.
TEST_F(OpeningPlayerTest, TheProjectListHoldsItsRowsApartAndScrollsToTheLast)
{
    const Vector2f screen(kWidth, kHeight);
    const int rows = Frames::ProjectFilePanel::BuiltInRowCount(4);
    ASSERT_EQ(rows, 8);
    const float scale = AppCanvasScale(screen);
    const float listTop = 0.5f * kHeight - 0.5f * scale * kFrameEditorProjectListSize.y;
    const float listBottom = 0.5f * kHeight + 0.5f * scale * kFrameEditorProjectListSize.y;
    const float scrollRange = FrameEditorProjectListScrollRange(static_cast<size_t>(rows));
    ASSERT_GT(scrollRange, 0.0f);
    const int column = static_cast<int>(0.5f * kWidth - scale * (0.5f * kFrameEditorProjectRowSize.x - 20.0f));
    std::string feed = Tap(0.5f, MainMenuButtonCentre(screen, 4));
    feed += Tap(2.0f, FrameEditorProjectsButtonCentre(screen));
    feed += Drag(3.0f, FrameEditorProjectRowCentre(3, screen), Vector2f(0.0f, -300.0f));
    const ProgramRun run = Run("project-rows", ShiftedFeed(feed + "5.100 quit\n", kSplashSeconds));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;

    // The runs the rows make down the column, scrolled `scrolled` canvas
    // points up: each row's top and bottom, cut at the list's edges.
    const ColorRGBAf rowColour(0.2f, 0.22f, 0.26f, 1.0f);
    const auto expectRows = [&](const Picture& shot, float scrolled, const char* what)
    {
        std::vector<std::pair<float, float>> expected;
        for (int row = 0; row < rows; ++row)
        {
            const float middle = FrameEditorProjectRowCentre(static_cast<size_t>(row), screen, scrolled).y;
            const float top = std::max(listTop, middle - 0.5f * scale * kFrameEditorProjectRowSize.y);
            const float bottom = std::min(listBottom, middle + 0.5f * scale * kFrameEditorProjectRowSize.y);
            if (bottom - top >= 2.0f)
                expected.push_back({top, bottom});
        }
        // A row cut at the list's top shows a few levels darker.
        const std::vector<std::pair<int, int>> runs = ColumnRuns(shot, column, rowColour, 4);
        EXPECT_EQ(runs.size(), expected.size()) << what << ": rows seen down the column";
        for (size_t k = 0; k < std::min(runs.size(), expected.size()); ++k)
        {
            EXPECT_NEAR(runs[k].first, expected[k].first, 1.0f) << what << ": the top of run " << k;
            EXPECT_NEAR(runs[k].second, expected[k].second, 1.0f) << what << ": the bottom of run " << k;
        }
        return runs;
    };

    const Picture opened = Shot("project-rows", kSplashSeconds + 2.5f);
    ASSERT_EQ(opened.width, uint32_t(kWidth));
    const std::vector<std::pair<int, int>> openedRuns = expectRows(opened, 0.0f, "opened");
    ASSERT_FALSE(openedRuns.empty());
    EXPECT_NEAR(openedRuns.front().first, listTop, 1.0f) << "the first row at the list's top";
    EXPECT_NEAR(openedRuns.back().second, listBottom, 1.0f) << "the fifth row cut at the list's bottom";

    // Scrolled to the end and sprung back: the last row whole above the
    // list's bottom (the pitch's gap below it), its label drawn on it.
    const Picture scrolled = Shot("project-rows", kSplashSeconds + 5.0f);
    ASSERT_EQ(scrolled.width, uint32_t(kWidth));
    const std::vector<std::pair<int, int>> scrolledRuns = expectRows(scrolled, scrollRange, "scrolled");
    ASSERT_FALSE(scrolledRuns.empty());
    const Vector2f last = FrameEditorProjectRowCentre(static_cast<size_t>(rows - 1), screen, scrollRange);
    EXPECT_NEAR(scrolledRuns.back().second, last.y + 0.5f * scale * kFrameEditorProjectRowSize.y, 1.0f);
    EXPECT_LE(scrolledRuns.back().second, listBottom);
    int label = 0;
    for (int y = scrolledRuns.back().first; y < scrolledRuns.back().second; ++y)
        for (int x = static_cast<int>(last.x - 60.0f); x < static_cast<int>(last.x + 60.0f); ++x)
        {
            const std::array<int, 3> pixel = PixelAt(scrolled, x, y);
            label += pixel[1] > 160 && pixel[0] < 100 && pixel[2] < 100 ? 1 : 0;
        }
    EXPECT_GT(label, 20) << "green pixels of the last row's label";
    RecordProperty("openedRuns", static_cast<int>(openedRuns.size()));
    RecordProperty("lastRowBottom", scrolledRuns.back().second);
    RecordProperty("lastRowLabelPixels", label);
}
} // namespace
