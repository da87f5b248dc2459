// What the movie views' GUI pass does through the managed immediate-mode GUI
// and the engine's texture draws, called as a script's OnGUI calls them. Main
// thread only.
#include "App/Media/Movies/MovieViews.h"

#include "ScriptingApi/Core/Graphics.h"
#include "ScriptingApi/IMGUI/Event.h"
#include "ScriptingApi/IMGUI/GUI.h"
#include "ScriptingApi/IMGUI/GUISkin.h"
#include "ScriptingApi/IMGUI/GUIStyle.h"

namespace MovieKit
{
namespace
{
class EngineMovieGUI final : public MovieGUIServices
{
public:
    void SetDepth(int32_t depth) override { VeltoEngine::GUI::set_depth(depth); }
    bool IsNonRepaintEvent() override
    {
        Ref<VeltoEngine::Event> current = VeltoEngine::Event::get_current();
        return current && current->get_type() != VeltoEngine::EventType::Repaint;
    }
    void DrawTexturePart(VeltoEngine::Rect rect, VeltoEngine::Texture* texture, VeltoEngine::Rect source, VeltoEngine::Material* material) override
    {
        VeltoEngine::Graphics::DrawTexture(rect, texture, source, 0, 0, 0, 0, material);
    }
    void DrawTexture(VeltoEngine::Rect rect, VeltoEngine::Texture* texture, VeltoEngine::Material* material) override
    {
        VeltoEngine::Graphics::DrawTexture(rect, texture, material);
    }
    // The style by name from the current skin (a missing one is the skin's
    // error and its empty style).
    bool ImageButton(VeltoEngine::Rect rect, VeltoEngine::Texture* image, managed::String* styleName) override
    {
        Ref<VeltoEngine::GUIStyle> style = VeltoEngine::GUI::get_skin()->GetStyle(styleName);
        return VeltoEngine::GUI::Button(rect, image, style.Get());
    }
};

EngineMovieGUI s_EngineMovieGUI;
} // namespace

MovieGUIServices& SeamDefault(const MovieGUIServices*)
{
    return s_EngineMovieGUI;
}
} // namespace MovieKit
