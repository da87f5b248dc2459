/*
 * Keeps the GUI windows of a GUIState between events and runs their script callbacks. Scripts
 * declare a window through DoWindow on each pass, which only records it; the callback runs later
 * from DoWindowForEvent, ProcessWindows or RepaintModalWindow through GUIWindow::OnGUI. During
 * layout, DoWindowForEvent has to come before the scripts, to clear the used marks, and
 * ProcessWindows after them, to delete windows not declared again. The list is ordered front to
 * back, and a modal window is held outside it. InstallGUIWindows publishes the entry points for
 * the rest of the GUI code.
 */
#include "Modules/IMGUI/GUIWindows.h"

#include <algorithm>

#include "Host/ManagedRuntime/Exception.h"
#include "Modules/IMGUI/GUI.bindings.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/InputEventData.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"

namespace
{
// The file the window errors name.
constexpr const char* kGUIWindowsFile = "./Modules/IMGUI/GUIWindows.cpp";
constexpr int32_t kGUIEventContextClick = 15;

// The drag in progress (one per process).
struct GUIWindowDrag
{
    // Distance from the window's origin to the mouse when the drag began, in absolute coordinates,
    // with the window's matrix already applied to the origin.
    Vector2f startOffset{0.0f, 0.0f};
    Vector2f windowSize{0.0f, 0.0f};
};
GUIWindowDrag s_Drag;

// The right and bottom edges are excluded, so two windows that touch never both contain a point. A
// negative width or height contains nothing.
bool RectContains(const Rectf& rect, const float* point)
{
    return rect.x <= point[0] && point[0] < rect.x + rect.width && rect.y <= point[1] && point[1] < rect.y + rect.height;
}

GUIClipState& ClipOf(GUIState& state)
{
    return state.m_CanvasGUIState.clipState;
}

void CallWindowDelegate(GUIWindow& window, GUIState&)
{
    // A script exception is caught here so that OnGUI can still undo its state changes. It is
    // logged only if InvokeEndGUIFromException doesn't claim it.
    ScriptingExceptionRef exception;
    InvokeCallWindowDelegate(window.function.GetStrongObject(), window.id, window.ownerInstanceID, window.skin.GetStrongObject(),
                             window.forceRect ? 1 : 0, window.rect.width, window.rect.height, window.style.GetStrongObject(), &exception);
    if (exception != nullptr && !InvokeEndGUIFromException(exception.Get()))
        LogScriptingException(exception.Get(), window.ownerInstanceID, nullptr, true);
}

bool HasModalWindow(GUIState& state)
{
    return state.m_WindowState != nullptr && state.m_WindowState->modalWindow != nullptr;
}

void DoWindowForEventPass(GUIState& state, bool ignoreModal)
{
    if (state.m_WindowState != nullptr)
        state.m_WindowState->DoWindowForEvent(state, true, ignoreModal);
}

void ProcessWindowsPass(GUIState& state, bool ignoreModal)
{
    if (state.m_WindowState != nullptr)
        state.m_WindowState->ProcessWindows(state, ignoreModal);
}

void RepaintModalWindowPass(GUIState& state)
{
    if (state.m_WindowState != nullptr)
        state.m_WindowState->RepaintModalWindow(state);
}

// The pointer leads into the window itself and becomes invalid once ProcessWindows deletes that
// window.
ControlIDList* FocusedWindowControlIDs(GUIState& state)
{
    GUIWindow* window = state.m_WindowState != nullptr ? state.m_WindowState->GetFocusedWindow() : nullptr;
    return window != nullptr ? &window->controlIDs : nullptr;
}

void ReleaseWindowScriptReferences(GUIWindowState& windows)
{
    windows.ReleaseScriptReferences();
}

void DragWindowCall(GUIState& state, const Rectf& rect)
{
    if (state.m_WindowState == nullptr)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    state.m_WindowState->DragWindow(state, rect);
}

Rectf GetWindowRectCall(GUIState& state, int32_t id)
{
    return state.m_WindowState != nullptr ? state.m_WindowState->GetWindowRect(id) : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void MoveWindowCall(GUIState& state, int32_t id, const Rectf& rect)
{
    if (state.m_WindowState != nullptr)
        state.m_WindowState->MoveWindow(id, rect);
}

Rectf DoWindowCall(GUIState& state, int32_t id, int32_t instanceID, const Rectf& clientRect, ScriptingObjectPtr function,
                   const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect)
{
    return DoGUIWindow(state, id, instanceID, clientRect, function, title, style, skin, forceRect, false);
}
} // namespace

// The cast is needed only because ClipOf takes a non-const state; nothing is changed.
SavedGUIState SavedGUIState::Save(const GUIState& state)
{
    GUIState& mutableState = const_cast<GUIState&>(state);
    return SavedGUIState{ClipOf(mutableState).GetMatrix(), state.m_Color, state.m_ContentColor, state.m_BackgroundColor,
                         state.m_Enabled != 0 ? 1 : 0};
}

void SavedGUIState::Restore(GUIState& state) const
{
    ClipOf(state).SetMatrix(state.GetEvent(), matrix);
    state.m_Color = color;
    state.m_ContentColor = contentColor;
    state.m_BackgroundColor = backgroundColor;
    state.m_Enabled = enabled;
}

void GUIWindow::ReleaseScriptReferences()
{
    function.Release();
    skin.Release();
    style.Release();
}

// Puts back the colors, matrix and enabled flag that DoWindow recorded, since the callback runs
// after the declaring script has moved on. Those values stay changed on return; the callers wrap
// the call in SavedGUIState where they need them back. The window ID, focus flag and control ID
// list are restored here.
void GUIWindow::OnGUI(GUIState& state)
{
    GUIWindowState& windows = *state.m_WindowState;
    InputEventData& event = state.GetEvent();
    state.m_Color = color;
    state.m_BackgroundColor = backgroundColor;
    state.m_ContentColor = contentColor;
    state.m_Enabled = enabled ? 1 : 0;
    ClipOf(state).SetMatrix(event, matrix);
    // Marks the callback as running: DragWindow needs it to know its window, and DoWindow refuses
    // to declare windows while it is set.
    windows.currentWindow = this;
    const int32_t previousWindowID = state.m_CurrentWindowID;
    state.m_CurrentWindowID = id;
    const bool repaint = event.type == kGUIEventRepaint;
    const bool mouseInside = RectContains(rect, event.mousePosition);
    if (repaint && mouseInside)
        state.m_CanvasGUIState.isMouseUsed = 1;
    const int32_t previousShowFocus = state.m_ShowKeyboardFocus;
    const bool focused = windows.focusedWindow == id;
    state.m_ShowKeyboardFocus = previousShowFocus != 0 && focused ? 1 : 0;
    // The frame is drawn before the clip is pushed because rect is in the parent's coordinates.
    // Focus is passed as the on flag, so a focused window uses the style's on states.
    if (repaint)
        if (ScriptingObjectPtr styleObject = style.GetStrongObject())
            GetPointerHolderSelf<GUIStyle>(styleObject).Draw(state, rect, title, mouseInside, false, focused, false);

    ClipOf(state).Push(event, rect, Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f), false);
    ControlIDList* previousIDs = state.m_ControlIDs;
    state.BeginOnGUI(&controlIDs);
    const GUIWindowFunctionServices& services = GetGUIWindowFunctionServices();
    (services.call != nullptr ? services.call : &CallWindowDelegate)(*this, state);
    state.m_ShowKeyboardFocus = windows.focusedWindow == id ? 1 : 0;
    state.EndOnGUI();
    state.m_ControlIDs = previousIDs;
    ClipOf(state).Pop(event);
    windows.currentWindow = nullptr;
    state.m_CurrentWindowID = previousWindowID;
    state.m_ShowKeyboardFocus = previousShowFocus;
}

// Owns the windows. Each one is either in the list or in modalWindow, never in both, so none is
// deleted twice.
GUIWindowState::~GUIWindowState()
{
    for (GUIWindow* window : windows)
        delete window;
    windows.clear();
    delete modalWindow;
    modalWindow = nullptr;
}

void DestroyGUIWindowState(GUIWindowState* windows)
{
    delete windows;
}

GUIWindow* GUIWindowState::FindWindow(int32_t id) const
{
    for (GUIWindow* window : windows)
        if (window->id == id)
            return window;
    return modalWindow != nullptr && modalWindow->id == id ? modalWindow : nullptr;
}

Rectf DoGUIWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& clientRect, ScriptingObjectPtr function,
                  const GUIContent& title, ScriptingObjectPtr style, ScriptingObjectPtr skin, bool forceRect, bool modal)
{
    if (state.m_WindowState == nullptr)
        state.m_WindowState = new GUIWindowState();
    return state.m_WindowState->DoWindow(state, id, ownerInstanceID, clientRect, function, title, style, skin, forceRect, modal);
}

// Creates or updates the record for id and returns the rectangle the script should use next.
// Nothing is drawn here. If a different modal window exists, a new modal one is refused and
// clientRect comes back unchanged, while an existing window is updated as an ordinary one after a
// warning.
Rectf GUIWindowState::DoWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& clientRect, ScriptingObjectPtr function,
                               const GUIContent& title, ScriptingObjectPtr styleObject, ScriptingObjectPtr skinObject, bool forceRect,
                               bool modal)
{
    if (currentWindow != nullptr)
    {
        ErrorString("GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path.");
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    GUIWindow* window = FindWindow(id);
    if (window != nullptr)
    {
        if (modal && window != modalWindow)
        {
            if (modalWindow == nullptr)
            {
                // Making a listed window modal moves it out of the list, which keeps it from being
                // run or deleted twice. The search always succeeds, since FindWindow found it
                // there.
                modalWindow = window;
                windows.erase(std::find(windows.begin(), windows.end(), window));
                needsSort = true;
            }
            else
            {
                WarningString("Attempting to show modal windows at once; the newer windows will not be modal");
            }
        }
    }
    else
    {
        if (modal && modalWindow != nullptr)
        {
            EmitLog("You cannot show two modal windows at once", kLogModeError, kGUIWindowsFile, __LINE__);
            return clientRect;
        }
        window = new GUIWindow();
        window->id = id;
        window->ownerInstanceID = ownerInstanceID;
        window->depth = -1;
        if (modal)
        {
            modalWindow = window;
        }
        else
        {
            windows.push_back(window);
            needsSort = true;
        }
    }

    // A drag or MoveWindow beats the script's rectangle once. If the script passes x = 10 after a
    // drag to x = 30, this call keeps and returns 30; a script that stores the result passes 30
    // next time, and clientRect applies again.
    if (window->moved)
        window->moved = false;
    else
        window->rect = clientRect;
    window->title.m_Text = title.m_Text;
    window->title.m_Tooltip = title.m_Tooltip;
    window->title.m_Image = title.m_Image;
    window->style.AcquireStrong(styleObject);
    window->function.AcquireStrong(function);
    window->skin.AcquireStrong(skinObject);
    // Saves the window from the sweep in ProcessWindows, which deletes those left unmarked in a
    // layout pass.
    window->used = true;
    window->enabled = state.m_Enabled != 0;
    window->color = state.m_Color;
    window->backgroundColor = state.m_BackgroundColor;
    window->contentColor = state.m_ContentColor;
    window->matrix = ClipOf(state).GetMatrix();
    window->forceRect = forceRect;
    return window->rect;
}

Rectf GUIWindowState::GetWindowRect(int32_t id) const
{
    const GUIWindow* window = FindWindow(id);
    return window != nullptr ? window->rect : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUIWindowState::MoveWindow(int32_t id, const Rectf& rect)
{
    GUIWindow* window = FindWindow(id);
    if (window == nullptr)
        return;
    const Rectf& old = window->rect;
    // An unchanged rectangle mustn't set moved, or the next DoWindow would ignore the script's
    // rectangle for no reason.
    if (old.x != rect.x || old.y != rect.y || old.width != rect.width || old.height != rect.height)
    {
        window->rect = rect;
        window->moved = true;
    }
}

GUIWindow* GUIWindowState::GetFocusedWindow() const
{
    return focusedWindow == -1 ? nullptr : FindWindow(focusedWindow);
}

// Renumbering from 0 leaves -1 free as a depth in front of all sorted windows. With depths 0, 1,
// 2, a click on the last one sets it to -1; after sorting it is first and the depths are 0, 1, 2
// again.
void GUIWindowState::SortWindows()
{
    std::sort(windows.begin(), windows.end(), [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < windows.size(); ++i)
        windows[i]->depth = static_cast<int32_t>(i);
    needsSort = false;
}

// Takes the first hit, so it relies on the list being sorted front to back. Each window may have
// its own matrix, which changes where the mouse falls; the matrices are therefore tried on a copy
// of the event, and the real one keeps its mouse position.
GUIWindow* GUIWindowState::FindWindowUnderMouse(GUIState& state)
{
    InputEventData copy = state.GetEvent();
    if (modalWindow != nullptr && RectContains(modalWindow->rect, copy.mousePosition))
        return modalWindow;
    GUIClipState& clip = ClipOf(state);
    const Matrix4x4f kept = clip.GetMatrix();
    GUIWindow* found = nullptr;
    for (GUIWindow* window : windows)
    {
        clip.SetMatrix(copy, window->matrix);
        if (RectContains(window->rect, copy.mousePosition))
        {
            found = window;
            break;
        }
    }
    // Setting the old matrix back needs an event too; a fresh copy again spares the real one.
    InputEventData restoreCopy = state.GetEvent();
    clip.SetMatrix(restoreCopy, kept);
    return found;
}

// Chooses the window that handles the event, or null if none does. Layout and repaint return null
// because ProcessWindows runs the windows for them; here they only reset the used marks or set
// hoverAllowed for controls behind the windows.
GUIWindow* GUIWindowState::GetWindowForEvent(GUIState& state, bool ignoreModal)
{
    GUIWindow* modal = ignoreModal ? nullptr : modalWindow;
    const int32_t type = static_cast<int32_t>(state.GetEvent().type);
    switch (type)
    {
    case kGUIEventMouseDown:
    {
        // Cleared first so that a click outside the windows drops the focus.
        focusedWindow = -1;
        GUIWindow* window = modal != nullptr ? modal : FindWindowUnderMouse(state);
        if (window != nullptr)
        {
            window->depth = -1;
            focusedWindow = window->id;
            SortWindows();
        }
        return window;
    }
    case kGUIEventMouseUp:
    case kGUIEventMouseMove:
    case kGUIEventMouseDrag:
        if (modal != nullptr)
            return modal;
        // While a control is hot, the focused window keeps getting the mouse events even if the
        // pointer has left it, so a drag isn't cut off.
        if (state.GetHotControl() == 0)
            return FindWindowUnderMouse(state);
        return GetFocusedWindow();
    case kGUIEventScrollWheel:
    case kGUIEventDragUpdated:
    case kGUIEventDragPerform:
    case kGUIEventContextClick:
        return modal != nullptr ? modal : FindWindowUnderMouse(state);
    case kGUIEventRepaint:
        state.m_Global->hoverAllowed = modal == nullptr && FindWindowUnderMouse(state) == nullptr;
        return nullptr;
    case kGUIEventLayout:
        for (GUIWindow* window : windows)
            window->used = false;
        if (modalWindow != nullptr)
            modalWindow->used = false;
        return nullptr;
    default:
        return modal != nullptr ? modal : GetFocusedWindow();
    }
}

void GUIWindowState::DoWindowForEvent(GUIState& state, bool resetClip, bool ignoreModal)
{
    const SavedGUIState saved = SavedGUIState::Save(state);
    InputEventData& event = state.GetEvent();
    if (resetClip)
        ClipOf(state).BeginOnGUI(event);
    if (needsSort)
        SortWindows();
    GUIWindow* window = GetWindowForEvent(state, ignoreModal);
    if (window != nullptr && window->function.HasTarget())
        window->OnGUI(state);
    if (!ignoreModal && modalWindow != nullptr)
    {
        // Hides the mouse from controls behind a modal window. Moves, drags and releases still
        // pass while a control is hot, so that it can finish. The type is read after OnGUI, so an
        // event the window has already used keeps that mark.
        const int32_t type = static_cast<int32_t>(event.type);
        const bool mouse = type == kGUIEventMouseUp || type == kGUIEventMouseMove || type == kGUIEventMouseDrag;
        if (type == kGUIEventMouseDown || type == kGUIEventScrollWheel || (mouse && state.GetHotControl() == 0))
            event.type = kGUIEventIgnore;
    }
    saved.Restore(state);
    if (resetClip)
        ClipOf(state).EndOnGUI(event);
}

void GUIWindowState::ProcessWindows(GUIState& state, bool ignoreModal)
{
    const SavedGUIState saved = SavedGUIState::Save(state);
    // Read once up front, since a callback may change the event's type while the windows run.
    const int32_t type = static_cast<int32_t>(state.GetEvent().type);
    if (type == kGUIEventLayout)
    {
        // Going backwards, an erase shifts only entries that were already checked.
        for (size_t i = windows.size(); i-- > 0;)
        {
            if (windows[i]->used)
                continue;
            delete windows[i];
            windows.erase(windows.begin() + static_cast<std::ptrdiff_t>(i));
            needsSort = true;
        }
        if (!ignoreModal && modalWindow != nullptr && !modalWindow->used)
        {
            delete modalWindow;
            modalWindow = nullptr;
        }
        // The focused window may just have been deleted; its ID mustn't carry over to a later
        // window with the same number.
        if (focusedWindow != -1 && GetFocusedWindow() == nullptr)
            focusedWindow = -1;
        if (needsSort)
            SortWindows();
        if (!ignoreModal && modalWindow != nullptr)
            modalWindow->OnGUI(state);
        for (size_t i = 0; i < windows.size(); ++i)
            windows[i]->OnGUI(state);
    }
    else if (type == kGUIEventRepaint)
    {
        GUIWindow* hovered = modalWindow != nullptr ? modalWindow : FindWindowUnderMouse(state);
        // Painted back to front so that front windows cover the others. Hover is allowed only in
        // the window under the mouse, and in none of them while a modal window exists;
        // RepaintModalWindow paints that one later.
        for (size_t i = windows.size(); i-- > 0;)
        {
            GUIWindow* window = windows[i];
            state.m_Global->hoverAllowed = window == hovered && modalWindow == nullptr;
            window->OnGUI(state);
        }
        state.m_Global->hoverAllowed = !(!ignoreModal && modalWindow != nullptr);
    }
    // Strong script references are held only until the windows have run. If a modal window is
    // still to be repainted, RepaintModalWindow does the release instead; letting go here would
    // take its callback and style away too early.
    if (type != kGUIEventLayout && (ignoreModal || modalWindow == nullptr))
        ReleaseScriptReferences();
    saved.Restore(state);
}

void GUIWindowState::RepaintModalWindow(GUIState& state)
{
    const int32_t type = static_cast<int32_t>(state.GetEvent().type);
    if (type == kGUIEventRepaint && modalWindow != nullptr)
    {
        state.m_Global->hoverAllowed = true;
        modalWindow->OnGUI(state);
    }
    if (type != kGUIEventLayout)
        ReleaseScriptReferences();
}

void GUIWindowState::ReleaseScriptReferences()
{
    for (GUIWindow* window : windows)
        window->ReleaseScriptReferences();
    if (modalWindow != nullptr)
        modalWindow->ReleaseScriptReferences();
}

// Makes dragRect, in the window's own coordinates, a handle that moves the window being run. Mouse
// down makes the control hot, drags move the window and mouse up lets go. New positions reach the
// script through the moved flag and the next DoWindow.
void GUIWindowState::DragWindow(GUIState& state, const Rectf& dragRect)
{
    if (currentWindow == nullptr)
    {
        ErrorString("Dragwindow can only be called within a window callback");
        return;
    }
    GUIWindow& window = *currentWindow;
    InputEventData& event = state.GetEvent();
    const int32_t id = state.GetControlID(0, 2, Rectf(0.0f, 0.0f, 0.0f, 0.0f), false);
    const int32_t type = state.GetEventTypeForControl(event, id);
    // The window moves under the pointer during a drag, so local mouse coordinates would shift
    // with it; absolute ones don't.
    const Vector2f mouse = ClipOf(state).GetAbsoluteMousePosition();
    switch (type)
    {
    case kGUIEventMouseDown:
        if (RectContains(dragRect, event.mousePosition))
        {
            if (id != 0)
                InvokeTakeCapture();
            else
                InvokeRemoveCapture();
            state.SetHotControl(id);
            event.type = kGUIEventUsed;
            const Vector3f origin = window.matrix.MultiplyPoint3(Vector3f(window.rect.x, window.rect.y, 0.0f));
            s_Drag.startOffset = Vector2f(mouse.x - origin.x, mouse.y - origin.y);
            s_Drag.windowSize = Vector2f(window.rect.width, window.rect.height);
        }
        break;
    case kGUIEventMouseDrag:
        if (state.GetHotControl() == id)
        {
            // Undoes the matrix that was applied to the origin at mouse down. With an identity
            // matrix, a window at (100, 50) grabbed at (110, 55) has the offset (10, 5); a mouse
            // at (130, 75) then puts it at (120, 70).
            Matrix4x4f inverse;
            Matrix4x4f::InvertFull(window.matrix, inverse);
            const Vector3f position = inverse.MultiplyPoint3(Vector3f(mouse.x - s_Drag.startOffset.x, mouse.y - s_Drag.startOffset.y, 0.0f));
            window.rect = Rectf(position.x, position.y, s_Drag.windowSize.x, s_Drag.windowSize.y);
            window.moved = true;
            event.type = kGUIEventUsed;
        }
        break;
    case kGUIEventMouseUp:
        if (state.GetHotControl() == id)
        {
            InvokeRemoveCapture();
            state.SetHotControl(0);
            event.type = kGUIEventUsed;
        }
        break;
    default:
        break;
    }
}

// Fills three separate tables: the passes run around the scripts, the release of script
// references, and the calls made by scripts.
void InstallGUIWindows()
{
    GUIWindowPasses passes;
    passes.hasModalWindow = &HasModalWindow;
    passes.doWindowForEvent = &DoWindowForEventPass;
    passes.processWindows = &ProcessWindowsPass;
    passes.repaintModalWindow = &RepaintModalWindowPass;
    passes.focusedWindowControlIDs = &FocusedWindowControlIDs;
    Seam<GUIWindowPasses>::Install(passes);
    GUIWindowStateServices services;
    services.releaseScriptReferences = &ReleaseWindowScriptReferences;
    Seam<GUIWindowStateServices>::Install(services);
    GUIWindowServices calls;
    calls.doWindow = &DoWindowCall;
    calls.dragWindow = &DragWindowCall;
    calls.getWindowRect = &GetWindowRectCall;
    calls.moveWindow = &MoveWindowCall;
    Seam<GUIWindowServices>::Install(calls);
}
