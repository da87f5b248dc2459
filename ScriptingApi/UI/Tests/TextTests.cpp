/*
 * Tests the text component: its settings record, the text generation and mesh it feeds, and the
 * tracker that tells texts when a font's texture is rebuilt. A typical test makes a font and a
 * canvas, puts a text on the canvas, changes it through setters that mark it dirty, and calls
 * Frame, which runs the pending rebuilds and uploads the mesh. Static fonts with a single known
 * glyph give exact numbers; dynamic fonts serve where sizes or texture rebuilds matter. The
 * helpers before the fixture store a record of another class and read it back into the current
 * one.
 */
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/TextRenderingServices.h"
#include "Modules/TextRendering/Tests/TextRenderingTestSupport.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Serialize/Managed/ManagedCommandRunner.h"
#include "Runtime/Serialize/Managed/ManagedSerializationScripts.h"
#include "Runtime/Serialize/Managed/SerializationCommands.h"
#include "Runtime/Serialize/SafeReader.h"
#include "Runtime/Serialize/Tests/SerializeTestSupport.h"
#include "ScriptingApi/UI/Tests/UIToolkitTestSupport.h"
#include "ScriptingApi/UI/Text.h"
#include "ScriptingApi/UI/UI.h"
#include "ScriptingApi/UI/VertexHelper.h"

namespace
{
using managed::Ref;
using VeltoEngine::FontStyle;
using VeltoEngine::HorizontalOverflowMode;
using VeltoEngine::TextAnchor;
using VeltoEngine::UIVertex;
using VeltoEngine::Vector2;
using VeltoEngine::VerticalOverflowMode;
using VeltoEngine::UI::CanvasUpdateRegistry;
using VeltoEngine::UI::FontData;
using VeltoEngine::UI::FontUpdateTracker;
using VeltoEngine::UI::Text;

using TextPoint = uitest::VertexPoint;
using uitest::UploadedPositions;

Ref<managed::String> Str(const char* utf8)
{
    return managed::String::Create(utf8);
}

// A text's settings as an older build stored them, under the former names,
// with sizes out of range.
class OldFontData final : public managed::Object
{
    MANAGED_CLASS(OldFontData, managed::Object)

public:
    Ref<VeltoEngine::Font> font;
    // Above the largest size kept on reading, 300. The minimum is larger still and the maximum
    // smaller than both, so each of the three needs its own correction.
    int32_t fontSize = 400;
    FontStyle fontStyle = FontStyle::Bold;
    bool m_BestFit = true;
    int32_t m_MinSize = 500;
    int32_t m_MaxSize = 5;
    TextAnchor alignment = TextAnchor::LowerRight;
    bool richText = false;
    float m_LineSpacing = 2.0f;
};

void OldFontData::Describe(managed::ClassBuilder<OldFontData>& d)
{
    using namespace managed;
    // The image name has to match the one in IsTextTestsScriptImage and the one registered by the
    // test, or the record is not taken for a script class.
    d.Name("Old", "FontData", "OldTextTests.dll").Serializable();
    // These strings, not the C++ member names, are what the class exposes to the transfer and the
    // reader matches against.
    d.Field("font", &OldFontData::font, kFieldPublic);
    d.Field("fontSize", &OldFontData::fontSize, kFieldPublic);
    d.Field("fontStyle", &OldFontData::fontStyle, kFieldPublic);
    d.Field("m_BestFit", &OldFontData::m_BestFit, kFieldPublic);
    d.Field("m_MinSize", &OldFontData::m_MinSize, kFieldPublic);
    d.Field("m_MaxSize", &OldFontData::m_MaxSize, kFieldPublic);
    d.Field("alignment", &OldFontData::alignment, kFieldPublic);
    d.Field("richText", &OldFontData::richText, kFieldPublic);
    d.Field("m_LineSpacing", &OldFontData::m_LineSpacing, kFieldPublic);
}
MANAGED_CLASS_DEFINE(OldFontData)

// Records serialize from script images: the toolkit's and the old one here.
bool IsTextTestsScriptImage(ScriptingImage image)
{
    return image == managed::FindImage(VeltoEngine::kUIAssembly) || image == managed::FindImage("OldTextTests.dll");
}
// Only the script image query is answered here; the other two entries stay null.
const ManagedSerializationScriptQueries kTextTestsQueries = {nullptr, &IsTextTestsScriptImage, nullptr};

// Reads what `written` stores through its type tree into `instance`, as an
// older file is read.
void ConvertingRead(managed::Object* written, managed::Object* instance)
{
    // Writing and describing run the same transfer over the same object, so the bytes and the type
    // tree agree field by field.
    const std::vector<uint8_t> bytes =
        WriteBinaryWith([&](StreamBinaryWriter& writer) { TransferManagedObject(writer, written, written->GetClass(), nullptr); });
    TypeTree tree;
    TypeTreeBuilder builder(tree, kNoTransferFlags);
    builder.SetNativeRange(written, 16);
    builder.SetManagedRange(written, written->GetClass()->GetInstanceSize());
    builder.EnterField("Base", "MonoBehaviour", nullptr, kNoFieldMetaFlags);
    TransferManagedObject(builder, written, written->GetClass(), nullptr);
    builder.LeaveField();
    BytesCache cache(bytes);
    SafeReader reader(kNoTransferFlags, kMemDefault, tree.Root(), 0, bytes.size());
    reader.GetCachedReader().InitRead(cache.Cache(), 0, bytes.size());
    SafeReadEnterField(reader, "Base", "MonoBehaviour", nullptr, kSafeReadAcceptAnyType);
    // The frame was entered as MonoBehaviour; it now takes the name of the class being filled,
    // before that class's fields are read.
    SafeReadSetFrameTypeName(reader, instance->GetClass()->GetName());
    TransferManagedObject(reader, instance, instance->GetClass(), nullptr);
    SafeReadLeaveField(reader);
}

class TextTest : public uitest::UIToolkitTest
{
    // Held as a member, so the override lasts for the whole test and ends when the fixture is
    // destroyed.
    Seam<TextRendering::TextRenderingServices>::ScopedOverride m_TextRenderingServicesSeam;

protected:
    void SetUp() override
    {
        UIToolkitTest::SetUp();
        TextRendering::Font::InitializeClass();
        m_TextRenderingServicesSeam.Install(nullptr);
        // Room for a font texture to grow.
        m_SavedMaxTextureSize = GetGraphicsCaps().maxTextureSize;
        // The capabilities outlive the test, so TearDown puts the old limit back.
        GetGraphicsCaps().maxTextureSize = 4096;
        // Called for its effect: the registry exists before a test sends the first frame.
        CanvasUpdateRegistry::get_instance();
        uitest::ModifierCalls().clear();
    }
    void TearDown() override
    {
        UIToolkitTest::TearDown();
        GetGraphicsCaps().maxTextureSize = m_SavedMaxTextureSize;
    }

    // A dynamic font over DejaVu Sans with its own texture.
    TextRendering::Font& MakeDynamicFont(const char* name, int32_t size = 16) { return uitest::MakeDejaVuFont(m_Assets, name, size); }
    // A static font of its own size with one glyph, 'A': advance 20, 16
    // wide and 24 high on the baseline.
    TextRendering::Font& MakeStaticFont(const char* name, int32_t size)
    {
        TextRendering::Font& font = *CreateObjectFromCode<TextRendering::Font>();
        font.Reset();
        font.SetName(name);
        font.m_FontSize = size;
        // Matches the ascent and descent below: 24 + 8 = 32 per line. The preferred height test
        // counts on this.
        font.m_LineSpacing = 32;
        TextRendering::FontImpl& impl = font.GetImpl();
        impl.m_Ascent = 24;
        impl.m_Descent = -8;
        TextRendering::CharacterInfo info;
        info.index = 'A';
        info.advance = 20;
        // Left 2, top 24, width 16 and a height of -24, which puts the bottom at 24 - 24 = 0, the
        // baseline.
        info.vert = Rectf(2, 24, 16, -24);
        info.uv = Rectf(0, 0, 0.5f, 0.5f);
        impl.m_CharacterRects.push_back(info);
        // The lookup is built from the glyph list, so it has to follow the push; without it the
        // new glyph would not be found.
        impl.RebuildGlyphLookup();
        m_Assets.push_back(&font);
        return font;
    }
    // Shells of the same font compare equal, which lets tests call this again instead of keeping
    // the first result.
    Ref<VeltoEngine::Font> FontShell(TextRendering::Font& font) { return Shell<VeltoEngine::Font>(&font); }

    // A text of the given size on its own object under `parent`.
    Ref<Text> MakeText(const char* name, GameObject& parent, float width = 200.0f, float height = 50.0f)
    {
        ::CanvasRenderer& renderer = MakeRenderer(name, parent);
        GameObject& object = renderer.GetGameObject();
        // Sized before the script is added, so the text finds its final rect when it starts.
        Shell<VeltoEngine::RectTransform>(&object.GetTransform())->set_sizeDelta(Vector2(width, height));
        ::MonoBehaviour& native = AddScript(object, Text::StaticClass());
        return Shell<Text>(&native);
    }
    // The cast is unchecked, so it holds only for a text attached to a live native script, as
    // MakeText returns.
    static ::MonoBehaviour& NativeOf(Text& text) { return *static_cast<::MonoBehaviour*>(text.GetCachedPtr()); }
    static ::CanvasRenderer& RendererOf(Text& text) { return *static_cast<::CanvasRenderer*>(text.get_canvasRenderer()->GetCachedPtr()); }
    // Stands in for a rendered frame: raises the event on which pending rebuilds run, after which
    // the dirty flags are clear and the meshes uploaded.
    static void Frame() { VeltoEngine::Canvas::SendWillRenderCanvases(); }

    // The generator's first `count` vertices, scaled and moved.
    static std::vector<TextPoint> GeneratedPositions(Text& text, int32_t count, float scale, Vector2 offset = Vector2(0, 0))
    {
        std::vector<TextPoint> points;
        Ref<VeltoEngine::TextGenerator::ValueList<UIVertex>> verts = text.get_cachedTextGenerator()->get_verts();
        // There is no check against the list's length, so the count must not exceed it. Callers
        // pass 8 for two letters to leave out the end quad.
        for (int32_t i = 0; i < count; ++i)
        {
            const UIVertex v = verts->GetItem(i);
            points.push_back({v.position.x * scale + offset.x, v.position.y * scale + offset.y});
        }
        return points;
    }

    int32_t m_SavedMaxTextureSize = 0;

    // Null while nobody is subscribed, which is how tests see the tracker come and go.
    static VeltoEngine::Font::TextureRebuiltHandler* Subscribers() { return managed::GetStatics<VeltoEngine::FontStatics>()->textureRebuilt.Get(); }
};

TEST_F(TextTest, ANewTextHasTheDefaultSettingsAndAPlainRecordHasNone)
{
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Text> text = MakeText("Text", canvas.GetGameObject());
    EXPECT_EQ(text->get_fontSize(), 14);
    EXPECT_EQ(text->get_minSize(), 10);
    EXPECT_EQ(text->get_maxSize(), 40);
    EXPECT_TRUE(text->get_richText());
    EXPECT_FALSE(text->get_bestFit());
    EXPECT_FALSE(text->get_alignByGeometry());
    EXPECT_EQ(text->get_alignment(), TextAnchor::UpperLeft);
    EXPECT_EQ(text->get_lineSpacing(), 1.0f);
    EXPECT_EQ(text->get_font(), nullptr);
    EXPECT_EQ(text->get_text()->GetLength(), 0);
    EXPECT_FALSE(text->get_useLegacyMeshPath());
    EXPECT_NE(FontData::get_defaultFontData(), FontData::get_defaultFontData()) << "a new record each time";

    // A record made directly is all zeroes; the usual sizes come from get_defaultFontData and not
    // from construction.
    Ref<FontData> plain = managed::New<FontData>();
    EXPECT_EQ(plain->get_fontSize(), 0);
    EXPECT_EQ(plain->get_maxSize(), 0);
    EXPECT_FALSE(plain->get_richText());
    EXPECT_EQ(plain->get_lineSpacing(), 0.0f);
}

TEST_F(TextTest, EachSetterMarksWhatItAffectsAndOnlyOnAChange)
{
    TextRendering::Font& font = MakeDynamicFont("Dynamic");
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Text> text = MakeText("Text", canvas.GetGameObject());
    // Layout marks are counted through a listener; the other two kinds are read as flags.
    int layouts = 0;
    text->AddLayoutDirtyListener(VeltoEngine::UI::Graphic::Callback::Create([&layouts] { ++layouts; }).Get());
    // Runs the rebuilds caused by creating the text, so the first case starts clean.
    Frame();
    ASSERT_FALSE(text->VerticesDirty());
    Ref<VeltoEngine::Font> shell = FontShell(font);
    // The cases run in order on one text and build on each other: an "again" case passes the value
    // that the case before it left, and the first text cases rely on the text still being empty.
    // Alignment by geometry and emptying through null mark the vertices alone; of these setters
    // only the font marks the material.
    const struct
    {
        const char* what;
        std::function<void(Text&)> set;
        bool vertices, layout, material;
    } cases[] = {
        {"richText", [](Text& t) { t.set_richText(false); }, true, true, false},
        {"richText again", [](Text& t) { t.set_richText(false); }, false, false, false},
        {"bestFit", [](Text& t) { t.set_bestFit(true); }, true, true, false},
        {"minSize", [](Text& t) { t.set_minSize(12); }, true, true, false},
        {"maxSize", [](Text& t) { t.set_maxSize(30); }, true, true, false},
        {"alignment", [](Text& t) { t.set_alignment(TextAnchor::MiddleCenter); }, true, true, false},
        {"alignByGeometry", [](Text& t) { t.set_alignByGeometry(true); }, true, false, false},
        {"alignByGeometry again", [](Text& t) { t.set_alignByGeometry(true); }, false, false, false},
        {"fontSize", [](Text& t) { t.set_fontSize(20); }, true, true, false},
        {"fontSize again", [](Text& t) { t.set_fontSize(20); }, false, false, false},
        {"horizontalOverflow", [](Text& t) { t.set_horizontalOverflow(HorizontalOverflowMode::Overflow); }, true, true, false},
        {"verticalOverflow", [](Text& t) { t.set_verticalOverflow(VerticalOverflowMode::Overflow); }, true, true, false},
        {"lineSpacing", [](Text& t) { t.set_lineSpacing(1.5f); }, true, true, false},
        {"lineSpacing again", [](Text& t) { t.set_lineSpacing(1.5f); }, false, false, false},
        {"fontStyle", [](Text& t) { t.set_fontStyle(FontStyle::Bold); }, true, true, false},
        {"null text while empty", [](Text& t) { t.set_text(nullptr); }, false, false, false},
        {"empty text while empty", [](Text& t) { t.set_text(Str("").Get()); }, false, false, false},
        {"text", [](Text& t) { t.set_text(Str("Hi").Get()); }, true, true, false},
        {"same text", [](Text& t) { t.set_text(Str("Hi").Get()); }, false, false, false},
        {"null text", [](Text& t) { t.set_text(nullptr); }, true, false, false},
        {"font", [&shell](Text& t) { t.set_font(shell.Get()); }, true, true, true},
        {"same font", [&shell](Text& t) { t.set_font(shell.Get()); }, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        layouts = 0;
        c.set(*text);
        EXPECT_EQ(text->VerticesDirty(), c.vertices);
        EXPECT_EQ(layouts, c.layout ? 1 : 0);
        EXPECT_EQ(text->MaterialDirty(), c.material);
        // Clears the marks before the next setter; a leftover mark would be put down to the wrong
        // case.
        Frame();
    }
    EXPECT_EQ(text->get_text()->GetLength(), 0) << "a null text empties it";
    // The setters write through to the record, so the last value set by the cases ends up here.
    FontData& data = *text->GetFontData();
    EXPECT_EQ(data.get_fontSize(), 20);
    EXPECT_EQ(data.get_minSize(), 12);
    EXPECT_EQ(data.get_maxSize(), 30);
    EXPECT_EQ(data.get_lineSpacing(), 1.5f);
    EXPECT_EQ(data.get_fontStyle(), FontStyle::Bold);
    EXPECT_EQ(data.get_font(), shell);
}

TEST_F(TextTest, PixelsPerUnitFollowTheCanvasForDynamicFontsAndTheSizeRatioForStaticOnes)
{
    TextRendering::Font& dynamic = MakeDynamicFont("Dynamic");
    TextRendering::Font& static32 = MakeStaticFont("Static32", 32);
    TextRendering::Font& static0 = MakeStaticFont("Static0", 0);
    ::Canvas& canvas = MakeCanvas("Canvas");
    // A factor of 2.5 equals none of the static font results, so the expected value tells which
    // rule was used.
    canvas.SetScaleFactor(2.5f);
    GameObject& bare = MakeUIObject("No canvas");
    // A static font gives font size over text size: 32 / 16 = 2 and 32 / 64 = 0.5. A zero on
    // either side gives 1 in place of a zero or a division by zero. Without a canvas the result is
    // 1 whatever the ratio, since the same font and size on a canvas give 2.
    const struct
    {
        const char* what;
        bool onCanvas;
        TextRendering::Font* font;
        int32_t size;
        float expected;
    } cases[] = {
        {"no canvas", false, &static32, 16, 1.0f},
        {"no font", true, nullptr, 16, 2.5f},
        {"dynamic font", true, &dynamic, 16, 2.5f},
        {"static 32 on 16", true, &static32, 16, 2.0f},
        {"static 32 on 64", true, &static32, 64, 0.5f},
        {"text size 0", true, &static32, 0, 1.0f},
        {"font size 0", true, &static0, 16, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Ref<Text> text = MakeText("Text", c.onCanvas ? canvas.GetGameObject() : bare);
        if (c.font != nullptr)
            text->set_font(FontShell(*c.font).Get());
        text->set_fontSize(c.size);
        EXPECT_EQ(text->get_pixelsPerUnit(), c.expected);
    }
}

TEST_F(TextTest, GenerationSettingsSendSizesOnlyForADynamicFont)
{
    TextRendering::Font& dynamic = MakeDynamicFont("Dynamic");
    TextRendering::Font& fixed = MakeStaticFont("Static", 32);
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Text> text = MakeText("Text", canvas.GetGameObject());
    // The pivot in the settings comes from the rect transform; two different values show that x
    // and y are not swapped.
    Shell<VeltoEngine::RectTransform>(&NativeOf(*text).GetGameObject().GetTransform())->set_pivot(Vector2(0.25f, 0.75f));
    text->set_color(VeltoEngine::Color(1, 0, 0, 1));
    text->set_fontStyle(FontStyle::Italic);
    text->set_alignment(TextAnchor::LowerRight);
    text->set_bestFit(true);
    text->set_horizontalOverflow(HorizontalOverflowMode::Overflow);
    text->set_font(FontShell(dynamic).Get());
    VeltoEngine::TextGenerationSettings settings = text->GetGenerationSettings(Vector2(30, 40));
    EXPECT_EQ(settings.font, FontShell(dynamic));
    EXPECT_EQ(settings.fontSize, 14);
    EXPECT_EQ(settings.resizeTextMinSize, 10);
    EXPECT_EQ(settings.resizeTextMaxSize, 40);
    EXPECT_TRUE(settings.resizeTextForBestFit);
    EXPECT_EQ(settings.fontStyle, FontStyle::Italic);
    EXPECT_EQ(settings.textAnchor, TextAnchor::LowerRight);
    EXPECT_EQ(settings.color.r, 1.0f);
    EXPECT_EQ(settings.color.g, 0.0f);
    // The settings hold the overflow modes as integers: 1 is the Overflow just set, 0 the
    // untouched default.
    EXPECT_EQ(settings.horizontalOverflow, 1);
    EXPECT_EQ(settings.verticalOverflow, 0);
    EXPECT_TRUE(settings.richText);
    EXPECT_EQ(settings.lineSpacing, 1.0f);
    EXPECT_EQ(settings.scaleFactor, 1.0f);
    EXPECT_EQ(settings.generationExtents.x, 30.0f);
    EXPECT_EQ(settings.generationExtents.y, 40.0f);
    EXPECT_EQ(settings.pivot.x, 0.25f);
    EXPECT_EQ(settings.pivot.y, 0.75f);
    EXPECT_FALSE(settings.updateBounds);
    EXPECT_FALSE(settings.generateOutOfBounds);

    // A static font has one fixed size, so the sizes go out as 0 and the scale factor carries the
    // ratio instead, here 32 over the default text size of 14.
    text->set_font(FontShell(fixed).Get());
    settings = text->GetGenerationSettings(Vector2(30, 40));
    EXPECT_EQ(settings.fontSize, 0);
    EXPECT_EQ(settings.resizeTextMinSize, 0);
    EXPECT_EQ(settings.resizeTextMaxSize, 0);
    EXPECT_EQ(settings.fontStyle, FontStyle::Italic) << "the style is still sent";
    EXPECT_EQ(settings.scaleFactor, 32.0f / 14.0f);
}

TEST_F(TextTest, TheAnchorPivotIsTheAnchorsCornerOrCentre)
{
    // Anchors count across each row and then down: x is the column times 0.5 and y is 1 less the
    // row times 0.5. Anchor 5 is row 1, column 2, so (1, 0.5). Values outside 0 to 8 give (0, 0).
    const struct
    {
        int32_t anchor;
        Vector2 pivot;
    } cases[] = {{0, {0, 1}},     {1, {0.5f, 1}}, {2, {1, 1}}, {3, {0, 0.5f}}, {4, {0.5f, 0.5f}}, {5, {1, 0.5f}},
                 {6, {0, 0}},     {7, {0.5f, 0}}, {8, {1, 0}}, {9, {0, 0}},    {-1, {0, 0}}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        const Vector2 pivot = Text::GetTextAnchorPivot(static_cast<TextAnchor>(c.anchor));
        EXPECT_EQ(pivot.x, c.pivot.x);
        EXPECT_EQ(pivot.y, c.pivot.y);
    }
}

TEST_F(TextTest, ThePopulatedMeshDropsTheEndQuadAndScalesByUnitsPerPixel)
{
    TextRendering::Font& font = MakeStaticFont("Static", 32);
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Text> text = MakeText("Text", canvas.GetGameObject());
    text->set_font(FontShell(font).Get());
    // Font size 32 on text size 16 is 2 pixels per unit, so the mesh holds the generated positions
    // times 0.5.
    text->set_fontSize(16);
    text->set_text(Str("AA").Get());
    Frame();
    // Four vertices per letter and four for the end: 2 * 4 + 4 = 12. The mesh takes the first 8.
    ASSERT_EQ(text->get_cachedTextGenerator()->get_verts()->GetCount(), 12) << "two letters and the end";
    const std::vector<TextPoint> uploaded = UploadedPositions(RendererOf(*text));
    ASSERT_EQ(uploaded.size(), 8u);
    EXPECT_EQ(uploaded, GeneratedPositions(*text, 8, 0.5f));
    // The second letter starts one advance (20 font pixels, 10 units) on.
    EXPECT_EQ(uploaded[4].x - uploaded[0].x, 10.0f);
    // Two quads of six 16-bit indices each.
    EXPECT_EQ(RendererOf(*text).GetMeshData()->m_IndexBuffer.size(), 12u * sizeof(uint16_t));
}

TEST_F(TextTest, AnEmptyTextClearsTheHelperAndNoFontLeavesItAlone)
{
    TextRendering::Font& font = MakeDynamicFont("Dynamic");
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Text> text = MakeText("Text", canvas.GetGameObject());
    Ref<VeltoEngine::UI::VertexHelper> helper = managed::New<VeltoEngine::UI::VertexHelper>();
    // A marker vertex: it survives when the helper is left alone and is gone when it is cleared.
    helper->AddVertex(VeltoEngine::Vector3(1, 2, 3), VeltoEngine::Color32(1, 2, 3, 4), Vector2(0, 0));

    text->OnPopulateMesh(helper.Get());
    EXPECT_EQ(helper->get_vertexCount(), 1) << "no font";
    text->set_font(FontShell(font).Get());
    text->OnPopulateMesh(helper.Get());
    EXPECT_EQ(helper->get_vertexCount(), 0);
    // Even an empty text generates the end quad, which is dropped from the mesh; that is why the
    // helper is at 0 and the generator at 4.
    EXPECT_EQ(text->get_cachedTextGenerator()->get_verts()->GetCount(), 4) << "the end of the text";
    helper->Dispose();
}

TEST_F(TextTest, APixelPerfectCanvasMovesEveryVertexByTheFirstVertexsSnap)
{
    TextRendering::Font& font = MakeDynamicFont("Dynamic");
    ::Canvas& canvas = MakeCanvas("Canvas");
    canvas.SetPixelPerfect(true);
    // The odd size and the fractional position below put the vertices off whole pixels, so that
    // there is something to snap.
    Ref<Text> text = MakeText("Text", canvas.GetGameObject(), 201.0f, 51.0f);
    Shell<VeltoEngine::RectTransform>(&NativeOf(*text).GetGameObject().GetTransform())->set_anchoredPosition(Vector2(0.3f, 0.2f));
    text->set_font(FontShell(font).Get());
    text->set_text(Str("Hg").Get());
    Frame();
    Ref<VeltoEngine::TextGenerator::ValueList<UIVertex>> verts = text->get_cachedTextGenerator()->get_verts();
    const Vector2 first(verts->GetItem(0).position.x, verts->GetItem(0).position.y);
    // One offset, taken from the first vertex, is added to all of them. Snapping each vertex by
    // itself would distort the letters.
    const Vector2 offset = Vector2::op_Subtraction(text->PixelAdjustPoint(first), first);
    ASSERT_TRUE(Vector2::op_Inequality(offset, Vector2(0, 0))) << "the fixture must need a snap";
    EXPECT_EQ(UploadedPositions(RendererOf(*text)), GeneratedPositions(*text, 8, 1.0f, offset));
}

TEST_F(TextTest, ReadingClampsTheSizesInOrder)
{
    // The font size is held to 0 to 300 first, then the minimum to 0 up to that size, then the
    // maximum to that size up to 300. For 14, 20, 10 the minimum drops from 20 to 14 and the
    // maximum rises from 10 to 14. For 400, 500, 5 the size becomes 300, which leaves 300 as the
    // single choice for the other two.
    const struct
    {
        int32_t size, minSize, maxSize;
        int32_t expectedSize, expectedMin, expectedMax;
    } cases[] = {
        {400, 500, 5, 300, 300, 300},
        {-3, 4, -2, 0, 0, 0},
        {14, 20, 10, 14, 14, 14},
        {14, 10, 40, 14, 10, 40},
        {14, -1, 301, 14, 0, 300},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.minSize << " " << c.maxSize);
        Ref<FontData> data = managed::New<FontData>();
        data->set_fontSize(c.size);
        data->set_minSize(c.minSize);
        data->set_maxSize(c.maxSize);
        data->OnAfterDeserialize();
        EXPECT_EQ(data->get_fontSize(), c.expectedSize);
        EXPECT_EQ(data->get_minSize(), c.expectedMin);
        EXPECT_EQ(data->get_maxSize(), c.expectedMax);
    }
}

TEST_F(TextTest, StoredSettingsUnderFormerNamesAreReadAndClamped)
{
    TextRendering::Font& font = MakeDynamicFont("Dynamic");
    // Registered first, since creating an object of the class and recognising its image both
    // depend on it.
    managed::GetOrCreateImage("OldTextTests.dll")->Register<OldFontData>();
    // The executors are shared by the process and another test may have registered them, so they
    // are added just when absent.
    if (GetSerializationExecutor(kBinaryReadKey) == nullptr)
        RegisterBuiltinSerializationExecutors();
    RegisterDefaultSafeReadConverters();
    // Held in an optional so that the override can be ended right after the read, before the
    // checks.
    std::optional<Seam<ManagedSerializationScriptQueries>::ScopedOverride> managedSerializationScriptQueriesSeam(std::in_place, kTextTestsQueries);
    Ref<OldFontData> old = managed::New<OldFontData>();
    old->font = FontShell(font);
    // Starts from the defaults, such as size 14, line spacing 1 and rich text on, which differ
    // from the stored values and so show what was read.
    Ref<FontData> data = FontData::get_defaultFontData();
    ConvertingRead(old.Get(), data.Get());
    managedSerializationScriptQueriesSeam.reset();
    EXPECT_EQ(data->get_font(), FontShell(font));
    EXPECT_EQ(data->get_fontStyle(), FontStyle::Bold);
    EXPECT_EQ(data->get_alignment(), TextAnchor::LowerRight);
    EXPECT_FALSE(data->get_richText());
    EXPECT_TRUE(data->get_bestFit());
    EXPECT_EQ(data->get_lineSpacing(), 2.0f);
    // The stored 400, 500 and 5 all end at 300, which shows that the read itself ran the clamping,
    // as nothing in this test calls it.
    EXPECT_EQ(data->get_fontSize(), 300);
    EXPECT_EQ(data->get_minSize(), 300);
    EXPECT_EQ(data->get_maxSize(), 300);
}

TEST_F(TextTest, TheTrackerHoldsEnabledTextsPerFontAndIsSubscribedWhileItHoldsAny)
{
    TextRendering::Font& first = MakeDynamicFont("First");
    TextRendering::Font& second = MakeDynamicFont("Second");
    Ref<VeltoEngine::Font> a = FontShell(first);
    Ref<VeltoEngine::Font> b = FontShell(second);
    ::Canvas& canvas = MakeCanvas("Canvas");
    // The tracker and the event are shared by the process, so the test depends on no earlier text
    // being left enabled with a font.
    ASSERT_EQ(FontUpdateTracker::Tracked().GetCount(), 0);
    ASSERT_EQ(Subscribers(), nullptr);
    Ref<Text> one = MakeText("One", canvas.GetGameObject());
    Ref<Text> two = MakeText("Two", canvas.GetGameObject());
    Ref<Text> three = MakeText("Three", canvas.GetGameObject());
    EXPECT_EQ(FontUpdateTracker::Tracked().GetCount(), 0) << "no font, not tracked";

    one->set_font(a.Get());
    EXPECT_NE(Subscribers(), nullptr) << "the first font subscribes";
    FontUpdateTracker::TrackText(one.Get());
    two->set_font(a.Get());
    three->set_font(b.Get());
    ASSERT_EQ(FontUpdateTracker::Tracked().GetCount(), 2);
    // Keeps the set itself, so its later counts can be read even after the tracker drops its
    // entry.
    Ref<FontUpdateTracker::TextSet> ofFirst = FontUpdateTracker::Tracked().GetItem(a);
    EXPECT_EQ(ofFirst->GetCount(), 2) << "tracked twice, kept once";
    std::vector<Text*> order;
    for (Ref<Text> t : *ofFirst)
        order.push_back(t.Get());
    EXPECT_EQ(order, (std::vector<Text*>{one.Get(), two.Get()}));

    // A font change while enabled moves the text.
    three->set_font(a.Get());
    EXPECT_EQ(FontUpdateTracker::Tracked().GetCount(), 1);
    EXPECT_EQ(ofFirst->GetCount(), 3);

    NativeOf(*one).SetEnabled(false);
    NativeOf(*two).SetEnabled(false);
    // Three texts less two; the remaining one keeps the entry and the subscription.
    EXPECT_EQ(ofFirst->GetCount(), 1);
    EXPECT_NE(Subscribers(), nullptr);
    NativeOf(*three).SetEnabled(false);
    EXPECT_EQ(FontUpdateTracker::Tracked().GetCount(), 0);
    EXPECT_EQ(Subscribers(), nullptr) << "the last one unsubscribes";
    // Neither an untracked text nor a font without an entry is an error; both calls change
    // nothing.
    FontUpdateTracker::UntrackText(three.Get());
    FontUpdateTracker::RebuildForFont(a.Get());

    // Enabling tracks the text again under the font it still holds, without a set_font call.
    NativeOf(*two).SetEnabled(true);
    EXPECT_EQ(FontUpdateTracker::Tracked().GetItem(a)->GetCount(), 1);
    EXPECT_NE(Subscribers(), nullptr);
}

TEST_F(TextTest, AFontRebuildOutsideTheCanvasUpdateMarksEverythingAndInvalidatesTheLayout)
{
    TextRendering::Font& font = MakeDynamicFont("Dynamic");
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Text> text = MakeText("Text", canvas.GetGameObject());
    Ref<Text> disabled = MakeText("Disabled", canvas.GetGameObject());
    text->set_font(FontShell(font).Get());
    disabled->set_font(FontShell(font).Get());
    text->set_text(Str("Hg").Get());
    disabled->set_text(Str("Hg").Get());
    Frame();
    NativeOf(*disabled).SetEnabled(false);
    // Gives the disabled text a generated layout, so that the checks below can tell a kept one
    // from a dropped one.
    disabled->get_cachedTextGenerator()->Populate(Str("x").Get(), disabled->GetGenerationSettings(Vector2(10, 10)));
    int layouts = 0;
    // Added after the set-up, so the count covers the font rebuild alone.
    text->AddLayoutDirtyListener(VeltoEngine::UI::Graphic::Callback::Create([&layouts] { ++layouts; }).Get());
    ASSERT_TRUE(text->get_cachedTextGenerator()->m_HasGenerated);

    // Raises the event by hand and outside Frame, so the text is marked for a later rebuild and
    // not redone at once.
    VeltoEngine::Font::InvokeTextureRebuilt_Internal(FontShell(font).Get());
    EXPECT_FALSE(text->get_cachedTextGenerator()->m_HasGenerated);
    EXPECT_TRUE(text->VerticesDirty());
    EXPECT_TRUE(text->MaterialDirty());
    EXPECT_EQ(layouts, 1);
    // Untracked while disabled: its layout is kept.
    EXPECT_TRUE(disabled->get_cachedTextGenerator()->m_HasGenerated);
    // A direct call on a disabled text drops its layout and marks nothing.
    disabled->FontTextureChanged();
    EXPECT_FALSE(disabled->get_cachedTextGenerator()->m_HasGenerated);
    EXPECT_FALSE(disabled->VerticesDirty());
}

TEST_F(TextTest, ARebuildDuringTheCanvasUpdateRedoesOtherTextsAtOnceAndIsIgnoredByThePopulatingText)
{
    TextRendering::Font& font = MakeDynamicFont("Dynamic");
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Text> other = MakeText("Other", canvas.GetGameObject());
    Ref<Text> growing = MakeText("Growing", canvas.GetGameObject(), 2000.0f, 400.0f);
    for (Ref<Text> text : {other, growing})
    {
        text->set_font(FontShell(font).Get());
        text->set_text(Str("a").Get());
        // The modifier logs a call each time a mesh is made, which gives the test a count of mesh
        // rebuilds.
        AddScript(NativeOf(*text).GetGameObject(), uitest::ShiftMeshModifier::StaticClass());
    }
    Frame();
    ASSERT_EQ(uitest::ModifierCalls().size(), 2u);
    uitest::ModifierCalls().clear();
    // Static, because the handler captures nothing; set to 0 separately, as the initial value
    // applies once per process.
    static int s_Rebuilds;
    s_Rebuilds = 0;
    Ref<VeltoEngine::Font::TextureRebuiltHandler> counter =
        VeltoEngine::Font::TextureRebuiltHandler::Create([](VeltoEngine::Font*) { ++s_Rebuilds; });
    VeltoEngine::Font::add_textureRebuilt(counter.Get());

    // Many large glyphs do not fit the texture: it is rebuilt while the
    // growing text lays itself out.
    growing->set_fontSize(120);
    growing->set_text(Str("ABCDEFGHIJKLMNOPQRSTUVWXYZ").Get());
    Frame();
    // Removed before the checks, since a failed ASSERT returns from the test and would leave the
    // counter subscribed.
    VeltoEngine::Font::remove_textureRebuilt(counter.Get());
    // With one texture rebuild the log below holds two entries, with two rebuilds three.
    ASSERT_GE(s_Rebuilds, 1);
    // The other text's mesh was redone inside the rebuild (once), the growing
    // one's only by its own rebuild.
    EXPECT_EQ(uitest::ModifierCalls(), (std::vector<std::string>(1 + s_Rebuilds, "helper")));
    EXPECT_FALSE(other->VerticesDirty());
    EXPECT_FALSE(growing->VerticesDirty());
    // Twenty-six letters of four vertices, with the end quad left out.
    EXPECT_EQ(UploadedPositions(RendererOf(*growing)).size(), 26u * 4u);
}

TEST_F(TextTest, TheMainTextureIsTheFontsThenTheMaterialsThenWhite)
{
    Texture2D& fontTexture = *CreateObjectFromCode<Texture2D>();
    Texture2D& ownTexture = *CreateObjectFromCode<Texture2D>();
    ::Material& fontMaterial = *CreateObjectFromCode<::Material>();
    ::Material& ownMaterial = *CreateObjectFromCode<::Material>();
    for (Object* object : std::initializer_list<Object*>{&fontTexture, &ownTexture, &fontMaterial, &ownMaterial})
        m_Assets.push_back(object);
    // Stored main textures, as a loaded material holds them.
    fontMaterial.GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = &fontTexture;
    ownMaterial.GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = &ownTexture;
    TextRendering::Font& withMaterial = MakeStaticFont("With material", 16);
    withMaterial.m_DefaultMaterial = &fontMaterial;
    TextRendering::Font& bare = MakeStaticFont("Bare", 16);
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Text> text = MakeText("Text", canvas.GetGameObject());
    // The graphic's own default.
    const Ref<VeltoEngine::Texture> white = text->VeltoEngine::UI::Graphic::get_mainTexture();
    // A null expectation stands for the graphic's white default. With both materials present the
    // font's wins; a font without a material counts as none and the graphic's material is asked
    // next.
    const struct
    {
        const char* what;
        TextRendering::Font* font;
        bool ownMaterial;
        Texture* expected;
    } cases[] = {
        {"nothing", nullptr, false, nullptr},
        {"a font without a material", &bare, false, nullptr},
        {"the graphic's material", &bare, true, &ownTexture},
        {"the font's material first", &withMaterial, true, &fontTexture},
        {"the font's material alone", &withMaterial, false, &fontTexture},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        text->set_font(c.font != nullptr ? FontShell(*c.font).Get() : nullptr);
        // Null removes the material of the case before, so the cases do not affect each other.
        text->set_material(c.ownMaterial ? Shell<VeltoEngine::Material>(&ownMaterial).Get() : nullptr);
        const Ref<VeltoEngine::Texture> expected = c.expected != nullptr ? Shell<VeltoEngine::Texture>(c.expected) : white;
        EXPECT_EQ(text->get_mainTexture(), expected);
    }
}

TEST_F(TextTest, PreferredSizesComeFromTheLayoutGeneratorInUnits)
{
    TextRendering::Font& font = MakeStaticFont("Static", 32);
    ::Canvas& canvas = MakeCanvas("Canvas");
    Ref<Text> text = MakeText("Text", canvas.GetGameObject(), 15.0f, 50.0f);
    EXPECT_EQ(text->get_preferredWidth(), 0.0f) << "no font: zero extents";
    text->set_font(FontShell(font).Get());
    text->set_fontSize(16);
    text->set_text(Str("AAA").Get());
    // Three advances of 20 font pixels, in units of two pixels; the height
    // wraps at the rect's 15 units (30 font pixels): a line per letter.
    EXPECT_EQ(text->get_preferredWidth(), 30.0f);
    // Three lines of 32 font pixels are 96, or 48 units.
    EXPECT_EQ(text->get_preferredHeight(), 48.0f);
    EXPECT_EQ(text->get_minWidth(), 0.0f);
    // A negative flexible size tells the layout that the text asks for no share of spare space.
    EXPECT_EQ(text->get_flexibleWidth(), -1.0f);
    EXPECT_EQ(text->get_flexibleHeight(), -1.0f);
    EXPECT_EQ(text->get_layoutPriority(), 0);
}
} // namespace
