#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "App/Frames/FramesTexts.h"
#include "App/Frames/ProjectFilePanel.h"
#include "App/Shared/ContentNames.h"
#include "Host/iOS/HostConfiguration.h"
#include "Runtime/Math/MathConstants.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFigure.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/SceneComponents.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerFeed.h"
#include "Tools/BundleMaker/Tests/Player/PlayerLogFaults.h"

// The app's road as a user takes it, through the built programs: the default
// Data folder made by the BundleMaker program, then velto-player on it with
// the OpenGL ES device and a scripted feed of touches on a 900 x 600 screen:
// the menu's mode-5 button, two body parts dragged, frames stored and
// stepped, playback started and stopped, the frames' export and the movie's
// recording into the documents folder under the player's home. The virtual
// clock and the scripted feed make a run repeat itself: a second run gives
// the same images byte for byte.
namespace
{
namespace Names = ContentNames;
using namespace player_tests;

// The device's screen, upright 600 x 900 points at scale 1; the app turns
// to landscape on it and shows 900 x 600.
const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "600x900@1";
// The recorder's movie: 30 frames a second over the 0.35 s lead-in, 0.1 s a
// frame and 0.1 s after the end.
constexpr double kMovieRate = 30.0;
constexpr double kMovieLeadIn = 0.35;
constexpr double kMovieFrameTime = 0.1;
constexpr double kMovieTail = 0.1;

Vector2f EditorButton(const char* handler)
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == handler)
        {
            return FrameEditorButtonCentre(i, kScreen);
        }
    ADD_FAILURE() << "no editor button calls " << handler;
    return Vector2f(0.0f, 0.0f);
}

Vector2f FigurePart(const char* bone, const Vector2f& screen = kScreen)
{
    return FrameEditorScreenPoint(PosableFigurePartCentre(bone), screen);
}

// The figure's region on the screen (pixels from the top left): the box
// about the middles of its parts at rest, 40 points wider on every side.
struct Region
{
    int left, top, right, bottom;
};

Region FigureRegion(const Vector2f& screen = kScreen)
{
    Region region{static_cast<int>(screen.x), static_cast<int>(screen.y), 0, 0};
    for (size_t i = 0; i < kFigurePartSetupCount; ++i)
    {
        const Vector2f point = FigurePart(kFigurePartSetups[i].bone, screen);
        region.left = std::min(region.left, static_cast<int>(point.x) - 40);
        region.top = std::min(region.top, static_cast<int>(point.y) - 40);
        region.right = std::max(region.right, static_cast<int>(point.x) + 40);
        region.bottom = std::max(region.bottom, static_cast<int>(point.y) + 40);
    }
    region.left = std::max(region.left, 0);
    region.top = std::max(region.top, 0);
    region.right = std::min(region.right, static_cast<int>(screen.x));
    region.bottom = std::min(region.bottom, static_cast<int>(screen.y));
    return region;
}

// Every button of the editor's column lies on the screen (points) and shows
// its dark face over the blue background beside its light caption in the
// screenshot (pixels, `scale` to a point).
void ExpectColumnDrawn(const Picture& shot, const Vector2f& screen, float scale)
{
    ASSERT_EQ(shot.width, static_cast<uint32_t>(std::lround(screen.x * scale)));
    ASSERT_EQ(shot.height, static_cast<uint32_t>(std::lround(screen.y * scale)));
    const auto pixel = [&shot](int x, int y)
    {
        const uint8_t* at = &shot.rgba[(static_cast<size_t>(y) * shot.width + static_cast<size_t>(x)) * 4];
        return std::array<int, 3>{at[0], at[1], at[2]};
    };
    const std::array<int, 3> background = pixel(static_cast<int>(shot.width) - 3, static_cast<int>(shot.height) - 3);
    const Vector2f half = kFrameEditorButtonSize * (0.5f * AppCanvasScale(screen));
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
    {
        const Vector2f centre = FrameEditorButtonCentre(i, screen);
        const char* name = kFrameEditorButtons[i].name;
        EXPECT_TRUE(centre.x - half.x >= 0.0f && centre.y - half.y >= 0.0f && centre.x + half.x <= screen.x &&
                    centre.y + half.y <= screen.y)
            << name << " lies beyond the " << screen.x << " x " << screen.y << " screen: its centre at (" << centre.x << ", " << centre.y
            << ")";
        const int left = std::max(0, static_cast<int>((centre.x - half.x) * scale));
        const int top = std::max(0, static_cast<int>((centre.y - half.y) * scale));
        const int right = std::min(static_cast<int>(shot.width), static_cast<int>((centre.x + half.x) * scale));
        const int bottom = std::min(static_cast<int>(shot.height), static_cast<int>((centre.y + half.y) * scale));
        if (left + 4 >= right || top + 4 >= bottom)
            continue;
        const std::array<int, 3> face = pixel(left + 4, top + 4);
        EXPECT_GT(background[2] - face[2], 24) << name << "'s face is not drawn: (" << face[0] << ", " << face[1] << ", " << face[2]
                                               << ") against the background's blue " << background[2];
        int lightest = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                lightest = std::max(lightest, pixel(x, y)[1]);
        EXPECT_GT(lightest, 160) << name << "'s caption is not drawn";
    }
}

// What one run of the road left: the player's streams and exit code, the
// export folders and their PNG files (in name order), the movies.
struct RoadRun
{
    player_tests::ProgramRun player;
    // The player's screenshot 60 frames (2 s) after the menu's first: the
    // frame editor open,
    // nothing touched yet.
    std::filesystem::path editorShot;
    // Its home folder (the stored preferences, the documents).
    std::filesystem::path home;
    std::vector<std::filesystem::path> exportFolders;
    std::vector<std::filesystem::path> pngs;
    std::vector<std::filesystem::path> movies;
};

std::filesystem::path& SuiteRoot()
{
    static std::filesystem::path root;
    return root;
}

std::string SuitePath(const std::string& name)
{
    return (SuiteRoot() / name).string();
}

// The default Data folder, made once for the run's tests and read only
// (SharedTestFolders.h).
std::string& SuiteData()
{
    static std::string data;
    return data;
}

// The app opens on its splash, which leads to the menu 3 s (90 frames) in:
// the feeds below are written from the menu's first moment and shifted by
// the splash, and the screenshots (every 30 frames) are named from it too.
constexpr int kSplashFrames = 90;

std::string AfterSplash(const std::string& feed)
{
    return ShiftedFeed(feed, kSplashSeconds);
}

// The screenshot `frames` frames after the menu's first, under the folder
// (of the suite's folder, else of `root`).
std::string ShotAfterSplash(const std::string& folder, int frames, const std::filesystem::path& root = SuiteRoot())
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame_%06d.png", frames + kSplashFrames);
    return (root / folder / name).string();
}

// The touches of the road, placed from the made descriptions.
std::string RoadFeed()
{
    const Vector2f modeButton = MainMenuButtonCentre(kScreen, 5);

    // Frame 1 poses the left leg, frame 2 (which starts as frame 1) the
    // right forearm: two limb drags, nothing that moves the whole figure.
    std::string feed = Tap(0.5f, modeButton);
    feed += Drag(3.0f, FigurePart("LeftUpperLeg"), Vector2f(0.0f, -60.0f));
    feed += Tap(4.0f, EditorButton("GoToNextFrame"));
    feed += Drag(4.5f, FigurePart("RightForearm"), Vector2f(0.0f, -60.0f));
    feed += Tap(5.5f, EditorButton("GoToNextFrame"));
    feed += Tap(6.0f, EditorButton("GoToPreviousFrame"));
    feed += Tap(6.5f, EditorButton("GoToNextFrame"));
    // One pass of three frames, then stopped.
    feed += Tap(7.0f, EditorButton("PlayAnimation"));
    feed += Tap(8.0f, EditorButton("PlayAnimation"));
    // The export takes 0.15 s and 0.092 s a frame; the recording 0.35 s,
    // 0.1 s a frame and 0.1 s.
    feed += Tap(8.5f, EditorButton("BeginFrameExport"));
    feed += Tap(9.5f, EditorButton("BeginVideoRecording"));
    feed += "11.500 quit\n";
    return feed;
}

// The player's run of the road with the feed of the folder `root` holds,
// its home and screenshots there under `home`.
player_tests::ProgramRun RunRoadIn(const std::filesystem::path& root, const std::string& home)
{
    return player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                    "--data '" + SuiteData() + "' --headless --api gles3 --screen " + kScreenOption + " --events '" +
                                        (root / "feed.txt").string() + "' --home '" + (root / home).string() +
                                        "' --screenshot-every 30 --out '" + (root / (home + "-shots")).string() + "'",
                                    root.string());
}

// What the run left in `root` under `home`.
RoadRun ReadRoad(const player_tests::ProgramRun& player, const std::filesystem::path& root, const std::string& home)
{
    RoadRun road;
    road.player = player;
    road.editorShot = ShotAfterSplash(home + "-shots", 60, root);
    road.home = root / home;
    const std::filesystem::path documents = road.home / "Documents";
    if (!std::filesystem::is_directory(documents))
        return road;
    for (const auto& entry : std::filesystem::directory_iterator(documents))
        if (entry.path().extension() == ".mov")
            road.movies.push_back(entry.path());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(documents))
        if (entry.path().extension() == ".png")
        {
            road.pngs.push_back(entry.path());
            if (std::find(road.exportFolders.begin(), road.exportFolders.end(), entry.path().parent_path()) == road.exportFolders.end())
                road.exportFolders.push_back(entry.path().parent_path());
        }
    std::sort(road.pngs.begin(), road.pngs.end());
    return road;
}

RoadRun RunRoad(const std::string& home)
{
    return ReadRoad(RunRoadIn(SuiteRoot(), home), SuiteRoot(), home);
}

class RoadPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SuiteRoot() = std::filesystem::temp_directory_path() / ("velto-road-" + std::to_string(::getpid()));
        std::filesystem::remove_all(SuiteRoot());
        std::filesystem::create_directories(SuiteRoot());
        s_Made = player_tests::SharedMadeData("", SuiteData(), s_MadeErrors);
        std::ofstream(SuitePath("feed.txt")) << AfterSplash(RoadFeed());
    }
    static void TearDownTestSuite()
    {
        delete s_First;
        s_First = nullptr;
        std::filesystem::remove_all(SuiteRoot());
    }
    void SetUp() override { ASSERT_TRUE(s_Made) << s_MadeErrors; }

    // The road's first run, which two tests read: run once for the run's
    // shards, when a test first asks for it, and read only.
    static const RoadRun* First()
    {
        if (s_First != nullptr)
            return s_First;
        std::filesystem::path folder;
        player_tests::ProgramRun player;
        std::string error;
        const bool ran = player_tests::SharedProgramRun(
            player_tests::ProcessKey("road-first"),
            [](const std::filesystem::path& made) {
                std::ofstream(made / "feed.txt") << AfterSplash(RoadFeed());
                return RunRoadIn(made, "home");
            },
            folder, player, error);
        if (!ran)
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        s_First = new RoadRun(ReadRoad(player, folder, "home"));
        return s_First;
    }

    static bool s_Made;
    static std::string s_MadeErrors;
    static RoadRun* s_First;
};

bool RoadPlayerTest::s_Made = false;
std::string RoadPlayerTest::s_MadeErrors;
RoadRun* RoadPlayerTest::s_First = nullptr;

TEST_F(RoadPlayerTest, FromTheMenuIntoTheFrameEditorThroughItsFramesToTheExportAndTheMovie)
{
    ASSERT_NE(First(), nullptr);
    const RoadRun& road = *First();
    EXPECT_EQ(road.player.exitCode, 0) << road.player.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(road.player.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n"
                                << road.player.err;

    // The tap on the mode-5 button left the menu for the frame editor: its
    // scene loaded, the editor started in mode 5 (its pose count of the
    // mode is stored) and began its export.
    size_t sceneLoads = 0;
    for (size_t at = road.player.err.find("UnloadTime: "); at != std::string::npos; at = road.player.err.find("UnloadTime: ", at + 1))
        ++sceneLoads;
    EXPECT_EQ(sceneLoads, 3u) << "the splash's load, the menu's, then the frame editor's\n" << road.player.err;
    const std::string preferences = player_tests::ReadWholeFile((road.home / "Library/Preferences/velto-user-defaults.json").string());
    EXPECT_NE(preferences.find("\"PoseCount5\""), std::string::npos) << preferences;

    // The editor's overlay canvas is drawn: every button of the column shows
    // its dark face over the blue background beside its light caption.
    ExpectColumnDrawn(ReadPicture(road.editorShot), kScreen, 1.0f);

    // One export folder named by the mode's prefix and the time stamp,
    // holding frames 1 to 3 as PNG files of the screen's size.
    ASSERT_EQ(road.exportFolders.size(), 1u);
    EXPECT_EQ(road.exportFolders[0].filename().string().rfind(Frames::FrameEditorATexts::kModeNames[4], 0), 0u) << road.exportFolders[0];
    ASSERT_EQ(road.pngs.size(), 3u) << "the animation has three frames";
    std::vector<Picture> pictures;
    for (size_t i = 0; i < road.pngs.size(); ++i)
    {
        EXPECT_EQ(road.pngs[i].parent_path(), road.exportFolders[0]);
        EXPECT_EQ(road.pngs[i].filename().string().substr(0, 5), "000" + std::to_string(i + 1) + "_") << road.pngs[i];
        pictures.push_back(ReadPicture(road.pngs[i]));
        EXPECT_EQ(pictures.back().width, static_cast<uint32_t>(kScreen.x)) << road.pngs[i];
        EXPECT_EQ(pictures.back().height, static_cast<uint32_t>(kScreen.y)) << road.pngs[i];
    }

    // Frames 1 and 2 hold different poses, by the right forearm that frame 2
    // turned: more than 5 % of the forearm's part of the screen differs by
    // more than 8 levels (the whole figure's region too, by more than 1 %);
    // frame 1's left leg stands otherwise than in the untouched editor.
    const auto regionDifference = [](const Picture& a, const Picture& b, const Region& region)
    {
        size_t differing = 0;
        for (int y = region.top; y < region.bottom; ++y)
            for (int x = region.left; x < region.right; ++x)
            {
                const size_t at = (static_cast<size_t>(y) * a.width + static_cast<size_t>(x)) * 4;
                int most = 0;
                for (int c = 0; c < 3; ++c)
                    most = std::max(most, std::abs(int(a.rgba[at + c]) - int(b.rgba[at + c])));
                differing += most > 8 ? 1 : 0;
            }
        return differing;
    };
    const auto around = [](const Vector2f& point)
    {
        return Region{std::max(0, static_cast<int>(point.x) - 50), std::max(0, static_cast<int>(point.y) - 50),
                      std::min(static_cast<int>(kScreen.x), static_cast<int>(point.x) + 50),
                      std::min(static_cast<int>(kScreen.y), static_cast<int>(point.y) + 50)};
    };
    if (pictures[0].rgba.size() == pictures[1].rgba.size() && !pictures[0].rgba.empty())
    {
        const Region forearm = around(FigurePart("RightForearm"));
        const size_t forearmArea = static_cast<size_t>(forearm.right - forearm.left) * static_cast<size_t>(forearm.bottom - forearm.top);
        const size_t forearmDiffering = regionDifference(pictures[0], pictures[1], forearm);
        EXPECT_GT(forearmDiffering * 20, forearmArea)
            << forearmDiffering << " of " << forearmArea << " pixels about the right forearm differ";
        const Picture untouched = ReadPicture(road.editorShot);
        if (untouched.rgba.size() == pictures[0].rgba.size())
        {
            const Region leg = around(FigurePart("LeftUpperLeg"));
            const size_t legArea = static_cast<size_t>(leg.right - leg.left) * static_cast<size_t>(leg.bottom - leg.top);
            const size_t legDiffering = regionDifference(untouched, pictures[0], leg);
            EXPECT_GT(legDiffering * 20, legArea)
                << legDiffering << " of " << legArea << " pixels about the left leg differ from the untouched editor";
        }
        const Region region = FigureRegion();
        size_t differing = 0;
        for (int y = region.top; y < region.bottom; ++y)
            for (int x = region.left; x < region.right; ++x)
            {
                const size_t at = (static_cast<size_t>(y) * pictures[0].width + static_cast<size_t>(x)) * 4;
                int most = 0;
                for (int c = 0; c < 3; ++c)
                    most = std::max(most, std::abs(int(pictures[0].rgba[at + c]) - int(pictures[1].rgba[at + c])));
                if (most > 8)
                    ++differing;
            }
        const size_t area = static_cast<size_t>(region.right - region.left) * static_cast<size_t>(region.bottom - region.top);
        EXPECT_GT(differing * 100, area) << differing << " of " << area << " pixels of the figure's region differ";
    }

    // The recorder's movie: one H.264 stream of 900 x 600 whose frames cover
    // the lead-in, the frames and the tail at 30 a second.
    ASSERT_EQ(road.movies.size(), 1u) << road.player.err;
    const player_tests::ProgramRun probe = player_tests::RunProgram(
        "ffprobe",
        "-v error -count_frames -show_entries stream=codec_type,codec_name,width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
            road.movies[0].string() + "'",
        SuiteRoot().string());
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    EXPECT_EQ(probe.out.find("codec_type=video"), probe.out.rfind("codec_type=video")) << "one video stream:\n" << probe.out;
    EXPECT_NE(probe.out.find("codec_name=h264"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("width=900\n"), std::string::npos) << probe.out;
    EXPECT_NE(probe.out.find("height=600\n"), std::string::npos) << probe.out;
    const size_t counted = probe.out.find("nb_read_frames=");
    ASSERT_NE(counted, std::string::npos) << probe.out;
    const double frames = std::atof(probe.out.c_str() + counted + std::string("nb_read_frames=").size());
    const double expected = kMovieRate * (kMovieLeadIn + kMovieFrameTime * static_cast<double>(road.pngs.size()) + kMovieTail);
    EXPECT_NEAR(frames, expected, 3.0) << probe.out;

    // The movie shows the animation: over its frames the right forearm's
    // part of the screen takes at least two different pictures.
    const std::string movieFrames = SuitePath("movie-frames");
    std::filesystem::create_directories(movieFrames);
    const player_tests::ProgramRun decoded = player_tests::RunProgram(
        "ffmpeg", "-v error -i '" + road.movies[0].string() + "' '" + movieFrames + "/frame%03d.png'", SuiteRoot().string());
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    std::vector<std::filesystem::path> decodedFrames;
    for (const auto& entry : std::filesystem::directory_iterator(movieFrames))
        decodedFrames.push_back(entry.path());
    std::sort(decodedFrames.begin(), decodedFrames.end());
    ASSERT_FALSE(decodedFrames.empty());
    const Picture first = ReadPicture(decodedFrames.front());
    const Region forearm = around(FigurePart("RightForearm"));
    const size_t forearmArea = static_cast<size_t>(forearm.right - forearm.left) * static_cast<size_t>(forearm.bottom - forearm.top);
    size_t mostDiffering = 0;
    for (const std::filesystem::path& frame : decodedFrames)
    {
        const Picture picture = ReadPicture(frame);
        if (picture.rgba.size() == first.rgba.size() && !first.rgba.empty())
            mostDiffering = std::max(mostDiffering, regionDifference(first, picture, forearm));
    }
    EXPECT_GT(mostDiffering * 20, forearmArea) << "the movie's frames all show the same forearm: at most " << mostDiffering << " of "
                                               << forearmArea << " pixels differ";
}

// The pixels of the figure's region that differ between two screenshots by
// more than 8 levels; the region's size in `area`.
size_t FigureRegionDifference(const Picture& a, const Picture& b, size_t& area, int top = 0, int bottom = 1 << 20)
{
    Region region = FigureRegion();
    region.top = std::max(region.top, top);
    region.bottom = std::min(region.bottom, bottom);
    area = static_cast<size_t>(region.right - region.left) * static_cast<size_t>(region.bottom - region.top);
    size_t differing = 0;
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * a.width + static_cast<size_t>(x)) * 4;
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int(a.rgba[at + c]) - int(b.rgba[at + c])));
            if (most > 8)
                ++differing;
        }
    return differing;
}

// The menu's mode-5 button, where the menu's camera shows it.
Vector2f MenuModeFiveButton(const Vector2f& screen = kScreen)
{
    return MainMenuButtonCentre(screen, 5);
}

// One player run of the feed on the made folder, with a screenshot every 60
// frames into `name`-shots, on the screen of the option (none: the player's
// default screen).
player_tests::ProgramRun RunFeed(const std::string& name, const std::string& feed, const std::string& screenOption = kScreenOption)
{
    std::ofstream(SuitePath(name + ".txt")) << AfterSplash(feed);
    return player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                    "--data '" + SuiteData() + "' --headless --api gles3" +
                                        (screenOption.empty() ? std::string() : " --screen " + screenOption) + " --events '" +
                                        SuitePath(name + ".txt") + "' --home '" + SuitePath(name + "-home") +
                                        "' --screenshot-every 30 --out '" + SuitePath(name + "-shots") + "'",
                                    SuiteRoot().string());
}

// On the player's default screen, an upright phone's, the app turns to
// landscape (it allows the two landscape orientations only), and the whole
// editor shows: every button of its column lies on the screen, drawn, and
// the tour's demo buttons lie on the screen clear of the column, the
// projects button and the figure.
TEST_F(RoadPlayerTest, OnTheDefaultScreenTheAppTurnsToLandscapeAndTheWholeColumnShows)
{
    const ios::ScreenSpec device;
    ASSERT_LT(device.width, device.height) << "the default screen is an upright one";
    const Vector2f screen(static_cast<float>(device.height), static_cast<float>(device.width));
    const float scale = static_cast<float>(device.scale);
    const player_tests::ProgramRun run = RunFeed("default-screen", Tap(0.5f, MenuModeFiveButton(screen)) + "2.500 quit\n", "");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;
    const Picture shot = ReadPicture(ShotAfterSplash("default-screen-shots", 60));
    ExpectColumnDrawn(shot, screen, scale);

    // Rectangles as centre and half size, in screen points.
    struct Box
    {
        std::string name;
        Vector2f centre;
        Vector2f half;
    };
    const float canvas = AppCanvasScale(screen);
    std::vector<Box> others;
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        others.push_back({kFrameEditorButtons[i].name, FrameEditorButtonCentre(i, screen), kFrameEditorButtonSize * (0.5f * canvas)});
    others.push_back({Names::kProjectsButtonName, FrameEditorProjectsButtonCentre(screen), kFrameEditorButtonSize * (0.5f * canvas)});
    const Region figure = FigureRegion(screen);
    others.push_back(
        {"the figure",
         Vector2f(0.5f * static_cast<float>(figure.left + figure.right), 0.5f * static_cast<float>(figure.top + figure.bottom)),
         Vector2f(0.5f * static_cast<float>(figure.right - figure.left), 0.5f * static_cast<float>(figure.bottom - figure.top))});
    const Vector2f demo = kTourDemoButtonSize * (0.5f * canvas);
    for (size_t d = 0; d < kTourDemoCount; ++d)
    {
        const Vector2f at = TourDemoButtonCentre(screen, d);
        EXPECT_TRUE(at.x - demo.x >= 0.0f && at.y - demo.y >= 0.0f && at.x + demo.x <= screen.x && at.y + demo.y <= screen.y)
            << kTourDemos[d].name << " lies beyond the screen";
        for (const Box& other : others)
        {
            const bool apart =
                std::abs(at.x - other.centre.x) >= demo.x + other.half.x || std::abs(at.y - other.centre.y) >= demo.y + other.half.y;
            EXPECT_TRUE(apart) << kTourDemos[d].name << " covers " << other.name;
        }
    }
}

// The project file panel's list, opened by its button at the top left, offers
// the built-in projects stacked from its top, one row pitch apart; a tap on
// the second row opens the second project ("Step"),
// whose second frame steps the left leg forward: after "next frame" the
// figure's legs below the list's panel (which a list left open would hide
// them behind) stand otherwise than before the list was opened.
TEST_F(RoadPlayerTest, ABuiltInProjectOpensFromTheProjectListAndPosesTheFigure)
{
    // The middle of the second row, below the list panel's top edge (the
    // panel 320 canvas points high in the middle): nothing was there while
    // the rows lay over one another at the top.
    const float scale = AppCanvasScale(kScreen);
    const Vector2f row(kScreen.x * 0.5f, kScreen.y * 0.5f + scale * (-160.0f + Frames::ProjectFilePanel::kRowHeight * 1.5f));
    const std::string feed = Tap(0.5f, MenuModeFiveButton()) + Tap(2.5f, FrameEditorProjectsButtonCentre(kScreen)) + Tap(3.0f, row) +
                             Tap(4.0f, EditorButton("GoToNextFrame")) + "6.500 quit\n";
    const player_tests::ProgramRun run = RunFeed("projects", feed);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;
    const Picture before = ReadPicture(ShotAfterSplash("projects-shots", 60));
    const Picture after = ReadPicture(ShotAfterSplash("projects-shots", 180));
    ASSERT_EQ(before.width, static_cast<uint32_t>(kScreen.x));
    ASSERT_EQ(after.rgba.size(), before.rgba.size());
    size_t area = 0;
    // Between the list panel's lower edge and the frame strip.
    const int listBottom = static_cast<int>(kScreen.y * 0.5f + scale * 160.0f) + 2;
    const int stripTop = static_cast<int>(kScreen.y * (1.0f - 0.12f)) - 8;
    const size_t differing = FigureRegionDifference(before, after, area, listBottom, stripTop);
    EXPECT_GT(differing * 100, area) << differing << " of " << area
                                     << " pixels of the figure's legs differ after the project's second frame";
}

// The frame strip's knobs stand in their frames' slots, not at their start-up
// places (a twentieth and a fifth of the width), which the editor's first
// refresh leaves: with one frame both share the one slot, in the strip's
// middle; after three "next frame" taps (four frames) the start knob stands
// in slot 1 and the end knob in slot 4, the bar between them. A finger
// dragging the end knob to slot 2 carries it there and the bar shortens.
TEST_F(RoadPlayerTest, TheTimelineKnobsStandInTheirFramesSlotsAndFollowADrag)
{
    // The strip: the bottom 12 % of the screen, frames from the start knob's
    // slot edge (72 px) to 0.92 of the width, four of them 189 px each.
    const float stripY = kScreen.y * (1.0f - 0.06f);
    const float slot = (kScreen.x * 0.92f - 72.0f) / 4.0f;
    const Vector2f endKnob(72.0f + 3.5f * slot, stripY);
    const Vector2f target(72.0f + 1.5f * slot, stripY);
    std::string feed = Tap(0.5f, MenuModeFiveButton());
    for (float at : {2.5f, 3.0f, 3.5f})
        feed += Tap(at, EditorButton("GoToNextFrame"));
    feed += TouchLine(4.2f, "began", endKnob);
    for (int tick = 1; tick <= 20; ++tick)
        feed +=
            TouchLine(4.2f + static_cast<float>(tick) / 30.0f, "moved", endKnob + (target - endKnob) * (static_cast<float>(tick) / 20.0f));
    feed += TouchLine(4.2f + 21.0f / 30.0f, "ended", target) + "6.500 quit\n";
    const player_tests::ProgramRun run = RunFeed("knobs", feed);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;
    const Picture one = ReadPicture(ShotAfterSplash("knobs-shots", 60));
    const Picture four = ReadPicture(ShotAfterSplash("knobs-shots", 120));
    const Picture dragged = ReadPicture(ShotAfterSplash("knobs-shots", 180));
    ASSERT_EQ(one.width, static_cast<uint32_t>(kScreen.x));
    ASSERT_EQ(four.rgba.size(), one.rgba.size());
    ASSERT_EQ(dragged.rgba.size(), one.rgba.size());
    // The knobs are drawn unlit in a light grey and the bar in a mid blue,
    // over the ground's darker grey.
    const auto strip = [](const Picture& picture, float x)
    {
        const size_t at = (static_cast<size_t>(kScreen.y * (1.0f - 0.06f)) * picture.width + static_cast<size_t>(x)) * 4;
        const int r = picture.rgba[at], g = picture.rgba[at + 1], b = picture.rgba[at + 2];
        return std::min({r, g, b}) >= 200 || (b >= 140 && b - r >= 45);
    };
    struct Case
    {
        const char* where;
        float x;
        bool one, four, dragged;
    };
    const Case cases[] = {
        {"the middle, the one-frame slot's", 440.0f, true, true, false},
        {"a fifth of the width (the end knob's start-up place)", kScreen.x * 0.2f, false, true, true},
        {"slot 1, the start knob's", 72.0f + 0.5f * slot, false, true, true},
        {"slot 3", 72.0f + 2.5f * slot, false, true, false},
        {"slot 4, the end knob's", endKnob.x, false, true, false},
        {"beyond the strip's end", kScreen.x * 0.96f, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(strip(one, c.x), c.one) << "one frame";
        EXPECT_EQ(strip(four, c.x), c.four) << "four frames";
        EXPECT_EQ(strip(dragged, c.x), c.dragged) << "the end knob dragged to slot 2";
    }
}

// A finger moved over the view beside the figure (over no part) orbits the
// view camera about the figure: the screenshot after the move shows the
// figure elsewhere than the one before it, and nothing is logged amiss.
TEST_F(RoadPlayerTest, AFingerMovedBesideTheFigureOrbitsTheView)
{
    // Left of the figure, halfway up: 60 points to the right over 20 ticks.
    const Vector2f beside(150.0f, 250.0f);
    std::string feed = Tap(0.5f, MainMenuButtonCentre(kScreen, 5)) + TouchLine(3.0f, "began", beside);
    for (int tick = 1; tick <= 20; ++tick)
        feed += TouchLine(3.0f + static_cast<float>(tick) / 30.0f, "moved", Vector2f(beside.x + 3.0f * static_cast<float>(tick), beside.y));
    feed += TouchLine(3.0f + 21.0f / 30.0f, "ended", Vector2f(beside.x + 60.0f, beside.y)) + "4.500 quit\n";
    std::ofstream(SuitePath("orbit.txt")) << AfterSplash(feed);
    const player_tests::ProgramRun run = player_tests::RunProgram(
        VELTO_PLAYER_PROGRAM,
        "--data '" + SuiteData() + "' --headless --api gles3 --screen " + kScreenOption + " --events '" + SuitePath("orbit.txt") +
            "' --home '" + SuitePath("orbit-home") + "' --screenshot-every 30 --out '" + SuitePath("orbit-shots") + "'",
        SuiteRoot().string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;
    // Frame 60 (2 s in) before the finger, frame 120 (4 s) after it.
    const Picture before = ReadPicture(ShotAfterSplash("orbit-shots", 60));
    const Picture after = ReadPicture(ShotAfterSplash("orbit-shots", 120));
    ASSERT_EQ(before.width, static_cast<uint32_t>(kScreen.x));
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.rgba.size(), before.rgba.size());
    const Region region = FigureRegion();
    size_t differing = 0;
    for (int y = region.top; y < region.bottom; ++y)
        for (int x = region.left; x < region.right; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * before.width + static_cast<size_t>(x)) * 4;
            int most = 0;
            for (int c = 0; c < 3; ++c)
                most = std::max(most, std::abs(int(before.rgba[at + c]) - int(after.rgba[at + c])));
            if (most > 8)
                ++differing;
        }
    const size_t area = static_cast<size_t>(region.right - region.left) * static_cast<size_t>(region.bottom - region.top);
    EXPECT_GT(differing * 20, area) << differing << " of " << area << " pixels of the figure's region differ after the orbit";
}

// While a guided tour runs, the tour's scripted rig places the view camera
// and the user's camera rig on the same camera stands still (the tour's
// pending mode switch holds it): a finger moved beside the figure during the
// tour, and left there, changes no frame of the tour, while the tour's rig
// has turned the view from the editor's start.
TEST_F(RoadPlayerTest, DuringATourAFingerBesideTheFigureLeavesTheViewToTheTour)
{
    const std::string taps = Tap(0.5f, MenuModeFiveButton()) + Tap(3.0f, TourDemoButtonCentre(kScreen));
    const Vector2f beside(150.0f, 250.0f);
    std::string finger = TouchLine(3.8f, "began", beside);
    for (int tick = 1; tick <= 20; ++tick)
        finger +=
            TouchLine(3.8f + static_cast<float>(tick) / 30.0f, "moved", Vector2f(beside.x + 3.0f * static_cast<float>(tick), beside.y));
    finger += TouchLine(3.8f + 21.0f / 30.0f, "ended", Vector2f(beside.x + 60.0f, beside.y));
    const player_tests::ProgramRun still = RunFeed("tour-still", taps + "6.100 quit\n");
    const player_tests::ProgramRun touched = RunFeed("tour-touched", taps + finger + "6.100 quit\n");
    for (const player_tests::ProgramRun* run : {&still, &touched})
    {
        ASSERT_EQ(run->exitCode, 0) << run->err;
        const std::vector<std::string> faults = PlayerLogFaultLines(run->err);
        EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n"
                                    << run->err;
    }
    // Frames 60 (2 s: the editor), 120 (4 s: the finger moving over the
    // tour's scene) and 180 (6 s: after it, the tour's first chapter done).
    const Picture editor = ReadPicture(ShotAfterSplash("tour-still-shots", 60));
    const Picture toured = ReadPicture(ShotAfterSplash("tour-still-shots", 180));
    ASSERT_EQ(editor.width, static_cast<uint32_t>(kScreen.x));
    ASSERT_EQ(toured.rgba.size(), editor.rgba.size());
    size_t area = 0;
    EXPECT_GT(FigureRegionDifference(editor, toured, area, 0, static_cast<int>(kScreen.y)) * 20, area) << "the tour's rig turned the view";
    for (const char* frame : {"frame_000210.png", "frame_000270.png"})
    {
        const std::string touchedShot = player_tests::ReadWholeFile(SuitePath(std::string("tour-touched-shots/") + frame));
        EXPECT_FALSE(touchedShot.empty()) << frame;
        EXPECT_TRUE(touchedShot == player_tests::ReadWholeFile(SuitePath(std::string("tour-still-shots/") + frame)))
            << frame << " of the tour differs where a finger moved beside the figure";
    }
}

// The same feed on the virtual clock gives the same images: a difference
// names the first frame and pixel that differ.
TEST_F(RoadPlayerTest, ASecondRunGivesTheSameImagesByteForByte)
{
    ASSERT_NE(First(), nullptr);
    const RoadRun second = RunRoad("home-again");
    ASSERT_EQ(second.player.exitCode, 0) << second.player.err;
    ASSERT_EQ(second.pngs.size(), s_First->pngs.size());
    for (size_t i = 0; i < second.pngs.size(); ++i)
    {
        EXPECT_EQ(second.pngs[i].filename(), s_First->pngs[i].filename());
        if (player_tests::ReadWholeFile(second.pngs[i].string()) == player_tests::ReadWholeFile(s_First->pngs[i].string()))
            continue;
        const Picture a = ReadPicture(s_First->pngs[i]);
        const Picture b = ReadPicture(second.pngs[i]);
        std::string where = "the files differ but not in their pixels";
        if (a.width != b.width || a.height != b.height)
            where = "the sizes differ";
        else
            for (size_t at = 0; at < a.rgba.size(); ++at)
                if (a.rgba[at] != b.rgba[at])
                {
                    const size_t pixel = at / 4;
                    where = "pixel (" + std::to_string(pixel % a.width) + ", " + std::to_string(pixel / a.width) + ") from the top left";
                    break;
                }
        ADD_FAILURE() << "frame " << i + 1 << " differs between the runs: " << where;
        break;
    }
}
} // namespace
