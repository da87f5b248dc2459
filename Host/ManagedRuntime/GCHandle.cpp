#include "Host/ManagedRuntime/GCHandle.h"

#include <mutex>
#include <new>

#include "Host/ManagedRuntime/RuntimeInternal.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/HashMap.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{

namespace
{
// One slot of the handle table. A free slot links the free list through
// `next`; a weak slot naming an object links that object's weak handles
// through `previous` and `next`, so clearing them costs what the object has.
struct HandleEntry
{
    Object* target;
    uint32_t type; // 0 while free
    uint32_t next;
    uint32_t previous;
};

struct HandleTable
{
    std::mutex mutex;
    dynamic_array<HandleEntry> entries{kMemMono};
    uint32_t firstFree = kNoGCHandle;
    size_t used = 0;
    // Each object with weak handles: the first of them.
    PointerHashMap<const Object*, uint32_t> firstWeak{kMemMono};

    // Takes a weak slot out of its object's chain (the slot keeps its target).
    void Unlink(uint32_t index)
    {
        HandleEntry& entry = entries[index];
        if (entry.previous != kNoGCHandle)
            entries[entry.previous].next = entry.next;
        else if (entry.next != kNoGCHandle)
            firstWeak.Find(entry.target)->value = entry.next;
        else
        {
            firstWeak.Erase(entry.target);
            ObjectInternals::ClearFlags(entry.target, kObjectHasWeakHandles);
        }
        if (entry.next != kNoGCHandle)
            entries[entry.next].previous = entry.previous;
    }

    void ClearChain(const Object* object)
    {
        auto first = firstWeak.Find(object);
        if (first == firstWeak.end())
            return;
        for (uint32_t index = first->value; index != kNoGCHandle;)
        {
            HandleEntry& entry = entries[index];
            DebugAssert(entry.type == kGCHandleWeak && entry.target == object);
            index = entry.next;
            entry.target = nullptr;
            entry.next = entry.previous = kNoGCHandle;
        }
        firstWeak.Erase(first);
    }
};

HandleTable& GetHandleTable()
{
    alignas(HandleTable) static unsigned char storage[sizeof(HandleTable)];
    static HandleTable* table = ::new (storage) HandleTable();
    return *table;
}
} // namespace

GCHandle NewGCHandle(Object* object, GCHandleType type)
{
    if (!object || (type != kGCHandleWeak && type != kGCHandleStrong))
        return kNoGCHandle;
    ObjectAccessScope access;
    if (type == kGCHandleStrong)
        object->Retain();
    HandleTable& table = GetHandleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t index = table.firstFree;
    if (index == kNoGCHandle)
    {
        index = static_cast<uint32_t>(table.entries.size());
        table.entries.push_back(HandleEntry{nullptr, 0, kNoGCHandle, kNoGCHandle});
    }
    else
    {
        table.firstFree = table.entries[index].next;
    }
    HandleEntry entry{object, type, kNoGCHandle, kNoGCHandle};
    if (type == kGCHandleWeak)
    {
        // Under the lock, so that the flag and the chain always agree.
        ObjectInternals::SetFlags(object, kObjectHasWeakHandles);
        auto [first, added] = table.firstWeak.Insert(object, index);
        if (!added)
        {
            entry.next = first->value;
            table.entries[first->value].previous = index;
            first->value = index;
        }
    }
    table.entries[index] = entry;
    ++table.used;
    return index;
}

void FreeGCHandle(GCHandle handle)
{
    ObjectAccessScope access;
    Object* strongTarget = nullptr;
    {
        HandleTable& table = GetHandleTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        if (handle >= table.entries.size() || table.entries[handle].type == 0)
            return;
        HandleEntry& entry = table.entries[handle];
        if (entry.type == kGCHandleStrong)
            strongTarget = entry.target;
        else if (entry.target)
            table.Unlink(handle);
        entry = HandleEntry{nullptr, 0, table.firstFree, kNoGCHandle};
        table.firstFree = handle;
        --table.used;
    }
    // Outside the lock: the release may free the object, which clears its
    // weak handles under the same lock.
    if (strongTarget)
        strongTarget->Release();
}

Ref<Object> GetGCHandleTarget(GCHandle handle)
{
    SafePoint();
    HandleTable& table = GetHandleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (handle >= table.entries.size() || table.entries[handle].type == 0)
        return nullptr;
    Object* target = table.entries[handle].target;
    // The object cannot be freed while the lock is held (freeing clears its
    // weak handles under this lock first), but its count may already be zero.
    if (!target || !target->TryRetain())
        return nullptr;
    return Ref<Object>::Adopt(target);
}

size_t GetGCHandleCount()
{
    HandleTable& table = GetHandleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.used;
}

void ClearWeakHandles(const Object* object)
{
    HandleTable& table = GetHandleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.ClearChain(object);
}

void ClearWeakHandles(const Object* const* objects, size_t count)
{
    HandleTable& table = GetHandleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (size_t i = 0; i < count; ++i)
    {
        if (objects[i]->GetFlags() & kObjectHasWeakHandles)
            table.ClearChain(objects[i]);
    }
}

} // namespace managed
