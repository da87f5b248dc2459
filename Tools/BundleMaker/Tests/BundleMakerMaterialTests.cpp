/*
 * Makes data folders with materials and textures, loads the global files back and compares the
 * objects with their descriptions. The fixture installs services that create no runtime shader, so
 * the checks stay with saved values, references and names. The first two tests go through Make and
 * the loaded files, while the last calls MakeDataFolder itself to read the error text of refused
 * entries.
 */
#include <string>

#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderAssetServices.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tools/BundleMaker/Kinds/MaterialKind.h"
#include "Tools/BundleMaker/Kinds/TextureKind.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// No runtime shaders: the materials read back their saved form only.
class NoRuntimeShaderServices : public ShaderAssetServices
{
public:
    // Null for every shader, so the tests here must not apply passes or ask whether a shader is
    // supported.
    Prismal::IntShader* CreateRuntimeShader(SerializedShader&, std::vector<PPtr<Shader>>&, bool, Shader&) override { return nullptr; }
};

class BundleMakerMaterialTest : public BundleMakerTest
{
    // Holds a bare pointer to m_Services, which is declared later and so destroyed first. TearDown
    // therefore installs null before the members go.
    Seam<ShaderAssetServices>::ScopedOverride m_ShaderAssetServicesSeam;

protected:
    void SetUp() override
    {
        BundleMakerTest::SetUp();
        // Installed before a test makes or loads anything, so that every shader loaded by it meets
        // these services.
        m_ShaderAssetServicesSeam.Install(&m_Services);
    }
    void TearDown() override
    {
        // Loaded objects go first, then the shader class, and the services are taken away only
        // after both.
        UnloadEverythingLoaded();
        Shader::CleanupClass();
        m_ShaderAssetServicesSeam.Install(nullptr);
        BundleMakerTest::TearDown();
    }

    NoRuntimeShaderServices m_Services;
};

// Checks two materials of the default folder and one with a value of each kind set, so that a lost
// field shows up by name.
TEST_F(BundleMakerMaterialTest, DefaultMaterialsLoadWithTheirShaderAndSavedValues)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    AssetDescription& custom = description.assets.emplace_back();
    custom.kind = kMaterialAssetKind;
    custom.name = "Custom";
    // The keywords are given as "_B", "_A" on purpose: they are expected back in sorted order, as
    // "_A _B".
    custom.parameters = R"({"shader": "Unlit/Texture", "floats": {"_Cutoff": 0.5},
        "textures": {"_MainTex": {"scale": [2, 3], "offset": [0.5, 0]}}, "keywords": ["_B", "_A"], "renderQueue": 2450})";
    Make(description);
    for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets"})
        ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;

    Material* unlit = FindLoaded<Material>("Unlit Color Material");
    ASSERT_NE(unlit, nullptr);
    // Compares pointers: the material must refer to the very shader object that the name lookup
    // finds, not just to one of the same name.
    EXPECT_EQ(unlit->GetShaderPPtr().Get(), GetScriptMapper().FindShader("Unlit/Color"));
    EXPECT_EQ(unlit->GetSavedProperties().m_Colors.at(FastPropertyName("_Color")), ColorRGBAf(1, 0.5f, 0.25f, 1));
    Material* standard = FindLoaded<Material>("Standard Material");
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(standard->GetShaderPPtr().Get(), GetScriptMapper().FindShader("Standard"));

    Material* loaded = FindLoaded<Material>("Custom");
    ASSERT_NE(loaded, nullptr);
    const VeltoPropertySheet& saved = loaded->GetSavedProperties();
    // The exact comparison works because 0.5 has an exact float form. A missing entry makes at()
    // throw, which also fails the test.
    EXPECT_EQ(saved.m_Floats.at(FastPropertyName("_Cutoff")), 0.5f);
    EXPECT_EQ(saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Scale, Vector2f(2, 3));
    EXPECT_EQ(saved.m_TexEnvs.at(FastPropertyName("_MainTex")).m_Offset, Vector2f(0.5f, 0));
    EXPECT_EQ(loaded->GetShaderKeywords(), "_A _B");
    EXPECT_TRUE(loaded->IsKeywordEnabled("_A"));
    EXPECT_EQ(loaded->GetCustomRenderQueue(), 2450);
}

// A material lies in the global assets, which load before any scene and
// refer to no scene's shared assets: the texture it names goes there with
// it, and its pixels and the reference load back, as does a sprite texture
// no material names in its scene's shared assets.
TEST_F(BundleMakerMaterialTest, AMaterialsTextureLoadsWithItsPixels)
{
    DataFolderDescription description = MakeCubeDataFolderDescription();
    // Each entry is filled in before the next is added, since a container that moves its elements
    // as it grows would leave the earlier reference dangling.
    AssetDescription& texture = description.assets.emplace_back();
    texture.kind = kTextureAssetKind;
    texture.name = "Brick";
    texture.parameters = R"({"generator": "solid", "width": 4, "height": 4, "color": [1, 0, 0, 1]})";
    AssetDescription& other = description.assets.emplace_back();
    other.kind = kTextureAssetKind;
    other.name = "Scene Only";
    other.parameters = R"({"generator": "solid", "width": 4, "height": 4, "color": [0, 0, 1, 1]})";
    // Comes after "Brick" in the list, because a material can only name a texture made before it.
    AssetDescription& material = description.assets.emplace_back();
    material.kind = kMaterialAssetKind;
    material.name = "Brick Material";
    material.parameters = R"({"shader": "Unlit/Texture", "textures": {"_MainTex": {"texture": "Brick"}}})";
    Make(description);
    for (const char* file : {"globalgamemanagers", "globalgamemanagers.assets"})
        ASSERT_FALSE(m_Manager->LoadFileCompletely(file)) << file;

    Material* loaded = FindLoaded<Material>("Brick Material");
    ASSERT_NE(loaded, nullptr);
    Texture* named = loaded->GetSavedProperties().m_TexEnvs.at(FastPropertyName("_MainTex")).m_Texture.Get();
    ASSERT_NE(named, nullptr) << "the material's texture reference was lost";
    // The type is checked before the static_cast below, which checks nothing itself.
    ASSERT_TRUE(named->IsDerivedFrom<Texture2D>());
    EXPECT_EQ(std::string(named->GetName()), "Brick");
    // Room for the whole 4 by 4 texture.
    ColorRGBA32 pixels[16];
    ASSERT_TRUE(static_cast<Texture2D*>(named)->GetPixels32(0, pixels, 16));
    // Index 5 is the second pixel of the second row. The fill is solid, so it stands for the
    // others: red 1 becomes 255.
    EXPECT_EQ(pixels[5], ColorRGBA32(255, 0, 0, 255));
    // Only the global files were loaded, so finding this texture would mean it had been placed
    // among the global assets.
    EXPECT_EQ(FindLoaded<Texture2D>("Scene Only"), nullptr) << "a texture no material names stays with its scene";
}

// Each case has a single mistake, so the reason found can come from nothing else. In the colour
// case, for example, [1, 2] has two numbers where four are needed.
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
        // A new description each time keeps a refused entry out of the next case.
        DataFolderDescription description = MakeCubeDataFolderDescription();
        AssetDescription& entry = description.assets.emplace_back();
        entry.kind = kMaterialAssetKind;
        entry.name = "Bad";
        entry.parameters = c.parameters;
        std::string error;
        EXPECT_NE(MakeDataFolder(description, "test", DataFolder(), ArchiveMode::kNone, true, error), MakeFolderResult::kMade) << c.parameters;
        // The reason needs to be only a part of the message, so text around it may change freely.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}
} // namespace
