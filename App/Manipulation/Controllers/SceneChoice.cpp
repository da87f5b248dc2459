/*
 * Compares the loaded level's name with the frame editors' scene names, and the integer under the
 * app mode key with upper bounds. ChooseEditor turns the scene tests into an editor id.
 */
#include "App/Manipulation/Controllers/SceneChoice.h"

#include "App/Frames/FrameEditorA.h"
#include "App/Frames/FramesTexts.h"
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
    return Frames::FrameEditorA::IsActiveSceneFirstEditors();
}

bool IsFirstEditorAScene()
{
    return IsSceneNamed(Frames::FramesTexts::kFirstEditorScenes[0]);
}

bool IsSecondEditorAScene()
{
    return IsSceneNamed(Frames::FramesTexts::kFirstEditorScenes[1]);
}

FrameEditorId ChooseEditor(EditorChoice choice)
{
    switch (choice)
    {
    case EditorChoice::EitherSceneName:
        // With the second editor-A scene loaded this gives A, where FirstSceneName gives B.
        return IsEditorAScene() ? FrameEditorId::A : FrameEditorId::B;
    case EditorChoice::FirstSceneName:
        return IsFirstEditorAScene() ? FrameEditorId::A : FrameEditorId::B;
    case EditorChoice::AlwaysB:
        break;
    }
    // Reached through AlwaysB's break, and by a value outside the enumerators.
    return FrameEditorId::B;
}

int32_t AppMode()
{
    return VeltoEngine::PlayerPrefs::GetIntOrZero(managed::String::Create(ContentNames::kAppModeKey).Get());
}

bool IsEarlyPoseMode()
{
    // The ranges nest and have no lower bound: 4 fails here but passes IsUpToFrameEditorMode and
    // IsMenuMode, while 0 passes all three.
    return AppMode() <= 3;
}

bool IsUpToFrameEditorMode()
{
    return AppMode() <= 5;
}

bool IsMenuMode()
{
    return AppMode() <= ContentNames::kLastAppMode;
}

bool IsBeyondMenuModes()
{
    // The exact complement of IsMenuMode; change both bounds together.
    return AppMode() > ContentNames::kLastAppMode;
}
} // namespace Manipulation
