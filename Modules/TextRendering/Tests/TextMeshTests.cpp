/*
 * Exercises TextMesh from its stored fields to the Mesh it fills, using the layout font's
 * whole-number metrics. The fixture creates game objects with a TextMesh; a test typically writes
 * fields directly, then calls ApplyToMesh or SetText to build the geometry. LayoutOf then fetches
 * the cached layout behind that geometry, so expected positions and bounds can be computed from
 * it. The layout cache and the cached default font live outside the fixture, so they are cleared
 * before and after each test. Further tests cover reset, serialization, cutting of long text,
 * attachment to a renderer and regeneration.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "Modules/TextRendering/Tests/TextLayoutTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer/MeshRenderer.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace TextRendering;

namespace
{
class TextMeshTest : public TextLayoutTest
{
protected:
    void SetUp() override
    {
        TextLayoutTest::SetUp();
        // Some checks count cache entries, such as the one that expects a single layout after one
        // SetText, so layouts from an earlier test must be gone before a mesh is built.
        ClearCachedTextGenerators();
        ResetCachedDefaultFont();
    }
    void TearDown() override
    {
        // Game objects go first, then the caches, and the base fixture last. A layout request
        // carries a raw pointer to the font's FontImpl, so the cache is emptied before the base
        // teardown runs.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        m_GameObjects.clear();
        ClearCachedTextGenerators();
        ResetCachedDefaultFont();
        TextLayoutTest::TearDown();
    }

    // Records the object so that TearDown destroys it. A test must not destroy it itself, or the
    // list would keep a dangling pointer.
    GameObject& NewGameObject(bool active = true)
    {
        GameObject& gameObject = MakeTestGameObject("Text", active);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    // The cast relies on the component having been created from TypeOf<T>(), so T must be the
    // concrete component type.
    template <class T> T& Add(GameObject& gameObject)
    {
        Component* component = AddComponentInternal(gameObject, TypeOf<T>(), nullptr);
        EXPECT_NE(component, nullptr);
        return *static_cast<T*>(component);
    }
    // A text mesh on an active game object, its font the layout font.
    TextMesh& NewTextMesh(Font& font, bool withRenderer = true)
    {
        GameObject& gameObject = NewGameObject();
        // The renderer comes before the text mesh here; the test with a renderer added later
        // covers the opposite order.
        if (withRenderer)
            Add<MeshRenderer>(gameObject);
        TextMesh& mesh = Add<TextMesh>(gameObject);
        // The font is written straight to the field, so a test still has to call ApplyToMesh or
        // SetText to get geometry for its text.
        mesh.m_Font = &font;
        return mesh;
    }
    // The cached layout the text mesh was made from.
    static CachedTextMeshGenerator& LayoutOf(TextMesh& textMesh, Font& font)
    {
        // Each byte becomes one UTF-16 unit without UTF-8 decoding, so this helper suits ASCII
        // text only. The cast to unsigned char prevents sign extension where char is signed: 0xC3
        // becomes 0x00C3, not 0xFFC3.
        std::u16string units;
        for (char c : textMesh.m_Text)
            units.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        CachedTextLayoutRequest request;
        request.text = Units(units);
        request.textLength = static_cast<int32_t>(units.size());
        request.font = &font.GetImpl();
        request.anchor = textMesh.m_Anchor;
        request.alignment = textMesh.m_Alignment;
        request.richText = textMesh.m_RichText;
        request.color = textMesh.m_Color;
        request.size = textMesh.m_FontSize;
        request.tabSize = textMesh.m_TabSize;
        request.lineSpacing = textMesh.m_LineSpacing;
        request.style = textMesh.m_FontStyle;
        // The mesh must already have been built with its present field values. The request repeats
        // them, so an unchanged entry count shows that the lookup found the existing layout
        // instead of adding one.
        const size_t before = GetTextMeshGeneratorCache().size();
        CachedTextMeshGenerator* layout = GetCachedTextMeshGenerator(request);
        EXPECT_EQ(GetTextMeshGeneratorCache().size(), before) << "the text mesh's own layout is found again";
        return *layout;
    }

    std::vector<GameObject*> m_GameObjects;
};

TEST_F(TextMeshTest, DefaultsAndResetRestoreTheLayoutFieldsOnly)
{
    TextMesh* textMesh = CreateObjectFromCode<TextMesh>();
    m_Objects.push_back(textMesh);
    textMesh->Reset();
    EXPECT_EQ(textMesh->m_Text, "");
    EXPECT_EQ(textMesh->m_Font.GetInstanceID(), kInstanceIDNone);

    Font& font = MakeLayoutFont();
    // Each value differs from the default, so the table below can tell a restored field from one
    // left alone. Tab size goes from 7 back to 4, for example, while font size stays at 20.
    textMesh->m_Text = "kept";
    textMesh->m_OffsetZ = 2;
    textMesh->m_CharacterSize = 3;
    textMesh->m_LineSpacing = 4;
    textMesh->m_Anchor = 5;
    textMesh->m_Alignment = 2;
    textMesh->m_TabSize = 7;
    textMesh->m_FontSize = 20;
    textMesh->m_FontStyle = 3;
    textMesh->m_RichText = false;
    textMesh->m_Font = &font;
    textMesh->m_Color = ColorRGBA32(1, 2, 3, 4);
    textMesh->Reset();

    struct Row
    {
        const char* field;
        double value;
        double expected;
    };
    const Row rows[] = {
        {"m_OffsetZ", textMesh->m_OffsetZ, 0},
        {"m_CharacterSize", textMesh->m_CharacterSize, 1},
        {"m_LineSpacing", textMesh->m_LineSpacing, 1},
        {"m_Anchor", double(textMesh->m_Anchor), 0},
        {"m_Alignment", double(textMesh->m_Alignment), 0},
        {"m_TabSize", textMesh->m_TabSize, 4},
        {"m_FontSize", double(textMesh->m_FontSize), 20},
        {"m_FontStyle", double(textMesh->m_FontStyle), 3},
        {"m_RichText", double(textMesh->m_RichText), 0},
        {"m_Font", double(textMesh->m_Font.GetInstanceID()), double(font.GetInstanceID())},
        {"m_Color.a", double(textMesh->m_Color.a), 4},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.value, row.expected) << row.field;
    EXPECT_EQ(textMesh->m_Text, "kept");

    // The test does not call Reset on this object, so rich text and colour, which Reset leaves
    // alone, can be checked at their initial values.
    TextMesh* fresh = CreateObjectFromCode<TextMesh>();
    m_Objects.push_back(fresh);
    EXPECT_EQ(fresh->m_OffsetZ, 0);
    EXPECT_EQ(fresh->m_CharacterSize, 1);
    EXPECT_EQ(fresh->m_LineSpacing, 1);
    EXPECT_EQ(fresh->m_TabSize, 4);
    EXPECT_EQ(fresh->m_FontSize, 0);
    EXPECT_EQ(fresh->m_FontStyle, 0);
    EXPECT_TRUE(fresh->m_RichText);
    EXPECT_EQ(fresh->m_Color, ColorRGBA32(255, 255, 255, 255));
}

TEST_F(TextMeshTest, StoredFormRoundTripsAndNamesItsFields)
{
    Font& font = MakeLayoutFont();
    TextMesh* source = CreateObjectFromCode<TextMesh>();
    m_Objects.push_back(source);
    source->Reset();
    source->m_Text = "Hey";
    source->m_OffsetZ = 0.5f;
    source->m_CharacterSize = 2;
    source->m_LineSpacing = 1.5f;
    source->m_Anchor = 7;
    source->m_Alignment = 3;
    source->m_TabSize = 8;
    source->m_FontSize = 18;
    source->m_FontStyle = 2;
    source->m_RichText = false;
    source->m_Font = &font;
    source->m_Color = ColorRGBA32(10, 20, 30, 40);

    const std::vector<uint8_t> bytes = WriteBinaryWith([source](StreamBinaryWriter& writer) { source->DispatchTransferWrite(writer); });
    // "m_GameObject" 12, the text 4 + 3 + 1, 3 floats, 2 shorts, float, 2 ints,
    // bool + 3, "m_Font" 12, colour 4.
    EXPECT_EQ(bytes.size(), 12u + 8 + 12 + 4 + 4 + 8 + 4 + 12 + 4);

    TextMesh* copy = CreateObjectFromCode<TextMesh>();
    m_Objects.push_back(copy);
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    EXPECT_EQ(copy->m_Text, "Hey");
    EXPECT_EQ(copy->m_Anchor, 7);
    EXPECT_EQ(copy->m_Font.GetInstanceID(), font.GetInstanceID());
    // Comparing the rewritten bytes also covers the fields not checked one by one, such as the
    // colour and the tab size.
    EXPECT_EQ(WriteBinaryWith([copy](StreamBinaryWriter& writer) { copy->DispatchTransferWrite(writer); }), bytes);

    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    source->DispatchTransferTypeTree(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "TextMesh");
    EXPECT_EQ(root.Version(), 3);
    struct Row
    {
        const char* name;
        const char* type;
        uint32_t flags; // the font style flag and the alignment point after the node
    };
    const Row expected[] = {
        {"m_GameObject", "PPtr<GameObject>", 0},
        {"m_Text", "string", 0},
        {"m_OffsetZ", "float", 0},
        {"m_CharacterSize", "float", 0},
        {"m_LineSpacing", "float", 0},
        {"m_Anchor", "SInt16", 0},
        {"m_Alignment", "SInt16", 0},
        {"m_TabSize", "float", 0},
        {"m_FontSize", "int", 0},
        {"m_FontStyle", "int", 0x800000},
        {"m_RichText", "bool", 0x4000},
        {"m_Font", "PPtr<Font>", 0},
        {"m_Color", "ColorRGBA", 0},
    };
    size_t row = 0;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next(), ++row)
    {
        // Stops before an extra child could index past the table. The count check after the loop
        // catches the reverse case, a missing child.
        ASSERT_LT(row, std::size(expected));
        EXPECT_STREQ(child.Name(), expected[row].name);
        EXPECT_STREQ(child.Type(), expected[row].type) << expected[row].name;
        // The mask keeps just the two bits the table describes, so other flags on a node do not
        // affect the result.
        EXPECT_EQ(child.MetaFlags() & 0x804000u, expected[row].flags) << expected[row].name;
    }
    EXPECT_EQ(row, std::size(expected));
    // The string's alignment flag sits on its inner Array node, which is why the m_Text row itself
    // expects 0. It accounts for the one padding byte after the three characters of "Hey".
    EXPECT_NE(root.FindByPath("m_Text.Array").MetaFlags() & 0x4000u, 0u);
}

TEST_F(TextMeshTest, VerticesAreTheLayoutUnderTheMeshMatrixForEveryAnchorAndAlignment)
{
    Font& font = MakeLayoutFont();
    font.GetImpl().m_PixelScale = 0.25f;
    TextMesh& textMesh = NewTextMesh(font);
    textMesh.m_Text = "AB\nA";
    textMesh.m_CharacterSize = 2;
    textMesh.m_OffsetZ = 3;
    // Nine anchors times four alignments give 36 rebuilds of the same mesh, each compared with its
    // own layout.
    for (int16_t anchor = 0; anchor <= 8; ++anchor)
        for (int16_t alignment = 0; alignment <= 3; ++alignment)
        {
            SCOPED_TRACE(testing::Message() << "anchor " << anchor << " alignment " << alignment);
            textMesh.m_Anchor = anchor;
            textMesh.m_Alignment = alignment;
            textMesh.ApplyToMesh();
            CachedTextMeshGenerator& layout = LayoutOf(textMesh, font);
            const float w = layout.textRect.width;
            const float h = layout.textRect.height;
            // With an empty rectangle the shifts below would all be zero, and the anchors could
            // not be told apart.
            ASSERT_GT(w, 0);
            ASSERT_GT(h, 0);
            // The anchor counts row by row: anchor % 3 picks the column and anchor / 3 the row.
            // Anchor 5 is column 2, row 1, so it shifts by -w and h / 2. With alignment 1 the x
            // shift becomes -w + w / 2 = -w / 2.
            const float columnShift[3] = {0, -w / 2, -w};
            const float rowShift[3] = {0, h / 2, h};
            // Alignment 3 shifts by nothing, the same as alignment 0.
            const float alignmentShift[4] = {0, w / 2, w, 0};
            const float ox = columnShift[anchor % 3] + alignmentShift[alignment];
            const float oy = rowShift[anchor / 3];
            // Pixel scale times character size, here 0.5. It scales the anchor shift as well as
            // the vertices.
            const float s = 0.25f * 2;

            Mesh& mesh = *textMesh.GetMesh();
            // Must hold before the loop, which uses one index for both the mesh arrays and the
            // layout's vertices.
            ASSERT_EQ(mesh.GetVertexCount(), layout.vertices.size());
            std::vector<Vector3f> positions(mesh.GetVertexCount());
            mesh.ExtractVertexArray(positions.data());
            std::vector<ColorRGBA32> colors(mesh.GetVertexCount());
            mesh.ExtractColorArray32(colors.data());
            std::vector<float> uvs(2 * mesh.GetVertexCount());
            mesh.ExtractUvArray(0, 2, uvs.data());
            for (size_t i = 0; i < positions.size(); ++i)
            {
                const TextVertex& vertex = layout.vertices[i];
                EXPECT_FLOAT_EQ(positions[i].x, (ox + vertex.position.x) * s) << i;
                // The layout's y runs the opposite way to the mesh's, so the vertex is subtracted
                // while the anchor shift is added.
                EXPECT_FLOAT_EQ(positions[i].y, oy * s - vertex.position.y * s) << i;
                // The z offset is added after scaling, so it stays 3 whatever the character size.
                EXPECT_FLOAT_EQ(positions[i].z, 3 + vertex.position.z * s) << i;
                EXPECT_EQ(colors[i], vertex.color) << i;
                EXPECT_EQ(uvs[2 * i], vertex.uv.x) << i;
                EXPECT_EQ(uvs[2 * i + 1], vertex.uv.y) << i;
            }

            // Bounds: the text rectangle under the same matrix.
            const Rectf& r = layout.textRect;
            const float x0 = (ox + r.x) * s, x1 = (ox + r.x + w) * s;
            // Because y is flipped, y1 lies below y0. The centre is their mean either way, and the
            // extent is taken from h so that it stays positive.
            const float y0 = (oy - r.y) * s, y1 = (oy - r.y - h) * s;
            const AABB& bounds = mesh.GetLocalAABB();
            EXPECT_FLOAT_EQ(bounds.GetCenter().x, (x0 + x1) / 2);
            EXPECT_FLOAT_EQ(bounds.GetCenter().y, (y0 + y1) / 2);
            EXPECT_FLOAT_EQ(bounds.GetCenter().z, 3);
            EXPECT_FLOAT_EQ(bounds.GetExtent().x, w / 2 * s);
            EXPECT_FLOAT_EQ(bounds.GetExtent().y, h / 2 * s);
            EXPECT_FLOAT_EQ(bounds.GetExtent().z, 0);
        }
}

TEST_F(TextMeshTest, MiddleCentreShiftsByHalfTheRectangle)
{
    Font& font = MakeLayoutFont();
    // With pixel scale and character size both 1, the matrix's translation column holds the
    // unscaled shifts and can be compared directly with half the rectangle.
    font.GetImpl().m_PixelScale = 1;
    TextMesh& textMesh = NewTextMesh(font);
    textMesh.m_Text = "AB";
    textMesh.m_Anchor = 4;
    textMesh.ApplyToMesh();
    CachedTextMeshGenerator& layout = LayoutOf(textMesh, font);
    const Matrix4x4f& m = textMesh.GetMeshMatrix();
    EXPECT_FLOAT_EQ(m.Get(0, 3), -layout.textRect.width / 2);
    EXPECT_FLOAT_EQ(m.Get(1, 3), layout.textRect.height / 2);
    EXPECT_FLOAT_EQ(m.Get(1, 1), -1);
}

TEST_F(TextMeshTest, OneSubmeshPerMaterialWithTheQuadIndexPattern)
{
    Font& font = MakeLayoutFont();
    TextMesh& textMesh = NewTextMesh(font);
    textMesh.m_Text = "AB A";
    textMesh.ApplyToMesh();
    CachedTextMeshGenerator& layout = LayoutOf(textMesh, font);
    ASSERT_EQ(layout.GetMaterialCount(), 1);
    // The space produces no quad, so four characters give 3 quads, 12 vertices and 18 indices.
    const uint32_t quads = static_cast<uint32_t>(layout.quadCounts[0]);
    EXPECT_EQ(quads, 3u) << "the glyphs drawn: A, B and A";
    EXPECT_EQ(layout.vertices.size(), 4u * quads);

    Mesh& mesh = *textMesh.GetMesh();
    ASSERT_EQ(mesh.GetSubMeshCount(), 1u);
    const SubMesh& subMesh = mesh.GetSubMesh(0);
    EXPECT_EQ(subMesh.firstByte, 0u);
    EXPECT_EQ(subMesh.indexCount, 6 * quads);
    EXPECT_EQ(subMesh.firstVertex, 0u);
    EXPECT_EQ(subMesh.vertexCount, 4 * quads);
    dynamic_array<int32_t> indices(kMemTempAlloc);
    mesh.GetIndices(indices, 0, false);
    ASSERT_EQ(indices.size(), 6 * quads);
    // Each quad is two triangles sharing the edge from v to v + 2. For quad 1, v is 4 and the
    // indices are 5, 6, 4 and 6, 7, 4.
    for (uint32_t k = 0; k < quads; ++k)
    {
        const int32_t v = static_cast<int32_t>(4 * k);
        const int32_t expected[6] = {v + 1, v + 2, v, v + 2, v + 3, v};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(indices[6 * k + i], expected[i]) << "quad " << k;
    }
    EXPECT_EQ(mesh.GetHideFlags(), 61u);
}

TEST_F(TextMeshTest, CharacterBoundaryCuts)
{
    struct Case
    {
        std::string text;
        size_t maxBytes;
        size_t expected;
    };
    // A limit beyond the end returns the whole length; a limit inside a character moves back to
    // that character's first byte. In the 3-byte case the character fills bytes 1 to 3, so a limit
    // of 3 gives 1. The "b" is a separate literal because b is a hex digit and would otherwise be
    // read as part of the escape before it.
    const Case cases[] = {
        {"abc", 5, 3},
        {"abc", 3, 3},
        {"ab\xC3\xA9", 3, 2}, // inside a 2-byte character
        {"ab\xC3\xA9", 4, 4}, // right after it
        {"a\xE2\x82\xAC"
         "b",
         3, 1},                      // inside a 3-byte character
        {"a\xF0\x9F\x98\x80", 4, 1}, // inside a 4-byte one
        {"a\xF0\x9F\x98\x80"
         "b",
         5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TruncateUTF8AtCharacterBoundary(c.text.data(), c.text.size(), c.maxBytes), c.expected) << c.text;
}

TEST_F(TextMeshTest, TooLongTextIsCutBeforeTheCharacterThatCrossesTheLimit)
{
    Font& font = MakeLayoutFont();
    TextMesh& textMesh = NewTextMesh(font);
    // A two-byte character at bytes 16,382 and 16,383: a cut at 16,383 bytes
    // would split it.
    const std::string text = std::string(16382, 'A') + "\xC3\xA9";
    // Capturing starts just before SetText, so the single entry expected is the warning from that
    // call. It reports the full 16,384 bytes, not the length after the cut.
    LogCapture capture;
    textMesh.SetText(core::string(text.c_str(), text.size()));
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "String too long for TextMesh (length 16384). Cutting off characters.");
    EXPECT_EQ(textMesh.m_Text.size(), text.size()) << "the stored text is kept";
    const dynamic_array<CachedTextMeshGenerator*>& cache = GetTextMeshGeneratorCache();
    ASSERT_EQ(cache.size(), 1u);
    // The size is asserted first because the next check reads the last unit by index.
    ASSERT_EQ(cache[0]->text.size(), 16382u);
    EXPECT_EQ(cache[0]->text[16381], u'A') << "no replacement character at the end";
    EXPECT_EQ(textMesh.GetMesh()->GetVertexCount(), 4u * 16382);
}

TEST_F(TextMeshTest, SameTextTwiceRegeneratesOnce)
{
    Font& font = MakeLayoutFont();
    TextMesh& textMesh = NewTextMesh(font);
    // The reference is taken before any text is set and stays in use, so regeneration has to
    // refill this same Mesh object.
    Mesh& mesh = *textMesh.GetMesh();
    textMesh.SetText("AB");
    EXPECT_EQ(mesh.GetVertexCount(), 8u);
    // With the flags cleared, a flag seen later can only come from the calls that follow.
    mesh.ClearDirtyFlags(0xFF);
    textMesh.SetText("AB");
    EXPECT_EQ(mesh.GetDirtyFlags(), 0u) << "an equal text leaves the mesh alone";
    textMesh.SetText("A");
    EXPECT_NE(mesh.GetDirtyFlags(), 0u);
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
}

TEST_F(TextMeshTest, RendererAddedLaterGetsTheMeshAndTheFontsMaterialInAnEmptySlot)
{
    Font& font = MakeLayoutFont();
    Material& material = Make<Material>("Font Material");
    font.m_DefaultMaterial = &material;
    Material& own = Make<Material>("Own");

    GameObject& gameObject = NewGameObject();
    TextMesh& textMesh = Add<TextMesh>(gameObject);
    textMesh.m_Font = &font;
    textMesh.SetText("A");
    // Nothing is called on the text mesh after this, so adding the renderer must itself trigger
    // the attachment.
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    EXPECT_EQ(renderer.GetMeshID(), textMesh.GetMesh()->GetInstanceID());
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), material.GetInstanceID());

    // A material of the renderer's own is kept.
    renderer.SetMaterial(own.GetInstanceID(), 0);
    // Attaching again fills an empty material slot only, so the occupied slot 0 is left as it is.
    textMesh.AttachToMeshRenderer();
    EXPECT_EQ(renderer.GetMaterial(0), own.GetInstanceID());
}

TEST_F(TextMeshTest, FontRebuildRegeneratesEveryTextMesh)
{
    Font& font = MakeLayoutFont();
    TextMesh& first = NewTextMesh(font);
    // This one has no renderer, which shows that regeneration does not depend on one.
    TextMesh& second = NewTextMesh(font, false);
    first.SetText("AB");
    second.SetText("B");
    first.GetMesh()->ClearDirtyFlags(0xFF);
    second.GetMesh()->ClearDirtyFlags(0xFF);
    // A text changed directly shows only after the next regeneration.
    second.m_Text = "BAB";
    OnFontTextureChanged();
    // The first mesh's text has not changed, so unlike SetText with an equal string, a font
    // rebuild must not skip it.
    EXPECT_NE(first.GetMesh()->GetDirtyFlags(), 0u);
    // "BAB" makes three quads, so 12 vertices; the earlier "B" had 4.
    EXPECT_EQ(second.GetMesh()->GetVertexCount(), 12u);
}

TEST_F(TextMeshTest, InactiveTextMeshIsNotBuiltWhenAwakened)
{
    Font& font = MakeLayoutFont();
    // The object is inactive from the start, so neither adding the components nor the explicit
    // awake call below may hand a mesh to the renderer.
    GameObject& gameObject = NewGameObject(false);
    MeshRenderer& renderer = Add<MeshRenderer>(gameObject);
    TextMesh& textMesh = Add<TextMesh>(gameObject);
    textMesh.m_Font = &font;
    textMesh.m_Text = "AB";
    textMesh.AwakeAfterLoad(kAwakeCreatedFromCode);
    EXPECT_EQ(renderer.GetMeshID(), kInstanceIDNone);
}
} // namespace
