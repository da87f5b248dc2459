#include "App/Frames/FrameEditorAServices.h"

#include "ScriptingApi/Core/Application.h"

namespace Frames
{
namespace
{
} // namespace

void EditorSceneLoader::LoadScene(managed::String* name)
{
    VeltoEngine::Application::LoadLevelByName(name);
}

} // namespace Frames
