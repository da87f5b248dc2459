#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The halo and flare scene of FlareHaloScene.json made into a Data folder by
// the BundleMaker program and run by the built player on OpenGL ES over Mesa
// for 60 frames: a lit ground and sphere, a halo component above the sphere,
// and a point lamp that draws a halo and a three-element lens flare through
// the camera's flare layer. A red cube with a rigid body falls from above
// the lamp onto an invisible shelf, where it stands between the camera and
// the lamp: the flare fades in over the first frames, then fades out behind
// the cube. Two frames are held against reference images beside this file:
// the flare at full strength, and hidden.
namespace flare_halo_frame
{
constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
constexpr int kFrames = 60;

struct Point
{
    float x, y, z;
};

// Where a world point lands in the frame (rows from the top), as normalised
// device x and y, seen by the description's camera: at (0, 3, -9), turned 15
// degrees down about x, 60 degrees of vertical field of view.
std::pair<float, float> DevicePosition(Point world)
{
    const float pitch = 15.0f * 3.14159265f / 180.0f;
    const float dx = world.x;
    const float dy = world.y - 3.0f;
    const float dz = world.z + 9.0f;
    const float y = dy * std::cos(pitch) + dz * std::sin(pitch);
    const float z = -dy * std::sin(pitch) + dz * std::cos(pitch);
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = static_cast<float>(kFrameWidth) / kFrameHeight;
    return {dx / (z * tanHalf * aspect), y / (z * tanHalf)};
}

std::pair<int, int> FramePosition(std::pair<float, float> device)
{
    return {static_cast<int>(std::lround((device.first + 1.0f) * 0.5f * kFrameWidth)),
            static_cast<int>(std::lround((1.0f - device.second) * 0.5f * kFrameHeight))};
}

constexpr Point kLamp = {1.5f, 2.2f, 0.0f};
constexpr Point kGlow = {-1.5f, 2.2f, 0.0f};

// The flare's last element lies at 1.4 along the line from the lamp through
// the frame's centre: past the centre, away from the falling cube.
std::pair<int, int> LastFlareElement()
{
    const std::pair<float, float> lamp = DevicePosition(kLamp);
    return FramePosition({lamp.first * (1.0f - 1.4f), lamp.second * (1.0f - 1.4f)});
}

// The sum of the colour channels over the 3 x 3 pixels around a position.
int BrightnessAround(const std::vector<uint8_t>& pixels, std::pair<int, int> at)
{
    int sum = 0;
    for (int y = at.second - 1; y <= at.second + 1; ++y)
        for (int x = at.first - 1; x <= at.first + 1; ++x)
        {
            const size_t offset = (static_cast<size_t>(y) * kFrameWidth + static_cast<size_t>(x)) * 4;
            sum += pixels[offset] + pixels[offset + 1] + pixels[offset + 2];
        }
    return sum / 9;
}

class FlareHaloFrameMesaTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        BundleMakerTest::SetUp();
        const bool haveDisplay = OpenMesaGLContext();
        CloseMesaGLContext();
        if (!haveDisplay)
            GTEST_SKIP() << "no EGL display";
    }

    // Makes the folder with the BundleMaker program from the description
    // (edited by the replacement when one is given), runs the player on it
    // for kFrames frames and answers every frame, RGBA rows from the top.
    std::vector<std::vector<uint8_t>> RunScene(const std::string& name, const std::string& find = "", const std::string& replace = "")
    {
        std::string text = player_tests::ReadWholeFile(VELTO_FLARE_HALO_SCENE_DESCRIPTION);
        if (!find.empty())
        {
            EXPECT_NE(text.find(find), std::string::npos) << find;
            if (text.find(find) != std::string::npos)
                text.replace(text.find(find), find.size(), replace);
        }
        const std::string description = Path(name + ".json");
        std::ofstream(description) << text;
        const player_tests::ProgramRun made =
            player_tests::RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + Path(name) + "' --description '" + description + "'", Path("."));
        EXPECT_EQ(made.exitCode, 0) << made.err;
        const std::string dumps = Path(name + "-frames");
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path("home") + "' --data '" + Path(name) + "' --headless --api gles3 --frames " + std::to_string(kFrames) +
                " --screen " + std::to_string(kFrameWidth) + "x" + std::to_string(kFrameHeight) + "@1 --dump-frames '" + dumps + "'",
            Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("could not"), std::string::npos) << run.err;
        std::vector<std::string> files;
        std::error_code code;
        for (const auto& entry : std::filesystem::directory_iterator(dumps, code))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        std::vector<std::vector<uint8_t>> frames;
        for (const std::string& file : files)
        {
            std::vector<uint8_t> pixels;
            int width = 0, height = 0;
            EXPECT_TRUE(ReferenceImages::ReadPng(file, pixels, width, height)) << file;
            if (width == kFrameWidth && height == kFrameHeight)
                frames.push_back(std::move(pixels));
        }
        return frames;
    }

    static std::string ReferencePath(const char* which)
    {
        return std::string(VELTO_TESTS_SOURCE_DIR) + "/FlareHaloFrameMesaTests" + which + ".png";
    }
};

TEST_F(FlareHaloFrameMesaTest, TheFlareFadesInThenOutBehindTheFallingCubeWhileBothHalosGlow)
{
    const std::vector<std::vector<uint8_t>> frames = RunScene("flare");
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
    const std::pair<int, int> element = LastFlareElement();
    std::vector<int> series;
    for (const std::vector<uint8_t>& frame : frames)
        series.push_back(BrightnessAround(frame, element));
    const int background = series.front();
    const auto peak = std::max_element(series.begin(), series.end());
    const size_t peakFrame = static_cast<size_t>(peak - series.begin());
    EXPECT_GT(*peak, background + 150) << "the flare's element never showed";
    // It rises over several frames (fade speed 3 at the player's frame
    // rate), not at once ...
    size_t firstLit = 0;
    while (firstLit < series.size() && series[firstLit] <= background + 4)
        ++firstLit;
    ASSERT_LT(firstLit, peakFrame);
    EXPECT_GE(peakFrame - firstLit, 4u) << "the flare did not fade in";
    for (size_t i = firstLit + 1; i <= peakFrame; ++i)
        EXPECT_GE(series[i], series[i - 1]) << "frame " << i;
    // ... and once the cube hides the lamp it falls, at half that pace, back
    // to the background and stays there.
    size_t lastLit = series.size() - 1;
    while (lastLit > peakFrame && series[lastLit] <= background + 4)
        --lastLit;
    ASSERT_LT(lastLit, series.size() - 5) << "the flare did not fade out behind the cube";
    size_t fallStart = peakFrame;
    while (fallStart < lastLit && series[fallStart + 1] >= series[fallStart])
        ++fallStart;
    // Half the pace: about twice the frames (at least one and a half times).
    EXPECT_GE(2 * (lastLit - fallStart), 3 * (peakFrame - firstLit)) << "the fade out is not slower than the fade in";
    for (size_t i = fallStart + 1; i < series.size(); ++i)
        EXPECT_LE(series[i], series[i - 1]) << "frame " << i;
    EXPECT_LE(series.back(), background + 2);

    // Both halos glow over the dark sky in every frame from the first: the
    // halo component above the sphere and the lamp's own, beside the cube.
    const std::pair<int, int> glow = FramePosition(DevicePosition(kGlow));
    const std::pair<int, int> sky = {glow.first, 12};
    const std::pair<float, float> lamp = DevicePosition(kLamp);
    // Left of the lamp, inside its halo's reach and clear of the cube.
    const std::pair<int, int> lampHalo = FramePosition({lamp.first - 0.06f, lamp.second});
    for (size_t i : {size_t(0), peakFrame, frames.size() - 1})
    {
        EXPECT_GT(BrightnessAround(frames[i], glow), BrightnessAround(frames[i], sky) + 150) << "frame " << i;
        EXPECT_GT(BrightnessAround(frames[i], lampHalo), BrightnessAround(frames[i], sky) + 60) << "frame " << i;
    }

    ReferenceImages::ExpectMatchesReference(frames[peakFrame], kFrameWidth, kFrameHeight, ReferencePath("Visible"), "flare-visible");
    ReferenceImages::ExpectMatchesReference(frames.back(), kFrameWidth, kFrameHeight, ReferencePath("Hidden"), "flare-hidden");
}

TEST_F(FlareHaloFrameMesaTest, ACameraWithoutAFlareLayerDrawsNoFlare)
{
    const std::vector<std::vector<uint8_t>> frames = RunScene("no-layer", R"(,
                {"class": "FlareLayer"})", "");
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFrames));
    const std::pair<int, int> element = LastFlareElement();
    const int background = BrightnessAround(frames.front(), element);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_LE(BrightnessAround(frames[i], element), background + 2) << "frame " << i;
}

// The draws of the player's last frame in the Metal call log, the buffers of
// the per-thread scratch storage named alike ("ScratchBuffer<frame>_<n>",
// whose n counts the threads that made one, differs with the thread that
// draws).
std::vector<std::string> FrameDraws(const std::string& callLog)
{
    std::vector<std::string> draws;
    std::istringstream lines(callLog);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("draw", 0) != 0)
            continue;
        const size_t scratch = line.find("ScratchBuffer");
        if (scratch != std::string::npos)
        {
            const size_t end = line.find(' ', scratch);
            line.replace(scratch, (end == std::string::npos ? line.size() : end) - scratch, "ScratchBuffer");
        }
        draws.push_back(line);
    }
    return draws;
}

// Behind the threaded client the halos and the flare write their geometry
// from the main thread into chunks the render thread reserves: the frame
// draws the same as on the device used directly, the two halos (21 vertices
// each) and the flare's three elements (18 indices) included.
TEST_F(FlareHaloFrameMesaTest, BehindTheThreadedClientTheHalosAndTheFlareAreDrawnAsOnTheDirectDevice)
{
    const player_tests::ProgramRun made = player_tests::RunProgram(
        VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + Path("threaded") + "' --description '" VELTO_FLARE_HALO_SCENE_DESCRIPTION "'", Path("."));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::vector<std::vector<std::string>> draws;
    for (const std::string mode : {"direct", "mt"})
    {
        const std::string calls = Path("calls-" + mode + ".txt");
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM, "--home '" + Path("home-" + mode) + "' --data '" + Path("threaded") +
                                      "' --headless --api metal --frames 20 --metal-calls '" + calls + "' -- -force-gfx-" + mode,
            Path("."));
        ASSERT_EQ(run.exitCode, 0) << mode << ": " << run.err;
        draws.push_back(FrameDraws(player_tests::ReadWholeFile(calls)));
    }
    const std::vector<std::string>& direct = draws[0];
    EXPECT_NE(std::find(direct.begin(), direct.end(), "drawPrimitives:vertexStart:vertexCount:instanceCount: 4 0 42 1"), direct.end())
        << "no halo draw on the direct device";
    EXPECT_TRUE(std::any_of(direct.begin(), direct.end(), [](const std::string& draw)
                            { return draw.find(" 3 18 0 ScratchBuffer ") != std::string::npos; }))
        << "no flare draw on the direct device";
    EXPECT_EQ(draws[1], direct);
}
} // namespace flare_halo_frame
