#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Host/iOS/FrameSink.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"

// The particle scenes made by BundleMaker from their descriptions: a looping,
// fixed-seed particle system emitting upwards from below the view's centre
// (as quads, and as mesh copies), drawn by the player on Mesa. Its frames
// 30, 60 and 90 show particles above the emitter and inside the cone's
// screen area, nothing below the emitter or outside that area; two runs give
// the same frames; frame 90
// is held against the reference picture beside this file
// (ReferenceImageTestSupport.h: the update mode, the tolerance and the files
// a mismatch leaves in the working directory).
namespace particle_scene_player_tests
{
using player_tests::PlayerProgramTest;
using player_tests::ProgramRun;
using player_tests::RunProgram;

constexpr int kScreenWidth = 750;
constexpr int kScreenHeight = 1334;

// The camera's clear colour (0.05, 0.06, 0.1).
bool IsBackground(const ios::FrameImage& image, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * image.width + x) * 4;
    return std::abs(image.pixels[at] - 13) <= 2 && std::abs(image.pixels[at + 1] - 15) <= 2 && std::abs(image.pixels[at + 2] - 26) <= 2;
}

// The emitter at (0, -1.5, 0) seen from the camera at (0, 1, -8) with 60
// degrees of vertical field of view: its row on the screen.
int EmitterRow()
{
    const float ndcY = -2.5f / (8.0f * std::tan(30.0f * 3.14159265f / 180.0f));
    return static_cast<int>(std::lround((1.0f - ndcY) * 0.5f * kScreenHeight));
}

// Per screen row, how far from the centre column a particle of the cone
// can reach: the emitter's cone (radius 1 at its base, 25 degrees of spread,
// straight up from (0, -1.5, 0)) holds every particle at height h within
// 1 + h tan 25 of its axis in x and in z; each particle reaches 0.75 further
// (a quad's half diagonal, a cube's corner). Seen from the camera at
// (0, 1, -8), the columns of each height and depth are taken together; -1
// marks a row no particle reaches.
std::vector<float> ConeHalfWidths()
{
    const float focal = 0.5f * kScreenHeight / std::tan(30.0f * 3.14159265f / 180.0f);
    const float spread = std::tan(25.0f * 3.14159265f / 180.0f);
    const float reach = 0.75f;
    std::vector<float> halfWidths(kScreenHeight, -1.0f);
    for (float h = 0.0f; h <= 40.0f; h += 0.02f)
    {
        const float extent = 1.0f + h * spread;
        for (int k = 0; k <= 20; ++k)
        {
            const float depth = 8.0f + extent * (static_cast<float>(k) / 10.0f - 1.0f);
            if (depth <= reach + 0.3f)
                continue;
            const float row = 0.5f * kScreenHeight - focal * (h - 2.5f) / depth;
            const float rows = focal * reach / depth;
            const float halfWidth = focal * (extent + reach) / depth;
            const int first = std::max(0, static_cast<int>(std::floor(row - rows)));
            const int last = std::min(kScreenHeight - 1, static_cast<int>(std::ceil(row + rows)));
            for (int y = first; y <= last; ++y)
                halfWidths[static_cast<size_t>(y)] = std::max(halfWidths[static_cast<size_t>(y)], halfWidth);
        }
    }
    return halfWidths;
}

// Whether pixel (x, y) lies inside the cone's screen area, with a margin of
// a few pixels for the sampling and the texture filter.
bool InsideCone(const std::vector<float>& halfWidths, int x, int y)
{
    const float halfWidth = halfWidths[static_cast<size_t>(y)];
    return halfWidth >= 0.0f && std::abs(static_cast<float>(x) + 0.5f - 0.5f * kScreenWidth) <= halfWidth + 4.0f;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ParticleScenePlayerProgramTest : public PlayerProgramTest
{
protected:
    // Makes the description's folder, runs it twice on Mesa and once without
    // graphics, and holds frame 90 against the reference.
    void ExpectParticlesAboveTheEmitter(const char* description, const char* reference, const char* referenceName);
};

void ParticleScenePlayerProgramTest::ExpectParticlesAboveTheEmitter(const char* description, const char* reference, const char* referenceName)
{
    const std::string data = MadeDescription(description);
    ASSERT_FALSE(data.empty());
    std::string frames[2];
    for (int runIndex = 0; runIndex < 2; ++runIndex)
    {
        const std::string out = m_Root + "/frames" + std::to_string(runIndex);
        const ProgramRun run =
            RunPlayer("--data '" + data + "' --headless --api gles3 --frames 90 --screenshot-every 30 --out '" + out + "'");
        ASSERT_EQ(run.exitCode, 0) << run.err;
        frames[runIndex] = out;
    }

    const int below = EmitterRow() + 160;
    const std::vector<float> cone = ConeHalfWidths();
    ios::FrameImage last;
    for (const char* name : {"frame_000030.png", "frame_000060.png", "frame_000090.png"})
    {
        ios::FrameImage frame;
        ASSERT_TRUE(ios::ReadPng(frames[0] + "/" + name, &frame)) << name;
        ASSERT_EQ(frame.width, kScreenWidth);
        ASSERT_EQ(frame.height, kScreenHeight);
        int drawn = 0;
        for (int y = 0; y < EmitterRow(); y += 4)
            for (int x = 0; x < kScreenWidth; x += 4)
                drawn += IsBackground(frame, x, y) ? 0 : 1;
        EXPECT_GT(drawn, 100) << name << ": particles above the emitter";
        int stray = 0;
        for (int y = below; y < kScreenHeight; y += 2)
            for (int x = 0; x < kScreenWidth; x += 2)
                stray += IsBackground(frame, x, y) ? 0 : 1;
        EXPECT_EQ(stray, 0) << name << ": nothing below the emitter";
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < kScreenHeight; y += 2)
            for (int x = 0; x < kScreenWidth; x += 2)
                if (!IsBackground(frame, x, y))
                    ++(InsideCone(cone, x, y) ? inside : outside);
        EXPECT_GT(inside, 100) << name << ": particles inside the cone's screen area";
        EXPECT_EQ(outside, 0) << name << ": nothing outside it";
        EXPECT_EQ(ReadBytes(frames[0] + "/" + name), ReadBytes(frames[1] + "/" + name)) << name << ": the same in both runs";
        last = frame;
    }

    const ProgramRun headless = RunPlayer("--data '" + data + "' --headless --api none --frames 90");
    EXPECT_EQ(headless.exitCode, 0) << headless.err;

    ReferenceImages::ExpectMatchesReference(last.pixels, last.width, last.height, reference, referenceName);
}

TEST_F(ParticleScenePlayerProgramTest, TheParticlesRiseAboveTheEmitterInEveryFrameAndFrame90MatchesItsReference)
{
    ExpectParticlesAboveTheEmitter(VELTO_PARTICLE_SCENE_DESCRIPTION, VELTO_PARTICLE_SCENE_REFERENCE, "ParticleScenePlayerProgramTests");
}

// The same fountain in mesh mode: every particle a copy of a small cube,
// written by the geometry job's mesh writers and drawn from the batch's
// shared buffers.
TEST_F(ParticleScenePlayerProgramTest, MeshParticlesRiseAboveTheEmitterInEveryFrameAndFrame90MatchesItsReference)
{
    ExpectParticlesAboveTheEmitter(VELTO_MESH_PARTICLE_SCENE_DESCRIPTION, VELTO_MESH_PARTICLE_SCENE_REFERENCE,
                                   "MeshParticleScenePlayerProgramTests");
}
} // namespace particle_scene_player_tests
