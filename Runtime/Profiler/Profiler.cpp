/*
 * Makes markers, keeps them in a process-wide table and delivers marker, event and frame
 * callbacks. A marker made while a core exists goes through AddMarker, which stores it and tells
 * the listeners; without a core it is only stored, and AddMarkerCreatedCallback replays it later.
 * Events bypass the core and walk the chain held by the marker itself. Where both are needed, the
 * callback mutex is taken before the table lock, and the table lock is released before listeners
 * run.
 */
#include "Runtime/Profiler/Profiler.h"

#include <cstring>
#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Every marker ever made, in creation order, and the lock of the event
// chains. Built on first use (static initialisers make markers in any order)
// and never destroyed, since markers outlive everything else. The chain lock
// is taken by every event of a listened-to marker for a few pointer copies,
// hence a spin lock.
struct MarkerTable
{
    ReadWriteLock tableLock;
    ReadWriteSpinLock chainLock;
    dynamic_array<const ProfilerMarkerDesc*> markers{kMemProfiler};
};

// Placement new into static storage means no destructor runs at exit, and the local static makes
// concurrent first calls build the table once.
MarkerTable& GetMarkerTable()
{
    alignas(MarkerTable) static unsigned char storage[sizeof(MarkerTable)];
    static MarkerTable* table = new (storage) MarkerTable();
    return *table;
}

void AddToMarkerTable(const ProfilerMarkerDesc* marker)
{
    MarkerTable& table = GetMarkerTable();
    WriteLockScope lock(table.tableLock);
    table.markers.push_back(marker);
}

// Constant-initialised to null, so a static initialiser in another file can read it before this
// file's own initialisers have run.
std::atomic<ProfilerCore*> s_Core{nullptr};

ProfilerMarkerDesc* CreateMarkerDesc(uint16_t categoryId, const char* name, uint16_t flags)
{
    // Valid ids end at 28, so 29 is logged and stored as 28; the marker is still made.
    if (categoryId >= kProfilerCategoryCount)
    {
        ErrorString(Format("Profiler marker \"%s\" names category %u; the profiler has %u categories, it goes to \"Other\"",
                           name != nullptr ? name : "", categoryId, static_cast<unsigned>(kProfilerCategoryCount))
                        .c_str());
        categoryId = kProfilerCategoryOther;
    }
    if (name == nullptr)
    {
        ErrorString("Profiler marker made without a name");
        name = "";
    }
    const size_t length = std::strlen(name);
    // Description and name share one block. With 8-byte pointers the description takes 24 bytes,
    // so "FrameTime" needs 24 + 9 + 1 = 34 and its copy starts at offset 24. The caller's string
    // may therefore be a temporary buffer.
    void* block = VELTO_MALLOC_ALIGNED(kMemProfiler, sizeof(ProfilerMarkerDesc) + length + 1, alignof(ProfilerMarkerDesc));
    char* nameCopy = static_cast<char*>(block) + sizeof(ProfilerMarkerDesc);
    std::memcpy(nameCopy, name, length + 1);
    ProfilerMarkerDesc* marker = new (block) ProfilerMarkerDesc{{nullptr}, categoryId, flags, nameCopy};
    return marker;
}

struct EventCall
{
    ProfilerMarkerEventCallback callback;
    void* userData;
};

constexpr int kInitCleanupOrder = -20;

void InitializeProfilerCoreCallback(void*)
{
    InitializeProfilerCore();
}

void CleanupProfilerCoreCallback(void*)
{
    CleanupProfilerCore();
}

REGISTER_INIT_CLEANUP(InitializeProfilerCoreCallback, CleanupProfilerCoreCallback, kInitCleanupOrder);
} // namespace

ProfilerMarkerInfo::ProfilerMarkerInfo(const ProfilerMarkerDesc** marker, uint16_t categoryId, const char* name, uint16_t flags)
{
    ProfilerMarkerDesc* created = CreateMarkerDesc(categoryId, name, flags);
    if (ProfilerCore* core = GetProfilerCorePtr())
        core->AddMarker(created);
    else
        AddToMarkerTable(created);
    m_Marker = created;
    // Listeners have already run by now, so they must use the marker passed to them and not the
    // variable set here.
    if (marker != nullptr)
        *marker = created;
}

void ProfilerEmitMarkerEvent(const ProfilerMarkerDesc* marker, uint16_t eventType, uint16_t eventDataCount,
                             const ProfilerMarkerData* eventData)
{
    // The acquire load pairs with the release stores that change the chain head. A record linked
    // after this check misses the event.
    if (marker == nullptr || marker->eventChain.load(std::memory_order_acquire) == nullptr)
        return;

    // The chain is read under the lock and the callbacks run after it, so a
    // callback may emit events of its own and add or remove records.
    constexpr int kLocalCalls = 16;
    // Filled first: 20 records put 16 here and 4 in the overflow array. Running this array before
    // that one keeps chain order, newest link first.
    EventCall local[kLocalCalls];
    int localCount = 0;
    dynamic_array<EventCall> more(kMemTempAlloc);
    {
        MarkerTable& table = GetMarkerTable();
        ReadWriteSpinLock::AutoReadLock lock(table.chainLock);
        for (const ProfilerMarkerEventRecord* record = marker->eventChain.load(std::memory_order_relaxed); record != nullptr;
             record = record->next)
        {
            if (localCount < kLocalCalls)
                local[localCount++] = {record->callback, record->userData};
            else
                more.push_back({record->callback, record->userData});
        }
    }
    for (int i = 0; i < localCount; ++i)
        local[i].callback(marker, eventType, eventDataCount, eventData, local[i].userData);
    for (const EventCall& call : more)
        call.callback(marker, eventType, eventDataCount, eventData, call.userData);
}

void ProfilerCore::AddMarker(const ProfilerMarkerDesc* marker)
{
    Mutex::AutoUnlock lock(m_CallbackMutex);
    AddToMarkerTable(marker);
    // The table lock is already released here, so a listener may make another marker, which takes
    // that lock again.
    m_MarkerCreated.Invoke(marker);
}

bool ProfilerCore::AddCategoryCreatedCallback(CategoryCreatedCallback callback, void* userData)
{
    Mutex::AutoUnlock lock(m_CallbackMutex);
    if (callback == nullptr || !m_CategoryCreated.Register(callback, userData))
        return false;
    const ProfilerCategory* categories = GetProfilerCategories();
    // Registration is checked before each call: a callback that removes its only registration at
    // id 3 is not called for id 4, yet the function still returns true.
    for (uint16_t id = 0; id < kProfilerCategoryCount && m_CategoryCreated.IsRegistered(callback, userData); ++id)
        callback(userData, id, categories[id]);
    return true;
}

bool ProfilerCore::RemoveCategoryCreatedCallback(CategoryCreatedCallback callback, void* userData)
{
    Mutex::AutoUnlock lock(m_CallbackMutex);
    if (!m_CategoryCreated.IsRegistered(callback, userData))
        return false;
    m_CategoryCreated.Unregister(callback, userData);
    return true;
}

bool ProfilerCore::AddMarkerCreatedCallback(MarkerCreatedCallback callback, void* userData)
{
    // Marker creation holds the same mutex from adding its marker to telling
    // the listeners, so every marker is either in the copy below or made
    // after the registration, never both.
    Mutex::AutoUnlock lock(m_CallbackMutex);
    if (callback == nullptr || !m_MarkerCreated.Register(callback, userData))
        return false;
    // The calls run on a copy because a callback that makes a marker appends to the table. That
    // marker reaches the listener through AddMarker and is not in this copy.
    dynamic_array<const ProfilerMarkerDesc*> existing(kMemTempAlloc);
    {
        MarkerTable& table = GetMarkerTable();
        ReadLockScope tableLock(table.tableLock);
        existing.assign(table.markers.begin(), table.markers.end());
    }
    for (size_t i = 0; i < existing.size() && m_MarkerCreated.IsRegistered(callback, userData); ++i)
        callback(userData, existing[i]);
    return true;
}

bool ProfilerCore::RemoveMarkerCreatedCallback(MarkerCreatedCallback callback, void* userData)
{
    Mutex::AutoUnlock lock(m_CallbackMutex);
    if (!m_MarkerCreated.IsRegistered(callback, userData))
        return false;
    m_MarkerCreated.Unregister(callback, userData);
    return true;
}

// The record must not be on a chain already, since next is its only link. Linking the current head
// again would make it point to itself, and a walk would never end.
void ProfilerCore::AddMarkerEventRecord(const ProfilerMarkerDesc* marker, ProfilerMarkerEventRecord* record)
{
    if (marker == nullptr || record == nullptr)
        return;
    MarkerTable& table = GetMarkerTable();
    ReadWriteSpinLock::AutoWriteLock lock(table.chainLock);
    record->next = marker->eventChain.load(std::memory_order_relaxed);
    marker->eventChain.store(record, std::memory_order_release);
}

bool ProfilerCore::RemoveMarkerEventRecord(const ProfilerMarkerDesc* marker, ProfilerMarkerEventRecord* record)
{
    if (marker == nullptr || record == nullptr)
        return false;
    MarkerTable& table = GetMarkerTable();
    ReadWriteSpinLock::AutoWriteLock lock(table.chainLock);
    ProfilerMarkerEventRecord* previous = nullptr;
    ProfilerMarkerEventRecord* current = marker->eventChain.load(std::memory_order_relaxed);
    while (current != nullptr && current != record)
    {
        previous = current;
        current = current->next;
    }
    if (current == nullptr)
        return false;
    // Removing B from A, B, C points A at C; removing A, which has no previous link, moves the
    // head to B. The removed record keeps its old next, which linking it again overwrites.
    if (previous != nullptr)
        previous->next = current->next;
    else
        marker->eventChain.store(current->next, std::memory_order_release);
    return true;
}

bool ProfilerCore::AddFrameCallback(FrameCallback callback, void* userData)
{
    Mutex::AutoUnlock lock(m_CallbackMutex);
    return callback != nullptr && m_FrameCallbacks.Register(callback, userData);
}

bool ProfilerCore::RemoveFrameCallback(FrameCallback callback, void* userData)
{
    Mutex::AutoUnlock lock(m_CallbackMutex);
    if (!m_FrameCallbacks.IsRegistered(callback, userData))
        return false;
    m_FrameCallbacks.Unregister(callback, userData);
    return true;
}

// The mutex stays held through the callbacks, so a slow one also delays marker creation and
// registration on other threads.
void ProfilerCore::InvokeFrameCallbacks()
{
    Mutex::AutoUnlock lock(m_CallbackMutex);
    m_FrameCallbacks.Invoke();
}

ProfilerCore* GetProfilerCorePtr()
{
    return s_Core.load(std::memory_order_acquire);
}

void InitializeProfilerCore()
{
    if (s_Core.load(std::memory_order_acquire) != nullptr)
        return;
    void* block = VELTO_MALLOC_ALIGNED(kMemProfiler, sizeof(ProfilerCore), alignof(ProfilerCore));
    ProfilerCore* core = new (block) ProfilerCore();
    ProfilerCore* expected = nullptr;
    // Two threads can both pass the null check and build a core. One exchange succeeds; the loser
    // destroys its own core, which no other thread has seen.
    if (s_Core.compare_exchange_strong(expected, core, std::memory_order_acq_rel))
        return;
    core->~ProfilerCore();
    VELTO_FREE(kMemProfiler, core);
}

void CleanupProfilerCore()
{
    // The exchange gives the pointer to one caller, so a second clean-up finds null. New markers
    // now go straight to the table, where a later core can replay them.
    ProfilerCore* core = s_Core.exchange(nullptr, std::memory_order_acq_rel);
    if (core == nullptr)
        return;
    core->~ProfilerCore();
    VELTO_FREE(kMemProfiler, core);
}
