#pragma once

#include <cstdint>

#include "App/Manipulation/Controllers/ManipulationServices.h"

// The tests the controllers and the rig make of the running scene: which
// frame editor it belongs to and the app mode the main menu stored. Each
// reads afresh at every call.
namespace Manipulation
{
// The active scene's name equals the text.
bool IsSceneNamed(const char* sceneName);
// The active scene is either scene of the first frame editor; the first or
// the second of them (the second holds the figure rig's six-point curve).
bool IsEditorAScene();
bool IsFirstEditorAScene();
bool IsSecondEditorAScene();

// How a controller picks its frame editor.
enum class EditorChoice
{
    // A in either editor-A scene, else B.
    EitherSceneName,
    // A only in the first editor-A scene, else B.
    FirstSceneName,
    AlwaysB,
};
FrameEditorId ChooseEditor(EditorChoice choice);

// The stored app mode; 0 when none was stored.
int32_t AppMode();
// The mode ranges the part controllers' gates test (which modes show the
// selection display and which the highlight material), each through AppMode.
// Modes up to 3: the first three pose modes (or none stored).
bool IsEarlyPoseMode();
// Modes up to 5, the first frame editor's own mode.
bool IsUpToFrameEditorMode();
// Modes up to 7: every mode the main menu opens.
bool IsMenuMode();
// Modes above 7, none of the main menu's: there the release puts back the
// materials the highlight replaced.
bool IsBeyondMenuModes();
} // namespace Manipulation
