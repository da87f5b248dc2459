/*
 * Turns a press of the space key into a left click at the cursor: Update polls the key and
 * DesktopMouse performs the click.
 */
#include "App/Manipulation/Menu/ClickOnSpaceKey.h"

#include "App/Manipulation/Menu/DesktopMouse.h"
#include "App/Manipulation/UndoAndSelectionKit.h"
#include "ScriptingApi/Core/Input.h"

namespace Manipulation
{
void ClickOnSpaceKey::Describe(managed::ClassBuilder<ClickOnSpaceKey>& d)
{
    using namespace managed;
    d.Name(kManipulationNamespace, "ClickOnSpaceKey", kAppAssembly).Flags(kTypeSealed);
    d.Method<&ClickOnSpaceKey::Update>("Update", kMethodPrivate);
}
MANAGED_CLASS_DEFINE(ClickOnSpaceKey)

void ClickOnSpaceKey::Update()
{
    // GetKeyDown is true only in the frame the key goes down, so holding it clicks once.
    if (VeltoEngine::Input::GetKeyDown(static_cast<VeltoEngine::KeyCode>(kSpaceKey)))
        DesktopMouse::ClickAtCursor(DesktopMouse::kLeftClickFlags);
}
} // namespace Manipulation
