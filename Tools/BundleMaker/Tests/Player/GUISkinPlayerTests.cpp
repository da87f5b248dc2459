#include <gtest/gtest.h>

#include <span>
#include <string>

#include "App/Assemblies/AppAssemblies.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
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

// The skin's textures sit at their table ids under their table names (the
// player run below draws the button's).
TEST_F(GUISkinPlayerTest, TheSkinsTexturesSitAtTheirTableIDs)
{
    Make(MakeDefaultDataFolderDescription());
    for (int64_t id = 11001; id <= 11026; ++id)
    {
        Texture2D* texture = LoadAt<Texture2D>("velto default resources", id);
        ASSERT_NE(texture, nullptr) << id;
        EXPECT_EQ(FindBuiltinResourceLocalID(texture->GetName(), "Texture2D"), id) << texture->GetName();
        EXPECT_GE(texture->GetDataWidth(), 8);
    }
    EXPECT_STREQ(LoadAt<Texture2D>("velto default resources", 11006)->GetName(), "GameSkin/button.png");
    EXPECT_NE(LoadAt<MonoBehaviour>("velto default resources", 11000), nullptr);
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
