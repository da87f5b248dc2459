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

#include "Runtime/Math/MathConstants.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppTourScene.h"

// The first editor's guided tour through the built programs: the default
// Data folder made by the BundleMaker program, then velto-player with the
// OpenGL ES device on a 900 x 600 screen: the menu's mode-5 button, then the
// editor's demo button, whose autosave reloads the editor's scene with the
// tour pending; the editor begins sequence 5, whose first chapter sets the
// camera rig's preset and orbits it behind the cover. Frames are captured
// before the demo, as the tour's scene has loaded and after the orbit; the
// run ends before the chapter's first part drag. The virtual clock makes a
// second run give the same pictures byte for byte.
namespace
{
const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "900x600@1";
// The menu's mode-5 button where its camera shows it (the road's tap).
const Vector2f kModeButton(450.0f, 340.0f);
constexpr float kDemoTap = 3.0f;
// Captures: the editor before the demo, the tour's scene just loaded (the
// cover fading in, the rig not moved yet), and after the rig's preset and
// orbit with the first caption up.
constexpr float kCaptureTimes[] = {2.9f, 3.6f, 4.9f};
// Before the first position drag of the script.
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

// The log's lines with an error, an exception or a missing name, beyond the
// device's extension list and the scripting binder's start-up lines.
std::vector<std::string> FaultLines(const std::string& log)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.find(" GL_") != std::string::npos || line.find("Unable to find method") != std::string::npos ||
            line.find("Unable to find corlib type") != std::string::npos || line.find("Unable to find type") != std::string::npos)
            continue;
        for (const char* mark : {"xception", "has no ", "rror"})
            if (line.find(mark) != std::string::npos)
            {
                found.push_back(line);
                break;
            }
    }
    return found;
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

TourRun RunTour(const std::string& name)
{
    TourRun run;
    const std::string out = SuitePath(name + "-frames");
    run.player =
        player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                 "--data '" + SuitePath("Data") + "' --headless --api gles3 --screen " + kScreenOption + " --events '" +
                                     SuitePath("feed.txt") + "' --home '" + SuitePath(name) + "' --out '" + out + "'",
                                 SuiteRoot().string());
    if (std::filesystem::is_directory(out))
        for (const auto& entry : std::filesystem::directory_iterator(out))
            if (entry.path().extension() == ".png")
                run.captures.push_back(entry.path());
    std::sort(run.captures.begin(), run.captures.end());
    return run;
}

class TourPlayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SuiteRoot() = std::filesystem::temp_directory_path() / ("velto-tour-" + std::to_string(::getpid()));
        std::filesystem::remove_all(SuiteRoot());
        std::filesystem::create_directories(SuiteRoot());
        const player_tests::ProgramRun made =
            player_tests::RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + SuitePath("Data") + "'", SuiteRoot().string());
        s_MadeExitCode = made.exitCode;
        s_MadeErrors = made.err;
        std::ofstream(SuitePath("feed.txt")) << TourFeed();
        if (made.exitCode == 0)
            s_First = new TourRun(RunTour("home"));
    }
    static void TearDownTestSuite()
    {
        delete s_First;
        s_First = nullptr;
        std::filesystem::remove_all(SuiteRoot());
    }
    void SetUp() override
    {
        ASSERT_EQ(s_MadeExitCode, 0) << s_MadeErrors;
        ASSERT_NE(s_First, nullptr);
    }

    static int s_MadeExitCode;
    static std::string s_MadeErrors;
    static TourRun* s_First;
};

int TourPlayerTest::s_MadeExitCode = -1;
std::string TourPlayerTest::s_MadeErrors;
TourRun* TourPlayerTest::s_First = nullptr;

TEST_F(TourPlayerTest, TheDemoButtonSavesReloadsTheEditorAndTheTourTurnsTheCamera)
{
    const TourRun& tour = *s_First;
    EXPECT_EQ(tour.player.exitCode, 0) << tour.player.err;
    const std::vector<std::string> faults = FaultLines(tour.player.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n"
                                << tour.player.err;

    // The menu's load, the editor's, then the editor's again after the
    // demo's autosave.
    EXPECT_EQ(Count(tour.player.err, "UnloadTime: "), 3u) << tour.player.err;
    EXPECT_EQ(Count(tour.player.err, "FrameEditorA: project saved"), 1u) << tour.player.err;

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
    // The tour's scene shows the editor's view as it was before the demo
    // (the rig waits behind the cover) ...
    const double reloaded = DifferingShare(frames[0], frames[1]);
    EXPECT_GE(reloaded, 0.0);
    EXPECT_LT(reloaded, 0.01) << "the tour's scene before the rig moved";
    // ... then the rig's preset and orbit show the figure from its side:
    // most of the figure's view changed.
    EXPECT_GT(DifferingShare(frames[1], frames[2]), 0.05) << "the rig turned the view camera";
}

TEST_F(TourPlayerTest, ASecondRunGivesTheSameCapturesByteForByte)
{
    const TourRun second = RunTour("home-again");
    ASSERT_EQ(second.player.exitCode, 0) << second.player.err;
    ASSERT_EQ(second.captures.size(), s_First->captures.size());
    for (size_t i = 0; i < second.captures.size(); ++i)
        EXPECT_EQ(player_tests::ReadWholeFile(second.captures[i].string()), player_tests::ReadWholeFile(s_First->captures[i].string()))
            << "capture " << i << " at " << kCaptureTimes[i] << " s differs between the runs";
}
} // namespace
