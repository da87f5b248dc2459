/*
 * Tests the GUI text component from its defaults and stored form to the matrices it draws with and
 * the rectangle it reports. The fixture empties the shared layout and font caches around each test
 * and fakes an 800 by 600 display. A typical test makes a text on a game object, clears the device
 * log, draws, and then derives the expected matrices from the one layout left in the cache. The
 * device log must therefore be cleared after setup, and the layout cache must hold a single entry
 * when a test reads it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Modules/TextRendering/CachedTextMeshGenerator.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Tests/TextLayoutTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestSupport.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"

using namespace TextRendering;

namespace
{
// Stands in for the display size query. Positions are fractions of these numbers in pixel mode, so
// x 0.5 becomes 400 and y 0.25 becomes 150. Both pointers are written without a check and must be
// valid.
bool ScreenOf800By600(int* width, int* height)
{
    *width = 800;
    *height = 600;
    return true;
}

// The tolerance is absolute. Near 403 neighbouring floats are about 3e-5 apart, so a pixel
// translation has to match exactly, while small scales such as 0.05 may differ by rounding.
void ExpectMatrixEq(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* what)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.Get(row, column), expected.Get(row, column), 1e-5f) << what << " at " << row << ", " << column;
}

class GUITextTest : public TextLayoutTest
{
protected:
    // The caches are emptied before the test as well as after it, because OnlyLayout counts
    // entries and the default font lookup is cached. The size override is in place before
    // ScreenManager::Create, so a size query made during creation already gets 800 by 600.
    void SetUp() override
    {
        TextLayoutTest::SetUp();
        ClearCachedTextGenerators();
        ResetCachedDefaultFont();
        ResetGUITextDefaultFont();
        m_ScreenManagerServicesSeam->mainDisplaySize = &ScreenOf800By600;
        ScreenManager::Create();
    }
    // The game objects are destroyed before the base fixture is torn down, because their texts
    // still refer to fonts made through it.
    void TearDown() override
    {
        ScreenManager::Destroy();
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectChecked(gameObject);
        ClearCachedTextGenerators();
        ResetCachedDefaultFont();
        ResetGUITextDefaultFont();
        TextLayoutTest::TearDown();
    }

    // A GUI text at the position, its font the layout font with a material.
    GUIText& NewGUIText(const Vector3f& position, Font* font)
    {
        GameObject& gameObject = MakeTestGameObject("GUI Text");
        // Recorded here so that TearDown destroys the object; a test must not destroy it as well.
        m_GameObjects.push_back(&gameObject);
        gameObject.QueryComponent<Transform>()->SetPosition(position);
        GUIText& text = *static_cast<GUIText*>(AddComponentInternal(gameObject, TypeOf<GUIText>(), nullptr));
        // A null font is allowed and leads to the default font lookup when the text is drawn.
        text.m_Font = font;
        return text;
    }
    // The material becomes the fallback that GetFontAndMaterial returns for a text without a
    // material of its own.
    Font& FontWithMaterial()
    {
        Font& font = MakeLayoutFont();
        font.m_DefaultMaterial = &Make<Material>("Font Material");
        return font;
    }
    // Requires that one layout has been generated since the last clear. A test that needs a second
    // layout copies the sizes it wants from the first, calls ClearCachedTextGenerators, and then
    // asks again.
    static CachedTextMeshGenerator& OnlyLayout()
    {
        EXPECT_EQ(GetTextMeshGeneratorCache().size(), 1u);
        return *GetTextMeshGeneratorCache()[0];
    }
    // The view and projection matrices the draw set, before the restore.
    struct SetMatrices
    {
        // Counts every recorded view change, so 0 proves that nothing was drawn.
        int views = 0;
        int projections = 0;
        Matrix4x4f view = Matrix4x4f::identity;
        Matrix4x4f projection = Matrix4x4f::identity;
    };
    // Scans the whole log but keeps the first matrix of each kind. The draw sets its own matrices
    // first and puts the old ones back later, so the last ones would be the restored ones.
    SetMatrices FirstSetMatrices() const
    {
        SetMatrices found;
        for (const GfxRecordedCall& call : m_Device.GetLog())
        {
            // The left operand is tested first, so other operations leave the counter alone. The
            // increment then counts each match, while the copy happens just when the old count was
            // 0.
            if (call.GetOperation() == kGfxOpSetViewMatrix && found.views++ == 0)
                found.view = call.Get<const Matrix4x4f&>(0);
            // Calls recorded at a greater depth are neither counted nor copied.
            if (call.GetOperation() == kGfxOpSetProjectionMatrix && call.GetDepth() == 0 && found.projections++ == 0)
                found.projection = call.Get<const Matrix4x4f&>(0);
        }
        return found;
    }

    std::vector<GameObject*> m_GameObjects;
    Seam<ScreenManagerServices>::ScopedOverride m_ScreenManagerServicesSeam;
    ShaderPassContext m_PassContext{kMemDefault};
};

// Reset is called twice: on a fresh object to check the defaults, and on a fully changed one to
// see which fields it touches.
TEST_F(GUITextTest, DefaultsAndResetRestoreThePlacementFieldsOnly)
{
    Font& font = MakeLayoutFont();
    GUIText* text = CreateObjectFromCode<GUIText>();
    // This text has no game object, so it is handed to m_Objects and not to m_GameObjects.
    m_Objects.push_back(text);
    text->Reset();
    EXPECT_EQ(text->m_Text, "");
    EXPECT_EQ(text->m_FontSize, 0);
    EXPECT_EQ(text->m_FontStyle, 0);
    EXPECT_TRUE(text->m_RichText);
    EXPECT_EQ(text->m_Color, ColorRGBA32(255, 255, 255, 255));

    // Each value differs from the field's default, so a field that Reset restores can be told from
    // one that it leaves alone.
    text->m_Text = "kept";
    text->m_Anchor = 4;
    text->m_Alignment = 2;
    text->m_PixelOffset = Vector2f(3, 4);
    text->m_LineSpacing = 2;
    text->m_TabSize = 8;
    text->m_Font = &font;
    text->m_FontSize = 12;
    text->m_FontStyle = 1;
    text->m_Color = ColorRGBA32(1, 2, 3, 4);
    text->m_PixelCorrect = false;
    text->m_RichText = false;
    text->Reset();
    // Everything is widened to double so that integers, floats, flags and instance ids fit one
    // table; 32-bit integers convert to double without loss.
    struct Row
    {
        const char* field;
        double value;
        double expected;
    };
    // The first seven rows return to their defaults. The last five keep what was assigned above:
    // size, style, rich text, font and colour survive a Reset.
    const Row rows[] = {
        {"m_Anchor", double(text->m_Anchor), 0},
        {"m_Alignment", double(text->m_Alignment), 0},
        {"m_PixelOffset.x", text->m_PixelOffset.x, 0},
        {"m_PixelOffset.y", text->m_PixelOffset.y, 0},
        {"m_LineSpacing", text->m_LineSpacing, 1},
        {"m_TabSize", text->m_TabSize, 4},
        {"m_PixelCorrect", double(text->m_PixelCorrect), 1},
        {"m_FontSize", double(text->m_FontSize), 12},
        {"m_FontStyle", double(text->m_FontStyle), 1},
        {"m_RichText", double(text->m_RichText), 0},
        {"m_Font", double(text->m_Font.GetInstanceID()), double(font.GetInstanceID())},
        {"m_Color.r", double(text->m_Color.r), 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.value, row.expected) << row.field;
    EXPECT_EQ(text->m_Text, "kept");
}

TEST_F(GUITextTest, StoredFormRoundTripsAndNamesItsFields)
{
    Font& font = FontWithMaterial();
    GUIText* source = CreateObjectFromCode<GUIText>();
    m_Objects.push_back(source);
    // Gives line spacing and tab size, which are not assigned below, their defaults of 1 and 4.
    source->Reset();
    source->m_Text = "Hi";
    source->m_Anchor = 5;
    source->m_Alignment = 3;
    source->m_PixelOffset = Vector2f(1.5f, -2);
    source->m_Font = &font;
    source->m_Material = static_cast<Material*>(font.m_DefaultMaterial);
    source->m_FontSize = 20;
    source->m_FontStyle = 3;
    source->m_Color = ColorRGBA32(9, 8, 7, 6);
    source->m_PixelCorrect = false;

    // The expected size adds up to 84 bytes. The two letters of "Hi" follow a 4 byte length and
    // need 2 bytes of padding, and the two trailing bools are padded in the same way, so a change
    // of field order can change the total.
    const std::vector<uint8_t> bytes = WriteBinaryWith([source](StreamBinaryWriter& writer) { source->DispatchTransferWrite(writer); });
    // "m_GameObject" 12, "m_Enabled" 1 + 3, the text 4 + 2 + 2, 2 shorts,
    // 2 floats, 2 floats, 2 references of 12, 2 ints, colour 4, 2 bools + 2.
    EXPECT_EQ(bytes.size(), 12u + 4 + 8 + 4 + 8 + 8 + 24 + 8 + 4 + 4);
    GUIText* copy = CreateObjectFromCode<GUIText>();
    m_Objects.push_back(copy);
    // Declared before the reader, and so destroyed after it, because the reader works on this
    // cache.
    BytesCache cache(bytes);
    StreamBinaryReader reader(kNoTransferFlags);
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    copy->DispatchTransferRead(reader);
    EXPECT_EQ(copy->m_Text, "Hi");
    EXPECT_EQ(copy->m_PixelOffset.x, 1.5f);
    EXPECT_FALSE(copy->m_PixelCorrect);
    EXPECT_EQ(copy->m_Material.GetInstanceID(), font.m_DefaultMaterial.GetInstanceID());
    // Writing the copy again and comparing all bytes covers the fields that have no check of their
    // own above.
    EXPECT_EQ(WriteBinaryWith([copy](StreamBinaryWriter& writer) { copy->DispatchTransferWrite(writer); }), bytes);

    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    source->DispatchTransferTypeTree(builder);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Type(), "GUIText");
    EXPECT_EQ(root.Version(), 3);
    struct Row
    {
        const char* name;
        const char* type;
        uint32_t flags; // the two meta flags named by the stored form
    };
    // The rows are in stored order and are compared by position, so a field inserted or moved in
    // the transfer must be inserted or moved here too.
    const Row expected[] = {
        {"m_GameObject", "PPtr<GameObject>", 0},
        {"m_Enabled", "UInt8", 0},
        {"m_Text", "string", 0},
        {"m_Anchor", "SInt16", 0},
        {"m_Alignment", "SInt16", 0},
        {"m_PixelOffset", "Vector2f", 0x200000},
        {"m_LineSpacing", "float", 0},
        {"m_TabSize", "float", 0},
        {"m_Font", "PPtr<Font>", 0},
        {"m_Material", "PPtr<Material>", 0},
        {"m_FontSize", "int", 0},
        {"m_FontStyle", "int", 0x800000},
        {"m_Color", "ColorRGBA", 0x200000}, // the colour's own flow style
        {"m_PixelCorrect", "bool", 0},
        {"m_RichText", "bool", 0},
    };
    size_t row = 0;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next(), ++row)
    {
        // Stops before the table is indexed past its end when the tree has more children than
        // rows. The count check after the loop catches a tree with fewer.
        ASSERT_LT(row, std::size(expected));
        EXPECT_STREQ(child.Name(), expected[row].name);
        EXPECT_STREQ(child.Type(), expected[row].type) << expected[row].name;
        // The mask 0xA00000 is 0x800000 and 0x200000 together, the two flags used in the table;
        // other meta flags are ignored.
        EXPECT_EQ(child.MetaFlags() & 0xA00000u, expected[row].flags) << expected[row].name;
    }
    EXPECT_EQ(row, std::size(expected));
    for (const char* name : {"x", "y"})
        EXPECT_FALSE(root.FindByPath((std::string("m_PixelOffset.") + name).c_str()).IsNull()) << name;
}

// The text is not empty, so the absent font alone is what stops the draw. It must stop before a
// layout is made, hence the empty cache at the end.
TEST_F(GUITextTest, MissingDefaultFontIsAPlainLogAndNothingIsDrawn)
{
    GUIText& text = NewGUIText(Vector3f(0.5f, 0.5f, 0), nullptr);
    text.m_Text = "AB";
    m_Device.ClearLog();
    LogCapture capture;
    text.RenderGUIElement(Rectf(0, 0, 800, 600), m_PassContext);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    // Fatal on mismatch, because the checks below index the first entry.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Couldn't load default font!");
    EXPECT_EQ(entries[0].mode & kLogModeLog, uint32_t(kLogModeLog));
    EXPECT_EQ(FirstSetMatrices().views, 0) << "nothing drawn";
    EXPECT_EQ(GetTextMeshGeneratorCache().size(), 0u);
}

// The expected view applies three steps to a layout point, right to left: shift by the anchor,
// flip y, move to the pixel position. Layout y grows downwards and screen y upwards, so a point at
// y ends at 149 + oy - y.
TEST_F(GUITextTest, PixelCorrectDrawPlacesTheTextOnWholePixelsAndRestoresTheMatrices)
{
    Font& font = FontWithMaterial();
    GUIText& text = NewGUIText(Vector3f(0.5f, 0.25f, 0), &font);
    text.m_Text = "AB\nA";
    text.m_Anchor = 4;
    text.m_Alignment = 1;
    text.m_PixelOffset = Vector2f(3.3f, -1.2f);
    const Matrix4x4f viewBefore = m_Device.GetViewMatrix();
    const Matrix4x4f projectionBefore = m_Device.GetProjectionMatrix();
    m_Device.ClearLog();
    // The rectangle starts at 10, 20, yet the expected position has no trace of that; just its
    // size enters the result.
    text.RenderGUIElement(Rectf(10, 20, 800, 600), m_PassContext);

    const CachedTextMeshGenerator& layout = OnlyLayout();
    const float w = layout.textRect.width;
    const float h = layout.textRect.height;
    ASSERT_GT(w, 0);
    // Anchor 4 moves the text left by half its width and alignment 1 moves it right by half, each
    // rounded on its own. A width of 20 gives -10 + 10 = 0, but a width of 21 gives -10 + 11 = 1,
    // so the two terms must not be cancelled.
    const float ox = std::floor(-w / 2 + 0.5f) + std::floor(w / 2 + 0.5f);
    const float oy = std::floor(h / 2 + 0.5f);
    const SetMatrices set = FirstSetMatrices();
    Matrix4x4f place, flip, shift, projection;
    // 800 x 0.5 + 3.3, rounded: 403; 600 x 0.25 - 1.2, rounded: 149.
    place.SetTranslate(Vector3f(403, 149, 0));
    flip.SetScale(Vector3f(1, -1, 1));
    shift.SetTranslate(Vector3f(ox, -oy, 0));
    // One unit is one pixel here, unlike the unit square of the viewport mode.
    projection.SetOrtho(0, 800, 0, 600, -1, 100);
    ExpectMatrixEq(set.view, place * flip * shift, "view");
    ExpectMatrixEq(set.projection, projection, "projection");
    ExpectMatrixEq(m_Device.GetViewMatrix(), viewBefore, "restored view");
    ExpectMatrixEq(m_Device.GetProjectionMatrix(), projectionBefore, "restored projection");
}

// Without pixel correction, positions are fractions of the viewport and the text size comes from
// the transform scale, the font's pixel scale and a factor of 0.05.
TEST_F(GUITextTest, ViewportDrawScalesByTheTransformAndThePixelScale)
{
    Font& font = FontWithMaterial();
    font.GetImpl().m_PixelScale = 0.5f;
    GUIText& text = NewGUIText(Vector3f(0.5f, 0.25f, 0), &font);
    text.GetGameObject().QueryComponent<Transform>()->SetLocalScale(Vector3f(2, 3, 1));
    text.m_Text = "AB";
    text.m_Anchor = 8;
    text.m_Alignment = 2;
    text.m_PixelCorrect = false;
    m_Device.ClearLog();
    text.RenderGUIElement(Rectf(0, 0, 800, 600), m_PassContext);

    const CachedTextMeshGenerator& layout = OnlyLayout();
    const float w = layout.textRect.width;
    const float h = layout.textRect.height;
    const float ox = -w + w; // lower right, then the right alignment's shift
    // A lower anchor lifts the text by its full height, so its bottom edge lands on the position:
    // 0.25 - oy * sy + h * sy is 0.25.
    const float oy = h;
    // Gives 0.05 across and, below, -0.075 down. The minus sign in sy does the flip that pixel
    // mode does with a matrix of its own.
    const float sx = 2 * 0.5f * 0.05f;
    const float sy = 3 * 0.5f * -0.05f;
    Matrix4x4f translation, scale, projection;
    translation.SetTranslate(Vector3f(0.5f + ox * sx, 0.25f - oy * sy, 0));
    scale.SetScale(Vector3f(sx, sy, 1));
    projection.SetOrtho(0, 1, 0, 1, -1, 100);
    const SetMatrices set = FirstSetMatrices();
    ExpectMatrixEq(set.view, translation * scale, "view");
    ExpectMatrixEq(set.projection, projection, "projection");
}

// Covers both modes with one text. The pixel scale of 0.5 shows up in the viewport half alone.
TEST_F(GUITextTest, ScreenRectStartsAtTheAnchorOffsetWithoutTheAlignmentShift)
{
    Font& font = FontWithMaterial();
    font.GetImpl().m_PixelScale = 0.5f;
    GUIText& text = NewGUIText(Vector3f(0.5f, 0.25f, 0), &font);
    text.m_Text = "AB\nA";
    text.m_Anchor = 4;
    text.m_Alignment = 1;
    text.m_PixelOffset = Vector2f(3.3f, -1.2f);

    const Rectf pixels = text.GetScreenRect();
    const CachedTextMeshGenerator& pixelLayout = OnlyLayout();
    const float w = pixelLayout.textRect.width;
    const float h = pixelLayout.textRect.height;
    EXPECT_FLOAT_EQ(pixels.x, std::floor(-w / 2 + 0.5f) + 403);
    // The rectangle's y is its lower edge: the top edge at oy + 149, minus the height.
    EXPECT_FLOAT_EQ(pixels.y, std::floor(h / 2 + 0.5f) + 149 - h);
    EXPECT_FLOAT_EQ(pixels.width, w);
    EXPECT_FLOAT_EQ(pixels.height, h);

    text.m_PixelCorrect = false;
    // The sizes of the first layout have been copied, and without this the next one could make a
    // second cache entry.
    ClearCachedTextGenerators();
    const Rectf viewport = text.GetScreenRect();
    const CachedTextMeshGenerator& layout = OnlyLayout();
    const float vw = layout.textRect.width;
    const float vh = layout.textRect.height;
    const float sx = 0.5f * 0.05f;
    const float sy = 0.5f * -0.05f;
    // The top edge in pixels. For a height of 20 it is (0.25 + 10 * 0.025) * 600 = 300, and
    // height0 is 20 * -0.025 * 600 = -300.
    const float y0 = (0.25f - vh / 2 * sy) * 600;
    const float height0 = vh * sy * 600;
    // The pixel offset of 3.3, -1.2 has no part in this mode.
    EXPECT_FLOAT_EQ(viewport.x, (-vw / 2 * sx + 0.5f) * 800);
    EXPECT_FLOAT_EQ(viewport.width, vw * sx * 800);
    // Adding the negative height moves y to the lower edge, and the sign is dropped below, so a
    // height of 20 gives y 0 and height 300.
    EXPECT_FLOAT_EQ(viewport.y, y0 + height0);
    EXPECT_FLOAT_EQ(viewport.height, -height0);
}

// The font is present, so the empty string alone must end both calls early, and without a log
// entry.
TEST_F(GUITextTest, EmptyTextNeitherDrawsNorHasARectangle)
{
    Font& font = FontWithMaterial();
    GUIText& text = NewGUIText(Vector3f(0.5f, 0.5f, 0), &font);
    m_Device.ClearLog();
    LogCapture capture;
    text.RenderGUIElement(Rectf(0, 0, 800, 600), m_PassContext);
    const Rectf rect = text.GetScreenRect();
    EXPECT_EQ(rect.x, 0);
    EXPECT_EQ(rect.y, 0);
    EXPECT_EQ(rect.width, 0);
    EXPECT_EQ(rect.height, 0);
    EXPECT_EQ(FirstSetMatrices().views, 0);
    EXPECT_EQ(capture.Entries().size(), 0u);
}

TEST_F(GUITextTest, OwnMaterialWinsAndAFontWithoutOneLendsItsDefault)
{
    Font& font = FontWithMaterial();
    Material& own = Make<Material>("Own");
    GUIText& text = NewGUIText(Vector3f(0, 0, 0), &font);
    // The text has no material yet, so the font's default is returned.
    EXPECT_EQ(text.GetFontAndMaterial().second, static_cast<Material*>(font.m_DefaultMaterial));
    text.m_Material = &own;
    EXPECT_EQ(text.GetFontAndMaterial().first, &font);
    EXPECT_EQ(text.GetFontAndMaterial().second, &own);
}
} // namespace
