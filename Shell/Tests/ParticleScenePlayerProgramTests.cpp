#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Host/iOS/FrameSink.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"

// The particle scene made by BundleMaker from its description: a looping,
// fixed-seed particle system emitting upwards from below the view's centre,
// drawn by the player on Mesa. Its frames 30, 60 and 90 show particles above
// the emitter and nothing below it; two runs give the same frames; frame 90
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

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ParticleScenePlayerProgramTest : public PlayerProgramTest
{
};

TEST_F(ParticleScenePlayerProgramTest, TheParticlesRiseAboveTheEmitterInEveryFrameAndFrame90MatchesItsReference)
{
    const std::string data = m_Root + "/ParticleData";
    const ProgramRun made =
        RunProgram(VELTO_BUNDLE_MAKER_PROGRAM, "--out '" + data + "' --description '" VELTO_PARTICLE_SCENE_DESCRIPTION "'", m_Root);
    ASSERT_EQ(made.exitCode, 0) << made.err;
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
        EXPECT_EQ(ReadBytes(frames[0] + "/" + name), ReadBytes(frames[1] + "/" + name)) << name << ": the same in both runs";
        last = frame;
    }

    const ProgramRun headless = RunPlayer("--data '" + data + "' --headless --api none --frames 90");
    EXPECT_EQ(headless.exitCode, 0) << headless.err;

    ReferenceImages::ExpectMatchesReference(last.pixels, last.width, last.height, VELTO_PARTICLE_SCENE_REFERENCE,
                                            "ParticleScenePlayerProgramTests");
}
} // namespace particle_scene_player_tests
