#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "App/Media/Sharing/SharingNames.h"
#include "App/Shared/ContentNames.h"
#include "Runtime/Mono/MonoManager.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

// The sharing and recording roads through the test build of the player, on
// Data folders whose scenes carry the probe scripts.
namespace probeplayer
{
size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProbePlayerTest : public BundleMakerTest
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
        unsetenv("VELTO_PICKER_ANSWERS");
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }

    // The default scene with one more root object carrying `script`.
    static DataFolderDescription DescribeWith(const char* script)
    {
        DataFolderDescription description = MakeDefaultDataFolderDescription();
        GameObjectDescription probe;
        probe.name = "Probe";
        ComponentDescription component;
        component.script = script;
        probe.components.push_back(component);
        description.scenes[0].roots.push_back(probe);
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

// The stand-in's programmed answer comes back through the engine's message
// queue to the picker's helper object: the handler runs once, on the main
// thread, and the file lies in the outbox's export folder.
TEST_F(ProbePlayerTest, AnExportedFileComesBackThroughTheQueueOnceOnTheMainThread)
{
    setenv("VELTO_PICKER_ANSWERS", "OnFilesExported=1", 1);
    const player_tests::ProgramRun run = RunPlayer(DescribeWith("PlayerProbes.ExportProbe"), "--seconds 1.5");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string answered = std::string(PlayerProbes::kExportedLine) + "true on the main thread";
    EXPECT_EQ(Count(run.err + run.out, answered), 1u) << run.err;
    EXPECT_EQ(Count(run.err + run.out, PlayerProbes::kExportedLine), 1u) << "the handler runs once";
    EXPECT_EQ(run.err.find("SendMessage: object"), std::string::npos) << run.err;
    const std::string exported = Path("home") + "/Outbox/export/" + PlayerProbes::kExportFileName;
    ASSERT_TRUE(std::filesystem::exists(exported)) << run.err;
    EXPECT_EQ(ReadWhole(exported), PlayerProbes::kExportText);
}
} // namespace probeplayer
