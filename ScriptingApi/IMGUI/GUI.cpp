#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUILayout.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Statics.h"
#include "ScriptingApi/Core/ApiLog.h"
#include "ScriptingApi/Core/Graphics.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUISliders.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUITexts.h"
#include "ScriptingApi/IMGUI/IMGUIModule.h"
#include "ScriptingApi/IMGUI/TextEditor.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;

InternalCallSlot<void(Color*)> s_GUIGetColor("VeltoEngine.GUI::get_color_Injected(VeltoEngine.Color&)");
InternalCallSlot<void(Color*)> s_GUISetColor("VeltoEngine.GUI::set_color_Injected(VeltoEngine.Color&)");
InternalCallSlot<void(bool)> s_GUISetChanged("VeltoEngine.GUI::set_changed(System.Boolean)");
InternalCallSlot<bool()> s_GUIGetEnabled("VeltoEngine.GUI::get_enabled()");
InternalCallSlot<void(int32_t)> s_GUISetDepth("VeltoEngine.GUI::set_depth(System.Int32)");
InternalCallSlot<bool()> s_GUIGetUsePageScrollbars("VeltoEngine.GUI::get_usePageScrollbars()");
InternalCallSlot<Ref<managed::Object>()> s_GUIGetBlendMaterial("VeltoEngine.GUI::get_blendMaterial()");
InternalCallSlot<Ref<managed::Object>()> s_GUIGetBlitMaterial("VeltoEngine.GUI::get_blitMaterial()");
InternalCallSlot<Ref<managed::Object>()> s_GUIGetRoundedRectMaterial("VeltoEngine.GUI::get_roundedRectMaterial()");
InternalCallSlot<void(int32_t)> s_GUIGrabMouseControl("VeltoEngine.GUI::GrabMouseControl(System.Int32)");
InternalCallSlot<bool(int32_t)> s_GUIHasMouseControl("VeltoEngine.GUI::HasMouseControl(System.Int32)");
InternalCallSlot<void()> s_GUIReleaseMouseControl("VeltoEngine.GUI::ReleaseMouseControl()");
InternalCallSlot<void(managed::String*)> s_GUISetNextControlName("VeltoEngine.GUI::SetNextControlName(System.String)");
InternalCallSlot<void()> s_GUIInternalRepaintEditorWindow("VeltoEngine.GUI::InternalRepaintEditorWindow()");
InternalCallSlot<void(int32_t, int32_t, Rect*, GUIWindowFunction*, GUIContent*, GUIStyle*, managed::Object*, bool, Rect*)>
    s_GUIDoWindow("VeltoEngine.GUI::Internal_DoWindow_Injected(System.Int32,System.Int32,VeltoEngine.Rect&,VeltoEngine.GUI/WindowFunction,"
                  "VeltoEngine.GUIContent,VeltoEngine.GUIStyle,System.Object,System.Boolean,VeltoEngine.Rect&)");
InternalCallSlot<void(Rect*)> s_GUIDragWindow("VeltoEngine.GUI::DragWindow_Injected(VeltoEngine.Rect&)");

// DateTime.Now's ticks: days from 0001-01-01 to the Unix epoch, in 100 ns.
constexpr int64_t kTicksAtUnixEpoch = 621355968000000000LL;
int64_t SystemClockTicks()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return kTicksAtUnixEpoch + std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() / 100;
}

Ref<Event> CurrentEvent()
{
    Ref<Event> event = Event::get_current();
    if (!event)
        managed::RaiseNullReferenceException(nullptr);
    return event;
}

template <class T> Ref<T> AsRef(const Ref<managed::Object>& object)
{
    return Ref<T>(static_cast<T*>(object.Get()));
}

Ref<managed::String> StringOf(const char* text)
{
    return managed::String::Create(text);
}

GUIStyle* NonNull(GUIStyle* style)
{
    if (style == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    return style;
}
} // namespace

int64_t GetGUIClockTicks()
{
    const GUIClockFunction ticks = GetGUIClockServices().ticks;
    return ticks != nullptr ? ticks() : SystemClockTicks();
}

GUIStatics& GetGUIStatics()
{
    return *managed::GetStatics<GUIStatics>();
}

void GUI::Describe(managed::ClassBuilder<GUI>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kInternalStatic = kMethodAssembly | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "GUI", kIMGUIModuleAssembly).Flags(kTypeSealed);
    d.StaticField("s_LastPressedScrollbarId", &GUIStatics::s_LastPressedScrollbarId, kFieldPrivate);
    d.StaticField("s_ActiveFieldId", &GUIStatics::s_ActiveFieldId, kFieldPrivate);
    d.StaticField("s_BoxIdHint", &GUIStatics::s_BoxIdHint, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_ButtonIdHint", &GUIStatics::s_ButtonIdHint, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_RepeatIdHint", &GUIStatics::s_RepeatIdHint, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_ToggleIdHint", &GUIStatics::s_ToggleIdHint, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_GridIdHint", &GUIStatics::s_GridIdHint, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_SliderIdHint", &GUIStatics::s_SliderIdHint, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_GroupIdHint", &GUIStatics::s_GroupIdHint, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_ScrollAreaIdHint", &GUIStatics::s_ScrollAreaIdHint, kFieldPrivate | kFieldInitOnly);
    d.StaticField("s_PagePressSide", &GUIStatics::s_PagePressSide, kFieldPrivate);
    d.StaticField("s_NextRepeatTime", &GUIStatics::s_NextRepeatTime, kFieldPrivate);
    d.StaticField("s_ActiveSkin", &GUIStatics::s_ActiveSkin, kFieldPrivate);
    d.StaticField("s_OpenScrollAreas", &GUIStatics::s_OpenScrollAreas, kFieldPrivate);
    d.Method<&GUI::get_color>("get_color", kStatic);
    d.Method<&GUI::set_color>("set_color", kStatic).Params({"value"});
    d.Method<&GUI::set_changed>("set_changed", kStatic).Params({"value"});
    d.Method<&GUI::get_enabled>("get_enabled", kStatic);
    d.Method<&GUI::set_depth>("set_depth", kStatic).Params({"value"});
    d.Method<&GUI::get_usePageScrollbars>("get_usePageScrollbars", kInternalStatic);
    d.Method<&GUI::get_blendMaterial>("get_blendMaterial", kInternalStatic);
    d.Method<&GUI::get_blitMaterial>("get_blitMaterial", kInternalStatic);
    d.Method<&GUI::get_roundedRectMaterial>("get_roundedRectMaterial", kInternalStatic);
    d.Method<&GUI::GrabMouseControl>("GrabMouseControl", kInternalStatic).Params({"id"});
    d.Method<&GUI::HasMouseControl>("HasMouseControl", kInternalStatic).Params({"id"});
    d.Method<&GUI::ReleaseMouseControl>("ReleaseMouseControl", kInternalStatic);
    d.Method<&GUI::SetNextControlName>("SetNextControlName", kStatic).Params({"name"});
    d.Method<&GUI::InternalRepaintEditorWindow>("InternalRepaintEditorWindow", kInternalStatic);
    d.Method<&GUI::get_skin>("get_skin", kStatic);
    d.Method<&GUI::set_skin>("set_skin", kStatic).Params({"value"});
    d.Method<&GUI::ApplySkin>("ApplySkin", kInternalStatic).Params({"value"});
    d.Method<static_cast<void (*)(Rect, managed::String*)>(&GUI::Label)>("Label", kStatic).Params({"position", "text"});
    d.Method<static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&GUI::Label)>("Label", kStatic).Params({"position", "content", "style"});
    d.Method<static_cast<void (*)(Rect, managed::String*)>(&GUI::Box)>("Box", kStatic).Params({"position", "text"});
    d.Method<static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&GUI::Box)>("Box", kStatic).Params({"position", "content", "style"});
    d.Method<static_cast<bool (*)(Rect, managed::String*)>(&GUI::Button)>("Button", kStatic).Params({"position", "text"});
    d.Method<static_cast<bool (*)(Rect, managed::String*, GUIStyle*)>(&GUI::Button)>("Button", kStatic)
        .Params({"position", "text", "style"});
    d.Method<static_cast<bool (*)(Rect, Texture*, GUIStyle*)>(&GUI::Button)>("Button", kStatic).Params({"position", "image", "style"});
    d.Method<static_cast<bool (*)(Rect, GUIContent*, GUIStyle*)>(&GUI::Button)>("Button", kStatic).Params({"position", "content", "style"});
    d.Method<static_cast<bool (*)(Rect, int32_t, GUIContent*, GUIStyle*)>(&GUI::Button)>("Button", kInternalStatic)
        .Params({"position", "id", "content", "style"});
    d.Method<&GUI::RepeatButton>("RepeatButton", kStatic).Params({"position", "content", "style"});
    d.Method<&GUI::RepeatButtonControl>("DoRepeatButton", kInternalStatic).Params({"position", "content", "style", "focusType"});
    d.Method<static_cast<bool (*)(Rect, bool, GUIContent*, GUIStyle*)>(&GUI::Toggle)>("Toggle", kStatic)
        .Params({"position", "value", "content", "style"});
    d.Method<static_cast<bool (*)(Rect, int32_t, bool, GUIContent*, GUIStyle*)>(&GUI::Toggle)>("Toggle", kInternalStatic)
        .Params({"position", "id", "value", "content", "style"});
    d.Method<static_cast<int32_t (*)(Rect, int32_t, managed::Array<Ref<managed::String>>*, int32_t)>(&GUI::SelectionGrid)>("SelectionGrid",
                                                                                                                           kStatic)
        .Params({"position", "selected", "texts", "xCount"});
    d.Method<static_cast<int32_t (*)(Rect, int32_t, managed::Array<Ref<GUIContent>>*, int32_t, GUIStyle*)>(&GUI::SelectionGrid)>(
         "SelectionGrid", kStatic)
        .Params({"position", "selected", "content", "xCount", "style"});
    d.Method<static_cast<void (*)(Rect, Texture*, ScaleMode, bool)>(&GUI::DrawTexture)>("DrawTexture", kStatic)
        .Params({"position", "image", "scaleMode", "alphaBlend"});
    d.Method<static_cast<void (*)(Rect, Texture*, ScaleMode, bool, float)>(&GUI::DrawTexture)>("DrawTexture", kStatic)
        .Params({"position", "image", "scaleMode", "alphaBlend", "imageAspect"});
    d.Method<static_cast<void (*)(Rect, Texture*, ScaleMode, bool, float, Color, float, float)>(&GUI::DrawTexture)>("DrawTexture", kStatic)
        .Params({"position", "image", "scaleMode", "alphaBlend", "imageAspect", "color", "borderWidth", "borderRadius"});
    d.Method<static_cast<void (*)(Rect, Texture*, ScaleMode, bool, float, Color, Vector4, float)>(&GUI::DrawTexture)>("DrawTexture",
                                                                                                                      kStatic)
        .Params({"position", "image", "scaleMode", "alphaBlend", "imageAspect", "color", "borderWidths", "borderRadius"});
    d.Method<static_cast<void (*)(Rect, Texture*, ScaleMode, bool, float, Color, Vector4, Vector4)>(&GUI::DrawTexture)>("DrawTexture",
                                                                                                                        kStatic)
        .Params({"position", "image", "scaleMode", "alphaBlend", "imageAspect", "color", "borderWidths", "borderRadiuses"});
    d.Method<&GUI::FitTextureRects>("CalculateScaledTextureRects", kInternalStatic)
        .Params({"position", "scaleMode", "imageAspect", "outScreenRect", "outSourceRect"})
        .Out(3)
        .Out(4);
    d.Method<static_cast<void (*)(Rect, GUIContent*, GUIStyle*)>(&GUI::BeginGroup)>("BeginGroup", kStatic)
        .Params({"position", "content", "style"});
    d.Method<static_cast<void (*)(Rect, GUIContent*, GUIStyle*, Vector2)>(&GUI::BeginGroup)>("BeginGroup", kStatic)
        .Params({"position", "content", "style", "scrollOffset"});
    d.Method<&GUI::EndGroup>("EndGroup", kStatic);
    d.Method<&GUI::Window>("Window", kStatic).Params({"id", "clientRect", "func", "text"});
    d.Method<&GUI::DoWindow>("DoWindow", kInternalStatic)
        .Params({"id", "clientRect", "func", "title", "style", "skin", "forceRectOnLayout"});
    d.Method<&GUI::CallWindowDelegate>("CallWindowDelegate", kInternalStatic)
        .Params({"func", "id", "instanceID", "_skin", "forceRect", "width", "height", "style"});
    d.Method<&GUI::DragWindow>("DragWindow", kStatic).Params({"position"});
    d.Method<static_cast<float (*)(Rect, float, float, float)>(&GUI::HorizontalSlider)>("HorizontalSlider", kStatic)
        .Params({"position", "value", "leftValue", "rightValue"});
    d.Method<static_cast<float (*)(Rect, float, float, float, GUIStyle*, GUIStyle*)>(&GUI::HorizontalSlider)>("HorizontalSlider", kStatic)
        .Params({"position", "value", "leftValue", "rightValue", "slider", "thumb"});
    d.Method<static_cast<float (*)(Rect, float, float, float)>(&GUI::VerticalSlider)>("VerticalSlider", kStatic)
        .Params({"position", "value", "topValue", "bottomValue"});
    d.Method<static_cast<float (*)(Rect, float, float, float, GUIStyle*, GUIStyle*)>(&GUI::VerticalSlider)>("VerticalSlider", kStatic)
        .Params({"position", "value", "topValue", "bottomValue", "slider", "thumb"});
    d.Method<&GUI::Slider>("Slider", kStatic).Params({"position", "value", "size", "start", "end", "slider", "thumb", "horiz", "id"});
    d.Method<&GUI::HorizontalScrollbar>("HorizontalScrollbar", kStatic)
        .Params({"position", "value", "size", "leftValue", "rightValue", "style"});
    d.Method<&GUI::VerticalScrollbar>("VerticalScrollbar", kStatic)
        .Params({"position", "value", "size", "topValue", "bottomValue", "style"});
    d.Method<&GUI::Scroller>("Scroller", kInternalStatic)
        .Params({"position", "value", "size", "leftValue", "rightValue", "slider", "thumb", "leftButton", "rightButton", "horiz"});
    d.Method<&GUI::ScrollerRepeatButton>("ScrollerRepeatButton", kInternalStatic).Params({"scrollerID", "rect", "style"});
    d.Method<&GUI::BeginScrollView>("BeginScrollView", kStatic)
        .Params({"position", "scrollPosition", "viewRect", "alwaysShowHorizontal", "alwaysShowVertical", "horizontalScrollbar",
                 "verticalScrollbar", "background"});
    d.Method<&GUI::EndScrollView>("EndScrollView", kStatic).Params({"handleScrollWheel"});
    d.Method<static_cast<void (*)(Rect, int32_t, GUIContent*, bool, int32_t, GUIStyle*)>(&GUI::TextFieldControl)>("TextFieldControl",
                                                                                                                 kInternalStatic)
        .Params({"position", "id", "content", "multiline", "maxLength", "style"});
    d.Method<static_cast<void (*)(Rect, int32_t, GUIContent*, bool, int32_t, GUIStyle*, managed::String*)>(&GUI::TextFieldControl)>(
         "TextFieldControl", kInternalStatic)
        .Params({"position", "id", "content", "multiline", "maxLength", "style", "secureText"});
    d.Method<static_cast<void (*)(Rect, int32_t, GUIContent*, bool, int32_t, GUIStyle*, managed::String*, char16_t)>(
         &GUI::TextFieldControl)>("TextFieldControl", kInternalStatic)
        .Params({"position", "id", "content", "multiline", "maxLength", "style", "secureText", "maskChar"});
    d.Method<&GUI::TextFieldEventDesktop>("TextFieldEventDesktop", kPrivateStatic)
        .Params({"position", "id", "content", "multiline", "maxLength", "style", "editor"});
    d.Method<&GUI::TextFieldEventTouch>("TextFieldEventTouch", kPrivateStatic)
        .Params({"position", "id", "content", "multiline", "maxLength", "style", "secureText", "maskChar", "editor"});
    d.Method<&GUI::MaskedFieldText>("MaskedFieldText", kInternalStatic).Params({"text", "maskChar"});
    d.Method<&GUI::get_nextScrollStepTime>("get_nextScrollStepTime", kInternalStatic);
    d.Method<&GUI::set_nextScrollStepTime>("set_nextScrollStepTime", kInternalStatic).Params({"value"});
    d.Method<&GUI::get_scrollTroughSide>("get_scrollTroughSide", kInternalStatic);
    d.Method<&GUI::set_scrollTroughSide>("set_scrollTroughSide", kInternalStatic).Params({"value"});
}
MANAGED_CLASS_DEFINE(GUI)

void GUIStatics::Describe(managed::ClassBuilder<GUIStatics>& d)
{
    using namespace managed;
    constexpr uint32_t kFlags = kFieldPrivate | kFieldStatic;
    d.Name("VeltoEngine", "GUI/Statics", kIMGUIModuleAssembly);
    d.Field("s_LastPressedScrollbarId", &GUIStatics::s_LastPressedScrollbarId, kFlags);
    d.Field("s_ActiveFieldId", &GUIStatics::s_ActiveFieldId, kFlags);
    d.Field("s_BoxIdHint", &GUIStatics::s_BoxIdHint, kFlags);
    d.Field("s_ButtonIdHint", &GUIStatics::s_ButtonIdHint, kFlags);
    d.Field("s_RepeatIdHint", &GUIStatics::s_RepeatIdHint, kFlags);
    d.Field("s_ToggleIdHint", &GUIStatics::s_ToggleIdHint, kFlags);
    d.Field("s_GridIdHint", &GUIStatics::s_GridIdHint, kFlags);
    d.Field("s_SliderIdHint", &GUIStatics::s_SliderIdHint, kFlags);
    d.Field("s_GroupIdHint", &GUIStatics::s_GroupIdHint, kFlags);
    d.Field("s_ScrollAreaIdHint", &GUIStatics::s_ScrollAreaIdHint, kFlags);
    d.Field("s_PagePressSide", &GUIStatics::s_PagePressSide, kFlags);
    d.Field("s_NextRepeatTime", &GUIStatics::s_NextRepeatTime, kFlags);
    d.Field("s_ActiveSkin", &GUIStatics::s_ActiveSkin, kFlags);
    d.Field("s_OpenScrollAreas", &GUIStatics::s_OpenScrollAreas, kFlags);
}
MANAGED_CLASS_DEFINE(GUIStatics)

void GUIStatics::Initialize()
{
    s_ActiveFieldId = -1;
    s_BoxIdHint = StringOf(kGUIHintBox)->GetHashCode();
    s_ButtonIdHint = StringOf(kGUIHintButton)->GetHashCode();
    s_RepeatIdHint = StringOf(kGUIHintRepeatButton)->GetHashCode();
    s_ToggleIdHint = StringOf(kGUIHintToggle)->GetHashCode();
    s_GridIdHint = StringOf(kGUIHintButtonGrid)->GetHashCode();
    s_SliderIdHint = StringOf(kGUIHintSlider)->GetHashCode();
    s_GroupIdHint = StringOf(kGUIHintBeginGroup)->GetHashCode();
    s_ScrollAreaIdHint = StringOf(kGUIHintScrollView)->GetHashCode();
    s_OpenScrollAreas = managed::New<managed::Collections::Generic::Stack<Ref<ScrollViewState>>>();
    s_NextRepeatTime = GetGUIClockTicks();
}

// ---- State ----

Color GUI::get_color()
{
    Color color;
    s_GUIGetColor(&color);
    return color;
}

void GUI::set_color(Color value)
{
    s_GUISetColor(&value);
}

void GUI::set_changed(bool value)
{
    s_GUISetChanged(value);
}

bool GUI::get_enabled()
{
    return s_GUIGetEnabled();
}

void GUI::set_depth(int32_t value)
{
    s_GUISetDepth(value);
}

bool GUI::get_usePageScrollbars()
{
    return s_GUIGetUsePageScrollbars();
}

Ref<Material> GUI::get_blendMaterial()
{
    return AsRef<Material>(s_GUIGetBlendMaterial());
}

Ref<Material> GUI::get_blitMaterial()
{
    return AsRef<Material>(s_GUIGetBlitMaterial());
}

Ref<Material> GUI::get_roundedRectMaterial()
{
    return AsRef<Material>(s_GUIGetRoundedRectMaterial());
}

void GUI::GrabMouseControl(int32_t id)
{
    s_GUIGrabMouseControl(id);
}

bool GUI::HasMouseControl(int32_t id)
{
    return s_GUIHasMouseControl(id);
}

void GUI::ReleaseMouseControl()
{
    s_GUIReleaseMouseControl();
}

void GUI::SetNextControlName(managed::String* name)
{
    s_GUISetNextControlName(name);
}

void GUI::InternalRepaintEditorWindow()
{
    s_GUIInternalRepaintEditorWindow();
}

int64_t GUI::get_nextScrollStepTime()
{
    return GetGUIStatics().s_NextRepeatTime;
}

void GUI::set_nextScrollStepTime(int64_t value)
{
    GetGUIStatics().s_NextRepeatTime = value;
}

int32_t GUI::get_scrollTroughSide()
{
    return GetGUIStatics().s_PagePressSide;
}

void GUI::set_scrollTroughSide(int32_t value)
{
    GetGUIStatics().s_PagePressSide = value;
}

// ---- Skin ----

Ref<GUISkin> GUI::get_skin()
{
    GUIUtility::RequireGUIPass();
    return GetGUIStatics().s_ActiveSkin;
}

void GUI::set_skin(GUISkin* value)
{
    GUIUtility::RequireGUIPass();
    ApplySkin(value);
}

void GUI::ApplySkin(GUISkin* value)
{
    Ref<GUISkin> skin(value);
    if (!VeltoEngine::Object::op_Implicit(skin.Get()))
        skin = GUIUtility::GetDefaultSkin();
    GetGUIStatics().s_ActiveSkin = skin;
    if (skin)
        skin->MakeCurrent();
}

// ---- Labels, boxes, buttons, toggles ----

void GUI::Label(Rect position, managed::String* text)
{
    Label(position, GUIContent::Temp(text).Get(), get_skin()->get_label().Get());
}

void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    LabelControl(position, content, style);
}

void GUI::LabelControl(Rect position, GUIContent* content, GUIStyle* style)
{
    Ref<Event> event = CurrentEvent();
    if (event->get_type() != EventType::Repaint)
        return;
    NonNull(style)->Draw(position, content, false, false, false, false);
    if (content == nullptr)
        return;
    Ref<managed::String> tooltip = content->get_tooltip();
    if (!tooltip || tooltip->GetLength() == 0)
        return;
    const Vector2 mouse = event->get_mousePosition();
    if (position.Contains(mouse) && GUIClip::get_visibleRect().Contains(mouse))
        GUIStyle::SetMouseTooltip(tooltip.Get(), position);
}

void GUI::Box(Rect position, managed::String* text)
{
    Box(position, GUIContent::Temp(text).Get(), get_skin()->get_box().Get());
}

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    const int32_t id = GUIUtility::GetControlID(GetGUIStatics().s_BoxIdHint, FocusType::Passive);
    if (CurrentEvent()->get_type() == EventType::Repaint)
        NonNull(style)->Draw(position, content, id);
}

bool GUI::Button(Rect position, managed::String* text)
{
    return Button(position, GUIContent::Temp(text).Get(), get_skin()->get_button().Get());
}

bool GUI::Button(Rect position, managed::String* text, GUIStyle* style)
{
    return Button(position, GUIContent::Temp(text).Get(), style);
}

bool GUI::Button(Rect position, Texture* image, GUIStyle* style)
{
    return Button(position, GUIContent::Temp(image).Get(), style);
}

bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    const int32_t id = GUIUtility::GetControlID(GetGUIStatics().s_ButtonIdHint, FocusType::Passive, position);
    return Button(position, id, content, style);
}

bool GUI::Button(Rect position, int32_t id, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    return ButtonControl(position, id, content, style);
}

bool GUI::ButtonControl(Rect position, int32_t id, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    return PressControl(id, false, position, content, style);
}

bool GUI::PressControl(int32_t id, bool on, Rect position, GUIContent* content, GUIStyle* style)
{
    Ref<Event> event = CurrentEvent();
    switch (event->get_type())
    {
    case EventType::MouseDown:
        if (position.Contains(event->get_mousePosition()))
        {
            GrabMouseControl(id);
            event->Use();
        }
        return on;
    case EventType::MouseUp:
        if (HasMouseControl(id))
        {
            ReleaseMouseControl();
            event->Use();
            if (position.Contains(event->get_mousePosition()))
            {
                set_changed(true);
                return !on;
            }
        }
        return on;
    case EventType::MouseDrag:
        if (HasMouseControl(id))
            event->Use();
        return on;
    case EventType::KeyDown:
        if (event->get_character() == u' ' && GUIUtility::get_keyboardControl() == id)
        {
            event->Use();
            set_changed(true);
            return !on;
        }
        return on;
    case EventType::Repaint:
        NonNull(style)->Draw(position, content, id, on);
        return on;
    default:
        return on;
    }
}

bool GUI::RepeatButton(Rect position, GUIContent* content, GUIStyle* style)
{
    return RepeatButtonControl(position, content, style, FocusType::Passive);
}

bool GUI::RepeatButtonControl(Rect position, GUIContent* content, GUIStyle* style, FocusType focusType)
{
    GUIUtility::RequireGUIPass();
    const int32_t id = GUIUtility::GetControlID(GetGUIStatics().s_RepeatIdHint, focusType, position);
    Ref<Event> event = CurrentEvent();
    switch (event->GetTypeForControl(id))
    {
    case EventType::MouseDown:
        if (position.Contains(event->get_mousePosition()))
        {
            GUIUtility::set_hotControl(id);
            event->Use();
        }
        return false;
    case EventType::MouseUp:
        if (GUIUtility::get_hotControl() == id)
        {
            GUIUtility::set_hotControl(0);
            event->Use();
            return position.Contains(event->get_mousePosition());
        }
        return false;
    case EventType::Repaint:
        NonNull(style)->Draw(position, content, id);
        return id == GUIUtility::get_hotControl() && position.Contains(event->get_mousePosition());
    default:
        return false;
    }
}

bool GUI::Toggle(Rect position, bool value, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    const int32_t id = GUIUtility::GetControlID(GetGUIStatics().s_ToggleIdHint, FocusType::Passive, position);
    return Toggle(position, id, value, content, style);
}

bool GUI::Toggle(Rect position, int32_t id, bool value, GUIContent* content, GUIStyle* style)
{
    GUIUtility::RequireGUIPass();
    return PressControl(id, value, position, content, style);
}

// ---- Selection grid ----

int32_t GUI::SelectionGrid(Rect position, int32_t selected, managed::Array<Ref<managed::String>>* texts, int32_t xCount)
{
    return SelectionGrid(position, selected, GUIContent::Temp(texts).Get(), xCount, nullptr);
}

int32_t GUI::SelectionGrid(Rect position, int32_t selected, managed::Array<Ref<GUIContent>>* contents, int32_t xCount, GUIStyle* style)
{
    Ref<GUIStyle> used(style);
    if (!used)
        used = get_skin()->get_button();
    return ButtonGridControl(selected, contents, xCount, used.Get(), used.Get(), used.Get(), used.Get(), position);
}

int32_t GUI::ButtonGridControl(int32_t selected, managed::Array<Ref<GUIContent>>* contents, int32_t xCount, GUIStyle* style,
                               GUIStyle* firstStyle, GUIStyle* midStyle, GUIStyle* lastStyle, Rect position)
{
    GUIUtility::RequireGUIPass();
    const int32_t count = contents != nullptr ? contents->GetLength() : 0;
    if (count == 0)
        return selected;
    if (xCount <= 0)
    {
        LogFromApi(ApiLogKind::Warning, kGUITextGridNoColumns, nullptr);
        return selected;
    }
    Ref<managed::Array<Rect>> rects = managed::NewArray<Rect>(count);
    Ref<managed::Array<Ref<GUIStyle>>> styles = managed::NewArray<Ref<GUIStyle>>(count);
    CalcGridButtons(count, xCount, style, firstStyle, midStyle, lastStyle, position, rects.Get(), styles.Get());

    Ref<Event> event = CurrentEvent();
    const int32_t hint = GetGUIStatics().s_GridIdHint;
    Ref<GUIStyle> selectedStyle;
    Rect selectedRect;
    int32_t selectedID = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Rect rect = (*rects)[i];
        GUIContent* content = (*contents)[i].Get();
        const int32_t id = GUIUtility::GetControlID(hint, FocusType::Passive, rect);
        if (i == selected)
            selectedID = id;
        const bool containsMouse = rect.Contains(event->get_mousePosition());
        switch (event->GetTypeForControl(id))
        {
        case EventType::MouseDown:
            if (containsMouse)
            {
                GUIUtility::set_hotControl(id);
                event->Use();
            }
            break;
        case EventType::MouseDrag:
            if (GUIUtility::get_hotControl() == id)
                event->Use();
            break;
        case EventType::MouseUp:
            if (GUIUtility::get_hotControl() == id)
            {
                GUIUtility::set_hotControl(0);
                event->Use();
                set_changed(true);
                return i;
            }
            break;
        case EventType::Repaint:
        {
            const int32_t hot = GUIUtility::get_hotControl();
            const bool hover = containsMouse && (hot == id || (get_enabled() && hot == 0));
            const bool active = hot == id && get_enabled();
            if (i == selected)
            {
                selectedStyle = (*styles)[i];
                selectedRect = rect;
            }
            else
                (*styles)[i]->Draw(rect, content, hover, active, false, false);
            if (containsMouse)
            {
                GUIUtility::set_mouseUsed(true);
                if (content != nullptr && content->get_tooltip() && content->get_tooltip()->GetLength() > 0)
                    GUIStyle::SetMouseTooltip(content->get_tooltip().Get(), rect);
            }
            break;
        }
        default:
            break;
        }
    }
    if (selectedStyle)
    {
        const int32_t hot = GUIUtility::get_hotControl();
        const bool containsMouse = selectedRect.Contains(event->get_mousePosition());
        const bool hover = containsMouse && (hot == selectedID || (get_enabled() && hot == 0));
        const bool active = hot == selectedID && get_enabled();
        selectedStyle->Draw(selectedRect, (*contents)[selected].Get(), hover, active, true, false);
    }
    return selected;
}

void GUI::CalcGridButtons(int32_t count, int32_t xCount, GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle, GUIStyle* lastStyle,
                          Rect position, managed::Array<Rect>* rects, managed::Array<Ref<GUIStyle>>* styles)
{
    const int32_t rows = (count + xCount - 1) / xCount;
    const auto maxInt = [](int32_t a, int32_t b) { return static_cast<float>(std::max(a, b)); };
    float spacing = 0.0f;
    if (xCount == 2)
        spacing = maxInt(firstStyle->get_margin()->get_right(), lastStyle->get_margin()->get_left());
    else if (xCount > 2)
        spacing = maxInt(firstStyle->get_margin()->get_right(), midStyle->get_margin()->get_left()) +
                  maxInt(midStyle->get_margin()->get_right(), lastStyle->get_margin()->get_left()) +
                  static_cast<float>(xCount - 3) * maxInt(midStyle->get_margin()->get_left(), midStyle->get_margin()->get_right());
    const float verticalSpacing = static_cast<float>(rows - 1) * maxInt(style->get_margin()->get_top(), style->get_margin()->get_bottom());
    const float buttonWidth = style->get_fixedWidth() != 0.0f ? style->get_fixedWidth() : (position.get_width() - spacing) / xCount;
    const float buttonHeight =
        style->get_fixedHeight() != 0.0f ? style->get_fixedHeight() : (position.get_height() - verticalSpacing) / rows;

    float x = position.get_x();
    float y = position.get_y();
    int32_t column = 0;
    Ref<GUIStyle> current(count == 1 ? style : firstStyle);
    for (int32_t i = 0; i < count; ++i)
    {
        (*rects)[i] = GUIUtility::AlignRectToDevice(Rect(x, y, buttonWidth, buttonHeight));
        (*styles)[i] = current;
        const bool beforeLast = i == count - 2;
        Ref<GUIStyle> next(beforeLast || i == xCount - 2 ? lastStyle : midStyle);
        x = (*rects)[i].get_xMax() + maxInt(current->get_margin()->get_right(), next->get_margin()->get_left());
        if (++column >= xCount)
        {
            column = 0;
            y += buttonHeight + maxInt(style->get_margin()->get_top(), style->get_margin()->get_bottom());
            x = position.get_x();
            // A row starts with the first style, unless its button is the
            // grid's last.
            if (!beforeLast)
                next = firstStyle;
        }
        current = next;
    }
}

// ---- Textures ----

GUI::TextureMaterial GUI::ChooseTextureMaterial(bool alphaBlend, Vector4 borderWidths, Vector4 borderRadiuses)
{
    if (Vector4::op_Inequality(borderWidths, Vector4::get_zero()) || Vector4::op_Inequality(borderRadiuses, Vector4::get_zero()))
        return TextureMaterial::RoundedRect;
    return alphaBlend ? TextureMaterial::Blend : TextureMaterial::Blit;
}

void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend)
{
    DrawTexture(position, image, scaleMode, alphaBlend, 0.0f);
}

void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, get_color(), 0.0f, 0.0f);
}

void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color,
                      float borderWidth, float borderRadius)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color, Vector4::op_Multiply(Vector4::get_one(), borderWidth),
                borderRadius);
}

void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color,
                      Vector4 borderWidths, float borderRadius)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color, borderWidths,
                Vector4::op_Multiply(Vector4::get_one(), borderRadius));
}

void GUI::DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color,
                      Vector4 borderWidths, Vector4 borderRadiuses)
{
    GUIUtility::RequireGUIPass();
    if (CurrentEvent()->get_type() != EventType::Repaint)
        return;
    if (image == nullptr)
    {
        LogFromApi(ApiLogKind::Warning, kGUITextNullTexture, nullptr);
        return;
    }
    if (imageAspect == 0.0f)
        imageAspect = static_cast<float>(image->get_width()) / static_cast<float>(image->get_height());
    Ref<Material> material;
    switch (ChooseTextureMaterial(alphaBlend, borderWidths, borderRadiuses))
    {
    case TextureMaterial::RoundedRect:
        material = get_roundedRectMaterial();
        break;
    case TextureMaterial::Blend:
        material = get_blendMaterial();
        break;
    case TextureMaterial::Blit:
        material = get_blitMaterial();
        break;
    }

    Internal_DrawTextureArguments args;
    args.screenRect = Rect::get_zero();
    args.sourceRect = Rect::get_zero();
    FitTextureRects(position, scaleMode, imageAspect, args.screenRect, args.sourceRect);
    args.color = color;
    args.borderWidths = borderWidths;
    args.cornerRadiuses = borderRadiuses;
    args.pass = 0;
    args.texture = image;
    args.mat = material;
    Graphics::Internal_DrawTexture(args);
}

bool GUI::FitTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, Rect& screenRect, Rect& sourceRect)
{
    const float destinationAspect = position.get_width() / position.get_height();
    switch (scaleMode)
    {
    case ScaleMode::StretchToFill:
        screenRect = position;
        sourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        return true;
    case ScaleMode::ScaleAndCrop:
        screenRect = position;
        if (destinationAspect > imageAspect)
        {
            const float s = imageAspect / destinationAspect;
            sourceRect = Rect(0.0f, (1.0f - s) * 0.5f, 1.0f, s);
        }
        else
        {
            const float s = destinationAspect / imageAspect;
            sourceRect = Rect(0.5f - s * 0.5f, 0.0f, s, 1.0f);
        }
        return true;
    case ScaleMode::ScaleToFit:
        sourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        if (destinationAspect > imageAspect)
        {
            const float s = imageAspect / destinationAspect;
            screenRect = Rect(position.get_x() + (1.0f - s) * position.get_width() * 0.5f, position.get_y(), s * position.get_width(),
                              position.get_height());
        }
        else
        {
            const float s = destinationAspect / imageAspect;
            screenRect = Rect(position.get_x(), position.get_y() + (1.0f - s) * position.get_height() * 0.5f, position.get_width(),
                              s * position.get_height());
        }
        return true;
    default:
        return false;
    }
}

// ---- Groups ----

void GUI::BeginGroup(Rect position, GUIContent* content, GUIStyle* style)
{
    BeginGroup(position, content, style, Vector2(0.0f, 0.0f));
}

void GUI::BeginGroup(Rect position, GUIContent* content, GUIStyle* style, Vector2 scrollOffset)
{
    GUIUtility::RequireGUIPass();
    const int32_t id = GUIUtility::GetControlID(GetGUIStatics().s_GroupIdHint, FocusType::Passive);
    if (content != GUIContent::get_none().Get() || style != GUIStyle::get_none().Get())
    {
        Ref<Event> event = CurrentEvent();
        if (event->get_type() == EventType::Repaint)
            NonNull(style)->Draw(position, content, id);
        else if (position.Contains(event->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    GUIClip::Push(position, scrollOffset, Vector2(0.0f, 0.0f), false);
}

void GUI::EndGroup()
{
    GUIUtility::RequireGUIPass();
    GUIClip::Internal_Pop();
}

// ---- Windows ----

Rect GUI::Window(int32_t id, Rect clientRect, GUIWindowFunction* func, managed::String* text)
{
    GUIUtility::RequireGUIPass();
    Ref<GUISkin> skin = get_skin();
    return DoWindow(id, clientRect, func, GUIContent::Temp(text).Get(), skin->get_window().Get(), skin.Get(), true);
}

Rect GUI::DoWindow(int32_t id, Rect clientRect, GUIWindowFunction* func, GUIContent* title, GUIStyle* style, GUISkin* skin,
                   bool forceRectOnLayout)
{
    Rect result;
    s_GUIDoWindow(id, GUIUtility::get_s_CallerInstanceId(), &clientRect, func, title, style, skin, forceRectOnLayout, &result);
    return result;
}

void GUI::CallWindowDelegate(GUIWindowFunction* func, int32_t id, int32_t, GUISkin* skin, int32_t forceRect, float width, float height,
                             GUIStyle* style)
{
    const GUIWindowLayoutServices& hooks = GetGUIWindowLayoutServices();
    if (hooks.useLayoutCacheOf != nullptr)
        hooks.useLayoutCacheOf(id, true);
    Ref<GUISkin> previous = get_skin();
    const bool layout = CurrentEvent()->get_type() == EventType::Layout;
    if (hooks.beginWindow != nullptr)
    {
        if (layout)
            hooks.beginWindow(id, style, forceRect != 0, width, height);
        else
            hooks.beginWindow(id, GUIStyle::get_none().Get(), false, 0.0f, 0.0f);
    }
    set_skin(skin);
    if (func == nullptr)
        managed::RaiseNullReferenceException(nullptr);
    func->Invoke(id);
    if (layout && hooks.layout != nullptr)
        hooks.layout();
    set_skin(previous.Get());
}

void GUI::DragWindow(Rect position)
{
    s_GUIDragWindow(&position);
}
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::ScaleMode>::Describe(ClassBuilder<VeltoEngine::ScaleMode>& d)
{
    d.Name("VeltoEngine", "ScaleMode", VeltoEngine::kIMGUIModuleAssembly);
}
MANAGED_ENUM_DEFINE(VeltoEngine::ScaleMode)
