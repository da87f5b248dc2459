#include "App/Frames/FrameEditorAServices.h"

#include "ScriptingApi/Core/ResourcesAndScenes.h"

namespace Frames
{
bool EditorSceneLoader::LoadScene(managed::String* name)
{
    // The load the menu's scene load makes (a single scene, completed at the
    // next frame): a load the engine took comes back as its operation, a
    // refused one (a scene the build lacks) as none. Whether anything else is
    // loading says nothing of this load: the leave's own unload of unused
    // assets can still be queued when it asks.
    using namespace VeltoEngine::SceneManagement;
    const LoadSceneParameters parameters{LoadSceneMode::Single, LocalPhysicsMode::None};
    return SceneManager::LoadSceneAsyncNameIndexInternal(name, -1, parameters, true) != nullptr;
}

} // namespace Frames
