/*
 * Answers which frame editor and mode apply, from the loaded level's name and a stored preference.
 * Nothing is cached, so each answer reflects the state at the time of the call.
 */
#include "App/Manipulation/SceneChoice.h"

#include "App/Shared/ContentNames.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/Application.h"
#include "ScriptingApi/Core/PlayerPrefs.h"

namespace Manipulation
{
bool IsSceneNamed(const char* sceneName)
{
    managed::Ref<managed::String> active = VeltoEngine::Application::GetLoadedLevelName();
    return managed::String::Equals(active.Get(), managed::String::Create(sceneName).Get());
}

bool IsEditorAScene()
{
    return IsSceneNamed(ContentNames::kEditorAFirstSceneName) || IsSceneNamed(ContentNames::kEditorASecondSceneName);
}

FrameEditorId ChooseEditor(EditorChoice choice)
{
    switch (choice)
    {
    case EditorChoice::EitherSceneName:
        return IsEditorAScene() ? FrameEditorId::A : FrameEditorId::B;
    // The second editor-A scene gets editor B here but editor A under EitherSceneName.
    case EditorChoice::FirstSceneName:
        return IsSceneNamed(ContentNames::kEditorAFirstSceneName) ? FrameEditorId::A : FrameEditorId::B;
    case EditorChoice::AlwaysB:
        break;
    }
    // Reached for AlwaysB and for a value outside the enumerators.
    return FrameEditorId::B;
}

int32_t AppMode()
{
    return VeltoEngine::PlayerPrefs::GetIntOrZero(managed::String::Create(ContentNames::kAppModeKey).Get());
}
} // namespace Manipulation
