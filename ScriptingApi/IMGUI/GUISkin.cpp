/*
 * Keeps a skin's built-in and custom GUI styles and finds them by name, ignoring letter case, and
 * describes the skin and its settings to the managed runtime. Style and font setters store the
 * value and then go through Apply, which rebuilds a dictionary from the style slots; lookups and
 * enumeration read that dictionary and build it first if it does not exist. The current skin and
 * the error style are shared by all skins through one statics object. A lookup that must yield a
 * style falls back to the error style and logs a warning.
 */
#include "ScriptingApi/IMGUI/GUISkin.h"

#include <string>

#include "Host/ManagedRuntime/ClassLibrary/List.h"
#include "Host/ManagedRuntime/ClassLibrary/StringOperations.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using StyleCache = managed::Collections::Generic::Dictionary<Ref<managed::String>, Ref<GUIStyle>>;

// Engine function identified by its managed signature; it supplies the flash speed when a skin's
// settings hold a negative one.
InternalCallSlot<float()> s_SettingsGetCursorFlashSpeed("VeltoEngine.GUISettings::Internal_GetCursorFlashSpeed()");

// Access to the one statics object that all skins share, so a change to the current skin or the
// error style through it is seen by each of them.
GUISkinStatics& SkinStatics()
{
    return *managed::GetStatics<GUISkinStatics>();
}

// The skin's order of the built-in styles and their fixed names.
constexpr const char* kBuiltinNames[GUISkin::kBuiltinStyleCount] = {
    kGUIStyleNameBox,
    kGUIStyleNameButton,
    kGUIStyleNameToggle,
    kGUIStyleNameLabel,
    kGUIStyleNameTextField,
    kGUIStyleNameTextArea,
    kGUIStyleNameWindow,
    kGUIStyleNameHorizontalSlider,
    kGUIStyleNameHorizontalSliderThumb,
    kGUIStyleNameVerticalSlider,
    kGUIStyleNameVerticalSliderThumb,
    kGUIStyleNameHorizontalScrollbar,
    kGUIStyleNameHorizontalScrollbarThumb,
    kGUIStyleNameHorizontalScrollbarLeftButton,
    kGUIStyleNameHorizontalScrollbarRightButton,
    kGUIStyleNameVerticalScrollbar,
    kGUIStyleNameVerticalScrollbarThumb,
    kGUIStyleNameVerticalScrollbarUpButton,
    kGUIStyleNameVerticalScrollbarDownButton,
    kGUIStyleNameScrollView,
};
// The order in which a rebuild fills and enters them (window before the
// text styles).
constexpr int32_t kBuildOrder[GUISkin::kBuiltinStyleCount] = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// Ordinal, case ignored: the key is the name with its letters upper-cased.
Ref<managed::String> CacheKey(managed::String* name)
{
    // A null name raises here, with the parameter name a dictionary would report, so both filling
    // the cache and looking up a style reject null the same way.
    if (name == nullptr)
        managed::RaiseArgumentNullException("key");
    // Works on a copy, since managed strings are immutable and the caller's name has to keep its
    // own casing.
    std::u16string folded(managed::Strings::View(name));
    for (char16_t& c : folded)
    {
        // Upper case lies 32 below lower case in ASCII and in the Latin-1 letters 0xE0 to 0xFE:
        // 'b' (0x62) becomes 'B' (0x42), 0xE9 becomes 0xC9. 0xF7 is the division sign, not a
        // letter, and 0xFF is left out because its capital is not 32 below it. Other characters
        // stay as they are, so they match only exactly.
        if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            c = static_cast<char16_t>(c - 32);
    }
    return managed::String::CreateFromUTF16(folded.data(), static_cast<int32_t>(folded.size()));
}
} // namespace

// ---- Settings ----

void GUISettings::Describe(managed::ClassBuilder<GUISettings>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUISettings", kIMGUIModuleAssembly).Flags(kTypeSealed).Serializable();
    // The settings fields are private, so each needs the attribute to be serialized.
    d.Field("m_DoubleClickSelectsWord", &GUISettings::m_DoubleClickSelectsWord, kFieldPrivate).Attribute<SerializeFieldAttribute>();
    d.Field("m_TripleClickSelectsLine", &GUISettings::m_TripleClickSelectsLine, kFieldPrivate).Attribute<SerializeFieldAttribute>();
    d.Field("m_CursorColor", &GUISettings::m_CursorColor, kFieldPrivate).Attribute<SerializeFieldAttribute>();
    d.Field("m_CursorFlashSpeed", &GUISettings::m_CursorFlashSpeed, kFieldPrivate).Attribute<SerializeFieldAttribute>();
    d.Field("m_SelectionColor", &GUISettings::m_SelectionColor, kFieldPrivate).Attribute<SerializeFieldAttribute>();
    d.Method<&GUISettings::Construct>(".ctor", kMethodPublic);
    d.Method<&GUISettings::get_doubleClickSelectsWord>("get_doubleClickSelectsWord");
    d.Method<&GUISettings::get_tripleClickSelectsLine>("get_tripleClickSelectsLine");
    d.Method<&GUISettings::get_cursorColor>("get_cursorColor");
    d.Method<&GUISettings::get_cursorFlashSpeed>("get_cursorFlashSpeed");
    d.Method<&GUISettings::get_selectionColor>("get_selectionColor");
    d.Method<&GUISettings::Internal_GetCursorFlashSpeed>("Internal_GetCursorFlashSpeed", kMethodPrivate | kMethodStatic);
}
MANAGED_CLASS_DEFINE(GUISettings)

Ref<GUISettings> GUISettings::Create()
{
    return managed::New<GUISettings>();
}

float GUISettings::get_cursorFlashSpeed()
{
    // A negative stored speed means "use the engine's value". Zero counts as a set speed and is
    // returned as it is.
    return m_CursorFlashSpeed >= 0.0f ? m_CursorFlashSpeed : Internal_GetCursorFlashSpeed();
}

float GUISettings::Internal_GetCursorFlashSpeed()
{
    return s_SettingsGetCursorFlashSpeed();
}

// ---- Skin ----

void GUISkin::Describe(managed::ClassBuilder<GUISkin>& d)
{
    using namespace managed;
    constexpr uint32_t kFlags = kFieldPrivate;
    d.Name("VeltoEngine", "GUISkin", kIMGUIModuleAssembly).Flags(kTypeSealed).Serializable();
    d.Field("m_Font", &GUISkin::m_Font, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_box", &GUISkin::m_box, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_button", &GUISkin::m_button, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_toggle", &GUISkin::m_toggle, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_label", &GUISkin::m_label, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_textField", &GUISkin::m_textField, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_textArea", &GUISkin::m_textArea, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_window", &GUISkin::m_window, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_horizontalSlider", &GUISkin::m_horizontalSlider, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_horizontalSliderThumb", &GUISkin::m_horizontalSliderThumb, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_verticalSlider", &GUISkin::m_verticalSlider, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_verticalSliderThumb", &GUISkin::m_verticalSliderThumb, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_horizontalScrollbar", &GUISkin::m_horizontalScrollbar, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_horizontalScrollbarThumb", &GUISkin::m_horizontalScrollbarThumb, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_horizontalScrollbarLeftButton", &GUISkin::m_horizontalScrollbarLeftButton, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_horizontalScrollbarRightButton", &GUISkin::m_horizontalScrollbarRightButton, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_verticalScrollbar", &GUISkin::m_verticalScrollbar, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_verticalScrollbarThumb", &GUISkin::m_verticalScrollbarThumb, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_verticalScrollbarUpButton", &GUISkin::m_verticalScrollbarUpButton, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_verticalScrollbarDownButton", &GUISkin::m_verticalScrollbarDownButton, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_ScrollView", &GUISkin::m_ScrollView, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_CustomStyles", &GUISkin::m_CustomStyles, kFlags).Attribute<SerializeFieldAttribute>();
    d.Field("m_Settings", &GUISkin::m_Settings, kFlags).Attribute<SerializeFieldAttribute>();
    // The one instance field without the serialize attribute: the cache is derived from the style
    // slots and custom styles, so it is rebuilt rather than saved.
    d.Field("m_Styles", &GUISkin::m_Styles, kFlags);
    // The statics are described here as members of the skin class, while their storage and a
    // matching description belong to GUISkinStatics; names and access flags have to agree in both
    // places.
    d.StaticField("ms_Error", &GUISkinStatics::ms_Error, kFieldPrivate);
    d.StaticField("current", &GUISkinStatics::current, kFieldAssembly);
    d.Method<&GUISkin::Construct>(".ctor", kMethodPublic);
    d.Method<&GUISkin::OnEnable>("OnEnable", kMethodAssembly);
    d.Method<&GUISkin::get_font>("get_font");
    d.Method<&GUISkin::set_font>("set_font").Params({"value"});
    d.Method<&GUISkin::get_box>("get_box");
    d.Method<&GUISkin::set_box>("set_box").Params({"value"});
    d.Method<&GUISkin::get_button>("get_button");
    d.Method<&GUISkin::set_button>("set_button").Params({"value"});
    d.Method<&GUISkin::get_toggle>("get_toggle");
    d.Method<&GUISkin::set_toggle>("set_toggle").Params({"value"});
    d.Method<&GUISkin::get_label>("get_label");
    d.Method<&GUISkin::set_label>("set_label").Params({"value"});
    d.Method<&GUISkin::get_textField>("get_textField");
    d.Method<&GUISkin::get_textArea>("get_textArea");
    d.Method<&GUISkin::get_window>("get_window");
    d.Method<&GUISkin::get_horizontalSlider>("get_horizontalSlider");
    d.Method<&GUISkin::get_horizontalSliderThumb>("get_horizontalSliderThumb");
    d.Method<&GUISkin::get_verticalSlider>("get_verticalSlider");
    d.Method<&GUISkin::get_verticalSliderThumb>("get_verticalSliderThumb");
    d.Method<&GUISkin::get_horizontalScrollbar>("get_horizontalScrollbar");
    d.Method<&GUISkin::get_verticalScrollbar>("get_verticalScrollbar");
    d.Method<&GUISkin::get_scrollView>("get_scrollView");
    d.Method<&GUISkin::get_customStyles>("get_customStyles");
    d.Method<&GUISkin::set_customStyles>("set_customStyles").Params({"value"});
    d.Method<&GUISkin::get_settings>("get_settings");
    d.Method<&GUISkin::Apply>("Apply", kMethodAssembly);
    d.Method<&GUISkin::BuildStyleCache>("BuildStyleCache", kMethodPrivate);
    d.Method<&GUISkin::FindStyle>("FindStyle").Params({"styleName"});
    d.Method<&GUISkin::GetEnumerator>("GetEnumerator");
    d.Method<&GUISkin::GetStyle>("GetStyle").Params({"styleName"});
    d.Method<&GUISkin::MakeCurrent>("MakeCurrent", kMethodAssembly);
    d.Method<&GUISkin::get_error>("get_error", kMethodAssembly | kMethodStatic);
}
MANAGED_CLASS_DEFINE(GUISkin)

void GUISkinStatics::Describe(managed::ClassBuilder<GUISkinStatics>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUISkin/Statics", kIMGUIModuleAssembly);
    d.Field("ms_Error", &GUISkinStatics::ms_Error, kFieldPrivate | kFieldStatic);
    d.Field("current", &GUISkinStatics::current, kFieldAssembly | kFieldStatic);
}
MANAGED_CLASS_DEFINE(GUISkinStatics)

void GUISkin::Construct()
{
    m_Settings = GUISettings::Create();
    // A null cache is the sign that no build has happened yet; FindStyle and GetEnumerator test
    // for it.
    m_Styles = nullptr;
    ScriptableObject::Construct();
    // One element that starts out null. BuildStyleCache skips null elements, and a non-null array
    // keeps Apply from logging.
    m_CustomStyles = managed::NewArray<Ref<GUIStyle>>(1);
}

void GUISkin::OnEnable()
{
    // Rebuilds the cache from whatever styles the slots hold at this point.
    Apply();
}

void GUISkin::set_font(Font* value)
{
    m_Font = value;
    // MakeCurrent hands the font over only once, so a later change on the current skin has to be
    // passed on here. A skin that is not current leaves the default font alone.
    if (VeltoEngine::Object::op_Equality(SkinStatics().current.Get(), this))
        GUIStyle::SetDefaultFont(value);
    Apply();
}

// Maps an index to its slot and returns a reference, so callers can fill or replace the style in
// place. The order must match kBuiltinNames entry by entry: index 6 is the window in both, and a
// mismatch would cache and rename styles under the wrong names. The index is not checked, so it
// must lie from 0 to kBuiltinStyleCount - 1.
Ref<GUIStyle>& GUISkin::BuiltinSlot(int32_t index)
{
    Ref<GUIStyle>* slots[kBuiltinStyleCount] = {
        &m_box,
        &m_button,
        &m_toggle,
        &m_label,
        &m_textField,
        &m_textArea,
        &m_window,
        &m_horizontalSlider,
        &m_horizontalSliderThumb,
        &m_verticalSlider,
        &m_verticalSliderThumb,
        &m_horizontalScrollbar,
        &m_horizontalScrollbarThumb,
        &m_horizontalScrollbarLeftButton,
        &m_horizontalScrollbarRightButton,
        &m_verticalScrollbar,
        &m_verticalScrollbarThumb,
        &m_verticalScrollbarUpButton,
        &m_verticalScrollbarDownButton,
        &m_ScrollView,
    };
    return *slots[index];
}

Ref<GUIStyle> GUISkin::GetBuiltinStyle(int32_t index)
{
    return BuiltinSlot(index);
}

void GUISkin::SetBuiltinStyle(int32_t index, GUIStyle* value)
{
    // Storing null does not leave the slot empty: the rebuild that follows puts a new style there.
    BuiltinSlot(index) = value;
    Apply();
}

void GUISkin::set_customStyles(managed::Array<Ref<GUIStyle>>* value)
{
    m_CustomStyles = value;
    Apply();
}

void GUISkin::Apply()
{
    // A null array is reported but does not stop the rebuild; the built-in styles are still
    // cached.
    if (!m_CustomStyles)
        LogFromApi(ApiLogKind::Log, kGUITextSkinNullCustomStyles, nullptr);
    BuildStyleCache();
}

// Walks a list copied from the cache, so a rebuild during the enumeration does not disturb it. A
// custom style that took over a built-in name appears in place of that built-in style.
Ref<managed::IEnumerator> GUISkin::GetEnumerator()
{
    if (!m_Styles)
        BuildStyleCache();
    Ref<managed::Collections::Generic::List<Ref<GUIStyle>>> values = managed::New<managed::Collections::Generic::List<Ref<GUIStyle>>>();
    for (const auto& entry : *m_Styles)
        values->Add(entry.value);
    return values->GetEnumerator();
}

// Fills empty slots, then indexes built-in styles and after them custom ones. Keys are taken from
// the names at this moment, so renaming a style or replacing an element inside the custom array
// has no effect on lookups until the next rebuild.
void GUISkin::BuildStyleCache()
{
    for (int32_t index : kBuildOrder)
    {
        // All slots are filled before any is entered, because the loop below dereferences each one
        // to set its name.
        if (!BuiltinSlot(index))
            BuiltinSlot(index) = GUIStyle::Create();
    }
    // Starting from a new dictionary drops entries of styles that were replaced since the last
    // build.
    Ref<StyleCache> cache = managed::New<StyleCache>();
    m_Styles = cache;
    for (int32_t index : kBuildOrder)
    {
        Ref<managed::String> name = managed::String::Create(kBuiltinNames[index]);
        // The key comes from the fixed name, not from the name the style carries, so a built-in
        // style is found under its slot's name whatever it was called before.
        cache->SetItem(CacheKey(name.Get()), BuiltinSlot(index));
        // Overwrites the style's own name. If one style object sits in two slots, both keys find
        // it, but it keeps the name written last: shared by window (6) and text field (4), it ends
        // up named as the text field, since 6 comes before 4 in the build order.
        BuiltinSlot(index)->set_name(name.Get());
    }
    if (m_CustomStyles)
    {
        for (const Ref<GUIStyle>& style : *m_CustomStyles)
        {
            // Entered after the built-in styles, and SetItem replaces an existing key, so a custom
            // style named like a built-in one wins in lookups by name while the built-in slot
            // stays unchanged. Among custom styles whose names differ only in case, the last one
            // wins.
            if (style)
                cache->SetItem(CacheKey(style->get_name().Get()), style);
        }
    }
    // The error style is shared by all skins, so each rebuild of any skin sets these properties
    // again, undoing changes made to them in between.
    Ref<GUIStyle> error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
}

Ref<GUIStyle> GUISkin::FindStyle(managed::String* styleName)
{
    // The managed object can outlive its engine object, in which case this conversion yields
    // false. The test comes first, so a destroyed skin logs an error and returns null without
    // looking at the name.
    if (!VeltoEngine::Object::op_Implicit(this))
    {
        LogFromApi(ApiLogKind::Error, kGUITextSkinDestroyed, nullptr);
        return nullptr;
    }
    if (!m_Styles)
        BuildStyleCache();
    Ref<GUIStyle> style;
    // A null name raises in CacheKey; an unknown name gives null without logging, which leaves the
    // reaction to the caller.
    if (m_Styles->TryGetValue(CacheKey(styleName), style))
        return style;
    return nullptr;
}

// Like FindStyle, but an unknown name yields the shared error style instead of null, along with a
// warning that names the style, the skin and the current event.
Ref<GUIStyle> GUISkin::GetStyle(managed::String* styleName)
{
    if (Ref<GUIStyle> style = FindStyle(styleName))
        return style;
    std::string text = kGUITextSkinMissingStyle1;
    // The appended characters are copied at once, so the temporary UTF-8 string may end with the
    // statement.
    text += managed::String::ToUTF8(styleName).c_str();
    text += kGUITextSkinMissingStyle2;
    text += managed::String::ToUTF8(get_name().Get()).c_str();
    text += kGUITextSkinMissingStyle3;
    // The message ends in one of three ways: a fixed text when there is no current event, the
    // event type's name, or its number when the type has no name.
    Ref<Event> current = Event::get_current();
    if (!current)
        text += kGUITextSkinNoEvent;
    else if (const char* typeName = GetEventTypeName(current->get_type()))
        text += typeName;
    else
        text += std::to_string(static_cast<int32_t>(current->get_type()));
    LogFromApi(ApiLogKind::Warning, text.c_str(), nullptr);
    return get_error();
}

void GUISkin::MakeCurrent()
{
    // From here on set_font on this skin also updates the default font. The font is passed on even
    // when it is null, so the previous skin's font does not stay in force.
    SkinStatics().current = this;
    GUIStyle::SetDefaultFont(m_Font.Get());
}

Ref<GUIStyle> GUISkin::get_error()
{
    GUISkinStatics& statics = SkinStatics();
    // Created on first use and kept in the statics. Only the name is set here; the red text and
    // the height stretching come from BuildStyleCache.
    if (!statics.ms_Error)
    {
        statics.ms_Error = GUIStyle::Create();
        statics.ms_Error->set_name(managed::String::Create(kGUIStyleNameError).Get());
    }
    return statics.ms_Error;
}

Ref<GUISkin> GUISkin::get_current()
{
    // Null as long as no skin has been made current.
    return SkinStatics().current;
}
} // namespace VeltoEngine
