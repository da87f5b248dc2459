#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

#include "App/Shared/ContentNames.h"
#include "Runtime/Math/MathConstants.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/AppFigure.h"
#include "Tools/BundleMaker/AppFrameEditorScene.h"
#include "Tools/BundleMaker/AppMainMenuScene.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The app's road as a user takes it, through the built programs: the default
// Data folder made by the BundleMaker program, then velto-player on it with
// the OpenGL ES device and a scripted feed of touches on a 900 x 600 screen:
// the menu's mode-5 button, two body parts dragged, frames stored and
// stepped, playback started and stopped, the frames' export into the
// documents folder under the player's home.
namespace
{
namespace Names = ContentNames;

const Vector2f kScreen(900.0f, 600.0f);
constexpr const char* kScreenOption = "900x600@1";

// Where a camera at `camera` looking along +z with a vertical field of view
// of 60 degrees (the menu's) shows a point (points from the top left).
Vector2f MenuScreenPoint(const Vector3f& camera, const Vector3f& world)
{
    const Vector3f local = world - camera;
    const float halfHeight = local.z * std::tan(Deg2Rad(30.0f));
    const float halfWidth = halfHeight * kScreen.x / kScreen.y;
    return Vector2f(0.5f * kScreen.x * (1.0f + local.x / halfWidth), 0.5f * kScreen.y * (1.0f - local.y / halfHeight));
}

const GameObjectDescription* FindRoot(const SceneDescription& scene, const std::string& name)
{
    for (const GameObjectDescription& root : scene.roots)
        if (root.name == name)
            return &root;
    return nullptr;
}

std::string Seconds(float at)
{
    std::ostringstream text;
    text.precision(3);
    text << std::fixed << at;
    return text.str();
}

std::string TouchLine(float at, const char* phase, const Vector2f& point)
{
    return Seconds(at) + " touch " + phase + " id=1 x=" + std::to_string(static_cast<int>(std::lround(point.x))) +
           " y=" + std::to_string(static_cast<int>(std::lround(point.y))) + "\n";
}

std::string Tap(float at, const Vector2f& point)
{
    return TouchLine(at, "began", point) + TouchLine(at + 0.1f, "ended", point);
}

// 60 points up over 20 ticks of the player's 30 a second, then the release.
std::string Drag(float at, const Vector2f& from)
{
    std::string feed = TouchLine(at, "began", from);
    for (int tick = 1; tick <= 20; ++tick)
        feed += TouchLine(at + static_cast<float>(tick) / 30.0f, "moved", Vector2f(from.x, from.y - 3.0f * static_cast<float>(tick)));
    return feed + TouchLine(at + 21.0f / 30.0f, "ended", Vector2f(from.x, from.y - 60.0f));
}

Vector2f EditorButton(const char* handler)
{
    for (size_t i = 0; i < kFrameEditorButtonCount; ++i)
        if (std::string(kFrameEditorButtons[i].handler) == handler)
        {
            const Vector2f centre = FrameEditorButtonCentre(i);
            return Vector2f(centre.x, kFrameEditorCanvasSize.y - centre.y);
        }
    ADD_FAILURE() << "no editor button calls " << handler;
    return Vector2f(0.0f, 0.0f);
}

Vector2f FigurePart(const char* bone)
{
    return FrameEditorScreenPoint(PosableFigurePartCentre(bone), kScreen);
}

std::vector<std::string> LinesWith(const std::string& log, const std::vector<const char*>& marks)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        // The device's extension list and the scripting binder's start-up
        // lines are no messages of the road.
        if (line.find(" GL_") != std::string::npos || line.find("Unable to find method") != std::string::npos ||
            line.find("Unable to find corlib type") != std::string::npos || line.find("Unable to find type") != std::string::npos)
            continue;
        for (const char* mark : marks)
            if (line.find(mark) != std::string::npos)
            {
                found.push_back(line);
                break;
            }
    }
    return found;
}

struct Picture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
};

Picture ReadPicture(const std::filesystem::path& path)
{
    Picture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGBA;
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        return Picture{};
    }
    picture.width = image.width;
    picture.height = image.height;
    return picture;
}

class RoadPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = std::filesystem::temp_directory_path() / ("velto-road-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    std::string Path(const std::string& name) const { return (m_Root / name).string(); }

    std::filesystem::path m_Root;
};

TEST_F(RoadPlayerTest, FromTheMenuIntoTheFrameEditorAndThroughItsFrames)
{
    const player_tests::ProgramRun made =
        player_tests::RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + Path("Data") + "'", Path("."));
    ASSERT_EQ(made.exitCode, 0) << made.err;

    // The mode-5 button where the menu's camera shows it.
    const SceneDescription menu = MakeMainMenuSceneDescription();
    const GameObjectDescription* camera = FindRoot(menu, Names::kMainCameraObjectName);
    const GameObjectDescription* button = FindRoot(menu, Names::kModeButtonNames[5]);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(button, nullptr);
    const Vector2f modeButton = MenuScreenPoint(camera->localPosition, button->localPosition);

    std::string feed = Tap(0.5f, modeButton);
    feed += Drag(3.0f, FigurePart("LeftUpperLeg"));
    feed += Tap(4.0f, EditorButton("GoToNextFrame"));
    feed += Drag(4.5f, FigurePart("RightUpperLeg"));
    feed += Tap(5.5f, EditorButton("GoToNextFrame"));
    feed += Tap(6.0f, EditorButton("GoToPreviousFrame"));
    feed += Tap(6.5f, EditorButton("GoToNextFrame"));
    feed += Tap(7.0f, EditorButton("PlayAnimation"));
    feed += Tap(8.0f, EditorButton("PlayAnimation"));
    feed += Tap(8.5f, EditorButton("BeginFrameExport"));
    feed += "11.000 quit\n";
    std::ofstream(Path("feed.txt")) << feed;

    const player_tests::ProgramRun run = player_tests::RunProgram(
        VELTO_PLAYER_PROGRAM, "--data '" + Path("Data") + "' --headless --api gles3 --screen " + kScreenOption + " --events '" + Path("feed.txt") +
                                  "' --home '" + Path("home") + "'",
        Path("."));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> faults = LinesWith(run.err, {"xception", "has no ", "rror"});
    EXPECT_TRUE(faults.empty()) << faults.size() << " fault lines, the first: " << (faults.empty() ? "" : faults[0]) << "\n" << run.err;

    // The editor started in mode 5: its pose count of the mode is stored.
    const std::string preferences = player_tests::ReadWholeFile(Path("home/Library/Preferences/velto-user-defaults.json"));
    EXPECT_NE(preferences.find("\"PoseCount5\""), std::string::npos) << preferences;

    // One export folder under the documents folder holding frames 1 to 3
    // as PNG files.
    std::vector<std::filesystem::path> pngs;
    ASSERT_TRUE(std::filesystem::is_directory(Path("home/Documents")));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Path("home/Documents")))
        if (entry.path().extension() == ".png")
            pngs.push_back(entry.path());
    std::sort(pngs.begin(), pngs.end());
    ASSERT_EQ(pngs.size(), 3u) << "the animation has three frames";
    EXPECT_EQ(pngs[0].parent_path(), pngs[2].parent_path());
    std::vector<Picture> pictures;
    for (size_t i = 0; i < pngs.size(); ++i)
    {
        EXPECT_EQ(pngs[i].filename().string().substr(0, 4), std::string("000") + std::to_string(i + 1)) << pngs[i];
        pictures.push_back(ReadPicture(pngs[i]));
        EXPECT_EQ(pictures.back().width, static_cast<uint32_t>(kScreen.x)) << pngs[i];
        EXPECT_EQ(pictures.back().height, static_cast<uint32_t>(kScreen.y)) << pngs[i];
    }
}
} // namespace
