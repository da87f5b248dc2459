#include <string>

#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tools/BundleMaker/Kinds/MaterialKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// No runtime shaders: the materials read back their saved form only.
class NoRuntimeShaderServices : public ShaderAssetServices
{
public:
    Prismal::IntShader* CreateRuntimeShader(SerializedShader&, std::vector<PPtr<Shader>>&, bool, Shader&) override { return nullptr; }
};

class BundleMakerMaterialTest : public BundleMakerTest
{
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    void SetUp() override
    {
        BundleMakerTest::SetUp();
        m_ShaderAssetServicesSeam.Install(&m_Services);
    }
    void TearDown() override
    {
        UnloadEverythingLoaded();
        Shader::CleanupClass();
        m_ShaderAssetServicesSeam.Install(nullptr);
        BundleMakerTest::TearDown();
    }

    NoRuntimeShaderServices m_Services;
};

TEST_F(BundleMakerMaterialTest, DefaultMaterialsLoadWithTheirShaderAndSavedValues)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    AssetDescription& custom = description.assets.emplace_back();
    custom.kind = kMaterialAssetKind;
    custom.name = "Custom";
    custom.parameters = R"({"shader": "Unlit/Texture", "floats": {"_Cutoff": 0.5},
        "textures": {"_MainTex": {"scale": [2, 3], "offset": [0.5, 0]}}, "keywords": ["_B", "_A"], "renderQueue": 2450})";
    Make(description);
    for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets"})
        ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;

    Material* unlit = FindLoaded<Material>("Unlit Color Material");
    ASSERT_NE(unlit, nullptr);
    EXPECT_EQ(unlit->GetShaderPPtr().Get(), GetScriptMapper().FindShader("Unlit/Color"));
    EXPECT_EQ(unlit->GetSavedProperties().m_Colors.at(FastPropertyName("_Color")), ColorRGBAf(1, 0.5f, 0.25f, 1));
    Material* standard = FindLoaded<Material>("Standard Material");
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->GetShaderPPtr().Get(), GetScriptMapper().FindShader("Standard"));

    Material* loaded = FindLoaded<Material>("Custom");
    ASSERT_NE(loaded, nullptr);
    const VeltoPropertySheet& saved = loaded->GetSavedProperties();
    EXPECT_EQ(saved.m_Floats.at(FastPropertyName("_Cutoff")), 0.5f);
    EXPECT_EQ(saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Scale, Vector2f(2, 3));
    EXPECT_EQ(saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Offset, Vector2f(0.5f, 0));
    EXPECT_EQ(loaded->GetShaderKeywords(), "_A _B");
    EXPECT_TRUE(loaded->IsKeywordEnabled("_A"));
    EXPECT_EQ(loaded->GetCustomRenderQueue(), 2450);
}

TEST_F(BundleMakerMaterialTest, RefusedEntriesSayWhy)
{
    struct Case
    {
        const char* parameters;
        const char* reason;
    };
    const Case cases[] = {
        {R"({})", "\"shader\" (the name of a shader made before this material) is missing"},
        {R"({"shader": "Nope"})", "no shader named \"Nope\" was made before this material"},
        {R"({"shader": "Standard", "colour": {}})", "\"colour\" is unknown or of the wrong type"},
        {R"({"shader": "Standard", "colors": {"_Color": [1, 2]}})", "\"colors\": \"_Color\" is not four numbers"},
        {R"({"shader": "Standard", "textures": {"_MainTex": {"texture": "Missing"}}})", "no texture named \"Missing\" was made before"},
    };
    for (const Case& c : cases)
    {
        DataFolderDescription description = MakeCubeDataFolderDescription();
        AssetDescription& entry = description.assets.emplace_back();
        entry.kind = kMaterialAssetKind;
        entry.name = "Bad";
        entry.parameters = c.parameters;
        std::string error;
        EXPECT_NE(MakeDataFolder(description, "test", DataFolder(), ArchiveMode::kNone, true, error), MakeFolderResult::kMade) << c.parameters;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
} // namespace
