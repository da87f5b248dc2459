#include <gtest/gtest.h>

#include <span>
#include <string>

#include "App/Assemblies/AppAssemblies.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Kinds/GUISkinKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

// The built-in GUI skin as the player finds it: a Data folder made here with
// the app's assemblies (so with the GUI module's) holds the skin in its
// built-in resources, and a scene whose behaviour draws a skin-styled button
// in OnGUI runs in the built player without an error.
namespace
{
class GUISkinPlayerTest : public BundleMakerTest
{
protected:
    void SetUp() override
    {
        const std::span<const managed::AssemblyRegistration> assemblies = VeltoApp::GetPlayerAssemblies();
        SetScriptingAssemblyRegistrationList(assemblies.data(), assemblies.size());
        BundleMakerTest::SetUp();
    }
    void TearDown() override
    {
        BundleMakerTest::TearDown();
        SetScriptingAssemblyRegistrationList(nullptr, 0);
    }
};

TEST_F(GUISkinPlayerTest, TheDefaultDescriptionHoldsTheBuiltinSkin)
{
    const DataFolderDescription description = MakeDefaultDataFolderDescription();
    int skins = 0;
    for (const AssetDescription& asset : description.assets)
        if (asset.kind == kBuiltinGUISkinAssetKind)
        {
            ++skins;
            EXPECT_EQ(asset.name, kBuiltinGUISkinName);
        }
    EXPECT_EQ(skins, 1);
}

TEST_F(GUISkinPlayerTest, AnOnGUIButtonWithTheDefaultSkinRunsInThePlayerWithoutAnError)
{
    DataFolderDescription description = MakeDefaultDataFolderDescription();
    GameObjectDescription link;
    link.name = "Link";
    ComponentDescription button;
    button.script = "Frames.WebLinkButton";
    link.components.push_back(button);
    description.scenes[0].roots.push_back(link);
    std::string error;
    ASSERT_EQ(MakeDataFolder(description, "test", DataFolder(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;

    const player_tests::ProgramRun run = player_tests::RunProgram(
        VELTO_PLAYER_PROGRAM, "--home '" + Path("home") + "' --data '" + DataFolder() + "' --headless --api none --frames 20", Path("."));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const char* text : {"default skin", "could not be loaded", "Unable to find style", "GUISkin is NULL", "customStyles is null", "Exception: ", "LeakSanitizer"})
        EXPECT_EQ(run.err.find(text), std::string::npos) << text << "\n" << run.err;
}
} // namespace
