#include "Host/ManagedRuntime/GCHandle.h"

#include <mutex>
#include <new>

#include "Host/ManagedRuntime/RuntimeInternal.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace managed
{

namespace
{
struct HandleEntry
{
    Object* target;
    uint32_t type; // 0 while free
    uint32_t nextFree;
};

struct HandleTable
{
    std::mutex mutex;
    dynamic_array<HandleEntry> entries{kMemMono};
    uint32_t firstFree = kNoGCHandle;
    size_t used = 0;
};

HandleTable& GetTable()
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
    if (type == kGCHandleStrong)
        object->Retain();
    else
        ObjectInternals::SetFlags(object, kObjectHasWeakHandles);
    HandleTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    uint32_t index = table.firstFree;
    if (index == kNoGCHandle)
    {
        index = static_cast<uint32_t>(table.entries.size());
        table.entries.push_back(HandleEntry{nullptr, 0, kNoGCHandle});
    }
    else
    {
        table.firstFree = table.entries[index].nextFree;
    }
    table.entries[index] = HandleEntry{object, type, kNoGCHandle};
    ++table.used;
    return index;
}

void FreeGCHandle(GCHandle handle)
{
    Object* strongTarget = nullptr;
    {
        HandleTable& table = GetTable();
        std::lock_guard<std::mutex> lock(table.mutex);
        if (handle >= table.entries.size() || table.entries[handle].type == 0)
            return;
        HandleEntry& entry = table.entries[handle];
        if (entry.type == kGCHandleStrong)
            strongTarget = entry.target;
        entry = HandleEntry{nullptr, 0, table.firstFree};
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
    HandleTable& table = GetTable();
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
    HandleTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.used;
}

void ClearWeakHandles(const Object* object)
{
    HandleTable& table = GetTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (HandleEntry& entry : table.entries)
    {
        if (entry.type == kGCHandleWeak && entry.target == object)
            entry.target = nullptr;
    }
}

} // namespace managed
