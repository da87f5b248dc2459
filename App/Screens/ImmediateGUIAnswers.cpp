/*
 * Forwards GUI requests from the screens and frame editors to the engine's immediate-mode GUI,
 * testing first, in the calls that draw, whether a skin is current. The test is made afresh in
 * each of those calls, and none of the objects keeps state between them. Without a skin a button
 * reports no click and a control hands its input back, so callers need no test of their own.
 * InstallImmediateGUIAnswers puts one object behind each seam and has to run before requests can
 * arrive here.
 */
#include "App/Screens/ImmediateGUIAnswers.h"

#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUILayout.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"
#include "ScriptingApi/IMGUI/GUIUtility.h"

namespace Screens
{
namespace
{
// The current skin's button style; none while no skin is current (outside
// a GUI call), and then no button is drawn or clicked.
managed::Ref<VeltoEngine::GUIStyle> SkinButtonStyle()
{
    managed::Ref<VeltoEngine::GUISkin> skin = VeltoEngine::GUI::get_skin();
    return skin ? skin->get_button() : managed::Ref<VeltoEngine::GUIStyle>();
}
bool HasSkin()
{
    return static_cast<bool>(VeltoEngine::GUI::get_skin());
}

// Null becomes an empty string. Callers pass on the raw pointer of the result: the temporary Ref
// lives to the end of the full expression, so it holds the string for the whole GUI call.
managed::Ref<managed::String> Text(const char* text)
{
    return managed::String::Create(text != nullptr ? text : "");
}

// A fixed width for a width of 0 or more; none below 0.
managed::Ref<VeltoEngine::GUILayoutOptions> WidthOption(float width)
{
    // With -1 the caller's Get() hands the layout call null options; with 120 it hands over a
    // single fixed-width option.
    if (width < 0.0f)
        return managed::Ref<VeltoEngine::GUILayoutOptions>();
    return VeltoEngine::MakeGUILayoutOptions({VeltoEngine::GUILayout::Width(width)});
}
} // namespace

bool GUICarouselButtons::ImageButton(VeltoEngine::Rect position, VeltoEngine::Texture* image)
{
    managed::Ref<VeltoEngine::GUIStyle> style = SkinButtonStyle();
    // The style is tested first: && stops at an empty one, so the GUI call is not made and the
    // answer is false.
    return style && VeltoEngine::GUI::Button(position, image, style.Get());
}

bool GUIImmediateButtons::Button(VeltoEngine::Rect position, managed::String* caption)
{
    managed::Ref<VeltoEngine::GUIStyle> style = SkinButtonStyle();
    return style && VeltoEngine::GUI::Button(position, caption, style.Get());
}

int32_t GUIHotControl::HotControl()
{
    return VeltoEngine::GUIUtility::get_hotControl();
}

bool GUIOptionsPanel::Button(VeltoEngine::Rect position, const char* text)
{
    managed::Ref<VeltoEngine::GUIStyle> style = SkinButtonStyle();
    return style && VeltoEngine::GUI::Button(position, Text(text).Get(), style.Get());
}

void GUIOptionsPanel::Box(VeltoEngine::Rect position, const char* text)
{
    if (HasSkin())
        VeltoEngine::GUI::Box(position, Text(text).Get());
}

// BeginArea and EndArea each test for the skin and remember nothing, so a pair stays balanced only
// while the skin is present at both calls or absent at both. The scroll view and horizontal pairs
// below follow the same rule.
void GUIOptionsPanel::BeginArea(VeltoEngine::Rect screenRect)
{
    if (HasSkin())
        VeltoEngine::GUILayout::BeginArea(screenRect);
}

void GUIOptionsPanel::EndArea()
{
    if (HasSkin())
        VeltoEngine::GUILayout::EndArea();
}

VeltoEngine::Vector2 GUIOptionsPanel::BeginScrollView(VeltoEngine::Vector2 scrollPosition)
{
    // A caller that stores the result keeps its scroll place through a call made without a skin.
    return HasSkin() ? VeltoEngine::GUILayout::BeginScrollView(scrollPosition, nullptr) : scrollPosition;
}

void GUIOptionsPanel::EndScrollView()
{
    if (HasSkin())
        VeltoEngine::GUILayout::EndScrollView();
}

bool GUIOptionsPanel::Toggle(bool value, const char* text, float width)
{
    return HasSkin() ? VeltoEngine::GUILayout::Toggle(value, Text(text).Get(), WidthOption(width).Get()) : value;
}

void GUIOptionsPanel::Label(const char* text, float width)
{
    if (HasSkin())
        VeltoEngine::GUILayout::Label(Text(text).Get(), WidthOption(width).Get());
}

float GUIOptionsPanel::HorizontalSlider(float value, float leftValue, float rightValue, float width)
{
    return HasSkin() ? VeltoEngine::GUILayout::HorizontalSlider(value, leftValue, rightValue, WidthOption(width).Get()) : value;
}

void GUIOptionsPanel::Space(float pixels)
{
    if (HasSkin())
        VeltoEngine::GUILayout::Space(pixels);
}

void GUIOptionsPanel::BeginHorizontal()
{
    if (HasSkin())
        VeltoEngine::GUILayout::BeginHorizontal(nullptr);
}

void GUIOptionsPanel::EndHorizontal()
{
    if (HasSkin())
        VeltoEngine::GUILayout::EndHorizontal();
}

void GUIOptionsPanel::SetColor(VeltoEngine::Color color)
{
    if (HasSkin())
        VeltoEngine::GUI::set_color(color);
}

void GUIDataPathLabel::Label(VeltoEngine::Rect position, managed::String* text)
{
    if (!HasSkin())
        return;
    VeltoEngine::GUI::Label(position, text);
}

void InstallImmediateGUIAnswers()
{
    // Function-local statics: a second call creates nothing new and installs the same objects
    // again. They are not deleted here, so the raw pointers given to the seams stay valid.
    static GUIOptionsPanel* panel = new GUIOptionsPanel();
    Seam<OptionsPanelGUI>::Install(panel);
    static GUIHotControl* hotControl = new GUIHotControl();
    static GUICarouselButtons* carousel = new GUICarouselButtons();
    static GUIImmediateButtons* buttons = new GUIImmediateButtons();
    Seam<CarouselButtons>::Install(carousel);
    Seam<Frames::ImmediateButtons>::Install(buttons);
    Seam<GuiHotControl>::Install(hotControl);
    static GUIDataPathLabel* dataPathLabel = new GUIDataPathLabel();
    Seam<DataPathLabelGUI>::Install(dataPathLabel);
}
} // namespace Screens
