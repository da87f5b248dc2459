#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "PlatformDependent/rUderaVazuda/Tests/FontMesaTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLESDeviceTestSupport.h"
#include "PlatformDependent/rUderaVazuda/Tests/MesaGLTestSupport.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/Tests/GLESDevice/MesaCoverageTestSupport.h"

using namespace TextRendering;

// A cached layout with two materials drawn from its own buffers on the
// OpenGL ES device over Mesa's software driver: each material covers the
// pixels of its quads as the layout placed them.
namespace
{
constexpr int kTextDrawSize = 16;

// Layout positions are pixels with y down; every fragment is white.
const char kTextDrawProgram[] = "#version 300 es\n"
                                "#ifdef VERTEX\n"
                                "in highp vec4 in_POSITION0;\n"
                                "void main() { gl_Position = vec4(in_POSITION0.x / 8.0 - 1.0, 1.0 - in_POSITION0.y / 8.0, 0.0, 1.0); }\n"
                                "#endif\n"
                                "#ifdef FRAGMENT\n"
                                "precision mediump float;\n"
                                "out vec4 fragColor;\n"
                                "void main() { fragColor = vec4(1.0); }\n"
                                "#endif\n";

class CachedTextMeshGeneratorMesaTest : public MesaGLESDeviceSuite<CachedTextMeshGeneratorMesaTest>
{
    Seam<TextRendering::TextRenderingServices>::ScopedOverride m_TextRenderingServicesSeam;

protected:
    void BeforeDevice() override
    {
        EnsureFontClassesForMesaTests();
        m_TextRenderingServicesSeam.Install(nullptr);
    }
    void SetUp() override
    {
        MesaGLESDeviceSuite::SetUp();
        if (Stopped())
            return;
        device = m_Session.device;
        ResolveStaticVertexFormats();
    }
    void TearDown() override
    {
        ClearCachedTextGenerators();
        target.End();
        if (m_Font != nullptr)
            Object::DeleteInstance(m_Font);
        ClearStaticVertexFormats();
        MesaGLESDeviceSuite::TearDown();
    }

    // A static font of one glyph: 'A', a 4-pixel square on the baseline,
    // advance 6, ascent 8.
    Font& MakeSquareFont()
    {
        m_Font = CreateObjectFromCode<Font>();
        m_Font->Reset();
        m_Font->SetName("Squares");
        m_Font->m_FontSize = 8;
        m_Font->m_LineSpacing = 8;
        FontImpl& impl = m_Font->GetImpl();
        impl.m_Ascent = 8;
        CharacterInfo info;
        info.index = 'A';
        info.advance = 6;
        info.vert = Rectf(0, 4, 4, -4);
        info.uv = Rectf(0, 0, 1, 1);
        impl.m_CharacterRects.push_back(info);
        impl.RebuildGlyphLookup();
        return *m_Font;
    }

    // Clears, draws one material and answers the covered pixels as "x,y"
    // (rows from the bottom).
    std::vector<std::string> DrawMaterial(CachedTextMeshGenerator& entry, int32_t material)
    {
        target.Clear();
        entry.DrawMaterial(*device, 1u << kVertexChannelPosition, material);
        return target.CoveredPixels();
    }

    MesaCoverageTarget target;
    GfxDeviceGLES* device = nullptr;
    Font* m_Font = nullptr;
};

TEST_F(CachedTextMeshGeneratorMesaTest, TwoMaterialsDrawTheirQuadsFromTheEntrysBuffers)
{
    if (Stopped())
        return;
    ASSERT_TRUE(target.Begin(*device, kTextDrawSize, kTextDrawProgram, sizeof(kTextDrawProgram), "Tests/TextDraw"));

    Font& font = MakeSquareFont();
    const std::u16string text = U16("<material=1>A</material>AA");
    CachedTextLayoutRequest request;
    request.text = Units(text);
    request.textLength = static_cast<int32_t>(text.size());
    request.font = &font.GetImpl();
    request.richText = true;
    request.pixelCorrect = true;
    CachedTextMeshGenerator* entry = GetCachedTextMeshGenerator(request);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->GetMaterialCount(), 2);
    // Drawn from the entry's own buffers, as from its second draw on.
    entry->useBuffers = true;
    // The layout: squares at x 0, 6 and 12, from y 4 to the baseline 8
    // (rows 8 to 11 from the bottom); the first in material 1.
    EXPECT_EQ(DrawMaterial(*entry, 1), MesaCoverageTarget::SquarePixels(0, 8, 4, 12));
    ASSERT_NE(entry->vertexBuffer, nullptr);
    ASSERT_NE(entry->indexBuffer, nullptr);
    std::vector<std::string> expected;
    for (int y = 8; y < 12; ++y)
        for (int x : {6, 7, 8, 9, 12, 13, 14, 15})
            expected.push_back(std::to_string(x) + "," + std::to_string(y));
    EXPECT_EQ(DrawMaterial(*entry, 0), expected);
    EXPECT_EQ(device->GetApi().glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    ClearCachedTextGenerators();
    target.End();
}
} // namespace
