#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <span>
#include <sstream>
#include <string>

#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Shell/Tests/PlayerProgramSupport.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"
#include "Tools/BundleMaker/Tests/Player/PlayerProbes.h"

// The lit scene of LitScene.json with a GUI layer on its camera and a GUI
// texture (the badge: centred at a quarter of the screen's width and three
// quarters of its height, a fifth of the 320 x 240 screen wide and high, so
// pixels x 48 to 111 and y 156 to 203 from the lower left), run by the test
// build of the player; the GUI layer probe on the camera asks the scripted
// GUILayer.HitTest at pixels inside, on the edges of and outside the badge.
namespace gui_layer_hit_player
{
class GUILayerHitPlayerTest : public BundleMakerTest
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

    static DataFolderDescription DescribeBadgeScene()
    {
        std::string text = player_tests::ReadWholeFile(VELTO_LIT_SCENE_DESCRIPTION);
        const std::string camera = R"("m_BackGroundColor": {"r": 0.19215687, "g": 0.3019608, "b": 0.4745098, "a": 0}}})";
        const std::string interface = R"({"name": "Interface", "layer": "UI"},)";
        const std::string assets = R"("assets": [)";
        for (const std::string& part : {camera, interface, assets})
            EXPECT_NE(text.find(part), std::string::npos) << part;
        text.replace(text.find(camera), camera.size(), camera + R"(, {"class": "GUILayer"}, {"script": "PlayerProbes.GUILayerProbe"})");
        text.replace(text.find(interface), interface.size(),
                     interface + R"({"name": "Badge", "position": [0.25, 0.75, 0], "scale": [0.2, 0.2, 1], "components": [
                       {"class": "GUITexture", "fields": {"m_Texture": {"asset": "Badge Texture"},
                        "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}}}]},)");
        text.replace(text.find(assets), assets.size(),
                     assets + R"({"kind": "Shader", "name": "Hidden/Internal-GUITexture"},
                       {"kind": "Texture2D", "name": "Badge Texture", "generator": "solid", "width": 8, "height": 8, "color": [1, 0, 1, 1]},)");
        DataFolderDescription description;
        std::string error;
        EXPECT_TRUE(ParseDataFolderDescriptionJson(text, "badge.json", description, error)) << error;
        return description;
    }
};

// The answers logged after `prefix`, by pixel ("x y").
std::map<std::string, std::string> Answers(const std::string& log, const std::string& prefix)
{
    std::map<std::string, std::string> answers;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t at = line.find(prefix);
        if (at == std::string::npos)
            continue;
        std::istringstream fields(line.substr(at + prefix.size()));
        std::string x, y, name;
        if (fields >> x >> y >> name)
            answers[x + " " + y] = name;
    }
    return answers;
}

// Inside the badge's pixels (its corners included) the scripted hit test
// answers the badge, one pixel beyond any edge nothing. Switching the layer
// off stops its drawing, not its answers; once the element itself is off
// and the layer has drawn a frame (which applies the removal) nothing is
// hit.
TEST_F(GUILayerHitPlayerTest, TheScriptedHitTestAnswersTheBadgeAtItsPixelsAndNothingBesideThem)
{
    std::string error;
    ASSERT_EQ(MakeDataFolder(DescribeBadgeScene(), "test", DataFolder(), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
    const player_tests::ProgramRun run = player_tests::RunProgram(
        VELTO_PLAYER_PROGRAM, "--home '" + Path("home") + "' --data '" + DataFolder() + "' --headless --api gles3 --frames 10 --screen 320x240@1",
        Path("."));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string log = run.err + run.out;
    EXPECT_EQ(log.find("no GUI layer"), std::string::npos) << log;
    EXPECT_EQ(log.find("no element"), std::string::npos) << log;

    const std::map<std::string, std::string> expected = {{"80 180", "Badge"}, {"48 156", "Badge"}, {"111 203", "Badge"},
                                                         {"47 180", "none"},  {"112 180", "none"}, {"80 155", "none"},
                                                         {"80 204", "none"},  {"200 60", "none"}};
    EXPECT_EQ(Answers(log, PlayerProbes::kHitTestLine), expected) << log;
    EXPECT_EQ(Answers(log, PlayerProbes::kHitTestLayerOffLine), expected) << log;
    std::map<std::string, std::string> none = expected;
    for (auto& [pixel, answer] : none)
        answer = "none";
    EXPECT_EQ(Answers(log, PlayerProbes::kHitTestElementOffLine), none) << log;
}
} // namespace gui_layer_hit_player
