/*
 * Lets plug-ins listen to profiler and thread events through one static table. Category and marker
 * listeners sit in fixed slots that adapters read when the core calls; marker-event listeners get
 * a heap record each, tracked in a list; frame and thread listeners go straight to the core or the
 * thread registry. A removed marker-event record waits in one of two alternating lists until a
 * frame hook frees it. The shared listener state must be created before use, and destruction
 * detaches adapters and records from the core before freeing it.
 */
#include "Runtime/GfxDevice/ProfilerPluginInterface.h"

#include <new>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Profiler/Profiler.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/InitCleanup.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
constexpr int kMaxProfilerPluginCallbacks = 4;

struct ProfilerCategorySlot
{
    // Null marks the slot as free, which is why a null callback is refused when a listener is
    // added.
    VeltoProfilerCategoryCallback callback;
    void* userData;
};

// Fixed slots: the core keeps each slot's address as its user data.
struct ProfilerMarkerSlot
{
    VeltoProfilerMarkerCallback callback;
    void* userData;
};

// Keeps the marker beside its record because unlinking from the core needs both. Entries may move
// within their list, but the record is a separate allocation whose address stays put while it is
// linked.
struct ProfilerEventEntry
{
    const ProfilerMarkerDesc* marker;
    ProfilerMarkerEventRecord* record;
};

// The alignment has to match the 64 passed to the allocation in CreateProfilerPluginInterface,
// since placement new does not align anything itself.
struct alignas(64) ProfilerPluginListeners
{
    ReadWriteSpinLock categoryLock;
    ProfilerCategorySlot categorySlots[kMaxProfilerPluginCallbacks] = {};
    ReadWriteSpinLock markerLock;
    ProfilerMarkerSlot markerSlots[kMaxProfilerPluginCallbacks] = {};
    ReadWriteLock eventLock;
    dynamic_array<ProfilerEventEntry> eventEntries{kMemProfiler};
    Mutex retireMutex;
    dynamic_array<ProfilerMarkerEventRecord*> retired[2] = {dynamic_array<ProfilerMarkerEventRecord*>(kMemProfiler),
                                                           dynamic_array<ProfilerMarkerEventRecord*>(kMemProfiler)};
    // Index, 0 or 1, of the list that receives newly removed records; the frame hook frees the
    // other list and then flips this.
    uint32_t currentRetired = 0;
};

// Made and destroyed by the start-up and clean-up passes, never while
// plug-ins call in.
ProfilerPluginListeners* s_ProfilerPluginListeners = nullptr;

void FreeProfilerEventRecord(ProfilerMarkerEventRecord* record)
{
    // Only the memory is returned and no destructor runs, so a record must not come to own
    // anything that needs one.
    VELTO_FREE(kMemProfiler, record);
}

void ProfilerPluginCategoryAdapter(void* userData, uint16_t categoryId, const ProfilerCategory& category)
{
    ProfilerCategorySlot* slot = static_cast<ProfilerCategorySlot*>(userData);
    ProfilerCategorySlot copy;
    {
        // The slot is copied under the lock and the callback runs after the lock is released, so a
        // callback may itself add or remove category listeners, which takes the same lock for
        // writing.
        ReadWriteSpinLock::AutoReadLock lock(s_ProfilerPluginListeners->categoryLock);
        copy = *slot;
    }
    // Removal empties the slot before it unregisters the adapter, so the core can still call in
    // here with an empty slot.
    if (copy.callback == nullptr)
        return;
    // The description lives on this stack frame, so a plug-in may use the pointer only during the
    // callback.
    const VeltoProfilerCategoryDesc desc = {categoryId, 0, category.color, category.name};
    copy.callback(&desc, copy.userData);
}

void ProfilerPluginMarkerAdapter(void* userData, const ProfilerMarkerDesc* marker)
{
    ProfilerMarkerSlot* slot = static_cast<ProfilerMarkerSlot*>(userData);
    ProfilerMarkerSlot copy;
    {
        ReadWriteSpinLock::AutoReadLock lock(s_ProfilerPluginListeners->markerLock);
        copy = *slot;
    }
    if (copy.callback != nullptr)
        copy.callback(marker, copy.userData);
}

// At each frame boundary: the list that is not current was filled before the
// previous boundary, so no event can still be running its records.
void ProfilerPluginFrameHook(void*)
{
    ProfilerPluginListeners& listeners = *s_ProfilerPluginListeners;
    Mutex::AutoUnlock lock(listeners.retireMutex);
    if (listeners.retired[0].empty() && listeners.retired[1].empty())
        return;
    // Example: a record removed while the index is 0 goes to list 0. The next boundary frees list
    // 1 and makes 1 current; the one after that frees list 0, and the record with it.
    const uint32_t other = listeners.currentRetired ^ 1u;
    for (ProfilerMarkerEventRecord* record : listeners.retired[other])
        FreeProfilerEventRecord(record);
    listeners.retired[other].clear();
    listeners.currentRetired = other;
}

bool ProfilerPluginReady()
{
    // Checked on each call because plug-ins may hold the static table while the listener state or
    // the core does not exist.
    return s_ProfilerPluginListeners != nullptr && GetProfilerCorePtr() != nullptr;
}

// Stores the pair in the first free slot; null when all four are taken.
template <class Slot, class Callback> Slot* TakeProfilerPluginSlot(ReadWriteSpinLock& lock, Slot (&slots)[kMaxProfilerPluginCallbacks],
                                                                    Callback callback, void* userData)
{
    ReadWriteSpinLock::AutoWriteLock scope(lock);
    // Pairs are not compared with those already stored, so adding the same pair twice takes two
    // slots and needs two removals.
    for (Slot& slot : slots)
    {
        if (slot.callback == nullptr)
        {
            slot = {callback, userData};
            return &slot;
        }
    }
    return nullptr;
}

// Frees the slot holding the pair; null when none does.
template <class Slot, class Callback> Slot* ReleaseProfilerPluginSlot(ReadWriteSpinLock& lock, Slot (&slots)[kMaxProfilerPluginCallbacks],
                                                                       Callback callback, void* userData)
{
    ReadWriteSpinLock::AutoWriteLock scope(lock);
    for (Slot& slot : slots)
    {
        // Without the null test, removing a null callback with null user data would match a free
        // slot and pass for a success.
        if (slot.callback != nullptr && slot.callback == callback && slot.userData == userData)
        {
            slot = {nullptr, nullptr};
            return &slot;
        }
    }
    return nullptr;
}

int AddProfilerCategoryListener(VeltoProfilerCategoryCallback callback, void* userData)
{
    if (!ProfilerPluginReady() || callback == nullptr)
        return -1;
    ProfilerPluginListeners& listeners = *s_ProfilerPluginListeners;
    ProfilerCategorySlot* slot = TakeProfilerPluginSlot(listeners.categoryLock, listeners.categorySlots, callback, userData);
    if (slot == nullptr)
        return -1;
    // The slot is filled before the core learns of it, so the adapter finds the callback from its
    // first call on. A fifth listener gets no slot and has already been answered with -1.
    GetProfilerCorePtr()->AddCategoryCreatedCallback(&ProfilerPluginCategoryAdapter, slot);
    return 0;
}

int RemoveProfilerCategoryListener(VeltoProfilerCategoryCallback callback, void* userData)
{
    if (!ProfilerPluginReady())
        return -1;
    ProfilerPluginListeners& listeners = *s_ProfilerPluginListeners;
    ProfilerCategorySlot* slot = ReleaseProfilerPluginSlot(listeners.categoryLock, listeners.categorySlots, callback, userData);
    if (slot == nullptr)
        return -1;
    // The slot is already empty here; its address now serves only to name the registration, and
    // must be the one given when the listener was added.
    GetProfilerCorePtr()->RemoveCategoryCreatedCallback(&ProfilerPluginCategoryAdapter, slot);
    return 0;
}

int AddProfilerMarkerListener(VeltoProfilerMarkerCallback callback, void* userData)
{
    if (!ProfilerPluginReady() || callback == nullptr)
        return -1;
    ProfilerPluginListeners& listeners = *s_ProfilerPluginListeners;
    ProfilerMarkerSlot* slot = TakeProfilerPluginSlot(listeners.markerLock, listeners.markerSlots, callback, userData);
    if (slot == nullptr)
        return -1;
    GetProfilerCorePtr()->AddMarkerCreatedCallback(&ProfilerPluginMarkerAdapter, slot);
    return 0;
}

// Success also when nothing matched.
int RemoveProfilerMarkerListener(VeltoProfilerMarkerCallback callback, void* userData)
{
    if (!ProfilerPluginReady())
        return -1;
    ProfilerPluginListeners& listeners = *s_ProfilerPluginListeners;
    if (ProfilerMarkerSlot* slot = ReleaseProfilerPluginSlot(listeners.markerLock, listeners.markerSlots, callback, userData))
        GetProfilerCorePtr()->RemoveMarkerCreatedCallback(&ProfilerPluginMarkerAdapter, slot);
    return 0;
}

int AddProfilerMarkerEventListener(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData)
{
    if (!ProfilerPluginReady() || marker == nullptr || callback == nullptr)
        return -1;
    ProfilerPluginListeners& listeners = *s_ProfilerPluginListeners;
    // Unlike category and marker listeners, these have no fixed limit: each registration allocates
    // its own record, which is later freed through the retired lists or on destruction.
    void* memory = VELTO_MALLOC_ALIGNED(kMemProfiler, sizeof(ProfilerMarkerEventRecord), 16);
    ProfilerMarkerEventRecord* record = new (memory) ProfilerMarkerEventRecord{callback, userData, nullptr};
    {
        WriteLockScope lock(listeners.eventLock);
        listeners.eventEntries.push_back({marker, record});
    }
    GetProfilerCorePtr()->AddMarkerEventRecord(marker, record);
    return 0;
}

bool ProfilerEventEntryMatches(const ProfilerEventEntry& entry, const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback,
                               void* userData)
{
    // A null marker or null user data matches anything, but the callback has to be equal. Removing
    // with a given marker and null user data therefore takes the first entry with that callback,
    // whoever's user data it carries.
    if (marker != nullptr && entry.marker != marker)
        return false;
    if (entry.record->callback != callback)
        return false;
    return userData == nullptr || entry.record->userData == userData;
}

int RemoveProfilerMarkerEventListener(const ProfilerMarkerDesc* marker, ProfilerMarkerEventCallback callback, void* userData)
{
    if (!ProfilerPluginReady())
        return -1;
    ProfilerPluginListeners& listeners = *s_ProfilerPluginListeners;
    // Matches are gathered first so that the core is called after eventLock has been released.
    dynamic_array<ProfilerEventEntry> collected(kMemTempAlloc);
    {
        WriteLockScope lock(listeners.eventLock);
        dynamic_array<ProfilerEventEntry>& entries = listeners.eventEntries;
        for (size_t i = 0; i < entries.size();)
        {
            if (!ProfilerEventEntryMatches(entries[i], marker, callback, userData))
            {
                ++i;
                continue;
            }
            collected.push_back(entries[i]);
            // The last entry fills the gap and the index stays, so the moved entry is tested too:
            // with A, B, C and A matching, C lands at index 0 and is looked at next. List order is
            // not kept.
            entries[i] = entries.back();
            entries.pop_back();
            if (marker != nullptr)
                break;
        }
    }
    if (collected.empty())
        return -1;
    // Unlinking has to come before retiring: a record already in a retired list could be freed at
    // a frame boundary while the core still reaches it.
    for (const ProfilerEventEntry& entry : collected)
        GetProfilerCorePtr()->RemoveMarkerEventRecord(entry.marker, entry.record);
    Mutex::AutoUnlock lock(listeners.retireMutex);
    for (const ProfilerEventEntry& entry : collected)
        listeners.retired[listeners.currentRetired].push_back(entry.record);
    return 0;
}

int AddProfilerFrameListener(VeltoProfilerFrameCallback callback, void* userData)
{
    if (!ProfilerPluginReady() || callback == nullptr)
        return -1;
    // No adapter or slot is involved; the core holds the plug-in's own pair, and its answer
    // becomes 0 or -1.
    return GetProfilerCorePtr()->AddFrameCallback(callback, userData) ? 0 : -1;
}

int RemoveProfilerFrameListener(VeltoProfilerFrameCallback callback, void* userData)
{
    if (!ProfilerPluginReady())
        return -1;
    return GetProfilerCorePtr()->RemoveFrameCallback(callback, userData) ? 0 : -1;
}

int AddProfilerThreadListener(ThreadCreatedCallback callback, void* userData)
{
    ThreadRegistry* registry = GetThreadRegistry();
    // Tests the thread registry instead of using ProfilerPluginReady, because thread listeners
    // work without a profiler core.
    if (s_ProfilerPluginListeners == nullptr || registry == nullptr || callback == nullptr)
        return -1;
    return registry->AddThreadCreatedListener(callback, userData) ? 0 : -1;
}

int RemoveProfilerThreadListener(ThreadCreatedCallback callback, void* userData)
{
    ThreadRegistry* registry = GetThreadRegistry();
    if (s_ProfilerPluginListeners == nullptr || registry == nullptr)
        return -1;
    registry->RemoveThreadCreatedListener(callback, userData);
    return 0;
}

// Filled by position: each add function shares its signature with its remove function, so swapping
// the two would still compile.
IVeltoProfilerCallbacks s_ProfilerPluginTable = {
    &AddProfilerCategoryListener,      &RemoveProfilerCategoryListener,    &AddProfilerMarkerListener, &RemoveProfilerMarkerListener,
    &AddProfilerMarkerEventListener,   &RemoveProfilerMarkerEventListener, &AddProfilerFrameListener,  &RemoveProfilerFrameListener,
    &AddProfilerThreadListener,        &RemoveProfilerThreadListener};

void CreateProfilerPluginInterfaceCallback(void*)
{
    CreateProfilerPluginInterface();
}

void DestroyProfilerPluginInterfaceCallback(void*)
{
    DestroyProfilerPluginInterface();
}

InitCleanupRegistration s_ProfilerPluginInterfaceRecord;
// Order -9 places creation after the interface map at -10, which the creation step writes to.
InitCleanupAutoRegistration s_ProfilerPluginInterfaceRegistration(s_ProfilerPluginInterfaceRecord, &CreateProfilerPluginInterfaceCallback,
                                                                 &DestroyProfilerPluginInterfaceCallback, -9);
} // namespace

void CreateProfilerPluginInterface()
{
    if (s_ProfilerPluginListeners != nullptr)
        return;
    void* memory = VELTO_MALLOC_ALIGNED(kMemProfiler, sizeof(ProfilerPluginListeners), 64);
    s_ProfilerPluginListeners = new (memory) ProfilerPluginListeners();
    // The hook reads the listener pointer without a null test, so the pointer is set before the
    // hook is added. Without a core the table is still registered, and the functions that need one
    // answer -1.
    if (ProfilerCore* core = GetProfilerCorePtr())
        core->AddFrameCallback(&ProfilerPluginFrameHook, nullptr);
    GetPluginInterfaceRegistry()->AddInterface(&kVeltoProfilerCallbacksInterfaceGUID, &s_ProfilerPluginTable);
}

void DestroyProfilerPluginInterface()
{
    ProfilerPluginListeners* listeners = s_ProfilerPluginListeners;
    if (listeners == nullptr)
        return;
    if (ProfilerCore* core = GetProfilerCorePtr())
    {
        // Only occupied slots have an adapter registered. These registrations carry slot addresses
        // inside the listener block, so they must go before the block is freed.
        for (ProfilerCategorySlot& slot : listeners->categorySlots)
        {
            if (slot.callback != nullptr)
                core->RemoveCategoryCreatedCallback(&ProfilerPluginCategoryAdapter, &slot);
        }
        for (ProfilerMarkerSlot& slot : listeners->markerSlots)
        {
            if (slot.callback != nullptr)
                core->RemoveMarkerCreatedCallback(&ProfilerPluginMarkerAdapter, &slot);
        }
        // Removed before the retired lists are emptied below, since the hook works on those same
        // lists.
        core->RemoveFrameCallback(&ProfilerPluginFrameHook, nullptr);
    }
    for (dynamic_array<ProfilerMarkerEventRecord*>& list : listeners->retired)
    {
        for (ProfilerMarkerEventRecord* record : list)
            FreeProfilerEventRecord(record);
    }
    // Marker chains outlive the core and only the core can unlink from them:
    // without it the live records stay linked (and allocated) rather than
    // leave a chain pointing at freed memory.
    if (ProfilerCore* core = GetProfilerCorePtr())
    {
        for (const ProfilerEventEntry& entry : listeners->eventEntries)
        {
            core->RemoveMarkerEventRecord(entry.marker, entry.record);
            FreeProfilerEventRecord(entry.record);
        }
    }
    // Once this is null, calls through the table fail with -1 and a later creation can start
    // afresh; the registered table is static, so the map entry stays valid.
    s_ProfilerPluginListeners = nullptr;
    // Placement new made the object, so its destructor is called by hand before the memory is
    // returned.
    listeners->~ProfilerPluginListeners();
    VELTO_FREE(kMemProfiler, listeners);
}
