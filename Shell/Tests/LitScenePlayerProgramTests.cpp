#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Host/iOS/FrameSink.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"

// The lit scene BundleMaker makes from its description, drawn by the player
// on Mesa and compared with the reference picture beside this file
// (ReferenceImageTestSupport.h: the update mode, the tolerance and the files
// a mismatch leaves in the working directory).
namespace
{
using player_tests::PlayerProgramTest;
using player_tests::ProgramRun;
using player_tests::ReadWholeFile;
using player_tests::RunProgram;

// The player's default screen: 375 x 667 points at scale 2.
constexpr int kScreenWidth = 750;
constexpr int kScreenHeight = 1334;

struct Pixel
{
    int r, g, b, a;
};

Pixel PixelAt(const ios::FrameImage& image, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

struct Point
{
    float x, y, z;
};

// Where a world point lands on the screen (pixels, rows from the top), seen
// by the description's camera: at (0, 3, -9), turned 15 degrees down about x,
// 60 degrees of vertical field of view.
std::pair<int, int> ScreenPosition(Point world)
{
    const float pitch = 15.0f * 3.14159265f / 180.0f;
    const float dx = world.x;
    const float dy = world.y - 3.0f;
    const float dz = world.z + 9.0f;
    const float y = dy * std::cos(pitch) + dz * std::sin(pitch);
    const float z = -dy * std::sin(pitch) + dz * std::cos(pitch);
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    const float aspect = static_cast<float>(kScreenWidth) / kScreenHeight;
    const float ndcX = dx / (z * tanHalf * aspect);
    const float ndcY = y / (z * tanHalf);
    return {static_cast<int>(std::lround((ndcX + 1.0f) * 0.5f * kScreenWidth)),
            static_cast<int>(std::lround((1.0f - ndcY) * 0.5f * kScreenHeight))};
}

enum class Hue
{
    kRed,
    kGreen,
    kYellow,
};

bool HasHue(const Pixel& p, Hue hue)
{
    switch (hue)
    {
    case Hue::kRed:
        return p.r > p.g + 40 && p.r > p.b + 40;
    case Hue::kGreen:
        return p.g > p.r + 40 && p.g > p.b + 40;
    case Hue::kYellow:
        return p.r > p.b + 40 && p.g > p.b + 40 && std::abs(p.r - p.g) < 60;
    }
    return false;
}

// The summed channels of the 5 x 5 pixels about a point.
int Brightness(const ios::FrameImage& image, std::pair<int, int> at)
{
    int sum = 0;
    for (int y = at.second - 2; y <= at.second + 2; ++y)
        for (int x = at.first - 2; x <= at.first + 2; ++x)
        {
            const Pixel p = PixelAt(image, x, y);
            sum += p.r + p.g + p.b;
        }
    return sum / 25;
}

class LitScenePlayerProgramTest : public PlayerProgramTest
{
};

TEST_F(LitScenePlayerProgramTest, TheLitSceneOnScreenMatchesItsReference)
{
    const std::string data = MadeDescription(VELTO_LIT_SCENE_DESCRIPTION);
    ASSERT_FALSE(data.empty());
    const std::string shots = m_Root + "/shots";
    const ProgramRun run = RunPlayer("--data '" + data + "' --headless --api gles3 --frames 3 --screenshot-every 1 --out '" + shots + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Three frames of one picture.
    const char* const names[] = {"frame_000001.png", "frame_000002.png", "frame_000003.png"};
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(shots))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files, std::vector<std::string>(std::begin(names), std::end(names))) << run.err;
    const std::string first = ReadWholeFile(shots + "/" + names[0]);
    for (const char* name : names)
        EXPECT_TRUE(ReadWholeFile(shots + "/" + name) == first) << name << " differs from " << names[0];
    ios::FrameImage frame;
    ASSERT_TRUE(ios::ReadPng(shots + "/" + names[0], &frame));
    ASSERT_EQ(frame.width, kScreenWidth);
    ASSERT_EQ(frame.height, kScreenHeight);

    // The camera's own background colour, (0.192, 0.302, 0.475, 0), where no
    // mesh is, opaque as the screen shows it; no pixel of the frame is
    // transparent.
    const Pixel corner = PixelAt(frame, 0, 0);
    EXPECT_EQ(corner.r, 49);
    EXPECT_EQ(corner.g, 77);
    EXPECT_EQ(corner.b, 121);
    EXPECT_EQ(corner.a, 255);
    size_t transparent = 0;
    for (size_t at = 3; at < frame.pixels.size(); at += 4)
        transparent += frame.pixels[at] != 255 ? 1 : 0;
    EXPECT_EQ(transparent, 0u);

    // Every mesh covers pixels of its hue about the middle of the side it
    // shows the camera.
    struct Covered
    {
        const char* mesh;
        Point surface;
        Hue hue;
    };
    const Covered covered[] = {
        {"Red Cube", {-2.0f, 0.5f, -0.5f}, Hue::kRed},
        {"Green Sphere", {0.0f, 0.75f, -0.75f}, Hue::kGreen},
        {"Yellow Capsule", {2.0f, 1.0f, -0.5f}, Hue::kYellow},
    };
    for (const Covered& entry : covered)
    {
        const auto [cx, cy] = ScreenPosition(entry.surface);
        int matching = 0;
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x)
                matching += HasHue(PixelAt(frame, x, y), entry.hue) ? 1 : 0;
        const Pixel middle = PixelAt(frame, cx, cy);
        EXPECT_EQ(matching, 49) << entry.mesh << " at (" << cx << ", " << cy << "): " << middle.r << " " << middle.g << " " << middle.b;
    }

    // The light comes from the left, above and in front: the left of each
    // round mesh faces it, the right faces away.
    struct Sides
    {
        const char* mesh;
        Point lit;
        Point away;
    };
    const Sides sides[] = {
        {"Green Sphere", {-0.45f, 0.75f, -0.6f}, {0.45f, 0.75f, -0.6f}},
        {"Yellow Capsule", {1.7f, 1.0f, -0.4f}, {2.3f, 1.0f, -0.4f}},
    };
    for (const Sides& entry : sides)
    {
        const int lit = Brightness(frame, ScreenPosition(entry.lit));
        const int away = Brightness(frame, ScreenPosition(entry.away));
        EXPECT_GT(lit, away + 30) << entry.mesh;
    }

    ReferenceImages::ExpectMatchesReference(frame.pixels, frame.width, frame.height, VELTO_LIT_SCENE_REFERENCE,
                                            "LitScenePlayerProgramTests");
    std::error_code error;
    EXPECT_LE(std::filesystem::file_size(VELTO_LIT_SCENE_REFERENCE, error), 64u * 1024u);
}
} // namespace
