#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "App/Frames/FramesTexts.h"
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

// The user's round trips through the probe player on a 900 x 600 screen: the
// app's Data folder with the pose probe (PlayerProbes.h) in the menu, the
// frame editor and the mode-3 tour scene, so the log names every scene as it
// starts and reads back the figure's transforms whenever one changes.
// - The editor left for the menu (OpenGL ES): the menu shows its button again,
//   the editor opens a second time from it, fresh, and the autosave holds
//   the frames of the first visit.
// - The same through a mode switch and a tour's return (no renderer): the
//   editor back from the tour holds the pose posed before it and leaves for
//   the menu.
// - A built-in project, and one the editor saved, stepped and played
//   (OpenGL ES): the figure's bones take each frame's stored turns and
//   places, read back, and two frames' pictures differ where the figure is.
// - A build whose menu scene has another name (OpenGL ES): the refused leave
//   gives the editor back undimmed, with a message, and the next leave is
//   tried again.
// Each test is one player run (the saved project's two): the run is what
// costs.
namespace
{
namespace Names = ContentNames;
using namespace player_tests;

const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "600x900@1";
constexpr float kFrameRate = 30.0f;

Vector2f EditorButton(const char* handler)
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == handler)
            return FrameEditorButtonCentre(i, kScreen);
    ADD_FAILURE() << "no editor button calls " << handler;
    return Vector2f(0.0f, 0.0f);
}

Vector2f FigurePart(const char* bone)
{
    return FrameEditorScreenPoint(PosableFigurePartCentre(bone), kScreen);
}

Vector2f MenuModeFiveButton()
{
    return MainMenuButtonCentre(kScreen, 5);
}

std::string Capture(float at)
{
    return Seconds(at) + " capture frame\n";
}

// The figure's transforms below its root bone, depth first: the editor's
// bone list, the order of a frame's bone items.
void AppendDepthFirst(const GameObjectDescription& object, std::vector<std::string>& names)
{
    names.push_back(object.name);
    for (const GameObjectDescription& child : object.children)
        AppendDepthFirst(child, names);
}

std::vector<std::string> FigureBoneNames()
{
    std::vector<std::string> names;
    const SceneDescription scene = MakeFrameEditorSceneDescription();
    const GameObjectDescription* holder = FindRoot(scene, Names::kOrientationHolderName);
    if (holder == nullptr)
        return names;
    for (const GameObjectDescription& child : holder->children)
        if (child.name == Names::kFigureName && !child.children.empty())
            AppendDepthFirst(child.children.front(), names);
    return names;
}

struct Pose
{
    Vector3f position;
    Quaternionf rotation;
};

// The angle in degrees between two turns (q and -q are one). The probe
// writes six digits, so each is made unit length first, and the angle is
// taken from the halves' difference and sum: an arc cosine of a dot product
// near 1 turns the last digit's rounding into a tenth of a degree.
float DegreesBetween(const Quaternionf& a, const Quaternionf& b)
{
    const double qa[4] = {a.x, a.y, a.z, a.w};
    double qb[4] = {b.x, b.y, b.z, b.w};
    double na = 0.0, nb = 0.0, dot = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        na += qa[i] * qa[i];
        nb += qb[i] * qb[i];
        dot += qa[i] * qb[i];
    }
    na = std::sqrt(na);
    nb = std::sqrt(nb);
    if (na == 0.0 || nb == 0.0)
        return 180.0f;
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    double difference = 0.0, sum = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        const double d = qa[i] / na - sign * qb[i] / nb;
        const double s = qa[i] / na + sign * qb[i] / nb;
        difference += d * d;
        sum += s * s;
    }
    return Rad2Deg(static_cast<float>(4.0 * std::atan2(std::sqrt(difference), std::sqrt(sum))));
}

float Distance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// A project text's frames: per frame, its bone items' places and turns (the
// written Euler angles in degrees, as the editor reads them).
std::vector<std::vector<Pose>> ProjectFrames(const std::string& text, int& frameCount)
{
    std::vector<std::vector<Pose>> frames;
    std::istringstream lines(text);
    std::string line;
    frameCount = 0;
    if (!std::getline(lines, line))
        return frames;
    frameCount = std::atoi(line.c_str());
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line))
    {
        const std::string bones = line.substr(0, line.find('#'));
        std::vector<Pose> frame;
        std::istringstream items(bones);
        std::string item;
        while (std::getline(items, item, '*'))
        {
            std::vector<float> n;
            std::istringstream numbers(item);
            std::string number;
            while (std::getline(numbers, number, ','))
                n.push_back(std::strtof(number.c_str(), nullptr));
            if (n.size() != 6)
                break;
            frame.push_back({Vector3f(n[0], n[1], n[2]), EulerToQuaternion(Vector3f(Deg2Rad(n[3]), Deg2Rad(n[4]), Deg2Rad(n[5])), kOrderDefault)});
        }
        frames.push_back(frame);
    }
    return frames;
}

// The probe's read-back, one entry per scene start: the scene's name, and
// per transform name its world pose from the frame of each line on.
struct SceneVisit
{
    std::string scene;
    int firstFrame = 0;
    std::map<std::string, std::vector<std::pair<int, Pose>>> samples;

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
    Pose First(const std::string& name) const { return At(name, firstFrame); }
    // The frames in which a line of any transform was written.
    std::set<int> Frames() const
    {
        std::set<int> frames;
        for (const auto& [name, list] : samples)
            for (const auto& [at, pose] : list)
                frames.insert(at);
        return frames;
    }
};

struct ProbeLog
{
    std::vector<SceneVisit> visits;
    // The frame count less the frames of the time since start-up.
    int frameOffset = 0;
    int FrameAt(float seconds) const { return static_cast<int>(std::lround(seconds * kFrameRate)) + frameOffset; }
    std::vector<std::string> Scenes() const
    {
        std::vector<std::string> scenes;
        for (const SceneVisit& visit : visits)
            scenes.push_back(visit.scene);
        return scenes;
    }
};

ProbeLog ReadProbeLog(const std::string& log)
{
    ProbeLog read;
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
        read.frameOffset = frame - static_cast<int>(std::lround(seconds * kFrameRate));
        if (name == "scene")
        {
            SceneVisit visit;
            fields >> visit.scene;
            visit.firstFrame = frame;
            read.visits.push_back(visit);
            continue;
        }
        Pose pose;
        if (!read.visits.empty() && fields >> pose.position.x >> pose.position.y >> pose.position.z >> pose.rotation.x >> pose.rotation.y >>
                                        pose.rotation.z >> pose.rotation.w)
            read.visits.back().samples[name].push_back({frame, pose});
    }
    return read;
}

// The largest turn and move of the bones against a stored frame.
struct Deviation
{
    float degrees = 0.0f;
    float metres = 0.0f;
    std::string worst;
};

Deviation DeviationFrom(const SceneVisit& visit, int frame, const std::vector<std::string>& bones, const std::vector<Pose>& stored)
{
    Deviation d;
    for (size_t b = 0; b < bones.size() && b < stored.size(); ++b)
    {
        const Pose read = visit.At(bones[b], frame);
        const float degrees = DegreesBetween(read.rotation, stored[b].rotation);
        if (degrees > d.degrees)
        {
            d.degrees = degrees;
            d.worst = bones[b];
        }
        d.metres = std::max(d.metres, Distance(read.position, stored[b].position));
    }
    return d;
}

// The share of pixels that differ by more than 8 levels in a channel.
double DifferingShare(const Picture& a, const Picture& b)
{
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty())
        return -1.0;
    size_t differing = 0;
    for (size_t at = 0; at + 3 < a.rgba.size(); at += 4)
    {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(a.rgba[at + c]) - int(b.rgba[at + c])));
        differing += most > 8 ? 1 : 0;
    }
    return static_cast<double>(differing) / static_cast<double>(a.rgba.size() / 4);
}

struct Box
{
    int left, top, right, bottom;
};

const uint8_t* PixelAt(const Picture& picture, int x, int y)
{
    return &picture.rgba[(static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * 4];
}

// A pixel of the figure: near neither background, the sky's blue (the top's
// middle) nor the ground's grey (the bottom right corner's colour).
bool IsFigurePixel(const Picture& picture, int x, int y)
{
    const uint8_t* sky = PixelAt(picture, static_cast<int>(picture.width) / 2, 2);
    const uint8_t* ground = PixelAt(picture, static_cast<int>(picture.width) - 3, static_cast<int>(picture.height) - 3);
    const uint8_t* at = PixelAt(picture, x, y);
    for (const uint8_t* background : {sky, ground})
    {
        int most = 0;
        for (int c = 0; c < 3; ++c)
            most = std::max(most, std::abs(int(at[c]) - int(background[c])));
        if (most <= 12)
            return false;
    }
    return true;
}

// The pixels of the box whose figure-or-background class differs.
size_t OutlineDifference(const Picture& a, const Picture& b, const Box& box)
{
    if (a.width == 0 || a.rgba.size() != b.rgba.size())
        return 0;
    size_t differing = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
            differing += IsFigurePixel(a, x, y) != IsFigurePixel(b, x, y) ? 1 : 0;
    return differing;
}

double MeanLevel(const Picture& picture, const Box& box)
{
    double sum = 0.0;
    size_t count = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x, ++count)
        {
            const uint8_t* at = PixelAt(picture, x, y);
            sum += (at[0] + at[1] + at[2]) / 3.0;
        }
    return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

size_t BrightPixels(const Picture& picture, const Box& box)
{
    size_t bright = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x)
        {
            const uint8_t* at = PixelAt(picture, x, y);
            bright += at[0] > 200 && at[1] > 200 && at[2] > 200 ? 1 : 0;
        }
    return bright;
}

// The run ended normally and logged no fault line.
void ExpectCleanRun(const player_tests::ProgramRun& run)
{
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;
    EXPECT_EQ(run.err.find("couldn't be loaded"), std::string::npos) << run.err;
}

// One run of a suite: its folder, the player's streams, the probe's
// read-back and the captures in order.
struct SuiteRun
{
    std::filesystem::path root;
    player_tests::ProgramRun player;
    ProbeLog log;
    std::vector<Picture> captures;

    std::string Path(const std::string& name) const { return (root / name).string(); }
};

class RoundTripPlayerTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = PlayerProbes::GetProbePlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
        m_Run.root = std::filesystem::temp_directory_path() /
                     ("velto-round-trip-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_Run.root);
        std::filesystem::create_directories(m_Run.root);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_Run.root);
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }

    // The app's folder with the pose probe on a root of the menu, the frame
    // editor's figure holder and the mode-3 tour scene: made once for the
    // run's tests and read only (SharedTestFolders.h).
    void MakeProbedAppFolder()
    {
        std::filesystem::path folder;
        std::string error;
        ASSERT_TRUE(player_tests::SharedTestFolder(player_tests::ProcessKey("round-trip-data"), MakeProbedData, folder, error)) << error;
        m_Data = (folder / "Data").string();
    }
    static bool MakeProbedData(const std::filesystem::path& made, std::string& failure)
    {
        DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
        const struct
        {
            std::string scene;
            const char* root;
        } probed[] = {
            {std::string("Assets/Scenes/") + Names::kMainMenuSceneName + ".velto", Names::kMainCameraObjectName},
            {FrameEditorScenePath(), Names::kOrientationHolderName},
            {ModeThreeTourScenePath(), nullptr},
        };
        for (const auto& p : probed)
        {
            bool added = false;
            for (SceneDescription& scene : description.scenes)
                if (scene.path == p.scene)
                    for (GameObjectDescription& root : scene.roots)
                        if (!added && (p.root == nullptr || root.name == p.root))
                        {
                            ComponentDescription probe;
                            probe.script = "PlayerProbes.PoseProbe";
                            root.components.push_back(probe);
                            added = true;
                        }
            if (!added)
            {
                failure = p.scene + " has no root for the probe";
                return false;
            }
        }
        return MakeDataFolder(description, "test", (made / "Data").string(), ArchiveMode::kNone, false, failure) == MakeFolderResult::kMade;
    }
    // A folder of the test's own.
    void MakeFolder(const DataFolderDescription& description)
    {
        std::string error;
        m_Data = m_Run.Path("Data");
        ASSERT_EQ(MakeDataFolder(description, "test", m_Data, ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
    }

    // The feed through the probe player, with the API, into the run.
    void Run(const std::string& feed, const char* api)
    {
        std::ofstream(m_Run.Path("feed.txt")) << feed;
        m_Run.player = player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                                "--data '" + m_Data + "' --headless --api " + api + " --screen " + kScreenOption +
                                                    " --events '" + m_Run.Path("feed.txt") + "' --home '" + m_Run.Path("home") + "' --out '" +
                                                    m_Run.Path("shots") + "'",
                                                m_Run.root.string());
        m_Run.log = ReadProbeLog(m_Run.player.err);
        std::vector<std::filesystem::path> shots;
        if (std::filesystem::is_directory(m_Run.Path("shots")))
            for (const auto& entry : std::filesystem::directory_iterator(m_Run.Path("shots")))
                if (entry.path().extension() == ".png")
                    shots.push_back(entry.path());
        std::sort(shots.begin(), shots.end());
        for (const std::filesystem::path& shot : shots)
            m_Run.captures.push_back(ReadPicture(shot));
    }

    void ExpectTheProjectsFramesOnTheFigure(const std::string& project, int row, const char* differing);

    std::string Autosave() const { return player_tests::ReadWholeFile(m_Run.Path("home/Documents") + Frames::FrameEditorATexts::kAutosavePath); }

    SuiteRun m_Run;
    // The run's Data folder: the shared probed one or the test's own.
    std::string m_Data;
};

// Menu, editor (the left leg posed in frame 1, the right forearm in frame
// 2), its menu button, the menu, its mode-5 button, the editor again.
TEST_F(RoundTripPlayerTest, TheEditorLeftForTheMenuOpensAgainFromItAndTheAutosaveHoldsTheFirstVisitsFrames)
{
    MakeProbedAppFolder();
    const Vector2f modeButton = MenuModeFiveButton();
    constexpr float kFirstMenu = 0.3f, kFirstEditor = 2.3f, kLegPosed = 3.3f, kLeave = 5.3f, kSecondMenu = 7.0f, kSecondEditor = 9.3f;
    std::string feed = Capture(kFirstMenu) + Tap(0.5f, modeButton) + Capture(kFirstEditor);
    feed += Drag(2.5f, FigurePart("LeftUpperLeg"), Vector2f(0.0f, -60.0f));
    feed += Tap(3.5f, EditorButton("GoToNextFrame"));
    feed += Drag(4.0f, FigurePart("RightForearm"), Vector2f(0.0f, -60.0f));
    feed += Tap(kLeave, EditorButton("LeaveToMenu"));
    feed += Capture(kSecondMenu) + Tap(7.5f, modeButton) + Capture(kSecondEditor) + "9.600 quit\n";
    Run(feed, "gles3");
    ExpectCleanRun(m_Run.player);

    ASSERT_EQ(m_Run.log.Scenes(),
              (std::vector<std::string>{Names::kMainMenuSceneName, Names::kModeSceneNames[5], Names::kMainMenuSceneName, Names::kModeSceneNames[5]}))
        << m_Run.player.err;
    ASSERT_EQ(m_Run.captures.size(), 4u);
    const Picture& firstMenu = m_Run.captures[0];
    const Picture& firstEditor = m_Run.captures[1];
    const Picture& secondMenu = m_Run.captures[2];
    const Picture& secondEditor = m_Run.captures[3];
    ASSERT_EQ(secondMenu.width, static_cast<uint32_t>(kScreen.x));
    std::cout << "Pixels differing: menu before and after the editor " << DifferingShare(firstMenu, secondMenu) << ", first and second editor visit "
              << DifferingShare(firstEditor, secondEditor) << ", menu and second editor visit " << DifferingShare(secondMenu, secondEditor)
              << "\n";

    // The menu is back as it first showed, its button's face where the
    // button stands (not the editor dimmed under its wait message).
    EXPECT_LT(DifferingShare(firstMenu, secondMenu), 0.01) << "the menu after the editor differs from the menu before it";
    const uint8_t* face = PixelAt(secondMenu, static_cast<int>(modeButton.x), static_cast<int>(modeButton.y) + 20);
    const uint8_t* beside = PixelAt(secondMenu, 5, 5);
    // The mode-5 button's face in its picture's colour (0.6, 0.45, 0.8).
    EXPECT_NEAR(face[0], 153, 12);
    EXPECT_NEAR(face[1], 115, 12);
    EXPECT_NEAR(face[2], 204, 12);
    EXPECT_GT(int(face[0]) - int(beside[0]), 80) << "the button's face does not show";

    // The second visit starts as the first did, untouched: its picture is
    // the first's, its figure's bones at their rest.
    EXPECT_LT(DifferingShare(firstEditor, secondEditor), 0.01) << "the second editor visit does not start as the first";
    EXPECT_GT(DifferingShare(secondMenu, secondEditor), 0.1) << "the second editor visit does not show";
    const std::vector<std::string> bones = FigureBoneNames();
    ASSERT_FALSE(bones.empty());
    const SceneVisit& first = m_Run.log.visits[1];
    const SceneVisit& second = m_Run.log.visits[3];
    for (const std::string& bone : bones)
        EXPECT_LT(DegreesBetween(second.At(bone, m_Run.log.FrameAt(kSecondEditor)).rotation, first.First(bone).rotation), 0.1f) << bone;

    // The autosave holds the first visit's two frames as the probe read them
    // back: the leg posed in both, the forearm in frame 2 only.
    int frameCount = 0;
    const std::vector<std::vector<Pose>> saved = ProjectFrames(Autosave(), frameCount);
    ASSERT_EQ(frameCount, 2) << Autosave();
    ASSERT_GE(saved.size(), 2u);
    const auto index = [&](const char* bone) { return static_cast<size_t>(std::find(bones.begin(), bones.end(), bone) - bones.begin()); };
    const size_t leg = index("LeftUpperLeg");
    const size_t forearm = index("RightForearm");
    ASSERT_LT(std::max(leg, forearm), saved[0].size());
    const Pose legPosed = first.At("LeftUpperLeg", m_Run.log.FrameAt(kLegPosed));
    const Pose forearmPosed = first.At("RightForearm", m_Run.log.FrameAt(kLeave - 0.1f));
    EXPECT_GT(DegreesBetween(legPosed.rotation, first.First("LeftUpperLeg").rotation), 10.0f) << "the drag did not turn the leg";
    EXPECT_GT(DegreesBetween(forearmPosed.rotation, first.First("RightForearm").rotation), 10.0f) << "the drag did not turn the forearm";
    const struct
    {
        const char* what;
        size_t frame, bone;
        Quaternionf expected;
    } stored[] = {
        {"frame 1's leg", 0, leg, legPosed.rotation},
        {"frame 2's leg", 1, leg, legPosed.rotation},
        {"frame 1's forearm", 0, forearm, first.First("RightForearm").rotation},
        {"frame 2's forearm", 1, forearm, forearmPosed.rotation},
    };
    for (const auto& s : stored)
        EXPECT_LT(DegreesBetween(saved[s.frame][s.bone].rotation, s.expected), 0.1f) << s.what;
}

// Menu, editor (the left leg posed), the mode-3 tour's button: the
// autosave, the tour's scene and its whole script, the hand-over back to the
// editor, which reopens the frames; then its menu button, the menu, and the
// editor again. No renderer: the tour runs its whole script.
TEST_F(RoundTripPlayerTest, BackFromATourTheEditorHoldsItsPoseAndLeavesForTheMenu)
{
    MakeProbedAppFolder();
    const Vector2f modeButton = MenuModeFiveButton();
    constexpr float kLegPosed = 3.3f, kBack = 49.9f, kSecondEditor = 54.8f;
    std::string feed = Tap(0.5f, modeButton) + Drag(2.5f, FigurePart("LeftUpperLeg"), Vector2f(0.0f, -60.0f));
    feed += Tap(3.5f, TourDemoButtonCentre(kScreen, 3));
    feed += Tap(50.0f, EditorButton("LeaveToMenu")) + Tap(53.0f, modeButton) + "55.000 quit\n";
    Run(feed, "none");
    ExpectCleanRun(m_Run.player);

    const std::string editor = Names::kModeSceneNames[5];
    ASSERT_EQ(m_Run.log.Scenes(), (std::vector<std::string>{Names::kMainMenuSceneName, editor, Names::kModeSceneNames[3], editor,
                                                            Names::kMainMenuSceneName, editor}))
        << m_Run.player.err;
    const SceneVisit& before = m_Run.log.visits[1];
    const SceneVisit& back = m_Run.log.visits[3];
    const SceneVisit& again = m_Run.log.visits[5];
    const Pose posed = before.At("LeftUpperLeg", m_Run.log.FrameAt(kLegPosed));
    const Quaternionf rest = before.First("LeftUpperLeg").rotation;
    EXPECT_GT(DegreesBetween(posed.rotation, rest), 10.0f) << "the drag did not turn the leg";
    const float backDegrees = DegreesBetween(back.At("LeftUpperLeg", m_Run.log.FrameAt(kBack)).rotation, posed.rotation);
    EXPECT_LT(backDegrees, 0.1f) << "the editor back from the tour holds the leg " << backDegrees << " degrees off its pose";
    EXPECT_LT(DegreesBetween(again.At("LeftUpperLeg", m_Run.log.FrameAt(kSecondEditor)).rotation, rest), 0.1f)
        << "the editor opened from the menu starts at rest";

    // The leave after the tour saved the frame it held.
    int frameCount = 0;
    const std::vector<std::vector<Pose>> saved = ProjectFrames(Autosave(), frameCount);
    const std::vector<std::string> bones = FigureBoneNames();
    const size_t leg = static_cast<size_t>(std::find(bones.begin(), bones.end(), "LeftUpperLeg") - bones.begin());
    ASSERT_FALSE(saved.empty()) << Autosave();
    ASSERT_LT(leg, saved[0].size());
    EXPECT_LT(DegreesBetween(saved[0][leg].rotation, posed.rotation), 0.1f);
}

// A project opened from the editor's project list (row `row`: the built-in
// projects, then the mode folder's files) and stepped through its frames,
// then played: in each stepped frame every bone of the figure stands at the
// frame's stored place with its stored turn; the pictures of frames 1 and 3,
// whose `differing` bone is turned apart, differ in the figure's outline (the
// ghost of frame 2 shows in both); playback shows every stored frame in
// order.
void RoundTripPlayerTest::ExpectTheProjectsFramesOnTheFigure(const std::string& project, int row, const char* differing)
{
    int frameCount = 0;
    const std::vector<std::vector<Pose>> stored = ProjectFrames(project, frameCount);
    ASSERT_GE(frameCount, 3) << project;
    ASSERT_EQ(stored.size(), static_cast<size_t>(frameCount));
    const std::vector<std::string> bones = FigureBoneNames();
    ASSERT_EQ(std::set<std::string>(bones.begin(), bones.end()).size(), bones.size()) << "the figure's transforms are not named apart";
    // A saved frame has room for more bones than the figure has; the rest
    // stay zero.
    ASSERT_GE(stored[0].size(), bones.size());
    const size_t turned = static_cast<size_t>(std::find(bones.begin(), bones.end(), differing) - bones.begin());
    ASSERT_LT(turned, bones.size());
    EXPECT_GT(DegreesBetween(stored[0][turned].rotation, stored[2][turned].rotation), 10.0f)
        << "frames 1 and 3 of the project turn " << differing << " alike";

    // The list's rows stack from its top, one row pitch apart.
    const float scale = AppCanvasScale(kScreen);
    const Vector2f rowCentre(kScreen.x * 0.5f, kScreen.y * 0.5f + scale * (-160.0f + Frames::ProjectFilePanel::kRowHeight *
                                                                                          (static_cast<float>(row) + 0.5f)));
    std::vector<float> steps;
    for (int f = 0; f < frameCount; ++f)
        steps.push_back(3.8f + static_cast<float>(f));
    const float play = steps.back() + 0.2f, stop = play + 2.0f;
    std::string feed = Tap(0.5f, MenuModeFiveButton()) + Tap(2.5f, FrameEditorProjectsButtonCentre(kScreen)) + Tap(3.0f, rowCentre);
    for (size_t f = 0; f < steps.size(); ++f)
    {
        feed += Capture(steps[f]);
        if (f + 1 < steps.size())
            feed += Tap(steps[f] + 0.2f, EditorButton("GoToNextFrame"));
    }
    feed += Tap(play, EditorButton("PlayAnimation")) + Tap(stop, EditorButton("PlayAnimation")) + Seconds(stop + 0.5f) + " quit\n";
    Run(feed, "gles3");
    ExpectCleanRun(m_Run.player);
    ASSERT_EQ(m_Run.log.Scenes(), (std::vector<std::string>{Names::kMainMenuSceneName, Names::kModeSceneNames[5]})) << m_Run.player.err;
    const SceneVisit& editor = m_Run.log.visits[1];
    for (const std::string& bone : bones)
        ASSERT_TRUE(editor.Has(bone)) << "the probe read back no " << bone;

    // Stepped.
    std::ostringstream table;
    for (size_t f = 0; f < steps.size(); ++f)
    {
        const Deviation d = DeviationFrom(editor, m_Run.log.FrameAt(steps[f]), bones, stored[f]);
        table << "frame " << f + 1 << ": " << d.degrees << " degrees (" << d.worst << "), " << d.metres * 1000.0f << " mm\n";
        EXPECT_LT(d.degrees, 0.1f) << "frame " << f + 1 << ": " << d.worst << " stands " << d.degrees << " degrees off its stored turn";
        EXPECT_LT(d.metres, 0.001f) << "frame " << f + 1 << ": a bone stands " << d.metres << " m off its stored place";
    }
    std::cout << "Read back against the stored frames:\n" << table.str();

    // Frames 1 and 3 on the screen: the figure between the button columns.
    ASSERT_EQ(m_Run.captures.size(), steps.size());
    const Box view{120, 40, 800, static_cast<int>(kScreen.y * 0.86f)};
    const size_t outline = OutlineDifference(m_Run.captures[0], m_Run.captures[2], view);
    std::cout << "Outline pixels differing between frames 1 and 3: " << outline << "\n";
    EXPECT_GT(outline, 500u) << "the figure's outline in frames 1 and 3 differs in " << outline << " pixels only";

    // Played: every stored frame shows, in order.
    std::vector<int> shown(stored.size(), -1);
    for (const int frame : editor.Frames())
    {
        if (frame <= m_Run.log.FrameAt(play) || frame > m_Run.log.FrameAt(stop))
            continue;
        for (size_t f = 0; f < stored.size(); ++f)
            if (shown[f] < 0 && (f == 0 || shown[f - 1] >= 0) && DeviationFrom(editor, frame, bones, stored[f]).degrees < 0.1f)
                shown[f] = frame;
    }
    for (size_t f = 0; f < stored.size(); ++f)
        EXPECT_GE(shown[f], 0) << "playback never showed frame " << f + 1 << " (after the frames before it)";
}

// The built-in project "Wave", the list's first row: frames 1 and 3 turn the
// forearm apart.
TEST_F(RoundTripPlayerTest, ABuiltInProjectsFramesPoseTheFigureWhenSteppedAndWhenPlayed)
{
    MakeProbedAppFolder();
    const std::vector<FrameEditorSampleProject> samples = MakeFrameEditorSampleProjects();
    ASSERT_FALSE(samples.empty());
    ASSERT_STREQ(samples[0].name, "Wave");
    ExpectTheProjectsFramesOnTheFigure(samples[0].text, 0, "RightForearm");
}

// A project the editor saved: a first run poses the left leg in frame 1 and
// the right forearm in frame 2, steps on to frame 3 and leaves, which writes
// the autosave; put in the mode's folder it is the list's row after the
// built-in projects, opened in a second run.
TEST_F(RoundTripPlayerTest, ASavedProjectsFramesPoseTheFigureWhenSteppedAndWhenPlayed)
{
    MakeProbedAppFolder();
    std::string feed = Tap(0.5f, MenuModeFiveButton()) + Drag(2.5f, FigurePart("LeftUpperLeg"), Vector2f(0.0f, -60.0f));
    feed += Tap(3.5f, EditorButton("GoToNextFrame")) + Drag(4.0f, FigurePart("RightForearm"), Vector2f(0.0f, -60.0f));
    feed += Tap(5.3f, EditorButton("GoToNextFrame")) + Tap(6.0f, EditorButton("LeaveToMenu")) + "8.000 quit\n";
    Run(feed, "none");
    ExpectCleanRun(m_Run.player);
    const std::string saved = Autosave();
    ASSERT_FALSE(saved.empty()) << "the leave wrote no autosave\n" << m_Run.player.err;
    const std::filesystem::path folder = m_Run.Path("home/Documents") + "/" + Frames::ProjectPanelTexts::kAppFolders[4];
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (std::string("Posed") + Frames::ProjectPanelTexts::kExtension)) << saved;
    ExpectTheProjectsFramesOnTheFigure(saved, Frames::ProjectFilePanel::BuiltInRowCount(5), "RightForearm");
}

// The app's folder with its menu under another name: the menu opens the
// editor, whose menu button asks for a scene the build lacks. The leave dims
// the editor under its wait message; the refusal gives it back undimmed with
// a message at the top, and the next press saves and asks again.
TEST_F(RoundTripPlayerTest, ARefusedLeaveGivesTheEditorBackWithAMessageAndTheNextLeaveTriesAgain)
{
    DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
    const std::string menu = std::string("Assets/Scenes/") + Names::kMainMenuSceneName + ".velto";
    bool renamed = false;
    for (SceneDescription& scene : description.scenes)
        if (scene.path == menu)
        {
            scene.path = "Assets/Scenes/MenuElsewhere.velto";
            renamed = true;
        }
    ASSERT_TRUE(renamed) << "the app's folder has no menu scene";
    MakeFolder(description);
    constexpr float kBefore = 2.5f, kLeave = 3.0f, kDimmed = 3.2f, kBack = 3.8f;
    const std::string feed = Tap(0.5f, MenuModeFiveButton()) + Capture(kBefore) + Tap(kLeave, EditorButton("LeaveToMenu")) + Capture(kDimmed) +
                             Capture(kBack) + Tap(5.0f, EditorButton("LeaveToMenu")) + "6.500 quit\n";
    Run(feed, "gles3");
    EXPECT_EQ(m_Run.player.exitCode, 0) << m_Run.player.err;
    const auto count = [&](const std::string& what)
    {
        size_t n = 0;
        for (size_t at = m_Run.player.err.find(what); at != std::string::npos; at = m_Run.player.err.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(std::string("Scene '") + Names::kMainMenuSceneName + "' couldn't be loaded"), 2u) << m_Run.player.err;
    EXPECT_EQ(count("FrameEditorA: project saved"), 2u) << m_Run.player.err;
    EXPECT_EQ(m_Run.player.err.find("xception"), std::string::npos) << m_Run.player.err;

    ASSERT_EQ(m_Run.captures.size(), 3u);
    const Picture& before = m_Run.captures[0];
    const Picture& dimmed = m_Run.captures[1];
    const Picture& back = m_Run.captures[2];
    ASSERT_EQ(before.width, static_cast<uint32_t>(kScreen.x));
    // The background beside the figure, and the message label's place at the
    // top.
    const Box background{150, 300, 300, 450};
    const Box message{300, 5, 600, 40};
    const double level = MeanLevel(before, background);
    EXPECT_LT(MeanLevel(dimmed, background), 0.7 * level) << "the leave did not dim the editor";
    EXPECT_NEAR(MeanLevel(back, background), level, 0.05 * level) << "the editor is still dimmed after the refused leave";
    EXPECT_EQ(BrightPixels(before, message), 0u);
    EXPECT_GT(BrightPixels(back, message), 40u) << "no message shows";
}
} // namespace
