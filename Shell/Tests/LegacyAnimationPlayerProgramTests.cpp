#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/Graphics/Mesh/Tests/GLESDevice/ReferenceImageTestSupport.h"
#include "Shell/Tests/PlayerProgramSupport.h"

// The mannequin with a legacy Animation component whose default clip turns
// its head (LegacyHeadTurn.json: "Head Turn", legacy, looping, an Euler curve
// on the head from 0 to 90 degrees about y over 4 seconds, played
// automatically), made by BundleMaker and run by the player on Mesa. The
// frame read back after 60 frames on the virtual clock is the frame of the
// same figure posed statically with the head at the clip's value for that
// time (LegacyHeadTurnPosed.json), and not the rest pose's; the folder runs
// headless without a rendering API for 120 frames (past the loop's end)
// without an error.
namespace legacy_animation_player_tests
{
using player_tests::PlayerProgramTest;
using player_tests::ProgramRun;
using player_tests::RunProgram;

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;

// Pixels whose worst colour channel differs by more than the reference
// tolerance.
int CountPixelsOffTolerance(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int different = 0;
    for (size_t at = 0; at + 4 <= a.size() && at + 4 <= b.size(); at += 4)
    {
        int worst = 0;
        for (int channel = 0; channel < 3; ++channel)
            worst = std::max(worst, std::abs(static_cast<int>(a[at + channel]) - static_cast<int>(b[at + channel])));
        different += worst > ReferenceImages::kChannelTolerance;
    }
    return different;
}

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class LegacyAnimationPlayerProgramTest : public PlayerProgramTest
{
protected:
    // The folder of the description (made once for the run's tests, read
    // only).
    std::string Make(const char* description) { return MadeDescription(description); }
    // The last of the frames read back, RGBA rows from the top (empty on a
    // failure).
    std::vector<uint8_t> ReadBack(const std::string& data, int frames)
    {
        // Beside the test's own files: the Data folder is shared.
        const std::string readBack =
            m_Root + "/" + std::filesystem::path(data).parent_path().filename().string() + "-" + std::to_string(frames) + ".png";
        const ProgramRun run = RunPlayer("--data '" + data + "' --headless --api gles3 --frames " + std::to_string(frames) + " --screen " +
                                         std::to_string(kFrameWidth) + "x" + std::to_string(kFrameHeight) + "@1 --read-back '" +
                                         readBack + "'");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<uint8_t> pixels;
        int width = 0, height = 0;
        EXPECT_TRUE(ReferenceImages::ReadPng(readBack, pixels, width, height)) << run.err;
        if (width != kFrameWidth || height != kFrameHeight)
            return {};
        return pixels;
    }
};

TEST_F(LegacyAnimationPlayerProgramTest, TheHeadTurnAfter60FramesIsTheStaticallyPosedFigureAtTheClipsValue)
{
    const std::string animated = Make(VELTO_LEGACY_HEAD_TURN_DESCRIPTION);
    const std::string posed = Make(VELTO_LEGACY_HEAD_TURN_POSED_DESCRIPTION);
    const std::vector<uint8_t> turning = ReadBack(animated, 60);
    // The clock steps 1/30 s a frame (the player's 30 frames a second) and
    // the scene starts playing its default clip on the second frame: the
    // 60th frame samples the clip at 58/30 s, 22.5 degrees a second, so
    // 43.5 degrees, the posed folder's head. A frame's step more (0.75
    // degrees) is already beyond the tolerance.
    const std::vector<uint8_t> still = ReadBack(posed, 60);
    ASSERT_FALSE(turning.empty());
    ASSERT_FALSE(still.empty());
    // The two heads' rotations are computed differently (the sampled Euler
    // angles against the described quaternion), so a few edge pixels may
    // flip: the share of matching pixels is the reference images' own.
    const int allowed =
        kFrameWidth * kFrameHeight - static_cast<int>(std::ceil(kFrameWidth * kFrameHeight * ReferenceImages::kMatchingShare));
    EXPECT_LE(CountPixelsOffTolerance(turning, still), allowed);

    // Earlier in the clip the head is elsewhere: the frames tell the times
    // apart.
    const std::vector<uint8_t> earlier = ReadBack(animated, 30);
    ASSERT_FALSE(earlier.empty());
    EXPECT_GT(CountPixelsOffTolerance(earlier, still), allowed);
}

TEST_F(LegacyAnimationPlayerProgramTest, TheHeadTurnRunsHeadlessWithoutARenderingAPIFor120FramesWithoutAnError)
{
    const std::string animated = Make(VELTO_LEGACY_HEAD_TURN_DESCRIPTION);
    const ProgramRun run = RunPlayer("--data '" + animated + "' --headless --api none --frames 120");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const std::string& output : {run.out, run.err})
    {
        EXPECT_EQ(Lowered(output).find("error"), std::string::npos) << output;
        for (const char* message : {"Default clip could not be found", "must be marked as Legacy", "could not be played", "Unknown wrapMode"})
            EXPECT_EQ(output.find(message), std::string::npos) << message;
    }
}
} // namespace legacy_animation_player_tests
