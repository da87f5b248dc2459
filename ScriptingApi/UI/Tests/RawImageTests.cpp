/*
 * Checks how a raw image chooses its texture, maps it onto its quad and takes its native size. The
 * tests set a property, look at the dirty flags it raised, and then run a frame and compare what
 * reached the canvas renderer. The flags have to be read before the frame, because the rebuild
 * clears them.
 */
#include <vector>

#include "Runtime/Shaders/Material/Material.h"
#include "ScriptingApi/UI/Tests/ImageTestSupport.h"

namespace uiimagetest
{
namespace
{
using ve::UI::RawImage;

class RawImageTest : public ImageTest
{
protected:
    // Looks at the first vertex only, reading its colour channel as four bytes in the order r, g,
    // b, a. The renderer must already have a mesh, so a frame has to run first.
    static ColorRGBA32 FirstColour(ve::UI::Graphic& graphic)
    {
        VertexData& vertices = RendererOf(graphic).GetMeshData()->m_VertexData;
        const uint8_t* bytes = vertices.GetChannelData(kVertexChannelColor);
        return ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    static int32_t IDOf(Texture2D& texture) { return static_cast<int32_t>(texture.GetTextureID().m_ID); }
};

TEST_F(RawImageTest, TheTextureComesFromItselfThenTheMaterialThenWhite)
{
    Ref<RawImage> raw = MakeGraphic<RawImage>(40, 20);
    raw->set_color(ve::Color(1.0f, 0.5f, 0.0f, 1.0f));
    Frame();
    // Nothing set: the white texture, tinted by the colour.
    EXPECT_EQ(RendererOf(*raw).GetTextureID(), WhiteTextureID());
    // The corners run lower left, upper left, upper right, lower right. A 40 by 20 graphic around
    // its centre spans -20 to 20 and -10 to 10, with the whole texture across it.
    EXPECT_EQ(Uploaded(*raw), (std::vector<Vert>{{-20, -10, 0, 0}, {-20, 10, 0, 1}, {20, 10, 1, 1}, {20, -10, 1, 0}}));
    // Half of 255 is 127.5, and the expected 127 shows that the conversion to bytes drops the
    // fraction.
    EXPECT_EQ(FirstColour(*raw), ColorRGBA32(255, 127, 0, 255));

    // A material with a main texture lends it.
    Texture2D& fromMaterial = OpaqueTexture(4, 4);
    ::Material* material = CreateObjectFromCode<::Material>();
    m_Assets.push_back(material);
    // The stored property the main texture goes into, as a loaded material has it.
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")];
    Ref<ve::Material> shell = Shell<ve::Material>(material);
    shell->SetTexture(managed::String::Create("_MainTex").Get(), Shell<ve::Texture2D>(&fromMaterial).Get());
    raw->set_material(shell.Get());
    Frame();
    EXPECT_EQ(RendererOf(*raw).GetTextureID(), IDOf(fromMaterial));

    // Its own texture wins.
    Texture2D& own = OpaqueTexture(4, 4);
    // The material still has its own texture at this point, so the result below shows which of the
    // two takes precedence.
    raw->set_texture(Shell<ve::Texture2D>(&own).Get());
    EXPECT_TRUE(raw->VerticesDirty());
    EXPECT_TRUE(raw->MaterialDirty());
    Frame();
    EXPECT_EQ(RendererOf(*raw).GetTextureID(), IDOf(own));
    // The same texture again marks nothing.
    raw->set_texture(Shell<ve::Texture2D>(&own).Get());
    // The frame above cleared both flags, so finding them still clear means that setting an equal
    // texture raised nothing.
    EXPECT_FALSE(raw->VerticesDirty());
    EXPECT_FALSE(raw->MaterialDirty());
}

TEST_F(RawImageTest, TheUVRectPicksThePartOfTheTextureDrawn)
{
    Ref<RawImage> raw = MakeGraphic<RawImage>(40, 20);
    raw->set_texture(Shell<ve::Texture2D>(&OpaqueTexture(8, 8)).Get());
    Frame();
    // Starts at u = 0.5 with a width of 0.5, so u runs from 0.5 to 1 across an unchanged quad.
    // Only the vertices carry this, which is why the material stays clean.
    raw->set_uvRect(ve::Rect(0.5f, 0, 0.5f, 1));
    EXPECT_TRUE(raw->VerticesDirty());
    EXPECT_FALSE(raw->MaterialDirty());
    Frame();
    EXPECT_EQ(Uploaded(*raw), (std::vector<Vert>{{-20, -10, 0.5f, 0}, {-20, 10, 0.5f, 1}, {20, 10, 1, 1}, {20, -10, 1, 0}}));
    raw->set_uvRect(ve::Rect(0.5f, 0, 0.5f, 1));
    EXPECT_FALSE(raw->VerticesDirty());
}

// The part shown is 256 * 0.5 = 128 wide and 128 * 1 = 128 high. The upper anchor moves onto the
// lower one at (0.1, 0.2); with no span between the anchors, sizeDelta is the size itself.
TEST_F(RawImageTest, NativeSizeIsTheTexturePartShownWithTheAnchorsCollapsed)
{
    Ref<RawImage> raw = MakeGraphic<RawImage>(40, 20);
    Ref<ve::RectTransform> rect = Shell<ve::RectTransform>(&static_cast<::Component*>(raw->GetCachedPtr())->GetGameObject().GetTransform());
    rect->set_anchorMin(ve::Vector2(0.1f, 0.2f));
    rect->set_anchorMax(ve::Vector2(0.9f, 0.8f));
    raw->set_texture(Shell<ve::Texture2D>(&OpaqueTexture(256, 128)).Get());
    raw->set_uvRect(ve::Rect(0, 0, 0.5f, 1));
    raw->SetNativeSize();
    EXPECT_EQ(rect->get_sizeDelta().x, 128.0f);
    EXPECT_EQ(rect->get_sizeDelta().y, 128.0f);
    EXPECT_EQ(rect->get_anchorMax().x, 0.1f);
    EXPECT_EQ(rect->get_anchorMax().y, 0.2f);
}
} // namespace
} // namespace uiimagetest
