/*
 * Binds the managed GUIStyle and GUIStyleState classes to their native records and builds the
 * draw, measure and cursor calls on top. Each slot below names one engine function; the methods
 * mostly forward to a slot, passing the managed object, and the native side keeps the real values.
 * A style gets its record in Construct and gives it up in Finalize, while the wrappers for its
 * parts are made on first request and point into that same record. Drawing also reads shared
 * state: the current skin and its settings, the current event, the hot and keyboard controls, and
 * the class statics.
 */
#include "ScriptingApi/IMGUI/GUIStyle.h"

#include <cmath>
#include <string>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/Object.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

// In each slot the string lists just the managed parameters, while the C++ signature puts the
// instance pointer first for instance methods. The two must be changed together, since the string
// selects the engine function and the signature decides how it is called.
InternalCallSlot<intptr_t()> s_StateInit("VeltoEngine.GUIStyleState::Init()");
InternalCallSlot<void(GUIStyleState*)> s_StateCleanup("VeltoEngine.GUIStyleState::Cleanup()");
InternalCallSlot<void(GUIStyleState*, Texture2D*)> s_StateSetBackground("VeltoEngine.GUIStyleState::set_background(VeltoEngine.Texture2D)");
// Functions whose name ends in _Injected take structs by address, so the caller needs a local
// value to point at. Struct results come back the same way, through a last pointer argument.
InternalCallSlot<void(GUIStyleState*, Color*)> s_StateSetTextColor("VeltoEngine.GUIStyleState::set_textColor_Injected(VeltoEngine.Color&)");

// Create and copy receive the new managed object and return the address of its record; the caller
// has to store it in m_NativeRef.
InternalCallSlot<intptr_t(GUIStyle*)> s_StyleCreate("VeltoEngine.GUIStyle::Internal_Create(VeltoEngine.GUIStyle)");
InternalCallSlot<intptr_t(GUIStyle*, GUIStyle*)>
    s_StyleCopy("VeltoEngine.GUIStyle::Internal_Copy(VeltoEngine.GUIStyle,VeltoEngine.GUIStyle)");
// Takes the bare record address, not the style, so it can still run after the object's own field
// has been cleared.
InternalCallSlot<void(intptr_t)> s_StyleDestroy("VeltoEngine.GUIStyle::Internal_Destroy(System.IntPtr)");
InternalCallSlot<intptr_t(GUIStyle*, int32_t)> s_StyleGetStyleStatePtr("VeltoEngine.GUIStyle::GetStyleStatePtr(System.Int32)");
InternalCallSlot<intptr_t(GUIStyle*, int32_t)> s_StyleGetRectOffsetPtr("VeltoEngine.GUIStyle::GetRectOffsetPtr(System.Int32)");
InternalCallSlot<Ref<managed::String>(GUIStyle*)> s_StyleGetName("VeltoEngine.GUIStyle::get_name()");
InternalCallSlot<void(GUIStyle*, managed::String*)> s_StyleSetName("VeltoEngine.GUIStyle::set_name(System.String)");
InternalCallSlot<Ref<managed::Object>(GUIStyle*)> s_StyleGetFont("VeltoEngine.GUIStyle::get_font()");
InternalCallSlot<int32_t(GUIStyle*)> s_StyleGetImagePosition("VeltoEngine.GUIStyle::get_imagePosition()");
InternalCallSlot<void(GUIStyle*, int32_t)> s_StyleSetAlignment("VeltoEngine.GUIStyle::set_alignment(VeltoEngine.TextAnchor)");
InternalCallSlot<bool(GUIStyle*)> s_StyleGetWordWrap("VeltoEngine.GUIStyle::get_wordWrap()");
InternalCallSlot<void(GUIStyle*, Vector2*)>
    s_StyleGetContentOffset("VeltoEngine.GUIStyle::get_contentOffset_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<void(GUIStyle*, Vector2*)>
    s_StyleSetContentOffset("VeltoEngine.GUIStyle::set_contentOffset_Injected(VeltoEngine.Vector2&)");
InternalCallSlot<float(GUIStyle*)> s_StyleGetFixedWidth("VeltoEngine.GUIStyle::get_fixedWidth()");
InternalCallSlot<void(GUIStyle*, float)> s_StyleSetFixedWidth("VeltoEngine.GUIStyle::set_fixedWidth(System.Single)");
InternalCallSlot<float(GUIStyle*)> s_StyleGetFixedHeight("VeltoEngine.GUIStyle::get_fixedHeight()");
InternalCallSlot<bool(GUIStyle*)> s_StyleGetStretchWidth("VeltoEngine.GUIStyle::get_stretchWidth()");
InternalCallSlot<void(GUIStyle*, bool)> s_StyleSetStretchWidth("VeltoEngine.GUIStyle::set_stretchWidth(System.Boolean)");
InternalCallSlot<bool(GUIStyle*)> s_StyleGetStretchHeight("VeltoEngine.GUIStyle::get_stretchHeight()");
InternalCallSlot<void(GUIStyle*, bool)> s_StyleSetStretchHeight("VeltoEngine.GUIStyle::set_stretchHeight(System.Boolean)");
InternalCallSlot<void(GUIStyle*, int32_t)> s_StyleSetFontSize("VeltoEngine.GUIStyle::set_fontSize(System.Int32)");
InternalCallSlot<void(GUIStyle*, Vector2*)>
    s_StyleSetClipOffset("VeltoEngine.GUIStyle::set_Internal_clipOffset_Injected(VeltoEngine.Vector2&)");
// This one also takes the bare address, which is why get_lineHeight tests the handle before
// calling it.
InternalCallSlot<float(intptr_t)> s_StyleGetLineHeight("VeltoEngine.GUIStyle::Internal_GetLineHeight(System.IntPtr)");
InternalCallSlot<void(GUIStyle*, Rect*, GUIContent*, bool, bool, bool, bool)> s_StyleDraw(
    "VeltoEngine.GUIStyle::Internal_Draw_Injected(VeltoEngine.Rect&,VeltoEngine.GUIContent,System.Boolean,System.Boolean,System.Boolean,"
    "System.Boolean)");
InternalCallSlot<void(GUIStyle*, Rect*, GUIContent*, int32_t, bool)>
    s_StyleDraw2("VeltoEngine.GUIStyle::Internal_Draw2_Injected(VeltoEngine.Rect&,VeltoEngine.GUIContent,System.Int32,System.Boolean)");
InternalCallSlot<void(GUIStyle*, Rect*, GUIContent*, int32_t, Color*)> s_StyleDrawCursor(
    "VeltoEngine.GUIStyle::Internal_DrawCursor_Injected(VeltoEngine.Rect&,VeltoEngine.GUIContent,System.Int32,VeltoEngine.Color&)");
// The two colours at the end are the cursor's and then the selection's. They share a type, as do
// the five flags, so a swapped pair would compile without complaint.
InternalCallSlot<void(GUIStyle*, Rect*, GUIContent*, bool, bool, bool, bool, bool, int32_t, int32_t, Color*, Color*)> s_StyleDrawSelection(
    "VeltoEngine.GUIStyle::Internal_DrawWithTextSelection_Injected(VeltoEngine.Rect&,VeltoEngine.GUIContent,System.Boolean,System.Boolean,"
    "System.Boolean,System.Boolean,System.Boolean,System.Int32,System.Int32,VeltoEngine.Color&,VeltoEngine.Color&)");
InternalCallSlot<void(GUIStyle*, Rect*, GUIContent*, int32_t, Vector2*)>
    s_StyleCursorPixelPosition("VeltoEngine.GUIStyle::Internal_GetCursorPixelPosition_Injected(VeltoEngine.Rect&,VeltoEngine.GUIContent,"
                               "System.Int32,VeltoEngine.Vector2&)");
InternalCallSlot<int32_t(GUIStyle*, Rect*, GUIContent*, Vector2*)> s_StyleCursorStringIndex(
    "VeltoEngine.GUIStyle::Internal_GetCursorStringIndex_Injected(VeltoEngine.Rect&,VeltoEngine.GUIContent,VeltoEngine.Vector2&)");
InternalCallSlot<void(GUIStyle*, GUIContent*, Vector2*)>
    s_StyleCalcSize("VeltoEngine.GUIStyle::Internal_CalcSize_Injected(VeltoEngine.GUIContent,VeltoEngine.Vector2&)");
InternalCallSlot<void(GUIStyle*, GUIContent*, Vector2*, Vector2*)> s_StyleCalcSizeWithConstraints(
    "VeltoEngine.GUIStyle::Internal_CalcSizeWithConstraints_Injected(VeltoEngine.GUIContent,VeltoEngine.Vector2&,VeltoEngine.Vector2&)");
InternalCallSlot<float(GUIStyle*, GUIContent*, float)>
    s_StyleCalcHeight("VeltoEngine.GUIStyle::Internal_CalcHeight(VeltoEngine.GUIContent,System.Single)");
InternalCallSlot<void(GUIStyle*, GUIContent*, Vector2*)>
    s_StyleCalcMinMaxWidth("VeltoEngine.GUIStyle::Internal_CalcMinMaxWidth_Injected(VeltoEngine.GUIContent,VeltoEngine.Vector2&)");
InternalCallSlot<void(managed::String*, Rect*)>
    s_StyleSetMouseTooltip("VeltoEngine.GUIStyle::SetMouseTooltip_Injected(System.String,VeltoEngine.Rect&)");
InternalCallSlot<float()> s_StyleGetCursorFlashOffset("VeltoEngine.GUIStyle::Internal_GetCursorFlashOffset()");
InternalCallSlot<void(Font*)> s_StyleSetDefaultFont("VeltoEngine.GUIStyle::SetDefaultFont(VeltoEngine.Font)");

// The one place here that reaches the class statics: the keyboard focus switch and the cached
// empty style.
GUIStyleStatics& StyleStatics()
{
    return *managed::GetStatics<GUIStyleStatics>();
}

// Fallback clock for the cursor blink, used when no replacement function is set in
// GUIRealtimeServices.
float RealtimeSinceStartup()
{
    return Time::get_realtimeSinceStartup();
}

Ref<GUIContent> NoContent()
{
    return GUIContent::get_none();
}
} // namespace

// ---- State ----

void GUIStyleState::Describe(managed::ClassBuilder<GUIStyleState>& d)
{
    using namespace managed;
    d.Name("VeltoEngine", "GUIStyleState", kIMGUIModuleAssembly).Flags(kTypeSealed).Serializable();
    d.Field("m_NativeRef", &GUIStyleState::m_NativeRef, kFieldAssembly);
    // Marked init-only because the owner decides in Finalize whether the native state is freed; it
    // is set once, in GetGUIStyleState, and must not change later.
    d.Field("m_OwnerStyle", &GUIStyleState::m_OwnerStyle, kFieldPrivate | kFieldInitOnly);
    d.Method<&GUIStyleState::Construct>(".ctor", kMethodPublic);
    d.Method<&GUIStyleState::GetGUIStyleState>("GetGUIStyleState", kMethodAssembly | kMethodStatic).Params({"style", "source"});
    d.Method<&GUIStyleState::set_background>("set_background").Params({"value"});
    d.Method<&GUIStyleState::set_textColor>("set_textColor").Params({"value"});
    d.Method<&GUIStyleState::Init>("Init", kMethodPrivate | kMethodStatic);
    d.Method<&GUIStyleState::Cleanup>("Cleanup", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(GUIStyleState)

Ref<GUIStyleState> GUIStyleState::Create()
{
    Ref<GUIStyleState> state = managed::New<GUIStyleState>();
    state->Construct();
    return state;
}

// Leaves m_OwnerStyle null, which marks this object as the owner of the native state it has just
// obtained.
void GUIStyleState::Construct()
{
    m_NativeRef = Init();
}

// Wraps a state that lives inside a style. Construct is deliberately not called here: it would
// obtain a standalone native state whose address the next lines would overwrite, so nothing could
// free it.
Ref<GUIStyleState> GUIStyleState::GetGUIStyleState(GUIStyle* sourceStyle, intptr_t source)
{
    Ref<GUIStyleState> state = managed::New<GUIStyleState>();
    // Does two jobs: the reference keeps the style, and with it the memory behind `source`, alive,
    // and its being set tells Finalize that the state is borrowed.
    state->m_OwnerStyle = sourceStyle;
    state->m_NativeRef = source;
    return state;
}

void GUIStyleState::Finalize()
{
    // Only a standalone state frees its record. With an owner set, the record belongs to the style
    // and goes away in the style's own Finalize; freeing it here would release part of a live
    // style.
    if (!m_OwnerStyle && m_NativeRef != 0)
    {
        // Cleanup hands over the object, not the address, so the handle has to be cleared after
        // the call and not before. The zero then stops a second run from cleaning up again.
        Cleanup();
        m_NativeRef = 0;
    }
}

void GUIStyleState::set_background(Texture2D* value)
{
    s_StateSetBackground(this, value);
}

void GUIStyleState::set_textColor(Color value)
{
    // The address is that of this call's own copy of the colour, so it is valid only until the
    // method returns.
    s_StateSetTextColor(this, &value);
}

intptr_t GUIStyleState::Init()
{
    return s_StateInit();
}

void GUIStyleState::Cleanup()
{
    s_StateCleanup(this);
}

// ---- Style ----

void GUIStyle::Describe(managed::ClassBuilder<GUIStyle>& d)
{
    using namespace managed;
    // Shorthand for the two kinds of static method registered below: public ones and those visible
    // only inside the assembly.
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kInternalStatic = kMethodAssembly | kMethodStatic;
    d.Name("VeltoEngine", "GUIStyle", kIMGUIModuleAssembly).Flags(kTypeSealed).Serializable();
    d.Field("m_NativeRef", &GUIStyle::m_NativeRef, kFieldAssembly);
    d.Field("m_Normal", &GUIStyle::m_Normal, kFieldPrivate);
    d.Field("m_Padding", &GUIStyle::m_Padding, kFieldPrivate);
    d.Field("m_Margin", &GUIStyle::m_Margin, kFieldPrivate);
    // The statics are declared on the style class here and described again as fields of their own
    // holder class in GUIStyleStatics::Describe. A new static needs an entry in both places.
    d.StaticField("showKeyboardFocus", &GUIStyleStatics::showKeyboardFocus, kFieldPublic);
    d.StaticField("s_EmptyStyle", &GUIStyleStatics::s_EmptyStyle, kFieldPrivate);
    // Overloaded methods need the cast to choose one signature; without it the member pointer
    // would be ambiguous. The registered name stays the same for all overloads, so the parameter
    // list tells them apart.
    d.Method<static_cast<void (GUIStyle::*)()>(&GUIStyle::Construct)>(".ctor", kMethodPublic);
    d.Method<static_cast<void (GUIStyle::*)(GUIStyle*)>(&GUIStyle::Construct)>(".ctor", kMethodPublic).Params({"other"});
    d.Method<&GUIStyle::get_name>("get_name");
    d.Method<&GUIStyle::set_name>("set_name").Params({"value"});
    d.Method<&GUIStyle::get_font>("get_font");
    d.Method<&GUIStyle::get_imagePosition>("get_imagePosition");
    d.Method<&GUIStyle::set_alignment>("set_alignment").Params({"value"});
    d.Method<&GUIStyle::get_wordWrap>("get_wordWrap");
    d.Method<&GUIStyle::get_contentOffset>("get_contentOffset");
    d.Method<&GUIStyle::set_contentOffset>("set_contentOffset").Params({"value"});
    d.Method<&GUIStyle::get_fixedWidth>("get_fixedWidth");
    d.Method<&GUIStyle::set_fixedWidth>("set_fixedWidth").Params({"value"});
    d.Method<&GUIStyle::get_fixedHeight>("get_fixedHeight");
    d.Method<&GUIStyle::get_stretchWidth>("get_stretchWidth");
    d.Method<&GUIStyle::set_stretchWidth>("set_stretchWidth").Params({"value"});
    d.Method<&GUIStyle::get_stretchHeight>("get_stretchHeight");
    d.Method<&GUIStyle::set_stretchHeight>("set_stretchHeight").Params({"value"});
    d.Method<&GUIStyle::set_fontSize>("set_fontSize").Params({"value"});
    d.Method<&GUIStyle::set_Internal_clipOffset>("set_Internal_clipOffset", kMethodAssembly).Params({"value"});
    d.Method<&GUIStyle::get_normal>("get_normal");
    d.Method<&GUIStyle::get_padding>("get_padding");
    d.Method<&GUIStyle::get_margin>("get_margin");
    d.Method<&GUIStyle::get_lineHeight>("get_lineHeight");
    d.Method<&GUIStyle::get_isHeightDependentOnWidth>("get_isHeightDependentOnWidth", kMethodAssembly);
    d.Method<static_cast<void (GUIStyle::*)(Rect, bool, bool, bool, bool)>(&GUIStyle::Draw)>("Draw").Params(
        {"position", "isHover", "isActive", "on", "hasKeyboardFocus"});
    d.Method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, bool, bool, bool, bool)>(&GUIStyle::Draw)>("Draw").Params(
        {"position", "content", "isHover", "isActive", "on", "hasKeyboardFocus"});
    d.Method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t)>(&GUIStyle::Draw)>("Draw").Params(
        {"position", "content", "controlID"});
    d.Method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, bool)>(&GUIStyle::Draw)>("Draw").Params(
        {"position", "content", "controlID", "on"});
    d.Method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, bool, bool, bool, bool)>(&GUIStyle::Draw)>("Draw").Params(
        {"position", "content", "controlID", "isHover", "isActive", "on", "hasKeyboardFocus"});
    d.Method<&GUIStyle::DrawCursor>("DrawCursor").Params({"position", "content", "controlID", "character"});
    d.Method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, int32_t, int32_t)>(&GUIStyle::DrawWithTextSelection)>(
         "DrawWithTextSelection")
        .Params({"position", "content", "controlID", "firstSelectedCharacter", "lastSelectedCharacter"});
    // Unlike the five-argument overload, this one is visible only inside the assembly, because of
    // the extra composition flag.
    d.Method<static_cast<void (GUIStyle::*)(Rect, GUIContent*, int32_t, int32_t, int32_t, bool)>(&GUIStyle::DrawWithTextSelection)>(
         "DrawWithTextSelection", kMethodAssembly)
        .Params({"position", "content", "controlID", "firstSelectedCharacter", "lastSelectedCharacter", "drawSelectionAsComposition"});
    d.Method<&GUIStyle::GetCursorPixelPosition>("GetCursorPixelPosition").Params({"position", "content", "cursorStringIndex"});
    d.Method<&GUIStyle::GetCursorStringIndex>("GetCursorStringIndex").Params({"position", "content", "cursorPixelPosition"});
    d.Method<&GUIStyle::CalcSize>("CalcSize").Params({"content"});
    d.Method<&GUIStyle::CalcSizeWithConstraints>("CalcSizeWithConstraints", kMethodAssembly).Params({"content", "constraints"});
    d.Method<&GUIStyle::CalcHeight>("CalcHeight").Params({"content", "width"});
    // Out takes zero-based parameter positions: content is 0, so 1 and 2 mark minWidth and
    // maxWidth as outputs.
    d.Method<&GUIStyle::CalcMinMaxWidth>("CalcMinMaxWidth").Params({"content", "minWidth", "maxWidth"}).Out(1).Out(2);
    d.Method<&GUIStyle::get_none>("get_none", kStatic);
    d.Method<&GUIStyle::op_Implicit>("op_Implicit", kStatic).Params({"str"});
    d.Method<&GUIStyle::ToString>("ToString", kMethodPublic | kMethodVirtual);
    d.Method<&GUIStyle::SetMouseTooltip>("SetMouseTooltip", kInternalStatic).Params({"tooltip", "screenRect"});
    d.Method<&GUIStyle::SetDefaultFont>("SetDefaultFont", kInternalStatic).Params({"font"});
    d.Method<&GUIStyle::GetStyleStatePtr>("GetStyleStatePtr", kMethodPrivate).Params({"idx"});
    d.Method<&GUIStyle::GetRectOffsetPtr>("GetRectOffsetPtr", kMethodPrivate).Params({"idx"});
}
MANAGED_CLASS_DEFINE(GUIStyle)

void GUIStyleStatics::Describe(managed::ClassBuilder<GUIStyleStatics>& d)
{
    using namespace managed;
    // The slash gives the holder the name of a type nested in GUIStyle.
    d.Name("VeltoEngine", "GUIStyle/Statics", kIMGUIModuleAssembly);
    d.Field("showKeyboardFocus", &GUIStyleStatics::showKeyboardFocus, kFieldPublic | kFieldStatic);
    d.Field("s_EmptyStyle", &GUIStyleStatics::s_EmptyStyle, kFieldPrivate | kFieldStatic);
}
MANAGED_CLASS_DEFINE(GUIStyleStatics)

Ref<GUIStyle> GUIStyle::Create()
{
    Ref<GUIStyle> style = managed::New<GUIStyle>();
    style->Construct();
    return style;
}

Ref<GUIStyle> GUIStyle::Create(GUIStyle* other)
{
    Ref<GUIStyle> style = managed::New<GUIStyle>();
    style->Construct(other);
    return style;
}

// The slot is called while m_NativeRef is still 0; the record exists for this object only once the
// returned address is stored.
void GUIStyle::Construct()
{
    m_NativeRef = s_StyleCreate(this);
}

void GUIStyle::Construct(GUIStyle* other)
{
    // A counted reference and not a plain pointer, because the replacement below arrives as a Ref
    // and has to stay alive until the copy is finished.
    Ref<GUIStyle> source(other);
    if (!source)
    {
        // A null source is reported but does not raise: construction goes on with the error style,
        // so the caller still gets a usable object.
        LogFromApi(ApiLogKind::Error, kGUITextStyleCopyOfNone, nullptr);
        source = GUISkin::get_error();
    }
    // Only the native record is copied. m_Normal, m_Padding and m_Margin stay null, so the copy
    // later makes wrappers that point into its own record; carrying over the source's wrappers
    // would make edits to the copy change the source.
    m_NativeRef = s_StyleCopy(this, source.Get());
}

void GUIStyle::Finalize()
{
    if (m_NativeRef != 0)
    {
        // The address is saved and the field cleared before the destroy call, so the object never
        // holds the address of a destroyed record. A second run sees 0 and does nothing. This
        // order works because the slot takes the address itself, unlike Cleanup in GUIStyleState.
        const intptr_t record = m_NativeRef;
        m_NativeRef = 0;
        s_StyleDestroy(record);
    }
}

Ref<managed::String> GUIStyle::get_name()
{
    return s_StyleGetName(this);
}

void GUIStyle::set_name(managed::String* value)
{
    s_StyleSetName(this, value);
}

Ref<Font> GUIStyle::get_font()
{
    // The slot is typed to return a plain object, so the cast to Font is unchecked and relies on
    // the engine function returning a font or null.
    Ref<managed::Object> font = s_StyleGetFont(this);
    return Ref<Font>(static_cast<Font*>(font.Get()));
}

int32_t GUIStyle::get_imagePosition()
{
    return s_StyleGetImagePosition(this);
}

void GUIStyle::set_alignment(int32_t value)
{
    s_StyleSetAlignment(this, value);
}

bool GUIStyle::get_wordWrap()
{
    return s_StyleGetWordWrap(this);
}

Vector2 GUIStyle::get_contentOffset()
{
    Vector2 value;
    s_StyleGetContentOffset(this, &value);
    return value;
}

void GUIStyle::set_contentOffset(Vector2 value)
{
    s_StyleSetContentOffset(this, &value);
}

float GUIStyle::get_fixedWidth()
{
    return s_StyleGetFixedWidth(this);
}

void GUIStyle::set_fixedWidth(float value)
{
    s_StyleSetFixedWidth(this, value);
}

float GUIStyle::get_fixedHeight()
{
    return s_StyleGetFixedHeight(this);
}

bool GUIStyle::get_stretchWidth()
{
    return s_StyleGetStretchWidth(this);
}

void GUIStyle::set_stretchWidth(bool value)
{
    s_StyleSetStretchWidth(this, value);
}

bool GUIStyle::get_stretchHeight()
{
    return s_StyleGetStretchHeight(this);
}

void GUIStyle::set_stretchHeight(bool value)
{
    s_StyleSetStretchHeight(this, value);
}

void GUIStyle::set_fontSize(int32_t value)
{
    s_StyleSetFontSize(this, value);
}

void GUIStyle::set_Internal_clipOffset(Vector2 value)
{
    s_StyleSetClipOffset(this, &value);
}

Ref<GUIStyleState> GUIStyle::get_normal()
{
    // Made on the first request and then reused, so repeated calls return the same wrapper. The
    // wrapper writes straight into this style's record: setting the text colour through it changes
    // the style at once.
    if (!m_Normal)
        m_Normal = GUIStyleState::GetGUIStyleState(this, GetStyleStatePtr(0));
    return m_Normal;
}

namespace
{
// Builds the padding and margin wrappers. The style reference set here keeps the record behind
// m_Ptr alive for as long as the offset is held, even if the caller drops the style itself.
Ref<RectOffset> StylePartOffset(GUIStyle* style, intptr_t record)
{
    Ref<RectOffset> offset = managed::New<RectOffset>();
    offset->m_SourceStyle = Ref<managed::Object>(style);
    offset->m_Ptr = record;
    return offset;
}
} // namespace

Ref<RectOffset> GUIStyle::get_padding()
{
    // Cached like m_Normal. Part index 2 is the padding and 1, used in get_margin, is the margin;
    // exchanging them would silently swap the two, since both parts have the same type.
    if (!m_Padding)
        m_Padding = StylePartOffset(this, GetRectOffsetPtr(2));
    return m_Padding;
}

Ref<RectOffset> GUIStyle::get_margin()
{
    // Index 1 selects the margin; the wrapper is made once and kept for later calls.
    if (!m_Margin)
        m_Margin = StylePartOffset(this, GetRectOffsetPtr(1));
    return m_Margin;
}

float GUIStyle::get_lineHeight()
{
    // The slot gets the bare address and not the object, so a style without a record has to be
    // caught here, where it becomes a managed exception.
    if (m_NativeRef == 0)
        managed::RaiseArgumentNullException("_velto_self");
    // With the default rounding mode a tie goes to the even number: 12.5 gives 12 and 13.5 gives
    // 14, while 13.2 gives 13. std::round would give 13 for the first, shifting layouts by a
    // pixel.
    return std::nearbyint(s_StyleGetLineHeight(m_NativeRef));
}

bool GUIStyle::get_isHeightDependentOnWidth()
{
    // A fixed height settles the question first: with 20 the answer is false whatever the
    // wrapping. With 0, the height depends on the width only if word wrap is on and the image
    // position is not 2.
    if (get_fixedHeight() != 0.0f)
        return false;
    return get_wordWrap() && get_imagePosition() != 2;
}

void GUIStyle::Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // Draws without content by passing the shared empty content. The temporary reference lives
    // until the end of the full statement, so the raw pointer from Get stays valid during the
    // call.
    s_StyleDraw(this, &position, NoContent().Get(), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle::Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    s_StyleDraw(this, &position, content, isHover, isActive, on, hasKeyboardFocus);
}

// Both short overloads end in the long one below with the flags they don't take set to false.
// Those false values matter only when controlID is -1.
void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID)
{
    Draw(position, content, controlID, false, false, false, false);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool on)
{
    Draw(position, content, controlID, false, false, on, false);
}

void GUIStyle::Draw(Rect position, GUIContent* content, int32_t controlID, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
{
    // An id of -1 means there is no control to ask about, so the caller's four flags are used as
    // given. For any other id only `on` is passed along with the id, and isHover, isActive and
    // hasKeyboardFocus are ignored: id 7 with isHover true draws exactly like id 7 with isHover
    // false.
    if (controlID == -1)
        s_StyleDraw(this, &position, content, isHover, isActive, on, hasKeyboardFocus);
    else
        s_StyleDraw2(this, &position, content, controlID, on);
}

Color GUIStyle::CursorColor()
{
    // The flash speed and colour come from the current skin, so without one there is nothing to
    // compute from and a managed exception is raised.
    Ref<GUISkin> skin = GUISkin::get_current();
    if (!skin)
        managed::RaiseNullReferenceException(nullptr);
    Ref<GUISettings> settings = skin->get_settings();
    const float speed = settings->get_cursorFlashSpeed();
    // A replacement clock wins over the engine's time, which makes the blink phase predictable
    // when one is set.
    const GUIRealtimeFunction realtime = GetGUIRealtimeServices().realtime;
    // Subtracting the flash offset moves the start of the blink cycle. With a clock at 10.3 and an
    // offset of 10.0, t is 0.3, near the start of a cycle.
    const float t = (realtime != nullptr ? realtime() : RealtimeSinceStartup()) - s_StyleGetCursorFlashOffset();
    // The cursor shows for the first half of each cycle. With a speed of 1, t = 3.2 leaves 0.2 and
    // shows it, while t = 3.7 leaves 0.7 and hides it; with a speed of 2, t = 2.5 leaves 0.5,
    // which divided by 2 is 0.25, so it shows. A speed of 0 must be tested first: fmod by zero
    // gives NaN, the comparison would then fail, and the cursor would never appear instead of
    // staying on.
    if (speed == 0.0f || std::fmod(t, speed) / speed < 0.5f)
        return settings->get_cursorColor();
    // The hidden half returns a fully transparent colour, so callers pass it on like any other and
    // need no separate case.
    return Color(0.0f, 0.0f, 0.0f, 0.0f);
}

// The control id is accepted for the signature's sake and not used; the caller decides whether
// this control should show a cursor.
void GUIStyle::DrawCursor(Rect position, GUIContent* content, int32_t, int32_t character)
{
    Ref<Event> current = Event::get_current();
    if (!current)
        managed::RaiseNullReferenceException(nullptr);
    // Other events leave before the colour is worked out, so they need neither a skin nor its
    // settings.
    if (current->get_type() != EventType::Repaint)
        return;
    Color cursor = CursorColor();
    s_StyleDrawCursor(this, &position, content, character, &cursor);
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                     int32_t lastSelectedCharacter)
{
    // The plain overload draws an ordinary selection, not a composition.
    DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
}

void GUIStyle::DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter,
                                     int32_t lastSelectedCharacter, bool drawSelectionAsComposition)
{
    // The control's state is worked out here from the shared GUI state and not taken from the
    // caller: active if it holds the hot control, focused if it holds the keyboard and
    // showKeyboardFocus is on. Turning that static off hides the focus look without taking the
    // focus away.
    const bool isActive = controlID == GUIUtility::get_hotControl();
    const bool hasKeyboardFocus = controlID == GUIUtility::get_keyboardControl() && StyleStatics().showKeyboardFocus;
    Ref<GUISkin> skin = GUISkin::get_current();
    if (!skin)
        managed::RaiseNullReferenceException(nullptr);
    // The skin was checked just above, so this read is covered. CursorColor fetches the current
    // skin again by itself.
    Color selection = skin->get_settings()->get_selectionColor();
    Color cursor = CursorColor();
    Ref<Event> current = Event::get_current();
    if (!current)
        managed::RaiseNullReferenceException(nullptr);
    // There is no event type test here, unlike DrawCursor: the event is needed only for the mouse
    // position, and the caller has to pick the right event.
    const bool isHover = position.Contains(current->get_mousePosition());
    // The literal false is the `on` flag, so text drawn with a selection never uses the on look.
    // The cursor colour goes before the selection colour.
    s_StyleDrawSelection(this, &position, content, isHover, isActive, false, hasKeyboardFocus, drawSelectionAsComposition,
                         firstSelectedCharacter, lastSelectedCharacter, &cursor, &selection);
}

Vector2 GUIStyle::GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex)
{
    Vector2 result;
    s_StyleCursorPixelPosition(this, &position, content, cursorStringIndex, &result);
    return result;
}

// The counterpart of GetCursorPixelPosition: it turns a point into a character index, where the
// other turns an index into a point. Both need the same rectangle and content for the answers to
// match.
int32_t GUIStyle::GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition)
{
    return s_StyleCursorStringIndex(this, &position, content, &cursorPixelPosition);
}

Vector2 GUIStyle::CalcSize(GUIContent* content)
{
    Vector2 result;
    s_StyleCalcSize(this, content, &result);
    return result;
}

Vector2 GUIStyle::CalcSizeWithConstraints(GUIContent* content, Vector2 constraints)
{
    Vector2 result;
    s_StyleCalcSizeWithConstraints(this, content, &constraints, &result);
    return result;
}

float GUIStyle::CalcHeight(GUIContent* content, float width)
{
    return s_StyleCalcHeight(this, content, width);
}

void GUIStyle::CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth)
{
    // One vector carries both results: x is the minimum width and y the maximum.
    Vector2 result;
    s_StyleCalcMinMaxWidth(this, content, &result);
    minWidth = result.x;
    maxWidth = result.y;
}

Ref<GUIStyle> GUIStyle::get_none()
{
    GUIStyleStatics& statics = StyleStatics();
    // Created on first use and kept in the statics, so each caller gets the same object. Setting a
    // property on it changes the empty style for everyone; a caller that wants to edit should copy
    // it first.
    if (!statics.s_EmptyStyle)
        statics.s_EmptyStyle = Create();
    return statics.s_EmptyStyle;
}

Ref<GUIStyle> GUIStyle::op_Implicit(managed::String* str)
{
    Ref<GUISkin> skin = GUISkin::get_current();
    // The engine's own object test is used and not a plain null check, so a skin that was
    // destroyed also counts as missing.
    if (!VeltoEngine::Object::op_Implicit(skin.Get()))
    {
        LogFromApi(ApiLogKind::Error, kGUITextStyleNameWithoutSkin, nullptr);
        // The error style stands in for the lookup, so converting a name outside a skin logs an
        // error but does not return null from this branch.
        return GUISkin::get_error();
    }
    return skin->GetStyle(str);
}

Ref<managed::String> GUIStyle::ToString()
{
    std::string text = kGUITextStyleToStringPrefix;
    // Appending through c_str copies up to the first zero character, so a name containing one is
    // cut there.
    text += managed::String::ToUTF8(get_name().Get()).c_str();
    text += kGUITextStyleToStringSuffix;
    return managed::String::Create(text);
}

void GUIStyle::SetMouseTooltip(managed::String* tooltip, Rect screenRect)
{
    s_StyleSetMouseTooltip(tooltip, &screenRect);
}

void GUIStyle::SetDefaultFont(Font* font)
{
    s_StyleSetDefaultFont(font);
}

// Returns an address inside this style's record, which is valid only while the style lives.
// Anything that keeps it must also hold the style, as GetGUIStyleState does; the same goes for
// GetRectOffsetPtr.
intptr_t GUIStyle::GetStyleStatePtr(int32_t index)
{
    return s_StyleGetStyleStatePtr(this, index);
}

intptr_t GUIStyle::GetRectOffsetPtr(int32_t index)
{
    return s_StyleGetRectOffsetPtr(this, index);
}
} // namespace VeltoEngine
