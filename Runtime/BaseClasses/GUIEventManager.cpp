/*
 * Queues input events in fixed-size blocks of raw memory, and keeps two small pieces of shared
 * state: the default cursor and a registry of named values. In the queue, m_Begin is the front
 * event's position counted from the first block and m_Count the number of live events; only those
 * slots hold constructed records. Events are copied in at the back and usually popped from the
 * front, and blocks are freed as the front moves past them.
 */
#include "Runtime/BaseClasses/GUIEventManager.h"

#include <algorithm>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<GUIEventManager> s_GUIEventManager(kMemManager, 16, "Managers", "GUIEventManager");
RuntimeStatic<DefaultCursorState> s_DefaultCursorState(kMemNewDelete, 16);
RuntimeStatic<NamedValueRegistry> s_NamedValueRegistry(kMemManager, 16);
} // namespace

GUIEventManager::GUIEventManager(MemLabelId label) : m_Label(label), m_Blocks(label) {}

GUIEventManager::~GUIEventManager()
{
    // Clear ends the records' lifetimes but keeps the first block, which the loop below then
    // frees.
    Clear();
    for (InputEventData* block : m_Blocks)
        VELTO_FREE(m_Label, block);
    m_Blocks.clear_dealloc();
}

void GUIEventManager::QueueEvent(const InputEventData& event)
{
    // Dropped types are turned away before a slot is taken, so the queue never holds a slot
    // without a record.
    if (IsDroppedType(event.type))
        return;
    // The slot is raw memory, so the record is constructed in place; assigning would treat garbage
    // as a live record.
    new (AppendSlot()) InputEventData(event);
}

void GUIEventManager::AddBlock()
{
    m_Blocks.push_back(static_cast<InputEventData*>(VELTO_MALLOC(m_Label, sizeof(InputEventData) * kBlockSize)));
}

bool GUIEventManager::PopEvent(InputEventData& out)
{
    if (m_Count == 0)
        return false;
    // The copy must come first, since PopFront destroys the record.
    out = *Slot(0);
    PopFront();
    return true;
}

void GUIEventManager::Clear()
{
    // The records, block by block from the front one (the order of
    // destruction is immaterial: each frees only its own command name).
    for (size_t position = m_Begin, end = m_Begin + m_Count; position < end;)
    {
        InputEventData* block = m_Blocks[position / kBlockSize];
        // The inner loop stops at the block's end or the queue's end. With block size B, front
        // position B - 2 and three events, the first round destroys two and the second destroys
        // the one at the start of the next block.
        const size_t stop = std::min(end, (position / kBlockSize + 1) * kBlockSize);
        for (; position < stop; ++position)
            block[position % kBlockSize].~InputEventData();
    }
    m_Count = 0;
    // The player loop clears the queue every frame and the next frame queues
    // again: the first block and the block list stay for it, the rest go.
    // docs/decisions/runtime-baseclasses.md#a-cleared-gui-event-queue-keeps
    for (size_t i = 1; i < m_Blocks.size(); ++i)
        VELTO_FREE(m_Label, m_Blocks[i]);
    // The test also covers an empty list, where resizing to 1 would add an uninitialised block
    // pointer.
    if (m_Blocks.size() > 1)
        m_Blocks.resize_uninitialized(1);
    m_Begin = 0;
}

InputEventData& GUIEventManager::GetEvent(size_t index)
{
    DebugAssert(index < m_Count);
    return *Slot(index);
}

void GUIEventManager::RemoveEvent(size_t index)
{
    DebugAssert(index < m_Count);
    // The shorter side is shifted, which keeps the order of the rest. Of 10 events, removing index
    // 2 moves events 1 and 0 back one place and drops the front slot; removing index 7 moves
    // events 8 and 9 forward and drops the last.
    if (index < m_Count / 2)
    {
        for (size_t i = index; i > 0; --i)
            *Slot(i) = *Slot(i - 1);
        PopFront();
    }
    else
    {
        for (size_t i = index; i + 1 < m_Count; ++i)
            *Slot(i) = *Slot(i + 1);
        PopBack();
    }
}

InputEventData* GUIEventManager::FindLastEvent(int32_t displayIndex)
{
    // Searches from the back, so the newest event of the display is found. The pointer leads into
    // the queue itself and is good only until events are removed or cleared.
    for (size_t i = m_Count; i > 0; --i)
    {
        InputEventData* event = Slot(i - 1);
        if (event->displayIndex == displayIndex)
            return event;
    }
    return nullptr;
}

// Needs at least one event; both callers make sure of that.
void GUIEventManager::PopFront()
{
    Slot(0)->~InputEventData();
    ++m_Begin;
    --m_Count;
    // One used-up block is kept at the front. With block size B, reaching position 2B frees the
    // first block and sets the position back to B, which names the same record because the block
    // list has moved down by one.
    if (m_Begin >= 2 * kBlockSize)
    {
        VELTO_FREE(m_Label, m_Blocks[0]);
        m_Blocks.erase(m_Blocks.begin());
        m_Begin -= kBlockSize;
    }
}

void GUIEventManager::PopBack()
{
    Slot(m_Count - 1)->~InputEventData();
    // No block is freed here, even when the last one becomes empty.
    --m_Count;
}

GUIEventManager& GetGUIEventManager()
{
    return *s_GUIEventManager;
}

DefaultCursorState& SetDefaultCursor(const Object* texture, const Vector2f& hotspot)
{
    DefaultCursorState& state = *s_DefaultCursorState;
    // A null texture changes nothing, so such a call just reads the state.
    if (texture == nullptr)
        return state;
    state.defaultCursor.kind = 0;
    // Only the instance ID is kept, so the state does not hold on to the texture object.
    state.defaultCursor.textureInstanceID = texture->GetInstanceID();
    state.defaultCursor.hotspot = hotspot;
    state.currentCursor = state.defaultCursor;
    state.changed = true;
    return state;
}

// Answers the name's position, or -1 for a null name or for an unknown one when not adding. A new
// name goes to the end with value 1, so the third name gets position 2; entries are not removed
// here, which keeps positions valid for GetValue.
int32_t NamedValueRegistry::FindOrAdd(const char* name, bool add)
{
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].name.compare(name) == 0)
            return static_cast<int32_t>(i);
    if (!add)
        return -1;
    m_Entries.push_back(Entry{core::string(name), 1});
    return static_cast<int32_t>(m_Entries.size() - 1);
}

// Unknown names are ignored, not added; a name must first go through FindOrAdd.
void NamedValueRegistry::SetValueByName(const char* name, int32_t value)
{
    if (name == nullptr)
        return;
    for (Entry& entry : m_Entries)
        if (entry.name.compare(name) == 0)
            entry.value = value;
}

int32_t NamedValueRegistry::GetValue(int32_t position) const
{
    // This also catches the -1 of a failed lookup. The 0 answered cannot be told from a stored 0.
    if (position < 0 || static_cast<size_t>(position) >= m_Entries.size())
        return 0;
    return m_Entries[static_cast<size_t>(position)].value;
}

NamedValueRegistry& GetNamedValueRegistry()
{
    return *s_NamedValueRegistry;
}

int32_t GetOrAddName(const char* name)
{
    return GetNamedValueRegistry().FindOrAdd(name, true);
}

void SetValueByName(const char* name, int32_t value)
{
    GetNamedValueRegistry().SetValueByName(name, value);
}
