#pragma once

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"

namespace VeltoEngine
{
class GameObject;
}

// What the first frame editor asks of work beside it: loading a scene by name
// (the engine's scene loader by default) and the platform's file picker
// (waits for the file picker; the default never picks a file) and the
// settings panel's behaviour. Each is a
// plain interface; a null install puts the default back, and the installer
// keeps the object alive meanwhile. Main thread only.
namespace Frames
{
class EditorSceneLoader
{
public:
    virtual ~EditorSceneLoader() = default;
    // VeltoEngine.Application::LoadLevel. True when the engine took the load
    // (it is loading), false when it refused it: a scene the build settings
    // lack, which the engine logs. A refused load leaves the editor on
    // screen, so the caller must give the user the editor back.
    virtual bool LoadScene(managed::String* name);
};
VELTO_SEAM(EditorSceneLoader, GetEditorSceneLoader, "(tests)")

// The picked document's path goes to the handler; a picker that picks
// nothing never calls it.
using FilePickedHandler = managed::Action<managed::String*>;
class ProjectFilePicker
{
public:
    virtual ~ProjectFilePicker() = default;
    virtual void PickFile(managed::String*, FilePickedHandler*) {}
};
VELTO_SEAM(ProjectFilePicker, GetProjectFilePicker, "VeltoAppRecording")

// The settings panel's behaviour on the settings object: enabled when the
// panel opens, its closed flag cleared then and set by the close. The default
// has no behaviour and does nothing.
class EditorSettingsBehaviour
{
public:
    virtual ~EditorSettingsBehaviour() = default;
    virtual void SetEnabled(VeltoEngine::GameObject*, bool) {}
    virtual void SetClosed(VeltoEngine::GameObject*, bool) {}
};
VELTO_SEAM(EditorSettingsBehaviour, GetEditorSettingsBehaviour, "VeltoAppScreens")
} // namespace Frames
