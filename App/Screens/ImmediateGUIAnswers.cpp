#include "App/Screens/ImmediateGUIAnswers.h"

#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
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
} // namespace

bool GUICarouselButtons::ImageButton(VeltoEngine::Rect position, VeltoEngine::Texture* image)
{
    managed::Ref<VeltoEngine::GUIStyle> style = SkinButtonStyle();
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

void InstallImmediateGUIAnswers()
{
    static GUIHotControl* hotControl = new GUIHotControl();
    static GUICarouselButtons* carousel = new GUICarouselButtons();
    static GUIImmediateButtons* buttons = new GUIImmediateButtons();
    InstallCarouselButtons(carousel);
    Frames::InstallImmediateButtons(buttons);
    InstallGuiHotControl(hotControl);
}
} // namespace Screens
