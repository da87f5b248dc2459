#include "App/Frames/FrameEditorAServices.h"

#include "ScriptingApi/Core/Application.h"

namespace Frames
{
namespace
{
EditorSceneLoader s_EngineLoader;
EditorSceneLoader* s_Loader = &s_EngineLoader;
ProjectFilePicker s_NoPicker;
ProjectFilePicker* s_Picker = &s_NoPicker;
} // namespace

void EditorSceneLoader::LoadScene(managed::String* name)
{
    VeltoEngine::Application::LoadLevelByName(name);
}

EditorSceneLoader& GetEditorSceneLoader()
{
    return *s_Loader;
}

void InstallEditorSceneLoader(EditorSceneLoader* loader)
{
    s_Loader = loader != nullptr ? loader : &s_EngineLoader;
}

ProjectFilePicker& GetProjectFilePicker()
{
    return *s_Picker;
}

void InstallProjectFilePicker(ProjectFilePicker* picker)
{
    s_Picker = picker != nullptr ? picker : &s_NoPicker;
}
} // namespace Frames
