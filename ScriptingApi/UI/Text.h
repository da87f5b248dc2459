#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Attributes.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/ClassLibrary/HashSet.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/TextRendering/Font.h"
#include "ScriptingApi/TextRendering/TextGenerator.h"
#include "ScriptingApi/TextRendering/UIVertex.h"
#include "ScriptingApi/UI/Layout.h"
#include "ScriptingApi/UI/Masking.h"

// The text graphic: a string laid out with a font inside its rect transform
// through a kept managed generator, drawn as pixel-rounded quads and sized
// for layout by a second generator; the font update tracker rebuilds every
// enabled text of a font whose texture was rebuilt. Main thread only.
namespace VeltoEngine::UI
{
// A text's settings as they are stored. Read and written with no checks;
// reading clamps the sizes into the range a text can draw.
class FontData final : public managed::Object, public managed::ISerializationCallbackReceiver
{
    MANAGED_CLASS(FontData, managed::Object)

public:
    // Every field zero, false or null; defaultFontData holds the defaults.
    FontData() = default;
    // A new record: size 14, best-fit sizes 10 to 40, upper left, rich text,
    // line spacing 1, no font.
    static managed::Ref<FontData> get_defaultFontData();

    managed::Ref<Font> get_font() { return m_Font; }
    void set_font(Font* value) { m_Font = managed::Ref<Font>(value); }
    int32_t get_fontSize() { return m_FontSize; }
    void set_fontSize(int32_t value) { m_FontSize = value; }
    FontStyle get_fontStyle() { return m_FontStyle; }
    void set_fontStyle(FontStyle value) { m_FontStyle = value; }
    bool get_bestFit() { return m_BestFit; }
    void set_bestFit(bool value) { m_BestFit = value; }
    int32_t get_minSize() { return m_MinSize; }
    void set_minSize(int32_t value) { m_MinSize = value; }
    int32_t get_maxSize() { return m_MaxSize; }
    void set_maxSize(int32_t value) { m_MaxSize = value; }
    TextAnchor get_alignment() { return m_Alignment; }
    void set_alignment(TextAnchor value) { m_Alignment = value; }
    bool get_alignByGeometry() { return m_AlignByGeometry; }
    void set_alignByGeometry(bool value) { m_AlignByGeometry = value; }
    bool get_richText() { return m_RichText; }
    void set_richText(bool value) { m_RichText = value; }
    HorizontalOverflowMode get_horizontalOverflow() { return m_HorizontalOverflow; }
    void set_horizontalOverflow(HorizontalOverflowMode value) { m_HorizontalOverflow = value; }
    VerticalOverflowMode get_verticalOverflow() { return m_VerticalOverflow; }
    void set_verticalOverflow(VerticalOverflowMode value) { m_VerticalOverflow = value; }
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }

    void OnBeforeSerialize() override {}
    // The size into 0..300, the best-fit minimum into 0..size and the
    // maximum into size..300, in that order.
    void OnAfterDeserialize() override;

private:
    managed::Ref<Font> m_Font;
    int32_t m_FontSize = 0;
    FontStyle m_FontStyle = FontStyle::Normal;
    bool m_BestFit = false;
    int32_t m_MinSize = 0;
    int32_t m_MaxSize = 0;
    TextAnchor m_Alignment = TextAnchor::UpperLeft;
    bool m_AlignByGeometry = false;
    bool m_RichText = false;
    HorizontalOverflowMode m_HorizontalOverflow = HorizontalOverflowMode::Wrap;
    VerticalOverflowMode m_VerticalOverflow = VerticalOverflowMode::Truncate;
    float m_LineSpacing = 0.0f;
};

class Text : public MaskableGraphic, public ILayoutElement
{
    MANAGED_CLASS(Text, MaskableGraphic)

public:
    Text();

    // Made on first use, with room for the current text.
    managed::Ref<TextGenerator> get_cachedTextGenerator();
    managed::Ref<TextGenerator> get_cachedTextGeneratorForLayout();
    managed::Ref<Texture> get_mainTexture() override;
    // Layout units per layout pixel: 1 without a canvas, the canvas's scale
    // for a dynamic font (or none), a static font's own size over the
    // text's size otherwise.
    float get_pixelsPerUnit();

    // Each setter stores only a new value and then marks what it affects.
    managed::Ref<Font> get_font() { return m_FontData->get_font(); }
    void set_font(Font* value);
    virtual managed::Ref<managed::String> get_text() { return m_Text; }
    // A null or empty text marks only the vertices.
    virtual void set_text(managed::String* value);
    bool get_richText() { return m_FontData->get_richText(); }
    void set_richText(bool value);
    bool get_bestFit() { return m_FontData->get_bestFit(); }
    void set_bestFit(bool value);
    int32_t get_minSize() { return m_FontData->get_minSize(); }
    void set_minSize(int32_t value);
    int32_t get_maxSize() { return m_FontData->get_maxSize(); }
    void set_maxSize(int32_t value);
    TextAnchor get_alignment() { return m_FontData->get_alignment(); }
    void set_alignment(TextAnchor value);
    bool get_alignByGeometry() { return m_FontData->get_alignByGeometry(); }
    // Geometry only: the layout size does not depend on it.
    void set_alignByGeometry(bool value);
    int32_t get_fontSize() { return m_FontData->get_fontSize(); }
    void set_fontSize(int32_t value);
    HorizontalOverflowMode get_horizontalOverflow() { return m_FontData->get_horizontalOverflow(); }
    void set_horizontalOverflow(HorizontalOverflowMode value);
    VerticalOverflowMode get_verticalOverflow() { return m_FontData->get_verticalOverflow(); }
    void set_verticalOverflow(VerticalOverflowMode value);
    float get_lineSpacing() { return m_FontData->get_lineSpacing(); }
    void set_lineSpacing(float value);
    FontStyle get_fontStyle() { return m_FontData->get_fontStyle(); }
    void set_fontStyle(FontStyle value);

    // Sizes and best fit only for a dynamic font (0 for a static one).
    TextGenerationSettings GetGenerationSettings(Vector2 extents);
    // (0, 0) for a value outside the nine anchors.
    static Vector2 GetTextAnchorPivot(TextAnchor anchor);

    // The font update tracker's call after the font's texture was rebuilt:
    // ignored while this text lays itself out; during a canvas rebuild the
    // geometry is redone at once, otherwise everything is marked.
    void FontTextureChanged();
    void AssignDefaultFont();

    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float get_minWidth() override { return 0.0f; }
    float get_preferredWidth() override;
    float get_flexibleWidth() override { return -1.0f; }
    float get_minHeight() override { return 0.0f; }
    float get_preferredHeight() override;
    float get_flexibleHeight() override { return -1.0f; }
    int32_t get_layoutPriority() override { return 0; }

    void OnEnable() override;
    void OnDisable() override;
    // Without a font the previous geometry stays.
    void UpdateGeometry() override;
    using Graphic::OnPopulateMesh;
    void OnPopulateMesh(VertexHelper* helper) override;

    // Test reads.
    FontData* GetFontData() const { return m_FontData.Get(); }

protected:
    managed::Ref<FontData> m_FontData;
    managed::Ref<managed::String> m_Text;
    managed::Ref<TextGenerator> m_TextGenerator;
    managed::Ref<TextGenerator> m_LayoutTextGenerator;
    bool m_IgnoreFontTextureRebuilt = false;
    managed::Ref<managed::Array<UIVertex>> m_QuadVertices;
};

// (The text class is named with its namespace below: a helper of that name
// local to another source of the library may share its unity batch.)
// The enabled texts of each font, so that a rebuild of a font's texture
// reaches exactly the texts drawing with it. Subscribed to the font
// texture-rebuilt event while it tracks at least one font.
class FontUpdateTracker final : public managed::Object
{
    MANAGED_CLASS(FontUpdateTracker, managed::Object)

public:
    using TextSet = managed::Collections::Generic::HashSet<managed::Ref<UI::Text>>;
    using TrackedMap = managed::Collections::Generic::Dictionary<managed::Ref<Font>, managed::Ref<TextSet>>;

    // A text without a font is not tracked; a text is kept once.
    static void TrackText(UI::Text* t);
    static void UntrackText(UI::Text* t);
    // Each text of the font in tracking order; a raising text ends the walk
    // and the exception goes on.
    static void RebuildForFont(Font* f);

    // Test reads.
    static TrackedMap& Tracked();
};

class FontUpdateTrackerStatics final : public managed::Object
{
    MANAGED_CLASS(FontUpdateTrackerStatics, managed::Object)

public:
    void Initialize();

    managed::Ref<FontUpdateTracker::TrackedMap> m_Tracked;
    managed::Ref<Font::TextureRebuiltHandler> m_SubscribeCallback;
    managed::Ref<Font::TextureRebuiltHandler> m_UnsubscribeCallback;
};
} // namespace VeltoEngine::UI
