#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

// The interaction demos' scenes (made from their description files) run by
// the test build of the player for 120 frames, the interaction probe on the
// figure logging the right hand's and the touched object's positions after
// each frame's solve.
namespace interaction_demo_player
{
struct ProbeFrame
{
    int frame = 0;
    float hand[3] = {};
    float object[3] = {};

    float Distance() const
    {
        const float dx = hand[0] - object[0], dy = hand[1] - object[1], dz = hand[2] - object[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

// Every probe line of the log, in order.
std::vector<ProbeFrame> ProbeFrames(const std::string& log)
{
    std::vector<ProbeFrame> frames;
    std::istringstream lines(log);
    std::string line;
    const std::string prefix = PlayerProbes::kInteractionLine;
    while (std::getline(lines, line))
    {
        const size_t at = line.find(prefix);
        if (at == std::string::npos)
            continue;
        ProbeFrame f;
        if (std::sscanf(line.c_str() + at + prefix.size(), "%d hand %f %f %f object %f %f %f", &f.frame, &f.hand[0], &f.hand[1], &f.hand[2],
                        &f.object[0], &f.object[1], &f.object[2]) == 7)
            frames.push_back(f);
    }
    return frames;
}

class InteractionDemoPlayerTest : public BundleMakerTest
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
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }

    // The scene of the description file with the probe on the root object
    // named `figure`, watching the object named `object`.
    static DataFolderDescription DescribeWithProbe(const char* file, const char* figure, const char* object = PlayerProbes::kInteractionObjectName)
    {
        DataFolderDescription description;
        std::string error;
        EXPECT_TRUE(ParseDataFolderDescriptionJson(player_tests::ReadWholeFile(file), file, description, error)) << error;
        for (GameObjectDescription& root : description.scenes.at(0).roots)
            if (root.name == figure)
            {
                ComponentDescription probe;
                probe.script = "PlayerProbes.InteractionProbe";
                probe.fields = std::string(R"({"objectName": ")") + object + R"("})";
                root.components.push_back(probe);
            }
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

// The touch demo's probe casts from the right shoulder toward the object and
// finds the wall: the object is put on the wall's face and the right hand,
// a third of a metre from it at the start, reaches it and stays there while
// its interaction is paused on the touch. (Both demos' runs read only the
// probe's lines: a small screen of the default's shape.)
TEST_F(InteractionDemoPlayerTest, TheTouchDemosRightHandReachesTheObjectItPutOnTheWall)
{
    const player_tests::ProgramRun run = RunPlayer(DescribeWithProbe(VELTO_INTERACTION_TOUCH_SCENE_DESCRIPTION, "Mannequin"), "--frames 120 --screen 90x160@1");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    EXPECT_EQ(log.find(PlayerProbes::kInteractionLine + std::string("missing")), std::string::npos) << log;
    const std::vector<ProbeFrame> frames = ProbeFrames(log);
    ASSERT_GE(frames.size(), 100u) << log;
    EXPECT_GT(frames.front().Distance(), 0.2f) << "the hand starts away from the object";
    // The wall's face toward the figure is at x = 0.55.
    const ProbeFrame& last = frames.back();
    EXPECT_NEAR(last.object[0], 0.55f, 0.01f) << "the object rests on the wall";
    EXPECT_LT(last.Distance(), 0.03f) << "frame " << last.frame << ": the hand is on the object";
    int reachedAt = -1;
    for (const ProbeFrame& f : frames)
        if (reachedAt < 0 && f.Distance() < 0.03f)
            reachedAt = f.frame;
    EXPECT_GT(reachedAt, frames.front().frame) << "the hand reaches the object during the run";
}

// The user control's scene: the character stands in the button's trigger
// range facing it, so the control offers the trigger; E held for a fifth of
// a second from 0.5 s triggers the right hand's press, whose hand reaches
// the button and, once the interaction ends, lets it go again.
TEST_F(InteractionDemoPlayerTest, TheUserControlsKeyTriggersTheButtonsPressAndTheRightHandReachesTheButton)
{
    const std::string feed = Path("feed.txt");
    std::ofstream(feed) << "0.500 key e\n0.700 keyup e\n";
    const player_tests::ProgramRun run =
        RunPlayer(DescribeWithProbe(VELTO_INTERACTION_USER_CONTROL_SCENE_DESCRIPTION, "Mannequin", "Button"), "--frames 120 --screen 90x160@1 --events '" + feed + "'");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(log.find("Exception"), std::string::npos) << log;
    const std::vector<ProbeFrame> frames = ProbeFrames(log);
    ASSERT_GE(frames.size(), 100u) << log;
    // At 30 frames a second the key goes down in frame 16.
    int reachedAt = -1;
    for (const ProbeFrame& f : frames)
    {
        if (f.frame <= 15)
        {
            EXPECT_GT(f.Distance(), 0.5f) << "frame " << f.frame << ": the hand waits for the key";
        }
        if (reachedAt < 0 && f.Distance() < 0.03f)
            reachedAt = f.frame;
    }
    EXPECT_GT(reachedAt, 15) << "the hand reaches the button after the key";
    EXPECT_GT(frames.back().Distance(), 0.5f) << "the press is over and the hand back where the figure holds it";
}
} // namespace interaction_demo_player
