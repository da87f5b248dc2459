#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Shell/Tests/PlayerProgramSupport.h"

namespace
{
using player_tests::PlayerProgramTest;
using player_tests::ProgramRun;

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The lines of a run's output that name a missing class or method, a warning,
// an error or a leak (the memory manager's report of job memory older than
// its frames names no error); the device's extension list (the GL_ names) is
// no fault.
std::vector<std::string> FaultLines(const std::string& log)
{
    std::vector<std::string> faults;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.find(" GL_") != std::string::npos)
            continue;
        const std::string lowered = Lowered(line);
        if (line.find("Unable to find") != std::string::npos || lowered.find("warning") != std::string::npos ||
            lowered.find("error") != std::string::npos || lowered.find("leak") != std::string::npos)
            faults.push_back(line);
    }
    return faults;
}

// Every folder the data maker makes: its built-in one and one per shipped
// description.
std::vector<std::string> MadeDescriptions()
{
    std::vector<std::string> descriptions{""};
    for (const auto& entry : std::filesystem::directory_iterator(VELTO_SCENE_DESCRIPTIONS_FOLDER))
        if (entry.path().extension() == ".json")
            descriptions.push_back(entry.path().string());
    std::sort(descriptions.begin() + 1, descriptions.end());
    return descriptions;
}

TEST(SceneLogFaultLinesTest, FindsMissingNamesWarningsErrorsAndLeaksButNotTheExtensionList)
{
    const std::string log = "Renderer: llvmpipe\n"
                            "  GL_EXT_debug_label GL_KHR_no_error\n"
                            "Unable to find type [VeltoEngine.CoreModule.dll]VeltoEngine.Missing\n"
                            "RenderTexture warning: Destroying active render texture.\n"
                            "Shader error in 'Hidden/Broken'\n"
                            "Error: no device\n"
                            "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not allowed and likely a leak\n"
                            "Loaded level0\n";
    EXPECT_EQ(FaultLines(log), (std::vector<std::string>{"Unable to find type [VeltoEngine.CoreModule.dll]VeltoEngine.Missing",
                                                         "RenderTexture warning: Destroying active render texture.",
                                                         "Shader error in 'Hidden/Broken'", "Error: no device",
                                                         "Internal: JobTempAlloc has allocations that are more than 4 frames old - this is not "
                                                         "allowed and likely a leak"}));
}

// The start of every made scene, on the renderer a user's start takes, logs
// no missing class or method, no warning and no error. (The null renderer is
// no such start: a scene with real-time GI says as an error that it has no
// device to render the albedo with.) Only the log is read, so the runs take a
// small screen of the default's shape.
TEST_F(PlayerProgramTest, EveryMadeSceneStartsWithoutAMissingNameAWarningOrAnError)
{
    const std::vector<std::string> descriptions = MadeDescriptions();
    ASSERT_GT(descriptions.size(), 10u);
    for (const std::string& description : descriptions)
    {
        const std::string name = description.empty() ? "the built-in folder" : std::filesystem::path(description).filename().string();
        // The folders the other tests read, made once for the run: the data
        // maker's output is its run's, whichever test made it.
        std::string data;
        std::string error;
        ProgramRun made;
        ASSERT_TRUE(player_tests::SharedMadeData(description.empty() ? "" : "--description '" + description + "'", data, error, &made))
            << name << ": " << error;
        EXPECT_EQ(FaultLines(made.out + made.err), std::vector<std::string>{}) << name << " (BundleMaker)";
        const ProgramRun run = RunPlayer("--data '" + data + "' --headless --api gles3 --frames 30 --screen 90x160@1");
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
        EXPECT_EQ(FaultLines(run.out + run.err), std::vector<std::string>{}) << name;
    }
}
} // namespace
