#include <cmath>
#include <cstdlib>
#include <string>

#include "Host/iOS/FrameSink.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"

// A sliced, tinted sprite renderer and a line renderer with round corners and
// caps over the lit scene, made by BundleMaker from its description, drawn by
// the player on Mesa, read back through a texture and compared with the
// reference picture beside this file (ReferenceImageTestSupport.h: the update
// mode, the tolerance and the files a mismatch leaves in the working
// directory).
namespace
{
using player_tests::PlayerProgramTest;
using player_tests::ProgramRun;
using player_tests::RunProgram;

// The player's default screen: 375 x 667 points at scale 2.
constexpr int kLineScreenWidth = 750;
constexpr int kLineScreenHeight = 1334;

struct LinePixel
{
    int r, g, b, a;
};

LinePixel LinePixelAt(const ios::FrameImage& image, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

// Where a world point lands on the screen (pixels, rows from the top), seen
// by the description's camera: at (0, 3, -9), turned 15 degrees down about x,
// 60 degrees of vertical field of view.
std::pair<int, int> ScreenPosition(float x, float y, float z)
{
    const float pitch = 15.0f * 3.14159265f / 180.0f;
    const float dy = y - 3.0f;
    const float dz = z + 9.0f;
    const float cy = dy * std::cos(pitch) + dz * std::sin(pitch);
    const float cz = -dy * std::sin(pitch) + dz * std::cos(pitch);
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = static_cast<float>(kLineScreenWidth) / kLineScreenHeight;
    const float ndcX = x / (cz * tanHalf * aspect);
    const float ndcY = cy / (cz * tanHalf);
    return {static_cast<int>(std::lround((ndcX + 1.0f) * 0.5f * kLineScreenWidth)),
            static_cast<int>(std::lround((1.0f - ndcY) * 0.5f * kLineScreenHeight))};
}

class SpriteLinePlayerProgramTest : public PlayerProgramTest
{
};

TEST_F(SpriteLinePlayerProgramTest, TheSpriteAndTheLineOverTheLitSceneMatchTheirReference)
{
    const std::string data = MadeDescription(VELTO_SPRITE_LINE_SCENE_DESCRIPTION);
    ASSERT_FALSE(data.empty());
    const std::string readBack = m_Root + "/read-back.png";
    const ProgramRun run = RunPlayer("--data '" + data + "' --headless --api gles3 --frames 3 --read-back '" + readBack + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ios::FrameImage frame;
    ASSERT_TRUE(ios::ReadPng(readBack, &frame));
    ASSERT_EQ(frame.width, kLineScreenWidth);
    ASSERT_EQ(frame.height, kLineScreenHeight);

    // The badge, 3 x 1 about (0, 2.6, -1.5): its texture (1, 0.8, 0.4) in
    // its tint (0.3, 0.6, 1).
    const auto [bx, by] = ScreenPosition(0.0f, 2.6f, -1.5f);
    const LinePixel badge = LinePixelAt(frame, bx, by);
    EXPECT_NEAR(badge.r, 77, 2);
    EXPECT_NEAR(badge.g, 122, 2);
    EXPECT_NEAR(badge.b, 102, 2) << "the sprite's texels, not white";
    // Its left and right ends, 1.5 either side.
    const auto [lx, ly] = ScreenPosition(-1.4f, 2.6f, -1.5f);
    const auto [rx, ry] = ScreenPosition(1.4f, 2.6f, -1.5f);
    EXPECT_NEAR(LinePixelAt(frame, lx, ly).g, 122, 2);
    EXPECT_NEAR(LinePixelAt(frame, rx, ry).g, 122, 2);
    const auto [ox, oy] = ScreenPosition(1.7f, 2.6f, -1.5f);
    EXPECT_LT(LinePixelAt(frame, ox, oy).g, 100) << "nothing of the badge past its size";

    // The line, a quarter unit wide and white, along its middle segment and
    // down to its round caps in front of the cube and the capsule.
    for (const float x : {-0.9f, 0.0f, 0.9f})
    {
        const auto [px, py] = ScreenPosition(x, 1.9f, -1.5f);
        const LinePixel p = LinePixelAt(frame, px, py);
        EXPECT_GE(p.r + p.g + p.b, 3 * 250) << "the line at x " << x;
        EXPECT_EQ(p.a, 255);
    }
    for (const float x : {-2.2f, 2.2f})
    {
        const auto [px, py] = ScreenPosition(x, 0.6f, -1.5f);
        const LinePixel p = LinePixelAt(frame, px, py);
        EXPECT_GE(p.r + p.g + p.b, 3 * 250) << "the cap at x " << x;
    }

    // The camera clears to alpha 0; the picture is opaque all the same, the
    // background in its corner too.
    const LinePixel corner = LinePixelAt(frame, 2, 2);
    EXPECT_EQ(corner.a, 255);
    EXPECT_NEAR(corner.b, 121, 2) << "the clear colour, (0.192, 0.302, 0.475)";

    ReferenceImages::ExpectMatchesReference(frame.pixels, frame.width, frame.height, VELTO_SPRITE_LINE_SCENE_REFERENCE,
                                            "SpriteLinePlayerProgramTests");
}
} // namespace
