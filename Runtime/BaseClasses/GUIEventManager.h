#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/InputEventData.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

// The queue of input events that the platform input code fills and the
// immediate-mode GUI drains every frame. Records are stored in blocks of 64;
// removing from the front frees a block once two whole blocks lie before the
// first record, and removing in the middle moves the records of the shorter
// side.
//
// Threads: main thread.
class GUIEventManager
{
public:
    static constexpr size_t kBlockSize = 64;

    explicit GUIEventManager(MemLabelId label = kMemManager);
    ~GUIEventManager();
    GUIEventManager(const GUIEventManager&) = delete;
    GUIEventManager& operator=(const GUIEventManager&) = delete;

    // Events of type 9, 10, 11, 15, 16, 20 and 21 are dropped; any other type
    // (also one above 21) is copied to the back.
    void QueueEvent(const InputEventData& event);
    // The same for a record made in its queue slot: a record of the type, as
    // InputEventData(display) makes it otherwise, which fill(record) then
    // completes; nothing is made for a dropped type. The record is never
    // copied, so a caller that builds events a frame saves the copy of a
    // record it has only just written.
    template <class Fill> void QueueNewEvent(int64_t type, int32_t display, const Fill& fill)
    {
        if (IsDroppedType(type))
            return;
        InputEventData* event = new (AppendSlot()) InputEventData(display);
        event->type = type;
        fill(*event);
    }
    static bool IsDroppedType(int64_t type)
    {
        switch (type)
        {
        case 9:
        case 10:
        case 11:
        case 15:
        case 16:
        case 20:
        case 21:
            return true;
        default:
            return false;
        }
    }
    // False when empty (out untouched); else copies the front event into out
    // and removes it.
    bool PopEvent(InputEventData& out);
    // Removes every event; the first block stays for the next ones.
    void Clear();
    // Index counts from the front; it must be below GetEventCount.
    InputEventData& GetEvent(size_t index);
    void RemoveEvent(size_t index);
    // Searching from the back, the last event of the display; null when none.
    InputEventData* FindLastEvent(int32_t displayIndex);
    size_t GetEventCount() const { return m_Count; }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    InputEventData* Slot(size_t index) { return m_Blocks[(m_Begin + index) / kBlockSize] + (m_Begin + index) % kBlockSize; }
    // The storage of a new back record, counted (a block added when full).
    // Inline: a frame's input queues a record per reported key.
    void* AppendSlot()
    {
        const size_t end = m_Begin + m_Count;
        if (end == m_Blocks.size() * kBlockSize) [[unlikely]]
            AddBlock();
        ++m_Count;
        return m_Blocks[end / kBlockSize] + end % kBlockSize;
    }
    void AddBlock();
    void PopFront();
    void PopBack();

    MemLabelId m_Label;
    dynamic_array<InputEventData*> m_Blocks;
    size_t m_Begin = 0; // position of the front record in the first block
    size_t m_Count = 0;
};

// Created on first use ("Managers", "GUIEventManager").
GUIEventManager& GetGUIEventManager();

// The default and current cursors that the player settings fill.
struct CursorRecord
{
    uint32_t kind = 0;
    int32_t textureInstanceID = 0;
    Vector2f hotspot = Vector2f(0.0f, 0.0f);
};
struct DefaultCursorState
{
    CursorRecord defaultCursor;
    CursorRecord currentCursor;
    bool changed = false;
};

// Creates the state when absent. With a texture, the default cursor becomes
// (0, the texture's instance id, hotspot), is copied into the current one and
// marks the state changed; without one nothing changes. Returns the state.
DefaultCursorState& SetDefaultCursor(const Object* texture, const Vector2f& hotspot);

// Named integer values of the XR input code: entries (name, value) in the
// order they were added.
class NamedValueRegistry
{
public:
    // The entry's position; an absent name is appended with value 1 when
    // `add` is set. -1 for null, or for an absent name without `add`.
    int32_t FindOrAdd(const char* name, bool add);
    // Every entry of that name gets the value.
    void SetValueByName(const char* name, int32_t value);
    // The value at a position from FindOrAdd; 0 for a position outside.
    int32_t GetValue(int32_t position) const;
    size_t GetCount() const { return m_Entries.size(); }

private:
    struct Entry
    {
        core::string name;
        int32_t value;
    };
    dynamic_array<Entry> m_Entries;
};

NamedValueRegistry& GetNamedValueRegistry();
// FindOrAdd with adding allowed, on the global registry.
int32_t GetOrAddName(const char* name);
// SetValueByName on the global registry.
void SetValueByName(const char* name, int32_t value);
