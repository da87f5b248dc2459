#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"

// The animated figure BundleMaker makes from its description: the mannequin
// with a generic avatar and a controller whose default state raises the left
// forearm over a second and then, by exit time, turns the head. The player
// runs it headless; on Mesa the frame after 60 frames of the virtual clock is
// the frame of the same figure posed in a second description with the clips'
// values at that time.
namespace
{
using player_tests::PlayerProgramTest;
using player_tests::ProgramRun;
using player_tests::RunProgram;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class AnimatedFigurePlayerProgramTest : public PlayerProgramTest
{
protected:
    std::string Make(const char* description) { return MadeDescription(description); }
    // The last frame of a run on Mesa, RGBA rows from the top (empty on a
    // failure).
    std::vector<uint8_t> Frame(const std::string& data, int frames, const std::string& name)
    {
        const std::string readBack = m_Root + "/" + name + ".png";
        const ProgramRun run = RunPlayer("--data '" + data + "' --headless --api gles3 --frames " + std::to_string(frames) + " --screen " +
                                         std::to_string(kWidth) + "x" + std::to_string(kHeight) + "@1 --read-back '" + readBack + "'");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        if (!ReferenceImages::ReadPng(readBack, pixels, width, height) || width != kWidth || height != kHeight)
            return {};
        return pixels;
    }
};

// Pixels whose worst colour channel differs by more than the tolerance.
int CountPixelsOffTolerance(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int different = 0;
    for (size_t at = 0; at + 4 <= a.size() && at + 4 <= b.size(); at += 4)
    {
        int worst = 0;
        for (int channel = 0; channel < 3; ++channel)
            worst = std::max(worst, std::abs(int(a[at + channel]) - int(b[at + channel])));
        different += worst > ReferenceImages::kChannelTolerance;
    }
    return different;
}

TEST_F(AnimatedFigurePlayerProgramTest, TheAnimatedFigureRunsHeadlessWithoutErrors)
{
    const std::string data = Make(VELTO_ANIMATED_FIGURE_DESCRIPTION);
    const ProgramRun run = RunPlayer("--data '" + data + "' --frames 120 --headless --api none");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* fault : {"rror", "could not", "not valid", "Could not resolve"})
        EXPECT_EQ(run.err.find(fault), std::string::npos) << fault << " in:\n" << run.err;
}

TEST_F(AnimatedFigurePlayerProgramTest, AfterSixtyFramesTheFigureIsPosedAsTheClipsSayAndNotAtRest)
{
    const std::string animated = Make(VELTO_ANIMATED_FIGURE_DESCRIPTION);
    const std::string posed = Make(VELTO_ANIMATED_FIGURE_POSED_DESCRIPTION);
    const std::vector<uint8_t> played = Frame(animated, 60, "played");
    const std::vector<uint8_t> still = Frame(posed, 60, "still");
    const std::vector<uint8_t> first = Frame(animated, 1, "first");
    if (played.empty() && still.empty())
        GTEST_SKIP() << "no frame was drawn (no EGL display)";
    ASSERT_FALSE(played.empty());
    ASSERT_FALSE(still.empty());
    ASSERT_FALSE(first.empty());
    ReferenceImages::ExpectMatchesImage(played, still, kWidth, kHeight, "AnimatedFigure");
    // The first frame shows the rest pose: the turned forearm and head move
    // more pixels than the tolerance lets go.
    const int allowed = kWidth * kHeight - int(std::ceil(kWidth * kHeight * ReferenceImages::kMatchingShare));
    EXPECT_GT(CountPixelsOffTolerance(played, first), allowed);
}
} // namespace
