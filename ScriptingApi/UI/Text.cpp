/*
 * Implements the UI text component, the font settings it stores, and the tracker that tells texts
 * when a font's texture was rebuilt. Setters compare with the stored value, write it and mark
 * vertices, usually layout too, as dirty; drawing later turns the settings into generator input
 * and copies the generated quads into a VertexHelper. Drawing and measuring use separate
 * generators. An enabled text is registered with the tracker under its current font, so it has to
 * be untracked before that font changes. The tracker holds one subscription to the font event for
 * as long as any font is tracked.
 */
#include "ScriptingApi/UI/Text.h"

#include <algorithm>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ResourcesAndScenes.h"
#include "ScriptingApi/Core/ScriptAttributes.h"
#include "ScriptingApi/UI/CanvasUpdateRegistry.h"
#include "ScriptingApi/UI/UI.h"

namespace VeltoEngine::UI
{
namespace
{
using managed::Ref;

constexpr const char* kBuiltinFontName = "Arial.ttf";
// Upper bound for the sizes that FontData accepts when it is deserialized.
constexpr int32_t kLargestStoredFontSize = 300;

// Asks the engine's own conversion instead of comparing with null, because a reference can outlive
// the object it stands for.
bool IsLiveForText(VeltoEngine::Object* object)
{
    return VeltoEngine::Object::op_Implicit(object);
}

FontUpdateTrackerStatics& FontTrackerStatics()
{
    return *managed::GetStatics<FontUpdateTrackerStatics>();
}

Ref<managed::String> EmptyTextString()
{
    return managed::String::Create("");
}

// Null and zero length count as the same text throughout, so callers need no separate null test.
bool IsEmptyTextString(const managed::String* text)
{
    return text == nullptr || text->GetLength() == 0;
}
} // namespace

// ---- FontData ----

void FontData::Describe(managed::ClassBuilder<FontData>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "FontData", kUIAssembly).Serializable().Implements<ISerializationCallbackReceiver>();
    // The first string is the name the field is serialized under, and FormerlySerializedAs lets
    // data stored under the second name load too. Changing either string cuts off data saved with
    // it.
    d.Field("m_Font", &FontData::m_Font, kFieldPrivate).SerializeField().FormerlySerializedAs("font");
    d.Field("m_FontSize", &FontData::m_FontSize, kFieldPrivate).SerializeField().FormerlySerializedAs("fontSize");
    d.Field("m_FontStyle", &FontData::m_FontStyle, kFieldPrivate).SerializeField().FormerlySerializedAs("fontStyle");
    d.Field("m_BestFit", &FontData::m_BestFit, kFieldPrivate).SerializeField();
    d.Field("m_MinSize", &FontData::m_MinSize, kFieldPrivate).SerializeField();
    d.Field("m_MaxSize", &FontData::m_MaxSize, kFieldPrivate).SerializeField();
    d.Field("m_Alignment", &FontData::m_Alignment, kFieldPrivate).SerializeField().FormerlySerializedAs("alignment");
    d.Field("m_AlignByGeometry", &FontData::m_AlignByGeometry, kFieldPrivate).SerializeField();
    d.Field("m_RichText", &FontData::m_RichText, kFieldPrivate).SerializeField().FormerlySerializedAs("richText");
    d.Field("m_HorizontalOverflow", &FontData::m_HorizontalOverflow, kFieldPrivate).SerializeField();
    d.Field("m_VerticalOverflow", &FontData::m_VerticalOverflow, kFieldPrivate).SerializeField();
    d.Field("m_LineSpacing", &FontData::m_LineSpacing, kFieldPrivate).SerializeField();
    d.Property<&FontData::get_defaultFontData>("defaultFontData", kMethodPublic | kMethodStatic);
    d.Property<&FontData::get_font, &FontData::set_font>("font");
    d.Property<&FontData::get_fontSize, &FontData::set_fontSize>("fontSize");
    d.Property<&FontData::get_fontStyle, &FontData::set_fontStyle>("fontStyle");
    d.Property<&FontData::get_bestFit, &FontData::set_bestFit>("bestFit");
    d.Property<&FontData::get_minSize, &FontData::set_minSize>("minSize");
    d.Property<&FontData::get_maxSize, &FontData::set_maxSize>("maxSize");
    d.Property<&FontData::get_alignment, &FontData::set_alignment>("alignment");
    d.Property<&FontData::get_alignByGeometry, &FontData::set_alignByGeometry>("alignByGeometry");
    d.Property<&FontData::get_richText, &FontData::set_richText>("richText");
    d.Property<&FontData::get_horizontalOverflow, &FontData::set_horizontalOverflow>("horizontalOverflow");
    d.Property<&FontData::get_verticalOverflow, &FontData::set_verticalOverflow>("verticalOverflow");
    d.Property<&FontData::get_lineSpacing, &FontData::set_lineSpacing>("lineSpacing");
    d.Method<&FontData::OnBeforeSerialize>("OnBeforeSerialize", kMethodPrivate | kMethodVirtual);
    d.Method<&FontData::OnAfterDeserialize>("OnAfterDeserialize", kMethodPrivate | kMethodVirtual);
}
MANAGED_CLASS_DEFINE(FontData)

Ref<FontData> FontData::get_defaultFontData()
{
    // A new record for each call: every Text keeps and edits its own, so a shared instance would
    // let one text change the others.
    Ref<FontData> data = managed::New<FontData>();
    data->m_FontSize = 14;
    data->m_LineSpacing = 1.0f;
    data->m_FontStyle = FontStyle::Normal;
    data->m_BestFit = false;
    data->m_MinSize = 10;
    data->m_MaxSize = 40;
    data->m_Alignment = TextAnchor::UpperLeft;
    data->m_HorizontalOverflow = HorizontalOverflowMode::Wrap;
    data->m_VerticalOverflow = VerticalOverflowMode::Truncate;
    data->m_RichText = true;
    data->m_AlignByGeometry = false;
    return data;
}

// Brings loaded sizes into the order min, size, max within 0 to 300. The size must be clamped
// first because it is a bound for the other two, and it keeps each clamp's lower bound at or below
// its upper one. A loaded size of 20 with min 30 and max 10 ends as 20, 20, 20; a size of 400
// becomes 300.
void FontData::OnAfterDeserialize()
{
    m_FontSize = std::clamp(m_FontSize, 0, kLargestStoredFontSize);
    m_MinSize = std::clamp(m_MinSize, 0, m_FontSize);
    m_MaxSize = std::clamp(m_MaxSize, m_FontSize, kLargestStoredFontSize);
}

// ---- Text ----

void Text::Describe(managed::ClassBuilder<UI::Text>& d)
{
    using namespace managed;
    constexpr uint32_t kVirtual = kMethodPublic | kMethodVirtual;
    constexpr uint32_t kHook = kMethodFamily | kMethodVirtual;
    d.Name(kUINamespace, "Text", kUIAssembly).Attribute<AddComponentMenu>("UI/Text").Implements<ILayoutElement>();
    d.Field("m_FontData", &Text::m_FontData, kFieldPrivate).SerializeField();
    d.Field("m_Text", &Text::m_Text, kFieldFamily).SerializeField();
    d.Field("m_TextGenerator", &Text::m_TextGenerator, kFieldPrivate);
    d.Field("m_LayoutTextGenerator", &Text::m_LayoutTextGenerator, kFieldPrivate);
    d.Field("m_IgnoreFontTextureRebuilt", &Text::m_IgnoreFontTextureRebuilt, kFieldFamily);
    // Four vertices reused for each quad while a mesh is populated, so drawing needs no new array.
    d.Field("m_QuadVertices", &Text::m_QuadVertices, kFieldPrivate | kFieldInitOnly);
    d.Property<&Text::get_cachedTextGenerator>("cachedTextGenerator");
    d.Property<&Text::get_cachedTextGeneratorForLayout>("cachedTextGeneratorForLayout");
    d.Property<&Text::get_mainTexture>("mainTexture", kVirtual);
    d.Method<&Text::FontTextureChanged>("FontTextureChanged");
    d.Property<&Text::get_font, &Text::set_font>("font");
    d.Property<&Text::get_text, &Text::set_text>("text", kVirtual);
    d.Property<&Text::get_richText, &Text::set_richText>("richText");
    d.Property<&Text::get_bestFit, &Text::set_bestFit>("bestFit");
    d.Property<&Text::get_minSize, &Text::set_minSize>("minSize");
    d.Property<&Text::get_maxSize, &Text::set_maxSize>("maxSize");
    d.Property<&Text::get_alignment, &Text::set_alignment>("alignment");
    d.Property<&Text::get_alignByGeometry, &Text::set_alignByGeometry>("alignByGeometry");
    d.Property<&Text::get_fontSize, &Text::set_fontSize>("fontSize");
    d.Property<&Text::get_horizontalOverflow, &Text::set_horizontalOverflow>("horizontalOverflow");
    d.Property<&Text::get_verticalOverflow, &Text::set_verticalOverflow>("verticalOverflow");
    d.Property<&Text::get_lineSpacing, &Text::set_lineSpacing>("lineSpacing");
    d.Property<&Text::get_fontStyle, &Text::set_fontStyle>("fontStyle");
    d.Property<&Text::get_pixelsPerUnit>("pixelsPerUnit");
    d.Method<&Text::OnEnable>("OnEnable", kHook);
    d.Method<&Text::OnDisable>("OnDisable", kHook);
    d.Method<&Text::UpdateGeometry>("UpdateGeometry", kHook);
    d.Method<&Text::AssignDefaultFont>("AssignDefaultFont", kMethodFamily);
    d.Method<&Text::GetGenerationSettings>("GetGenerationSettings").Params({"extents"});
    d.Method<&Text::GetTextAnchorPivot>("GetTextAnchorPivot", kMethodPublic | kMethodStatic).Params({"anchor"});
    d.Method<void(VertexHelper*), &Text::OnPopulateMesh>("OnPopulateMesh", kHook).Params({"vh"});
    d.Method<&Text::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    d.Method<&Text::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    d.Property<&Text::get_minWidth>("minWidth", kVirtual);
    d.Property<&Text::get_preferredWidth>("preferredWidth", kVirtual);
    d.Property<&Text::get_flexibleWidth>("flexibleWidth", kVirtual);
    d.Property<&Text::get_minHeight>("minHeight", kVirtual);
    d.Property<&Text::get_preferredHeight>("preferredHeight", kVirtual);
    d.Property<&Text::get_flexibleHeight>("flexibleHeight", kVirtual);
    d.Property<&Text::get_layoutPriority>("layoutPriority", kVirtual);
}
MANAGED_CLASS_DEFINE(UI::Text)

Text::Text() : m_FontData(FontData::get_defaultFontData()), m_Text(EmptyTextString()), m_QuadVertices(managed::NewArray<UIVertex>(4))
{
    // Texts build their geometry through the vertex helper.
    m_UseLegacyMeshPath = false;
}

// Created on first use, with the length of the text at that moment as its starting size. Later
// changes of text keep the same generator.
Ref<TextGenerator> Text::get_cachedTextGenerator()
{
    if (!m_TextGenerator)
        m_TextGenerator = IsEmptyTextString(m_Text.Get()) ? TextGenerator::Create() : TextGenerator::Create(m_Text->GetLength());
    return m_TextGenerator;
}

// Kept apart from the drawing generator so that measuring with other extents does not overwrite
// the vertices and cached state used for drawing.
Ref<TextGenerator> Text::get_cachedTextGeneratorForLayout()
{
    if (!m_LayoutTextGenerator)
        m_LayoutTextGenerator = TextGenerator::Create();
    return m_LayoutTextGenerator;
}

// The font's material comes first because its texture holds the glyphs. Failing a live font,
// material or texture there, the text's own material is asked, and only then the base class.
Ref<Texture> Text::get_mainTexture()
{
    Ref<Font> font = get_font();
    if (IsLiveForText(font.Get()))
    {
        Ref<Material> fontMaterial = font->get_material();
        if (IsLiveForText(fontMaterial.Get()))
            if (Ref<Texture> texture = fontMaterial->get_mainTexture(); IsLiveForText(texture.Get()))
                return texture;
    }
    if (IsLiveForText(m_Material.Get()))
        return m_Material->get_mainTexture();
    return Graphic::get_mainTexture();
}

// Gives the factor between generator pixels and local units; drawing and measuring both divide by
// it. Without a canvas it is 1. A dynamic font, or none, uses the canvas scale. A fixed font is
// scaled from its own size instead: own size 32 shown at 16 gives 2, so its vertices are halved.
float Text::get_pixelsPerUnit()
{
    Ref<Canvas> canvas = get_canvas();
    if (!IsLiveForText(canvas.Get()))
        return 1.0f;
    Ref<Font> font = get_font();
    if (!IsLiveForText(font.Get()) || font->get_dynamic())
        return canvas->get_scaleFactor();
    const int32_t size = m_FontData->get_fontSize();
    const int32_t ownSize = font->get_fontSize();
    // Guards the division below and also the callers: an own size of 0 would give a factor of 0,
    // which they then divide by.
    if (size <= 0 || ownSize <= 0)
        return 1.0f;
    return static_cast<float>(ownSize) / static_cast<float>(size);
}

void Text::set_font(Font* value)
{
    if (VeltoEngine::Object::op_Equality(m_FontData->get_font().Get(), value))
        return;
    // The tracker finds a text through its current font, so untracking has to come before the new
    // font is stored. The other way round, the text would stay listed under the old font.
    FontUpdateTracker::UntrackText(this);
    m_FontData->set_font(value);
    FontUpdateTracker::TrackText(this);
    MarkAllDirty();
}

void Text::set_text(managed::String* value)
{
    if (IsEmptyTextString(value))
    {
        if (IsEmptyTextString(m_Text.Get()))
            return;
        // Null is stored as an empty string, so code that reads m_Text after this setter finds an
        // object.
        m_Text = EmptyTextString();
        MarkVerticesDirty();
        return;
    }
    if (managed::String::Equals(m_Text.Get(), value))
        return;
    m_Text = Ref<managed::String>(value);
    MarkVerticesDirty();
    MarkLayoutDirty();
}

// Stores through the record's own accessors and marks vertices and layout
// when the value changed.
#define VELTO_TEXT_SETTER(Name, Type)                                                                                                      \
    void Text::set_##Name(Type value)                                                                                                      \
    {                                                                                                                                      \
        if (m_FontData->get_##Name() == value)                                                                                             \
            return;                                                                                                                        \
        m_FontData->set_##Name(value);                                                                                                     \
        MarkVerticesDirty();                                                                                                               \
        MarkLayoutDirty();                                                                                                                 \
    }
// Each line expands to one setter. Setting fontSize to 20 when the record already holds 20 returns
// before anything is marked dirty, so repeated assignments cause no rebuild.
VELTO_TEXT_SETTER(richText, bool)
VELTO_TEXT_SETTER(bestFit, bool)
VELTO_TEXT_SETTER(minSize, int32_t)
VELTO_TEXT_SETTER(maxSize, int32_t)
VELTO_TEXT_SETTER(alignment, TextAnchor)
VELTO_TEXT_SETTER(fontSize, int32_t)
VELTO_TEXT_SETTER(horizontalOverflow, HorizontalOverflowMode)
VELTO_TEXT_SETTER(verticalOverflow, VerticalOverflowMode)
VELTO_TEXT_SETTER(lineSpacing, float)
VELTO_TEXT_SETTER(fontStyle, FontStyle)
#undef VELTO_TEXT_SETTER

void Text::set_alignByGeometry(bool value)
{
    if (m_FontData->get_alignByGeometry() == value)
        return;
    m_FontData->set_alignByGeometry(value);
    // Written out instead of using the macro because this setting marks only the vertices and
    // leaves the layout alone.
    MarkVerticesDirty();
}

// Collects what the generator needs for one run. The extents come from the caller: the rect's size
// for drawing, and zero on the axis being measured for the preferred sizes.
TextGenerationSettings Text::GetGenerationSettings(Vector2 extents)
{
    TextGenerationSettings settings;
    settings.generationExtents = extents;
    Ref<Font> font = get_font();
    // Only a dynamic font receives the requested sizes. For a fixed font the size fields keep
    // their defaults, and the requested size takes effect through get_pixelsPerUnit.
    if (IsLiveForText(font.Get()) && font->get_dynamic())
    {
        settings.fontSize = m_FontData->get_fontSize();
        settings.resizeTextMinSize = m_FontData->get_minSize();
        settings.resizeTextMaxSize = m_FontData->get_maxSize();
    }
    settings.textAnchor = m_FontData->get_alignment();
    settings.alignByGeometry = m_FontData->get_alignByGeometry();
    settings.scaleFactor = get_pixelsPerUnit();
    settings.color = m_Color;
    settings.font = font;
    settings.pivot = get_rectTransform()->get_pivot();
    settings.richText = m_FontData->get_richText();
    settings.lineSpacing = m_FontData->get_lineSpacing();
    settings.fontStyle = m_FontData->get_fontStyle();
    settings.resizeTextForBestFit = m_FontData->get_bestFit();
    settings.updateBounds = false;
    settings.horizontalOverflow = static_cast<int32_t>(m_FontData->get_horizontalOverflow());
    settings.verticalOverflow = static_cast<int32_t>(m_FontData->get_verticalOverflow());
    settings.generateOutOfBounds = false;
    return settings;
}

// Turns an anchor into a pivot with x growing to the right and y growing upwards. Anchor 0 gives
// 0, 1, the upper left. Anchor 5 is column 2 of row 1: x is 2 * 0.5 = 1 and y is 1 - 1 * 0.5 =
// 0.5.
Vector2 Text::GetTextAnchorPivot(TextAnchor anchor)
{
    const int32_t value = static_cast<int32_t>(anchor);
    // Values outside the nine anchors get 0, 0, the same pivot as anchor 6 at the lower left.
    if (value < 0 || value > 8)
        return Vector2(0.0f, 0.0f);
    // Columns left to right, rows top to bottom.
    const float x = static_cast<float>(value % 3) * 0.5f;
    const float y = 1.0f - static_cast<float>(value / 3) * 0.5f;
    return Vector2(x, y);
}

void Text::UpdateGeometry()
{
    // Without a live font the base update is skipped, so the geometry built earlier is left as it
    // is.
    if (IsLiveForText(get_font().Get()))
        Graphic::UpdateGeometry();
}

// Lays the text out for the current rect and writes it to the helper as quads, scaled to local
// units and shifted onto the pixel grid. Without a live font it returns before touching the
// helper.
void Text::OnPopulateMesh(VertexHelper* helper)
{
    if (!IsLiveForText(get_font().Get()))
        return;
    // Laying out can make a dynamic font rebuild its texture, and that event comes back to this
    // text through FontTextureChanged. The flag makes that call return at once, so it does not
    // invalidate the generator in the middle of its run.
    m_IgnoreFontTextureRebuilt = true;
    // A raising layout must not leave this text deaf to later rebuilds.
    struct Listen
    {
        // Refers to the member itself, so the destructor clears the flag on each way out, the
        // early return for empty text included.
        bool& ignore;
        ~Listen() { ignore = false; }
    } listenAgain{m_IgnoreFontTextureRebuilt};

    const Vector2 extents = get_rectTransform()->get_rect().get_size();
    const TextGenerationSettings settings = GetGenerationSettings(extents);
    Ref<TextGenerator> generator = get_cachedTextGenerator();
    generator->PopulateWithErrors(m_Text.Get(), settings, get_gameObject().Get());

    Ref<TextGenerator::ValueList<UIVertex>> verts = generator->get_verts();
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    // The generator's last quad marks the end of the text.
    const int32_t count = verts->GetCount() - 4;
    // Must stay ahead of the return below, so that a text that has become empty does not keep what
    // the helper held before.
    helper->Clear();
    if (count <= 0)
        return;
    const UIVertex first = verts->GetItem(0);
    // Only the first vertex is adjusted to the pixel grid; the resulting offset then moves all the
    // others equally, which keeps the spacing between glyphs. If 10.3 is adjusted to 10,
    // everything moves by -0.3.
    const Vector2 point(first.position.x * unitsPerPixel, first.position.y * unitsPerPixel);
    const Vector2 offset = Vector2::op_Subtraction(PixelAdjustPoint(point), point);
    const bool shift = Vector2::op_Inequality(offset, Vector2(0.0f, 0.0f));
    UIVertex* quad = m_QuadVertices->Data();
    for (int32_t i = 0; i < count; ++i)
    {
        // Runs 0, 1, 2, 3 and starts again. When corner 3 is filled the quad is complete and is
        // added; the next four vertices then overwrite the same array, so AddQuad must have taken
        // the values by the time it returns.
        const int32_t corner = i & 3;
        UIVertex& vertex = quad[corner];
        vertex = verts->GetItem(i);
        vertex.position = Vector3::op_Multiply(vertex.position, unitsPerPixel);
        if (shift)
        {
            vertex.position.x += offset.x;
            vertex.position.y += offset.y;
        }
        if (corner == 3)
            helper->AddQuad(m_QuadVertices.Get());
    }
}

// Measures with zero extents, so the current width of the rect does not enter into the result.
// Dividing turns generator pixels into local units.
float Text::get_preferredWidth()
{
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(0.0f, 0.0f));
    return get_cachedTextGeneratorForLayout()->GetPreferredWidth(m_Text.Get(), settings) / get_pixelsPerUnit();
}

// The height depends on where lines wrap, so the present width of the rect is passed in. The width
// therefore has to be settled before this value is read.
float Text::get_preferredHeight()
{
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(GetPixelAdjustedRect().get_size().x, 0.0f));
    return get_cachedTextGeneratorForLayout()->GetPreferredHeight(m_Text.Get(), settings) / get_pixelsPerUnit();
}

// Reached from the tracker after a font's texture was rebuilt, when glyph coordinates in generated
// vertices may no longer match the texture.
void Text::FontTextureChanged()
{
    if (!IsLiveForText(this) || m_IgnoreFontTextureRebuilt)
        return;
    // Done even for an inactive text, so that its next population generates fresh vertices instead
    // of reusing the old ones.
    get_cachedTextGenerator()->Invalidate();
    if (!IsActive())
        return;
    // During a canvas rebuild the geometry is renewed on the spot, since marking it dirty is meant
    // to queue work for a rebuild still to come. At other times marking is enough.
    if (CanvasUpdateRegistry::IsRebuildingGraphics() || CanvasUpdateRegistry::IsRebuildingLayout())
        UpdateGeometry();
    else
        MarkAllDirty();
}

// Goes through set_font, so the built-in font is tracked and the text marked dirty like any other
// font change.
void Text::AssignDefaultFont()
{
    set_font(Resources::GetBuiltinResource<Font>(managed::String::Create(kBuiltinFontName).Get()).Get());
}

void Text::OnEnable()
{
    MaskableGraphic::OnEnable();
    // While disabled the text was not tracked and heard of no texture rebuild, so vertices cached
    // from before cannot be relied on.
    get_cachedTextGenerator()->Invalidate();
    FontUpdateTracker::TrackText(this);
}

void Text::OnDisable()
{
    FontUpdateTracker::UntrackText(this);
    MaskableGraphic::OnDisable();
}

// ---- FontUpdateTracker ----

void FontUpdateTracker::Describe(managed::ClassBuilder<FontUpdateTracker>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name(kUINamespace, "FontUpdateTracker", kUIAssembly).Flags(kTypeAbstract | kTypeSealed);
    // The three values live in FontUpdateTrackerStatics; here they are described as static fields
    // of the tracker itself.
    d.StaticField("m_Tracked", &FontUpdateTrackerStatics::m_Tracked, kFieldPrivate);
    d.StaticField("m_SubscribeCallback", &FontUpdateTrackerStatics::m_SubscribeCallback, kFieldPrivate);
    d.StaticField("m_UnsubscribeCallback", &FontUpdateTrackerStatics::m_UnsubscribeCallback, kFieldPrivate);
    d.Method<&FontUpdateTracker::TrackText>("TrackText", kStatic).Params({"t"});
    d.Method<&FontUpdateTracker::RebuildForFont>("RebuildForFont", kMethodPrivate | kMethodStatic).Params({"f"});
    d.Method<&FontUpdateTracker::UntrackText>("UntrackText", kStatic).Params({"t"});
}
MANAGED_CLASS_DEFINE(FontUpdateTracker)

void FontUpdateTrackerStatics::Describe(managed::ClassBuilder<FontUpdateTrackerStatics>& d)
{
    using namespace managed;
    d.Name(kUINamespace, "FontUpdateTracker/Statics", kUIAssembly);
    d.Field("m_Tracked", &FontUpdateTrackerStatics::m_Tracked, kFieldPrivate | kFieldStatic);
    d.Field("m_SubscribeCallback", &FontUpdateTrackerStatics::m_SubscribeCallback, kFieldPrivate | kFieldStatic);
    d.Field("m_UnsubscribeCallback", &FontUpdateTrackerStatics::m_UnsubscribeCallback, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(FontUpdateTrackerStatics)

void FontUpdateTrackerStatics::Initialize()
{
    // The map exists from initialization on, so the tracker's methods use it without testing for
    // null.
    m_Tracked = managed::New<FontUpdateTracker::TrackedMap>();
}

FontUpdateTracker::TrackedMap& FontUpdateTracker::Tracked()
{
    return *FontTrackerStatics().m_Tracked;
}

// Files the text under its current font. A text without a live font is not tracked; set_font calls
// this again once it has one.
void FontUpdateTracker::TrackText(UI::Text* t)
{
    Ref<Font> font = t->get_font();
    if (!IsLiveForText(font.Get()))
        return;
    FontUpdateTrackerStatics& statics = FontTrackerStatics();
    Ref<TextSet> texts;
    if (!statics.m_Tracked->TryGetValue(font, texts) || !texts)
    {
        // Tested before the new font is added: only the step from no fonts to one subscribes.
        // Testing after the Add would never find zero, and subscribing for each font would make
        // every rebuild arrive several times.
        if (statics.m_Tracked->GetCount() == 0)
        {
            if (!statics.m_SubscribeCallback)
                statics.m_SubscribeCallback = Font::TextureRebuiltHandler::Create(&FontUpdateTracker::RebuildForFont);
            Font::add_textureRebuilt(statics.m_SubscribeCallback.Get());
        }
        texts = managed::New<TextSet>();
        statics.m_Tracked->Add(font, texts);
    }
    texts->Add(Ref<UI::Text>(t));
}

// Looks the text up by the font it has now, so it must run before that font is replaced. A text
// that is not listed leaves everything unchanged.
void FontUpdateTracker::UntrackText(UI::Text* t)
{
    Ref<Font> font = t->get_font();
    if (!IsLiveForText(font.Get()))
        return;
    FontUpdateTrackerStatics& statics = FontTrackerStatics();
    Ref<TextSet> texts;
    if (!statics.m_Tracked->TryGetValue(font, texts) || !texts)
        return;
    texts->Remove(Ref<UI::Text>(t));
    if (texts->GetCount() != 0)
        return;
    // Dropping the emptied set keeps the map's count equal to the number of fonts in use, which
    // decides when to subscribe and unsubscribe. With texts on two fonts, the event is released
    // only after both sets are empty.
    statics.m_Tracked->Remove(font);
    if (statics.m_Tracked->GetCount() != 0)
        return;
    // This is a different delegate object from the one subscribed, so removal depends on delegates
    // matching by the function they call, not by identity.
    if (!statics.m_UnsubscribeCallback)
        statics.m_UnsubscribeCallback = Font::TextureRebuiltHandler::Create(&FontUpdateTracker::RebuildForFont);
    Font::remove_textureRebuilt(statics.m_UnsubscribeCallback.Get());
}

// One callback serves all fonts, and the font passed in selects the texts to tell. A null font, or
// one that no text is tracked under, is ignored.
void FontUpdateTracker::RebuildForFont(Font* f)
{
    Ref<TextSet> texts;
    if (f == nullptr || !FontTrackerStatics().m_Tracked->TryGetValue(Ref<Font>(f), texts) || !texts)
        return;
    // The set is held here: a text untracked during the walk cannot free it.
    for (Ref<UI::Text> text : *texts)
        text->FontTextureChanged();
}
} // namespace VeltoEngine::UI
