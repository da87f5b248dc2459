#pragma once

#include <cstdint>

#include "Modules/IMGUI/GUIState.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Misc/InputEventData.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/Seam.h"

class MonoBehaviour;
class FixedBlockPool;

// What the manager asks of a behaviour in its list. The defaults read the
// script component (its display mask, use-GUI-layout flag, instance id, its
// GUI entry and its control-id list, made on first use) and the object
// registry.
struct GUIBehaviourAccess
{
    int32_t (*displayMask)(MonoBehaviour& behaviour) = nullptr;
    bool (*usesLayout)(MonoBehaviour& behaviour) = nullptr;
    InstanceID (*instanceID)(MonoBehaviour& behaviour) = nullptr;
    // The GUI entry: true when the event was used.
    bool (*call)(MonoBehaviour& behaviour, int32_t useLayout, int32_t skinMode, int32_t displayIndex) = nullptr;
    ControlIDList* (*controlIDs)(MonoBehaviour& behaviour) = nullptr;
    bool (*isAlive)(InstanceID instanceID) = nullptr;
};
// The script component's by default (tests put doubles in).
VELTO_SEAM_DEFAULT(GUIBehaviourAccess, GetGUIBehaviourAccess, "(tests)")

// What an event pass asks of the GUI windows. Null slots: the display has no
// windows (no modal window, no focused window, nothing to lay out or draw).
struct GUIWindowPasses
{
    bool (*hasModalWindow)(GUIState& state) = nullptr;
    // The window step run before the behaviours' calls (the clip reset).
    void (*doWindowForEvent)(GUIState& state, bool ignoreModal) = nullptr;
    void (*processWindows)(GUIState& state, bool ignoreModal) = nullptr;
    void (*repaintModalWindow)(GUIState& state) = nullptr;
    // The control ids of the focused window; null without one.
    ControlIDList* (*focusedWindowControlIDs)(GUIState& state) = nullptr;
};
VELTO_SEAM(GUIWindowPasses, GetGUIWindowPasses, "")

// One behaviour in the order of a pass, with the depth its GUI code left.
struct GUIDepthNode : ListElement
{
    int32_t depth = 0;
    MonoBehaviour* behaviour = nullptr;
    InstanceID instanceID = kInstanceIDNone;
};

// Knows the behaviours with "OnGUI" and runs GUI events through them: the
// queued input events once a frame and one repaint per display.
//
// Threads: main thread only.
class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Appends the node (unlinked first from any list it is in).
    void AddBehaviour(ListNode<MonoBehaviour>& node) { m_Behaviours.push_back(node); }
    List<ListNode<MonoBehaviour>>& GetBehaviours() { return m_Behaviours; }

    // The queued input events of the frame; MouseMove is not sent, and the
    // events a control used leave the queue.
    void SendQueuedEvents();
    // The repaint event of one display, from its last event.
    void RepaintDisplay(int32_t displayIndex);
    // One event through the layout pass, the event pass and focus cycling;
    // the event's type becomes the type it ends with (Used when a control
    // used it), unless no behaviour is registered.
    void DoGUIEvent(InputEventData& event, bool isInput);

    bool GetMouseUsed() const { return m_MouseUsed; }
    float GetLastInputTime(int32_t displayIndex) const { return m_LastInputTime[displayIndex]; }
    InputEventData& GetLastEvent(int32_t displayIndex) { return m_LastEvent[displayIndex]; }
    GUIDisplayState& GetDisplayState(int32_t displayIndex) { return m_DisplayStates[displayIndex]; }
    // The behaviours of the last layout pass in depth order.
    const List<GUIDepthNode>& GetDepthList() const { return m_DepthList; }
    size_t GetDepthNodeCount() const { return m_DepthNodeCount; }

private:
    void ClearDepthList();
    void AppendDepthNode(int32_t depth, MonoBehaviour* behaviour, InstanceID instanceID);
    void SortDepthList();
    bool CallNode(const GUIDepthNode& node, int32_t displayIndex);

    List<ListNode<MonoBehaviour>> m_Behaviours;
    bool m_MouseUsed = false;
    List<GUIDepthNode> m_DepthList;
    size_t m_DepthNodeCount = 0;
    float m_LastInputTime[kGUIDisplayCount] = {};
    InputEventData m_LastEvent[kGUIDisplayCount];
    GUIDisplayState m_DisplayStates[kGUIDisplayCount];
};

// The process's manager; null while the module is absent.
GUIManager* GetGUIManagerIfExists();

// The 8 display states and the shared global state, made with the module.
void CreateGUIStates();
void DestroyGUIStates();
// Null while the states do not exist or for a display outside 0 to 7.
GUIState* GetGUIState(int32_t displayIndex);
// The state of the display on top of the current-display stack (display 0
// when the stack is empty).
GUIState* GetCurrentGUIState();
GUIGlobalState* GetGUIGlobalState();

// The stack of displays whose event pass runs; at most 128 deep. Push
// answers false (and pushes nothing) when the stack is full.
bool PushCurrentGUIDisplay(int32_t displayIndex);
void PopCurrentGUIDisplay();
size_t GetCurrentGUIDisplayDepth();

// Creates and destroys the process's manager and the depth-node pool.
void CreateGUIManager();
void DestroyGUIManager();
