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
EditorSettingsBehaviour s_NoSettings;
EditorSettingsBehaviour* s_Settings = &s_NoSettings;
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

EditorSettingsBehaviour& GetEditorSettingsBehaviour()
{
    return *s_Settings;
}

void InstallEditorSettingsBehaviour(EditorSettingsBehaviour* behaviour)
{
    s_Settings = behaviour != nullptr ? behaviour : &s_NoSettings;
}
} // namespace Frames
