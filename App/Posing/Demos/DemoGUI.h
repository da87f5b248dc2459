#pragma once

// The immediate-mode layout calls the kit's demo controls make: laid-out
// buttons, toggles and labels, spaces and horizontal groups. The base is the
// managed immediate-mode GUI's layout (ScriptingApi/IMGUI), called as a
// script's OnGUI calls it: outside a GUI call it raises the GUI's argument
// error, as a script's call would. A test installs its double through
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
VELTO_SEAM(DemoGUI, GetDemoGUI, "(tests)")
} // namespace Posing
