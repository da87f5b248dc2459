#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/ClassLibrary/Stack.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Geometry.h"
#include "ScriptingApi/Core/Material.h"
#include "ScriptingApi/Core/Texture.h"
#include "Runtime/Utilities/Seam.h"
#include "ScriptingApi/Core/Vector.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"

// The immediate-mode controls a script calls from OnGUI once per event, and
// the GUI state they share: each control asks for an id from its kind's
// hint, reacts to the current event and draws only during Repaint; outside a
// GUI call they raise the GUI check's argument exception.
namespace VeltoEngine
{
class GUIContent;
class GUISkin;
class GUIStyle;
class ScrollViewState;
class TextEditor;

enum class ScaleMode : int32_t
{
    StretchToFill = 0,
    ScaleAndCrop = 1,
    ScaleToFit = 2,
};

namespace delegate_tags
{
struct GUIWindowFunctionTag
{
    template <class R, class... A, class Builder> static void Describe(Builder& d);
};
} // namespace delegate_tags

// GUI/WindowFunction: the window id.
using GUIWindowFunction = managed::DelegateOf<delegate_tags::GUIWindowFunctionTag, void(int32_t)>;

// What a window's run asks of automatic layout: the window's layout cache,
// the window group (its style, and the fixed size when forced) and the
// window's layout pass. The layout utility's by default (GUILayout.h); null
// slots do nothing.
struct GUIWindowLayoutServices
{
    void (*useLayoutCacheOf)(int32_t windowID, bool isWindow) = nullptr;
    void (*beginWindow)(int32_t windowID, GUIStyle* style, bool fixedSize, float width, float height) = nullptr;
    void (*layout)() = nullptr;
};
VELTO_SEAM_DEFAULT(GUIWindowLayoutServices, GetGUIWindowLayoutServices, "(tests)")

// The clock of repeat buttons and slider paging: DateTime ticks (100 ns) of
// the local time; tests set their own.
using GUIClockFunction = int64_t (*)();

// The clock GetGUIClockTicks reads (null: the system clock).
struct GUIClockServices
{
    GUIClockFunction ticks = nullptr;
};
VELTO_SEAM(GUIClockServices, GetGUIClockServices, "(tests)")

int64_t GetGUIClockTicks();
constexpr int64_t kGUITicksPerMillisecond = 10000;

// Whether text fields take the on-screen keyboard's path. Null: the
// platform's answer (TouchScreenKeyboard.IsOnScreenKeyboardPlatform, true on
// this device); tests ask for the desktop path here.
struct GUITextFieldPlatform
{
    bool (*hasOnScreenKeyboard)() = nullptr;
};
VELTO_SEAM(GUITextFieldPlatform, GetGUITextFieldPlatform, "(tests)")

class GUI final : public managed::Object
{
    MANAGED_CLASS(GUI, managed::Object)

public:
    static Color get_color();
    static void set_color(Color value);
    static void set_changed(bool value);
    static bool get_enabled();
    static void set_depth(int32_t value);
    static bool get_usePageScrollbars();
    static managed::Ref<Material> get_blendMaterial();
    static managed::Ref<Material> get_blitMaterial();
    static managed::Ref<Material> get_roundedRectMaterial();
    static void GrabMouseControl(int32_t id);
    static bool HasMouseControl(int32_t id);
    static void ReleaseMouseControl();
    static void SetNextControlName(managed::String* name);
    static void InternalRepaintEditorWindow();

    static managed::Ref<GUISkin> get_skin();
    static void set_skin(GUISkin* value);
    static void ApplySkin(GUISkin* value);

    static void Label(Rect position, managed::String* text);
    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static void Box(Rect position, managed::String* text);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static bool Button(Rect position, managed::String* text);
    static bool Button(Rect position, managed::String* text, GUIStyle* style);
    static bool Button(Rect position, Texture* image, GUIStyle* style);
    static bool Button(Rect position, GUIContent* content, GUIStyle* style);
    static bool Button(Rect position, int32_t id, GUIContent* content, GUIStyle* style);
    static bool RepeatButton(Rect position, GUIContent* content, GUIStyle* style);
    static bool RepeatButtonControl(Rect position, GUIContent* content, GUIStyle* style, FocusType focusType);
    static bool Toggle(Rect position, bool value, GUIContent* content, GUIStyle* style);
    static bool Toggle(Rect position, int32_t id, bool value, GUIContent* content, GUIStyle* style);
    static int32_t SelectionGrid(Rect position, int32_t selected, managed::Array<managed::Ref<managed::String>>* texts, int32_t xCount);
    static int32_t SelectionGrid(Rect position, int32_t selected, managed::Array<managed::Ref<GUIContent>>* contents, int32_t xCount,
                                 GUIStyle* style);

    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend);
    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect);
    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color,
                            float borderWidth, float borderRadius);
    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color,
                            Vector4 borderWidths, float borderRadius);
    static void DrawTexture(Rect position, Texture* image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color,
                            Vector4 borderWidths, Vector4 borderRadiuses);
    // Which material a texture draw takes: the rounded-rectangle one with any
    // border width or corner radius, else the blend one with alpha blending,
    // else the blit one.
    enum class TextureMaterial : int32_t
    {
        RoundedRect = 0,
        Blend = 1,
        Blit = 2,
    };
    static TextureMaterial ChooseTextureMaterial(bool alphaBlend, Vector4 borderWidths, Vector4 borderRadiuses);
    // The buttons of a selection grid: their rects (aligned to device pixels)
    // and the style each is drawn with.
    static void CalcGridButtons(int32_t count, int32_t xCount, GUIStyle* style, GUIStyle* firstStyle, GUIStyle* midStyle,
                                GUIStyle* lastStyle, Rect position, managed::Array<Rect>* rects,
                                managed::Array<managed::Ref<GUIStyle>>* styles);
    static int32_t ButtonGridControl(int32_t selected, managed::Array<managed::Ref<GUIContent>>* contents, int32_t xCount, GUIStyle* style,
                                     GUIStyle* firstStyle, GUIStyle* midStyle, GUIStyle* lastStyle, Rect position);
    // The screen and normalised source rects of a scaled texture; false (and
    // nothing written) for an unknown mode.
    static bool FitTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, Rect& screenRect, Rect& sourceRect);

    static void BeginGroup(Rect position, GUIContent* content, GUIStyle* style);
    static void BeginGroup(Rect position, GUIContent* content, GUIStyle* style, Vector2 scrollOffset);
    static void EndGroup();

    static Rect Window(int32_t id, Rect clientRect, GUIWindowFunction* func, managed::String* text);
    static Rect DoWindow(int32_t id, Rect clientRect, GUIWindowFunction* func, GUIContent* title, GUIStyle* style, GUISkin* skin,
                         bool forceRectOnLayout);
    static void CallWindowDelegate(GUIWindowFunction* func, int32_t id, int32_t instanceID, GUISkin* skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);
    static void DragWindow(Rect position);

    // Sliders, scrollbars and scroll views.
    static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue);
    static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle* slider, GUIStyle* thumb);
    static float VerticalSlider(Rect position, float value, float topValue, float bottomValue);
    static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, GUIStyle* slider, GUIStyle* thumb);
    static float Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb, bool horiz,
                        int32_t id);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle* style);
    static float Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider, GUIStyle* thumb,
                          GUIStyle* leftButton, GUIStyle* rightButton, bool horiz);
    static bool ScrollerRepeatButton(int32_t scrollerID, Rect rect, GUIStyle* style);
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background);
    static void EndScrollView(bool handleScrollWheel);

    // Text fields: one call per event keeps the field's editor in step with
    // the content's text and feeds it the event; the content carries the
    // edited text back. A maximum length below 0 is no limit.
    static void TextFieldControl(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style);
    static void TextFieldControl(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                                 managed::String* secureText);
    static void TextFieldControl(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                                 managed::String* secureText, char16_t maskChar);
    static void TextFieldEventDesktop(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                                      TextEditor* editor);
    static void TextFieldEventTouch(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                                    managed::String* secureText, char16_t maskChar, TextEditor* editor);
    // The mask in Repaint and MouseDown (one mask character per unit), the
    // text itself in every other event.
    static managed::Ref<managed::String> MaskedFieldText(managed::String* text, char16_t maskChar);

    static int64_t get_nextScrollStepTime();
    static void set_nextScrollStepTime(int64_t value);
    static int32_t get_scrollTroughSide();
    static void set_scrollTroughSide(int32_t value);

private:
    static bool ButtonControl(Rect position, int32_t id, GUIContent* content, GUIStyle* style);
    static bool PressControl(int32_t id, bool on, Rect position, GUIContent* content, GUIStyle* style);
    static void LabelControl(Rect position, GUIContent* content, GUIStyle* style);
};

class GUIStatics final : public managed::Object
{
    MANAGED_CLASS(GUIStatics, managed::Object)

public:
    void Initialize();

    int32_t s_LastPressedScrollbarId = 0;
    int32_t s_ActiveFieldId = -1;
    int32_t s_BoxIdHint = 0;
    int32_t s_ButtonIdHint = 0;
    int32_t s_RepeatIdHint = 0;
    int32_t s_ToggleIdHint = 0;
    int32_t s_GridIdHint = 0;
    int32_t s_SliderIdHint = 0;
    int32_t s_GroupIdHint = 0;
    int32_t s_ScrollAreaIdHint = 0;
    int32_t s_PagePressSide = 0;
    int64_t s_NextRepeatTime = 0;
    managed::Ref<GUISkin> s_ActiveSkin;
    managed::Ref<managed::Collections::Generic::Stack<managed::Ref<ScrollViewState>>> s_OpenScrollAreas;
};
GUIStatics& GetGUIStatics();

template <class R, class... A, class Builder> void delegate_tags::GUIWindowFunctionTag::Describe(Builder& d)
{
    d.Name("VeltoEngine", "WindowFunction", "VeltoEngine.IMGUIModule.dll").template NestedIn<GUI>();
}
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::ScaleMode)
