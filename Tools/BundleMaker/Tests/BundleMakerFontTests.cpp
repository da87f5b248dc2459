/*
 * Makes the same data folder twice and checks the built-in resources file, first as raw bytes and
 * then as loaded objects. The byte comparison shows that making is repeatable, and the loaded
 * font, material, shader and texture must refer to each other and not to copies. The font's
 * measurements are then compared with values worked out from the typeface's own units.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/Graphics/Texture/Texture2D.h"
#include "Runtime/Shaders/Material/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/BundleMaker/BundleMaker.h"
#include "Tools/BundleMaker/Tests/BundleMakerTestSupport.h"

namespace
{
// Reads in binary mode, so the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The built-in font's quartet sits at its table ids, and a second making
// writes the same bytes, with no path of this machine among them.
TEST_F(BundleMakerTest, TheBuiltinFontQuartetSitsAtItsIdsAndIsMadeTheSameEachTime)
{
    const DataFolderDescription description = MakeCubeDataFolderDescription();
    std::string error;
    ASSERT_EQ(MakeDataFolder(description, "test", Path("Again"), ArchiveMode::kNone, false, error), MakeFolderResult::kMade) << error;
    Make(description);
    const std::string made = ReadWhole(DataFolder() + "/velto default resources");
    // Two unreadable files would both be empty and compare equal, so this has to come before the
    // comparison.
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made, ReadWhole(Path("Again") + "/velto default resources"));
    EXPECT_EQ(made.find("/usr/share"), std::string::npos);

    // The ids are fixed and consecutive, 10100 to 10103, and other data may refer to these objects
    // by them.
    Material* material = LoadAt<Material>("velto default resources", 10100);
    Shader* shader = LoadAt<Shader>("velto default resources", 10101);
    TextRendering::Font* font = LoadAt<TextRendering::Font>("velto default resources", 10102);
    Texture2D* texture = LoadAt<Texture2D>("velto default resources", 10103);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(material->GetShader(), shader);
    EXPECT_EQ(font->m_DefaultMaterial.GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(font->m_Texture.GetInstanceID(), texture->GetInstanceID());
    EXPECT_STREQ(font->GetName(), "Arial.ttf");
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->m_FontSize, 16);
    const TextRendering::FontImpl& impl = font->GetImpl();
    EXPECT_EQ(impl.m_FontNames, std::vector<core::string>{"DejaVu Sans"});
    // DejaVu Sans at 16 pixels: ascender 1901, descender -483 and height
    // 2384 of 2048 units.
    EXPECT_FLOAT_EQ(impl.m_Ascent, 1901.0f * 16 / 2048);
    EXPECT_FLOAT_EQ(impl.m_Descent, -483.0f * 16 / 2048);
    EXPECT_FLOAT_EQ(font->m_LineSpacing, 2384.0f * 16 / 2048);
    EXPECT_TRUE(impl.m_KerningValues.empty());
    // The typeface's data is carried inside the file, even though the font is a dynamic one.
    EXPECT_FALSE(impl.m_FontData.empty());
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
}
} // namespace
