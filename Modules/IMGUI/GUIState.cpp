/*
 * Holds the working state of a display's GUI pass: control ids, keyboard and mouse focus, the
 * current event and the pending names and tooltips. A pass moves the display's kept state in, sets
 * an event, brackets the GUI code with BeginOnGUI and EndOnGUI, and moves the state out again.
 * Between the brackets GetControlID hands out ids from the current list and, on KeyDown, notes the
 * neighbours of the keyboard control, which CycleKeyboardControl reads later to answer Tab. The
 * next id and the hot control live in the shared global state, so they span the displays.
 */
#include "Modules/IMGUI/GUIState.h"

#include <utility>

#include "Runtime/Misc/InputEventData.h"
#include "Runtime/Scripting/EngineCallbacks.h"

// ---- Control ids ----

void ControlIDList::BeginOnGUI()
{
    tabState = kSearchingKeyboardControl;
    firstFocusable = -1;
    lastFocusable = -1;
    previousFocusable = -1;
    nextFocusable = -1;
    hasKeyboardControl = false;
    cursor = 0;
}

// Entries that the scan passes over are out of reach for the rest of the pass. With hints 5, 7, 5
// and ids 1, 2, 3, asking for 5 twice gives 1 and then 3; asking for 7 after that finds nothing
// past the cursor and appends a new entry with a fresh id.
int32_t ControlIDList::GetNext(int32_t hint, bool focusable, int32_t& globalNextID)
{
    // The scan never wraps: an entry before the cursor belongs to a control
    // this pass has already met.
    for (size_t i = static_cast<size_t>(cursor); i < entries.size(); ++i)
    {
        if (entries[i].hint == hint)
        {
            cursor = static_cast<int32_t>(i + 1);
            return entries[i].id;
        }
    }
    const int32_t id = globalNextID++;
    entries.push_back(Entry{hint, id, focusable, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)});
    cursor = static_cast<int32_t>(entries.size());
    if (focusable)
    {
        if (firstKeyboardID == -1)
            firstKeyboardID = id;
        lastKeyboardID = id;
    }
    return id;
}

void ControlIDList::SetLastRect(const Rectf& rect)
{
    // The cursor stands one past the entry handed out last, so that entry is at cursor - 1. At
    // cursor 0 nothing has been handed out and the rect is dropped.
    if (cursor > 0 && static_cast<size_t>(cursor) <= entries.size())
        entries[static_cast<size_t>(cursor) - 1].rect = rect;
}

// A neighbour inside the list that holds the keyboard control wins; otherwise the search moves on
// list by list and comes back to the starting list last. With 3 lists and the control in list 1,
// Tab tries lists 2, 0, 1 for their first focusable control, and shift+Tab tries 0, 2, 1 for their
// last.
int32_t CycleKeyboardControl(ControlIDList* const* lists, size_t count, bool forward)
{
    if (count == 0)
        return 0;
    size_t current = count;
    for (size_t i = 0; i < count; ++i)
    {
        if (lists[i]->hasKeyboardControl)
        {
            current = i;
            break;
        }
    }
    const bool hasCurrent = current != count;
    if (forward)
    {
        if (hasCurrent && lists[current]->nextFocusable != -1)
            return lists[current]->nextFocusable;
        const size_t start = hasCurrent ? (current + 1) % count : 0;
        for (size_t step = 0; step < count; ++step)
        {
            const ControlIDList& list = *lists[(start + step) % count];
            if (list.firstFocusable != -1)
                return list.firstFocusable;
        }
        return 0;
    }
    if (hasCurrent && lists[current]->previousFocusable != -1)
        return lists[current]->previousFocusable;
    // The count is added before subtracting because the indices are unsigned: from list 0 of 3
    // this gives 2, where 0 - 1 would wrap to a huge value.
    const size_t start = hasCurrent ? (current + count - 1) % count : count - 1;
    for (size_t step = 0; step < count; ++step)
    {
        const ControlIDList& list = *lists[(start + count - step) % count];
        if (list.lastFocusable != -1)
            return list.lastFocusable;
    }
    return 0;
}

// ---- The state ----

GUIState::GUIState(int32_t displayIndex, GUIGlobalState& global) : m_Global(&global), m_DisplayIndex(displayIndex)
{
    m_CanvasGUIState.clipState.Attach(displayIndex, &m_PixelsPerPoint);
}

GUIState::~GUIState()
{
    SetEvent(nullptr);
}

void GUIState::SetEvent(InputEventData* event)
{
    // Setting the same pointer again must neither free the event nor change who owns it.
    if (event == m_Event)
        return;
    if (m_OwnsEvent)
        delete m_Event;
    m_OwnsEvent = false;
    m_Event = event;
}

void GUIState::SetOwnedEvent(InputEventData* event)
{
    SetEvent(event);
    // Ownership is recorded after SetEvent, which clears the flag whenever the event changes.
    m_OwnsEvent = event != nullptr;
}

void GUIState::BeginOnGUI(ControlIDList* controlIDs)
{
    m_ControlIDs = controlIDs;
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_BackgroundColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_ContentColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    m_Enabled = 1;
    // Written directly and not through SetChanged, so the reset at the start of a call does not
    // notify the managed GUI.
    m_Changed = 0;
    m_Depth = 1;
    if (controlIDs != nullptr)
        controlIDs->BeginOnGUI();
    ++m_OnGUIDepth;
}

void GUIState::EndOnGUI()
{
    m_NextControlName.reset();
    m_MouseTooltip.reset();
    m_KeyboardTooltip.reset();
    m_ControlIDs = nullptr;
    --m_OnGUIDepth;
}

// On KeyDown the tab fields fill in as the ids are handed out. With focusable controls 1, 2, 3 and
// the keyboard control on 2, control 1 becomes first and previous, control 2 switches the state to
// found, and control 3 becomes next and last. Tab then leads to 3 and shift+Tab to 1.
int32_t GUIState::GetControlID(int32_t hint, int32_t focusType, const Rectf& rect, bool withRect)
{
    // Outside GUI code nothing can match the id again.
    if (m_ControlIDs == nullptr)
        return m_Global->nextControlID++;

    const bool focusable = IsKeyboardFocusable(focusType);
    const int32_t type = static_cast<int32_t>(m_Event->type);
    int32_t id = -1;
    // Once the event is used, the list and its cursor are left alone and the caller gets -1.
    if (type != kGUIEventUsed)
    {
        ControlIDList& list = *m_ControlIDs;
        id = list.GetNext(hint, focusable, m_Global->nextControlID);
        if (type == kGUIEventKeyDown && m_Enabled == 1)
        {
            if (focusable)
            {
                if (list.tabState == ControlIDList::kKeyboardControlFound)
                {
                    list.nextFocusable = id;
                    list.tabState = ControlIDList::kNextFocusableFound;
                }
                else if (list.tabState == ControlIDList::kSearchingKeyboardControl)
                {
                    if (list.firstFocusable == -1)
                        list.firstFocusable = id;
                    if (id == m_KeyboardControl)
                    {
                        list.tabState = ControlIDList::kKeyboardControlFound;
                        list.hasKeyboardControl = true;
                    }
                    else
                        list.previousFocusable = id;
                }
                list.lastFocusable = id;
            }
            else if (id == m_KeyboardControl)
            {
                list.tabState = ControlIDList::kKeyboardControlFound;
                list.hasKeyboardControl = true;
            }
        }
        if (withRect && type != kGUIEventLayout && focusable)
            list.SetLastRect(rect);
    }

    if (m_NextControlName != nullptr)
    {
        // An id keeps one name at most, so an older name for the same id is removed before the new
        // one is stored. The loop has to stop after the erase, which invalidates the iterator.
        for (auto it = m_NamedControls.begin(); it != m_NamedControls.end(); ++it)
        {
            if (it->second.controlID == id)
            {
                m_NamedControls.erase(it);
                break;
            }
        }
        m_NamedControls[*m_NextControlName] = GUINamedControl{id, m_CurrentWindowID};
        m_NextControlName.reset();
    }
    return id;
}

void GUIState::SetNameOfNextControl(const core::string& name)
{
    m_NextControlName = std::make_unique<core::string>(name);
}

void GUIState::SetMouseTooltip(const UTF16String& text)
{
    m_MouseTooltip = std::make_unique<UTF16String>(text);
}

void GUIState::SetKeyboardTooltip(const UTF16String& text)
{
    m_KeyboardTooltip = std::make_unique<UTF16String>(text);
}

void GUIState::SetChanged(bool changed)
{
    const int32_t value = changed ? 1 : 0;
    const int32_t previous = m_Changed;
    m_Changed = value;
    if (value != previous)
        InvokeMarkGUIChanged();
}

int32_t GUIState::GetEventType(const InputEventData& event) const
{
    const int32_t type = static_cast<int32_t>(event.type);
    if (m_Enabled == 0)
        return type == kGUIEventRepaint || type == kGUIEventLayout || type == kGUIEventUsed ? type : kGUIEventIgnore;
    // With the mouse outside the clip, presses, releases and drag-and-drop events are hidden, but
    // moves, mouse drags and keys still pass.
    if (IsMouseInsideClip())
        return type;
    switch (type)
    {
        case kGUIEventMouseDown:
        case kGUIEventMouseUp:
        case kGUIEventDragUpdated:
        case kGUIEventDragPerform:
        case 16:
            return kGUIEventIgnore;
        default:
            return type;
    }
}

int32_t GUIState::GetEventTypeForControl(const InputEventData& event, int32_t controlID) const
{
    if (m_Global->hotControl == 0)
        return GetEventType(event);
    const int32_t type = static_cast<int32_t>(event.type);
    switch (type)
    {
        case kGUIEventMouseDown:
        case kGUIEventMouseUp:
        case kGUIEventMouseMove:
        case kGUIEventMouseDrag:
        case 20:
        case 21:
            if (m_Enabled == 0)
                return kGUIEventIgnore;
            if (IsMouseInsideClip())
                return type;
            // The hot control goes on receiving the mouse outside its clip. With hot control 7, a
            // drag that leaves the clip is still MouseDrag for 7 and Ignore for 8.
            return controlID == m_Global->hotControl ? type : kGUIEventIgnore;
        case kGUIEventKeyDown:
        case kGUIEventKeyUp:
        case kGUIEventScrollWheel:
            if (m_Enabled == 0)
                return kGUIEventIgnore;
            if (IsMouseInsideClip())
                return type;
            return controlID == m_Global->hotControl || controlID == m_KeyboardControl ? type : kGUIEventIgnore;
        default:
            return type;
    }
}

void GUIState::SetHotControl(int32_t id)
{
    if (id != 0)
        InvokeTakeCapture();
    else
        InvokeRemoveCapture();
    m_Global->hotControl = id;
}

// ---- Display state move ----

void GUIDisplayStateMoveIn(GUIDisplayState& display, GUIState& state)
{
    // Names the state already holds are put aside so that the display's map can take their place.
    // The explicit clear is needed because a moved-from map has unspecified contents.
    if (!state.m_NamedControls.empty())
    {
        state.m_SetAsideNamedControls = std::move(state.m_NamedControls);
        state.m_NamedControls.clear();
        state.m_HasSetAsideNamedControls = true;
    }
    state.m_KeyboardControl = display.keyboardControl == -1 ? 0 : display.keyboardControl;
    state.m_NamedControls = display.namedControls;
    state.m_WindowState = display.windowState;
    // The window state has one holder at a time; the move out hands it back.
    display.windowState = nullptr;
    state.m_ShowKeyboardFocus = display.showKeyboardFocus;
}

void GUIDisplayStateMoveOut(GUIDisplayState& display, GUIState& state)
{
    display.keyboardControl = state.m_KeyboardControl;
    display.namedControls = state.m_NamedControls;
    state.m_NamedControls.clear();
    display.windowState = state.m_WindowState;
    state.m_WindowState = nullptr;
    display.showKeyboardFocus = state.m_ShowKeyboardFocus;
    if (display.windowState != nullptr)
    {
        if (void (*release)(GUIWindowState&) = GetGUIWindowStateServices().releaseScriptReferences)
            release(*display.windowState);
    }
    if (state.m_HasSetAsideNamedControls)
    {
        state.m_NamedControls = std::move(state.m_SetAsideNamedControls);
        state.m_SetAsideNamedControls.clear();
        state.m_HasSetAsideNamedControls = false;
    }
}
