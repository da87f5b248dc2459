#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The reflection-probe scene of ReflectionProbeScene.json made into a Data
// folder by the BundleMaker program and run by the built player on OpenGL ES over Mesa: a mirror sphere
// ("Reflective/Probes") inside a real-time probe that renders every frame,
// all six faces in one update, beside an unlit red cube. The last frame is
// read back and held against the reference image beside this file; with the
// probe disabled the sphere shows the default reflection instead: the scene's
// sky reflection cubemap, one colour on every face.
namespace
{
constexpr int kProbeFrameWidth = 320;
constexpr int kProbeFrameHeight = 240;

struct Point
{
    float x, y, z;
};

// Where a world point lands in the frame (rows from the top), seen by the
// description's camera: at (-0.8, 1.2, -4), turned 6.4 degrees down about x, 60
// degrees of vertical field of view.
std::pair<int, int> FramePosition(Point world)
{
    const float pitch = 6.4f * 3.14159265f / 180.0f;
    const float dx = world.x + 0.8f;
    const float dy = world.y - 1.2f;
    const float dz = world.z + 4.0f;
    const float y = dy * std::cos(pitch) + dz * std::sin(pitch);
    const float z = -dy * std::sin(pitch) + dz * std::cos(pitch);
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = static_cast<float>(kProbeFrameWidth) / kProbeFrameHeight;
    const float ndcX = dx / (z * tanHalf * aspect);
    const float ndcY = y / (z * tanHalf);
    return {static_cast<int>(std::lround((ndcX + 1.0f) * 0.5f * kProbeFrameWidth)),
            static_cast<int>(std::lround((1.0f - ndcY) * 0.5f * kProbeFrameHeight))};
}

struct Colour
{
    int r, g, b;
};

// The mean colour of the 5 x 5 pixels around a frame position.
Colour MeanAround(const std::vector<uint8_t>& pixels, std::pair<int, int> at)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = at.second - 2; y <= at.second + 2; ++y)
        for (int x = at.first - 2; x <= at.first + 2; ++x)
        {
            const size_t offset = (static_cast<size_t>(y) * kProbeFrameWidth + static_cast<size_t>(x)) * 4;
            r += pixels[offset];
            g += pixels[offset + 1];
            b += pixels[offset + 2];
            ++n;
        }
    return {r / n, g / n, b / n};
}

// The point of the sphere (centre (0, 0.75, 0), radius 0.75) whose mirror
// sends the camera's ray to the red cube at (-1.9, 0.75, 0): its normal
// halves the directions to the camera and to the cube.
Point SphereSideFacingTheCube()
{
    const float toCamera[3] = {-0.8f, 0.45f, -4.0f};
    const float cameraLength = std::sqrt(toCamera[0] * toCamera[0] + toCamera[1] * toCamera[1] + toCamera[2] * toCamera[2]);
    float normal[3] = {toCamera[0] / cameraLength - 1.0f, toCamera[1] / cameraLength, toCamera[2] / cameraLength};
    const float length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (float& component : normal)
        component /= length;
    return {0.75f * normal[0], 0.75f + 0.75f * normal[1], 0.75f * normal[2]};
}

// A point of the sphere's right side, which mirrors only the background.
Point SphereSideAwayFromTheCube()
{
    return {0.5f, 0.8f, -0.55f};
}

class ReflectionProbeFrameMesaTest : public BundleMakerTest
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

    // Makes the folder of that name with the BundleMaker program (which
    // carries the managed assemblies: the probes tick through the scripted
    // reflection system), from the description, its probe's object inactive
    // when asked; runs the player on it and answers the last frame's
    // read-back, RGBA rows from the top (empty on a failure).
    std::vector<uint8_t> RenderFrame(bool probeEnabled, const std::string& name)
    {
        std::string text = player_tests::ReadWholeFile(VELTO_REFLECTION_PROBE_SCENE_DESCRIPTION);
        const std::string probeObject = "\"name\": \"Reflection Probe\",";
        EXPECT_NE(text.find(probeObject), std::string::npos);
        if (!probeEnabled && text.find(probeObject) != std::string::npos)
            text.replace(text.find(probeObject), probeObject.size(), probeObject + " \"active\": false,");
        const std::string description = Path(name + ".json");
        std::ofstream(description) << text;
        const player_tests::ProgramRun made =
            player_tests::RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + Path(name) + "' --description '" + description + "'", Path("."));
        EXPECT_EQ(made.exitCode, 0) << made.err;

        const std::string readBack = Path(name + ".png");
        const player_tests::ProgramRun run = player_tests::RunProgram(
            VELTO_PLAYER_PROGRAM,
            "--home '" + Path("home") + "' --data '" + Path(name) + "' --headless --api gles3 --frames 4 --screen " +
                std::to_string(kProbeFrameWidth) + "x" + std::to_string(kProbeFrameHeight) + "@1 --read-back '" + readBack + "'",
            Path("."));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("could not"), std::string::npos) << run.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
        if (width != kProbeFrameWidth || height != kProbeFrameHeight)
            return {};
        return pixels;
    }

    static std::string ReferencePath() { return std::string(VELTO_TESTS_SOURCE_DIR) + "/ReflectionProbeFrameMesaTests.png"; }
};

TEST_F(ReflectionProbeFrameMesaTest, TheMirrorSphereShowsTheRedCubeOnItsFacingSideAndMatchesTheReference)
{
    const std::vector<uint8_t> frame = RenderFrame(true, "probe");
    ASSERT_FALSE(frame.empty());
    const Colour facing = MeanAround(frame, FramePosition(SphereSideFacingTheCube()));
    EXPECT_GT(facing.r, 150) << "the cube's red in the mirror";
    EXPECT_LT(facing.g, 60);
    EXPECT_LT(facing.b, 60);
    const Colour away = MeanAround(frame, FramePosition(SphereSideAwayFromTheCube()));
    // The probe's background (0.55, 0.7, 0.9) on the far side.
    EXPECT_NEAR(away.r, 140, 12);
    EXPECT_NEAR(away.g, 179, 12);
    EXPECT_NEAR(away.b, 230, 12);
    ReferenceImages::ExpectMatchesReference(frame, kProbeFrameWidth, kProbeFrameHeight, ReferencePath(), "reflection-probe");

    const std::vector<uint8_t> without = RenderFrame(false, "no-probe");
    ASSERT_FALSE(without.empty());
    // The sky reflection's colour (0.85, 0.62, 0.3) on both sides, no red.
    for (const Point point : {SphereSideFacingTheCube(), SphereSideAwayFromTheCube()})
    {
        const Colour sky = MeanAround(without, FramePosition(point));
        EXPECT_NEAR(sky.r, 217, 3) << "without the probe the sky reflection";
        EXPECT_NEAR(sky.g, 158, 3);
        EXPECT_NEAR(sky.b, 77, 3);
    }
}
} // namespace
