#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "App/Assemblies/AppAssemblies.h"
#include "App/Shared/ContentNames.h"
#include "Host/iOS/FrameSink.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Misc/BuildSettings/BuildSettings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/Tests/BundleMakerCommandLineTestSupport.h"

// The app's Data folder, BundleMaker's default: made by the program's entry
// with the app's assemblies (the list the program and the player install),
// deterministic, the menu as scene 0, the mode-5 scene after it and the
// mode-2 tour scene the first editor's demo reaches last; the menu
// runs in the built player, and a tap on its mode-5 button leaves it for the
// frame editor. The managed runtime the making starts stays for the process:
// an executable of its own.
namespace
{
namespace Names = ContentNames;

class BundleMakerAppTest : public BundleMakerCommandLineTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = VeltoApp::GetPlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerCommandLineTest::SetUp();
    }
    void TearDown() override
    {
        BundleMakerCommandLineTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }

    player_tests::ProgramRun RunPlayer(const std::string& arguments)
    {
        return player_tests::RunProgram(VELTO_PLAYER_PROGRAM, "--home '" + Path("home") + "' --data '" + DataFolder() + "' " + arguments,
                                        Path("."));
    }
};

const GameObjectDescription* FindRoot(const SceneDescription& scene, const char* name)
{
    for (const GameObjectDescription& root : scene.roots)
        if (root.name == name)
            return &root;
    return nullptr;
}

// The default is the form the player mounts first; --archive none leaves
// every file loose: the menu's, the frame editor's and the mode-2 tour
// scene's levels and shared assets, and the resources the editor loads.
TEST_F(BundleMakerAppTest, DefaultFolderHoldsThePlayerDataArchiveAndNoneHoldsEveryFileLoose)
{
    ASSERT_EQ(Run({"--out", DataFolder()}), 0) << m_Errors;
    EXPECT_EQ(FolderEntries(DataFolder()), (std::vector<std::string>{"boot.config", "data.velto3d"}));
    EXPECT_FALSE(Exists(DataFolder() + ".making"));

    const std::string loose = Path("Loose");
    ASSERT_EQ(Run({"--out", loose, "--archive", "none"}), 0) << m_Errors;
    EXPECT_EQ(FolderEntries(loose),
              (std::vector<std::string>{"boot.config", "globalgamemanagers", "globalgamemanagers.assets", "level0", "level1", "level2",
                                        "level3", "resources.assets", "sharedassets0.assets", "sharedassets1.assets",
                                        "sharedassets2.assets", "sharedassets3.assets", "velto default resources"}));
    for (const std::string& folder : {DataFolder(), loose})
        for (const std::string& name : FolderEntries(folder))
            EXPECT_GT(SizeOf(folder + "/" + name), 0) << folder << "/" << name;
}

TEST_F(BundleMakerAppTest, NonEmptyFolderNeedsForce)
{
    ASSERT_EQ(mkdir(DataFolder().c_str(), 0755), 0);
    WriteText(DataFolder() + "/keep.txt", "mine");
    EXPECT_EQ(Run({"--out", DataFolder()}), 2);
    EXPECT_NE(m_Errors.find("--force"), std::string::npos) << m_Errors;
    EXPECT_TRUE(Exists(DataFolder() + "/keep.txt"));

    EXPECT_EQ(Run({"--out", DataFolder(), "--force"}), 0) << m_Errors;
    EXPECT_FALSE(Exists(DataFolder() + "/keep.txt"));
    EXPECT_TRUE(Exists(DataFolder() + "/data.velto3d"));
    EXPECT_FALSE(Exists(DataFolder() + ".previous"));
}

TEST_F(BundleMakerAppTest, DefaultDescriptionIsByteIdenticalEachTime)
{
    for (ArchiveMode archive : {ArchiveMode::kNone, ArchiveMode::kLzma})
    {
        std::vector<MadeFile> first;
        std::vector<MadeFile> second;
        std::string error;
        ASSERT_TRUE(MakeDataFolderFiles(MakeDefaultDataFolderDescription(), "default", archive, first, error)) << error;
        ASSERT_TRUE(MakeDataFolderFiles(MakeDefaultDataFolderDescription(), "default", archive, second, error)) << error;
        ASSERT_EQ(first.size(), second.size());
        for (size_t i = 0; i < first.size(); ++i)
        {
            EXPECT_EQ(first[i].name, second[i].name);
            EXPECT_TRUE(first[i].bytes.size() == second[i].bytes.size() &&
                        std::equal(first[i].bytes.begin(), first[i].bytes.end(), second[i].bytes.begin()))
                << first[i].name;
        }
    }
}

// Scene 0 is the splash, scene 1 the menu, scene 2 the mode-5 scene, scenes
// 3 to 6 those of modes 2, 1, 3 and 4 (also the tours of the first editor's
// demos), scenes 7 and 8 those of modes 6 and 7; the menu has a button for
// each of modes 1 to 5 (modes 6 and 7 are reached through the editors' mode
// switch).
TEST_F(BundleMakerAppTest, TheBuildListsTheSplashTheMenuAndTheSevenModeScenesAndTheMenuButtonsModesOneToFive)
{
    Make(MakeDefaultDataFolderDescription());
    ASSERT_FALSE(m_Manager->LoadFileCompletely("globalgamemanagers"));
    BuildSettings* settings = LoadAt<BuildSettings>("globalgamemanagers", kBuildSettingsSlot + 1);
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->GetSceneCount(), 9);
    EXPECT_EQ(settings->GetScenePathAt(0), std::string("Assets/Scenes/") + Names::kSplashSceneName + ".velto");
    EXPECT_EQ(settings->GetScenePathAt(1), std::string("Assets/Scenes/") + Names::kMainMenuSceneName + ".velto");
    // Each of the others in the order made, with the mode it is the scene of.
    const std::pair<const char*, int> modeScenes[] = {{FrameEditorScenePath(), 5},   {SecondEditorTourScenePath(), 2},
                                                      {ModeOneTourScenePath(), 1},   {ModeThreeTourScenePath(), 3},
                                                      {ModeFourTourScenePath(), 4},  {ModeWithoutTourScenePath(6), 6},
                                                      {ModeWithoutTourScenePath(7), 7}};
    for (size_t i = 0; i < std::size(modeScenes); ++i)
    {
        EXPECT_STREQ(settings->GetScenePathAt(static_cast<int>(i) + 2).c_str(), modeScenes[i].first);
        EXPECT_EQ(std::string(modeScenes[i].first), std::string("Assets/Scenes/") + Names::kModeSceneNames[modeScenes[i].second] + ".velto");
    }

    const SceneDescription menu = MakeMainMenuSceneDescription();
    for (int mode = Names::kFirstAppMode; mode <= Names::kLastAppMode; ++mode)
    {
        const bool made = mode <= 5;
        EXPECT_EQ(FindRoot(menu, Names::kModeButtonNames[mode]) != nullptr, made) << mode;
    }
}

// The menu draws its mode-5 button where the menu lays it out; a touch there
// plays the press and opens the frame editor, whose frame no longer shows the
// button. Without the touch the menu stays, without an error, and its frame
// shows the five mode buttons as the menu lays them out: five equal
// rectangles side by side across the whole width, from a quarter of the
// height down to 0.65 of it, each in its own colour.
TEST_F(BundleMakerAppTest, ATouchOnTheModeFiveButtonLeavesTheMenuForTheFrameEditor)
{
    Make(MakeDefaultDataFolderDescription());
    constexpr int kWidth = 900;
    constexpr int kHeight = 600;
    const Vector2f centre = MainMenuButtonCentre(Vector2f(kWidth, kHeight), 5);
    const int x = static_cast<int>(std::lround(centre.x));
    // Below the label, inside the face.
    const int y = static_cast<int>(std::lround(centre.y)) + 40;

    // The device's screen stands upright, 600 x 900 points; the app turns to
    // landscape on it and shows 900 x 600 (re-making its surface once, with
    // a frame drawn and not shown: the run's 200 frames show 199). The
    // splash shows for 3 s before the menu.
    const std::string events = Path("tap.events");
    WriteText(events, "0 screen 600x900@1\n4.0 touch began id=1 x=" + std::to_string(x) + " y=" + std::to_string(y) +
                          "\n4.1 touch ended id=1 x=" + std::to_string(x) + " y=" + std::to_string(y) + "\n");
    const std::string still = Path("still.events");
    WriteText(still, "0 screen 600x900@1\n");
    const auto lastFrame = [&](const std::string& feed, const std::string& out, std::string& log)
    {
        const player_tests::ProgramRun run =
            RunPlayer("--headless --api gles3 --frames 200 --events '" + feed + "' --screenshot-every 190 --out '" + out + "'");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        log = run.err;
        ios::FrameImage frame;
        EXPECT_TRUE(ios::ReadPng(out + "/frame_000190.png", &frame)) << run.err;
        return frame;
    };
    const auto pixel = [](const ios::FrameImage& frame, int px, int py)
    {
        const size_t at = (static_cast<size_t>(py) * frame.width + px) * 4;
        return std::vector<uint8_t>(frame.pixels.begin() + at, frame.pixels.begin() + at + 3);
    };

    std::string menuLog;
    const ios::FrameImage atMenu = lastFrame(still, Path("menu"), menuLog);
    ASSERT_EQ(std::make_pair(atMenu.width, atMenu.height), std::make_pair(kWidth, kHeight));
    // A managed exception is logged with its class ("System.NullReferenceException: ...").
    EXPECT_EQ(menuLog.find("Exception: "), std::string::npos) << menuLog;
    const std::vector<uint8_t> clear = pixel(atMenu, 5, 5);
    EXPECT_NE(pixel(atMenu, x, y + 20), clear) << "the button's face is drawn at the touch";

    // Above the labels, the row crosses five faces: each colour runs a fifth
    // of the width (within a pixel at its edges), the next differs. A
    // multisampled edge may pass through one blended pixel: two changes a
    // pixel apart are one edge.
    const int row = kHeight * 3 / 10;
    std::vector<int> edges;
    for (int px = 1; px < kWidth; ++px)
        if (pixel(atMenu, px, row) != pixel(atMenu, px - 1, row) && (edges.empty() || edges.back() != px - 1))
            edges.push_back(px);
    ASSERT_EQ(edges.size(), 4u) << "five faces side by side across the width";
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(edges[k - 1], kWidth * k / 5, 1) << "the edge after button " << k;
    EXPECT_NE(pixel(atMenu, 0, row), clear);
    EXPECT_NE(pixel(atMenu, kWidth - 1, row), clear);
    // Down the middle of each face: the clear colour, the face from a
    // quarter of the height to 0.65 of it (within a pixel), the clear colour.
    for (int k = 1; k <= 5; ++k)
    {
        const int column = kWidth * (2 * k - 1) / 10;
        int top = -1;
        int bottom = -1;
        for (int py = 0; py < kHeight; ++py)
            if (pixel(atMenu, column, py) == pixel(atMenu, column, row))
            {
                if (top < 0)
                    top = py;
                bottom = py;
            }
        EXPECT_NEAR(top, kHeight / 4, 1) << "button " << k;
        EXPECT_NEAR(bottom + 1, kHeight * 65 / 100, 1) << "button " << k;
        EXPECT_EQ(pixel(atMenu, column, 2), clear) << "button " << k;
        EXPECT_EQ(pixel(atMenu, column, kHeight - 3), clear) << "button " << k;
    }

    std::string editorLog;
    const ios::FrameImage atEditor = lastFrame(events, Path("editor"), editorLog);
    ASSERT_EQ(std::make_pair(atEditor.width, atEditor.height), std::make_pair(kWidth, kHeight));
    // The button is gone from where it was, and the frame is another one.
    EXPECT_NE(pixel(atEditor, x, y + 20), pixel(atMenu, x, y + 20)) << editorLog;
    int changed = 0;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
            changed += pixel(atEditor, px, py) != pixel(atMenu, px, py);
    EXPECT_GT(changed, kWidth * kHeight / 100) << editorLog;
}
} // namespace
