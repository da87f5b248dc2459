#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "App/Shared/BipedFigure.h"
#include "App/Shared/ContentNames.h"
#include "Host/iOS/Tests/VirtualDisplay.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/Sanitizers.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFigure.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerFeed.h"
#include "Tools/BundleMaker/Tests/Player/PlayerLogFaults.h"
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

// Posing as a user poses, through the player: the default Data folder with
// the pose probe (PlayerProbes.h) beside the frame editor's figure, then
// velto-probe-player with the OpenGL ES device on a 900 x 600 screen and a
// scripted feed: the menu's mode-5 button, then for every body part, goal
// marker and handle of the figure a drag in each direction its controller
// turns or moves it, each followed by the undo button (or the reset button
// where the controller leaves no undo step), frames captured before every
// drag, at its release and after a tap on empty space. The probe reads back
// every transform of the figure and the view camera whenever one changes, so
// each drag is measured on the part itself: its turn about the axis its
// controller turns it, or its move; the captures show the figure's outline
// change and the highlight come and go. The cases run in a few groups, one
// player run and one test each (PoseGroup), so that the executable's shards
// share them out.
namespace
{
namespace Names = ContentNames;
using namespace player_tests;

const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "600x900@1";
constexpr float kFrameRate = 30.0f;
// Every drag takes 20 ticks of the player's 30 a second.
constexpr int kDragTicks = 20;
// A slot of the feed: the capture before, the drag, the capture at its
// release (kReleaseCapture in), a tap on empty space, the capture after
// (kAfterCapture in), the undo (or the reset), in this many seconds.
constexpr float kSlot = 1.3f;
constexpr float kReleaseCapture = 0.83f;
constexpr float kAfterCapture = 1.0f;
constexpr size_t kCapturesPerCase = 3;
constexpr float kFirstSlot = 3.0f;
// Where the pointer rests on empty space, left of the figure: a tap there
// clears the selection display before a capture.
const Vector2f kEmptySpace(150.0f, 250.0f);

Vector2f EditorButton(const char* handler)
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == handler)
            return FrameEditorButtonCentre(i, kScreen);
    ADD_FAILURE() << "no editor button calls " << handler;
    return Vector2f(0.0f, 0.0f);
}

Vector2f ScreenOf(const Vector3f& world)
{
    return FrameEditorScreenPoint(world, kScreen);
}

// What a drag does to its piece, by its controller's member row.
enum class Effect
{
    // A turn about the part's own x or y axis (PartDragController08: local
    // y by the horizontal drag, local x by the vertical one, both against
    // the finger).
    kTurnOwnX,
    kTurnOwnY,
    // A turn about the world's up axis (the turn handle).
    kTurnWorldUp,
    // A move of the measured object with the finger (the goal markers, the
    // move handle).
    kMove,
    // Nothing moves (the reset marker only puts the goals back).
    kNothing,
};

struct PoseCase
{
    std::string name;
    // The transform the probe measures (a bone, a marker or the pelvis),
    // and the bone that must be back in place after the undo or the reset.
    std::string measured;
    std::string restored;
    Vector2f from;
    Vector2f by;
    Effect effect;
    // The sign of the turn about the axis, or of the move along the finger.
    float sense;
    // A limb's drag leaves the head's part of the screen alone.
    bool limb;
    // The controller leaves an undo step; otherwise the reset button puts
    // the figure back.
    bool undoable;
};

bool IsTrunk(const std::string& bone)
{
    for (const char* trunk : {"Pelvis", "Spine", "Chest", "Neck", "Head"})
        if (bone == trunk)
            return true;
    return false;
}

// Where a part is touched: the middle of its mesh, but off the goal marker
// that sits at the pelvis's joint, beside the markers at the ankles, and at
// the shoulders' ends that show beside the chest.
Vector2f PartTouch(const char* bone)
{
    const std::string name = bone;
    if (name == "Pelvis")
        return ScreenOf(PosableFigureRestPoint(bone, Vector3f(0.11f, 0.0f, 0.0f)));
    if (name == "LeftFoot" || name == "RightFoot")
        return ScreenOf(PosableFigureRestPoint(bone, Vector3f(0.0f, -0.04f, 0.08f)));
    // The shoulders' outer ends, beside the chest.
    if (name == "LeftShoulder" || name == "RightShoulder")
        return ScreenOf(PosableFigureRestPoint(bone, Vector3f(0.0f, 0.0f, 0.115f)));
    return ScreenOf(PosableFigurePartCentre(bone));
}

std::vector<PoseCase> PoseCases()
{
    std::vector<PoseCase> cases;
    // Every body part (PartDragController08): 90 points to the right turns it
    // about its own y axis, 90 up about its own x axis, both by negative
    // angles.
    for (size_t i = 0; i < kFigurePartSetupCount; ++i)
    {
        const char* bone = kFigurePartSetups[i].bone;
        const bool limb = !IsTrunk(bone);
        cases.push_back(
            {std::string(bone) + " right", bone, bone, PartTouch(bone), Vector2f(90.0f, 0.0f), Effect::kTurnOwnY, -1.0f, limb, true});
        cases.push_back(
            {std::string(bone) + " up", bone, bone, PartTouch(bone), Vector2f(0.0f, -90.0f), Effect::kTurnOwnX, -1.0f, limb, true});
    }
    // The goal markers (PartDragController101): the joint a marker pulls
    // follows it as the finger drags it 60 points, two ways each, toward
    // where the joint can reach: the hands across toward the body and up,
    // the feet aside and up, the spine's top aside and down (the spine
    // stands straight), the pelvis aside and up.
    const struct
    {
        const char* goal;
        const char* joint;
        Vector2f first;
        Vector2f second;
    } goals[] = {
        {Names::kLeftHandGoalName, "LeftHand", Vector2f(-60.0f, 0.0f), Vector2f(0.0f, -60.0f)},
        {Names::kRightHandGoalName, "RightHand", Vector2f(60.0f, 0.0f), Vector2f(0.0f, -60.0f)},
        {Names::kLeftFootGoalName, "LeftFoot", Vector2f(60.0f, 0.0f), Vector2f(0.0f, -60.0f)},
        {Names::kRightFootGoalName, "RightFoot", Vector2f(60.0f, 0.0f), Vector2f(0.0f, -60.0f)},
        {Names::kSpineGoalName, "Chest", Vector2f(60.0f, 0.0f), Vector2f(0.0f, 60.0f)},
        {Names::kBodyGoalName, "Pelvis", Vector2f(60.0f, 0.0f), Vector2f(0.0f, -30.0f)},
    };
    for (const auto& g : goals)
    {
        const bool limb = std::string(g.joint) != "Chest" && std::string(g.joint) != "Pelvis";
        const Vector2f at = ScreenOf(PosableFigureBonePosition(g.joint));
        const auto way = [](const Vector2f& by) { return by.x > 0.0f ? " right" : by.x < 0.0f ? " left" : by.y < 0.0f ? " up" : " down"; };
        cases.push_back({std::string(g.goal) + way(g.first), g.joint, g.joint, at, g.first, Effect::kMove, 1.0f, limb, false});
        cases.push_back({std::string(g.goal) + way(g.second), g.joint, g.joint, at, g.second, Effect::kMove, 1.0f, limb, false});
    }
    // The reset marker puts the limb goals back on their markers at its
    // release; its drag moves nothing.
    const Vector2f reset = ScreenOf(PosableFigureRestPoint("Pelvis", Vector3f(0.6f, 0.0f, 0.0f)));
    cases.push_back({std::string(Names::kResetGoalsName) + " right", "Pelvis", "Pelvis", reset, Vector2f(60.0f, 0.0f), Effect::kNothing,
                     1.0f, true, false});
    // The whole-figure handles (PartDragController03): the move handle
    // carries the figure with the finger, the turn handle turns it about the
    // world's up axis against the finger's horizontal motion.
    const SceneDescription scene = MakeFrameEditorSceneDescription();
    const GameObjectDescription* move = FindRoot(scene, Names::kMoveHandleHolderName);
    const GameObjectDescription* handles = FindRoot(scene, Names::kFigureHandlesObjectName);
    if (move == nullptr || move->children.empty() || handles == nullptr || handles->children.empty())
    {
        ADD_FAILURE() << "the frame editor has no move or turn handle";
        return cases;
    }
    const Vector2f moveAt = ScreenOf(move->localPosition + move->children[0].localPosition + Vector3f(0.0f, 0.01f, 0.13f));
    cases.push_back({"MoveHandle right", "Pelvis", "Pelvis", moveAt, Vector2f(60.0f, 0.0f), Effect::kMove, 1.0f, false, true});
    cases.push_back({"MoveHandle up", "Pelvis", "Pelvis", moveAt, Vector2f(0.0f, -60.0f), Effect::kMove, 1.0f, false, true});
    const Vector2f turnAt = ScreenOf(handles->localPosition + handles->children[0].localPosition + Vector3f(0.0f, 0.01f, 0.0f));
    cases.push_back({"TurnHandle right", "Pelvis", "Pelvis", turnAt, Vector2f(160.0f, 0.0f), Effect::kTurnWorldUp, -1.0f, false, true});
    cases.push_back({"TurnHandle left", "Pelvis", "Pelvis", turnAt, Vector2f(-160.0f, 0.0f), Effect::kTurnWorldUp, 1.0f, false, true});
    return cases;
}

// The groups of cases, each run by a player of its own from the rest pose:
// the body parts in three (each part's two drags together), the goal
// markers, the reset marker and the handles in one.
enum class PoseGroup
{
    kPelvisAndLegs,
    kTrunkHeadAndShoulders,
    kArms,
    kMarkersAndHandles,
};

const struct
{
    PoseGroup group;
    const char* name;
} kPoseGroups[] = {
    {PoseGroup::kPelvisAndLegs, "PelvisAndLegs"},
    {PoseGroup::kTrunkHeadAndShoulders, "TrunkHeadAndShoulders"},
    {PoseGroup::kArms, "Arms"},
    {PoseGroup::kMarkersAndHandles, "MarkersAndHandles"},
};

PoseGroup GroupOf(const PoseCase& c)
{
    if (c.effect != Effect::kTurnOwnX && c.effect != Effect::kTurnOwnY)
        return PoseGroup::kMarkersAndHandles;
    const std::string& bone = c.measured;
    if (bone == "Pelvis" || bone.find("Leg") != std::string::npos || bone.find("Foot") != std::string::npos)
        return PoseGroup::kPelvisAndLegs;
    if (bone.find("Arm") != std::string::npos || bone.find("Forearm") != std::string::npos || bone.find("Hand") != std::string::npos)
        return PoseGroup::kArms;
    return PoseGroup::kTrunkHeadAndShoulders;
}

std::vector<PoseCase> PoseCasesOf(PoseGroup group)
{
    std::vector<PoseCase> cases;
    for (PoseCase& c : PoseCases())
        if (GroupOf(c) == group)
            cases.push_back(std::move(c));
    return cases;
}

float SlotStart(size_t index)
{
    return kFirstSlot + kSlot * static_cast<float>(index);
}

// The feed: the menu's mode-5 button, then one slot per case.
std::string PoseFeed(const std::vector<PoseCase>& cases, const Vector2f& modeButton)
{
    std::string feed = Tap(0.5f, modeButton);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const float at = SlotStart(i);
        const PoseCase& c = cases[i];
        feed += Seconds(at) + " capture frame\n";
        feed += Drag(at + 0.1f, c.from, c.by, kDragTicks, kFrameRate);
        feed += Seconds(at + kReleaseCapture) + " capture frame\n";
        feed += Tap(at + 0.85f, kEmptySpace);
        feed += Seconds(at + kAfterCapture) + " capture frame\n";
        feed += Tap(at + kAfterCapture + 0.05f, EditorButton(c.undoable ? "RequestUndo" : "ResetCurrentPose"));
    }
    return feed + Seconds(SlotStart(cases.size()) + 0.2f) + " quit\n";
}

// The probe's read-back: per transform name, its world pose from the frame
// of each line on.
struct Pose
{
    Vector3f position;
    Quaternionf rotation;
};

struct PoseLog
{
    std::map<std::string, std::vector<std::pair<int, Pose>>> samples;
    // The frame count less the frames of the time since start-up: the
    // frame of a feed time is its frames plus this.
    int frameOffset = 0;
    int FrameAt(float seconds) const { return static_cast<int>(std::lround(seconds * kFrameRate)) + frameOffset; }

    bool Has(const std::string& name) const { return samples.count(name) != 0; }
    // The pose in frame `frame`: the last line of that frame or before.
    Pose At(const std::string& name, int frame) const
    {
        const auto found = samples.find(name);
        if (found == samples.end() || found->second.empty())
            return Pose{Vector3f(0.0f, 0.0f, 0.0f), Quaternionf::identity()};
        Pose pose = found->second.front().second;
        for (const auto& [at, sample] : found->second)
            if (at <= frame)
                pose = sample;
        return pose;
    }
    // Whether the transform changed in frames first .. last.
    bool ChangedBetween(const std::string& name, int first, int last) const
    {
        const auto found = samples.find(name);
        if (found == samples.end())
            return false;
        for (const auto& [at, sample] : found->second)
            if (at > first && at <= last)
                return true;
        return false;
    }
};

PoseLog ReadPoseLog(const std::string& log)
{
    PoseLog read;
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
        Pose pose;
        if (fields >> frame >> seconds >> name >> pose.position.x >> pose.position.y >> pose.position.z >> pose.rotation.x >>
            pose.rotation.y >> pose.rotation.z >> pose.rotation.w)
        {
            read.samples[name].push_back({frame, pose});
            read.frameOffset = frame - static_cast<int>(std::lround(seconds * kFrameRate));
        }
    }
    return read;
}

// The signed turn in degrees of `after` against `before` about `axis`, an
// axis of the part's own space (self) or of the world.
float TurnAbout(const Quaternionf& before, const Quaternionf& after, const Vector3f& axis, bool self)
{
    const Quaternionf delta = self ? Inverse(before) * after : after * Inverse(before);
    // q and -q are one rotation: the turn is taken the short way.
    const float sign = delta.w < 0.0f ? -1.0f : 1.0f;
    const float along = sign * (delta.x * axis.x + delta.y * axis.y + delta.z * axis.z);
    return Rad2Deg(2.0f * std::atan2(along, sign * delta.w));
}

struct Box
{
    int left, top, right, bottom;
};

// The pixels between the editor's two button columns (the figure's part of
// the screen) below the message label and above the frame strip, or a box
// about a point.
Box ViewBox()
{
    return Box{120, 60, 800, static_cast<int>(kScreen.y * 0.86f)};
}

Box BoxAbout(const Vector2f& point, int half)
{
    return Box{static_cast<int>(point.x) - half, static_cast<int>(point.y) - half, static_cast<int>(point.x) + half,
               static_cast<int>(point.y) + half};
}

// The figure's outline: a pixel is the figure's unless it shows one of the
// backgrounds (the sky's blue, the ground's grey), alone or under the
// selection display's frame (a light blue at a quarter), so neither the
// highlight's colour nor the frame counts.
using Backgrounds = std::array<std::array<int, 3>, 2>;

bool IsFigurePixel(const Picture& picture, int x, int y, const Backgrounds& backgrounds)
{
    const uint8_t* at = &picture.rgba[(static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * 4];
    const std::array<float, 3> frame = {0.2f * 255.0f, 0.65f * 255.0f, 255.0f};
    for (const std::array<int, 3>& background : backgrounds)
    {
        int plain = 0;
        int framed = 0;
        for (int c = 0; c < 3; ++c)
        {
            plain = std::max(plain, std::abs(int(at[c]) - background[c]));
            framed = std::max(framed, std::abs(int(at[c]) - static_cast<int>(std::lround(0.75f * background[c] + 0.25f * frame[c]))));
        }
        if (plain <= 12 || framed <= 12)
            return false;
    }
    return true;
}

// The pixels of the box whose figure-or-background class differs between
// the two pictures. The backgrounds: the sky at the top's middle and the
// ground at the bottom right corner (beside the frame strip's pieces).
size_t OutlineDifference(const Picture& a, const Picture& b, Box box)
{
    if (a.width == 0 || a.rgba.size() != b.rgba.size())
        return 0;
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, static_cast<int>(a.width));
    box.bottom = std::min(box.bottom, static_cast<int>(a.height));
    const uint8_t* sky = &a.rgba[(2 * static_cast<size_t>(a.width) + a.width / 2) * 4];
    const uint8_t* ground = &a.rgba[(static_cast<size_t>(a.height - 3) * a.width + a.width - 3) * 4];
    const Backgrounds backgrounds = {{{sky[0], sky[1], sky[2]}, {ground[0], ground[1], ground[2]}}};
    size_t differing = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            if (IsFigurePixel(a, x, y, backgrounds) != IsFigurePixel(b, x, y, backgrounds))
                ++differing;
    return differing;
}

// The menu's frame editor button on the screen. False when the menu lacks
// it or its camera.
bool FrameEditorMenuButton(Vector2f& point)
{
    point = MainMenuButtonCentre(kScreen, 5);
    return point.x >= 0.0f;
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

// The run of a group's cases: the player's streams, the probe's read-back
// and the captures in frame order (three a case).
struct PoseRun
{
    player_tests::ProgramRun player;
    PoseLog log;
    std::vector<std::pair<int, std::filesystem::path>> captures;
};

PoseRun* s_Run = nullptr;
std::vector<PoseCase>* s_Cases = nullptr;

// A test a group (kPoseGroups): its cases in one player run, made in its
// set-up; the Data folder once for the suite.
class PosePlayerTest : public BundleMakerTest, public ::testing::WithParamInterface<size_t>
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = PlayerProbes::GetProbePlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
        if (!s_Made)
        {
            SuiteRoot() = std::filesystem::temp_directory_path() / ("velto-pose-" + std::to_string(::getpid()));
            std::filesystem::remove_all(SuiteRoot());
            std::filesystem::create_directories(SuiteRoot());
            // Made once for the run's shards, read only.
            std::filesystem::path folder;
            std::string error;
            ASSERT_TRUE(player_tests::SharedTestFolder(
                player_tests::ProcessKey("pose-data"),
                [](const std::filesystem::path& made, std::string& failure) {
                    DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
                    if (description.scenes.size() < 2)
                    {
                        failure = "the description has no frame editor's scene";
                        return false;
                    }
                    bool probed = false;
                    for (GameObjectDescription& root : description.scenes[1].roots)
                        if (root.name == Names::kOrientationHolderName)
                        {
                            ComponentDescription probe;
                            probe.script = "PlayerProbes.PoseProbe";
                            root.components.push_back(probe);
                            probed = true;
                        }
                    if (!probed)
                    {
                        failure = "the frame editor's scene has no orientation holder";
                        return false;
                    }
                    return MakeDataFolder(description, "test", (made / "Data").string(), ArchiveMode::kNone, false, failure) ==
                           MakeFolderResult::kMade;
                },
                folder, error))
                << error;
            s_Data = (folder / "Data").string();
            s_Made = true;
        }

        Vector2f modeButton;
        ASSERT_TRUE(FrameEditorMenuButton(modeButton)) << "the menu has no frame editor button";

        const std::string group = kPoseGroups[GetParam()].name;
        s_Cases = new std::vector<PoseCase>(PoseCasesOf(kPoseGroups[GetParam()].group));
        ASSERT_FALSE(s_Cases->empty()) << "no case in the group";
        std::ofstream(SuitePath(group + ".txt")) << PoseFeed(*s_Cases, modeButton);
        const std::string shotFolder = SuitePath(group + "-shots");
        s_Run = new PoseRun();
        s_Run->player = player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                                 "--data '" + s_Data + "' --headless --api gles3 --screen " + kScreenOption +
                                                     " --events '" + SuitePath(group + ".txt") + "' --home '" + SuitePath(group + "-home") +
                                                     "' --out '" + shotFolder + "'",
                                                 SuiteRoot().string());
        s_Run->log = ReadPoseLog(s_Run->player.err);
        // The captures in feed order, each at its slot's time: the one
        // before the drag at the slot's start, the one after kAfterCapture in.
        std::vector<std::filesystem::path> shots;
        if (std::filesystem::is_directory(shotFolder))
            for (const auto& entry : std::filesystem::directory_iterator(shotFolder))
                if (entry.path().extension() == ".png")
                    shots.push_back(entry.path());
        std::sort(shots.begin(), shots.end());
        for (size_t i = 0; i < shots.size(); ++i)
        {
            const float offsets[kCapturesPerCase] = {0.0f, kReleaseCapture, kAfterCapture};
            s_Run->captures.push_back({s_Run->log.FrameAt(SlotStart(i / kCapturesPerCase) + offsets[i % kCapturesPerCase]), shots[i]});
        }
    }
    void TearDown() override
    {
        if (s_Run != nullptr)
            std::filesystem::remove_all(SuitePath(std::string(kPoseGroups[GetParam()].name) + "-shots"));
        delete s_Run;
        s_Run = nullptr;
        delete s_Cases;
        s_Cases = nullptr;
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
    static void TearDownTestSuite()
    {
        s_Made = false;
        std::filesystem::remove_all(SuiteRoot());
    }

    static bool s_Made;
    static std::string s_Data;

public:
    // Case i's frames: the capture before its drag and the one after.
    static bool CaseFrames(size_t i, int& before, int& after)
    {
        if (s_Run == nullptr || kCapturesPerCase * i + 2 >= s_Run->captures.size())
            return false;
        before = s_Run->captures[kCapturesPerCase * i].first;
        after = s_Run->captures[kCapturesPerCase * i + 2].first;
        return true;
    }
};

bool PosePlayerTest::s_Made = false;
std::string PosePlayerTest::s_Data;

// The run (one player run for a group's cases, in one test: the run is
// what costs).
void ExpectACleanRun()
{
    EXPECT_EQ(s_Run->player.exitCode, 0) << s_Run->player.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(s_Run->player.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]);
    EXPECT_EQ(s_Run->captures.size(), kCapturesPerCase * s_Cases->size());
    for (const char* name : {"Pelvis", "LeftForearm", "camera", Names::kLeftHandGoalName})
        EXPECT_TRUE(s_Run->log.Has(name)) << "the probe read back no " << name;
}

// Every body part, goal marker and handle turns or moves as its
// controller's row says, by at least 10 degrees or 2 cm, in the sense of the
// finger; the figure's outline changes (a limb's without touching the
// head's part of the screen); the undo puts the part back.
void ExpectEveryControllerPosesItsPart()
{
    std::ostringstream table;
    for (size_t i = 0; i < s_Cases->size(); ++i)
    {
        const PoseCase& c = (*s_Cases)[i];
        SCOPED_TRACE(c.name);
        int before = 0;
        int after = 0;
        ASSERT_TRUE(PosePlayerTest::CaseFrames(i, before, after));
        const Pose start = s_Run->log.At(c.measured, before);
        const Pose end = s_Run->log.At(c.measured, after);
        float amount = 0.0f;
        switch (c.effect)
        {
        case Effect::kTurnOwnX:
        case Effect::kTurnOwnY:
            amount = TurnAbout(start.rotation, end.rotation, c.effect == Effect::kTurnOwnX ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0), true);
            EXPECT_GE(amount * c.sense, 10.0f) << "turned " << amount << " degrees";
            break;
        case Effect::kTurnWorldUp:
            amount = TurnAbout(start.rotation, end.rotation, Vector3f(0, 1, 0), false);
            EXPECT_GE(amount * c.sense, 10.0f) << "turned " << amount << " degrees";
            break;
        case Effect::kMove:
        {
            // The distance moved, signed by whether the move shows on the
            // screen in the finger's direction (within 60 degrees of it).
            const Vector2f shown = ScreenOf(end.position) - ScreenOf(start.position);
            const float along = (shown.x * c.by.x + shown.y * c.by.y) / (Magnitude(c.by) * std::max(Magnitude(shown), 1e-6f));
            amount = 100.0f * Magnitude(end.position - start.position) * (along > 0.5f ? 1.0f : -1.0f);
            EXPECT_GE(amount * c.sense, 2.0f) << "moved " << amount << " cm, shown along the finger by " << along;
            break;
        }
        case Effect::kNothing:
            amount = 100.0f * Magnitude(end.position - start.position);
            EXPECT_LT(amount, 0.1f) << "moved " << amount << " cm";
            break;
        }
        table << c.name << ": " << amount << (c.effect == Effect::kMove || c.effect == Effect::kNothing ? " cm" : " degrees") << "\n";

        const Picture shotBefore = ReadPicture(s_Run->captures[kCapturesPerCase * i].second);
        const Picture shotAfter = ReadPicture(s_Run->captures[kCapturesPerCase * i + 2].second);
        const size_t outline = OutlineDifference(shotBefore, shotAfter, ViewBox());
        if (c.effect == Effect::kNothing)
            EXPECT_LT(outline, 20u) << "the outline changed in " << outline << " pixels";
        else
            EXPECT_GT(outline, 40u) << "the figure's outline changed in " << outline << " pixels";
        if (c.limb)
        {
            const size_t head = OutlineDifference(shotBefore, shotAfter, BoxAbout(ScreenOf(PosableFigurePartCentre("Head")), 18));
            EXPECT_EQ(head, 0u) << "the head's part of the screen changed in " << head << " pixels";
        }
        // After the undo (or the reset), at the next slot's start (the next
        // case's first capture, or the run's end), the part (a goal's joint)
        // is back where it started.
        if (c.effect != Effect::kNothing)
        {
            const int next = s_Run->log.FrameAt(SlotStart(i + 1));
            const Pose start = s_Run->log.At(c.restored, before);
            const Pose back = s_Run->log.At(c.restored, next);
            EXPECT_LT(100.0f * Magnitude(back.position - start.position), 0.1f) << "not back in place after the undo";
            EXPECT_LT(std::fabs(TurnAbout(start.rotation, back.rotation, Vector3f(0, 1, 0), false)) +
                          std::fabs(TurnAbout(start.rotation, back.rotation, Vector3f(1, 0, 0), false)),
                      0.1f)
                << "not turned back after the undo";
        }
    }
    std::cout << "[ pose table ]\n" << table.str();
}

// The pixels of the box lit in a highlight's colour: the selection display's
// blue (0.2, 0.65, 1) or the press tint's orange (1, 0.55, 0.1), in their
// lit shades, in the key light or in the figure's own shadow; the sky's
// blue, the ground's and the figure's greys and the selection frame's faint
// blue are neither.
struct HighlightPixels
{
    size_t blue = 0;
    size_t orange = 0;
};

HighlightPixels CountHighlight(const Picture& picture, Box box)
{
    HighlightPixels count;
    if (picture.width == 0)
        return count;
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, static_cast<int>(picture.width));
    box.bottom = std::min(box.bottom, static_cast<int>(picture.height));
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
        {
            const uint8_t* at = &picture.rgba[(static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * 4];
            const int r = at[0], g = at[1], b = at[2];
            if (b >= 120 && b - r >= 90 && g >= 60)
                ++count.blue;
            else if (r >= 170 && r - b >= 100 && g >= 60)
                ++count.orange;
        }
    return count;
}

// The highlight comes with the press and goes as the controller's row says:
// a body part shows the selection display's blue at its release (the frame
// editor's mode uses the selection display, and never tints), and the tap
// on empty space clears it; no piece keeps a highlight past that tap.
void ExpectTheHighlightComesAndGoes()
{
    for (size_t i = 0; i < s_Cases->size(); ++i)
    {
        const PoseCase& c = (*s_Cases)[i];
        SCOPED_TRACE(c.name);
        const HighlightPixels before = CountHighlight(ReadPicture(s_Run->captures[kCapturesPerCase * i].second), ViewBox());
        const HighlightPixels released = CountHighlight(ReadPicture(s_Run->captures[kCapturesPerCase * i + 1].second), ViewBox());
        const HighlightPixels after = CountHighlight(ReadPicture(s_Run->captures[kCapturesPerCase * i + 2].second), ViewBox());
        if (c.effect == Effect::kTurnOwnX || c.effect == Effect::kTurnOwnY)
        {
            EXPECT_GT(released.blue, 50u) << "the selection display marks no part at the release";
            EXPECT_EQ(released.orange, 0u) << "the frame editor's mode uses the selection display: no tint";
        }
        EXPECT_EQ(before.blue + before.orange, 0u) << "a highlight before the press";
        EXPECT_EQ(after.blue + after.orange, 0u) << "the highlight stayed after the tap on empty space";
    }
}

// After every drag each child bone's joint stays on its parent's joint: the
// child's place is the parent's place and turn applied to the rest offset
// of the figure's table, within 1 mm.
void ExpectTheFigureWholeAfterEveryDrag()
{
    for (size_t i = 0; i < s_Cases->size(); ++i)
    {
        SCOPED_TRACE((*s_Cases)[i].name);
        int before = 0;
        int after = 0;
        ASSERT_TRUE(PosePlayerTest::CaseFrames(i, before, after));
        for (size_t bone = 1; bone < BipedFigure::kBoneCount; ++bone)
        {
            // The pelvis may leave the root's place: the body goal moves it.
            const BipedFigure::Bone& row = BipedFigure::kBones[bone];
            if (row.parent == BipedFigure::kNoParent || row.parent == 0 || !s_Run->log.Has(row.name))
                continue;
            const Pose parent = s_Run->log.At(BipedFigure::kBones[row.parent].name, after);
            const Pose child = s_Run->log.At(row.name, after);
            const Vector3f joint =
                parent.position + RotateVectorByQuat(parent.rotation, Vector3f(row.position[0], row.position[1], row.position[2]));
            EXPECT_LT(1000.0f * Magnitude(child.position - joint), 1.0f) << row.name << " left its parent's joint";
        }
    }
}

// A press on a part (or a marker or a handle) and its drag move the view
// camera by nothing.
void ExpectTheViewStillUnderEveryDrag()
{
    for (size_t i = 0; i < s_Cases->size(); ++i)
    {
        int before = 0;
        int after = 0;
        ASSERT_TRUE(PosePlayerTest::CaseFrames(i, before, after));
        EXPECT_FALSE(s_Run->log.ChangedBetween("camera", before, after)) << (*s_Cases)[i].name << " moved the view";
    }
}
TEST_P(PosePlayerTest, EveryPartPosesTheFigureStaysWholeAndTheViewStaysPut)
{
    ASSERT_NE(s_Run, nullptr);
    {
        SCOPED_TRACE("the run");
        ExpectACleanRun();
    }
    {
        SCOPED_TRACE("every controller poses its part");
        ExpectEveryControllerPosesItsPart();
    }
    {
        SCOPED_TRACE("the figure stays whole");
        ExpectTheFigureWholeAfterEveryDrag();
    }
    {
        SCOPED_TRACE("the view stays put");
        ExpectTheViewStillUnderEveryDrag();
    }
    {
        SCOPED_TRACE("the highlight comes and goes");
        ExpectTheHighlightComesAndGoes();
    }
}

INSTANTIATE_TEST_SUITE_P(Groups, PosePlayerTest, ::testing::Range<size_t>(0, std::size(kPoseGroups)),
                         [](const ::testing::TestParamInfo<size_t>& info) { return std::string(kPoseGroups[info.param].name); });
} // namespace

namespace
{
// The guided demos pose the figure: the default folder with the pose probe
// beside the figure of the frame editor's scene and of every tour scene,
// then each demo button of the editor with the null renderer, from the menu
// to the tour's hand-over. In the tour's scene (the probe's second scene of
// the run: the editor, the tour's scene, the editor again) the figure's
// parts turn against their parents from where they started, as far as each
// one's turn reaches during the tour, and the tour leaves the figure posed.
using SceneSamples = std::map<std::string, std::vector<std::pair<int, Pose>>>;

struct DemoRun
{
    player_tests::ProgramRun player;
    // Per scene of the run, in order: each transform's poses by frame.
    std::vector<SceneSamples> scenes;
};

std::vector<SceneSamples> ReadScenes(const std::string& log)
{
    std::vector<SceneSamples> scenes;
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
            scenes.emplace_back();
            continue;
        }
        Pose pose;
        if (scenes.empty() || !(fields >> pose.position.x >> pose.position.y >> pose.position.z >> pose.rotation.x >> pose.rotation.y >>
                                pose.rotation.z >> pose.rotation.w))
            continue;
        scenes.back()[name].push_back({frame, pose});
    }
    return scenes;
}

Pose PoseAtFrame(const std::vector<std::pair<int, Pose>>& samples, int frame)
{
    Pose pose = samples.front().second;
    for (const auto& [at, sample] : samples)
        if (at <= frame)
            pose = sample;
    return pose;
}

// How far a bone stands turned against its parent at the scene's end from
// where it started, degrees.
float EndLocalTurn(const SceneSamples& scene, const BipedFigure::Bone& row)
{
    const auto child = scene.find(row.name);
    const auto parent = scene.find(BipedFigure::kBones[row.parent].name);
    if (child == scene.end() || parent == scene.end() || child->second.empty() || parent->second.empty())
        return 0.0f;
    const Quaternionf start = Inverse(parent->second.front().second.rotation) * child->second.front().second.rotation;
    const Quaternionf end = Inverse(parent->second.back().second.rotation) * child->second.back().second.rotation;
    const Quaternionf delta = Inverse(start) * end;
    return Rad2Deg(2.0f * std::acos(std::min(1.0f, std::fabs(delta.w))));
}

// The furthest a bone turns against its parent during the scene from where
// it started, degrees.
float MostLocalTurn(const SceneSamples& scene, const BipedFigure::Bone& row)
{
    const auto child = scene.find(row.name);
    const auto parent = scene.find(BipedFigure::kBones[row.parent].name);
    if (child == scene.end() || parent == scene.end() || child->second.empty() || parent->second.empty())
        return 0.0f;
    const Quaternionf start = Inverse(parent->second.front().second.rotation) * child->second.front().second.rotation;
    float most = 0.0f;
    for (const auto& [frame, sample] : child->second)
    {
        const Quaternionf local = Inverse(PoseAtFrame(parent->second, frame).rotation) * sample.rotation;
        const Quaternionf delta = Inverse(start) * local;
        most = std::max(most, Rad2Deg(2.0f * std::acos(std::min(1.0f, std::fabs(delta.w)))));
    }
    return most;
}

// A test a demo (in their buttons' order, each run to its hand-over), so
// that the executable's shards share the runs out; the Data folder once for
// the suite.
class DemoPosePlayerTest : public BundleMakerTest, public ::testing::WithParamInterface<size_t>
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = PlayerProbes::GetProbePlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
        if (!s_Made)
        {
            SuiteRoot() = std::filesystem::temp_directory_path() / ("velto-demo-pose-" + std::to_string(::getpid()));
            std::filesystem::remove_all(SuiteRoot());
            std::filesystem::create_directories(SuiteRoot());
            // Made once for the run's shards, read only.
            std::filesystem::path folder;
            std::string error;
            ASSERT_TRUE(player_tests::SharedTestFolder(
                player_tests::ProcessKey("demo-pose-data"),
                [](const std::filesystem::path& made, std::string& failure) {
                    DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
                    for (size_t scene = 1; scene < description.scenes.size(); ++scene)
                        for (GameObjectDescription& root : description.scenes[scene].roots)
                            if (root.name == Names::kOrientationHolderName)
                            {
                                ComponentDescription probe;
                                probe.script = "PlayerProbes.PoseProbe";
                                root.components.push_back(probe);
                            }
                    return MakeDataFolder(description, "test", (made / "Data").string(), ArchiveMode::kNone, false, failure) ==
                           MakeFolderResult::kMade;
                },
                folder, error))
                << error;
            s_Data = (folder / "Data").string();
            s_Made = true;
        }
        Vector2f modeButton;
        ASSERT_TRUE(FrameEditorMenuButton(modeButton)) << "the menu has no frame editor button";
        // Each demo's run ends after its hand-over.
        const float quits[] = {45.0f, 45.0f, 120.0f, 45.0f, 60.0f};
        ASSERT_EQ(kTourDemoCount, std::size(quits));
        const size_t demo = GetParam();
        const std::string name = std::string("demo-") + std::to_string(demo);
        std::ofstream(SuitePath(name + ".txt")) << Tap(0.5f, modeButton) + Tap(3.0f, TourDemoButtonCentre(kScreen, demo)) +
                                                       Seconds(quits[demo]) + " quit\n";
        m_Run.player = player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                                "--data '" + s_Data + "' --headless --api none --screen " + kScreenOption +
                                                    " --events '" + SuitePath(name + ".txt") + "' --home '" + SuitePath(name) + "'",
                                                SuiteRoot().string());
        m_Run.scenes = ReadScenes(m_Run.player.err);
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
    static void TearDownTestSuite()
    {
        s_Made = false;
        std::filesystem::remove_all(SuiteRoot());
    }

    static bool s_Made;
    static std::string s_Data;
    DemoRun m_Run;
};

bool DemoPosePlayerTest::s_Made = false;
std::string DemoPosePlayerTest::s_Data;

TEST_P(DemoPosePlayerTest, TheGuidedDemoPosesTheFigure)
{
    const size_t demo = GetParam();
    const DemoRun& run = m_Run;
    EXPECT_EQ(run.player.exitCode, 0) << run.player.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.player.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]);
    ASSERT_GE(run.scenes.size(), 2u) << "the tour's scene never started";
    const auto& tour = run.scenes[1];
    std::ostringstream table;
    table << kTourDemos[demo].name << ":";
    float most = 0.0f;
    float mostAtEnd = 0.0f;
    for (size_t bone = 1; bone < BipedFigure::kBoneCount; ++bone)
    {
        const BipedFigure::Bone& row = BipedFigure::kBones[bone];
        if (row.parent == BipedFigure::kNoParent)
            continue;
        const float turn = MostLocalTurn(tour, row);
        const float end = EndLocalTurn(tour, row);
        most = std::max(most, turn);
        mostAtEnd = std::max(mostAtEnd, end);
        if (turn >= 1.0f)
            table << " " << row.name << " " << turn << " (end " << end << ")";
    }
    std::cout << "[ demo poses ] " << table.str() << "\n";
    // The scripts' drags are short (a few centimetres of a goal): every demo
    // turns some part by 5 degrees at least, and the pose it leaves at its
    // hand-over (its frames played back) is no rest pose.
    EXPECT_GE(most, 5.0f) << "no part turned by 5 degrees against its parent in the tour";
    EXPECT_GE(mostAtEnd, 5.0f) << "the tour left the figure within 5 degrees of where it started";
}

// The demos' buttons' names without their spaces.
INSTANTIATE_TEST_SUITE_P(Demos, DemoPosePlayerTest, ::testing::Range<size_t>(0, kTourDemoCount),
                         [](const ::testing::TestParamInfo<size_t>& info)
                         {
                             std::string name;
                             for (const char* c = kTourDemos[info.param].name; *c != '\0'; ++c)
                                 if (*c != ' ')
                                     name += *c;
                             return name;
                         });
} // namespace

namespace
{
// The road in a real window: the default folder with the pose probe, the
// player's window on a virtual X server (Xvfb, on a display of its own), and the
// mouse driven by xdotool as a user's hand would: the menu's frame editor
// button clicked, the left upper leg dragged up, the next frame, the right
// forearm dragged up, the next frame and the export. The probe's read-back
// shows each limb turned; the exported frames 1 and 2 differ about the
// forearm. The test runs a copy of itself on that server; the copy drives the
// player.
constexpr const char* kWindowChildVariable = "VELTO_WINDOW_ROAD_CHILD";

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// A command's standard output.
std::string OutputOf(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[256];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            out.append(buffer, read);
        ::pclose(pipe);
    }
    return out;
}

void Pause(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The player under X: its process and its window.
class WindowedPlayer
{
public:
    bool Start(const std::string& data, const std::string& home, const std::string& log)
    {
        const std::string program = VELTO_PLAYER_PROGRAM;
        std::vector<std::string> arguments = {program, "--data", data, "--screen", kScreenOption, "--home", home, "--seconds", "240"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int spawned = posix_spawn(&m_Pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return false;
        // SDL names its window's process; the window shows once the
        // renderer is up.
        for (int tries = 0; tries < 600 && m_Window.empty(); ++tries)
        {
            const std::string found = OutputOf("xdotool search --onlyvisible --pid " + std::to_string(m_Pid) + " 2>/dev/null");
            m_Window = found.substr(0, found.find('\n'));
            if (m_Window.empty())
                Pause(0.1);
        }
        return !m_Window.empty();
    }
    ~WindowedPlayer() { Stop(); }

    void Stop()
    {
        if (m_Pid <= 0)
            return;
        ::kill(m_Pid, SIGTERM);
        int status = 0;
        ::waitpid(m_Pid, &status, 0);
        m_Pid = -1;
    }

    // One xdotool run of the commands, each point in the window's own
    // coordinates (the screen's points: the window is the screen at scale 1).
    void Mouse(const std::string& commands) const { std::system(("xdotool " + commands).c_str()); }
    std::string MoveTo(const Vector2f& point) const
    {
        return "mousemove --window " + m_Window + " " + std::to_string(static_cast<int>(std::lround(point.x))) + " " +
               std::to_string(static_cast<int>(std::lround(point.y))) + " ";
    }
    // A click where the player's frames cannot be counted (the menu has no
    // probe): the press and the release a moment apart.
    void Click(const Vector2f& point) const { Mouse(MoveTo(point) + "sleep 0.2 mousedown 1 sleep 0.2 mouseup 1"); }

    // In the editor the player's own frames pace the mouse, so that the
    // gestures are the same at any frame rate (a loaded machine under the
    // sanitizers draws a few frames a second): a move in the frame of the
    // press only moves where the press is seen, and the moves in the frame of
    // the release are no drag, so the press, each move and the release have
    // frames of their own.
    void ClickInEditor(const std::string& log, const Vector2f& point) const
    {
        Mouse(MoveTo(point));
        WaitFrames(log, 1);
        Mouse("mousedown 1");
        WaitFrames(log, 2);
        Mouse("mouseup 1");
        WaitFrames(log, 2);
    }
    // A press, 20 moves over `by`, the release.
    void DragBy(const std::string& log, const Vector2f& from, const Vector2f& by) const
    {
        Mouse(MoveTo(from));
        WaitFrames(log, 1);
        Mouse("mousedown 1");
        WaitFrames(log, 2);
        for (int tick = 1; tick <= kDragTicks; ++tick)
        {
            Mouse(MoveTo(from + by * (static_cast<float>(tick) / kDragTicks)));
            WaitFrames(log, 1);
        }
        WaitFrames(log, 1);
        Mouse("mouseup 1");
        WaitFrames(log, 2);
    }

    // Waits until the player has updated `frames` more frames (the frame
    // statistics probe's lines in its log), at most a minute.
    static void WaitFrames(const std::string& log, size_t frames)
    {
        const size_t start = UpdatedFrames(log);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (UpdatedFrames(log) < start + frames && std::chrono::steady_clock::now() < end)
            Pause(0.01);
    }
    static size_t UpdatedFrames(const std::string& log)
    {
        const std::string text = player_tests::ReadWholeFile(log);
        size_t count = 0;
        for (size_t at = text.find(PlayerProbes::kFrameStatsLine); at != std::string::npos;
             at = text.find(PlayerProbes::kFrameStatsLine, at + 1))
            ++count;
        return count;
    }

private:
    pid_t m_Pid = -1;
    std::string m_Window;
};

// The probe's read-back of the log so far.
PoseLog ReadLogFile(const std::string& log)
{
    return ReadPoseLog(player_tests::ReadWholeFile(log));
}

// Waits until the probe's log names the transform, at most `seconds`.
bool WaitForProbe(const std::string& log, const std::string& name, double seconds)
{
    for (double waited = 0.0; waited < seconds; waited += 0.2)
    {
        if (ReadLogFile(log).Has(name))
            return true;
        Pause(0.2);
    }
    return false;
}

// The transform's last pose in the log read back.
Pose LastPose(const PoseLog& log, const std::string& name)
{
    return log.At(name, std::numeric_limits<int>::max());
}

void DriveTheWindowedRoad(const std::filesystem::path& root)
{
    const std::string log = (root / "player.log").string();
    const std::string home = (root / "home").string();
    WindowedPlayer player;
    ASSERT_TRUE(player.Start((root / "Data").string(), home, log)) << "no player window\n" << player_tests::ReadWholeFile(log);

    // The menu's button until the editor's scene is up (a click before the
    // menu shows lands on nothing).
    Vector2f modeButton;
    ASSERT_TRUE(FrameEditorMenuButton(modeButton));
    bool inEditor = false;
    for (int tries = 0; tries < 20 && !inEditor; ++tries)
    {
        player.Click(modeButton);
        inEditor = WaitForProbe(log, "LeftUpperLeg", 3.0);
    }
    ASSERT_TRUE(inEditor) << "the frame editor never showed\n" << player_tests::ReadWholeFile(log);
    WindowedPlayer::WaitFrames(log, 10);

    // Each limb dragged 90 points up turns about its own x axis against the
    // finger (PartDragController08), by 10 degrees at least.
    for (const char* limb : {"LeftUpperLeg", "RightForearm"})
    {
        SCOPED_TRACE(limb);
        const Pose before = LastPose(ReadLogFile(log), limb);
        player.DragBy(log, PartTouch(limb), Vector2f(0.0f, -90.0f));
        WindowedPlayer::WaitFrames(log, 3);
        const Pose after = LastPose(ReadLogFile(log), limb);
        const float turn = TurnAbout(before.rotation, after.rotation, Vector3f(1, 0, 0), true);
        EXPECT_LE(turn, -10.0f) << "turned " << turn << " degrees under the window's mouse";
        std::cout << "[ window ] " << limb << " up: " << turn << " degrees\n";
        player.ClickInEditor(log, EditorButton("GoToNextFrame"));
        WindowedPlayer::WaitFrames(log, 3);
    }
    // The export of the frames, into the documents folder.
    player.ClickInEditor(log, EditorButton("BeginFrameExport"));
    std::vector<std::filesystem::path> pngs;
    const std::filesystem::path documents = std::filesystem::path(home) / "Documents";
    for (int waited = 0; waited < 100 && pngs.size() < 3; ++waited)
    {
        Pause(0.2);
        pngs.clear();
        std::error_code error;
        if (std::filesystem::is_directory(documents, error))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(documents, error))
                if (entry.path().extension() == ".png")
                    pngs.push_back(entry.path());
    }
    Pause(1.0);
    player.Stop();
    const std::string text = player_tests::ReadWholeFile(log);
    const std::vector<std::string> faults = PlayerLogFaultLines(text);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]);
    ASSERT_EQ(pngs.size(), 3u) << "the export wrote no three frames";
    std::sort(pngs.begin(), pngs.end());
    const Picture one = ReadPicture(pngs[0]);
    const Picture two = ReadPicture(pngs[1]);
    const size_t forearm = OutlineDifference(one, two, BoxAbout(PartTouch("RightForearm"), 50));
    EXPECT_GT(forearm, 40u) << "frames 1 and 2 differ about the right forearm in " << forearm << " pixels";
}

class WindowRoadPlayerTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = PlayerProbes::GetProbePlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
};

TEST_F(WindowRoadPlayerTest, AMouseInARealWindowTurnsTheLimbsItDrags)
{
    if (const char* child = std::getenv(kWindowChildVariable))
    {
        DriveTheWindowedRoad(child);
        return;
    }
    for (const char* program : {"Xvfb", "xdotool"})
        if (!OnPath(program))
            GTEST_SKIP() << program << " is not installed (Debian packages xvfb and xdotool); the windowed road needs them";
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("velto-window-road-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
    ASSERT_GT(description.scenes.size(), 1u);
    for (GameObjectDescription& sceneRoot : description.scenes[1].roots)
        if (sceneRoot.name == Names::kOrientationHolderName)
        {
            ComponentDescription probe;
            probe.script = "PlayerProbes.PoseProbe";
            sceneRoot.components.push_back(probe);
            // Its lines count the frames that pace the mouse.
            probe.script = "PlayerProbes.FrameStatsProbe";
            sceneRoot.components.push_back(probe);
        }
    std::string error;
    ASSERT_EQ(MakeDataFolder(description, "test", (root / "Data").string(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade)
        << error;

    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    // The copy runs this one test (without the shard variables of a sharded
    // run), on Mesa's software renderer.
    std::string environment = std::string("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX LIBGL_ALWAYS_SOFTWARE=1 ") + kWindowChildVariable +
                              "='" + root.string() + "'";
#if VELTO_ADDRESS_SANITIZER
    // SDL's X11 start-up keeps the message bus connection libdbus opened for
    // the life of the process, in blocks allocated from code SDL has unloaded
    // by the end: leak checking is off for the windowed player only.
    environment += " LSAN_OPTIONS=detect_leaks=0";
#endif
    const int status = virtual_display::Run("1280x1024x24", environment,
                                            "'" + std::string(self) + "' --gtest_filter=WindowRoadPlayerTest.AMouseInARealWindowTurnsTheLimbsItDrags");
    std::filesystem::remove_all(root);
    ASSERT_NE(status, -1) << "no virtual X server took clients within a minute";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the windowed road failed under Xvfb (see the output above)";
}
} // namespace
