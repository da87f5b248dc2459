#pragma once

#include <cstdint>
#include <vector>

#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/Seam.h"

// The immediate-mode GUI's windows: titled, draggable rectangles whose
// contents a window function draws. A window call in the Layout pass records
// the window; the window passes between the behaviours then run every
// window's function in window order, route input to the front window first
// and draw it last. One window state per display, kept by the display state
// between passes.
//
// Threads: main thread only.

class GUIWindow
{
public:
    int32_t id = 0;
    int32_t ownerInstanceID = 0;
    ControlIDList controlIDs;
    Rectf rect{0.0f, 0.0f, 0.0f, 0.0f};
    // -1 at creation and when brought to the front; 0 for the front window
    // after sorting.
    int32_t depth = -1;
    GUIContent title;
    bool used = false;
    // The rect was dragged or moved: the next window call keeps it.
    bool moved = false;
    bool forceRect = false;
    ScriptingObjectHandle function;
    ScriptingObjectHandle skin;
    ScriptingObjectHandle style;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    bool enabled = true;
    Matrix4x4f matrix = Matrix4x4f::identity;

    ~GUIWindow() { ReleaseScriptReferences(); }
    void ReleaseScriptReferences();
    // Runs the window function with the window's colours, matrix, clip and
    // control ids.
    void OnGUI(GUIState& state);
};

class GUIWindowState
{
public:
    ~GUIWindowState();

    Rectf DoWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& clientRect, ScriptingObjectPtr function,
                   const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect, bool modal);
    void DragWindow(GUIState& state, const Rectf& dragRect);
    Rectf GetWindowRect(int32_t id) const;
    void MoveWindow(int32_t id, const Rectf& rect);
    GUIWindow* GetFocusedWindow() const;
    GUIWindow* FindWindow(int32_t id) const;
    void SortWindows();
    GUIWindow* GetWindowForEvent(GUIState& state, bool ignoreModal);
    GUIWindow* FindWindowUnderMouse(GUIState& state);
    void DoWindowForEvent(GUIState& state, bool resetClip, bool ignoreModal);
    void ProcessWindows(GUIState& state, bool ignoreModal);
    void RepaintModalWindow(GUIState& state);
    void ReleaseScriptReferences();

    // Front first once sorted.
    std::vector<GUIWindow*> windows;
    int32_t focusedWindow = -1;
    bool needsSort = false;
    GUIWindow* currentWindow = nullptr;
    // Not in the vector.
    GUIWindow* modalWindow = nullptr;
};

// The GUI matrix, colours and enabled flag around a window pass.
struct SavedGUIState
{
    Matrix4x4f matrix;
    ColorRGBAf color;
    ColorRGBAf contentColor;
    ColorRGBAf backgroundColor;
    int32_t enabled;

    static SavedGUIState Save(const GUIState& state);
    void Restore(GUIState& state) const;
};

// The window call: the state's window list made on first use. With a window
// function running it is refused (logged) and gives (0, 0, 0, 0).
Rectf DoGUIWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& clientRect, ScriptingObjectPtr function,
                  const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect, bool modal = false);
void DestroyGUIWindowState(GUIWindowState* windows);

// How a window's function is called: the managed GUI's window delegate (its
// exceptions handed to the GUI's own handler, else logged). Tests put a
// recorder in its place.
struct GUIWindowFunctionServices
{
    void (*call)(GUIWindow& window, GUIState& state) = nullptr;
};
VELTO_SEAM(GUIWindowFunctionServices, GetGUIWindowFunctionServices, "(tests)")

// Fills the window passes, the display-state move's release and the window
// calls of the bindings with the functions above.
void InstallGUIWindows();
