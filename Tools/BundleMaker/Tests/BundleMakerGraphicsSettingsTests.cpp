/*
 * Checks how graphics and quality settings travel from a description into the made
 * globalgamemanagers file and back into the loaded managers. Some tests start from the default
 * description, others from JSON text or from the lit scene's file, and they differ in what they
 * expect of values left out. After Make, each test loads the manager by its id, which is its slot
 * plus one, and reads it through its getters. Tiers are named from 1 in the JSON but indexed from
 * 0 in the code, so "m_TierSettings_Tier2" is tier 1 here.
 */
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/GraphicsSettings/GraphicsSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Graphics/QualitySettings/QualitySettings.h"
#include "Tools/BundleMaker/DescriptionJson.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
TEST_F(BundleMakerTest, GraphicsSettingsAreMadeWithTheirDefaults)
{
    Make(MakeDefaultDataFolderDescription());
    GraphicsSettings* settings = LoadAt<GraphicsSettings>("globalgamemanagers", kGraphicsSettingsSlot + 1);
    ASSERT_NE(settings, nullptr);
    // The loaded object has to be the very one that the rest of the runtime gets, not a second
    // copy beside it.
    EXPECT_EQ(settings, GetGraphicsSettings());
    // The built-in mode is set for each type, whether or not a shader was made for it; the last
    // check of this test shows a type whose shader is null.
    for (int type = 0; type < kBuiltinShaderTypeCount; ++type)
        EXPECT_EQ(BuiltinShaderSettings::kModeBuiltin, settings->GetBuiltinShaderSettings(type).mode) << type;
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 1.0f), settings->GetTransparencySortAxis());
    EXPECT_FALSE(settings->GetLightsUseLinearIntensity());
    // Forward on every tier, so the made lit shader draws.
    for (int tier = 0; tier < 3; ++tier)
        EXPECT_EQ(1, settings->GetTierSettingsAt(tier).renderingPath) << tier;
    // The made screen-space shadows shader fills its setting.
    const Shader* screenSpace = settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).shader.Get();
    ASSERT_NE(screenSpace, nullptr);
    EXPECT_STREQ(screenSpace->GetName(), "Hidden/Internal-ScreenSpaceShadows");
    // Depth normals has the built-in mode but no shader, so code that reads the setting has to
    // cope with a null shader.
    EXPECT_EQ(settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).shader.Get(), nullptr);
}

// A graphics settings override appended to the default description is applied
// after the default's forward tiers.
TEST_F(BundleMakerTest, AGraphicsSettingsOverrideOfTheDefaultDescriptionWinsOverItsForwardTiers)
{
    DataFolderDescription description = MakeDefaultDataFolderDescription();
    ManagerOverride deferred;
    deferred.className = "GraphicsSettings";
    deferred.fields = R"({"m_TierSettings_Tier2": {"renderingPath": 3}})";
    // The position matters: overrides are applied in list order, so one added at the end wins over
    // those the default description already holds.
    description.managers.push_back(deferred);
    Make(description);

    GraphicsSettings* settings = LoadAt<GraphicsSettings>("globalgamemanagers", kGraphicsSettingsSlot + 1);
    ASSERT_NE(settings, nullptr);
    // The override names the second tier alone. The tiers around it keep the forward path, 1, and
    // the middle one becomes 3.
    const int expected[] = {1, 3, 1};
    for (int tier = 0; tier < 3; ++tier)
        EXPECT_EQ(expected[tier], settings->GetTierSettingsAt(tier).renderingPath) << tier;
}

TEST_F(BundleMakerTest, GraphicsSettingsFieldsOfADescriptionReadBack)
{
    // The scene holds one empty object because a scene without objects is refused. The settings
    // mix numbers, booleans, a vector, nested structures and an array, and leave some members out
    // on purpose.
    const char* const json = R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}], "managers": {
        "GraphicsSettings": {"m_DepthNormals": {"m_Mode": 0}, "m_MotionVectors": {"m_Mode": 2},
                             "m_TransparencySortMode": 3, "m_TransparencySortAxis": {"x": 0, "y": 1, "z": 0},
                             "m_TierSettings_Tier2": {"renderingPath": 3, "realtimeGICPUUsage": 25, "useHDR": true},
                             "m_ShaderDefinesPerShaderCompiler": [{"shaderPlatform": 9, "defines_Tier1": [5],
                                                                   "defines_Tier2": [6], "defines_Tier3": [7]}],
                             "m_LightsUseLinearIntensity": true, "m_LogWhenShaderIsCompiled": true}}})";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(json, "graphics.json", description, error)) << error;
    Make(description);

    GraphicsSettings* settings = LoadAt<GraphicsSettings>("globalgamemanagers", kGraphicsSettingsSlot + 1);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(0, settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).mode);
    EXPECT_EQ(2, settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).mode);
    // Deferred is not in the JSON and keeps the built-in mode, 1, while its two neighbours change
    // to 0 and 2.
    EXPECT_EQ(1, settings->GetBuiltinShaderSettings(kBuiltinShaderDeferred).mode);
    EXPECT_EQ(3, settings->GetTransparencySortMode());
    EXPECT_EQ(Vector3f(0.0f, 1.0f, 0.0f), settings->GetTransparencySortAxis());
    const TierGraphicsSettings& tier2 = settings->GetTierSettingsAt(1);
    EXPECT_EQ(3, tier2.renderingPath);
    EXPECT_EQ(25, tier2.realtimeGICPUUsage);
    EXPECT_TRUE(tier2.useHDR);
    // This tier is left out of the JSON and reads 0, not the 1 of the default description: a
    // parsed description does not bring the forward tiers along.
    EXPECT_EQ(0, settings->GetTierSettingsAt(0).renderingPath);
    ASSERT_EQ(1u, settings->GetShaderDefinesPerShaderCompiler().size());
    const PlatformShaderDefines& defines = settings->GetShaderDefinesPerShaderCompiler()[0];
    EXPECT_EQ(9, defines.shaderPlatform);
    // Each tier's list of one number in the JSON lands in its own element: [5] at index 0, [6] at
    // 1 and [7] at 2.
    EXPECT_EQ(5u, defines.definesPerTier[0]);
    EXPECT_EQ(6u, defines.definesPerTier[1]);
    EXPECT_EQ(7u, defines.definesPerTier[2]);
    EXPECT_TRUE(settings->GetLightsUseLinearIntensity());
    // Not in the JSON, so it stays off although the linear intensity setting beside it is turned
    // on.
    EXPECT_FALSE(settings->GetLightsUseColorTemperature());
    EXPECT_TRUE(settings->GetLogWhenShaderIsCompiled());
}
// Forward rendering on every tier and one quality level without shadows.
TEST_F(BundleMakerTest, TheLitSceneRendersForwardWithoutShadows)
{
    DataFolderDescription description;
    std::string error;
    // This call takes the path of a file, where the other tests pass the JSON text itself with a
    // name for messages.
    ASSERT_TRUE(ReadDataFolderDescriptionJson(VELTO_LIT_SCENE_DESCRIPTION, description, error)) << error;
    Make(description);

    GraphicsSettings* graphics = LoadAt<GraphicsSettings>("globalgamemanagers", kGraphicsSettingsSlot + 1);
    ASSERT_NE(graphics, nullptr);
    for (int tier = 0; tier < 3; ++tier)
        EXPECT_EQ(1, graphics->GetTierSettingsAt(tier).renderingPath) << tier;
    QualitySettings* quality = LoadAt<QualitySettings>("globalgamemanagers", kQualitySettingsSlot + 1);
    ASSERT_NE(quality, nullptr);
    // Asserted before the current level is read, because the checks below speak of that one level,
    // at index 0.
    ASSERT_EQ(1u, quality->GetLevels().size());
    EXPECT_EQ(0, quality->GetCurrentIndex());
    EXPECT_EQ("Lit Scene", std::string(quality->GetCurrent().name.c_str()));
    EXPECT_EQ(0, quality->GetCurrent().shadows);
    EXPECT_EQ(4, quality->GetCurrent().pixelLightCount);
    // A member the description leaves out keeps the level's own value.
    EXPECT_EQ(15.0f, quality->GetCurrent().shadowDistance);
}

// A level given only in part keeps its other values; the others stay.
TEST_F(BundleMakerTest, QualityLevelsOfADescriptionReadBack)
{
    // An empty object keeps its level as it is and still counts as a place in the list. The change
    // to "shadows" is therefore for index 2, the same level that "m_CurrentQuality" selects.
    const char* const json = R"({"scenes": [{"path": "Assets/A.velto", "objects": [{}]}], "managers": {
        "QualitySettings": {"m_CurrentQuality": 2, "m_QualitySettings": [{}, {}, {"shadows": 0}, {}, {}, {}]}}})";
    DataFolderDescription description;
    std::string error;
    ASSERT_TRUE(ParseDataFolderDescriptionJson(json, "quality.json", description, error)) << error;
    Make(description);

    QualitySettings* quality = LoadAt<QualitySettings>("globalgamemanagers", kQualitySettingsSlot + 1);
    ASSERT_NE(quality, nullptr);
    // Six entries were given and six levels come back. A wrong count would make the index 5 used
    // below invalid.
    ASSERT_EQ(6u, quality->GetLevels().size());
    EXPECT_EQ(2, quality->GetCurrentIndex());
    // The name and the pixel light count were not described, so they show that changing one member
    // did not reset the level. The last level's shadows show that its neighbours were not touched
    // either.
    EXPECT_EQ("Medium", std::string(quality->GetCurrent().name.c_str()));
    EXPECT_EQ(0, quality->GetCurrent().shadows);
    EXPECT_EQ(1, quality->GetCurrent().pixelLightCount);
    EXPECT_EQ(2, quality->GetLevels()[5].shadows);
}
} // namespace
