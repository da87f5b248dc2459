/*
 * Runs script GUI code for input and repaint events and owns the per-display GUI states, the stack
 * of current displays and the manager. Queued input and a repaint built from the last event both
 * end in DoGUIEvent. It calls behaviours without layout directly, gives the others a layout call
 * that yields their depth, and walks the depth-sorted list forwards for input and backwards for a
 * repaint. Without created states an event does nothing, and a display pushed as current is popped
 * when its event ends.
 */
#include "Modules/IMGUI/GUIManager.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Modules/IMGUI/GUIWindows.h"
#include "Runtime/Allocator/FixedBlockPool.h"
#include "Runtime/BaseClasses/GUIEventManager.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TimeManager.h"
#include "Runtime/Graphics/ScreenManager/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Scripting/EngineCallbacks.h"

namespace
{
// ---- Behaviour access ----

int32_t ScriptDisplayMask(MonoBehaviour& behaviour)
{
    return behaviour.GetGUILayoutValue();
}
bool ScriptUsesLayout(MonoBehaviour& behaviour)
{
    return behaviour.GetUseGUILayout();
}
InstanceID ScriptInstanceID(MonoBehaviour& behaviour)
{
    return behaviour.GetInstanceID();
}
bool ScriptCall(MonoBehaviour& behaviour, int32_t useLayout, int32_t skinMode, int32_t displayIndex)
{
    return behaviour.DoGUI(useLayout, skinMode, displayIndex);
}
// The list is created on first use and kept in the behaviour's untyped slot, so later calls for
// the same behaviour return the same list.
ControlIDList* ScriptControlIDs(MonoBehaviour& behaviour)
{
    void*& slot = behaviour.GetGUIStateSlot();
    if (slot == nullptr)
        slot = new ControlIDList();
    return static_cast<ControlIDList*>(slot);
}
// Asks by ID alone, so a behaviour can be tested without touching a pointer that may already
// dangle.
bool RegistryHolds(InstanceID instanceID)
{
    return InstanceIDToObjectIfLoaded(instanceID) != nullptr;
}


// ---- Process-wide state ----

GUIManager* s_Manager = nullptr;
FixedBlockPool* s_DepthNodePool = nullptr;

struct GUIStates
{
    GUIState* states[kGUIDisplayCount] = {};
    GUIGlobalState* global = nullptr;
};
GUIStates s_States;

constexpr size_t kMaxCurrentDisplays = 128;
int32_t s_CurrentDisplays[kMaxCurrentDisplays] = {};
size_t s_CurrentDisplayCount = 0;

// A behaviour noted for the layout pass. The ID is taken along with the pointer because GUI code
// that runs in between may destroy the behaviour.
struct LayoutEntry
{
    MonoBehaviour* behaviour;
    InstanceID instanceID;
};

bool IsValidDisplay(int32_t displayIndex)
{
    return displayIndex >= 0 && displayIndex < kGUIDisplayCount;
}

// The window passes that draw inside a clip-state pair of their own.
void ClippedWindowPass(GUIState& state, void (*pass)(GUIState&, bool), bool ignoreModal)
{
    if (pass == nullptr)
        return;
    GUIClipState& clip = state.m_CanvasGUIState.clipState;
    // The begin and end calls have to stay paired around the pass, since EndOnGUI checks the clip
    // stack for pushes left open.
    clip.BeginOnGUI(state.GetEvent());
    pass(state, ignoreModal);
    clip.EndOnGUI(state.GetEvent());
}
} // namespace

GUIBehaviourAccess SeamDefault(const GUIBehaviourAccess*)
{
    // The functions are matched to the members of GUIBehaviourAccess by position, so both orders
    // must change together.
    return {&ScriptDisplayMask, &ScriptUsesLayout, &ScriptInstanceID, &ScriptCall, &ScriptControlIDs, &RegistryHolds};
}

// ---- States and the current-display stack ----

void CreateGUIStates()
{
    // The global state comes first because each display state is constructed with a reference to
    // it. States that already exist are kept, so a repeated call only fills gaps.
    if (s_States.global == nullptr)
        s_States.global = new GUIGlobalState();
    for (int32_t i = 0; i < kGUIDisplayCount; ++i)
    {
        if (s_States.states[i] != nullptr)
            continue;
        s_States.states[i] = new GUIState(i, *s_States.global);
        s_States.states[i]->SetOwnedEvent(new InputEventData(i));
    }
}

void DestroyGUIStates()
{
    for (GUIState*& state : s_States.states)
    {
        delete state;
        state = nullptr;
    }
    // Deleted after the display states, which were given a reference to it.
    delete s_States.global;
    s_States.global = nullptr;
    s_CurrentDisplayCount = 0;
}

GUIState* GetGUIState(int32_t displayIndex)
{
    return IsValidDisplay(displayIndex) ? s_States.states[displayIndex] : nullptr;
}

GUIState* GetCurrentGUIState()
{
    // With an empty stack the state of display 0 counts as current.
    return GetGUIState(s_CurrentDisplayCount == 0 ? 0 : s_CurrentDisplays[s_CurrentDisplayCount - 1]);
}

GUIGlobalState* GetGUIGlobalState()
{
    return s_States.global;
}

bool PushCurrentGUIDisplay(int32_t displayIndex)
{
    // The stack has a fixed size. After a false return nothing was pushed, so the caller must not
    // pop.
    if (s_CurrentDisplayCount == kMaxCurrentDisplays)
    {
        ErrorString("GUI event passes are nested too deeply");
        return false;
    }
    s_CurrentDisplays[s_CurrentDisplayCount++] = displayIndex;
    return true;
}

void PopCurrentGUIDisplay()
{
    if (s_CurrentDisplayCount != 0)
        --s_CurrentDisplayCount;
}

size_t GetCurrentGUIDisplayDepth()
{
    return s_CurrentDisplayCount;
}

// ---- The manager ----

GUIManager* GetGUIManagerIfExists()
{
    return s_Manager;
}

void CreateGUIManager()
{
    if (s_Manager != nullptr)
        return;
    // The pool has to exist before the manager adds its first depth node. Its block size of 56
    // bytes is the limit that AppendDepthNode asserts.
    s_DepthNodePool = new FixedBlockPool(kMemPoolAlloc, "MemPoolAlloc", 56, 32768, 16);
    BlockPool::RegisterPool(*s_DepthNodePool, "MemPoolAlloc");
    s_Manager = new GUIManager();
}

void DestroyGUIManager()
{
    // The manager goes first because its destructor returns the remaining depth nodes to the pool.
    delete s_Manager;
    s_Manager = nullptr;
    delete s_DepthNodePool;
    s_DepthNodePool = nullptr;
}

GUIManager::GUIManager()
{
    for (int32_t i = 0; i < kGUIDisplayCount; ++i)
        m_LastEvent[i].Init(0);
}

GUIManager::~GUIManager()
{
    ClearDepthList();
    m_Behaviours.clear();
    for (GUIDisplayState& display : m_DisplayStates)
    {
        DestroyGUIWindowState(display.windowState);
        display.windowState = nullptr;
    }
}

void GUIManager::ClearDepthList()
{
    while (!m_DepthList.empty())
    {
        GUIDepthNode& node = m_DepthList.front();
        // The nodes were built by placement new in pool blocks, so each one is unlinked, destroyed
        // by hand and then given back. Deleting it would bypass the pool.
        node.RemoveFromList();
        node.~GUIDepthNode();
        s_DepthNodePool->Deallocate(&node);
    }
    m_DepthNodeCount = 0;
}

void GUIManager::AppendDepthNode(int32_t depth, MonoBehaviour* behaviour, InstanceID instanceID)
{
    static_assert(sizeof(GUIDepthNode) <= 56, "a depth node fits one pool block");
    void* block = s_DepthNodePool->Allocate(sizeof(GUIDepthNode));
    // When the pool has no block the behaviour is left out of this event's list, and the count
    // still matches the list.
    if (block == nullptr)
        return;
    GUIDepthNode* node = new (block) GUIDepthNode();
    node->depth = depth;
    node->behaviour = behaviour;
    node->instanceID = instanceID;
    m_DepthList.push_back(*node);
    ++m_DepthNodeCount;
}

// Sorts pointers in a vector and then appends the nodes again in ascending depth. This relies on
// push_back moving a node that is already linked. Depths 2, 0, 1 become 0, 1, 2, so the lowest
// depth gets input first and is painted last, on top.
void GUIManager::SortDepthList()
{
    std::vector<GUIDepthNode*> nodes;
    nodes.reserve(m_DepthNodeCount);
    for (GUIDepthNode& node : m_DepthList)
        nodes.push_back(&node);
    // Equal depths keep their registration order.
    std::stable_sort(nodes.begin(), nodes.end(), [](const GUIDepthNode* a, const GUIDepthNode* b) { return a->depth < b->depth; });
    for (GUIDepthNode* node : nodes)
        m_DepthList.push_back(*node);
}

// Returns whether the behaviour used the event. A node without a behaviour, or with one destroyed
// meanwhile, counts as not having used it.
bool GUIManager::CallNode(const GUIDepthNode& node, int32_t displayIndex)
{
    const GUIBehaviourAccess& access = GetGUIBehaviourAccess();
    if (node.behaviour == nullptr)
        return false;
    // Destroyed since the layout pass.
    if (node.instanceID != kInstanceIDNone && !access.isAlive(node.instanceID))
        return false;
    return access.call(*node.behaviour, 1, 0, displayIndex);
}

void GUIManager::SendQueuedEvents()
{
    GUIEventManager& queue = GetGUIEventManager();
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
    {
        // Remembered for RepaintDisplay before any event is dispatched. A display with no queued
        // event keeps its earlier one.
        if (const InputEventData* last = queue.FindLastEvent(display))
            m_LastEvent[display] = *last;
    }

    std::vector<size_t> used;
    for (size_t i = 0; i < queue.GetEventCount(); ++i)
    {
        // A copy, because GUI code called below may change the queue and DoGUIEvent writes the
        // resulting type back into it.
        InputEventData copy = queue.GetEvent(i);
        const int64_t type = copy.type;
        // Move events are not sent to GUI code and are not removed here either.
        if (type == kGUIEventMouseMove)
            continue;
        if ((type == kGUIEventMouseDown || type == kGUIEventMouseUp || type == kGUIEventKeyDown) && IsValidDisplay(copy.displayIndex))
        {
            const TimeManager* time = GetTimeManager();
            m_LastInputTime[copy.displayIndex] = time != nullptr ? static_cast<float>(time->GetRealtimeSinceStartup()) : 0.0f;
        }
        DoGUIEvent(copy, true);
        if (copy.type == kGUIEventUsed)
            used.push_back(i);
    }
    // GUI code may have changed the queue meanwhile.
    for (auto it = used.rbegin(); it != used.rend(); ++it)
    {
        if (*it < queue.GetEventCount())
            queue.RemoveEvent(*it);
    }
}

void GUIManager::RepaintDisplay(int32_t displayIndex)
{
    if (!IsValidDisplay(displayIndex))
        return;
    if (InputManager* input = GetInputManager())
        input->SetTextFieldInput(false);
    // Repaints reuse the last event's data, such as the mouse position, with only the type and
    // display replaced.
    InputEventData repaint = m_LastEvent[displayIndex];
    repaint.type = kGUIEventRepaint;
    repaint.displayIndex = displayIndex;
    DoGUIEvent(repaint, false);
}

// Handles one event from start to end: behaviours without layout, the layout pass, the input or
// repaint walk, then tab cycling. GUI code sees the state's own event, and only the type is copied
// back to the caller's.
void GUIManager::DoGUIEvent(InputEventData& event, bool isInput)
{
    const int32_t display = event.displayIndex;
    GUIState* statePointer = GetGUIState(display);
    if (statePointer == nullptr)
        return;
    GUIState& state = *statePointer;
    state.m_PixelsPerPoint = 1.0f;
    InvokeMakeMasterEventCurrent(display);
    InputEventData& current = state.GetEvent();
    current = event;
    if (!PushCurrentGUIDisplay(display))
        return;
    GUIDisplayState& displayState = m_DisplayStates[display];
    // Moved in here and out again on both exits below, each time together with the pop of the
    // current display.
    GUIDisplayStateMoveIn(displayState, state);

    if (m_Behaviours.empty())
    {
        m_MouseUsed = false;
        GUIDisplayStateMoveOut(displayState, state);
        PopCurrentGUIDisplay();
        return;
    }

    if (const ScreenManager* screen = GetScreenManager(); screen != nullptr && screen->GetRequestedCursorLock() == 1)
    {
        // While the cursor is locked in this mode, the pointer is placed far off screen so that
        // controls do not react to it.
        current.mousePosition[0] = -10000.0f;
        current.mousePosition[1] = -10000.0f;
    }

    // Kept because the layout pass overwrites the type and GUI code may change it to used; later
    // decisions depend on what came in.
    const int64_t incomingType = current.type;
    int32_t tabDirection = 0;
    // Character 9 is a tab. The lowest modifier bit turns the direction round, giving -1 in place
    // of 1.
    if (incomingType == kGUIEventKeyDown && (current.character == 9 || current.character == 25))
        tabDirection = (current.modifiers & 1) != 0 ? -1 : 1;

    const GUIBehaviourAccess& access = GetGUIBehaviourAccess();
    const GUIWindowPasses& windows = GetGUIWindowPasses();
    bool used = false;
    std::vector<LayoutEntry> layout;
    layout.reserve(m_Behaviours.size_slow());
    {
        // GUI code called in this loop may add or remove behaviours, hence the safe iterator.
        SafeIterator<ListNode<MonoBehaviour>> it(m_Behaviours);
        while (it.Next())
        {
            MonoBehaviour* behaviour = (*it).GetData();
            // Each bit of the mask stands for one display: display 2 is tested with 1 << 2, which
            // is 4.
            if (behaviour == nullptr || (access.displayMask(*behaviour) & (1 << display)) == 0)
                continue;
            if (access.usesLayout(*behaviour))
                layout.push_back(LayoutEntry{behaviour, access.instanceID(*behaviour)});
            else if (!used)
                used = access.call(*behaviour, 0, 0, display);
        }
    }

    const bool hasModal = windows.hasModalWindow != nullptr && state.m_WindowState != nullptr && windows.hasModalWindow(state);
    ClearDepthList();

    if (!layout.empty())
    {
        // Behaviours with layout are called first with a layout event, whatever came in. The real
        // type is put back after the sort.
        current.type = kGUIEventLayout;
        if (windows.doWindowForEvent != nullptr)
            windows.doWindowForEvent(state, !hasModal);
        for (const LayoutEntry& entry : layout)
        {
            if (entry.behaviour == nullptr)
                continue;
            if (entry.instanceID != kInstanceIDNone && !access.isAlive(entry.instanceID))
                continue;
            access.call(*entry.behaviour, 1, 0, display);
            // The depth is read right after the call, so it is the one this behaviour's GUI code
            // left in the state.
            AppendDepthNode(state.m_Depth, entry.behaviour, entry.instanceID);
        }
        ClippedWindowPass(state, windows.processWindows, !hasModal);
        SortDepthList();
        current.type = incomingType;
    }

    int32_t& isMouseUsed = state.m_CanvasGUIState.isMouseUsed;
    if (isInput)
    {
        // Starts from the previous event's result, so the flag lasts across input events until a
        // mouse event adds to it or a repaint clears it.
        isMouseUsed = m_MouseUsed ? 1 : 0;
        if (!used && !m_DepthList.empty())
        {
            bool windowPassOpened = false;
            size_t number = 0;
            for (GUIDepthNode& node : m_DepthList)
            {
                ++number;
                bool openedHere = false;
                // Windows open before the first node of depth 1 or more, or before the last node
                // if there is none. For depths -1, 0, 1, 2 that is the node of depth 1, so -1 and
                // 0 get the event ahead of the windows. A modal window moves this to the very
                // first node.
                if (!windowPassOpened && (hasModal || number == m_DepthNodeCount || node.depth >= 1))
                {
                    if (windows.doWindowForEvent != nullptr)
                        windows.doWindowForEvent(state, !hasModal);
                    windowPassOpened = true;
                    openedHere = true;
                }
                used = CallNode(node, display);
                if (openedHere && windows.processWindows != nullptr)
                    windows.processWindows(state, !hasModal);
                if (used)
                    break;
            }
        }
        // A press that nobody used takes the keyboard focus away from the focused control.
        if (incomingType == kGUIEventMouseDown && !used)
            state.SetKeyboardControl(0);
        if (incomingType == kGUIEventMouseDown || incomingType == kGUIEventMouseUp)
            isMouseUsed = isMouseUsed != 0 || used ? 1 : 0;
    }
    else
    {
        m_MouseUsed = false;
        isMouseUsed = 0;
        if (windows.doWindowForEvent != nullptr)
            windows.doWindowForEvent(state, !hasModal);
        bool windowsDrawn = false;
        size_t number = 0;
        // Walks from the highest depth to the lowest, so lower depths are painted over higher
        // ones.
        for (auto it = m_DepthList.end(); it != m_DepthList.begin();)
        {
            --it;
            GUIDepthNode& node = *it;
            ++number;
            CallNode(node, display);
            if (windowsDrawn)
                continue;
            // The windows lie between the behaviours of depth 1 or more and
            // those below.
            const bool last = number == m_DepthNodeCount;
            bool followedByFront = false;
            if (!last)
            {
                auto next = it;
                --next;
                // The next node in this reverse walk is the one before it in the list. For depths
                // -1, 0, 1, 2 the windows are drawn after the node of depth 1, because 0 follows.
                followedByFront = next->depth < 1;
            }
            if (followedByFront || last)
            {
                ClippedWindowPass(state, windows.processWindows, !hasModal);
                windowsDrawn = true;
            }
        }
        // Painted after all behaviours and ordinary window passes, so the modal window ends up on
        // top.
        if (hasModal && windows.repaintModalWindow != nullptr)
        {
            GUIClipState& clip = state.m_CanvasGUIState.clipState;
            clip.BeginOnGUI(current);
            windows.repaintModalWindow(state);
            clip.EndOnGUI(current);
        }
    }

    // Tab moves the focus only if no GUI code used the key. A focused window limits the cycle to
    // its own controls; otherwise the lists of the living behaviours are joined in depth order.
    if (tabDirection != 0 && !used && !m_DepthList.empty())
    {
        std::vector<ControlIDList*> lists;
        ControlIDList* focused = windows.focusedWindowControlIDs != nullptr ? windows.focusedWindowControlIDs(state) : nullptr;
        if (focused != nullptr)
            lists.push_back(focused);
        else
        {
            // A behaviour destroyed by this event's GUI code has no list to
            // ask any more.
            for (GUIDepthNode& node : m_DepthList)
            {
                if (node.behaviour != nullptr && (node.instanceID == kInstanceIDNone || access.isAlive(node.instanceID)))
                    lists.push_back(access.controlIDs(*node.behaviour));
            }
        }
        int32_t next = CycleKeyboardControl(lists.data(), lists.size(), tabDirection == 1);
        // A result of -1 is turned into 0, which clears the keyboard control.
        if (next == -1)
            next = 0;
        if (next != state.GetKeyboardControl())
            state.SetKeyboardControl(next);
    }

    m_MouseUsed = isMouseUsed != 0;
    if (m_MouseUsed)
        InvokeSetMouseMoved();
    // Lets SendQueuedEvents see that the event was used and remove it from the queue.
    event.type = current.type;
    GUIDisplayStateMoveOut(displayState, state);
    PopCurrentGUIDisplay();
}
