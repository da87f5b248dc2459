/*
 * Puts a data asset into the bundle, launches the shell, reads the asset through its "res:" path
 * and checks that the path is no longer handled after shutdown.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include "Host/iOS/Bundle.h"
#include "Runtime/File/File.h"
#include "Runtime/File/FileSystem.h"
#include "Shell/Tests/ShellScenarioSupport.h"

namespace
{
using namespace shell_tests;

bool AssetCatalogScenarioReady()
{
    return GetShellState().appReady;
}

TEST_F(ShellScenarioTest, TheAssetCatalogIsMountedFromLaunchToQuit)
{
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            const std::string bundle = ParentOf(m_Data);
            // Written before the launch, since the catalog is mounted as the shell starts.
            std::filesystem::create_directories(bundle + "/DataAssets");
            std::ofstream(bundle + "/DataAssets/greeting", std::ios::binary) << "hello";
            ios::Bundle::SetMainPath(bundle);
            LaunchedShell shell;
            LaunchShell(shell, m_Data, Home(), {});
            ASSERT_TRUE(RunPassesUntil(&AssetCatalogScenarioReady));
            {
                // The inner block destroys the file before VeltoShutdown takes the mount away. The
                // buffer has six zeroed bytes for five read, so the text stays terminated.
                File file;
                ASSERT_TRUE(file.Open("res:greeting"));
                char text[6] = {};
                EXPECT_EQ(file.Read(0, text, 5), 5u);
                EXPECT_STREQ(text, "hello");
            }
            VeltoShutdown();
            EXPECT_FALSE(GetFileSystem().IsHandledByMountedHandler("res:greeting"));
        });
}
}
