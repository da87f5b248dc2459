#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "App/Frames/ProjectFilePanel.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoManager.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFigure.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/SceneComponents.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerFeed.h"
#include "Tools/BundleMaker/Tests/Player/PlayerLogFaults.h"
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

// Each of the app's seven modes as a user enters it, through the probe
// player (with the OpenGL ES device where frames or exported images are
// checked, else the null renderer) on a 900 x 600 screen and the default
// Data folder: modes 1 to 5 by their button on the main menu, modes 6 and 7
// (which the menu has no button for) by the editors' mode switch, which
// returns to the mode the switch was asked from: the mode-2 scene opened
// from the menu with its mode-switch record as a switch asked in mode 6 (or
// 7) leaves it (a tour pending, back to that mode), so that the second
// editor runs the mode-2 tour and its hand-over stores the mode and loads
// its scene. In the mode's scene a drag of the right forearm, the next frame
// (a new frame 2) and the export. The pose probe beside the figure reads the
// forearm back, so the drag is measured on the bone itself. The run is
// bounded by the feed's quit on the player's virtual clock, not by wall
// time.
namespace
{
namespace Names = ContentNames;
using namespace player_tests;

const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "600x900@1";
constexpr float kFrameRate = 30.0f;
constexpr float kMenuTap = 0.5f;
// In the mode's scene, from its start (the switch's hand-over comes after
// the mode-2 tour, which ends about 22 s in: the mode's scene starts 21.7 s
// in, on the virtual clock in every run). From the menu the scene starts
// 0.75 s in, 2.25 s before the drag; after the switch it has 5.3 s. The frames
// before it, the tour's, are rendered for nothing any check reads.
constexpr float kSwitchedSceneStart = 24.0f;
constexpr float kDragAt = 3.0f;
// The frame captured before the drag, outside any tour.
constexpr float kPointerShotAt = 2.5f;
constexpr int kDragTicks = 20;
// Before the drag, after its release.
constexpr float kBeforeDrag = 2.9f;
constexpr float kAfterDrag = 4.0f;
constexpr float kNextFrameAt = 4.3f;
constexpr float kExportAt = 5.0f;
// The export of the two frames takes 0.15 s and 0.092 s a frame, its images
// written by the time the player has ended: the quit 0.6 s after its last.
constexpr float kQuitAt = 6.0f;
constexpr const char* kDraggedBone = "RightForearm";

struct ModeCase
{
    int mode;
    // Entered through the editors' mode switch from the mode-2 scene (else
    // by the menu's button).
    bool bySwitch;
    float Start() const { return bySwitch ? kSwitchedSceneStart : 0.0f; }
};

const ModeCase kModeCases[] = {{1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {6, true}, {7, true}};

std::string CaseName(const ::testing::TestParamInfo<size_t>& info)
{
    return "Mode" + std::to_string(kModeCases[info.param].mode);
}

Vector2f EditorButton(const char* handler)
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == handler)
            return FrameEditorButtonCentre(i, kScreen);
    ADD_FAILURE() << "no editor button calls " << handler;
    return Vector2f(0.0f, 0.0f);
}

// The probe beside the figure of every scene that holds it.
void ProbeFigures(DataFolderDescription& description)
{
    for (SceneDescription& scene : description.scenes)
        for (GameObjectDescription& root : scene.roots)
            if (root.name == Names::kOrientationHolderName)
            {
                ComponentDescription probe;
                probe.script = "PlayerProbes.PoseProbe";
                root.components.push_back(probe);
            }
}

std::string ModeFeed(const ModeCase& c)
{
    std::string feed = Tap(kMenuTap, MainMenuButtonCentre(kScreen, c.bySwitch ? 2 : c.mode));
    const float start = c.Start();
    feed += Seconds(start + kPointerShotAt) + " capture frame\n";
    // 90 points up turns the part about its own x axis against the finger.
    feed += Drag(start + kDragAt, FrameEditorScreenPoint(PosableFigurePartCentre(kDraggedBone), kScreen), Vector2f(0.0f, -90.0f),
                 kDragTicks, kFrameRate);
    feed += Tap(start + kNextFrameAt, EditorButton("GoToNextFrame"));
    feed += Tap(start + kExportAt, EditorButton("BeginFrameExport"));
    return feed + Seconds(start + kQuitAt) + " quit\n";
}

// The probe's last reading of a transform at or before a time, and its
// scenes in the order they started.
struct ProbeLog
{
    std::map<std::string, std::vector<std::pair<float, Quaternionf>>> rotations;
    std::vector<std::string> scenes;
    std::vector<float> sceneStarts;
    // Every time a reading was logged at, in order.
    std::vector<float> readingTimes;

    bool RotationAt(const std::string& name, float seconds, Quaternionf& rotation) const
    {
        const auto found = rotations.find(name);
        if (found == rotations.end())
            return false;
        bool any = false;
        for (const auto& [at, sample] : found->second)
            if (at <= seconds)
            {
                rotation = sample;
                any = true;
            }
        return any;
    }
};

ProbeLog ReadProbeLog(const std::string& log)
{
    ProbeLog read;
    std::set<float> times;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t at = line.find(PlayerProbes::kPoseLine);
        if (at == std::string::npos)
            continue;
        std::istringstream fields(line.substr(at + std::string(PlayerProbes::kPoseLine).size()));
        int frame = 0;
        float seconds = 0.0f;
        std::string name;
        if (!(fields >> frame >> seconds >> name))
            continue;
        if (name == "scene")
        {
            std::string scene;
            fields >> scene;
            read.scenes.push_back(scene);
            read.sceneStarts.push_back(seconds);
            continue;
        }
        float position[3];
        Quaternionf rotation;
        if (fields >> position[0] >> position[1] >> position[2] >> rotation.x >> rotation.y >> rotation.z >> rotation.w)
        {
            read.rotations[name].push_back({seconds, rotation});
            times.insert(seconds);
        }
    }
    read.readingTimes.assign(times.begin(), times.end());
    return read;
}

// The signed turn in degrees of `after` against `before` about an axis of
// the part's own space.
float OwnTurnAbout(const Quaternionf& before, const Quaternionf& after, const Vector3f& axis)
{
    const Quaternionf delta = Inverse(before) * after;
    const float sign = delta.w < 0.0f ? -1.0f : 1.0f;
    const float along = sign * (delta.x * axis.x + delta.y * axis.y + delta.z * axis.z);
    return Rad2Deg(2.0f * std::atan2(along, sign * delta.w));
}

// The mode-2 scene's mode-switch record made as a switch asked in `mode`
// leaves it: a tour pending, back to that mode. False when the scene has no
// record.
bool RecordSwitchTo(DataFolderDescription& description, int mode)
{
    bool recorded = false;
    for (SceneDescription& scene : description.scenes)
        if (scene.path == SecondEditorTourScenePath())
            for (GameObjectDescription& root : scene.roots)
                for (ComponentDescription& component : root.components)
                    if (component.script == "Frames.ModeSwitchRecord")
                    {
                        component.fields = R"({"pending": true, "targetMode": )" + std::to_string(mode) + "}";
                        recorded = true;
                    }
    return recorded;
}

// The Data folder of the menu's description with the probe beside every
// figure and, for mode 6 or 7 (`switchTo`, else 0), the mode-2 scene's
// switch record asked in that mode: made once for the run's tests and read
// only (SharedTestFolders.h).
bool ModeData(int switchTo, std::string& data, std::string& error)
{
    std::filesystem::path folder;
    const bool made = SharedTestFolder(
        ProcessKey("mode-data-" + std::to_string(switchTo)),
        [switchTo](const std::filesystem::path& made, std::string& failure) {
            DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
            ProbeFigures(description);
            if (switchTo != 0 && !RecordSwitchTo(description, switchTo))
            {
                failure = "the mode-2 scene has no mode-switch record";
                return false;
            }
            return MakeDataFolder(description, "test", (made / "Data").string(), ArchiveMode::kNone, false, failure) ==
                   MakeFolderResult::kMade;
        },
        folder, error);
    data = (folder / "Data").string();
    return made;
}

// A point where an editing control of an editor's scene draws and a
// point beside it where only the scene behind it shows (screen pixels from
// the top left corner).
struct ControlProbe
{
    std::string control;
    Vector2f inside;
    Vector2f beside;
};

// The editing controls of an editor's scene that stand clear of the figure:
// the projects button at the left edge and, in the first editor's, the
// tour's demo buttons under it (left of their captions, and right of them
// over the sky), the drag feedback under them (over the ground), the reset
// goal's marker beside the figure, the first button of the column at the
// right edge (left of it over the sky) and, in the second editor's, the
// figure's move plate and tethered knob. The frame strip is StripPixels'.
std::vector<ControlProbe> EditorControlProbes(bool firstEditor)
{
    const float scale = AppCanvasScale(kScreen);
    std::vector<ControlProbe> probes;
    const auto button = [&](const std::string& name, const Vector2f& centre, const Vector2f& size)
    {
        probes.push_back({name, Vector2f(centre.x - 0.42f * size.x * scale, centre.y),
                          Vector2f(centre.x + (0.5f * size.x + 12.0f) * scale, centre.y)});
    };
    button("the projects button", FrameEditorProjectsButtonCentre(kScreen), kFrameEditorButtonSize);
    for (size_t d = 0; firstEditor && d < kTourDemoCount; ++d)
        button(kTourDemos[d].name, TourDemoButtonCentre(kScreen, d), kTourDemoButtonSize);
    const Vector2f previous = FrameEditorButtonCentre(0, kScreen);
    probes.push_back({"the button column", Vector2f(previous.x + 0.42f * kFrameEditorButtonSize.x * scale, previous.y),
                      Vector2f(previous.x - (0.5f * kFrameEditorButtonSize.x + 12.0f) * scale, previous.y)});
    // 80 x 36 points, its left middle 12 in from the left edge and 56 below
    // the middle.
    const float feedbackY = 0.5f * kScreen.y + 56.0f * scale;
    probes.push_back({"the drag feedback", Vector2f(18.0f * scale, feedbackY), Vector2f(104.0f * scale, feedbackY)});
    probes.push_back({"the reset goal's marker", FrameEditorScreenPoint(PosableFigureRestPoint("Pelvis", Vector3f(0.6f, 0.0f, 0.0f)), kScreen),
                      FrameEditorScreenPoint(PosableFigureRestPoint("Pelvis", Vector3f(0.75f, 0.0f, 0.0f)), kScreen)});
    if (!firstEditor)
    {
        // The figure's handles: the move handle's plate under the feet (its
        // front face, clear of the feet; beside it the ground in front) and
        // the free part's tethered knob (beside it the sky further right).
        probes.push_back({"the move handle's plate", FrameEditorScreenPoint(Vector3f(-0.05f, 0.01f, 0.15f), kScreen),
                          FrameEditorScreenPoint(Vector3f(-0.05f, 0.0f, 0.3f), kScreen)});
        const Vector3f knob = PosableFigureTetherHandlePosition();
        probes.push_back({"the tethered handle's knob", FrameEditorScreenPoint(knob, kScreen),
                          FrameEditorScreenPoint(knob - Vector3f(0.25f, 0.0f, 0.0f), kScreen)});
    }
    return probes;
}

// The largest channel difference between two pixels of a picture.
int PixelDifference(const Picture& picture, const Vector2f& a, const Vector2f& b)
{
    const auto at = [&picture](const Vector2f& p)
    { return (static_cast<size_t>(p.y) * picture.width + static_cast<size_t>(p.x)) * 4; };
    int worst = 0;
    for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(int(picture.rgba[at(a) + k]) - int(picture.rgba[at(b) + k])));
    return worst;
}

// The pixels of the frame strip (the bottom 12 % of the screen, its knobs
// and bar where the frames put them) that stand off the ground by more than
// a few levels: the ground's colour is the middle value of each channel
// along the row just above the strip.
int StripPixels(const Picture& picture)
{
    const uint32_t groundRow = static_cast<uint32_t>(0.87f * static_cast<float>(picture.height));
    int ground[3];
    for (int k = 0; k < 3; ++k)
    {
        std::vector<int> values;
        for (uint32_t x = 0; x < picture.width; ++x)
            values.push_back(picture.rgba[(static_cast<size_t>(groundRow) * picture.width + x) * 4 + k]);
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        ground[k] = values[values.size() / 2];
    }
    int off = 0;
    for (uint32_t y = static_cast<uint32_t>(0.885f * static_cast<float>(picture.height)); y < picture.height; ++y)
        for (uint32_t x = 0; x < picture.width; ++x)
        {
            int worst = 0;
            for (int k = 0; k < 3; ++k)
                worst = std::max(worst, std::abs(int(picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4 + k]) - ground[k]));
            off += worst > 6 ? 1 : 0;
        }
    return off;
}

class ModePlayerTest : public BundleMakerTest, public ::testing::WithParamInterface<size_t>
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = PlayerProbes::GetProbePlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
        m_Root = std::filesystem::temp_directory_path() / ("velto-mode-" + std::to_string(::getpid()) + "-" + std::to_string(GetParam()));
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_Root);
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }

    std::string At(const std::string& name) const { return (m_Root / name).string(); }

    std::filesystem::path m_Root;
};

// The mode's scene loads (the probe starts in it; through the switch after
// the mode-2 scene), nothing is logged amiss,
// the stored app mode is the mode, the drag turns the forearm about its own
// x axis against the finger by at least 10 degrees, and the export writes
// the two frames, the drag's and the next one, as PNG files of the screen's
// size that show none of the editing controls. Before the drag, outside any tour, the tour's pointer does not show.
TEST_P(ModePlayerTest, TheModesSceneOpensPosesAddsAFrameAndExportsIt)
{
    const ModeCase& c = kModeCases[GetParam()];
    std::string data;
    std::string error;
    ASSERT_TRUE(ModeData(c.bySwitch ? c.mode : 0, data, error)) << error;
    const std::string preferences = At("home/Library/Preferences/velto-user-defaults.json");
    std::ofstream(At("feed.txt")) << ModeFeed(c);
    const ProgramRun run = RunProgram(VELTO_PLAYER_PROGRAM,
                                      "--data '" + data + "' --headless --api gles3 --screen " + kScreenOption + " --events '" +
                                          At("feed.txt") + "' --home '" + At("home") + "' --out '" + At("captures") + "'",
                                      m_Root.string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]);

    const ProbeLog log = ReadProbeLog(run.err);
    ASSERT_FALSE(log.scenes.empty()) << "no scene with the figure started\n" << run.err;
    EXPECT_EQ(log.scenes.back(), Names::ModeSceneName(c.mode));
    // The drag finds the mode's scene started.
    EXPECT_LT(log.sceneStarts.back(), c.Start() + kBeforeDrag - 1.0f) << "the mode's scene started at " << log.sceneStarts.back() << " s";
    RecordProperty("sceneStart", std::to_string(log.sceneStarts.back()));
    if (c.bySwitch)
    {
        EXPECT_EQ(log.scenes, (std::vector<std::string>{Names::ModeSceneName(2), Names::ModeSceneName(c.mode)}));
    }

    const std::string stored = ReadWholeFile(preferences);
    const std::string mode = "\"" + std::string(Names::kAppModeKey) + "\":{\"i\":" + std::to_string(c.mode) + "}";
    std::string compact;
    std::remove_copy_if(stored.begin(), stored.end(), std::back_inserter(compact), [](char ch) { return ch == ' ' || ch == '\n'; });
    EXPECT_NE(compact.find(mode), std::string::npos) << stored;

    Quaternionf before;
    Quaternionf after;
    ASSERT_TRUE(log.RotationAt(kDraggedBone, c.Start() + kBeforeDrag, before) && log.RotationAt(kDraggedBone, c.Start() + kAfterDrag, after))
        << "the probe read back no " << kDraggedBone;
    const float turn = OwnTurnAbout(before, after, Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_LE(turn, -10.0f) << "the forearm turned " << turn << " degrees about its own x axis";
    RecordProperty("forearmTurn", std::to_string(turn));

    // Outside a tour the tour's pointer (a square of its colour at the
    // screen's centre, as the tour canvas lays it out) is not shown: no pixel
    // of its colour over the square and a margin about it.
    std::vector<std::filesystem::path> captures;
    if (std::filesystem::is_directory(At("captures")))
        for (const auto& entry : std::filesystem::directory_iterator(At("captures")))
            if (entry.path().extension() == ".png")
                captures.push_back(entry.path());
    ASSERT_EQ(captures.size(), 1u) << "the frame captured before the drag";
    const Picture shot = ReadPicture(captures.front());
    ASSERT_EQ(shot.width, static_cast<uint32_t>(kScreen.x));
    const float half = 0.5f * kTourPointerSize.x * AppCanvasScale(kScreen) + 4.0f;
    int pointer = 0;
    for (int y = static_cast<int>(0.5f * kScreen.y - half); y <= static_cast<int>(0.5f * kScreen.y + half); ++y)
        for (int x = static_cast<int>(0.5f * kScreen.x - half); x <= static_cast<int>(0.5f * kScreen.x + half); ++x)
        {
            const size_t at = (static_cast<size_t>(y) * shot.width + static_cast<size_t>(x)) * 4;
            const float channels[3] = {kTourPointerColour.r, kTourPointerColour.g, kTourPointerColour.b};
            bool same = true;
            for (int k = 0; k < 3; ++k)
                same = same && std::abs(int(shot.rgba[at + k]) - static_cast<int>(channels[k] * 255.0f + 0.5f)) <= 2;
            pointer += same ? 1 : 0;
        }
    EXPECT_EQ(pointer, 0) << "pixels of the tour pointer's colour about the centre";
    RecordProperty("pointerPixels", std::to_string(pointer));

    std::vector<std::filesystem::path> pngs;
    if (std::filesystem::is_directory(At("home/Documents")))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(At("home/Documents")))
            if (entry.path().extension() == ".png")
                pngs.push_back(entry.path());
    std::sort(pngs.begin(), pngs.end());
    ASSERT_EQ(pngs.size(), 2u) << "the export writes the two frames";
    for (size_t i = 0; i < pngs.size(); ++i)
    {
        EXPECT_EQ(pngs[i].filename().string().substr(0, 5), "000" + std::to_string(i + 1) + "_") << pngs[i];
        const Picture picture = ReadPicture(pngs[i]);
        EXPECT_EQ(picture.width, static_cast<uint32_t>(kScreen.x)) << pngs[i];
        EXPECT_EQ(picture.height, static_cast<uint32_t>(kScreen.y)) << pngs[i];
        // The exported frames show the figure without the editing controls:
        // where each control draws in the editor (as the frame captured
        // before the drag shows), the frame shows what lies beside it.
        if (picture.width != shot.width || picture.height != shot.height)
            continue;
        for (const ControlProbe& probe : EditorControlProbes(c.mode == 5))
        {
            const int shown = PixelDifference(picture, probe.inside, probe.beside);
            EXPECT_LE(shown, 4) << pngs[i].filename() << " shows " << probe.control << ": " << shown
                                << " levels off the scene beside it";
            if (probe.control != "the drag feedback")
            {
                // The probe stands on the control while editing (the
                // feedback draws nothing before a drag).
                EXPECT_GT(PixelDifference(shot, probe.inside, probe.beside), 10) << probe.control << " is not where it is probed";
            }
        }
        EXPECT_EQ(StripPixels(picture), 0) << pngs[i].filename() << " shows the frame strip";
        EXPECT_GT(StripPixels(shot), 0) << "the frame strip is not where it is looked for";
    }
}

INSTANTIATE_TEST_SUITE_P(AppModes, ModePlayerTest, ::testing::Range<size_t>(0, std::size(kModeCases)), CaseName);

// A frame keeps its pose: in the mode's scene (from the menu's button) the
// forearm raised in frame 1, the next frame (a new frame 2), the forearm
// lowered again there, the previous frame and the next once more (each drag
// followed by a tap on empty space). Each
// reading is taken well after its step, so a loaded machine's slow frames
// only shift the readings within their second. Only the probe's readings
// are checked, so these runs take the null renderer.
struct KeptPoseCase
{
    int mode;
    // Entered through the editors' mode switch from the mode-2 scene (else
    // by the menu's button), as in the table above.
    bool bySwitch = false;
    float Start() const { return bySwitch ? kSwitchedSceneStart : 0.0f; }
};

// The second editor's scenes of modes 2, 1, 3 and 4 (the mode-4 scene with
// its own neck and shoulder controllers) and of modes 6 and 7 (through the
// switch), and the first editor's of mode 5.
const KeptPoseCase kKeptPoseCases[] = {{2}, {1}, {4}, {5}, {3}, {6, true}, {7, true}};

// A part stays selected after its drag, and a press on it then goes to the
// selection display: a tap on empty space, left of the figure, clears it.
const Vector2f kEmptySpace(150.0f, 250.0f);
constexpr float kRaiseAt = 3.0f;
constexpr float kClearAt = 3.9f;
constexpr float kRaisedAt = 4.2f;
constexpr float kAddAt = 4.3f;
constexpr float kLowerAt = 5.0f;
constexpr float kClearAgainAt = 5.9f;
constexpr float kLoweredAt = 6.2f;
constexpr float kBackAt = 6.3f;
constexpr float kBackReadAt = 7.3f;
constexpr float kForthAt = 7.6f;
constexpr float kForthReadAt = 8.6f;
constexpr float kKeptQuitAt = 9.0f;

std::string KeptPoseFeed(const KeptPoseCase& c)
{
    // Both presses 7 cm along the forearm from the elbow (the bone runs
    // along its z axis), which the raise lifts by 2 cm only: the press on
    // the raised forearm still finds it.
    const Vector2f forearm = FrameEditorScreenPoint(PosableFigureRestPoint(kDraggedBone, Vector3f(0.0f, 0.0f, 0.07f)), kScreen);
    std::string feed = Drag(kRaiseAt, forearm, Vector2f(0.0f, -90.0f), kDragTicks, kFrameRate);
    feed += Tap(kClearAt, kEmptySpace);
    feed += Tap(kAddAt, EditorButton("GoToNextFrame"));
    feed += Drag(kLowerAt, forearm, Vector2f(0.0f, 90.0f), kDragTicks, kFrameRate);
    feed += Tap(kClearAgainAt, kEmptySpace);
    feed += Tap(kBackAt, EditorButton("GoToPreviousFrame"));
    feed += Tap(kForthAt, EditorButton("GoToNextFrame"));
    // The steps from the mode's scene's start.
    return Tap(kMenuTap, MainMenuButtonCentre(kScreen, c.bySwitch ? 2 : c.mode)) + ShiftedFeed(feed, c.Start()) +
           Seconds(c.Start() + kKeptQuitAt) + " quit\n";
}

class KeptPosePlayerTest : public ModePlayerTest
{
};

std::string KeptPoseCaseName(const ::testing::TestParamInfo<size_t>& info)
{
    return "Mode" + std::to_string(kKeptPoseCases[info.param].mode);
}

// Frame 1 holds the raised forearm and frame 2 the lowered one: stepping
// back shows the forearm as raised in frame 1 (within 3 degrees), stepping
// forth as lowered in frame 2, and the two differ by at least 10 degrees.
TEST_P(KeptPosePlayerTest, EachFrameShowsThePoseGivenInIt)
{
    const KeptPoseCase& c = kKeptPoseCases[GetParam()];
    std::string data;
    std::string error;
    ASSERT_TRUE(ModeData(c.bySwitch ? c.mode : 0, data, error)) << error;
    std::ofstream(At("feed.txt")) << KeptPoseFeed(c);
    const ProgramRun run = RunProgram(VELTO_PLAYER_PROGRAM,
                                      "--data '" + data + "' --headless --api none --screen " + kScreenOption + " --events '" +
                                          At("feed.txt") + "' --home '" + At("home") + "'",
                                      m_Root.string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]);
    const ProbeLog log = ReadProbeLog(run.err);
    ASSERT_FALSE(log.scenes.empty()) << "no scene with the figure started\n" << run.err;
    EXPECT_EQ(log.scenes.back(), Names::ModeSceneName(c.mode));

    Quaternionf rest, raised, lowered, back, forth;
    const float start = c.Start();
    ASSERT_TRUE(log.RotationAt(kDraggedBone, start + kRaiseAt - 0.1f, rest) && log.RotationAt(kDraggedBone, start + kRaisedAt, raised) &&
                log.RotationAt(kDraggedBone, start + kLoweredAt, lowered) && log.RotationAt(kDraggedBone, start + kBackReadAt, back) &&
                log.RotationAt(kDraggedBone, start + kForthReadAt, forth))
        << "the probe read back no " << kDraggedBone;
    const Vector3f x(1.0f, 0.0f, 0.0f);
    const float raise = OwnTurnAbout(rest, raised, x);
    const float lower = OwnTurnAbout(raised, lowered, x);
    const float backOff = OwnTurnAbout(raised, back, x);
    const float forthOff = OwnTurnAbout(lowered, forth, x);
    EXPECT_LE(raise, -10.0f) << "frame 1's drag turned the forearm " << raise << " degrees";
    EXPECT_GE(lower, 10.0f) << "frame 2's drag turned the forearm " << lower << " degrees";
    EXPECT_LE(std::fabs(backOff), 3.0f) << "back in frame 1 the forearm stands " << backOff << " degrees off its pose there";
    EXPECT_LE(std::fabs(forthOff), 3.0f) << "forth in frame 2 the forearm stands " << forthOff << " degrees off its pose there";
    RecordProperty("raise", std::to_string(raise));
    RecordProperty("lower", std::to_string(lower));
    RecordProperty("backOff", std::to_string(backOff));
    RecordProperty("forthOff", std::to_string(forthOff));
}

INSTANTIATE_TEST_SUITE_P(KeptPoses, KeptPosePlayerTest, ::testing::Range<size_t>(0, std::size(kKeptPoseCases)), KeptPoseCaseName);

// The built-in projects of both editors: each row of the mode-5 and the
// mode-2 project lists opened from the menu's mode, then the export of its
// frames. The rows of mode 4's list that run past the list are reached by
// scrolling it to its end first: a finger on a row drawn up past the list's
// top, held at the end by the scroll view's spring.
struct ProjectCase
{
    int mode;
    size_t row;
};

constexpr size_t kModeFourProjectRows = static_cast<size_t>(Frames::ProjectFilePanel::BuiltInRowCount(4));

std::vector<ProjectCase> ProjectCases()
{
    // Both editors' first lists: mode 5's (the first editor) and those of
    // modes 2, 1, 3 and 4 (the second), two rows each (the rows every list
    // of these modes holds), then the other six of mode 4's eight.
    std::vector<ProjectCase> cases;
    constexpr size_t kRows = 2;
    for (int mode : {5, 2, 1, 3, 4})
        for (size_t row = 0; row < kRows; ++row)
            cases.push_back({mode, row});
    for (size_t row = kRows; row < kModeFourProjectRows; ++row)
        cases.push_back({4, row});
    return cases;
}

constexpr float kProjectsAt = 2.0f;
constexpr float kScrollAt = 2.3f;
constexpr float kRowAt = 3.0f;
// After the scroll and its spring back.
constexpr float kScrolledRowAt = 3.6f;
// The row's project is shown by 3.3 s (3.9 s after the scroll); the pose is
// read just before the export. A project of four frames is exported by
// 5.1 s (0.15 s and 0.092 s a frame), its images written by the time the
// player has ended: the quit about a second after the last.
constexpr float kProjectExportAt = 4.6f;
constexpr float kProjectQuitAt = 6.2f;

std::string ProjectFeed(const ProjectCase& c)
{
    std::string feed = Tap(kMenuTap, MainMenuButtonCentre(kScreen, c.mode));
    feed += Tap(kProjectsAt, FrameEditorProjectsButtonCentre(kScreen));
    const size_t rows = static_cast<size_t>(Frames::ProjectFilePanel::BuiltInRowCount(c.mode));
    const bool past = (static_cast<float>(c.row) * Frames::ProjectFilePanel::kRowHeight + kFrameEditorProjectRowSize.y) >
                      kFrameEditorProjectListSize.y;
    if (!past)
        feed += Tap(kRowAt, FrameEditorProjectRowCentre(c.row, kScreen));
    else
    {
        // From the fourth row, drawn 300 points up: past the list's end.
        feed += Drag(kScrollAt, FrameEditorProjectRowCentre(3, kScreen), Vector2f(0.0f, -300.0f), kDragTicks, kFrameRate);
        feed += Tap(kScrolledRowAt, FrameEditorProjectRowCentre(c.row, kScreen, FrameEditorProjectListScrollRange(rows)));
    }
    feed += Tap(kProjectExportAt, EditorButton("BeginFrameExport"));
    return feed + Seconds(kProjectQuitAt) + " quit\n";
}

// The pixels of the figure's part of the screen (between the editor's
// button columns, below the message label and above the frame strip) that
// differ by more than 8 levels.
size_t FigureRegionDifference(const Picture& a, const Picture& b)
{
    if (a.width == 0 || a.rgba.size() != b.rgba.size())
        return 0;
    size_t differing = 0;
    for (int y = 60; y < static_cast<int>(kScreen.y * 0.86f); ++y)
        for (int x = 120; x < 800; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * a.width + static_cast<size_t>(x)) * 4;
            int most = 0;
            for (int k = 0; k < 3; ++k)
                most = std::max(most, std::abs(int(a.rgba[at + k]) - int(b.rgba[at + k])));
            differing += most > 8 ? 1 : 0;
        }
    return differing;
}

class BuiltInProjectPlayerTest : public ModePlayerTest
{
};

void AppendPreorderNames(const GameObjectDescription& object, std::vector<std::string>& names)
{
    names.push_back(object.name);
    for (const GameObjectDescription& child : object.children)
        AppendPreorderNames(child, names);
}

// The world turn of each transform of the figure in a frame of a project
// text (from 0): its bone items, one per transform below the figure in the
// editors' order (each before its children, depth first), the Euler angles
// after the place.
std::map<std::string, Quaternionf> FrameTurns(const std::string& text, size_t frame)
{
    std::vector<std::string> names;
    for (const GameObjectDescription& root : MakePosableFigureObjects(0))
        if (root.name == Names::kOrientationHolderName)
            for (const GameObjectDescription& child : root.children)
                if (child.name == Names::kFigureName && !child.children.empty())
                    AppendPreorderNames(child.children.front(), names);
    std::istringstream lines(text);
    std::string line;
    for (size_t k = 0; k < 4 + frame; ++k)
        std::getline(lines, line);
    std::map<std::string, Quaternionf> turns;
    std::istringstream items(line.substr(0, line.find('#')));
    std::string item;
    for (size_t i = 0; i < names.size() && std::getline(items, item, '*'); ++i)
    {
        std::replace(item.begin(), item.end(), ',', ' ');
        std::istringstream numbers(item);
        float n[6];
        for (float& value : n)
            numbers >> value;
        turns[names[i]] = EulerToQuaternion(Vector3f(Deg2Rad(n[3]), Deg2Rad(n[4]), Deg2Rad(n[5])), kOrderDefault);
    }
    return turns;
}

float DegreesApart(const Quaternionf& a, const Quaternionf& b)
{
    const float dot = std::min(1.0f, std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w));
    return Rad2Deg(2.0f * std::acos(dot));
}

std::string ProjectCaseName(const ::testing::TestParamInfo<size_t>& info)
{
    const ProjectCase c = ProjectCases()[info.param];
    return "Mode" + std::to_string(c.mode) + "Row" + std::to_string(c.row);
}

// The row opens a project of several frames: the figure shows its first
// frame's pose, each frame shows as stored while it is exported (a frame
// put back is not solved away from its pose), the export writes as many
// PNG files, and the figure's part
// of the first and the last differs in more than 0.5 % of its pixels (the
// animation moves). Nothing is logged amiss.
TEST_P(BuiltInProjectPlayerTest, TheRowOpensAnAnimationWhoseFramesDiffer)
{
    const ProjectCase c = ProjectCases()[GetParam()];
    const std::vector<FrameEditorSampleProject> samples = MakeFrameEditorSampleProjects();
    ASSERT_LT(c.row, samples.size());
    size_t frames = 0;
    std::istringstream(samples[c.row].text) >> frames;
    ASSERT_GE(frames, 2u);
    std::string data;
    std::string error;
    ASSERT_TRUE(ModeData(0, data, error)) << error;
    std::ofstream(At("feed.txt")) << ProjectFeed(c);
    const ProgramRun run = RunProgram(VELTO_PLAYER_PROGRAM,
                                      "--data '" + data + "' --headless --api gles3 --screen " + kScreenOption + " --events '" +
                                          At("feed.txt") + "' --home '" + At("home") + "'",
                                      m_Root.string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]);

    // Opened, the figure shows the first frame's pose: every part the
    // probe reads stands within 2 degrees of the text's turn for it.
    const ProbeLog log = ReadProbeLog(run.err);
    size_t compared = 0;
    float farthest = 0.0f;
    for (const auto& [name, turn] : FrameTurns(samples[c.row].text, 0))
    {
        Quaternionf shown;
        if (!log.RotationAt(name, kProjectExportAt - 0.2f, shown))
            continue;
        ++compared;
        farthest = std::max(farthest, DegreesApart(shown, turn));
        EXPECT_LE(DegreesApart(shown, turn), 2.0f) << name << " stands off the first frame's pose";
    }
    EXPECT_GE(compared, 15u) << "the probe read back too few of the figure's parts";
    RecordProperty("farthestFromFirstFrame", std::to_string(farthest));
    // Each frame is seen during the export as the project stores it: every
    // part the probe reads within 2 degrees of the frame at some reading
    // (this also tells apart the projects that begin in the same pose: a
    // step, a squat and a bow all start at rest). The worst frame's figure
    // is recorded.
    float worstFrame = 0.0f;
    for (size_t f = 0; f < frames; ++f)
    {
        const std::map<std::string, Quaternionf> turns = FrameTurns(samples[c.row].text, f);
        // The reading nearest the frame: its part farthest off.
        float nearest = 360.0f;
        std::string farthestPart;
        for (const float at : log.readingTimes)
        {
            if (at < kProjectExportAt)
                continue;
            float off = 0.0f;
            std::string part;
            for (const auto& [name, turn] : turns)
            {
                Quaternionf shown;
                if (log.RotationAt(name, at, shown) && DegreesApart(shown, turn) > off)
                {
                    off = DegreesApart(shown, turn);
                    part = name;
                }
            }
            if (off < nearest)
            {
                nearest = off;
                farthestPart = part;
            }
        }
        EXPECT_LE(nearest, 2.0f) << samples[c.row].name << "'s frame " << (f + 1) << " never shows during the export: at best "
                                 << farthestPart << " stands " << nearest << " degrees off it";
        worstFrame = std::max(worstFrame, nearest);
    }
    RecordProperty("farthestFromAnExportedFrame", std::to_string(worstFrame));

    std::vector<std::filesystem::path> pngs;
    if (std::filesystem::is_directory(At("home/Documents")))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(At("home/Documents")))
            if (entry.path().extension() == ".png")
                pngs.push_back(entry.path());
    std::sort(pngs.begin(), pngs.end());
    ASSERT_EQ(pngs.size(), frames) << samples[c.row].name << "'s frames exported\n" << run.err;
    const size_t differing = FigureRegionDifference(ReadPicture(pngs.front()), ReadPicture(pngs.back()));
    const size_t area = static_cast<size_t>(800 - 120) * static_cast<size_t>(kScreen.y * 0.86f - 60.0f);
    EXPECT_GT(differing * 200, area) << differing << " of " << area << " pixels differ between the first and the last frame";
    RecordProperty("differing", std::to_string(differing));
}

INSTANTIATE_TEST_SUITE_P(BuiltInProjects, BuiltInProjectPlayerTest, ::testing::Range<size_t>(0, ProjectCases().size()), ProjectCaseName);
} // namespace
