/*
 * Builds a small game data folder with the bundle maker and then boots the player runtime on it,
 * once per archive mode. The fixture owns a temporary directory; the first scenario writes the
 * folder there and the second reads it back, so files on disk are all that passes between them.
 * The second scenario follows the player's start order: runtime setup, engine without graphics,
 * graphics, first scene, cleanup. Checks sit between those steps, each after the step that makes
 * its objects available.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "App/Shared/ContentNames.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScene.h"
#include "Runtime/Graphics/Texture/Texture.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Misc/ResourceManager/BuiltinResourceManager.h"
#include "Runtime/Misc/ResourceManager/ResourceManager.h"
#include "Runtime/Misc/Startup/PlayerFrame.h"
#include "Runtime/Misc/Startup/PlayerStartup.h"
#include "Runtime/Misc/Startup/Tests/ScenarioSupport.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/BundleMakerStartup.h"

namespace
{
// The data maker and the engine both register the engine's classes once per
// process, so the folder is made in one child process and the player starts
// on it in another.
class BundleMakerStartupDeathTest : public ::testing::TestWithParam<ArchiveMode>
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/velto-made-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Copied only after the call, when the array holds the name of the directory that was
        // really created.
        m_Root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    std::string m_Root;
};

TEST_P(BundleMakerStartupDeathTest, PlayerStartsAndLoadsTheFirstSceneOfTheMadeFolder)
{
    // Worked out before either scenario runs, so both lambdas capture the same path. Only the
    // parent directory exists at this point; Data itself is left to the maker.
    const std::string folder = m_Root + "/Data";
    const ArchiveMode archive = GetParam();
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            InitializeBundleMaker();
            std::string error;
            EXPECT_EQ(MakeDataFolder(MakeCubeDataFolderDescription(), "default", folder, archive, false, error), MakeFolderResult::kMade)
                << error;
        });
    EXPECT_SCENARIO_PASSES(
        [&]
        {
            PlayerRuntimeSetup();
            // An ASSERT that fails inside the lambda returns from the lambda alone, skipping the
            // later steps that depend on this one. The player is given just the folder, not the
            // archive mode, so it has to recognise the format from the files.
            ASSERT_TRUE(PlayerInitEngineNoGraphics(folder.c_str()));
            ASSERT_TRUE(PlayerInitEngineGraphics());
            // The physics settings come from the made folder's global managers,
            // and the class start-up has brought up the default physics scene.
            PhysicsManager* physics = GetPhysicsManager();
            ASSERT_NE(physics, nullptr);
            EXPECT_EQ(physics->GetGravity(), Vector3f(0, -9.81f, 0));
            EXPECT_EQ(GetPhysicsSceneRegistry().defaultHandle, 0);
            EXPECT_NE(GetPhysicsSceneData(0), nullptr);
            // Graphics start filled the built-in table, which finds the made
            // error shader in the made built-in file; the resource manager
            // came with the global managers.
            EXPECT_TRUE(AreBuiltinResourcesInitialized());
            EXPECT_EQ(GetBuiltinResourceManager().GetEntries().size(), kBuiltinResourceCount);
            EXPECT_NE(GetBuiltinResourceManager().GetResource<Shader>("Internal-ErrorShader.shader"), nullptr);
            // The splash finds its sprite by name, over the texture of the same name.
            Sprite* splash = GetBuiltinResourceManager().GetResource<Sprite>("VeltoSplash-cube.png");
            ASSERT_NE(splash, nullptr);
            EXPECT_EQ(splash->GetRenderData().texture.Get(), GetBuiltinResourceManager().GetResource<Texture2D>("VeltoSplash-cube.png"));
            // The comparison above would also hold if both sides were null, so the texture is
            // checked separately.
            EXPECT_NE(splash->GetRenderData().texture.Get(), nullptr);
            EXPECT_EQ(splash->GetRect(), Rectf(0, 0, 64, 64));
            // The built-in font: DejaVu Sans's bytes as a dynamic font, its
            // material showing its texture.
            TextRendering::Font* font = TextRendering::GetDefaultFont();
            ASSERT_NE(font, nullptr);
            EXPECT_TRUE(font->IsDynamic());
            EXPECT_EQ(font->m_FontSize, 16);
            // Has to be an ASSERT because the next line dereferences begin().
            ASSERT_FALSE(font->GetImpl().m_Faces.empty());
            // family_name is a field FreeType fills from the font data, so a match shows that the
            // embedded bytes were opened as a face.
            EXPECT_STREQ(font->GetImpl().m_Faces.begin()->second->family_name, "DejaVu Sans");
            EXPECT_EQ(font->GetImpl().m_FontNames, std::vector<core::string>{"DejaVu Sans"});
            EXPECT_TRUE(font->GetImpl().m_KerningValues.empty());
            Material* material = font->m_DefaultMaterial;
            ASSERT_NE(material, nullptr);
            ASSERT_NE(font->GetTexture(), nullptr);
            EXPECT_EQ(material->GetTexture(FastPropertyName("_MainTex")), font->GetTexture());
            EXPECT_EQ(font->GetTexture()->GetDataWidth(), 256);
            EXPECT_EQ(font->GetTexture()->GetDataHeight(), 256);
            Shader* fontShader = GetBuiltinResourceManager().GetResource<Shader>("Font.shader");
            ASSERT_NE(fontShader, nullptr);
            EXPECT_EQ(material->GetShader(), fontShader);
            const std::u16string text = u"Velto";
            // The length is counted in UTF-16 units, and "Velto" has 5. The cast only changes the
            // type, as char16_t and uint16_t have the same width.
            EXPECT_TRUE(font->GetImpl().EnsureGlyphsForText(reinterpret_cast<const uint16_t*>(text.data()), 5, 0, 0, nullptr, 1));
            // The five letters all differ, so five rectangles are expected even where repeated
            // characters share one.
            EXPECT_EQ(font->GetImpl().m_CharacterRects.size(), 5u);
            EXPECT_NE(GetResourceManager(), nullptr);
            EXPECT_EQ(PlayerLoadFirstSceneGuarded(false), nullptr);
            // The build settings name the first scene.
            Scene* scene = GetSceneManager().GetActiveScene();
            ASSERT_NE(scene, nullptr);
            EXPECT_STREQ(scene->GetPath().c_str(), ContentNames::kMainScenePath);
            EXPECT_EQ(scene->GetBuildIndex(), 0);

            dynamic_array<Object*> gameObjects(kMemTempAlloc);
            Object::FindAllObjectsOfType(TypeOf<GameObject>(), gameObjects);
            // Counts the whole scene, not only the top level: the root and its four children
            // checked below make five, so one more object lies elsewhere.
            EXPECT_EQ(gameObjects.size(), 6u);
            GameObject* root = nullptr;
            // The search is by name because the order of the found objects is not relied on. The
            // static_cast holds since only GameObject instances were asked for.
            for (Object* object : gameObjects)
                if (std::string(object->GetName()) == ContentNames::kRootObjectName)
                    root = static_cast<GameObject*>(object);
            ASSERT_NE(root, nullptr);
            EXPECT_TRUE(root->IsActive());
            // Stops here on a wrong count, since GetChild(1) needs a second child. Index 1 also
            // pins the order of the siblings, not just their presence.
            ASSERT_EQ(root->GetTransform().GetChildrenCount(), 4u);
            EXPECT_STREQ(root->GetTransform().GetChild(1).GetGameObject().GetName(), ContentNames::kInterfaceObjectName);

            // Undoes the start in reverse: the engine is cleaned up first, while the runtime set
            // up at the top still exists.
            EXPECT_TRUE(PlayerCleanup(true));
            PlayerRuntimeTeardown();
        });
}

// Each mode is a separate test with its own SetUp, so no mode sees a folder left by another.
INSTANTIATE_TEST_SUITE_P(Modes, BundleMakerStartupDeathTest,
                         ::testing::Values(ArchiveMode::kNone, ArchiveMode::kStored, ArchiveMode::kLz4, ArchiveMode::kLz4HC,
                                           ArchiveMode::kLzma));
} // namespace
