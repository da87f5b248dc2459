#include "App/Frames/FrameEditorAServices.h"

#include "ScriptingApi/Core/Application.h"

namespace Frames
{
bool EditorSceneLoader::LoadScene(managed::String* name)
{
    // A load the engine took stays queued until the next frame integrates
    // it; a refused one queues nothing.
    VeltoEngine::Application::LoadLevelByName(name);
    return VeltoEngine::Application::get_isLoadingLevel();
}

} // namespace Frames
