/*
 * Runs the built player as a separate program on a data folder made just before, and judges it
 * only from outside: by its exit code, its error output and the text file of recorded calls. The
 * first test reads that file one call per line and picks calls out by their leading text, so the
 * wording of the recorded calls is part of what it fixes. The second test feeds the player
 * argument sets that it has to refuse, and needs no call file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/MannequinFrameSupport.h"

// The posed mannequin folder the Mesa frame test draws, run by the built
// player with --api metal: the memory-backed Metal device records and
// validates and draws no pixel, so the frame is checked as the last
// presented frame's recorded calls the player writes (--metal-calls).
namespace
{
class MannequinFramePlayerMetalTest : public BundleMakerTest
{
};

// Keeps the recorded order. Searching backwards from position 0 can match only at the start of a
// call, so a prefix that turns up later in a line does not count.
std::vector<std::string> CallsStartingWith(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& call : calls)
        if (call.rfind(prefix, 0) == 0)
            found.push_back(call);
    return found;
}

TEST_F(MannequinFramePlayerMetalTest, ThePlayerOnMetalPresentsThePosedMannequinInOnePassIntoTheBackBuffer)
{
    std::string error;
    ASSERT_EQ(MakeDataFolder(mannequin_frame::Describe(true, false), "test", Path("Data"), ArchiveMode::kNone, false, error),
              MakeFolderResult::kMade)
        << error;
    const std::string callsFile = Path("calls.txt");
    // The size works out to 320x240@1 from the same constants the viewport check uses, so the two
    // change together.
    const player_tests::ProgramRun run =
        player_tests::RunProgram(VELTO_PLAYER_PROGRAM,
                                 "--home '" + Path("home") + "' --data '" + Path("Data") + "' --headless --api metal --frames 3 --screen " +
                                     std::to_string(mannequin_frame::kFrameWidth) + "x" + std::to_string(mannequin_frame::kFrameHeight) +
                                     "@1 --metal-calls '" + callsFile + "'",
                                 Path("."));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Initializing Metal device caps"), std::string::npos) << run.err;
    // Checked apart from the exit code: a run that returns 0 but prints one of these still fails.
    for (const char* fault : {"Metal validation:", "Metal leak:", "could not", "is not copied"})
        EXPECT_EQ(run.err.find(fault), std::string::npos) << fault << " in " << run.err;

    std::vector<std::string> calls;
    std::ifstream in(callsFile);
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    // The whole recording in one string, so a failed check shows what the player did instead.
    std::string shown;
    for (const std::string& call : calls)
        shown += call + "\n";
    // The camera's one target, the back buffer: colour and depth cleared by
    // the pass's load actions (2).
    const std::vector<std::string> passes = CallsStartingWith(calls, "renderCommandEncoderWithDescriptor:");
    // Has to stop the test on failure, since passes[0] is read next.
    ASSERT_EQ(passes.size(), 1u) << shown;
    // The text around the number makes the match exact: "load=2" alone would also accept
    // "load=20".
    EXPECT_NE(passes[0].find(" load=2 store="), std::string::npos) << shown;
    EXPECT_NE(passes[0].find(" depth="), std::string::npos) << passes[0];
    // The figure, skinned on the CPU, drawn with the "Standard" pipeline from
    // its own index buffer, at the screen's size.
    EXPECT_EQ(CallsStartingWith(calls, "setRenderPipelineState: Standard").size(), 1u) << shown;
    const std::vector<std::string> draws = CallsStartingWith(calls, "drawIndexedPrimitives:");
    ASSERT_EQ(draws.size(), 1u) << shown;
    EXPECT_NE(draws[0].find(" Mannequin "), std::string::npos) << draws[0];
    // The blank after the height keeps 240 from matching 2400. One such call is enough; other
    // viewports may be set too.
    EXPECT_EQ(CallsStartingWith(calls, "setViewport: 0 0 " + std::to_string(mannequin_frame::kFrameWidth) + " " +
                                           std::to_string(mannequin_frame::kFrameHeight) + " ")
                  .empty(),
              false)
        << shown;
    // Calling back() on an empty vector is undefined, so this comes first.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().rfind("presentDrawable:", 0), 0u) << shown;
    // The run asks for three frames, yet one present is expected: the file holds a single frame,
    // and the present closes it.
    EXPECT_EQ(CallsStartingWith(calls, "presentDrawable:").size(), 1u) << shown;
}

TEST_F(MannequinFramePlayerMetalTest, MetalCallsNeedMetalAndMetalDrawsNoPicturesToWrite)
{
    std::string error;
    ASSERT_EQ(MakeDataFolder(mannequin_frame::Describe(true, false), "test", Path("Data"), ArchiveMode::kNone, false, error),
              MakeFolderResult::kMade)
        << error;
    // Ends in a blank so that each case's arguments can be appended directly.
    const std::string data = "--home '" + Path("home") + "' --data '" + Path("Data") + "' --headless --frames 1 ";
    const struct
    {
        std::string arguments;
        std::string reason;
    } cases[] = {
        {"--api gles3 --metal-calls '" + Path("calls.txt") + "'", "--metal-calls needs --api metal"},
        {"--metal-calls '" + Path("calls.txt") + "'", "--metal-calls needs --api metal"},
        {"--api metal --metal-calls '" + Path("none/calls.txt") + "'", "cannot write the Metal calls to"},
        {"--api metal --metal-calls '" + Path(".") + "'", "cannot write the Metal calls to"},
        {"--api metal --read-back '" + Path("frame.png") + "'", "--read-back needs a rendering API"},
        {"--api metal --dump-frames '" + Path("frames") + "'", "--screenshot-every and --dump-frames need a rendering API"},
    };
    for (const auto& c : cases)
    {
        const player_tests::ProgramRun run = player_tests::RunProgram(VELTO_PLAYER_PROGRAM, data + c.arguments, Path("."));
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.err;
        // All cases share exit code 2, so the message is what shows that the player refused for
        // the expected reason.
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.arguments << "\n" << run.err;
    }
}
} // namespace
