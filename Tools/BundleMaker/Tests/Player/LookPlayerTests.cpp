#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "App/Shared/ContentNames.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Mono/MonoManager.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppTourScene.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Kinds/MaterialKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerFeed.h"
#include "Tools/BundleMaker/Tests/Player/PlayerLogFaults.h"
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

// How the frame editor looks as the view orbits the figure: the default Data
// folder with the pose probe beside the figure, run by velto-probe-player
// with the OpenGL ES device on a 900 x 600 screen, nine taps on "Next" (ten
// frames in the strip), a drag on empty space to the front view, then 36
// drags of 10 degrees each round the figure and three up to the view from
// above, a frame captured after each. The same feed runs again on a mask of
// the folder: the figure's parts drawn unlit in green, every other object
// of the scene but the ground, the handles, the goal markers and the frame
// strip in magenta (the neighbour frames' ghosts, in the figure's pose, in
// green), and the key light's shadows off. The mask's green tells
// the figure's pixels (their luminance in the real frames), its magenta the
// pixels a stray object covers, and the ground darker in the real frame than
// in the mask is the figure's shadow (darker part of the way along its soft
// edge). The probe reads the camera back, so
// each capture is known to show the angle it stands for; the front, back,
// left and top views are held against the reference images beside this file.
namespace
{
namespace Names = ContentNames;
using namespace player_tests;

const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "600x900@1";
constexpr float kFrameRate = 30.0f;
// A one-finger drag turns the rig by the "Mouse X" axis (0.1 a point) twice
// over: 0.2 degrees of yaw a point.
constexpr float kDegreesPerPoint = 0.2f;
constexpr int kSweepSteps = 36;
constexpr float kSweepDegrees = 10.0f;
// A step: the capture, then a drag of kDragTicks ticks.
constexpr float kStepSeconds = 0.6f;
constexpr int kDragTicks = 10;
constexpr float kFirstCapture = 6.2f;
// The drags press on the ground left of the figure (no collider there, so
// the view turns) within the rig's area.
const Vector2f kOrbitPress(150.0f, 420.0f);
const Vector2f kPitchPress(150.0f, 440.0f);
constexpr int kTopDrags = 3;
constexpr float kTopDragPoints = 150.0f;

// The captures: the sweep's, then the view from above.
constexpr size_t kCaptureCount = kSweepSteps + 1;
constexpr size_t kTopCapture = kSweepSteps;
struct View
{
    const char* name;
    size_t capture;
};
// The figure faces +z: the front view's camera stands on +z, the left view's
// on the figure's left (+x, a quarter turn on).
const View kViews[] = {{"Front", 0}, {"Left", 9}, {"Back", 18}, {"Top", kTopCapture}};

const char* kFigureMaskMaterial = "Look Figure Mask";
const char* kStrayMaskMaterial = "Look Stray Mask";

float CaptureTime(size_t capture)
{
    if (capture < static_cast<size_t>(kSweepSteps))
        return kFirstCapture + kStepSeconds * static_cast<float>(capture);
    return kFirstCapture + kStepSeconds * static_cast<float>(kSweepSteps + kTopDrags);
}

Vector2f NextFrameButton()
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == "GoToNextFrame")
            return FrameEditorButtonCentre(i, kScreen);
    ADD_FAILURE() << "no editor button goes to the next frame";
    return Vector2f(0.0f, 0.0f);
}

// Where the rigs orbit: the figure's pivot.
Vector3f FigurePivot()
{
    const SceneDescription scene = MakeFrameEditorSceneDescription();
    const GameObjectDescription* pivot = FindRoot(scene, kTourFigurePivotName);
    return pivot != nullptr ? pivot->localPosition : Vector3f::zero;
}

std::string LookFeed(const Vector2f& modeButton)
{
    std::string feed = Tap(0.5f, modeButton);
    // Ten frames: the strip's knobs stand apart with the bar between them.
    for (int i = 0; i < 9; ++i)
        feed += Tap(3.0f + 0.2f * static_cast<float>(i), NextFrameButton());
    // From the start's 30 degrees of yaw to the front view.
    feed += Drag(5.0f, Vector2f(250.0f, 420.0f), Vector2f(-30.0f / kDegreesPerPoint, 0.0f));
    for (int step = 0; step < kSweepSteps; ++step)
    {
        const float at = CaptureTime(static_cast<size_t>(step));
        feed += Seconds(at) + " capture frame\n";
        feed += Drag(at + 0.05f, kOrbitPress, Vector2f(kSweepDegrees / kDegreesPerPoint, 0.0f), kDragTicks, kFrameRate);
    }
    for (int drag = 0; drag < kTopDrags; ++drag)
        feed += Drag(CaptureTime(static_cast<size_t>(kSweepSteps - 1)) + kStepSeconds * static_cast<float>(drag + 1) + 0.05f, kPitchPress,
                     Vector2f(0.0f, -kTopDragPoints), kDragTicks, kFrameRate);
    feed += Seconds(CaptureTime(kTopCapture)) + " capture frame\n";
    return feed + Seconds(CaptureTime(kTopCapture) + 0.3f) + " quit\n";
}

bool FrameEditorMenuButton(Vector2f& point)
{
    const SceneDescription menu = MakeMainMenuSceneDescription();
    const GameObjectDescription* camera = FindRoot(menu, Names::kMainCameraObjectName);
    const GameObjectDescription* button = FindRoot(menu, Names::kModeButtonNames[5]);
    if (camera == nullptr || button == nullptr)
        return false;
    point = MenuScreenPoint(camera->localPosition, button->localPosition, kScreen);
    return true;
}

int LayerNumber(const char* name)
{
    for (const Names::NumberedName& layer : Names::kLayers)
        if (std::string(layer.name) == name)
            return layer.number;
    return -1;
}

// The renderer's material set to the mask's, after its own set-up.
void PaintRenderer(ComponentDescription& renderer, const char* material)
{
    renderer.configure = [material, own = renderer.configure](Component& component, const DescribedObjects& objects)
    {
        if (own)
            own(component, objects);
        Renderer& painted = static_cast<Renderer&>(component);
        ::Object* found = objects.FindAsset(material);
        painted.SetMaterialCount(1);
        painted.SetMaterial(found != nullptr ? found->GetInstanceID() : kInstanceIDNone, 0);
    };
    renderer.fields.clear();
}

void PaintRenderers(GameObjectDescription& object, const char* material, bool skinnedOnly = false)
{
    for (ComponentDescription& component : object.components)
        if ((component.className == "MeshRenderer" && !skinnedOnly) || component.className == "SkinnedMeshRenderer")
            PaintRenderer(component, material);
    for (GameObjectDescription& child : object.children)
        PaintRenderers(child, material, skinnedOnly);
}

// What the view may show besides the figure: the ground, the handles, the
// goal markers and the free part, and what the interface's layer holds.
bool MayShow(const GameObjectDescription& root)
{
    for (const char* name : {kPosingGroundName, Names::kMoveHandleHolderName, Names::kFigureHandlesObjectName, Names::kHandleRootName,
                             Names::kIkGoalsObjectName, Names::kFreePartName})
        if (root.name == name)
            return true;
    return root.layer == LayerNumber(Names::kUILayer);
}

// The neighbour frames' ghosts, which the editor shows with ghosts on (as it
// starts): every frame of the run holds the same pose, so they stand where
// the figure stands and cover its shape (their counter labels stay as they
// are).
bool IsGhost(const GameObjectDescription& root)
{
    for (const char* name : Names::kGhostFigureNames)
        if (root.name == name)
            return true;
    return false;
}

void MaskFrameEditor(DataFolderDescription& description)
{
    SceneDescription& scene = description.scenes[1];
    for (GameObjectDescription& root : scene.roots)
    {
        if (root.name == Names::kOrientationHolderName)
            PaintRenderers(root, kFigureMaskMaterial);
        else if (IsGhost(root))
            PaintRenderers(root, kFigureMaskMaterial, true);
        else if (root.name == Names::kDirectionalLightObjectName)
            root.components[0].fields = R"({"m_Type": 1, "m_Intensity": 0.8, "m_Shadows": {"m_Type": 0}})";
        else if (!MayShow(root))
            PaintRenderers(root, kStrayMaskMaterial);
    }
    description.assets.push_back(
        AssetDescription{kMaterialAssetKind, kFigureMaskMaterial, 0, R"({"shader": "Unlit/Color", "colors": {"_Color": [0, 1, 0, 1]}})"});
    description.assets.push_back(
        AssetDescription{kMaterialAssetKind, kStrayMaskMaterial, 0, R"({"shader": "Unlit/Color", "colors": {"_Color": [1, 0, 1, 1]}})"});
}

struct CameraSample
{
    int frame;
    Vector3f position;
};

// The probe's camera positions in frame order, and the frame of a feed time.
struct CameraLog
{
    std::vector<CameraSample> samples;
    int frameOffset = 0;
    int FrameAt(float seconds) const { return static_cast<int>(std::lround(seconds * kFrameRate)) + frameOffset; }
    Vector3f At(int frame) const
    {
        Vector3f position = samples.empty() ? Vector3f::zero : samples.front().position;
        for (const CameraSample& sample : samples)
            if (sample.frame <= frame)
                position = sample.position;
        return position;
    }
};

CameraLog ReadCameraLog(const std::string& log)
{
    CameraLog read;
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
        Vector3f position;
        if (!(fields >> frame >> seconds >> name))
            continue;
        read.frameOffset = frame - static_cast<int>(std::lround(seconds * kFrameRate));
        if (name == "camera" && fields >> position.x >> position.y >> position.z)
            read.samples.push_back({frame, position});
    }
    return read;
}

struct LookRun
{
    ProgramRun player;
    CameraLog cameras;
    std::vector<Picture> captures;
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

LookRun RunLook(const DataFolderDescription& description, const std::string& name, const std::string& feed)
{
    LookRun run;
    std::string error;
    EXPECT_EQ(MakeDataFolder(description, "test", SuitePath(name + "-data"), ArchiveMode::kNone, false, error), MakeFolderResult::kMade)
        << error;
    std::ofstream(SuitePath(name + "-feed.txt")) << feed;
    run.player = RunProgram(VELTO_PLAYER_PROGRAM,
                            "--data '" + SuitePath(name + "-data") + "' --headless --api gles3 --screen " + kScreenOption + " --events '" +
                                SuitePath(name + "-feed.txt") + "' --home '" + SuitePath(name + "-home") + "' --out '" +
                                SuitePath(name + "-shots") + "'",
                            SuiteRoot().string());
    run.cameras = ReadCameraLog(run.player.err);
    std::vector<std::filesystem::path> shots;
    if (std::filesystem::is_directory(SuitePath(name + "-shots")))
        for (const auto& entry : std::filesystem::directory_iterator(SuitePath(name + "-shots")))
            if (entry.path().extension() == ".png")
                shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end());
    for (const std::filesystem::path& shot : shots)
        run.captures.push_back(ReadPicture(shot));
    return run;
}

LookRun* s_Look = nullptr;
LookRun* s_Mask = nullptr;

class LookPlayerTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = PlayerProbes::GetProbePlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
        if (s_Look != nullptr)
            return;
        SuiteRoot() = std::filesystem::temp_directory_path() / ("velto-look-" + std::to_string(::getpid()));
        std::filesystem::remove_all(SuiteRoot());
        std::filesystem::create_directories(SuiteRoot());
        DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
        ASSERT_GT(description.scenes.size(), 1u);
        for (GameObjectDescription& root : description.scenes[1].roots)
            if (root.name == Names::kOrientationHolderName)
            {
                ComponentDescription probe;
                probe.script = "PlayerProbes.PoseProbe";
                root.components.push_back(probe);
            }
        Vector2f modeButton;
        ASSERT_TRUE(FrameEditorMenuButton(modeButton)) << "the menu has no frame editor button";
        const std::string feed = LookFeed(modeButton);
        s_Look = new LookRun(RunLook(description, "look", feed));
        DataFolderDescription mask = description;
        MaskFrameEditor(mask);
        s_Mask = new LookRun(RunLook(mask, "mask", feed));
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
    static void TearDownTestSuite()
    {
        delete s_Look;
        s_Look = nullptr;
        delete s_Mask;
        s_Mask = nullptr;
        std::filesystem::remove_all(SuiteRoot());
    }
};

const uint8_t* PixelAt(const Picture& picture, size_t index)
{
    return &picture.rgba[index * 4];
}

bool IsFigureMask(const uint8_t* at)
{
    return at[1] >= 235 && at[0] <= 20 && at[2] <= 20;
}

bool IsStrayMask(const uint8_t* at)
{
    return at[0] >= 235 && at[2] >= 235 && at[1] <= 20;
}

float Luminance(const uint8_t* at)
{
    return 0.2126f * at[0] + 0.7152f * at[1] + 0.0722f * at[2];
}

// Each run ended cleanly with every capture, and the probe saw the camera at
// each capture where the feed meant it: the sweep's yaw in steps of 10
// degrees from the front, the last view looking straight down.
void ExpectTheRunsAndTheirAngles(const LookRun& run)
{
    EXPECT_EQ(run.player.exitCode, 0) << run.player.err;
    const std::vector<std::string> faults = PlayerLogFaultLines(run.player.err);
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]);
    ASSERT_EQ(run.captures.size(), kCaptureCount);
    for (const Picture& picture : run.captures)
        ASSERT_EQ(picture.width * picture.height, static_cast<uint32_t>(kScreen.x * kScreen.y));
    ASSERT_FALSE(run.cameras.samples.empty()) << "the probe read back no camera";
    const Vector3f pivot = FigurePivot();
    for (size_t capture = 0; capture < kCaptureCount; ++capture)
    {
        const Vector3f away = run.cameras.At(run.cameras.FrameAt(CaptureTime(capture))) - pivot;
        if (capture == kTopCapture)
        {
            EXPECT_GT(away.y, 0.99f * Magnitude(away)) << "the last view does not look down";
            continue;
        }
        // The rig shows the nearest quarter turn within its 10 degrees'
        // window: a step's sum on the window's edge may land either side.
        const float yaw = Rad2Deg(std::atan2(away.x, away.z));
        const float meant = kSweepDegrees * static_cast<float>(capture);
        const float quarter = 90.0f * std::round(meant / 90.0f);
        float off = 360.0f;
        for (const float shown : {meant, std::fabs(quarter - meant) <= kSweepDegrees + 0.01f ? quarter : meant})
        {
            const float turn = std::fmod(yaw - shown + 720.0f, 360.0f);
            off = std::min({off, turn, 360.0f - turn});
        }
        EXPECT_LT(off, 2.0f) << "capture " << capture << " shows a yaw of " << yaw;
    }
}

TEST_F(LookPlayerTest, TheFigureReadsFromEveryAngleNothingStrayShowsAndItsSoftShadowLiesOnTheGround)
{
    ASSERT_NE(s_Look, nullptr);
    ASSERT_NE(s_Mask, nullptr);
    {
        SCOPED_TRACE("the run");
        ExpectTheRunsAndTheirAngles(*s_Look);
    }
    {
        SCOPED_TRACE("the mask's run");
        ExpectTheRunsAndTheirAngles(*s_Mask);
    }
    ASSERT_EQ(s_Look->captures.size(), kCaptureCount);
    ASSERT_EQ(s_Mask->captures.size(), kCaptureCount);
    const size_t pixels = static_cast<size_t>(kScreen.x * kScreen.y);

    // In every view the figure's darkest twentieth is lit to at least a
    // quarter of its brightest pixel.
    for (const View& view : kViews)
    {
        SCOPED_TRACE(view.name);
        const Picture& look = s_Look->captures[view.capture];
        const Picture& mask = s_Mask->captures[view.capture];
        std::vector<float> figure;
        for (size_t i = 0; i < pixels; ++i)
            if (IsFigureMask(PixelAt(mask, i)))
                figure.push_back(Luminance(PixelAt(look, i)));
        ASSERT_GT(figure.size(), 1500u) << "the figure is not in view";
        std::sort(figure.begin(), figure.end());
        const float fifth = figure[figure.size() / 20];
        const float brightest = figure.back();
        std::cout << "[ look ] " << view.name << ": " << figure.size() << " figure pixels, 5th percentile " << fifth << " of "
                  << brightest << " (" << 100.0f * fifth / brightest << " %)\n";
        EXPECT_GE(fifth, 0.25f * brightest);
        ReferenceImages::ExpectMatchesReference(look.rgba, static_cast<int>(look.width), static_cast<int>(look.height),
                                                std::string(VELTO_TESTS_SOURCE_DIR) + "/LookPlayerTests" + view.name + ".png",
                                                std::string("look-") + view.name);
    }

    // No capture of the sweep or from above has more than 2 % of its pixels
    // covered by an object the view is not meant to show.
    size_t worst = 0;
    size_t worstCapture = 0;
    for (size_t capture = 0; capture < kCaptureCount; ++capture)
    {
        size_t stray = 0;
        for (size_t i = 0; i < pixels; ++i)
            stray += IsStrayMask(PixelAt(s_Mask->captures[capture], i)) ? 1 : 0;
        if (stray > worst)
        {
            worst = stray;
            worstCapture = capture;
        }
        EXPECT_LE(stray, pixels / 50) << "capture " << capture << ": a stray object covers " << stray << " pixels";
    }
    std::cout << "[ look ] the most a stray object covers: " << worst << " pixels (" << 100.0 * static_cast<double>(worst) / pixels
              << " %), capture " << worstCapture << "\n";

    // The front view's ground is darkened where the key light's shadow falls:
    // pixels neither the figure's nor a stray's, darker in every channel
    // than the unshadowed mask's by 20 levels or more.
    {
        const Picture& look = s_Look->captures[kViews[0].capture];
        const Picture& mask = s_Mask->captures[kViews[0].capture];
        size_t shadowed = 0;
        for (size_t i = 0; i < pixels; ++i)
        {
            const uint8_t* lit = PixelAt(mask, i);
            const uint8_t* shown = PixelAt(look, i);
            if (int(lit[1]) - std::max(int(lit[0]), int(lit[2])) > 25 || IsStrayMask(lit))
                continue;
            bool darker = true;
            for (int c = 0; c < 3; ++c)
                darker = darker && int(shown[c]) + 20 <= int(lit[c]);
            shadowed += darker ? 1 : 0;
        }
        std::cout << "[ look ] the front view's shadow darkens " << shadowed << " pixels\n";
        EXPECT_GT(shadowed, 3000u) << "no shadow on the ground";

        // The shadow is soft: along its edge the ground is darkened part of
        // the way (a fifth to four fifths of the shadow's full darkening,
        // which most of its pixels take) over about two texels of the map,
        // where a hard shadow steps from lit to shadowed between two pixels
        // (about 160 such pixels from the front, against about 400 soft).
        std::vector<float> darkening(pixels, 0.0f);
        std::vector<float> full;
        for (size_t i = 0; i < pixels; ++i)
        {
            const uint8_t* lit = PixelAt(mask, i);
            if (int(lit[1]) - std::max(int(lit[0]), int(lit[2])) > 25 || IsStrayMask(lit))
                continue;
            darkening[i] = Luminance(lit) - Luminance(PixelAt(look, i));
            if (darkening[i] >= 20.0f)
                full.push_back(darkening[i]);
        }
        ASSERT_FALSE(full.empty());
        std::sort(full.begin(), full.end());
        const float shadowDepth = full[full.size() / 2];
        size_t penumbra = 0;
        for (float d : darkening)
            penumbra += d >= 0.2f * shadowDepth && d <= 0.8f * shadowDepth ? 1 : 0;
        std::cout << "[ look ] the front view's shadow is " << shadowDepth << " levels deep, its edge darkens " << penumbra
                  << " pixels part of the way\n";
        EXPECT_GT(penumbra, 300u) << "the shadow's edge is hard";
    }

    // The frame strip shows the knobs and a thin bar in light shades: with
    // ten frames in it, at most a tenth of the strip is dark.
    {
        const Picture& look = s_Look->captures[kViews[0].capture];
        const size_t top = static_cast<size_t>(kScreen.y * 0.88f) + 1;
        size_t dark = 0;
        size_t strip = 0;
        for (size_t y = top; y < static_cast<size_t>(kScreen.y); ++y)
            for (size_t x = 0; x < static_cast<size_t>(kScreen.x); ++x, ++strip)
                dark += Luminance(PixelAt(look, y * static_cast<size_t>(kScreen.x) + x)) < 40.0f ? 1 : 0;
        std::cout << "[ look ] the strip's dark share: " << 100.0 * static_cast<double>(dark) / static_cast<double>(strip) << " %\n";
        EXPECT_LT(dark, strip / 10) << "the strip is dark over " << dark << " of its " << strip << " pixels";
    }
}
} // namespace
