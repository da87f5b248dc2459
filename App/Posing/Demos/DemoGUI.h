#pragma once

// The immediate-mode layout calls the kit's demo controls make: laid-out
// buttons, toggles and labels, spaces and horizontal groups. It waits for the
// managed immediate-mode GUI's layout (ScriptingApi/IMGUI), which installs
// its answers; until then the base draws nothing, presses no button and
// gives every toggle its value back. A test installs its double through
// Seam<DemoGUI>::ScopedOverride. Main thread only.
#include "Runtime/Utilities/Seam.h"

namespace Posing
{
class DemoGUI
{
public:
    virtual ~DemoGUI() = default;
    // True in the pass in which the button was clicked.
    virtual bool Button(const char* text);
    // The new value.
    virtual bool Toggle(bool value, const char* text);
    virtual void Space(float pixels);
    virtual void BeginHorizontal();
    virtual void EndHorizontal();
    virtual void Label(const char* text);
    // A label in a fixed screen rectangle (pixels from the top left), outside
    // the layout.
    virtual void LabelInRect(float x, float y, float width, float height, const char* text);
};

// The caller keeps an installed object alive while it is installed.
VELTO_SEAM(DemoGUI, GetDemoGUI, "VeltoScriptingApiIMGUI")
} // namespace Posing
