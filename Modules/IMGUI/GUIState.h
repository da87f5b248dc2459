#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Modules/IMGUI/GUIClip.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Seam.h"

struct InputEventData;
class GUIWindowState;

// The event types a GUI pass sees (the type field of InputEventData); values
// up to 21 occur and are named by number where they matter.
enum GUIEventType : int32_t
{
    kGUIEventMouseDown = 0,
    kGUIEventMouseUp = 1,
    kGUIEventMouseMove = 2,
    kGUIEventMouseDrag = 3,
    kGUIEventKeyDown = 4,
    kGUIEventKeyUp = 5,
    kGUIEventScrollWheel = 6,
    kGUIEventRepaint = 7,
    kGUIEventLayout = 8,
    kGUIEventDragUpdated = 9,
    kGUIEventDragPerform = 10,
    kGUIEventIgnore = 11,
    kGUIEventUsed = 12,
};

// The 8 displays the GUI keeps a state for.
constexpr int32_t kGUIDisplayCount = 8;

// The control ids of one behaviour or window. Ids are matched by hint in the
// order GUI code asks for them, from a cursor that only moves forward within
// a pass, so a control keeps its id from the layout pass to the event pass
// and across frames while the code asks in the same order. The tab fields
// record, during a KeyDown pass, the focusable controls around the keyboard
// control.
class ControlIDList
{
public:
    enum TabState : int32_t
    {
        kSearchingKeyboardControl = 1,
        kKeyboardControlFound = 2,
        kNextFocusableFound = 3,
    };
    struct Entry
    {
        int32_t hint;
        int32_t id;
        bool focusable;
        Rectf rect;
    };

    // The start of one OnGUI call: tab state 1, the four focusable fields -1,
    // no keyboard control, cursor 0; the entries stay.
    void BeginOnGUI();
    // The id of the next entry with this hint at or after the cursor; a new
    // entry with the global next id when none matches.
    int32_t GetNext(int32_t hint, bool focusable, int32_t& globalNextID);
    // The rect of the entry matched or appended last (none before a match).
    void SetLastRect(const Rectf& rect);

    int32_t tabState = kSearchingKeyboardControl;
    int32_t firstFocusable = -1;
    int32_t lastFocusable = -1;
    int32_t previousFocusable = -1;
    int32_t nextFocusable = -1;
    int32_t firstKeyboardID = -1;
    int32_t lastKeyboardID = -1;
    bool hasKeyboardControl = false;
    dynamic_array<Entry> entries{kMemDynamicArray};
    int32_t cursor = 0;
};

// Focus types 1 and every value above 2 take keyboard focus.
inline bool IsKeyboardFocusable(int32_t focusType)
{
    return focusType == 1 || focusType > 2;
}

// The next keyboard control for Tab (forward) or shift+Tab over the lists in
// order; 0 when no list has a focusable control.
int32_t CycleKeyboardControl(ControlIDList* const* lists, size_t count, bool forward);

// Shared by the 8 states.
struct GUIGlobalState
{
    int32_t nextControlID = 1;
    int32_t hotControl = 0;
    bool hoverAllowed = true;
    bool domainReloading = false;
};

struct GUINamedControl
{
    int32_t controlID;
    int32_t windowID;
};
using GUINamedControls = std::map<core::string, GUINamedControl>;

// What a display keeps between events while its GUIState serves other passes.
struct GUIDisplayState
{
    int32_t keyboardControl = 0;
    int32_t showKeyboardFocus = 1;
    GUIWindowState* windowState = nullptr;
    GUINamedControls namedControls;
};

class GUIState;
// The window code's part of the display state move: the windows drop their
// script references when the display state moves out. Null: nothing to drop.
struct GUIWindowStateServices
{
    void (*releaseScriptReferences)(GUIWindowState& windows) = nullptr;
};
VELTO_SEAM(GUIWindowStateServices, GetGUIWindowStateServices, "")

// The working state of one display's GUI while OnGUI code runs.
class GUIState
{
public:
    GUIState(int32_t displayIndex, GUIGlobalState& global);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    // An owned current event is freed; the new one is not owned.
    void SetEvent(InputEventData* event);
    // Takes ownership of a new event.
    void SetOwnedEvent(InputEventData* event);
    InputEventData& GetEvent() const { return *m_Event; }

    void BeginOnGUI(ControlIDList* controlIDs);
    void EndOnGUI();

    int32_t GetControlID(int32_t hint, int32_t focusType, const Rectf& rect, bool withRect);
    // The pending name given to the next control that asks for an id.
    void SetNameOfNextControl(const core::string& name);
    void SetMouseTooltip(const UTF16String& text);
    void SetKeyboardTooltip(const UTF16String& text);
    // Tells the managed GUI when the flag changes.
    void SetChanged(bool changed);

    int32_t GetEventType(const InputEventData& event) const;
    int32_t GetEventTypeForControl(const InputEventData& event, int32_t controlID) const;

    int32_t GetHotControl() const { return m_Global->hotControl; }
    // Takes the mouse capture for a non-zero id, releases it for 0.
    void SetHotControl(int32_t id);
    int32_t GetKeyboardControl() const { return m_KeyboardControl; }
    // -1 is stored as 0.
    void SetKeyboardControl(int32_t id) { m_KeyboardControl = id == -1 ? 0 : id; }

    bool IsMouseInsideClip() const { return m_CanvasGUIState.clipState.IsMouseInside(); }

    int32_t m_KeyboardControl = 0;
    GUINamedControls m_NamedControls;
    GUIWindowState* m_WindowState = nullptr;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf m_BackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf m_ContentColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_Enabled = 1;
    int32_t m_Changed = 0;
    int32_t m_Depth = 1;
    int32_t m_ShowKeyboardFocus = 1;
    std::unique_ptr<core::string> m_NextControlName;
    std::unique_ptr<UTF16String> m_MouseTooltip;
    std::unique_ptr<UTF16String> m_KeyboardTooltip;
    ControlIDList* m_ControlIDs = nullptr;
    struct CanvasGUIState
    {
        GUIClipState clipState;
        int32_t isMouseUsed = 0;
    } m_CanvasGUIState;
    GUIGlobalState* m_Global;
    int32_t m_OnGUIDepth = 0;
    float m_PixelsPerPoint = 1.0f;
    int32_t m_DisplayIndex;
    // The window whose function runs (-1 outside windows); the window code
    // sets it.
    int32_t m_CurrentWindowID = -1;
    // A named-control map the state held when a display state moved in; it
    // comes back when that display state moves out.
    GUINamedControls m_SetAsideNamedControls;
    bool m_HasSetAsideNamedControls = false;

private:
    InputEventData* m_Event = nullptr;
    bool m_OwnsEvent = false;
};

// Around each event pass: the display's keyboard control, named controls,
// windows and focus flag move into the state and back out.
void GUIDisplayStateMoveIn(GUIDisplayState& display, GUIState& state);
void GUIDisplayStateMoveOut(GUIDisplayState& display, GUIState& state);
