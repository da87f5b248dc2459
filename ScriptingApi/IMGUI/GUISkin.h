#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Dictionary.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/ScriptableObject.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/TextRendering/Font.h"

// The styles of the GUI's controls in one asset: twenty built-in styles
// (each entered under its fixed name at every rebuild), custom styles found by
// name (case ignored; a later one of a name replaces an earlier one, built-in
// included), a font and the text cursor's settings.
namespace VeltoEngine
{
class GUISettings final : public managed::Object
{
    MANAGED_CLASS(GUISettings, managed::Object)

public:
    static managed::Ref<GUISettings> Create();
    void Construct() {}

    bool get_doubleClickSelectsWord() { return m_DoubleClickSelectsWord; }
    bool get_tripleClickSelectsLine() { return m_TripleClickSelectsLine; }
    Color get_cursorColor() { return m_CursorColor; }
    // The stored speed when 0 or more, else the platform's.
    float get_cursorFlashSpeed();
    Color get_selectionColor() { return m_SelectionColor; }
    static float Internal_GetCursorFlashSpeed();

    bool m_DoubleClickSelectsWord = true;
    bool m_TripleClickSelectsLine = true;
    Color m_CursorColor{1.0f, 1.0f, 1.0f, 1.0f};
    float m_CursorFlashSpeed = -1.0f;
    Color m_SelectionColor{0.5f, 0.5f, 1.0f, 1.0f};
};

class GUISkin final : public ScriptableObject
{
    MANAGED_CLASS(GUISkin, ScriptableObject)

public:
    // The built-in style fields in the skin's order.
    static constexpr int32_t kBuiltinStyleCount = 20;

    void Construct();
    void OnEnable();

    managed::Ref<Font> get_font() { return m_Font; }
    void set_font(Font* value);
    // Built-in style i (skin order: box, button, toggle, label, textField,
    // textArea, window, the slider, scrollbar and scroll view styles).
    managed::Ref<GUIStyle> GetBuiltinStyle(int32_t index);
    void SetBuiltinStyle(int32_t index, GUIStyle* value);
    managed::Ref<GUIStyle> get_box() { return m_box; }
    void set_box(GUIStyle* value) { SetBuiltinStyle(0, value); }
    managed::Ref<GUIStyle> get_button() { return m_button; }
    void set_button(GUIStyle* value) { SetBuiltinStyle(1, value); }
    managed::Ref<GUIStyle> get_toggle() { return m_toggle; }
    void set_toggle(GUIStyle* value) { SetBuiltinStyle(2, value); }
    managed::Ref<GUIStyle> get_label() { return m_label; }
    void set_label(GUIStyle* value) { SetBuiltinStyle(3, value); }
    managed::Ref<GUIStyle> get_textField() { return m_textField; }
    managed::Ref<GUIStyle> get_textArea() { return m_textArea; }
    managed::Ref<GUIStyle> get_window() { return m_window; }
    managed::Ref<GUIStyle> get_horizontalSlider() { return m_horizontalSlider; }
    managed::Ref<GUIStyle> get_horizontalSliderThumb() { return m_horizontalSliderThumb; }
    managed::Ref<GUIStyle> get_verticalSlider() { return m_verticalSlider; }
    managed::Ref<GUIStyle> get_verticalSliderThumb() { return m_verticalSliderThumb; }
    managed::Ref<GUIStyle> get_horizontalScrollbar() { return m_horizontalScrollbar; }
    managed::Ref<GUIStyle> get_verticalScrollbar() { return m_verticalScrollbar; }
    managed::Ref<GUIStyle> get_scrollView() { return m_ScrollView; }
    managed::Ref<managed::Array<managed::Ref<GUIStyle>>> get_customStyles() { return m_CustomStyles; }
    void set_customStyles(managed::Array<managed::Ref<GUIStyle>>* value);
    managed::Ref<GUISettings> get_settings() { return m_Settings; }

    void Apply();
    void BuildStyleCache();
    // Null (with an error when the skin is destroyed) for an unknown name.
    managed::Ref<GUIStyle> FindStyle(managed::String* styleName);
    // Never null: an unknown name warns and answers the error style.
    managed::Ref<GUIStyle> GetStyle(managed::String* styleName);
    void MakeCurrent();
    // The cached styles (built when missing), each name once: the built-in
    // styles and the custom styles that were not replaced.
    managed::Ref<managed::IEnumerator> GetEnumerator();

    static managed::Ref<GUIStyle> get_error();
    static managed::Ref<GUISkin> get_current();

    managed::Ref<Font> m_Font;
    managed::Ref<GUIStyle> m_box;
    managed::Ref<GUIStyle> m_button;
    managed::Ref<GUIStyle> m_toggle;
    managed::Ref<GUIStyle> m_label;
    managed::Ref<GUIStyle> m_textField;
    managed::Ref<GUIStyle> m_textArea;
    managed::Ref<GUIStyle> m_window;
    managed::Ref<GUIStyle> m_horizontalSlider;
    managed::Ref<GUIStyle> m_horizontalSliderThumb;
    managed::Ref<GUIStyle> m_verticalSlider;
    managed::Ref<GUIStyle> m_verticalSliderThumb;
    managed::Ref<GUIStyle> m_horizontalScrollbar;
    managed::Ref<GUIStyle> m_horizontalScrollbarThumb;
    managed::Ref<GUIStyle> m_horizontalScrollbarLeftButton;
    managed::Ref<GUIStyle> m_horizontalScrollbarRightButton;
    managed::Ref<GUIStyle> m_verticalScrollbar;
    managed::Ref<GUIStyle> m_verticalScrollbarThumb;
    managed::Ref<GUIStyle> m_verticalScrollbarUpButton;
    managed::Ref<GUIStyle> m_verticalScrollbarDownButton;
    managed::Ref<GUIStyle> m_ScrollView;
    managed::Ref<managed::Array<managed::Ref<GUIStyle>>> m_CustomStyles;
    managed::Ref<GUISettings> m_Settings;
    // Keys are the names folded to upper case, so lookups ignore case.
    managed::Ref<managed::Collections::Generic::Dictionary<managed::Ref<managed::String>, managed::Ref<GUIStyle>>> m_Styles;

private:
    managed::Ref<GUIStyle>& BuiltinSlot(int32_t index);
};

class GUISkinStatics final : public managed::Object
{
    MANAGED_CLASS(GUISkinStatics, managed::Object)

public:
    managed::Ref<GUIStyle> ms_Error;
    managed::Ref<GUISkin> current;
};
} // namespace VeltoEngine
