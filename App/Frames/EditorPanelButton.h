#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"
#include "ScriptingApi/Core/EngineClasses.h"
#include "ScriptingApi/UI/Toggle.h"

namespace Frames
{
// The confirm button of an editor panel: confirming it, while the active
// scene's editor has no blocking panel up, shows the editor's confirm
// message, records the choice (choice 0 takes the panel's own selected value
// while the panel's toggle is on), lowers the editor's open-panel count (not
// below 0), hides the panel and lets the editor refresh its blocking panel.
// The editor is the first editor in its two scenes, the second everywhere
// else, on the object with the frame-editor tag.
class EditorPanelButton final : public VeltoEngine::MonoBehaviour
{
    MANAGED_CLASS(EditorPanelButton, VeltoEngine::MonoBehaviour)

public:
    EditorPanelButton() = default;

    void Confirm(int32_t choice);

    // The panel the button hides (scene).
    managed::Ref<VeltoEngine::GameObject> panel;
    // The panel's toggle and its own selected value (scene; no toggle: the
    // choice stands as given).
    managed::Ref<VeltoEngine::UI::Toggle> panelToggle;
    int32_t selectedValue = 0;
    // The last confirmed choice.
    int32_t choice = 0;
    managed::Ref<VeltoEngine::GameObject> editorHost;
};
} // namespace Frames
