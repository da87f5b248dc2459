#include "App/Screens/ImmediateGUIAnswers.h"

#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUIContent.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"

namespace Screens
{
void GUIStyleBackgrounds::SetNormalBackground(managed::Object* style, VeltoEngine::Texture2D* texture)
{
    if (style != nullptr && style->GetClass() == VeltoEngine::GUIStyle::StaticClass())
        static_cast<VeltoEngine::GUIStyle*>(style)->get_normal()->set_background(texture);
}

bool GUICarouselButtons::ImageButton(VeltoEngine::Rect position, VeltoEngine::Texture* image)
{
    return VeltoEngine::GUI::Button(position, image, VeltoEngine::GUI::get_skin()->get_button().Get());
}

bool GUIImmediateButtons::Button(VeltoEngine::Rect position, managed::String* caption)
{
    return VeltoEngine::GUI::Button(position, caption);
}

void InstallImmediateGUIAnswers()
{
    static GUIStyleBackgrounds* backgrounds = new GUIStyleBackgrounds();
    static GUICarouselButtons* carousel = new GUICarouselButtons();
    static GUIImmediateButtons* buttons = new GUIImmediateButtons();
    InstallMenuStyleBackgrounds(backgrounds);
    InstallCarouselButtons(carousel);
    Frames::InstallImmediateButtons(buttons);
}
} // namespace Screens
