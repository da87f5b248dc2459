#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <ifaddrs.h>
#include <net/if.h>
#include <unistd.h>

#include "App/Shared/ContentNames.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoManager.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerFeed.h"
#include "Tools/BundleMaker/Tests/Player/PlayerLogFaults.h"
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

// The frame editor's position drags and its touch orbit camera, measured on
// the moved objects themselves: the default Data folder (opening on the
// menu) with the pose probe beside the figure of the mode-5 scene, run by
// the probe player with the null renderer on a 900 x 600 screen. The tour of
// the demo button drags the hands' goal markers with the chain drags and
// the body's goal with the coupled lift; the probe logs every goal marker
// and every object the drags carry, so each drag is read back step by step.
// A finger moved at the screen's left edge, where the view camera's rig
// takes no input, turns the second camera alone. The mode-2 scene's sample
// frame loaders are read back by the sample frames probe.
namespace
{
namespace Names = ContentNames;
using namespace player_tests;

const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "600x900@1";
constexpr float kFrameRate = 30.0f;
constexpr float kDemoTap = 3.0f;
// Past the tour's last drag (the coupled lift of its sixth chapter).
constexpr float kTourQuit = 40.0f;

struct Pose
{
    Vector3f position;
    Quaternionf rotation;
};

// The probe's lines of one load of a scene: each name's poses by frame.
struct SceneLog
{
    std::string scene;
    std::map<std::string, std::vector<std::pair<int, Pose>>> samples;
    // The main camera's field of view by frame (the screen probe's lines).
    std::vector<std::pair<int, float>> fieldsOfView;

    bool Has(const std::string& name) const { return samples.count(name) != 0; }
    // The pose in `frame`: the last logged at or before it.
    Vector3f At(const std::string& name, int frame) const
    {
        const auto found = samples.find(name);
        if (found == samples.end() || found->second.empty())
            return Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f position = found->second.front().second.position;
        for (const auto& [at, sample] : found->second)
            if (at <= frame)
                position = sample.position;
        return position;
    }
    Quaternionf RotationAt(const std::string& name, int frame) const
    {
        Quaternionf rotation = Quaternionf::identity();
        const auto found = samples.find(name);
        if (found != samples.end())
            for (const auto& [at, sample] : found->second)
                if (at <= frame || rotation == Quaternionf::identity())
                    rotation = sample.rotation;
        return rotation;
    }
    float FieldOfViewAt(int frame) const
    {
        float degrees = 0.0f;
        for (const auto& [at, fov] : fieldsOfView)
            if (at <= frame || degrees == 0.0f)
                degrees = fov;
        return degrees;
    }
    // The frames (after the first) in which the name's pose changed.
    std::vector<int> Moves(const std::string& name) const
    {
        std::vector<int> frames;
        const auto found = samples.find(name);
        if (found != samples.end())
            for (size_t i = 1; i < found->second.size(); ++i)
                frames.push_back(found->second[i].first);
        return frames;
    }
};

std::vector<SceneLog> ReadSceneLogs(const std::string& log)
{
    std::vector<SceneLog> scenes;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        if (const size_t screen = line.find(PlayerProbes::kScreenLine); screen != std::string::npos)
        {
            std::istringstream fields(line.substr(screen + std::string(PlayerProbes::kScreenLine).size()));
            int frame = 0;
            float values[8] = {};
            if (!scenes.empty() && fields >> frame >> values[0] >> values[1] >> values[2] >> values[3] >> values[4] >> values[5] >>
                                       values[6] >> values[7])
                scenes.back().fieldsOfView.push_back({frame, values[7]});
            continue;
        }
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
            scenes.emplace_back();
            fields >> scenes.back().scene;
            continue;
        }
        Pose pose;
        if (!scenes.empty() && fields >> pose.position.x >> pose.position.y >> pose.position.z >> pose.rotation.x >> pose.rotation.y >>
                                   pose.rotation.z >> pose.rotation.w)
            scenes.back().samples[name].push_back({frame, pose});
    }
    return scenes;
}

// Runs of frames no more than a few apart: one drag each.
std::vector<std::pair<int, int>> Windows(const std::vector<int>& frames)
{
    std::vector<std::pair<int, int>> windows;
    for (const int frame : frames)
        if (windows.empty() || frame - windows.back().second > 3)
            windows.push_back({frame, frame});
        else
            windows.back().second = frame;
    return windows;
}

Vector3f Moved(const SceneLog& log, const std::string& name, const std::pair<int, int>& window)
{
    return log.At(name, window.second) - log.At(name, window.first - 1);
}

std::string Text(const Vector3f& v)
{
    std::ostringstream text;
    text.precision(4);
    text << std::fixed << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return text.str();
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    EXPECT_LE(Magnitude(actual - expected), tolerance) << what << ": moved " << Text(actual) << ", expected " << Text(expected);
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

// The suite's Data folder, made once for the run's tests and read only.
std::string& SuiteData()
{
    static std::string data;
    return data;
}

// The preferences a run starts with, in the player's preferences file of
// the run's home: integers and texts by key.
void WritePreferences(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries)
{
    const std::filesystem::path folder = SuitePath(name + "-home") + "/Library/Preferences";
    std::filesystem::create_directories(folder);
    std::string text = "{\"format\":\"velto-user-defaults\",\"version\":1,\"entries\":{";
    for (size_t i = 0; i < entries.size(); ++i)
        text += (i > 0 ? "," : "") + std::string("\"") + entries[i].first + "\":" + entries[i].second;
    std::ofstream(folder / "velto-user-defaults.json") << text << "}}";
}

ProgramRun RunFeed(const std::string& name, const std::string& feed)
{
    std::ofstream(SuitePath(name + ".txt")) << feed;
    return RunProgram(VELTO_PLAYER_PROGRAM,
                      "--data '" + SuiteData() + "' --headless --api none --screen " + kScreenOption + " --events '" +
                          SuitePath(name + ".txt") + "' --home '" + SuitePath(name + "-home") + "'",
                      SuiteRoot().string());
}

void ExpectCleanRun(const ProgramRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;
}

// The yaw of a point about the figure's pivot, degrees (0 in front of the
// figure, growing to its left as the view camera stands).
float YawAboutPivot(const Vector3f& point)
{
    const SceneDescription scene = MakeFrameEditorSceneDescription();
    const GameObjectDescription* pivot = FindRoot(scene, kTourFigurePivotName);
    const Vector3f away = point - (pivot != nullptr ? pivot->localPosition : Vector3f::zero);
    return Rad2Deg(std::atan2(away.x, away.z));
}

class DragPlayerTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = PlayerProbes::GetProbePlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
        if (s_Made)
            return;
        SuiteRoot() = std::filesystem::temp_directory_path() / ("velto-drag-" + std::to_string(::getpid()));
        std::filesystem::remove_all(SuiteRoot());
        std::filesystem::create_directories(SuiteRoot());
        // Made once for the run's shards, read only (SharedTestFolders.h).
        std::filesystem::path folder;
        std::string error;
        ASSERT_TRUE(SharedTestFolder(ProcessKey("drag-data"), MakeProbedData, folder, error)) << error;
        SuiteData() = (folder / "Data").string();
        s_Made = true;
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
    // The default folder opening on the menu, with the banner probe on the
    // menu and the pose, screen and sample frames probes beside the two
    // editors' figures.
    static bool MakeProbedData(const std::filesystem::path& made, std::string& failure)
    {
        DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
        bool probed = false;
        bool bannerProbed = false;
        for (SceneDescription& scene : description.scenes)
        {
            if (scene.path.find(Names::kMainMenuSceneName) != std::string::npos && !scene.roots.empty())
            {
                ComponentDescription probe;
                probe.script = "PlayerProbes.BannerProbe";
                scene.roots.front().components.push_back(probe);
                bannerProbed = true;
            }
            const bool first = scene.path.find(Names::kModeSceneNames[5]) != std::string::npos;
            const bool second = scene.path.find(Names::kModeSceneNames[2]) != std::string::npos;
            if (!first && !second)
                continue;
            for (GameObjectDescription& root : scene.roots)
                if (root.name == Names::kOrientationHolderName)
                {
                    for (const char* script : {"PlayerProbes.PoseProbe", "PlayerProbes.ScreenProbe", "PlayerProbes.SampleFramesProbe"})
                    {
                        if (first && std::string(script) == "PlayerProbes.SampleFramesProbe")
                            continue;
                        ComponentDescription probe;
                        probe.script = script;
                        root.components.push_back(probe);
                    }
                    probed = true;
                }
        }
        if (!probed || !bannerProbed)
        {
            failure = !probed ? "no frame editor's figure to probe" : "no menu scene to probe";
            return false;
        }
        return MakeDataFolder(description, "test", (made / "Data").string(), ArchiveMode::kNone, false, failure) == MakeFolderResult::kMade;
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(SuiteRoot());
        s_Made = false;
    }

    static bool s_Made;
};

bool DragPlayerTest::s_Made = false;

// The tour's scene (the editor's scene loaded again with the tour pending),
// the 3:2 screen's column of the tour's tables: each of the four drags of a
// hand's goal moves the goal by the pointer's trail (0.8 of the glide, in
// the pointer's points, taken as screen points by the view camera at the
// goal's distance); it carries the drag's chain by 0.7, 0.5, 0.3, 0.1 and
// -0.1 of the goal's motion and the goal's two height followers by its
// motion, lowered by 0.3 of its motion in x (the goal stands above either
// floor); the partner's followers take the partner's motion (it stands
// still). The body's lift raises the body's goal (as far as the goal's box
// about the pelvis lets it) and lifts its coupled object by the goal's
// motion in x alone.
TEST_F(DragPlayerTest, TheTourDragsMoveTheGoalsAndCarryTheirChainsFollowersAndLift)
{
    const ProgramRun run = RunFeed("tour", Tap(0.5f, MainMenuButtonCentre(kScreen, 5)) + Tap(kDemoTap, TourDemoButtonCentre(kScreen)) +
                                               Seconds(kTourQuit) + " quit\n");
    ExpectCleanRun(run);
    const std::vector<SceneLog> scenes = ReadSceneLogs(run.err);
    ASSERT_GE(scenes.size(), 2u) << "the tour's scene never loaded:\n" << run.err;
    const SceneLog& tour = scenes[1];
    EXPECT_EQ(tour.scene, Names::kModeSceneNames[5]);

    struct HandDrag
    {
        int side;
        // The glide from the press to the release, pointer points.
        Vector2f glide;
    };
    // Chapters 2 and 4: the left goal, then the right, twice.
    const HandDrag expected[] = {{0, Vector2f(0.0f, 7.68f - 30.72f)},
                                 {1, Vector2f(0.0f, 15.36f - 23.04f)},
                                 {0, Vector2f(0.0f, 84.48f - 30.72f)},
                                 {1, Vector2f(0.0f, 38.4f - 23.04f)}};
    constexpr float kTrail = 0.8f;
    const std::string goals[] = {Names::kLeftHandGoalName, Names::kRightHandGoalName};
    const std::string holders[] = {"LeftHandDrag", "RightHandDrag"};
    std::vector<std::pair<std::pair<int, int>, int>> drags;
    for (int side = 0; side < 2; ++side)
    {
        ASSERT_TRUE(tour.Has(holders[side] + "/Chain1")) << "the probe read no chain of " << holders[side];
        for (const std::pair<int, int>& window : Windows(tour.Moves(holders[side] + "/Chain1")))
            drags.push_back({window, side});
    }
    std::sort(drags.begin(), drags.end());
    ASSERT_EQ(drags.size(), std::size(expected)) << "the hands' goals were dragged other than four times";
    const float weights[] = {0.7f, 0.5f, 0.3f, 0.1f, -0.1f};
    for (size_t d = 0; d < drags.size(); ++d)
    {
        const auto& [window, side] = drags[d];
        const std::string& holder = holders[side];
        SCOPED_TRACE(holder + " from frame " + std::to_string(window.first) + " to " + std::to_string(window.second));
        EXPECT_EQ(side, expected[d].side) << "drag " << d;
        const Vector3f part = Moved(tour, goals[side], window);
        const Vector3f partner = Moved(tour, goals[1 - side], window);
        // Where the finger's points land at the goal's distance.
        const int press = window.first - 1;
        const Quaternionf view = tour.RotationAt("camera", press);
        const float distance = Magnitude(tour.At(goals[side], press) - tour.At("camera", press));
        const float perPoint = 2.0f * distance * std::tan(Deg2Rad(0.5f * tour.FieldOfViewAt(press))) / kScreen.y;
        const Vector3f meant = (RotateVectorByQuat(view, Vector3f(1.0f, 0.0f, 0.0f)) * expected[d].glide.x +
                                RotateVectorByQuat(view, Vector3f(0.0f, 1.0f, 0.0f)) * expected[d].glide.y) *
                               (kTrail * perPoint);
        std::cout << holder << " frames " << window.first << ".." << window.second << ": the goal moved " << Text(part) << " for "
                  << Text(meant) << ", its partner " << Text(partner) << "\n";
        ExpectNear(part, meant, 0.02f * Magnitude(meant) + 1e-4f, "the goal");
        for (int k = 0; k < 5; ++k)
            ExpectNear(Moved(tour, holder + "/Chain" + std::to_string(k + 1), window), part * weights[k], 1e-4f,
                       "chain object " + std::to_string(k + 1));
        for (const char* follower : {"FollowerA", "FollowerB"})
            ExpectNear(Moved(tour, holder + "/" + follower, window), Vector3f(part.x, part.y - 0.3f * part.x, part.z), 1e-4f, follower);
        for (const char* follower : {"FollowerC", "FollowerD"})
            ExpectNear(Moved(tour, holder + "/" + follower, window), Vector3f(partner.x, partner.y - 0.3f * partner.x, partner.z), 1e-4f,
                       follower);
    }

    const std::vector<std::pair<int, int>> lifts = Windows(tour.Moves("BodyLift/Segment"));
    ASSERT_EQ(lifts.size(), 1u) << "the coupled lift's follower moved in other than one drag";
    const Vector3f body = Moved(tour, Names::kBodyGoalName, lifts[0]);
    std::cout << "BodyLift frames " << lifts[0].first << ".." << lifts[0].second << ": the goal moved " << Text(body) << "\n";
    EXPECT_GT(body.y, 0.005f) << "the body's goal was not raised";
    ExpectNear(Moved(tour, "BodyLift/Coupled", lifts[0]), Vector3f(0.0f, body.x, 0.0f), 1e-5f, "the coupled object");
}

// A finger moved 30 points to the right at the screen's left edge (outside
// the view camera rig's area, over no part) turns the second camera's touch
// orbit by 0.2 degrees a point about the figure's pivot, from the view's 30
// degrees to 36, at the rig's distance, looking at the pivot; the view
// camera stays where it stood.
TEST_F(DragPlayerTest, AFingerAtTheLeftEdgeTurnsTheSecondCameraAloneAboutThePivot)
{
    constexpr float kDragAt = 3.0f;
    const Vector2f edge(15.0f, 300.0f);
    const ProgramRun run = RunFeed("orbit", Tap(0.5f, MainMenuButtonCentre(kScreen, 5)) + Drag(kDragAt, edge, Vector2f(30.0f, 0.0f), 20) +
                                                "4.500 quit\n");
    ExpectCleanRun(run);
    const std::vector<SceneLog> scenes = ReadSceneLogs(run.err);
    ASSERT_EQ(scenes.size(), 1u) << run.err;
    const SceneLog& editor = scenes[0];
    ASSERT_TRUE(editor.Has("second")) << run.err;
    ASSERT_TRUE(editor.Has("camera")) << run.err;
    const std::vector<int> moves = editor.Moves("second");
    ASSERT_FALSE(moves.empty()) << "the second camera never moved";
    const int before = moves.front() - 1;
    const int after = moves.back();
    const float secondBefore = YawAboutPivot(editor.At("second", before));
    const float secondAfter = YawAboutPivot(editor.At("second", after));
    const float viewBefore = YawAboutPivot(editor.At("camera", before));
    const float viewAfter = YawAboutPivot(editor.At("camera", after));
    std::cout << "second camera " << secondBefore << " -> " << secondAfter << " degrees; view camera " << viewBefore << " -> "
              << viewAfter << "\n";
    EXPECT_NEAR(secondBefore, 30.0f, 0.05f);
    EXPECT_NEAR(secondAfter, 36.0f, 0.5f);
    EXPECT_NEAR(viewAfter, viewBefore, 0.01f) << "the view camera's rig took the edge's finger";
    EXPECT_NEAR(viewBefore, 30.0f, 0.05f);
    const SceneDescription scene = MakeFrameEditorSceneDescription();
    const GameObjectDescription* pivot = FindRoot(scene, kTourFigurePivotName);
    ASSERT_NE(pivot, nullptr);
    EXPECT_NEAR(Magnitude(editor.At("second", after) - pivot->localPosition), Magnitude(editor.At("camera", after) - pivot->localPosition),
                1e-3f)
        << "the second camera left the rig's distance";
    const auto& samples = editor.samples.at("second");
    Quaternionf rotation = samples.front().second.rotation;
    for (const auto& [at, sample] : samples)
        if (at <= after)
            rotation = sample.rotation;
    const Vector3f forward = RotateVectorByQuat(rotation, Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f toPivot = Normalize(pivot->localPosition - editor.At("second", after));
    EXPECT_GT(Dot(forward, toPivot), 0.9999f) << "the second camera does not look at the pivot";
}

// The mode-2 scene's sample frames: its loader and applier hold the first
// built-in project ("Wave", four frames) as the editor's saved project text
// and read it at their start with the editor's own reader: the loader's list
// and the applier's first entries are frame 0 with the count 4 and the four
// frames, frame 1's second part position the move handle's written place.
TEST_F(DragPlayerTest, TheSecondEditorsSampleFramesAreTheShippedProjectsFrames)
{
    const ProgramRun run = RunFeed("samples", Tap(0.5f, MainMenuButtonCentre(kScreen, 2)) + "3.000 quit\n");
    ExpectCleanRun(run);
    const size_t at = run.err.find(PlayerProbes::kSampleFramesLine);
    ASSERT_NE(at, std::string::npos) << run.err;
    std::istringstream fields(run.err.substr(at + std::string(PlayerProbes::kSampleFramesLine).size()));
    std::string loaderWord, applierWord, secondWord, pointWord;
    int entries = 0, count = 0, filled = 0, appliedCount = 0;
    Vector3f second;
    ASSERT_TRUE(fields >> loaderWord >> entries >> count >> applierWord >> filled >> appliedCount >> secondWord >> pointWord >> second.x >>
                second.y >> second.z)
        << run.err.substr(at, 200);
    EXPECT_EQ(entries, 5);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(filled, 5);
    EXPECT_EQ(appliedCount, 4);
    // The move handle's place: its holder's under the figure's feet plus
    // its own, as the project text writes it.
    const SceneDescription scene = MakeFrameEditorSceneDescription();
    Vector3f handle = Vector3f::zero;
    for (const GameObjectDescription& root : scene.roots)
        if (root.name == Names::kMoveHandleHolderName)
            for (const GameObjectDescription& child : root.children)
                if (child.name == Names::kMoveHandleName)
                    handle = root.localPosition + child.localPosition;
    EXPECT_LE(Magnitude(second - handle), 1e-3f) << Text(second) << " for " << Text(handle);
}

// The mode-2 scene's sample frames handed to the editor by the loader's
// "Load" (no button of the scene calls it: the probe does, after the
// loader's start): the editor first puts its follower, the whole figure's
// handle, back at its controller's stored place, far from the figure; then
// it holds the project's four frames and shows frame 1, whose pose the
// figure takes (the wave's raised right arm, 60 degrees off the start pose).
TEST_F(DragPlayerTest, TheSampleFramesLoadRestoresTheFollowerAndShowsFrameOne)
{
    WritePreferences("samples-load", {{PlayerProbes::kSampleLoadKey, "{\"i\":1}"}});
    const ProgramRun run = RunFeed("samples-load", Tap(0.5f, MainMenuButtonCentre(kScreen, 2)) + "3.000 quit\n");
    ExpectCleanRun(run);
    const size_t before = run.err.find(PlayerProbes::kSampleBeforeLine);
    ASSERT_NE(before, std::string::npos) << run.err;
    const float angleBefore = std::stof(run.err.substr(before + std::string(PlayerProbes::kSampleBeforeLine).size()));
    EXPECT_GT(angleBefore, 50.0f) << "frame 1's pose is not the start pose";

    const size_t at = run.err.find(PlayerProbes::kSampleLoadedLine);
    ASSERT_NE(at, std::string::npos) << run.err;
    std::istringstream fields(run.err.substr(at + std::string(PlayerProbes::kSampleLoadedLine).size()));
    std::string framesWord, currentWord, followerWord, angleWord;
    int frames = 0, current = 0;
    Vector3f follower;
    float angle = -1.0f;
    ASSERT_TRUE(fields >> framesWord >> frames >> currentWord >> current >> followerWord >> follower.x >> follower.y >> follower.z >>
                angleWord >> angle)
        << run.err.substr(at, 200);
    std::cout << "before the load " << angleBefore << " degrees off frame 1; after: frames " << frames << ", current " << current
              << ", follower " << Text(follower) << ", " << angle << " degrees off frame 1\n";
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(current, 1);
    EXPECT_NEAR(follower.x, -112213.38f, 0.01f);
    EXPECT_NEAR(follower.y, -113.93485f, 0.001f);
    EXPECT_NEAR(follower.z, -1.01f, 0.001f);
    EXPECT_LT(angle, 0.01f) << "the figure does not stand in frame 1's pose";
}

// Whether the machine has a network interface up besides the loopback (the
// player's reachability test).
bool HasNetworkInterface()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return false;
    bool up = false;
    for (const ifaddrs* entry = interfaces; entry != nullptr && !up; entry = entry->ifa_next)
        up = entry->ifa_addr != nullptr && (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0;
    freeifaddrs(interfaces);
    return up;
}

// The menu's remote banner with an index address configured (a port of
// this machine's loopback that takes no connection: nothing leaves the
// machine) and a refresh asked as the editors ask it: with no network at
// all (the player in a network namespace of its own, without interfaces)
// the download fails, the banner image is switched off and the offline
// notice shows; with network but a failing server nothing changes.
TEST_F(DragPlayerTest, TheMenusBannerShowsTheOfflineNoticeOnlyWithoutNetwork)
{
    const std::string address = "{\"s\":\"http://127.0.0.1:9/velto-index.txt?\"}";
    // The download's failure comes from another thread in real time while
    // the headless clock moves at the frames' pace: two minutes of frames
    // leave a loaded machine's scheduler room to deliver it (on two cores
    // shared with eight busy loops, six seconds of frames ended before it in
    // most runs).
    const std::string feed = "120.000 quit\n";
    const auto lines = [](const std::string& log)
    {
        std::vector<std::string> found;
        std::istringstream text(log);
        std::string line;
        while (std::getline(text, line))
            if (const size_t at = line.find(PlayerProbes::kBannerLine); at != std::string::npos)
            {
                std::string entry = line.substr(at + std::string(PlayerProbes::kBannerLine).size());
                entry.erase(entry.find_last_not_of(' ') + 1);
                found.push_back(entry);
            }
        return found;
    };

    const ProgramRun alone = RunProgram("unshare", "-rn true", SuiteRoot().string());
    if (alone.exitCode != 0)
        GTEST_SKIP() << "no network namespace of its own for the player here: " << alone.err;
    WritePreferences("offline", {{Names::kBannerIndexAddressKey, address}});
    std::ofstream(SuitePath("offline.txt")) << feed;
    const ProgramRun offline = RunProgram("unshare",
                                          "-rn '" + std::string(VELTO_PLAYER_PROGRAM) + "' --data '" + SuiteData() +
                                              "' --headless --api none --screen " + kScreenOption + " --events '" + SuitePath("offline.txt") +
                                              "' --home '" + SuitePath("offline-home") + "'",
                                          SuiteRoot().string());
    EXPECT_EQ(offline.exitCode, 0) << offline.err;
    EXPECT_EQ(lines(offline.err), (std::vector<std::string>{"notice 0 image 1", "notice 1 image 0"})) << offline.err;

    if (!HasNetworkInterface())
        GTEST_SKIP() << "the machine has no network: the run with network is not made";
    WritePreferences("online", {{Names::kBannerIndexAddressKey, address}});
    const ProgramRun online = RunFeed("online", feed);
    ExpectCleanRun(online);
    EXPECT_EQ(lines(online.err), (std::vector<std::string>{"notice 0 image 1"})) << online.err;
}
} // namespace
