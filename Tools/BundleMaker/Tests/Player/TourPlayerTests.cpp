#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

#include "Runtime/Mono/MonoManager.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerLogFaults.h"
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

// The first editor's guided tour through the player: the default Data folder
// with the tour probe on the tour's canvas (PlayerProbes.h), then
// velto-probe-player with the OpenGL ES device on a 900 x 600 screen: the
// menu's mode-5 button, then the editor's demo button, whose autosave reloads
// the editor's scene with the tour pending; the editor begins sequence 5,
// whose first chapter fades the cover in, sets the camera rig's preset and
// orbits it, fades the cover out, shows the first caption and glides the
// pointer to the first part. The probe logs the pointer, the captions and
// the cover as they change; frames are captured before the demo, under the
// cover as the tour's scene has loaded and after the orbit. The first run
// ends after that chapter; another runs the whole tour. The virtual clock
// makes a second run give the same log lines and pictures byte for byte.
namespace
{
// The device's screen, upright 600 x 900 points at scale 1; the app turns
// to landscape on it and shows 900 x 600.
const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "600x900@1";
// The menu's mode-5 button where the menu shows it (the road's tap).
const Vector2f kModeButton = MainMenuButtonCentre(kScreen, 5);
constexpr float kDemoTap = 3.0f;
// Captures: the editor before the demo, the tour's scene under its cover,
// and after the rig's preset and orbit with the first caption up.
constexpr float kCaptureTimes[] = {2.9f, 3.6f, 4.9f};
// After the first chapter.
constexpr float kQuit = 5.0f;

std::string Seconds(float at)
{
    std::ostringstream text;
    text.precision(3);
    text << std::fixed << at;
    return text.str();
}

std::string Tap(float at, const Vector2f& point)
{
    const std::string where = " id=1 x=" + std::to_string(static_cast<int>(std::lround(point.x))) +
                              " y=" + std::to_string(static_cast<int>(std::lround(point.y))) + "\n";
    return Seconds(at) + " touch began" + where + Seconds(at + 0.1f) + " touch ended" + where;
}

std::string TourFeed()
{
    std::string feed = Tap(0.5f, kModeButton);
    for (float at : kCaptureTimes)
        if (at < kDemoTap)
            feed += Seconds(at) + " capture frame\n";
    feed += Tap(kDemoTap, TourDemoButtonCentre(kScreen));
    for (float at : kCaptureTimes)
        if (at > kDemoTap)
            feed += Seconds(at) + " capture frame\n";
    return feed + Seconds(kQuit) + " quit\n";
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::vector<uint8_t> ReadRgba(const std::filesystem::path& path, uint32_t* width, uint32_t* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return {};
    }
    *width = image.width;
    *height = image.height;
    return rgba;
}

// The pixels within 12 levels of the pointer's colour in every channel.
size_t PointerPixels(const std::vector<uint8_t>& rgba)
{
    const int pointer[3] = {static_cast<int>(std::lround(255.0f * kTourPointerColour.r)),
                            static_cast<int>(std::lround(255.0f * kTourPointerColour.g)),
                            static_cast<int>(std::lround(255.0f * kTourPointerColour.b))};
    size_t count = 0;
    for (size_t at = 0; at + 3 < rgba.size(); at += 4)
        if (std::abs(int(rgba[at]) - pointer[0]) <= 12 && std::abs(int(rgba[at + 1]) - pointer[1]) <= 12 &&
            std::abs(int(rgba[at + 2]) - pointer[2]) <= 12)
            ++count;
    return count;
}

// The share of pixels below 8 levels in every channel.
double BlackShare(const std::vector<uint8_t>& rgba)
{
    size_t black = 0;
    for (size_t at = 0; at + 3 < rgba.size(); at += 4)
        if (rgba[at] < 8 && rgba[at + 1] < 8 && rgba[at + 2] < 8)
            ++black;
    return rgba.empty() ? 0.0 : static_cast<double>(black) / static_cast<double>(rgba.size() / 4);
}

// The share of pixels that differ by more than 8 levels in a channel.
double DifferingShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return -1.0;
    size_t differing = 0;
    for (size_t at = 0; at + 3 < a.size(); at += 4)
    {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(a[at + c]) - int(b[at + c])));
        if (most > 8)
            ++differing;
    }
    return static_cast<double>(differing) / static_cast<double>(a.size() / 4);
}

std::filesystem::path& SuiteRoot()
{
    static std::filesystem::path root;
    return root;
}

std::string SuitePath(const std::string& name)
{
    return (SuiteRoot() / name).string();
}

struct TourRun
{
    player_tests::ProgramRun player;
    std::vector<std::filesystem::path> captures;
};

// The tour's Data folder, made once for the run's tests and read only
// (SharedTestFolders.h).
std::string& SuiteData()
{
    static std::string data;
    return data;
}

// The player's run of the feed that `root` holds, its home and captures
// there under `name`.
player_tests::ProgramRun RunTourIn(const std::filesystem::path& root, const std::string& name)
{
    return player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                    "--data '" + SuiteData() + "' --headless --api gles3 --screen " + kScreenOption + " --events '" +
                                        (root / "feed.txt").string() + "' --home '" + (root / name).string() + "' --out '" +
                                        (root / (name + "-frames")).string() + "'",
                                    root.string());
}

// What the run left in `root` under `name`.
TourRun ReadTour(const player_tests::ProgramRun& player, const std::filesystem::path& root, const std::string& name)
{
    TourRun run;
    run.player = player;
    const std::filesystem::path out = root / (name + "-frames");
    if (std::filesystem::is_directory(out))
        for (const auto& entry : std::filesystem::directory_iterator(out))
            if (entry.path().extension() == ".png")
                run.captures.push_back(entry.path());
    std::sort(run.captures.begin(), run.captures.end());
    return run;
}

TourRun RunTour(const std::string& name)
{
    return ReadTour(RunTourIn(SuiteRoot(), name), SuiteRoot(), name);
}

// The probe's lines of a log, in order.
std::vector<std::string> ProbeLines(const std::string& log)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t at = line.find("TourProbe: ");
        if (at == std::string::npos)
            continue;
        // The message ends before " (Filename" on a line of its own, or
        // before the blank that precedes the script's stack lines.
        std::string text = line.substr(at);
        const size_t tail = text.find(" (Filename");
        if (tail != std::string::npos)
            text.erase(tail);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        found.push_back(text);
    }
    return found;
}

// The values after the frame number of the lines that begin with `prefix`.
std::vector<std::string> ValuesOf(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> values;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
        {
            const size_t value = line.find(' ', prefix.size() + std::string("frame ").size());
            values.push_back(value == std::string::npos ? "" : line.substr(value + 1));
        }
    return values;
}

// The run ended normally and logged no fault line.
void ExpectCleanRun(const player_tests::ProgramRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;
}

// Every caption of `order` showed, each after the ones before it.
void ExpectCaptionsInOrder(const std::vector<std::string>& lines, const std::vector<int>& order, const std::string& log)
{
    const std::vector<std::string> captions = ValuesOf(lines, PlayerProbes::kTourCaptionsLine);
    auto at = captions.begin();
    for (const int caption : order)
    {
        const std::string shown = " " + std::to_string(caption) + " ";
        at = std::find_if(at, captions.end(), [&](const std::string& value) { return (" " + value + " ").find(shown) != std::string::npos; });
        ASSERT_NE(at, captions.end()) << "caption " << caption << " never showed after the earlier ones:\n" << log;
    }
}

// The probe's figure lines ("start ..." and "end ..."), in order.
std::vector<std::string> FigureLines(const std::vector<std::string>& lines)
{
    std::vector<std::string> figure;
    for (const std::string& line : lines)
        if (line.rfind(PlayerProbes::kTourFigureLine, 0) == 0)
            figure.push_back(line.substr(std::string(PlayerProbes::kTourFigureLine).size()));
    return figure;
}

// The tour scene's figure lines (the editor's start and end come first):
// its start, then its end with the figure moved.
void ExpectTourSceneFigureMoved(const std::vector<std::string>& figure, const std::string& log)
{
    ASSERT_GE(figure.size(), 4u) << log;
    EXPECT_EQ(figure[2].rfind("start ", 0), 0u);
    EXPECT_EQ(figure[3].rfind("end ", 0), 0u);
    EXPECT_NE(figure[3].substr(4), "none") << "no figure at the tour's end";
    EXPECT_NE(figure[2].substr(6), figure[3].substr(4)) << "the tour moved no part";
}

class TourPlayerTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = PlayerProbes::GetProbePlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
        if (s_Made)
            return;
        SuiteRoot() = std::filesystem::temp_directory_path() / ("velto-tour-" + std::to_string(::getpid()));
        std::filesystem::remove_all(SuiteRoot());
        std::filesystem::create_directories(SuiteRoot());
        std::filesystem::path folder;
        std::string error;
        ASSERT_TRUE(player_tests::SharedTestFolder(
            player_tests::ProcessKey("tour-data"),
            [](const std::filesystem::path& made, std::string& failure) {
                DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
                // The frame editor's scene and the second editor's tour scenes.
                for (size_t scene : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5}})
                {
                    if (scene >= description.scenes.size())
                    {
                        failure = "the description has no scene " + std::to_string(scene);
                        return false;
                    }
                    bool probed = false;
                    for (GameObjectDescription& root : description.scenes[scene].roots)
                        if (root.name == kTourCanvasName)
                        {
                            ComponentDescription probe;
                            probe.script = "PlayerProbes.TourProbe";
                            root.components.push_back(probe);
                            probed = true;
                        }
                    if (!probed)
                    {
                        failure = "scene " + std::to_string(scene) + " has no tour canvas";
                        return false;
                    }
                }
                return MakeDataFolder(description, "test", (made / "Data").string(), ArchiveMode::kNone, false, failure) ==
                       MakeFolderResult::kMade;
            },
            folder, error))
            << error;
        SuiteData() = (folder / "Data").string();
        std::ofstream(SuitePath("feed.txt")) << TourFeed();
        s_Made = true;
    }
    // The tour's first run, which two tests read: run once for the run's
    // shards, when a test first asks for it, and read only.
    static const TourRun* First()
    {
        if (s_First != nullptr)
            return s_First;
        std::filesystem::path folder;
        player_tests::ProgramRun player;
        std::string error;
        const bool ran = player_tests::SharedProgramRun(
            player_tests::ProcessKey("tour-first"),
            [](const std::filesystem::path& made) {
                std::ofstream(made / "feed.txt") << TourFeed();
                return RunTourIn(made, "home");
            },
            folder, player, error);
        if (!ran)
        {
            ADD_FAILURE() << error;
            return nullptr;
        }
        s_First = new TourRun(ReadTour(player, folder, "home"));
        return s_First;
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
    static void TearDownTestSuite()
    {
        delete s_First;
        s_First = nullptr;
        std::filesystem::remove_all(SuiteRoot());
    }

    static bool s_Made;
    static TourRun* s_First;
};

bool TourPlayerTest::s_Made = false;
TourRun* TourPlayerTest::s_First = nullptr;

TEST_F(TourPlayerTest, TheDemoButtonReloadsTheEditorWhoseTourFadesGlidesOrbitsAndCaptions)
{
    ASSERT_NE(First(), nullptr);
    const TourRun& tour = *First();
    ExpectCleanRun(tour.player);

    // The menu's load, the editor's, then the editor's again after the
    // demo's autosave.
    EXPECT_EQ(Count(tour.player.err, "UnloadTime: "), 3u) << tour.player.err;
    EXPECT_EQ(Count(tour.player.err, "FrameEditorA: project saved"), 1u) << tour.player.err;

    // The probe's record against sequence 5's first rows (a 3:2 screen has
    // the aspect index 1), as each frame's scripts left it before the
    // coroutines ran (a place and a glide's first step, or a snap and the
    // next place, fall in one frame): the cover fades in to exactly 1; the
    // pointer, placed at (51.2, 138.24), glides by 0.6 of the way to
    // (-92.16, 138.24) and beyond (the rig's orbit) and is placed at
    // (92.16, -38.4); the cover fades out to exactly 0 and goes, the first
    // caption shows and the pointer glides in ten frames to the first part's
    // point (-184.32, 30.72).
    const std::vector<std::string> lines = ProbeLines(tour.player.err);
    const std::vector<std::string> cover = ValuesOf(lines, PlayerProbes::kTourCoverLine);
    const auto coverFull = std::find(cover.begin(), cover.end(), "on 1.00");
    ASSERT_NE(coverFull, cover.end()) << tour.player.err;
    const auto coverClear = std::find(coverFull, cover.end(), "on 0.00");
    ASSERT_NE(coverClear, cover.end()) << tour.player.err;
    EXPECT_EQ(std::find(coverClear, cover.end(), "off") + 1, cover.end()) << "the cover ends inactive";

    const std::vector<std::string> pointer = ValuesOf(lines, PlayerProbes::kTourPointerLine);
    ASSERT_FALSE(pointer.empty());
    EXPECT_EQ(pointer.front(), "(0.00, 0.00) hidden") << "the editor's first start hides the pointer";
    auto at = pointer.begin();
    for (const char* expected : {"(0.00, 0.00) shown", "(-34.82, 138.24) shown", "(-120.83, 138.24) shown", "(92.16, -38.40) shown"})
    {
        at = std::find(at, pointer.end(), expected);
        ASSERT_NE(at, pointer.end()) << "no pointer line " << expected << " in order:\n" << tour.player.err;
    }
    EXPECT_EQ(pointer.end() - at, 11) << "the place, then ten glide frames (the snap changes nothing shown)";
    EXPECT_EQ(pointer.back(), "(-184.32, 30.72) shown");

    const std::vector<std::string> captions = ValuesOf(lines, PlayerProbes::kTourCaptionsLine);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.front(), "none");
    EXPECT_EQ(captions.back(), "0") << "the first caption shows";

    ASSERT_EQ(tour.captures.size(), std::size(kCaptureTimes)) << tour.player.err;
    std::vector<std::vector<uint8_t>> frames;
    for (const std::filesystem::path& capture : tour.captures)
    {
        uint32_t width = 0;
        uint32_t height = 0;
        frames.push_back(ReadRgba(capture, &width, &height));
        EXPECT_EQ(width, static_cast<uint32_t>(kScreen.x)) << capture;
        EXPECT_EQ(height, static_cast<uint32_t>(kScreen.y)) << capture;
    }
    // Before the demo no pointer shows; as the tour's scene has loaded the
    // cover hides the scene and the pointer shows over it; after the rig's
    // preset and orbit the view has turned (most of it changed) and the
    // pointer (48 x 48 points, about 40 x 40 pixels here) shows.
    EXPECT_EQ(PointerPixels(frames[0]), 0u);
    EXPECT_GT(BlackShare(frames[1]), 0.9) << "the cover over the tour's scene";
    EXPECT_GT(PointerPixels(frames[1]), 1000u);
    EXPECT_GT(DifferingShare(frames[0], frames[2]), 0.05) << "the rig turned the view camera";
    EXPECT_GT(PointerPixels(frames[2]), 1000u);
}

TEST_F(TourPlayerTest, ASecondRunGivesTheSameProbeLinesAndCapturesByteForByte)
{
    ASSERT_NE(First(), nullptr);
    const TourRun second = RunTour("home-again");
    ASSERT_EQ(second.player.exitCode, 0) << second.player.err;
    EXPECT_EQ(ProbeLines(second.player.err), ProbeLines(s_First->player.err));
    ASSERT_EQ(second.captures.size(), s_First->captures.size());
    for (size_t i = 0; i < second.captures.size(); ++i)
        EXPECT_EQ(player_tests::ReadWholeFile(second.captures[i].string()), player_tests::ReadWholeFile(s_First->captures[i].string()))
            << "capture " << i << " at " << kCaptureTimes[i] << " s differs between the runs";
}
// A whole tour with the null renderer: the menu's mode-5 button, then the
// editor's demo button `demo`, until `quit`.
player_tests::ProgramRun RunWholeTour(size_t demo, const std::string& name, float quit)
{
    std::ofstream(SuitePath(name + "-feed.txt"))
        << Tap(0.5f, kModeButton) + Tap(kDemoTap, TourDemoButtonCentre(kScreen, demo)) + Seconds(quit) + " quit\n";
    return player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                    "--data '" + SuiteData() + "' --headless --api none --screen " + kScreenOption + " --events '" +
                                        SuitePath(name + "-feed.txt") + "' --home '" + SuitePath(name) + "'",
                                    SuiteRoot().string());
}

// The whole of sequence 5 with the null renderer: from the menu through
// the demo to the hand-over, which loads the frame editor's scene again.
// Every caption shows in order, the figure of the tour's scene moved, and
// no fault line.
TEST_F(TourPlayerTest, TheFirstEditorsWholeTourEndsInTheHandOver)
{
    const player_tests::ProgramRun run = RunWholeTour(0, "whole", 45.0f);
    ExpectCleanRun(run);
    // The menu, the editor, the tour's scene, the editor after the
    // hand-over.
    EXPECT_EQ(Count(run.err, "UnloadTime: "), 4u) << run.err;
    const std::vector<std::string> lines = ProbeLines(run.err);
    ExpectCaptionsInOrder(lines, {0, 1, 2, 3, 4, 5}, run.err);
    ExpectTourSceneFigureMoved(FigureLines(lines), run.err);
}

// A demo button of the default folder for a second-editor tour: the first
// editor's autosave loads the tour's scene (its figure drawn from the frame
// editor's shared assets), whose second editor begins the mode's sequence;
// the whole script runs and its hand-over loads the frame editor's scene
// again (the mode the tour was asked from). Every caption shows in the
// script's order,
// the tour scene's figure has the editor's meshes and moved, no fault line.
void ExpectWholeSecondEditorTour(size_t demo, const std::vector<int>& captionOrder, const std::string& name, float quit)
{
    const player_tests::ProgramRun run = RunWholeTour(demo, name, quit);
    ExpectCleanRun(run);
    // The menu, the editor, the tour's scene, the editor after the
    // hand-over.
    EXPECT_EQ(Count(run.err, "UnloadTime: "), 4u) << run.err;
    EXPECT_EQ(Count(run.err, "FrameEditorA: project saved"), 1u) << run.err;
    const std::vector<std::string> lines = ProbeLines(run.err);
    ExpectCaptionsInOrder(lines, captionOrder, run.err);
    const std::vector<std::string> figure = FigureLines(lines);
    ExpectTourSceneFigureMoved(figure, run.err);
    if (figure.size() < 4)
        return;
    const auto meshes = [](const std::string& line) { return line.substr(line.find(" meshes ")); };
    EXPECT_NE(meshes(figure[0]), " meshes 0");
    EXPECT_EQ(meshes(figure[2]), meshes(figure[0])) << "the tour scene's figure lacks meshes";
}

TEST_F(TourPlayerTest, TheSecondDemoButtonRunsSequenceTwoInItsSceneToTheHandOver)
{
    ExpectWholeSecondEditorTour(1, {0, 1, 2, 3, 4, 5, 6}, "second", 45.0f);
}

TEST_F(TourPlayerTest, TheThirdDemoButtonRunsSequenceOneInItsSceneToTheHandOver)
{
    // Sequence 1 shows captions 10 to 12 before 8 and 9.
    ExpectWholeSecondEditorTour(2, {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 8, 9}, "mode-one", 120.0f);
}

TEST_F(TourPlayerTest, TheFourthDemoButtonRunsSequenceThreeInItsSceneToTheHandOver)
{
    ExpectWholeSecondEditorTour(3, {0, 1, 2, 3, 4}, "mode-three", 45.0f);
}

TEST_F(TourPlayerTest, TheFifthDemoButtonRunsSequenceFourInItsSceneToTheHandOver)
{
    ExpectWholeSecondEditorTour(4, {0, 1, 2, 3, 4, 5}, "mode-four", 60.0f);
}
} // namespace

namespace
{
// The second editor's tour of app mode 2: its scene "PoseModeTwo" alone
// (AppTourScene.h), its mode-switch record set as the first editor's
// autosave leaves it (a tour pending, back to mode 2), the app mode 2 in the
// preferences and the tour probe on the tour's canvas; the null renderer.
// The editor's start-up begins sequence 2, which runs its whole script from
// the cover fade to the hand-over: the scene is loaded again for mode 2.
constexpr float kSecondTourEnd = 40.0f;

std::filesystem::path& SecondRoot()
{
    static std::filesystem::path root;
    return root;
}

std::string SecondPath(const std::string& name)
{
    return (SecondRoot() / name).string();
}

player_tests::ProgramRun RunSecondTour(const std::string& home)
{
    std::filesystem::create_directories(SecondPath(home + "/Library/Preferences"));
    std::ofstream(SecondPath(home + "/Library/Preferences/velto-user-defaults.json"))
        << R"({"format":"velto-user-defaults","version":1,"entries":{"AppMode":{"i":2}}})";
    return player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                    "--data '" + SecondPath("Data") + "' --headless --api none --screen " + kScreenOption + " --seconds " +
                                        Seconds(kSecondTourEnd) + " --home '" + SecondPath(home) + "'",
                                    SecondRoot().string());
}

class SecondTourPlayerTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = PlayerProbes::GetProbePlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
        if (s_First != nullptr)
            return;
        SecondRoot() = std::filesystem::temp_directory_path() / ("velto-tour-two-" + std::to_string(::getpid()));
        std::filesystem::remove_all(SecondRoot());
        std::filesystem::create_directories(SecondRoot());
        DataFolderDescription description = MakeSecondEditorTourDataFolderDescription();
        bool probed = false;
        bool recorded = false;
        for (GameObjectDescription& root : description.scenes[0].roots)
        {
            if (root.name == kTourCanvasName)
            {
                ComponentDescription probe;
                probe.script = "PlayerProbes.TourProbe";
                root.components.push_back(probe);
                probed = true;
            }
            for (ComponentDescription& component : root.components)
                if (component.script == "Frames.ModeSwitchRecord")
                {
                    component.fields = R"({"pending": true, "targetMode": 2})";
                    recorded = true;
                }
        }
        ASSERT_TRUE(probed && recorded) << "the scene has no tour canvas or no mode-switch record";
        std::string error;
        ASSERT_EQ(MakeDataFolder(description, "test", SecondPath("Data"), ArchiveMode::kNone, false, error), MakeFolderResult::kMade)
            << error;
        s_First = new player_tests::ProgramRun(RunSecondTour("home"));
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
    static void TearDownTestSuite()
    {
        delete s_First;
        s_First = nullptr;
        std::filesystem::remove_all(SecondRoot());
    }

    static player_tests::ProgramRun* s_First;
};

player_tests::ProgramRun* SecondTourPlayerTest::s_First = nullptr;

TEST_F(SecondTourPlayerTest, SequenceTwoRunsFromTheCoverToTheHandOverAndMovesTheFigure)
{
    ASSERT_NE(s_First, nullptr);
    const player_tests::ProgramRun& run = *s_First;
    ExpectCleanRun(run);

    // The hand-over loaded the mode's scene again.
    EXPECT_EQ(Count(run.err, "UnloadTime: "), 2u) << run.err;
    const std::vector<std::string> lines = ProbeLines(run.err);
    // Every caption of the script showed, in order.
    ExpectCaptionsInOrder(lines, {0, 1, 2, 3, 4, 5, 6}, run.err);
    // The pointer glided: many places, every one shown (the member never
    // hides it).
    const std::vector<std::string> pointer = ValuesOf(lines, PlayerProbes::kTourPointerLine);
    EXPECT_GT(pointer.size(), 100u);
    // The tour's scene ended with the figure moved from its start.
    const std::vector<std::string> figure = FigureLines(lines);
    ASSERT_GE(figure.size(), 2u) << run.err;
    EXPECT_EQ(figure[0].rfind("start ", 0), 0u);
    EXPECT_EQ(figure[1].rfind("end ", 0), 0u);
    EXPECT_NE(figure[1].substr(4), "none") << "no figure at the tour's end";
    EXPECT_NE(figure[0].substr(6), figure[1].substr(4)) << "the parts did not move";
}
} // namespace
