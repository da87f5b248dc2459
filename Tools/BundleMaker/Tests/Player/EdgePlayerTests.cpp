#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "App/Assemblies/AppAssemblies.h"
#include "App/Shared/ContentNames.h"
#include "Host/Recorder/Tests/MovieReadBack.h"
#include "Runtime/Mono/MonoManager.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerFeed.h"
#include "Tools/BundleMaker/Tests/Player/PlayerLogFaults.h"

// The figure's edges in the frame editor as a user sees them: the default
// Data folder run by velto-player with the OpenGL ES device on a 900 x 600
// screen, the menu's button into the editor, a frame captured as presented,
// the editor's own export of its two frames and its movie of them (which the
// recorder copies from the view camera's image through its own path), once
// with the posing screens' quality level at 4 samples a pixel and once with
// the same level at 1. Along the
// figure's outline against the sky every pixel of a single-sampled frame is
// the sky or a face; a multisampled one blends the two where a face covers
// part of a pixel. The test counts those blended pixels in the middle of the
// screen (the figure's head, chest and arms over the sky, away from the
// buttons and the frame number, whose text is smoothed in both).
namespace
{
using namespace player_tests;

const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "600x900@1";

std::filesystem::path& SuiteRoot()
{
    static std::filesystem::path root;
    return root;
}

std::string SuitePath(const std::string& name)
{
    return (SuiteRoot() / name).string();
}

Vector2f EditorButton(const char* handler)
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == handler)
            return FrameEditorButtonCentre(i, kScreen);
    ADD_FAILURE() << "no editor button calls " << handler;
    return Vector2f(0.0f, 0.0f);
}

bool FrameEditorMenuButton(Vector2f& point)
{
    const SceneDescription menu = MakeMainMenuSceneDescription();
    const GameObjectDescription* camera = FindRoot(menu, ContentNames::kMainCameraObjectName);
    const GameObjectDescription* button = FindRoot(menu, ContentNames::kModeButtonNames[5]);
    if (camera == nullptr || button == nullptr)
        return false;
    point = MenuScreenPoint(camera->localPosition, button->localPosition, kScreen);
    return true;
}

// The app's folder with its quality level asking for the given samples.
DataFolderDescription EditorAtSamples(int samples)
{
    DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
    const std::string asked = "\"antiAliasing\": " + std::to_string(kPosingAntiAliasing);
    bool found = false;
    for (ManagerOverride& manager : description.managers)
    {
        const size_t at = manager.fields.find(asked);
        if (manager.className != "QualitySettings" || at == std::string::npos)
            continue;
        manager.fields.replace(at, asked.size(), "\"antiAliasing\": " + std::to_string(samples));
        found = true;
    }
    EXPECT_TRUE(found) << "the posing screens' quality level asks for no samples";
    return description;
}

struct EdgeRun
{
    ProgramRun player;
    Picture presented;
    Picture exported;
    bool hasExport = false;
    Picture recorded;
};

// The movie's first picture, with an opaque alpha.
Picture FirstMoviePicture(const std::filesystem::path& path)
{
    const recordertest::MovieFrame frame = recordertest::ReadMovieFrame(path.string(), 0);
    Picture picture;
    picture.width = static_cast<uint32_t>(frame.width);
    picture.height = static_cast<uint32_t>(frame.height);
    picture.rgba.reserve(frame.rgb.size() / 3 * 4);
    for (size_t i = 0; i + 2 < frame.rgb.size(); i += 3)
        picture.rgba.insert(picture.rgba.end(), {frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2], 255});
    return picture;
}

EdgeRun RunEditor(int samples)
{
    EdgeRun run;
    const std::string name = "samples-" + std::to_string(samples);
    std::string error;
    EXPECT_EQ(MakeDataFolder(EditorAtSamples(samples), "test", SuitePath(name + "-data"), ArchiveMode::kNone, false, error),
              MakeFolderResult::kMade)
        << error;
    Vector2f modeButton;
    EXPECT_TRUE(FrameEditorMenuButton(modeButton)) << "the menu has no frame editor button";
    // A second frame (the export takes two or more), the capture, the
    // export, the movie.
    std::ofstream(SuitePath(name + "-feed.txt")) << Tap(0.5f, modeButton) + Tap(3.0f, EditorButton("GoToNextFrame")) + Seconds(4.0f) +
                                                         " capture frame\n" + Tap(4.5f, EditorButton("BeginFrameExport")) +
                                                         Tap(6.5f, EditorButton("BeginVideoRecording")) + Seconds(9.0f) + " quit\n";
    run.player = RunProgram(VELTO_PLAYER_PROGRAM,
                            "--data '" + SuitePath(name + "-data") + "' --headless --api gles3 --screen " + kScreenOption + " --events '" +
                                SuitePath(name + "-feed.txt") + "' --home '" + SuitePath(name + "-home") + "' --out '" + SuitePath(name + "-shots") +
                                "'",
                            SuiteRoot().string());
    std::vector<std::filesystem::path> shots;
    if (std::filesystem::is_directory(SuitePath(name + "-shots")))
        for (const auto& entry : std::filesystem::directory_iterator(SuitePath(name + "-shots")))
            if (entry.path().extension() == ".png")
                shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end());
    if (!shots.empty())
        run.presented = ReadPicture(shots.front());
    const std::filesystem::path documents = SuitePath(name + "-home/Documents");
    if (std::filesystem::is_directory(documents))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(documents))
            if (entry.path().extension() == ".png" && !run.hasExport)
            {
                run.exported = ReadPicture(entry.path());
                run.hasExport = true;
            }
    if (std::filesystem::is_directory(documents))
        for (const auto& entry : std::filesystem::directory_iterator(documents))
            if (entry.path().extension() == ".mov" && run.recorded.rgba.empty())
                run.recorded = FirstMoviePicture(entry.path());
    return run;
}

EdgeRun* s_Multisampled = nullptr;
EdgeRun* s_SingleSampled = nullptr;

class EdgePlayerTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = VeltoApp::GetPlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
        if (s_Multisampled != nullptr)
            return;
        SuiteRoot() = std::filesystem::temp_directory_path() / ("velto-edge-" + std::to_string(::getpid()));
        std::filesystem::remove_all(SuiteRoot());
        std::filesystem::create_directories(SuiteRoot());
        s_Multisampled = new EdgeRun(RunEditor(4));
        s_SingleSampled = new EdgeRun(RunEditor(1));
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
    static void TearDownTestSuite()
    {
        delete s_Multisampled;
        s_Multisampled = nullptr;
        delete s_SingleSampled;
        s_SingleSampled = nullptr;
        std::filesystem::remove_all(SuiteRoot());
    }
};

struct Rgb
{
    int c[3];
};

Rgb At(const Picture& picture, uint32_t x, uint32_t y)
{
    const uint8_t* at = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
    return Rgb{{at[0], at[1], at[2]}};
}

int Difference(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.c[0] - b.c[0]), std::abs(a.c[1] - b.c[1]), std::abs(a.c[2] - b.c[2])});
}

// The sky: the most common colour of the picture's top row between the
// button columns.
Rgb Sky(const Picture& picture)
{
    std::vector<std::pair<int, Rgb>> counts;
    for (uint32_t x = picture.width / 4; x < picture.width * 3 / 4; ++x)
    {
        const Rgb pixel = At(picture, x, 2);
        auto same = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return Difference(entry.second, pixel) <= 2; });
        if (same == counts.end())
            counts.push_back({1, pixel});
        else
            ++same->first;
    }
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first < b.first; })->second;
}

// Pixels of the middle of the screen's upper half that sit between a sky
// pixel and a pixel of another colour (a face) on the other side, across a
// row or a column, and are a blend of the two: within both colours' range in
// every channel and at least a sixth of their difference from each.
size_t BlendedEdgePixels(const Picture& picture)
{
    if (picture.width < 16 || picture.height < 16)
        return 0;
    const Rgb sky = Sky(picture);
    size_t blended = 0;
    for (uint32_t y = picture.height / 10; y < picture.height / 2; ++y)
        for (uint32_t x = picture.width / 4; x < picture.width * 3 / 4; ++x)
        {
            const Rgb pixel = At(picture, x, y);
            if (Difference(pixel, sky) <= 2)
                continue;
            const std::pair<Rgb, Rgb> across[] = {{At(picture, x - 1, y), At(picture, x + 1, y)},
                                                  {At(picture, x + 1, y), At(picture, x - 1, y)},
                                                  {At(picture, x, y - 1), At(picture, x, y + 1)},
                                                  {At(picture, x, y + 1), At(picture, x, y - 1)}};
            bool between = false;
            for (const auto& [side, face] : across)
            {
                const int span = Difference(sky, face);
                if (Difference(side, sky) > 2 || span < 30)
                    continue;
                bool inside = true;
                for (int c = 0; c < 3; ++c)
                    inside = inside && pixel.c[c] >= std::min(sky.c[c], face.c[c]) - 2 && pixel.c[c] <= std::max(sky.c[c], face.c[c]) + 2;
                between = between || (inside && Difference(pixel, sky) * 6 >= span && Difference(pixel, face) * 6 >= span);
            }
            blended += between ? 1 : 0;
        }
    return blended;
}

TEST_F(EdgePlayerTest, TheFigureHasSmoothEdgesInThePresentedFrameTheExportAndTheMovieWithSamplesAndStepsWithout)
{
    ASSERT_NE(s_Multisampled, nullptr);
    ASSERT_NE(s_SingleSampled, nullptr);
    for (const EdgeRun* run : {s_Multisampled, s_SingleSampled})
    {
        EXPECT_EQ(run->player.exitCode, 0) << run->player.err;
        const std::vector<std::string> faults = PlayerLogFaultLines(run->player.err);
        EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]);
        ASSERT_EQ(run->presented.width * run->presented.height, static_cast<uint32_t>(kScreen.x * kScreen.y)) << "no frame captured";
        ASSERT_TRUE(run->hasExport) << "the export wrote no picture: " << run->player.err;
        ASSERT_EQ(run->recorded.width * run->recorded.height, static_cast<uint32_t>(kScreen.x * kScreen.y))
            << "no movie of the screen's size: " << run->player.err;
    }
    const size_t presented[2] = {BlendedEdgePixels(s_Multisampled->presented), BlendedEdgePixels(s_SingleSampled->presented)};
    const size_t exported[2] = {BlendedEdgePixels(s_Multisampled->exported), BlendedEdgePixels(s_SingleSampled->exported)};
    const size_t recorded[2] = {BlendedEdgePixels(s_Multisampled->recorded), BlendedEdgePixels(s_SingleSampled->recorded)};
    std::cout << "[ edges ] blended edge pixels, 4 samples against 1: presented " << presented[0] << " against " << presented[1]
              << ", exported " << exported[0] << " against " << exported[1] << ", recorded " << recorded[0] << " against " << recorded[1]
              << "\n";
    // The figure's outline over the sky runs several hundred pixels, blended
    // with samples; without them only the few where a sphere's shading meets
    // the sky pass for blends.
    EXPECT_GT(presented[0], 300u);
    EXPECT_GT(exported[0], 300u);
    EXPECT_LT(presented[1], 60u);
    EXPECT_LT(exported[1], 60u);
    // The movie's pictures keep their colour at half the resolution, which
    // leaves fewer of its blends within both colours' range.
    EXPECT_GT(recorded[0], 100u);
    EXPECT_LT(recorded[1], 60u);
}
} // namespace
