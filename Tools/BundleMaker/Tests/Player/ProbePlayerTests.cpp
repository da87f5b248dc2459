#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "App/Media/Movies/AviContainerWriter.h"
#include "App/Media/Recording/RecordingNames.h"
#include "App/Screens/HelpScreens.h"
#include "App/Screens/SmallSceneScripts.h"
#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/Recorder/Tests/MovieReadBack.h"
#include "Host/iOS/CaptureSession.h"
#include "Host/iOS/Tests/TestMovieSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Runtime/Math/MathConstants.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/AppSceneParts.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Kinds/AnimatorControllerKind.h"
#include "Tools/BundleMaker/Kinds/FigureKind.h"
#include "Tools/BundleMaker/SceneComponents.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

// The sharing and recording roads through the test build of the player, on
// Data folders whose scenes carry the probe scripts.
namespace probeplayer
{
size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

GameObjectDescription* FindDescribedObject(std::vector<GameObjectDescription>& objects, const std::string& name)
{
    for (GameObjectDescription& object : objects)
    {
        if (object.name == name)
            return &object;
        if (GameObjectDescription* found = FindDescribedObject(object.children, name))
            return found;
    }
    return nullptr;
}

// The text after `prefix` up to the end of its line; empty when absent.
std::string LineAfter(const std::string& log, const std::string& prefix)
{
    const size_t at = log.find(prefix);
    if (at == std::string::npos)
        return "";
    const size_t start = at + prefix.size();
    std::string line = log.substr(start, log.find_first_of("\n(", start) - start);
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

class ProbePlayerTest : public BundleMakerTest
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
        unsetenv("VELTO_PICKER_ANSWERS");
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }

    // The default scene with one more root object carrying `script`.
    static DataFolderDescription DescribeWith(const char* script)
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        GameObjectDescription probe;
        probe.name = "Probe";
        ComponentDescription component;
        component.script = script;
        probe.components.push_back(component);
        description.scenes[0].roots.push_back(probe);
        return description;
    }

    player_tests::ProgramRun RunPlayer(const DataFolderDescription& description, const std::string& arguments)
    {
        std::string error;
        EXPECT_EQ(MakeDataFolder(description, "test", DataFolder(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
        return player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                        "--home '" + Path("home") + "' --data '" + DataFolder() + "' --headless --api gles3 " + arguments,
                                        Path("."));
    }
};

// The stand-in's programmed answer comes back through the engine's message
// queue to the picker's helper object: the handler runs once, on the main
// thread, and the file lies in the outbox's export folder. (Nothing drawn
// is read: a small screen of the default's shape.) The picker answers from
// its own thread in real time while the headless clock moves at the frames'
// pace: two minutes of frames leave a loaded machine's scheduler room to
// deliver it (a second and a half ended before it in one of three runs of
// the suite at load 75).
TEST_F(ProbePlayerTest, AnExportedFileComesBackThroughTheQueueOnceOnTheMainThread)
{
    setenv("VELTO_PICKER_ANSWERS", "OnFilesExported=1", 1);
    const player_tests::ProgramRun run = RunPlayer(DescribeWith("PlayerProbes.ExportProbe"), "--seconds 120 --screen 90x160@1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string answered = std::string(PlayerProbes::kExportedLine) + "true on the main thread";
    EXPECT_EQ(Count(run.err + run.out, answered), 1u) << run.err;
    EXPECT_EQ(Count(run.err + run.out, PlayerProbes::kExportedLine), 1u) << "the handler runs once";
    EXPECT_EQ(run.err.find("SendMessage: object"), std::string::npos) << run.err;
    const std::string exported = Path("home") + "/Outbox/export/" + PlayerProbes::kExportFileName;
    ASSERT_TRUE(std::filesystem::exists(exported)) << run.err;
    EXPECT_EQ(ReadWhole(exported), PlayerProbes::kExportText);
}

// The share kit's errors are the engine log's in the player: an export into
// an outbox that is a file is reported once, with the engine log's tail
// naming the reporting source. (A small screen: nothing drawn is read; two
// minutes of frames for the picker's thread, as above.)
TEST_F(ProbePlayerTest, AnExportThePickerCannotCopyIsAnErrorOfTheEnginesLog)
{
    std::filesystem::create_directories(Path("home"));
    std::ofstream(Path("home") + "/Outbox") << "not a folder";
    const player_tests::ProgramRun run = RunPlayer(DescribeWith("PlayerProbes.ExportProbe"), "--seconds 120 --screen 90x160@1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    const std::string error = "The document picker could not export '";
    const size_t at = log.find(error);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(Count(log, error), 1u) << log;
    const size_t tail = log.find("Filename: ", at);
    ASSERT_NE(tail, std::string::npos) << log;
    EXPECT_NE(log.substr(tail, log.find('\n', tail) - tail).find("PlayerMain.cpp"), std::string::npos) << log;
}

// The preferences' warnings are the engine log's in the player too: a
// preferences file that cannot be read is set aside with one warning, whose
// engine log tail names the player's reporter. (Nothing drawn is read.)
TEST_F(ProbePlayerTest, APreferencesFileThatCannotBeReadIsAWarningOfTheEnginesLog)
{
    const std::string folder = Path("home") + "/Library/Preferences";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/velto-user-defaults.json") << "not a preferences file";
    const player_tests::ProgramRun run = RunPlayer(MakeCubeDataFolderDescription(), "--frames 10 --screen 90x160@1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    const std::string warning = "The preferences in " + folder + "/velto-user-defaults.json could not be read (";
    const size_t at = log.find(warning);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(Count(log, warning), 1u) << log;
    const size_t end = log.find('\n', at);
    const std::string line = log.substr(at, end - at);
    EXPECT_NE(line.find("the preferences start empty."), std::string::npos) << line;
    const size_t tail = line.find("(Filename: ");
    ASSERT_NE(tail, std::string::npos) << line;
    EXPECT_NE(line.find("PlayerMain.cpp", tail), std::string::npos) << line;
    EXPECT_TRUE(std::filesystem::exists(folder + "/velto-user-defaults.json.bad"));
}

// A scene script records 30 frames of solid colours through PlatformRecorderB
// inside the player: the movie holds them, the native recorder copied every
// texture on the thread that drives the GL device (in this player the main
// thread, with the device's context current: the comparison is the copying
// thread against the main thread, by identity and by name), and the
// CameraRecorder beside the script found its copy shader. The recorded
// textures are the script's own, not the screen: a small screen.
TEST_F(ProbePlayerTest, ThirtyBlittedFramesReachTheMovieCopiedOnTheDeviceThread)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    GameObjectDescription* camera = FindDescribedObject(description.scenes[0].roots, ContentNames::kMainCameraObjectName);
    ASSERT_NE(camera, nullptr);
    ComponentDescription cameraRecorder;
    cameraRecorder.script = "Recording.CameraRecorder";
    camera->components.push_back(cameraRecorder);
    ComponentDescription probe;
    probe.script = "PlayerProbes.RecorderProbe";
    camera->components.push_back(probe);
    const player_tests::ProgramRun run = RunPlayer(description, "--frames 90 --screen 90x160@1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(log.find(Recording::Messages::kNoCopyShader), std::string::npos) << log;
    for (const char* refusal : {"no CameraRecorder", "did not choose", "did not start", "no frame to record into"})
        EXPECT_EQ(log.find(refusal), std::string::npos) << log;
    const std::string path = LineAfter(log, PlayerProbes::kRecordedLine);
    ASSERT_FALSE(path.empty()) << log;
    EXPECT_EQ(Count(log, PlayerProbes::kRecordedLine), 1u);
    EXPECT_EQ(LineAfter(log, PlayerProbes::kCopiesLine), "30 on the device thread 30") << log;
    const std::string threads = LineAfter(log, PlayerProbes::kCopyThreadLine);
    const size_t split = threads.find(" main thread ");
    ASSERT_NE(split, std::string::npos) << log;
    EXPECT_EQ(threads.substr(0, split), threads.substr(split + std::string(" main thread ").size())) << threads;

    const recordertest::MovieContents movie = recordertest::ReadMovie(path);
    ASSERT_TRUE(movie.opened) << path;
    EXPECT_EQ(movie.width, PlayerProbes::kRecordedWidth);
    EXPECT_EQ(movie.height, PlayerProbes::kRecordedHeight);
    ASSERT_EQ(movie.topColours.size(), static_cast<size_t>(PlayerProbes::kRecordedFrames));
    for (int i = 0; i < PlayerProbes::kRecordedFrames; ++i)
    {
        const PlayerProbes::ProbeColour expected = PlayerProbes::RecordedColour(i);
        const recordertest::Colour wanted{expected.r, expected.g, expected.b};
        EXPECT_TRUE(recordertest::Near(movie.topColours[i], wanted)) << "frame " << i;
        EXPECT_TRUE(recordertest::Near(movie.bottomColours[i], wanted)) << "frame " << i;
    }
}
// The camera recorder's copy effect on the mannequin scene: the frame it
// hands the native recorder (read before encoding) equals the screen's
// frame within the reference tests' tolerance. The recording runs to the end
// of the run, so the screen read back at the last frame comes from the same
// drawing as the last copy: the camera's picture in the stack's multisampled
// intermediate texture, copied once to the screen and once into the frame.
TEST_F(ProbePlayerTest, TheCameraRecordersFramesOfTheMannequinSceneEqualTheScreensFrame)
{
    DataFolderDescription description = MakeMannequinSceneDescription();
    GameObjectDescription* camera = FindDescribedObject(description.scenes[0].roots, ContentNames::kMainCameraObjectName);
    ASSERT_NE(camera, nullptr);
    ComponentDescription probe;
    probe.script = "PlayerProbes.RecordedFrameProbe";
    camera->components.push_back(probe);
    const std::string readBack = Path("screen.png");
    const player_tests::ProgramRun run =
        RunPlayer(description, "--frames 10 --screen " + std::to_string(PlayerProbes::kFrameProbeWidth) + "x" +
                                   std::to_string(PlayerProbes::kFrameProbeHeight) + "@1 --read-back '" + readBack + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(log.find(Recording::Messages::kNoCopyShader), std::string::npos) << log;
    for (const char* refusal : {"no camera beside", "did not start", "could not be read back"})
        EXPECT_EQ(log.find(refusal), std::string::npos) << log;
    // The recorder copied a frame in every drawn frame (the run may draw one
    // more after its count), the last in the frame the run ends in.
    const std::string stopped = LineAfter(log, PlayerProbes::kFrameProbeStoppedLine);
    int copies = 0, lastCopied = 0, quitting = 0;
    ASSERT_EQ(std::sscanf(stopped.c_str(), "%d copies, the last in frame %d, quitting in frame %d", &copies, &lastCopied, &quitting), 3)
        << log;
    EXPECT_GE(copies, 10) << stopped;
    EXPECT_EQ(lastCopied, quitting) << stopped;

    std::vector<uint8_t> screen;
    int width = 0, height = 0;
    ASSERT_TRUE(ReferenceImages::ReadPng(readBack, screen, width, height)) << log;
    ASSERT_EQ(width, PlayerProbes::kFrameProbeWidth);
    ASSERT_EQ(height, PlayerProbes::kFrameProbeHeight);
    std::string framePath;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("home")))
        if (entry.path().filename() == PlayerProbes::kRecordedFrameFile)
            framePath = entry.path().string();
    ASSERT_FALSE(framePath.empty()) << "no frame was copied; " << log;
    const std::string frameBytes = ReadWhole(framePath);
    ASSERT_EQ(frameBytes.size(), screen.size());
    const std::vector<uint8_t> frame(frameBytes.begin(), frameBytes.end());
    // The reference tests' tolerance, held against the screen as reference.
    ReferenceImages::ExpectMatchesImage(frame, screen, width, height, "recorded-frame");
    // The scene is drawn at all: the frame is not one flat colour.
    EXPECT_NE(std::count(frame.begin(), frame.end(), frame[0]), static_cast<std::ptrdiff_t>(frame.size()));
}
// A camera carrying an image effect that draws its picture through an
// inverting material: the screen shows the inverted picture of the same scene
// without it, exactly wherever the picture is flat (a pixel whose eight
// neighbours have its colour), the effect's shader made into the data.
TEST_F(ProbePlayerTest, AnInvertingImageEffectShowsTheInvertedPictureInFlatColours)
{
    const std::string size = std::to_string(PlayerProbes::kFrameProbeWidth) + "x" + std::to_string(PlayerProbes::kFrameProbeHeight) + "@1";
    const auto render = [&](bool inverted, std::vector<uint8_t>& pixels)
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        if (inverted)
        {
            GameObjectDescription* camera = FindDescribedObject(description.scenes[0].roots, ContentNames::kMainCameraObjectName);
            ASSERT_NE(camera, nullptr);
            ComponentDescription probe;
            probe.script = "PlayerProbes.InvertEffectProbe";
            camera->components.push_back(probe);
            AssetDescription& shader = description.assets.emplace_back();
            shader.kind = "Shader";
            shader.name = PlayerProbes::kInvertShaderName;
        }
        std::filesystem::remove_all(DataFolder());
        const std::string readBack = Path(inverted ? "inverted.png" : "plain.png");
        const player_tests::ProgramRun run = RunPlayer(description, "--frames 3 --screen " + size + " --read-back '" + readBack + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ((run.err + run.out).find(PlayerProbes::kNoInvertShaderLine), std::string::npos) << run.err;
        int width = 0, height = 0;
        ASSERT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
        ASSERT_EQ(width, PlayerProbes::kFrameProbeWidth);
        ASSERT_EQ(height, PlayerProbes::kFrameProbeHeight);
    };
    std::vector<uint8_t> plain, inverted;
    render(false, plain);
    render(true, inverted);
    ASSERT_FALSE(HasFatalFailure());
    const int width = PlayerProbes::kFrameProbeWidth, height = PlayerProbes::kFrameProbeHeight;
    const auto at = [&](const std::vector<uint8_t>& pixels, int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; };
    int flat = 0, wrong = 0;
    std::set<uint32_t> colours;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 1; x < width - 1; ++x)
        {
            const uint8_t* centre = at(plain, x, y);
            bool same = true;
            for (int dy = -1; dy <= 1 && same; ++dy)
                for (int dx = -1; dx <= 1 && same; ++dx)
                    same = std::memcmp(at(plain, x + dx, y + dy), centre, 3) == 0;
            if (!same)
                continue;
            ++flat;
            colours.insert(uint32_t(centre[0]) << 16 | uint32_t(centre[1]) << 8 | centre[2]);
            const uint8_t* shown = at(inverted, x, y);
            for (int c = 0; c < 3; ++c)
                wrong += shown[c] != 255 - centre[c];
        }
    EXPECT_GT(flat, width * height / 2);
    EXPECT_GE(colours.size(), 2u) << "the cube and the background";
    EXPECT_EQ(wrong, 0) << "of " << flat << " flat pixels";
}
// A command buffer on Mesa: the main camera carries a buffer at its
// after-opaque event that draws a quad over the middle of the screen with a
// flat "Unlit/Color" material. Inside the quad the screen shows exactly the
// material's colour; around it the picture is the scene's without the buffer.
TEST_F(ProbePlayerTest, ACommandBufferAfterTheOpaqueObjectsDrawsItsFlatQuadIntoTheCameraTarget)
{
    const int width = PlayerProbes::kFrameProbeWidth, height = PlayerProbes::kFrameProbeHeight;
    const std::string size = std::to_string(width) + "x" + std::to_string(height) + "@1";
    const auto render = [&](bool withBuffer, std::vector<uint8_t>& pixels)
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        if (withBuffer)
        {
            GameObjectDescription* camera = FindDescribedObject(description.scenes[0].roots, ContentNames::kMainCameraObjectName);
            ASSERT_NE(camera, nullptr);
            ComponentDescription probe;
            probe.script = "PlayerProbes.CommandBufferProbe";
            camera->components.push_back(probe);
        }
        std::filesystem::remove_all(DataFolder());
        const std::string readBack = Path(withBuffer ? "buffer.png" : "plain.png");
        const player_tests::ProgramRun run = RunPlayer(description, "--frames 3 --screen " + size + " --read-back '" + readBack + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string log = run.err + run.out;
        for (const char* text : {PlayerProbes::kNoCommandBufferShaderLine, "RenderingCommandBuffer", "CommandBuffer:", "Exception: "})
            EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
        int readWidth = 0, readHeight = 0;
        ASSERT_TRUE(ReferenceImages::ReadPng(readBack, pixels, readWidth, readHeight)) << run.err;
        ASSERT_EQ(readWidth, width);
        ASSERT_EQ(readHeight, height);
    };
    std::vector<uint8_t> plain, drawn;
    render(false, plain);
    render(true, drawn);
    ASSERT_FALSE(HasFatalFailure());
    const auto at = [&](const std::vector<uint8_t>& pixels, int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; };
    int inside = 0, wrongInside = 0, outside = 0, wrongOutside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Two pixels of margin on each side of the quad's edges.
            const bool in = x >= width / 4 + 2 && x < 3 * width / 4 - 2 && y >= height / 4 + 2 && y < 3 * height / 4 - 2;
            const bool out = x < width / 4 - 2 || x >= 3 * width / 4 + 2 || y < height / 4 - 2 || y >= 3 * height / 4 + 2;
            if (in)
            {
                ++inside;
                wrongInside += std::memcmp(at(drawn, x, y), PlayerProbes::kCommandBufferQuadColour, 3) != 0;
            }
            else if (out)
            {
                ++outside;
                wrongOutside += std::memcmp(at(drawn, x, y), at(plain, x, y), 3) != 0;
            }
        }
    EXPECT_GT(inside, width * height / 8);
    EXPECT_EQ(wrongInside, 0) << "of " << inside << " pixels inside the quad; the middle shows " << int(at(drawn, width / 2, height / 2)[0])
                              << "," << int(at(drawn, width / 2, height / 2)[1]) << "," << int(at(drawn, width / 2, height / 2)[2]);
    EXPECT_EQ(wrongOutside, 0) << "of " << outside << " pixels around it";
}
// The camera's motion vectors on Mesa: the scene's cube moves to the right
// every frame under a camera asking for depth and motion vectors, and an
// image effect shows the motion texture (red where it holds motion, black
// where none). The cube's pixels carry motion; the background, which the
// still camera sees unmoved, carries none.
TEST_F(ProbePlayerTest, TheMotionTextureHoldsMotionWhereTheCubeMovedAndNoneElsewhere)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    GameObjectDescription* camera = FindDescribedObject(description.scenes[0].roots, ContentNames::kMainCameraObjectName);
    ASSERT_NE(camera, nullptr);
    ComponentDescription probe;
    probe.script = "PlayerProbes.MotionProbe";
    camera->components.push_back(probe);
    AssetDescription& shader = description.assets.emplace_back();
    shader.kind = "Shader";
    shader.name = PlayerProbes::kShowMotionShaderName;
    const std::string readBack = Path("motion.png");
    const player_tests::ProgramRun run =
        RunPlayer(description, "--frames 6 --screen " + std::to_string(PlayerProbes::kFrameProbeWidth) + "x" +
                                   std::to_string(PlayerProbes::kFrameProbeHeight) + "@1 --read-back '" + readBack + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(log.find(PlayerProbes::kNoShowMotionShaderLine), std::string::npos) << log;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << log;
    ASSERT_EQ(width, PlayerProbes::kFrameProbeWidth);
    ASSERT_EQ(height, PlayerProbes::kFrameProbeHeight);
    int moved = 0, still = 0, other = 0;
    for (size_t at = 0; at + 4 <= pixels.size(); at += 4)
    {
        if (pixels[at] == 255 && pixels[at + 1] == 0 && pixels[at + 2] == 0)
            ++moved;
        else if (pixels[at] == 0 && pixels[at + 1] == 0 && pixels[at + 2] == 0)
            ++still;
        else
            ++other;
    }
    const auto at = [&](int x, int y) { return pixels[(static_cast<size_t>(y) * width + x) * 4]; };
    EXPECT_EQ(at(width / 2, height / 2), 255) << "the cube at the centre moved";
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{width - 3, 2}, std::pair{2, height - 3}, std::pair{width - 3, height - 3}})
        EXPECT_EQ(at(x, y), 0) << "nothing moved at the corner " << x << ", " << y;
    EXPECT_EQ(other, 0);
    EXPECT_GT(moved, 0);
    EXPECT_GT(still, width * height / 2);
}
// The help movie's frames: 2 x 2 uncompressed pixels, 2 a second, red,
// green, blue, white.
constexpr uint8_t kHelpMovieColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

std::string HelpMovieBytes()
{
    managed::Ref<managed::MemoryStream> stream = managed::New<managed::MemoryStream>();
    managed::Ref<MovieKit::AviContainerWriter> writer = managed::New<MovieKit::AviContainerWriter>();
    managed::Ref<MovieKit::VideoTrackInfo> video = managed::New<MovieKit::VideoTrackInfo>();
    video->width = 2;
    video->height = 2;
    video->bitsPerPixel = 24;
    video->frameRate = 2.0f;
    video->frameCount = 0;
    writer->Init(stream.Get(), video.Get(), nullptr);
    for (const auto& colour : kHelpMovieColours)
    {
        managed::Ref<managed::Array<uint8_t>> frame = managed::NewArray<uint8_t>(12);
        for (int32_t p = 0; p < 4; ++p)
        {
            frame->Data()[p * 3] = colour[2];
            frame->Data()[p * 3 + 1] = colour[1];
            frame->Data()[p * 3 + 2] = colour[0];
        }
        writer->WriteVideoFrame(frame.Get(), -1);
    }
    writer->Finish();
    managed::Ref<managed::Array<uint8_t>> bytes = stream->ToArray();
    return std::string(reinterpret_cast<const char*>(bytes->Data()), static_cast<size_t>(bytes->GetLength()));
}

// The bytes as a JSON string whose reading gives them back one for one: the
// quote, the backslash and control bytes escaped, every other byte as it is.
std::string JsonBytes(const std::string& bytes)
{
    std::string text = "\"";
    for (const char c : bytes)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            text += std::string("\\") + c;
        else if (byte < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
            text += escaped;
        }
        else
            text += c;
    }
    return text + "\"";
}

// A help scene in the player: the cube, drawn with a texture material,
// carries the app's movie player under the help movie tag; a switcher with
// one page plays a small uncompressed AVI stored as a text asset (the probe
// starts it as a page's movie button would). The frames read back early and
// late show the movie's first frame and a later one at the screen's centre,
// where the player's GUI pass draws the frame into its screen rectangle over
// the cube (through the GUI's texture draw, whose half-grey colour tints it:
// a frame is told by its channels relative to the brightest).
TEST_F(ProbePlayerTest, AHelpMovieStoredAsTextPlaysOnTheCubeThroughTheSwitchersPlayer)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    AssetDescription& material = description.assets.emplace_back();
    material.kind = "Material";
    material.name = "Help Movie Material";
    material.parameters = R"({"shader": "Unlit/Texture", "textures": {"_MainTex": {"scale": [1, 1], "offset": [0, 0]}}})";
    AssetDescription& movie = description.assets.emplace_back();
    movie.kind = "TextAsset";
    movie.name = "Intro";
    movie.resourcePath = PlayerProbes::kHelpMovieResource;
    movie.parameters = "{\"text\": " + JsonBytes(HelpMovieBytes()) + "}";

    GameObjectDescription* cube = FindDescribedObject(description.scenes[0].roots, ContentNames::kCubeObjectName);
    ASSERT_NE(cube, nullptr);
    cube->tag = ContentNames::kHelpMovieTag;
    for (ComponentDescription& component : cube->components)
        if (component.className == "MeshRenderer")
            component.fields = R"({"m_Materials": [{"asset": "Help Movie Material"}]})";
    ComponentDescription player;
    player.script = "Screens.MoviePlayer";
    cube->components.push_back(player);

    GameObjectDescription help;
    help.name = "Help";
    for (const char* name : {"Page0", "Marker0", "MovieScreen"})
    {
        GameObjectDescription child;
        child.name = name;
        help.children.push_back(child);
    }
    ComponentDescription switcher;
    switcher.script = "Screens.SceneSwitcher";
    switcher.configure = [](Component& component, const DescribedObjects& objects)
    {
        auto shell = [&](const char* path)
        { return managed::Cast<VeltoEngine::GameObject>(GetOrCreateScriptingWrapper(objects.FindGameObject(path)).Get()); };
        auto one = [&](const char* path)
        {
            managed::Ref<Screens::SceneSwitcher::GameObjectArray> list = managed::NewArray<managed::Ref<VeltoEngine::GameObject>>(1);
            (*list)[0] = shell(path);
            return list;
        };
        managed::Ref<Screens::SceneSwitcher> instance =
            managed::Cast<Screens::SceneSwitcher>(static_cast<MonoBehaviour&>(component).GetInstance().Get());
        instance->mainPages = one("Help/Page0");
        instance->mainMarkers = one("Help/Marker0");
        instance->subPages = managed::NewArray<managed::Ref<VeltoEngine::GameObject>>(0);
        instance->subMarkers = managed::NewArray<managed::Ref<VeltoEngine::GameObject>>(0);
        instance->movieScreen = shell("Help/MovieScreen");
    };
    help.components.push_back(switcher);
    ComponentDescription probe;
    probe.script = "PlayerProbes.HelpMovieProbe";
    help.components.push_back(probe);
    description.scenes[0].roots.push_back(help);

    const std::string shots = Path("shots");
    std::filesystem::create_directories(shots);
    const player_tests::ProgramRun run =
        RunPlayer(description, "--frames 100 --screen 64x64@1 --screenshot-every 10 --out '" + shots + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_NE(log.find(PlayerProbes::kHelpMoviePlayingLine), std::string::npos) << log;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(shots))
        names.push_back(entry.path().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 3u) << log;
    auto centre = [&](const std::string& path)
    {
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(path, pixels, width, height)) << path;
        const size_t at = (static_cast<size_t>(height / 2) * width + width / 2) * 4;
        return pixels.size() >= at + 3 ? std::vector<int>{pixels[at], pixels[at + 1], pixels[at + 2]} : std::vector<int>{};
    };
    auto frameShown = [&](const std::vector<int>& pixel)
    {
        if (pixel.empty())
            return -1;
        const int brightest = std::max({pixel[0], pixel[1], pixel[2]});
        if (brightest < 96)
            return -1;
        for (int f = 0; f < 4; ++f)
        {
            bool same = true;
            for (int c = 0; c < 3; ++c)
                same = same && std::abs(pixel[c] * 255 / brightest - kHelpMovieColours[f][c]) < 16;
            if (same)
                return f;
        }
        return -1;
    };
    auto text = [](const std::vector<int>& pixel)
    {
        if (pixel.empty())
            return std::string("none");
        return std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " + std::to_string(pixel[2]);
    };
    const std::vector<int> first = centre(names.front());
    const std::vector<int> last = centre(names.back());
    EXPECT_EQ(frameShown(first), 0) << names.front() << ": " << text(first);
    EXPECT_GT(frameShown(last), 0) << names.back() << ": " << text(last);
}

// A scene script plays a one-second movie of "Data/Raw" full screen in
// control mode 2: the engine's frames stop while it plays, the scripted touch
// half a second in ends it (before its own end) and the frames go on.
TEST_F(ProbePlayerTest, AFullScreenMovieHoldsTheEnginesFramesUntilATouchEndsIt)
{
    std::string error;
    ASSERT_EQ(MakeDataFolder(DescribeWith("PlayerProbes.FullScreenMovieProbe"), "test", DataFolder(), ArchiveMode::kNone, false, error),
              MakeFolderResult::kMade)
        << error;
    std::filesystem::create_directories(DataFolder() + "/Raw");
    ASSERT_TRUE(test_movie::WriteMovie(DataFolder() + "/Raw/" + PlayerProbes::kFullScreenMovieName, 64, 36, 10, 10));
    const std::string events = Path("touch.events");
    {
        std::ofstream feed(events);
        feed << "0.5 touch began id=1 x=100 y=200\n0.55 touch ended id=1 x=100 y=200\n";
    }
    const player_tests::ProgramRun run = player_tests::RunProgram(
        VELTO_PLAYER_PROGRAM,
        "--home '" + Path("home") + "' --data '" + DataFolder() + "' --headless --api gles3 --seconds 2 --events '" + events + "'", Path("."));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(LineAfter(log, PlayerProbes::kFullScreenMoviePlayingLine), "true") << log;
    // The frames' real times: the longest gap between two is the movie's
    // pause, which ends at the touch, not at the movie's end.
    std::vector<std::pair<int, double>> frames;
    for (size_t at = log.find(PlayerProbes::kFullScreenMovieFrameLine); at != std::string::npos;
         at = log.find(PlayerProbes::kFullScreenMovieFrameLine, at + 1))
    {
        int frame = 0;
        double seconds = 0.0;
        if (std::sscanf(log.c_str() + at + std::strlen(PlayerProbes::kFullScreenMovieFrameLine), "%d at %lf", &frame, &seconds) == 2)
            frames.emplace_back(frame, seconds);
    }
    ASSERT_GE(frames.size(), 3u) << log;
    size_t gap = 1;
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i].second - frames[i - 1].second > frames[gap].second - frames[gap - 1].second)
            gap = i;
    EXPECT_LT(frames[gap - 1].second, 0.5) << log;
    EXPECT_GE(frames[gap].second, 0.5) << log;
    EXPECT_LT(frames[gap].second, 0.9) << log;
    // The engine's frame count did not move during the pause, and frames
    // went on after it.
    EXPECT_EQ(frames[gap].first, frames[gap - 1].first + 1) << log;
    EXPECT_GT(frames.size() - gap, 20u) << log;
}

// The first frame editor's image export in the player, over the mannequin
// scene with the figure posed differently in each of three frames: one new
// folder under the persistent data folder holds three PNGs of the screen's
// size numbered 1 to 3, and frame 1's picture differs from frame 2's where
// the figure stands.
TEST_F(ProbePlayerTest, TheFrameExportWritesOneScreenSizedPngPerFrameIntoOneNewFolder)
{
    DataFolderDescription description = MakeMannequinSceneDescription();
    GameObjectDescription probe;
    probe.name = "Probe";
    ComponentDescription component;
    component.script = "PlayerProbes.FrameExportProbe";
    probe.components.push_back(component);
    description.scenes[0].roots.push_back(probe);
    ASSERT_STREQ(kMannequinObjectName, PlayerProbes::kExportedFigure);
    const player_tests::ProgramRun run = RunPlayer(description, "--seconds 60 --screen 320x240@1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    ASSERT_NE(log.find(PlayerProbes::kFrameExportEndedLine), std::string::npos) << log;
    EXPECT_EQ(log.find("FrameExportProbe: no figure"), std::string::npos) << log;

    const std::string documents = LineAfter(log, PlayerProbes::kPersistentFolderLine);
    ASSERT_EQ(documents.rfind(Path("home"), 0), 0u) << "the persistent data folder lies in the player's home; " << log;
    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(documents))
        if (entry.is_directory() && entry.path().filename().string().rfind(PlayerProbes::kFrameExportPrefix, 0) == 0)
            folders.push_back(entry.path());
    ASSERT_EQ(folders.size(), 1u) << log;
    EXPECT_EQ(LineAfter(log, std::string(PlayerProbes::kFrameExportEndedLine) + " "), folders[0].filename().string());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folders[0]))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"0001_12fps.png", "0002_12fps.png", "0003_12fps.png"})) << log;

    std::vector<uint8_t> pictures[3];
    for (int n = 0; n < 3; ++n)
    {
        int width = 0, height = 0;
        ASSERT_TRUE(ReferenceImages::ReadPng((folders[0] / names[n]).string(), pictures[n], width, height)) << names[n];
        EXPECT_EQ(width, 320) << names[n];
        EXPECT_EQ(height, 240) << names[n];
    }
    // The figure stands at the middle of the screen; the pictures differ
    // there and agree at the screen's corners, where only the background is.
    ASSERT_EQ(pictures[0].size(), pictures[1].size());
    const auto differs = [&](int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
        for (int channel = 0; channel < 3; ++channel)
            if (std::abs(static_cast<int>(pictures[0][at + channel]) - static_cast<int>(pictures[1][at + channel])) > ReferenceImages::kChannelTolerance)
                return true;
        return false;
    };
    int middle = 0;
    for (int y = 40; y < 200; ++y)
        for (int x = 80; x < 240; ++x)
            middle += differs(x, y);
    EXPECT_GT(middle, 100) << "frame 1 and frame 2 look alike where the figure stands";
    int corners = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            corners += differs(x, y) + differs(319 - x, y);
    EXPECT_EQ(corners, 0);

    // The screenshot sequence's PNG coroutine wrote the screen after the
    // export, named after its object.
    std::vector<uint8_t> screen;
    int width = 0, height = 0;
    ASSERT_TRUE(ReferenceImages::ReadPng(documents + "/" + PlayerProbes::kScreenPictureObject, screen, width, height)) << log;
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    int figure = 0;
    for (int y = 40; y < 200; ++y)
        for (int x = 80; x < 240; ++x)
            figure += std::memcmp(&screen[(static_cast<size_t>(y) * 320 + x) * 4], &screen[0], 3) != 0;
    EXPECT_GT(figure, 100) << "the picture shows more than the background";
}
} // namespace probeplayer

namespace probeplayer
{
// The GUI probe's Box, Label and Button with the default skin on a 240 x 160
// screen of one pixel a point: the frame read back shows the skin's box and
// button pictures with their texts over the sky, and a scripted tap on the
// button raises its press once.
TEST_F(ProbePlayerTest, TheDefaultSkinsBoxLabelAndButtonAreSeenAndATapPressesTheButtonOnce)
{
    const std::string feedPath = Path("feed.txt");
    std::ofstream(feedPath) << "0.5 touch began id=1 x=120 y=90\n"
                               "0.6 touch ended id=1 x=120 y=90\n"
                               "1.5 quit\n";
    const std::string readBack = Path("read-back.png");
    const player_tests::ProgramRun run =
        RunPlayer(DescribeWith("PlayerProbes.GUIProbe"), "--screen 240x160@1 --events '" + feedPath + "' --read-back '" + readBack + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(Count(log, PlayerProbes::kPressedLine), 1u) << log;
    for (const char* text : {"default skin", "could not be loaded", "DrawGUITexture", "Exception: "})
        EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;

    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
    ASSERT_EQ(width, 240);
    ASSERT_EQ(height, 160);
    auto pixel = [&](int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; };
    auto grey = [&](int x, int y, int level)
    {
        const uint8_t* p = pixel(x, y);
        return std::abs(p[0] - level) <= 8 && std::abs(p[1] - level) <= 8 && std::abs(p[2] - level) <= 8;
    };
    // Bright text pixels inside a rect.
    auto bright = [&](int x0, int y0, int x1, int y1)
    {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                count += pixel(x, y)[0] > 160 && pixel(x, y)[1] > 160 && pixel(x, y)[2] > 160 ? 1 : 0;
        return count;
    };
    // The button's picture fills its rect (away from its text and corners).
    EXPECT_TRUE(grey(30, 70, 72)) << int(pixel(30, 70)[0]) << " " << int(pixel(30, 70)[1]) << " " << int(pixel(30, 70)[2]);
    EXPECT_TRUE(grey(210, 110, 72));
    // The sky shows outside the box; the box's half-transparent dark picture
    // darkens it inside.
    const uint8_t* sky = pixel(235, 155);
    const uint8_t* box = pixel(15, 140);
    EXPECT_GT(sky[2], box[2] + 20);
    EXPECT_FALSE(grey(15, 140, 72));
    // "Press" in the button's middle and "Label" at the label's left.
    EXPECT_GT(bright(90, 80, 150, 100), 10);
    EXPECT_GT(bright(20, 20, 80, 50), 10);
    EXPECT_EQ(bright(160, 130, 240, 160), 0);
    ReferenceImages::ExpectMatchesReference(pixels, width, height, std::string(VELTO_TESTS_SOURCE_DIR) + "/GUIProbePlayerTests.png",
                                            "gui-probe");
}

// The frame editors' web link button in the player: a tap inside (20, 20,
// 200, 60) opens its page through the stand-in application exactly once; a
// tap outside, and a tap that slides out before it ends, open nothing.
// A scripted controller through the player: its A press reaches a script as
// "joystick button 14" once, in the frame of the press; the second controller's
// press too.
TEST_F(ProbePlayerTest, AScriptedControllersPressReachesAScriptAsJoystickButton14)
{
    const std::string feedPath = Path("feed.txt");
    std::ofstream(feedPath) << "0.2 controller-connect 1 extended \"Probe Pad\"\n"
                               "0.2 controller-connect 2 micro Remote wireless\n"
                               "0.5 controller 1 a 1\n"
                               "0.7 controller 1 a 0\n"
                               "0.9 controller 2 a 1\n"
                               "1.2 quit\n";
    const player_tests::ProgramRun run =
        RunPlayer(DescribeWith("PlayerProbes.JoystickProbe"), "--screen 320x200@1 --events '" + feedPath + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(Count(log, PlayerProbes::kJoystickButtonLine), 2u) << log;
}

// The recorder library's webcam example in the player over the synthetic
// back camera the host setting lists: the preview opens the camera through
// the engine's webcam texture (its authorisation asked and granted on the
// way), the recorder copies each new camera image through the preview's
// material into the recording for two seconds, and the finished movie lies
// in the persistent data folder holding the camera's generated pattern.
TEST_F(ProbePlayerTest, TheWebcamRecorderRecordsTheSyntheticCamerasImagesIntoAMovie)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    GameObjectDescription canvas = MakeCanvasObjectDescription("Webcam Canvas", CanvasSettings{});
    RectTransformDescription layout;
    layout.sizeDelta = Vector2f(400.0f, 300.0f);
    GameObjectDescription webcam = MakeUIObjectDescription("Webcam", layout);
    AddRawImage(webcam, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    for (const char* script : {"VeltoEngine.UI.AspectRatioFitter", "Recording.WebcamPreview", "Recording.WebcamRecorder",
                               "PlayerProbes.WebcamRecordingProbe"})
    {
        ComponentDescription component;
        component.script = script;
        webcam.components.push_back(component);
    }
    canvas.children.push_back(webcam);
    description.scenes[0].roots.push_back(canvas);

    const player_tests::ProgramRun run = RunPlayer(description, "--cameras back --frames 120");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(log.find(Recording::Messages::kPreviewNoCamera), std::string::npos) << log;
    EXPECT_EQ(log.find(Recording::Messages::kPreviewNoPermission), std::string::npos) << log;
    EXPECT_EQ(log.find(Recording::Messages::kPreviewNoShader), std::string::npos) << log;
    ASSERT_FALSE(LineAfter(log, PlayerProbes::kWebcamRecordingStartedLine).empty()) << log;
    EXPECT_EQ(LineAfter(log, PlayerProbes::kWebcamRecordingStoppedLine),
              std::to_string(PlayerProbes::kWebcamRecordingFrames) + " frames") << log;
    const std::string path = LineAfter(log, Recording::Messages::kExampleRecordingSaved);
    ASSERT_FALSE(path.empty()) << log;
    EXPECT_EQ(Count(log, Recording::Messages::kExampleRecordingSaved), 1u);

    const recordertest::MovieContents movie = recordertest::ReadMovie(path);
    ASSERT_TRUE(movie.opened) << path;
    // The player's portrait screen turns the back camera's 1280 x 720 by 90
    // degrees: the recorder swaps width and height.
    EXPECT_EQ(movie.width, 720);
    EXPECT_EQ(movie.height, 1280);
    // The preview asks no rate, which the capture takes as 24 a second.
    EXPECT_NEAR(static_cast<double>(movie.frameSeconds.size()), 48.0, 2.0) << "one frame per camera image";
    ASSERT_FALSE(movie.frameSeconds.empty());
    // The frames are stamped by the recording clock, which runs in real time
    // while this run's engine runs on the virtual clock: only their order is
    // fixed.
    for (size_t i = 1; i < movie.frameSeconds.size(); ++i)
        EXPECT_GT(movie.frameSeconds[i], movie.frameSeconds[i - 1]) << i;
    // The camera's pattern turned a quarter: its blue, rising left to right,
    // rises top to bottom; its green, rising top to bottom, is half in the
    // middle column; its red counts the camera's images (mod 8) in steps of
    // 32, each read within 12 of a step, where the compression's error (a few
    // levels) never reaches.
    const int step = static_cast<int>(ios::kSyntheticCameraCounterStep);
    const int steps = static_cast<int>(ios::kSyntheticCameraCounterSteps);
    std::vector<int> counters;
    for (size_t i = 0; i < movie.topColours.size(); ++i)
    {
        EXPECT_NEAR(movie.topColours[i].b, 63, 12) << i;
        EXPECT_NEAR(movie.bottomColours[i].b, 191, 12) << i;
        EXPECT_NEAR(movie.topColours[i].g, 127, 12) << i;
        EXPECT_NEAR(movie.bottomColours[i].g, 127, 12) << i;
        const int red = movie.topColours[i].r;
        const int nearest = (red + step / 2) / step;
        EXPECT_LE(std::abs(red - nearest * step), 12) << "a camera image's red in frame " << i << ": " << red;
        counters.push_back(nearest % steps);
    }
    // Every camera image once, in order: none lost, none recorded twice.
    for (size_t i = 1; i < counters.size(); ++i)
        EXPECT_EQ(counters[i], (counters[i - 1] + 1) % steps) << "frame " << i << " follows the camera image of frame " << i - 1;
}

TEST_F(ProbePlayerTest, TheWebLinkButtonOpensItsPageOnceForATapInsideOnly)
{
    DataFolderDescription description = DescribeWith("PlayerProbes.URLProbe");
    GameObjectDescription link;
    link.name = "Link";
    ComponentDescription button;
    button.script = "Frames.WebLinkButton";
    link.components.push_back(button);
    description.scenes[0].roots.push_back(link);
    const std::string feedPath = Path("feed.txt");
    std::ofstream(feedPath) << "0.4 touch began id=1 x=260 y=150\n"
                               "0.5 touch ended id=1 x=260 y=150\n"
                               "0.8 touch began id=2 x=100 y=50\n"
                               "0.9 touch moved id=2 x=260 y=150\n"
                               "1.0 touch ended id=2 x=260 y=150\n"
                               "1.3 touch began id=3 x=100 y=50\n"
                               "1.4 touch ended id=3 x=100 y=50\n"
                               "2.0 quit\n";
    const player_tests::ProgramRun run = RunPlayer(description, "--screen 320x200@1 --events '" + feedPath + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(Count(log, PlayerProbes::kOpenedLine), 1u) << log;
    EXPECT_EQ(LineAfter(log, PlayerProbes::kOpenedLine), "https://velto3d.example/") << log;
}
} // namespace probeplayer

namespace probeplayer
{
// The camera options panel through the player on a 1000 x 800 screen: the
// reload button loads the scene again, the main group's toggle opens the
// group, a toggle row flips the camera's x inversion and a slider drag
// changes its x speed; with the panel's object inactive none of these
// happen.
class PanelPlayerTest : public ProbePlayerTest
{
protected:
    static DataFolderDescription DescribePanel(bool active)
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        GameObjectDescription panel;
        panel.name = "Panel";
        panel.active = active;
        for (const char* script : {"Screens.ConfigurableOrbitCamera", "Screens.CameraOptionsPanel", "PlayerProbes.PanelProbe"})
        {
            ComponentDescription component;
            component.script = script;
            panel.components.push_back(component);
        }
        description.scenes[0].roots.push_back(panel);
        return description;
    }
};

TEST_F(PanelPlayerTest, TheOptionsPanelReloadsOpensFlipsAndSlidesOnlyWhileActive)
{
    // In screen points: the reload button (W - 105, 5, 100, 50), the main
    // group's heading toggle at the scroll view's top, and once the group is
    // open the x inversion's toggle (its row's toggle at (100, 757, 15, 22))
    // and the x speed's slider (100, 46, 180, 12).
    const std::string feedPath = Path("feed.txt");
    std::ofstream(feedPath) << "0.5 touch began id=1 x=945 y=30\n"
                               "0.6 touch ended id=1 x=945 y=30\n"
                               "1.2 touch began id=2 x=40 y=27\n"
                               "1.3 touch ended id=2 x=40 y=27\n"
                               "1.8 touch began id=3 x=107 y=767\n"
                               "1.9 touch ended id=3 x=107 y=767\n"
                               "2.4 touch began id=4 x=110 y=52\n"
                               "2.5 touch moved id=4 x=180 y=52\n"
                               "2.6 touch moved id=4 x=250 y=52\n"
                               "2.7 touch ended id=4 x=250 y=52\n"
                               "3.4 quit\n";
    for (const bool active : {true, false})
    {
        // Each run on a Data folder of its own.
        if (!active)
            std::filesystem::remove_all(DataFolder());
        const player_tests::ProgramRun run = RunPlayer(DescribePanel(active), "--screen 1000x800@1 --events '" + feedPath + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string log = run.err + run.out;
        // Opening a group mid-pass raises no layout error: the toggle used its
        // event.
        EXPECT_EQ(log.find("Exception: "), std::string::npos) << log;
        if (!active)
        {
            for (const char* line : {PlayerProbes::kPanelAwakeLine, PlayerProbes::kPanelHeightLine, PlayerProbes::kPanelInvertXLine,
                                     PlayerProbes::kPanelXSpeedLine})
                EXPECT_EQ(Count(log, line), 0u) << line << "\n" << log;
            continue;
        }
        // The reload loads the scene a second time; each load starts closed.
        EXPECT_EQ(Count(log, PlayerProbes::kPanelAwakeLine), 2u) << log;
        EXPECT_EQ(Count(log, std::string(PlayerProbes::kPanelHeightLine) + "204"), 2u) << log;
        // The heading opens the main group once; the toggle row flips the x
        // inversion, and the drag changes the x speed.
        EXPECT_EQ(Count(log, std::string(PlayerProbes::kPanelHeightLine) + "774"), 1u) << log;
        const size_t opened = log.find(std::string(PlayerProbes::kPanelHeightLine) + "774");
        const size_t flipped = log.find(std::string(PlayerProbes::kPanelInvertXLine) + "true");
        ASSERT_NE(flipped, std::string::npos) << log;
        EXPECT_GT(flipped, opened);
        EXPECT_EQ(Count(log, std::string(PlayerProbes::kPanelInvertXLine) + "true"), 1u) << log;
        const size_t lastLoad = log.rfind(PlayerProbes::kPanelAwakeLine);
        const std::string afterLoad = log.substr(lastLoad);
        // 1.000 at the load, then the values the drag gave.
        EXPECT_GE(Count(afterLoad, PlayerProbes::kPanelXSpeedLine), 2u) << afterLoad;
        EXPECT_EQ(afterLoad.find(std::string(PlayerProbes::kPanelXSpeedLine) + "1.000"), afterLoad.find(PlayerProbes::kPanelXSpeedLine))
            << afterLoad;
        EXPECT_NE(LineAfter(afterLoad.substr(afterLoad.rfind(PlayerProbes::kPanelXSpeedLine)), PlayerProbes::kPanelXSpeedLine), "1.000");
    }
}
} // namespace probeplayer

namespace probeplayer
{
// GPU instancing through the player on Mesa: 200 cubes of one material on
// "Standard", each turned its own way, under the cube folder's directional
// light. With the material's instancing on they are one instanced draw
// (the "Standard" instanced variant carries 511 instances a draw, so
// ceil(200 / 511) = 1) and no dynamic batch: the frame's draw calls are
// those of the frame without the cubes plus one. Without it the small cubes
// are merged by dynamic batching. The two pictures agree, and match the
// reference beside this file.
constexpr int kInstancedFrameWidth = 200;
constexpr int kInstancedFrameHeight = 120;
constexpr int kInstancedCubes = 200;

class InstancedCubesPlayerTest : public ProbePlayerTest
{
protected:
    // The cube folder with its cube replaced by `cubes` cubes on a material
    // whose instancing is `instanced`, and the frame statistics probe.
    static DataFolderDescription Describe(int cubes, bool instanced)
    {
        DataFolderDescription description = DescribeWith("PlayerProbes.FrameStatsProbe");
        AssetDescription& material = description.assets.emplace_back();
        material.kind = "Material";
        material.name = "Instanced Cube Material";
        material.parameters = std::string(R"({"shader": "Standard", "colors": {"_Color": [0.9, 0.6, 0.3, 1]}, "instancing": )") +
                              (instanced ? "true" : "false") + "}";
        GameObjectDescription* scene = FindDescribedObject(description.scenes[0].roots, "Scene");
        EXPECT_NE(scene, nullptr);
        if (scene == nullptr)
            return description;
        scene->children.clear();
        for (int i = 0; i < cubes; ++i)
        {
            GameObjectDescription cube;
            cube.name = "Cube" + std::to_string(i);
            cube.localPosition = Vector3f(-6.65f + 0.7f * static_cast<float>(i % 20), -3.15f + 0.7f * static_cast<float>(i / 20), 6.0f);
            cube.localRotation = EulerToQuaternion(Vector3f(Deg2Rad(9.0f * static_cast<float>(i % 7)), Deg2Rad(13.0f * static_cast<float>(i % 11)), 0.0f),
                                                   kOrderDefault);
            cube.localScale = Vector3f(0.45f, 0.45f, 0.45f);
            ComponentDescription filter;
            filter.className = "MeshFilter";
            filter.fields = R"({"m_Mesh": {"asset": "Cube.fbx"}})";
            ComponentDescription renderer;
            renderer.className = "MeshRenderer";
            renderer.fields = R"({"m_Materials": [{"asset": "Instanced Cube Material"}]})";
            cube.components = {filter, renderer};
            scene->children.push_back(cube);
        }
        return description;
    }

    // Runs the player three frames on the description; the last frame's
    // read-back (rows from the top) and the draw calls the probe saw last.
    void Render(const DataFolderDescription& description, const std::string& name, std::vector<uint8_t>& pixels, int& drawCalls,
                int& dynamicBatches)
    {
        std::filesystem::remove_all(DataFolder());
        const std::string readBack = Path(name + ".png");
        const player_tests::ProgramRun run = RunPlayer(description, "--frames 3 --screen " + std::to_string(kInstancedFrameWidth) + "x" +
                                                                        std::to_string(kInstancedFrameHeight) + "@1 --read-back '" + readBack + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string log = run.err + run.out;
        for (const char* text : {"Instancing: ", "GLSL: ", "Exception: "})
            EXPECT_EQ(log.find(text), std::string::npos) << text << "\n" << log;
        const size_t last = log.rfind(PlayerProbes::kFrameStatsLine);
        ASSERT_NE(last, std::string::npos) << log;
        drawCalls = std::atoi(log.c_str() + last + std::strlen(PlayerProbes::kFrameStatsLine));
        const size_t batches = log.find(PlayerProbes::kDynamicBatchesLine, last);
        ASSERT_NE(batches, std::string::npos) << log;
        dynamicBatches = std::atoi(log.c_str() + batches + std::strlen(PlayerProbes::kDynamicBatchesLine));
        int width = 0, height = 0;
        ASSERT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
        ASSERT_EQ(width, kInstancedFrameWidth);
        ASSERT_EQ(height, kInstancedFrameHeight);
    }
};

TEST_F(InstancedCubesPlayerTest, TwoHundredCubesOfOneInstancedMaterialAreOneInstancedDraw)
{
    std::vector<uint8_t> instanced, batched, empty;
    int instancedDraws = 0, batchedDraws = 0, emptyDraws = 0;
    int instancedBatches = 0, batchedBatches = 0, emptyBatches = 0;
    Render(Describe(kInstancedCubes, true), "instanced", instanced, instancedDraws, instancedBatches);
    Render(Describe(kInstancedCubes, false), "batched", batched, batchedDraws, batchedBatches);
    Render(Describe(0, true), "empty", empty, emptyDraws, emptyBatches);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(instancedDraws, emptyDraws + 1);
    EXPECT_EQ(instancedBatches, emptyBatches);
    EXPECT_GT(batchedBatches, emptyBatches) << "without instancing the cubes are batched dynamically";
    ReferenceImages::ExpectMatchesImage(instanced, batched, kInstancedFrameWidth, kInstancedFrameHeight, "instanced-cubes-batched");
    ReferenceImages::ExpectMatchesReference(instanced, kInstancedFrameWidth, kInstancedFrameHeight,
                                            std::string(VELTO_TESTS_SOURCE_DIR) + "/InstancedCubesPlayerTests.png", "instanced-cubes");
}
} // namespace probeplayer

namespace probeplayer
{
// The realtime GI scene (the lit scene with its floor on the realtime
// lightmap) and its twin without the floor's lightmap, both with the light's
// colour turned from white to red by the light colour probe. What the floor
// shows beyond the twin's floor is the realtime lightmap's light: before the
// change it lights every channel; once the kit has converged after the
// change (16 solve steps) the red channel keeps its share while green and
// blue lose the light's, and the frame no longer changes.
TEST_F(ProbePlayerTest, TheFloorsRealtimeLightmapFollowsTheLightsColour)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataFolderDescriptionJson(VELTO_REALTIME_GI_SCENE_DESCRIPTION, description, error)) << error;
    GameObjectDescription* light = FindDescribedObject(description.scenes[0].roots, "Directional Light");
    GameObjectDescription* ground = FindDescribedObject(description.scenes[0].roots, "Ground");
    ASSERT_NE(light, nullptr);
    ASSERT_NE(ground, nullptr);
    ComponentDescription probe;
    probe.script = "PlayerProbes.LightColourProbe";
    light->components.push_back(probe);
    DataFolderDescription twin = description;
    const std::string onLightmap = "\"m_LightmapIndexDynamic\":";
    size_t replaced = 0;
    for (ComponentDescription& component : FindDescribedObject(twin.scenes[0].roots, "Ground")->components)
        if (const size_t at = component.fields.find(onLightmap); at != std::string::npos)
        {
            const size_t value = component.fields.find('0', at + onLightmap.size());
            ASSERT_NE(value, std::string::npos);
            component.fields.replace(value, 1, "65535");
            ++replaced;
        }
    ASSERT_EQ(replaced, 1u);

    // The player's screen at a fifth of its size; the floor's pixel below
    // the middle, in front of the meshes.
    constexpr int kWidth = 150, kHeight = 267, kFrames = 70;
    constexpr int kFloorX = 75, kFloorY = 220;
    const auto run = [&](const DataFolderDescription& folder, const std::string& name)
    {
        const std::string data = Path(name + "-data");
        const std::string shots = Path(name + "-shots");
        std::filesystem::create_directories(shots);
        std::string made;
        EXPECT_EQ(MakeDataFolder(folder, "test", data, ArchiveMode::kNone, false, made), MakeFolderResult::kMade) << made;
        const player_tests::ProgramRun ran = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path(name + "-home") + "' --data '" + data + "' --headless --api gles3 --frames " + std::to_string(kFrames) +
                " --screen " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "@1 --screenshot-every 1 --out '" + shots + "'",
            Path("."));
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_EQ(Count(ran.err + ran.out, PlayerProbes::kLightColourLine), 1u) << ran.err;
        return shots;
    };
    const std::string lit = run(description, "gi");
    const std::string plain = run(twin, "plain");
    const auto floor = [&](const std::string& shots, int frame)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "/frame_%06d.png", frame);
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(shots + name, pixels, width, height)) << shots + name;
        const size_t at = (static_cast<size_t>(kFloorY) * width + kFloorX) * 4;
        return pixels.size() >= at + 3 ? std::vector<int>{pixels[at], pixels[at + 1], pixels[at + 2]} : std::vector<int>{0, 0, 0};
    };
    // Converged before the change (update 30), and long after it.
    constexpr int kBefore = 25, kAfter = 60;
    std::vector<int> before(3), after(3);
    for (int c = 0; c < 3; ++c)
    {
        before[c] = floor(lit, kBefore)[c] - floor(plain, kBefore)[c];
        after[c] = floor(lit, kAfter)[c] - floor(plain, kAfter)[c];
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(before[c], 40) << "channel " << c << " under the white light: " << floor(lit, kBefore)[c] << " over "
                                 << floor(plain, kBefore)[c];
    EXPECT_NEAR(after[0], before[0], 3) << "the red channel keeps its share";
    EXPECT_LT(after[1], before[1] - 30) << "green loses the light's share";
    EXPECT_LT(after[2], before[2] - 30) << "blue loses the light's share";
    // The change reached the lightmap: the frames after convergence are
    // one picture, and differ from the one before.
    const std::string settled = ReadWhole(lit + "/frame_000060.png");
    EXPECT_TRUE(ReadWhole(lit + "/frame_000068.png") == settled);
    EXPECT_FALSE(ReadWhole(lit + "/frame_000025.png") == settled);
    // The settled frame under the red light, lit by the kit stand-in's rule.
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(ReferenceImages::ReadPng(lit + "/frame_000060.png", pixels, width, height));
    ReferenceImages::ExpectMatchesReference(pixels, width, height, std::string(VELTO_TESTS_SOURCE_DIR) + "/RealtimeGIProbePlayerTests.png",
                                            "RealtimeGIProbePlayerTests");
}
} // namespace probeplayer

namespace probeplayer
{
// The GI debug view on the device: the realtime GI scene with the system
// visualisation on for its floor draws the floor's system's albedo in a
// white frame at the screen's lower left, the floor's UVs over it in
// yellow; a twin without the visualisation draws the scene there.
TEST_F(ProbePlayerTest, TheGISystemVisualisationDrawsTheFloorsSystemAtTheLowerLeft)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataFolderDescriptionJson(VELTO_REALTIME_GI_SCENE_DESCRIPTION, description, error)) << error;
    for (const char* name : {"Hidden/GIDebug/TextureUV", "Hidden/GIDebug/UV1sAsPositions"})
    {
        AssetDescription& shader = description.assets.emplace_back();
        shader.kind = "Shader";
        shader.name = name;
    }
    DataFolderDescription plain = description;
    GameObjectDescription* ground = FindDescribedObject(description.scenes[0].roots, "Ground");
    ASSERT_NE(ground, nullptr);
    ComponentDescription probe;
    probe.script = "PlayerProbes.GIVisualisationProbe";
    ground->components.push_back(probe);

    constexpr int kWidth = 150, kHeight = 267, kFrames = 12;
    const auto run = [&](const DataFolderDescription& folder, const std::string& name, size_t lines)
    {
        const std::string data = Path(name + "-data");
        const std::string shots = Path(name + "-shots");
        std::filesystem::create_directories(shots);
        std::string made;
        EXPECT_EQ(MakeDataFolder(folder, "test", data, ArchiveMode::kNone, false, made), MakeFolderResult::kMade) << made;
        const player_tests::ProgramRun ran = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path(name + "-home") + "' --data '" + data + "' --headless --api gles3 --frames " + std::to_string(kFrames) +
                " --screen " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "@1 --screenshot-every 1 --out '" + shots + "'",
            Path("."));
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_EQ(Count(ran.err + ran.out, PlayerProbes::kGIVisualisationLine), lines) << ran.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(shots + "/frame_000010.png", pixels, width, height));
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        return pixels;
    };
    const std::vector<uint8_t> shown = run(description, "visualised", 1);
    const std::vector<uint8_t> scene = run(plain, "scene", 0);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kWidth) * kHeight * 4);
    ASSERT_EQ(scene.size(), shown.size());
    // x from the left, y from the bottom (the PNG's rows run top down).
    const auto at = [&](const std::vector<uint8_t>& frame, int x, int y)
    { return &frame[(static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)) * 4]; };
    const auto isWhite = [](const uint8_t* p) { return p[0] == 255 && p[1] == 255 && p[2] == 255; };
    const auto isOverlay = [](const uint8_t* p) { return p[0] == 250 && p[1] == 250 && p[2] == 0; };
    // The system's albedo: the meshes without realtime UVs all cover the
    // system's whole UV square, and the yellow capsule's (0.9, 0.8, 0.1) is
    // drawn last.
    const auto isAlbedo = [](const uint8_t* p) { return std::abs(p[0] - 229) <= 2 && std::abs(p[1] - 204) <= 2 && std::abs(p[2] - 25) <= 2; };

    // The square system texture fitted into the screen less its margin:
    // 140 x 140 at (5, 5) in a white frame one pixel out, whose left and
    // bottom edges the overlay's lines along the UV square's edges cover.
    constexpr int kSide = kWidth - 10;
    int frame = 0, frameInScene = 0;
    for (int i = 4; i <= kSide + 5; ++i)
        for (const auto& [x, y] : {std::pair<int, int>{kSide + 5, i}, std::pair<int, int>{i, kSide + 5}})
        {
            frame += isWhite(at(shown, x, y)) ? 1 : 0;
            frameInScene += isWhite(at(scene, x, y)) ? 1 : 0;
        }
    EXPECT_EQ(frame, 2 * (kSide + 2)) << "the frame's right and top edges";
    EXPECT_EQ(frameInScene, 0);
    int albedo = 0, overlay = 0, albedoInScene = 0;
    for (int y = 5; y < 5 + kSide; ++y)
        for (int x = 5; x < 5 + kSide; ++x)
        {
            albedo += isAlbedo(at(shown, x, y)) ? 1 : 0;
            overlay += isOverlay(at(shown, x, y)) ? 1 : 0;
            albedoInScene += isAlbedo(at(scene, x, y)) ? 1 : 0;
        }
    EXPECT_GT(albedo, kSide * kSide / 2) << "the texture shows through the overlay";
    EXPECT_EQ(albedoInScene, 0);
    EXPECT_GT(overlay, 2 * kSide) << "the floor's UV triangles are outlined";
    EXPECT_LT(overlay, kSide * kSide / 2) << "as lines, not filled";
    ReferenceImages::ExpectMatchesReference(shown, kWidth, kHeight, std::string(VELTO_TESTS_SOURCE_DIR) + "/GIVisualisationProbePlayerTests.png",
                                            "GIVisualisationProbePlayerTests");
}
} // namespace probeplayer

namespace probeplayer
{
// The realtime GI environment from a six-sided sky on the device: the sky
// is drawn into the environment's faces pass by face, and the floor, which
// faces up, takes its realtime light from the upper face only. With the
// green pass the one a six-sided sky draws its upper face with (pass 4)
// the floor turns green; with it on the +X face's pass (2) the floor stays
// red.
TEST_F(ProbePlayerTest, ASixSidedSkysUpperPassLightsTheRealtimeGIFloor)
{
    constexpr int kWidth = 150, kHeight = 267, kFrames = 30;
    constexpr int kFloorX = 75, kFloorY = 220;
    const auto run = [&](const char* sky, const std::string& name)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_TRUE(ReadDataFolderDescriptionJson(VELTO_REALTIME_GI_SCENE_DESCRIPTION, description, error)) << error;
        AssetDescription& shader = description.assets.emplace_back();
        shader.kind = "Shader";
        shader.name = sky;
        AssetDescription& material = description.assets.emplace_back();
        material.kind = "Material";
        material.name = "Sky Material";
        material.parameters = std::string(R"({"shader": ")") + sky + R"("})";
        ManagerOverride& settings = description.scenes[0].managers.emplace_back();
        settings.className = "RenderSettings";
        settings.fields = R"({"m_AmbientMode": 0, "m_AmbientIntensity": 1, "m_SkyboxMaterial": {"asset": "Sky Material"}})";
        const std::string data = Path(name + "-data");
        const std::string shots = Path(name + "-shots");
        std::filesystem::create_directories(shots);
        std::string made;
        EXPECT_EQ(MakeDataFolder(description, "test", data, ArchiveMode::kNone, false, made), MakeFolderResult::kMade) << made;
        const player_tests::ProgramRun ran = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path(name + "-home") + "' --data '" + data + "' --headless --api gles3 --frames " + std::to_string(kFrames) +
                " --screen " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "@1 --screenshot-every 1 --out '" + shots + "'",
            Path("."));
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(shots + "/frame_000025.png", pixels, width, height));
        const size_t at = (static_cast<size_t>(kFloorY) * width + kFloorX) * 4;
        return pixels.size() >= at + 3 ? std::vector<int>{pixels[at], pixels[at + 1], pixels[at + 2]} : std::vector<int>{0, 0, 0};
    };
    const std::vector<int> above = run("Hidden/Tests/SkyGreenAbove", "sky-above");
    const std::vector<int> aside = run("Hidden/Tests/SkyGreenAside", "sky-aside");
    EXPECT_GT(above[1] - aside[1], 20) << "green from above: " << above[0] << " " << above[1] << " " << above[2] << ", aside: " << aside[0]
                                       << " " << aside[1] << " " << aside[2];
    EXPECT_GT(aside[0] - above[0], 20) << "red from above when the green is aside";
}
} // namespace probeplayer

namespace probeplayer
{
// A script's ParticleSystem.Emit in the player: the particle scene's
// fountain with its own emission off emits only what its probe script asks
// for; the frames after the call show particles above the emitter where a
// twin without the script shows the background alone.
TEST_F(ProbePlayerTest, AScriptsEmitDrawsParticlesAboveTheEmitterWhereATwinWithoutItDrawsNone)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ReadDataFolderDescriptionJson(VELTO_PARTICLE_SCENE_DESCRIPTION, description, error)) << error;
    GameObjectDescription* fountain = FindDescribedObject(description.scenes[0].roots, "Fountain");
    ASSERT_NE(fountain, nullptr);
    size_t silenced = 0;
    for (ComponentDescription& component : fountain->components)
        if (component.className == "ParticleSystem")
        {
            ASSERT_EQ(component.fields.front(), '{');
            component.fields.insert(1, "\"EmissionModule\": {\"enabled\": false}, ");
            ++silenced;
        }
    ASSERT_EQ(silenced, 1u);
    DataFolderDescription silent = description;
    ComponentDescription probe;
    probe.script = "PlayerProbes.EmitProbe";
    fountain->components.push_back(probe);

    constexpr int kWidth = 150, kHeight = 267, kFrames = 40;
    const auto run = [&](const DataFolderDescription& folder, const std::string& name, size_t emitLines)
    {
        const std::string data = Path(name + "-data");
        const std::string shots = Path(name + "-shots");
        std::filesystem::create_directories(shots);
        std::string made;
        EXPECT_EQ(MakeDataFolder(folder, "test", data, ArchiveMode::kNone, false, made), MakeFolderResult::kMade) << made;
        const player_tests::ProgramRun ran = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path(name + "-home") + "' --data '" + data + "' --headless --api gles3 --frames " + std::to_string(kFrames) +
                " --screen " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "@1 --screenshot-every 1 --out '" + shots + "'",
            Path("."));
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        EXPECT_EQ(Count(ran.err + ran.out, PlayerProbes::kEmitLine), emitLines) << ran.err;
        return shots;
    };
    const std::string emitted = run(description, "emit", 1);
    const std::string none = run(silent, "silent", 0);
    // The pixels of the frame that differ from the camera's clear colour
    // (0.05, 0.06, 0.1) in the emitter's region: the view's middle third
    // across, from a little below the emitter's row to the top.
    const auto lit = [&](const std::string& shots, int frame)
    {
        char file[32];
        std::snprintf(file, sizeof(file), "/frame_%06d.png", frame);
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(shots + file, pixels, width, height)) << shots + file;
        const float ndcY = -2.5f / (8.0f * std::tan(30.0f * 3.14159265f / 180.0f));
        const int emitterRow = static_cast<int>(std::lround((1.0f - ndcY) * 0.5f * height));
        size_t count = 0;
        for (int y = 0; y < std::min(height, emitterRow + 5); ++y)
            for (int x = width / 3; x < 2 * width / 3; ++x)
            {
                const size_t at = (static_cast<size_t>(y) * width + x) * 4;
                if (at + 2 < pixels.size() &&
                    (std::abs(pixels[at] - 13) > 3 || std::abs(pixels[at + 1] - 15) > 3 || std::abs(pixels[at + 2] - 26) > 3))
                    ++count;
            }
        return count;
    };
    // Before the script's call nothing is drawn in either run.
    EXPECT_EQ(lit(emitted, 2), 0u);
    EXPECT_EQ(lit(none, 2), 0u);
    for (int frame : {20, 30, 39})
    {
        EXPECT_GT(lit(emitted, frame), 40u) << "frame " << frame << ": the emitted particles are drawn";
        EXPECT_EQ(lit(none, frame), 0u) << "frame " << frame << ": the fountain emits nothing of its own";
    }
}
} // namespace probeplayer

namespace probeplayer
{
// The help screens' tabs mark their pages through their Animators in the
// player: in both frame editors (mode 5's first and mode 2's second, from the
// menu) the Help button, the third page's tab, the fourth's and its second
// sub-page tab; after each, the marker probe on the help panel reads each
// tab's bool "Current" and its controller's state. The shown page's tab alone
// is current; the sub-page tabs are inactive until the fourth page shows,
// and then its shown sub page's tab alone is current.
TEST_F(ProbePlayerTest, TheHelpScreensTabsMarkTheShownPageThroughTheirAnimators)
{
    namespace Names = ContentNames;
    const Vector2f screen(900.0f, 600.0f);
    auto seconds = [](float at)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.3f", static_cast<double>(at));
        return std::string(text);
    };
    auto tap = [&](float at, const Vector2f& point)
    {
        const std::string where = " id=1 x=" + std::to_string(static_cast<int>(std::lround(point.x))) +
                                  " y=" + std::to_string(static_cast<int>(std::lround(point.y))) + "\n";
        return seconds(at) + " touch began" + where + seconds(at + 0.1f) + " touch ended" + where;
    };
    Vector2f helpButton(0.0f, 0.0f);
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].name) == Names::kHelpButtonName)
            helpButton = FrameEditorButtonCentre(i, screen);
    ASSERT_NE(helpButton.x, 0.0f) << "the editor's column has no Help button";

    // What each tab reads after a step: "1 Current", "0 Idle" or "inactive".
    struct Step
    {
        float at;
        const char* what;
        int page;
        int sub;
    };
    const Step steps[] = {{3.0f, "the Help button", 0, -1},
                          {4.0f, "the third tab", 2, -1},
                          {5.0f, "the fourth tab", 3, 0},
                          {6.0f, "the second sub tab", 3, 1}};
    for (const int mode : {5, 2})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        DataFolderDescription description = MakeAppDataFolderDescription(AppOpening::kMenu);
        const std::string scene = Names::ModeSceneName(mode);
        int probes = 0;
        for (SceneDescription& made : description.scenes)
            if (made.path == AppScene::ScenePathOf(scene.c_str()))
                if (GameObjectDescription* panel = FindDescribedObject(made.roots, Names::kMenuPanelObjectName))
                {
                    ComponentDescription probe;
                    probe.script = "PlayerProbes.MarkerProbe";
                    panel->components.push_back(probe);
                    ++probes;
                }
        ASSERT_EQ(probes, 1) << "the mode's scene has one help panel";

        std::string feed = tap(0.5f, MainMenuButtonCentre(screen, mode));
        feed += tap(steps[0].at, helpButton);
        feed += tap(steps[1].at, FrameEditorHelpTabCentre(2, screen));
        feed += tap(steps[2].at, FrameEditorHelpTabCentre(3, screen));
        feed += tap(steps[3].at, FrameEditorHelpSubTabCentre(1, screen));
        const std::string events = Path("help-" + std::to_string(mode) + ".events");
        std::ofstream(events) << feed << "7.000 quit\n";
        // Each mode's folder made afresh.
        std::filesystem::remove_all(DataFolder());
        const player_tests::ProgramRun run = RunPlayer(description, "--screen 600x900@1 --events '" + events + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;

        // Each tab's readings in the order logged: (seconds, reading).
        std::map<std::string, std::vector<std::pair<float, std::string>>> readings;
        std::istringstream lines(run.err + run.out);
        for (std::string line; std::getline(lines, line);)
        {
            const size_t at = line.find(PlayerProbes::kMarkerLine);
            if (at == std::string::npos)
                continue;
            std::istringstream fields(line.substr(at + std::strlen(PlayerProbes::kMarkerLine)));
            float when = 0.0f;
            std::string name;
            std::string reading;
            fields >> when >> name;
            std::getline(fields, reading);
            while (!reading.empty() && (reading.back() == ' ' || reading.back() == '\r'))
                reading.pop_back();
            if (!reading.empty() && reading[0] == ' ')
                reading.erase(0, 1);
            readings[name].emplace_back(when, reading);
        }
        ASSERT_FALSE(readings.empty()) << "the probe read no marker\n" << run.err;
        auto readingAt = [&](const std::string& name, float at)
        {
            std::string last = "none";
            for (const auto& [when, reading] : readings[name])
                if (when <= at)
                    last = reading;
            return last;
        };
        for (const Step& step : steps)
        {
            // Half a second after the tap's release.
            const float at = step.at + 0.6f;
            for (int page = 0; page < kFrameEditorHelpPageCount; ++page)
            {
                const std::string tab = "HelpTab" + std::to_string(page + 1);
                EXPECT_EQ(readingAt(tab, at), page == step.page ? "1 Current" : "0 Idle") << "after " << step.what << ": " << tab;
            }
            for (int sub = 0; sub < kFrameEditorHelpSubPageCount; ++sub)
            {
                const std::string tab = "HelpSubTab" + std::to_string(sub + 1);
                const std::string expected = step.page != 3 ? "inactive" : sub == step.sub ? "1 Current" : "0 Idle";
                EXPECT_EQ(readingAt(tab, at), expected) << "after " << step.what << ": " << tab;
            }
        }
    }
}
} // namespace probeplayer

namespace probeplayer
{
// A button whose transition is "Animation" sets its state's trigger on the
// Animator beside it in the player: a 200 x 100 button in the middle of a
// 400 x 300 screen of one pixel a point, over an Animator whose controller
// has the four triggers and one state that none of them leaves; the probe
// beside it logs which triggers are set: "Normal" alone from the start, a
// touch pressing the button "Pressed" alone, its release "Highlighted" alone
// (the pressed button stays selected); the twin of the button with the
// colour transition sets none. The animator the transition asked is let go
// at shut-down with the other managed objects.
TEST_F(ProbePlayerTest, AnAnimationTransitionButtonSetsItsStatesTriggerOnItsAnimator)
{
    for (const bool animated : {true, false})
    {
        SCOPED_TRACE(animated ? "animation transition" : "colour transition");
        DataFolderDescription description = MakeCubeDataFolderDescription();
        AssetDescription& controller = description.assets.emplace_back();
        controller.kind = kAnimatorControllerKind;
        controller.name = "Button Controller";
        controller.parameters = R"({"parameters": [{"name": "Normal", "type": "trigger"}, {"name": "Highlighted", "type": "trigger"},
            {"name": "Pressed", "type": "trigger"}, {"name": "Disabled", "type": "trigger"}],
            "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "Idle"}]}}]})";
        CanvasSettings settings;
        settings.referenceResolution = Vector2f(400.0f, 300.0f);
        GameObjectDescription canvas = MakeCanvasObjectDescription("Canvas", settings);
        RectTransformDescription layout;
        layout.sizeDelta = Vector2f(200.0f, 100.0f);
        GameObjectDescription button = MakeUIObjectDescription("Button", layout);
        AddImage(button, ColorRGBAf(0.3f, 0.5f, 0.7f, 1.0f));
        AddButton(button, {}, "Canvas/Button");
        std::string& fields = button.components.back().fields;
        ASSERT_EQ(fields.back(), '}');
        fields.insert(fields.size() - 1, std::string(", \"m_Transition\": ") + (animated ? "3" : "1"));
        ComponentDescription animator;
        animator.className = "Animator";
        animator.fields = R"({"m_Controller": {"asset": "Button Controller"}})";
        button.components.push_back(animator);
        ComponentDescription probe;
        probe.script = "PlayerProbes.TriggerProbe";
        button.components.push_back(probe);
        canvas.children.push_back(button);
        description.scenes[0].roots.push_back(canvas);
        description.scenes[0].roots.push_back(MakeEventSystemObjectDescription("EventSystem"));

        const std::string feedPath = Path(animated ? "animated.events" : "tinted.events");
        std::ofstream(feedPath) << "0.5 touch began id=1 x=200 y=150\n"
                                   "1.0 touch ended id=1 x=200 y=150\n"
                                   "1.5 quit\n";
        std::filesystem::remove_all(DataFolder());
        const player_tests::ProgramRun run = RunPlayer(description, "--screen 400x300@1 --events '" + feedPath + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string log = run.err + run.out;

        // The readings in the order logged: (seconds, reading).
        std::vector<std::pair<float, std::string>> readings;
        for (size_t at = log.find(PlayerProbes::kTriggerLine); at != std::string::npos; at = log.find(PlayerProbes::kTriggerLine, at + 1))
        {
            std::istringstream fields(log.substr(at + std::strlen(PlayerProbes::kTriggerLine), log.find('\n', at) - at));
            float when = 0.0f;
            std::string reading;
            fields >> when >> reading;
            readings.emplace_back(when, reading);
        }
        ASSERT_FALSE(readings.empty()) << "the probe read no animator\n" << log;
        auto readingAt = [&](float at)
        {
            std::string last = "none";
            for (const auto& [when, reading] : readings)
                if (when <= at)
                    last = reading;
            return last;
        };
        EXPECT_EQ(readingAt(0.45f), animated ? "Normal" : "none") << log;
        EXPECT_EQ(readingAt(0.95f), animated ? "Pressed" : "none") << log;
        EXPECT_EQ(readingAt(1.45f), animated ? "Highlighted" : "none") << log;
        EXPECT_EQ(log.find("Exception: "), std::string::npos) << log;
        EXPECT_EQ(log.find("still alive at shut-down"), std::string::npos) << log;
    }
}
} // namespace probeplayer

namespace probeplayer
{
// A one-second clip sliding its object from x 0 to x 2 and back to 0 each
// pass (looping), with the event "OnMark" 7 at 0.5 s, played by a legacy
// Animation or by an Animator's single state; the probe beside it logs the
// object's x after each frame's animation and each call of its "OnMark".
std::string AnimatedFolderJson(bool legacy)
{
    const std::string player =
        legacy ? R"({"class": "Animation", "fields": {"m_Animation": {"asset": "Slide"}, "m_Animations": [{"asset": "Slide"}],
                     "m_PlayAutomatically": true}})"
               : R"({"class": "Animator", "fields": {"m_Controller": {"asset": "Slide Controller"}}})";
    std::string json = std::string(R"({"scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"class": "Camera"}]},
        {"name": "Slider", "components": [)") +
                       player + R"(, {"script": "PlayerProbes.AnimationEventProbe"}]}]}],
        "assets": [{"kind": "AnimationClip", "name": "Slide", "legacy": )" +
                       (legacy ? "true" : "false") + R"(, "wrapMode": 2,
            "curves": [{"kind": "position", "keys": [[0, 0, 0, 0, 4, 0, 0, 4, 0, 0], [0.5, 2, 0, 0, 4, 0, 0, -4, 0, 0],
                                                     [1, 0, 0, 0, -4, 0, 0, -4, 0, 0]]}],
            "events": [{"time": 0.5, "function": "OnMark", "int": 7}], "settings": {"loopTime": true}})";
    if (!legacy)
        json += R"(, {"kind": "AnimatorController", "name": "Slide Controller",
            "layers": [{"name": "Base", "stateMachine": {"states": [{"name": "Slide", "clip": "Slide", "loop": true}]}}]})";
    return json + "]}";
}

struct Sample
{
    double time = 0.0, x = 0.0;
};

// The "time T x X" pairs of every log line that starts with `prefix` (and,
// when given, carries `value` right after it).
std::vector<Sample> SamplesAfter(const std::string& log, const std::string& prefix, const char* format)
{
    std::vector<Sample> samples;
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
    {
        const std::string line = log.substr(at + prefix.size(), log.find('\n', at) - at - prefix.size());
        Sample sample;
        int number = 0;
        if (std::sscanf(line.c_str(), format, &number, &sample.time, &sample.x) == 3)
            samples.push_back(sample);
    }
    return samples;
}

// The animated object moves as its clip says and the clip's event reaches
// the script beside it once a pass, at the event's time, in the player (a
// made Data folder, no rendering): for the legacy Animation and for the
// Animator.
TEST_F(ProbePlayerTest, AnAnimationMovesItsObjectAndCallsItsEventsMethodOnceAPassAtTheEventsTime)
{
    for (const bool legacy : {true, false})
    {
        SCOPED_TRACE(legacy ? "legacy Animation" : "Animator");
        DataFolderDescription description;
        std::string error;
        ASSERT_TRUE(ParseDataFolderDescriptionJson(AnimatedFolderJson(legacy), "animated.json", description, error)) << error;
        const std::string data = Path(legacy ? "legacy-data" : "animator-data");
        ASSERT_EQ(MakeDataFolder(description, "test", data, ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM, "--home '" + Path(legacy ? "legacy-home" : "animator-home") + "' --data '" + data + "' --headless --api none --frames 150",
            Path("."));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string log = run.err + run.out;
        const std::vector<Sample> frames = SamplesAfter(log, PlayerProbes::kAnimatedLine, "%d time %lf x %lf");
        ASSERT_GE(frames.size(), 100u) << log;
        // The object is where the clip puts it: the triangle wave of period 1
        // and height 2, at the animation's own time, which starts with its
        // first frame (a frame's step off the player's time at most).
        const double start = frames.front().time;
        const auto clipX = [](double t)
        {
            const double phase = t - std::floor(t);
            return phase < 0.5 ? 4.0 * phase : 4.0 - 4.0 * phase;
        };
        double lowest = 10.0, highest = -10.0;
        size_t onCurve = 0;
        for (const Sample& frame : frames)
        {
            lowest = std::min(lowest, frame.x);
            highest = std::max(highest, frame.x);
            double best = 10.0;
            for (double offset = -0.05; offset <= 0.05001; offset += 0.005)
                best = std::min(best, std::fabs(frame.x - clipX(frame.time - start + offset)));
            onCurve += best < 0.05 ? 1 : 0;
        }
        EXPECT_LT(lowest, 0.2);
        EXPECT_GT(highest, 1.8);
        EXPECT_GE(onCurve, frames.size() - 2) << "x off the clip's curve";
        const double passes = frames.back().time - start;
        ASSERT_GT(passes, 2.0) << "the run lasts more than two passes";

        // The event's method ran once for each pass that crossed 0.5 s, with
        // the event's integer, when the object was at the top of its path.
        const std::vector<Sample> marks = SamplesAfter(log, PlayerProbes::kMarkLine, "%d time %lf x %lf");
        EXPECT_EQ(Count(log, std::string(PlayerProbes::kMarkLine) + "7 "), marks.size()) << log;
        const size_t expected = static_cast<size_t>(std::floor(passes - 0.5)) + 1;
        EXPECT_GE(marks.size() + 1, expected) << log;
        EXPECT_LE(marks.size(), expected + 1) << log;
        ASSERT_GE(marks.size(), 2u) << log;
        for (size_t i = 0; i < marks.size(); ++i)
        {
            EXPECT_GT(marks[i].x, 1.6) << "mark " << i;
            if (i > 0)
            {
                EXPECT_NEAR(marks[i].time - marks[i - 1].time, 1.0, 0.1) << "mark " << i;
            }
        }
    }
}

// A light with a camera beside it whose legacy Animation loops a one-second
// clip of float curves: the light's "m_Intensity" rising from 0 to 4 and
// "m_Range" from -5 to 5, the camera's "field of view" from 30 to 90 each
// pass; the probe beside them logs what they hold after each frame's
// animation.
std::string AnimatedLightFolderJson()
{
    return R"({"scenes": [{"path": "Assets/Scenes/Main.velto", "objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"class": "Camera"}]},
        {"name": "Lamp", "components": [{"class": "Light"}, {"class": "Camera", "fields": {"m_Enabled": 0}},
            {"class": "Animation", "fields": {"m_Animation": {"asset": "Glow"}, "m_Animations": [{"asset": "Glow"}],
                                              "m_PlayAutomatically": true}},
            {"script": "PlayerProbes.AnimatedLightProbe"}]}]}],
        "assets": [{"kind": "AnimationClip", "name": "Glow", "legacy": true, "wrapMode": 2,
            "curves": [{"kind": "float", "type": "Light", "attribute": "m_Intensity", "keys": [[0, 0, 4, 4], [1, 4, 4, 4]]},
                       {"kind": "float", "type": "Light", "attribute": "m_Range", "keys": [[0, -5, 10, 10], [1, 5, 10, 10]]},
                       {"kind": "float", "type": "Camera", "attribute": "field of view", "keys": [[0, 30, 60, 60], [1, 90, 60, 60]]}],
            "settings": {"loopTime": true}}]})";
}

// A clip's curves on a light's intensity and range and on a camera's field of
// view reach them in the player (a made Data folder, no rendering), the range
// kept at 0 while the curve is below it.
TEST_F(ProbePlayerTest, AClipsCurvesOnALightAndACameraDriveTheLightsIntensityAndRangeAndTheCamerasFieldOfView)
{
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(AnimatedLightFolderJson(), "animated-light.json", description, error)) << error;
    const std::string data = Path("light-data");
    ASSERT_EQ(MakeDataFolder(description, "test", data, ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
    const player_tests::ProgramRun run = player_tests::RunProgram(
        VELTO_PLAYER_PROGRAM, "--home '" + Path("light-home") + "' --data '" + data + "' --headless --api none --frames 150", Path("."));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    struct Frame
    {
        double time = 0.0, intensity = 0.0, range = 0.0, fov = 0.0;
    };
    std::vector<Frame> frames;
    const std::string prefix = PlayerProbes::kAnimatedLightLine;
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
    {
        const std::string line = log.substr(at + prefix.size(), log.find('\n', at) - at - prefix.size());
        Frame frame;
        int number = 0;
        if (std::sscanf(line.c_str(), "%d time %lf intensity %lf range %lf fov %lf", &number, &frame.time, &frame.intensity, &frame.range,
                        &frame.fov) == 5)
            frames.push_back(frame);
    }
    ASSERT_GE(frames.size(), 100u) << log;
    // Each value is the clip's at the animation's own time, which starts with
    // its first frame (a frame's step off the player's time at most).
    const double start = frames.front().time;
    const auto phaseAt = [](double t) { return t - std::floor(t); };
    double highestIntensity = -1.0, lowestRange = 10.0, highestRange = -10.0, lowestFov = 180.0, highestFov = 0.0;
    size_t onCurve = 0;
    for (const Frame& frame : frames)
    {
        highestIntensity = std::max(highestIntensity, frame.intensity);
        lowestRange = std::min(lowestRange, frame.range);
        highestRange = std::max(highestRange, frame.range);
        lowestFov = std::min(lowestFov, frame.fov);
        highestFov = std::max(highestFov, frame.fov);
        bool matched = false;
        for (double offset = -0.05; offset <= 0.05001 && !matched; offset += 0.005)
        {
            const double phase = phaseAt(frame.time - start + offset);
            matched = std::fabs(frame.intensity - 4.0 * phase) < 0.05 && std::fabs(frame.range - std::max(0.0, 10.0 * phase - 5.0)) < 0.13 &&
                      std::fabs(frame.fov - (30.0 + 60.0 * phase)) < 0.8;
        }
        onCurve += matched ? 1 : 0;
    }
    EXPECT_GT(highestIntensity, 3.5);
    EXPECT_EQ(lowestRange, 0.0) << "a negative range is kept at 0";
    EXPECT_GT(highestRange, 4.0);
    EXPECT_LT(lowestFov, 33.0);
    EXPECT_GT(highestFov, 87.0);
    EXPECT_GE(onCurve, frames.size() - 3) << "values off the clip's curves";
    EXPECT_GT(frames.back().time - start, 2.0) << "the run lasts more than two passes";
}

// A particle system whose lights module gives its still particles red point
// lights (copies of a disabled template light standing far off) in front of
// a lit wall: the lights reach the camera's light culling through the
// visible particle renderer and redden the wall, where a twin with the module
// off leaves every pixel as the rest of the scene draws it.
TEST_F(ProbePlayerTest, AParticleSystemsLightsLightTheWallBehindItsParticles)
{
    const auto describe = [](bool lights)
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        GameObjectDescription wall;
        wall.name = "Wall";
        wall.localPosition = Vector3f(0.0f, 0.0f, 2.0f);
        wall.localScale = Vector3f(8.0f, 8.0f, 0.2f);
        wall.components.push_back(ComponentDescription{"MeshFilter", nullptr, R"({"m_Mesh": {"asset": "Cube.fbx"}})"});
        wall.components.push_back(ComponentDescription{"MeshRenderer", nullptr, R"({"m_Materials": [{"asset": "Standard Material"}]})"});
        GameObjectDescription lamp;
        lamp.name = "Lamp";
        lamp.localPosition = Vector3f(60.0f, 0.0f, 1.0f);
        lamp.components.push_back(ComponentDescription{
            "Light", nullptr, R"({"m_Enabled": 0, "m_Type": 2, "m_Color": {"r": 1, "g": 0, "b": 0, "a": 1}, "m_Intensity": 6, "m_Range": 4})"});
        GameObjectDescription sparks;
        sparks.name = "Sparks";
        sparks.localPosition = Vector3f(0.0f, 0.0f, 1.0f);
        sparks.components.push_back(ComponentDescription{
            "ParticleSystem", nullptr,
            std::string(R"({"looping": true, "autoRandomSeed": false, "randomSeed": 77,)") +
                R"( "InitialModule": {"startSpeed": {"minMaxState": 0, "scalar": 0}}, "LightsModule": {"enabled": )" + (lights ? "true" : "false") +
                R"(, "ratio": 1, "color": false, "light": {"gameObject": "Lamp", "component": "Light"}, "maxLights": 20}})"});
        sparks.components.push_back(ComponentDescription{"ParticleSystemRenderer", nullptr, R"({"m_Materials": [{"asset": "Particle Material"}]})"});
        description.scenes[0].roots.push_back(wall);
        description.scenes[0].roots.push_back(lamp);
        description.scenes[0].roots.push_back(sparks);
        // The particle scene's particle shader, texture and material.
        DataFolderDescription particles;
        std::string error;
        EXPECT_TRUE(ReadDataFolderDescriptionJson(VELTO_PARTICLE_SCENE_DESCRIPTION, particles, error)) << error;
        for (const AssetDescription& asset : particles.assets)
            if (asset.name == "Particles/Alpha Blended" || asset.name == "Particle Texture" || asset.name == "Particle Material")
                description.assets.push_back(asset);
        return description;
    };
    constexpr int kWidth = 160, kHeight = 120, kFrames = 40;
    const auto frame = [&](bool lights)
    {
        const std::string name = lights ? "sparks-lit" : "sparks-dark";
        const std::string data = Path(name + "-data");
        const std::string shots = Path(name + "-shots");
        std::filesystem::create_directories(shots);
        std::string made;
        EXPECT_EQ(MakeDataFolder(describe(lights), "test", data, ArchiveMode::kNone, false, made), MakeFolderResult::kMade) << made;
        const player_tests::ProgramRun ran = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path(name + "-home") + "' --data '" + data + "' --headless --api gles3 --frames " + std::to_string(kFrames) +
                " --screen " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + "@1 --screenshot-every 1 --out '" + shots + "'",
            Path("."));
        EXPECT_EQ(ran.exitCode, 0) << ran.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(shots + "/frame_000035.png", pixels, width, height)) << ran.err;
        return pixels;
    };
    const std::vector<uint8_t> lit = frame(true);
    const std::vector<uint8_t> dark = frame(false);
    ASSERT_EQ(lit.size(), dark.size());
    ASSERT_FALSE(lit.empty());
    size_t redder = 0, otherwise = 0;
    for (size_t at = 0; at + 3 < lit.size(); at += 4)
    {
        const int red = lit[at] - dark[at], green = lit[at + 1] - dark[at + 1], blue = lit[at + 2] - dark[at + 2];
        if (red > 3 && std::abs(green) <= 3 && std::abs(blue) <= 3)
            ++redder;
        else if (std::abs(red) > 3 || std::abs(green) > 3 || std::abs(blue) > 3)
            ++otherwise;
    }
    EXPECT_GT(redder, 200u) << "the particle lights redden the wall";
    EXPECT_EQ(otherwise, 0u) << "nothing else differs";
}

// A recording of the camera with the tap on a playing audio source: the
// movie's PCM track holds the source's tone; with the source disabled the
// movie holds no audible sample.
TEST_F(ProbePlayerTest, TheRecordersTapOnAPlayingSourcePutsItsToneIntoTheMoviesPcmTrack)
{
    for (const bool playing : {true, false})
    {
        SCOPED_TRACE(playing ? "playing" : "disabled");
        DataFolderDescription description = MakeCubeDataFolderDescription();
        GameObjectDescription* camera = FindDescribedObject(description.scenes[0].roots, ContentNames::kMainCameraObjectName);
        ASSERT_NE(camera, nullptr);
        ComponentDescription listener;
        listener.className = "AudioListener";
        camera->components.push_back(listener);
        ComponentDescription probe;
        probe.script = "PlayerProbes.AudioTapProbe";
        camera->components.push_back(probe);
        GameObjectDescription speaker;
        speaker.name = PlayerProbes::kTapSourceObject;
        ComponentDescription source;
        source.className = "AudioSource";
        source.fields = std::string(R"({"m_audioClip": {"asset": "Tone"}, "m_Volume": 0.5, "m_Enabled": )") + (playing ? "1" : "0") + "}";
        speaker.components.push_back(source);
        description.scenes[0].roots.push_back(speaker);
        AssetDescription tone;
        tone.kind = "AudioClip";
        tone.name = "Tone";
        tone.parameters = R"({"tone": {"frequency": 440, "seconds": 30}})";
        description.assets.push_back(tone);

        const std::string home = Path(playing ? "playing-home" : "disabled-home");
        std::string error;
        const std::string data = Path(playing ? "playing-data" : "disabled-data");
        ASSERT_EQ(MakeDataFolder(description, "test", data, ArchiveMode::kNone, true, error), MakeFolderResult::kMade) << error;
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + home + "' --data '" + data + "' --headless --api gles3 --frames " + std::to_string(PlayerProbes::kTapFrames + 30) +
                " --screen 160x120@1",
            Path("."));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string log = run.err + run.out;
        EXPECT_EQ(log.find("AudioTapProbe: no"), std::string::npos) << log;
        EXPECT_EQ(log.find("did not start"), std::string::npos) << log;
        EXPECT_EQ(log.find(Recording::Messages::kNoMixerOutput), std::string::npos) << log;
        const std::string path = LineAfter(log, PlayerProbes::kTapFinishedLine);
        ASSERT_FALSE(path.empty()) << log;
        const recordertest::MovieContents movie = recordertest::ReadMovie(path);
        ASSERT_TRUE(movie.opened) << path;
        if (playing)
        {
            ASSERT_EQ(movie.audioCodec, AV_CODEC_ID_PCM_F32LE);
            EXPECT_GT(movie.sampleRate, 0);
            // However fast the frames ran, the recording outlasted one mixed
            // buffer; every recorded sample is the tone (the tone's 0.5 at the
            // source's volume 0.5, panned to the middle of two channels).
            ASSERT_GE(movie.audioSamples, 1024) << path;
            EXPECT_GT(movie.audibleSamples, movie.audioSamples * movie.channels * 9 / 10);
            EXPECT_NEAR(movie.audioPeak, 0.25f * std::sqrt(0.5f), 0.01f);
        }
        else
            EXPECT_EQ(movie.audibleSamples, 0) << movie.audioPeak;
    }
}

// The leader line in the player: a label carrying the app's LeaderLineLabel
// over an anchor, whose first child's line renderer was made with its points
// far off at the lower right. The frame with the line renderer differs from
// its twin without it only between the label and the anchor, where the label
// puts the line, and there in a line's worth of pixels.
TEST_F(ProbePlayerTest, TheLeaderLineIsDrawnFromTheLabelToItsTargetWhereTheLabelPutsIt)
{
    constexpr int kWidth = 320, kHeight = 240;
    const Vector3f anchor(-1.5f, 1.2f, -2.5f);
    const Vector3f badge(0.0f, 2.6f, -1.5f);
    const auto describe = [&](bool lineShown)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_TRUE(ReadDataFolderDescriptionJson(VELTO_SPRITE_LINE_SCENE_DESCRIPTION, description, error)) << error;
        GameObjectDescription* scene = FindDescribedObject(description.scenes[0].roots, "Scene");
        GameObjectDescription* label = FindDescribedObject(description.scenes[0].roots, "Badge");
        EXPECT_TRUE(scene != nullptr && label != nullptr);
        if (scene == nullptr || label == nullptr)
            return description;
        EXPECT_EQ(label->localPosition, badge);
        std::erase_if(scene->children, [](const GameObjectDescription& child) { return child.name == "Tether"; });
        GameObjectDescription target;
        target.name = "Anchor";
        target.localPosition = anchor;
        scene->children.push_back(target);
        label = FindDescribedObject(description.scenes[0].roots, "Badge");
        GameObjectDescription leader;
        leader.name = "Leader";
        ComponentDescription line;
        line.className = "LineRenderer";
        line.fields = std::string(R"({"m_Materials": [{"asset": "Sprite Material"}], "m_Positions": [{"x": 3.2, "y": 0.1, "z": -3},
            {"x": 3.6, "y": 0.1, "z": -3}], "m_Parameters": {"widthMultiplier": 0.12}, "m_UseWorldSpace": true, "m_Enabled": )") +
                      (lineShown ? "1" : "0") + "}";
        leader.components.push_back(line);
        label->children.push_back(leader);
        ComponentDescription script;
        script.script = "Screens.LeaderLineLabel";
        script.configure = [](Component& made, const DescribedObjects& objects)
        {
            managed::Ref<Screens::LeaderLineLabel> leaderLabel =
                managed::As<Screens::LeaderLineLabel>(static_cast<MonoBehaviour&>(made).GetInstance().Get());
            ASSERT_TRUE(leaderLabel);
            leaderLabel->target = AppScene::TransformAt(objects, "Velto/Scene/Anchor");
            leaderLabel->aim = AppScene::TransformAt(objects, "Velto/Main Camera");
        };
        label->components.push_back(script);
        return description;
    };
    const auto frame = [&](bool lineShown)
    {
        const std::string name = lineShown ? "line" : "none";
        std::string error;
        EXPECT_EQ(MakeDataFolder(describe(lineShown), "test", Path(name + "-data"), ArchiveMode::kNone, false, error), MakeFolderResult::kMade)
            << error;
        const std::string readBack = Path(name + ".png");
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path(name + "-home") + "' --data '" + Path(name + "-data") + "' --headless --api gles3 --frames 5 --screen " +
                std::to_string(kWidth) + "x" + std::to_string(kHeight) + "@1 --read-back '" + readBack + "'",
            Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ((run.err + run.out).find("NullReferenceException"), std::string::npos) << run.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        return pixels;
    };
    const std::vector<uint8_t> drawn = frame(true);
    const std::vector<uint8_t> none = frame(false);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(kWidth * kHeight * 4));
    ASSERT_EQ(none.size(), drawn.size());

    // The screen point of a world point through the scene's camera: at
    // (0, 3, -9), turned 15 degrees down about x, 60 degrees high; rows from
    // the top.
    const Quaternionf turn(0.130526f, 0.0f, 0.0f, 0.991445f);
    const auto screen = [&](const Vector3f& world)
    {
        const Vector3f local = RotateVectorByQuat(Inverse(turn), world - Vector3f(0.0f, 3.0f, -9.0f));
        const float h = std::tan(Deg2Rad(30.0f));
        const float ndcX = local.x / (local.z * h * kWidth / kHeight), ndcY = local.y / (local.z * h);
        return std::pair<float, float>((ndcX + 1.0f) * 0.5f * kWidth, (1.0f - ndcY) * 0.5f * kHeight);
    };
    // The label ends at three units from the anchor along the direction it
    // started in; the line runs from the label's edge to the anchor.
    const Vector3f placed = anchor + Normalize(badge - anchor) * 3.0f;
    const auto [ax, ay] = screen(anchor);
    const auto [lx, ly] = screen(placed);
    const float left = std::min(ax, lx) - 6.0f, right = std::max(ax, lx) + 6.0f;
    const float top = std::min(ay, ly) - 6.0f, bottom = std::max(ay, ly) + 6.0f;
    size_t inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
            bool differs = false;
            for (int c = 0; c < 3; ++c)
                differs = differs || std::abs(drawn[at + c] - none[at + c]) > 8;
            if (!differs)
                continue;
            if (x >= left && x <= right && y >= top && y <= bottom)
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 60u) << "the line is drawn between the label and the anchor";
    EXPECT_EQ(outside, 0u) << "nothing of the line is drawn elsewhere";
}
} // namespace probeplayer
