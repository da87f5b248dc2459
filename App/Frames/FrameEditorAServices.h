#pragma once

#include "Host/ManagedRuntime/ClassLibrary/Delegate.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Utilities/Seam.h"

namespace VeltoEngine
{
class GameObject;
}

// What the first frame editor asks of work beside it: loading a scene by name
// (the engine's scene loader by default) and the settings panel's behaviour.
// Each is a plain interface; a null install puts the default back, and the
// installer keeps the object alive meanwhile. Main thread only. (The project
// file picker is the sharing kit's FilePicker, called directly.)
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

// The settings panel's behaviour on the settings object: enabled when the
// panel opens, its closed flag cleared then and set by the close. No
// component of the app is that behaviour (the settings object carries none),
// so the default does nothing until one is built.
class EditorSettingsBehaviour
{
public:
    virtual ~EditorSettingsBehaviour() = default;
    virtual void SetEnabled(VeltoEngine::GameObject*, bool) {}
    virtual void SetClosed(VeltoEngine::GameObject*, bool) {}
};
VELTO_SEAM(EditorSettingsBehaviour, GetEditorSettingsBehaviour, "VeltoAppSettingsPanel")
} // namespace Frames
