/*
 * Packs the same glyphs into two dynamic fonts, one uploading texels directly and one going
 * through the pixel copy, and expects identical textures. A flag in the global graphics caps picks
 * the path, so the fixture saves the caps before the device starts and restores them after the
 * device is torn down. Each texture is read back through OpenGL ES and checked against the font's
 * glyph rectangles before the two are compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PlatformDependent/rUderaVazuda/Tests/FontMesaTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"

using namespace TextRendering;

// Glyphs packed into a dynamic font's texture on the OpenGL ES device over
// Mesa's software driver, read back from the texture's storage.
namespace
{
class DynamicFontTextureMesaTest : public MesaGLESDeviceSuite<DynamicFontTextureMesaTest>
{
    Seam<TextRendering::TextRenderingServices>::ScopedOverride m_TextRenderingServicesSeam;

protected:
    void BeforeDevice() override
    {
        EnsureFontClassesForMesaTests();
        // With no text rendering services installed, the glyphs can come only from the font bytes
        // that MakeFont supplies.
        m_TextRenderingServicesSeam.Install(nullptr);
        m_SavedCaps = GetGraphicsCaps();
    }
    void TearDown() override
    {
        // Newest objects go first, so each texture is deleted before the font that points to it,
        // and both go while the device still exists.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            Object::DeleteInstance(*it);
        MesaGLESDeviceSuite::TearDown();
        GetGraphicsCaps() = m_SavedCaps;
    }

    Font& MakeFont(const char* name)
    {
        Font* font = CreateObjectFromCode<Font>();
        font->Reset();
        font->SetName(name);
        Texture2D* texture = CreateObjectFromCode<Texture2D>();
        texture->Reset();
        objects.push_back(font);
        objects.push_back(texture);
        font->m_FontSize = 16;
        font->m_Texture = texture;
        FontImpl& impl = font->GetImpl();
        impl.m_ConvertCase = FontImpl::kDynamicFont;
        // The bytes, names, size and texture must all be in place before AwakeAfterLoad, which
        // opens the face from them.
        impl.m_FontData = DejaVuSansBytes();
        impl.m_FontNames = {"DejaVu Sans"};
        font->AwakeAfterLoad(kAwakeLoadedFromDisk);
        return *font;
    }

    // The texels as the texture stores them, row by row from texel row 0
    // (8-bit texels come back in red).
    std::vector<uint8_t> ReadTexels(Texture& texture)
    {
        // The read-back has four bytes per texel and assumes a 256 by 256 level, which is why the
        // test asserts the texture's width first.
        const std::vector<uint8_t> pixels = ReadGLTextureLevel(*m_Session.device, texture.GetTextureID(), 0, 256, 256);
        std::vector<uint8_t> texels(256 * 256);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = pixels[i * 4];
        return texels;
    }

    std::vector<Object*> objects;
    GraphicsCaps m_SavedCaps;
};

TEST_F(DynamicFontTextureMesaTest, DirectUploadsAndThePixelCopyLeaveTheSameTexels)
{
    const std::u16string text = U16("Hg-W|@q");
    std::vector<uint8_t> texels[2];
    for (int path = 0; path < 2; ++path)
    {
        // The flag has to be set before the font uploads its first glyph, or both rounds would
        // take the same path.
        GetGraphicsCaps().updatesTexturesThroughPixelCopy = path == 1;
        Font& font = MakeFont(path == 0 ? "Direct" : "Copy");
        ASSERT_TRUE(font.GetImpl().EnsureGlyphsForText(Units(text), static_cast<int32_t>(text.size()), 24, 0, nullptr, 1));
        ASSERT_EQ(font.GetTexture()->GetDataWidth(), 256);
        texels[path] = ReadTexels(*font.GetTexture());
        ExpectGlyphsAtTheirRectangles(font.GetImpl(), texels[path], 24);
        // A fatal failure inside the helper returns only from the helper, so the loop has to stop
        // itself.
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(texels[0], texels[1]);
    EXPECT_EQ(m_Session.device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
} // namespace
