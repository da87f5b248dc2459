#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Shell/Tests/PlayerProgramSupport.h"

// The player's debug report of the seams still at their null defaults
// (VELTO_SEAM_REPORT=1): off by default; on the default Data folder and on
// each made scene no seam that the seam check holds filled is left at its
// default by start-up and the first scene.
namespace seam_report_player_tests
{
using player_tests::PlayerProgramTest;
using player_tests::ProgramRun;
using player_tests::RunProgram;

const char kReportLine[] = "velto-player: debug: seam ";

// The seams of the back end a run did not choose: each device's module fills
// them when its device is made (the Metal device's platform provider and
// program services, the OpenGL ES device's compute buffer registry).
bool OfTheOtherBackEnd(const std::string& line, const std::string& api)
{
    const char* metal[] = {"IPlatformMetalDevice ", "MetalGpuProgramServices "};
    const char* gles[] = {"GLComputeBufferRegistry "};
    const std::string name = line.substr(sizeof(kReportLine) - 1);
    for (const char* seam : api == "metal" ? std::vector<const char*>(std::begin(gles), std::end(gles))
                                           : std::vector<const char*>(std::begin(metal), std::end(metal)))
        if (name.rfind(seam, 0) == 0)
            return true;
    return false;
}

std::vector<std::string> ReportLines(const std::string& err, bool unexpectedOnly, const std::string& api = "gles3")
{
    std::vector<std::string> lines;
    std::istringstream stream(err);
    std::string line;
    while (std::getline(stream, line))
        if (line.rfind(kReportLine, 0) == 0 &&
            (!unexpectedOnly || (line.find(" unexpected") != std::string::npos && !OfTheOtherBackEnd(line, api))))
            lines.push_back(line);
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class SeamReportPlayerProgramTest : public PlayerProgramTest
{
protected:
    ProgramRun RunReported(const std::string& data, const std::string& api = "gles3")
    {
        setenv("VELTO_SEAM_REPORT", "1", 1);
        const ProgramRun run = RunPlayer("--data '" + data + "' --headless --api " + api + " --frames 3");
        unsetenv("VELTO_SEAM_REPORT");
        return run;
    }
};

TEST_F(SeamReportPlayerProgramTest, OffByDefaultTheRunWritesNoReport)
{
    const ProgramRun run = RunPlayer(DataArgument() + " --headless --api gles3 --frames 3");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("velto-player: debug:"), std::string::npos) << run.err;
}

TEST_F(SeamReportPlayerProgramTest, OnTheDefaultDataFolderNoSeamTheCheckHoldsFilledIsAtItsDefault)
{
    const ProgramRun run = RunReported(m_Data);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Seams of unbuilt modules stay at their defaults: the report lists them.
    const std::vector<std::string> all = ReportLines(run.err, false);
    EXPECT_NE(run.err.find(std::string(kReportLine) + "IVRDevice at its default (waits: VeltoVRDevice)\n"), std::string::npos) << run.err;
    const std::vector<std::string> unexpected = ReportLines(run.err, true);
    EXPECT_TRUE(unexpected.empty()) << Joined(unexpected);
    EXPECT_EQ(run.err.find("IDirectorAudioClock at its default"), std::string::npos) << "the audio module installs it";
    EXPECT_EQ(run.err.find("PendingAsyncUploadServices at its default"), std::string::npos) << "the texture module installs it";
}

TEST_F(SeamReportPlayerProgramTest, OnEachMadeSceneNoSeamTheCheckHoldsFilledIsAtItsDefault)
{
    const char* descriptions[] = {VELTO_LIT_SCENE_DESCRIPTION, VELTO_SPRITE_LINE_SCENE_DESCRIPTION, VELTO_PARTICLE_SCENE_DESCRIPTION,
                                  VELTO_MESH_PARTICLE_SCENE_DESCRIPTION, VELTO_ANIMATED_FIGURE_DESCRIPTION};
    for (const char* description : descriptions)
    {
        // The same folders as the scenes' own tests read, made once.
        const std::string data = MadeDescription(description);
        ASSERT_FALSE(data.empty());
        const ProgramRun run = RunReported(data);
        ASSERT_EQ(run.exitCode, 0) << description << "\n" << run.err;
        EXPECT_FALSE(ReportLines(run.err, false).empty()) << description;
        const std::vector<std::string> unexpected = ReportLines(run.err, true);
        EXPECT_TRUE(unexpected.empty()) << description << "\n" << Joined(unexpected);
    }
}
} // namespace seam_report_player_tests
