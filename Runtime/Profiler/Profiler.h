#pragma once

#include <cstdint>

#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CallbackArray.h"

// The profiler core: the listeners that the profiler's plug-in layer hangs
// on categories, markers, marker events and frames. It exists from the
// runtime's initialise pass to its clean-up pass (InitializeProfilerCore,
// CleanupProfilerCore); GetProfilerCorePtr answers null outside that time,
// and callers then report that no profiler exists.
//
// Markers do not depend on the core: they can be made from static
// initialisation on, and they outlive it.
//
// Threads: every function may be called from any thread while the core
// exists; creating and destroying the core must not race with its use.
class ProfilerCore
{
public:
    typedef void (*CategoryCreatedCallback)(void* userData, uint16_t categoryId, const ProfilerCategory& category);
    typedef void (*MarkerCreatedCallback)(void* userData, const ProfilerMarkerDesc* marker);
    typedef void (*FrameCallback)(void* userData);

    ProfilerCore() = default;
    ProfilerCore(const ProfilerCore&) = delete;
    ProfilerCore& operator=(const ProfilerCore&) = delete;

    // Registers the pair, then calls it at once for every category (the 29
    // of the table). False (and nothing registered) for a null callback or a
    // full list.
    bool AddCategoryCreatedCallback(CategoryCreatedCallback callback, void* userData);
    // Removes the first registration of the pair; false when there is none.
    bool RemoveCategoryCreatedCallback(CategoryCreatedCallback callback, void* userData);

    // Registers the pair, then calls it at once for every marker made so far;
    // later markers call it when they are made. Each listener hears of each
    // marker exactly once, also while other threads make markers. A callback
    // may make markers itself.
    bool AddMarkerCreatedCallback(MarkerCreatedCallback callback, void* userData);
    bool RemoveMarkerCreatedCallback(MarkerCreatedCallback callback, void* userData);

    // Links the record at the front of the marker's event chain, or unlinks
    // it, under the marker-chain lock. Once RemoveMarkerEventRecord returns no
    // new event reaches the record, but an event that read the chain earlier
    // may still be calling its callback; the owner therefore frees the record
    // later (at a frame boundary). Remove answers false when the record is not
    // on the chain. Event callbacks may add and remove records.
    void AddMarkerEventRecord(const ProfilerMarkerDesc* marker, ProfilerMarkerEventRecord* record);
    bool RemoveMarkerEventRecord(const ProfilerMarkerDesc* marker, ProfilerMarkerEventRecord* record);

    // Frame listeners, called in registration order by InvokeFrameCallbacks
    // at each frame boundary.
    bool AddFrameCallback(FrameCallback callback, void* userData);
    bool RemoveFrameCallback(FrameCallback callback, void* userData);
    void InvokeFrameCallbacks();

private:
    friend class ProfilerMarkerInfo;
    // Adds a new marker to the table and tells the listeners, as one step.
    void AddMarker(const ProfilerMarkerDesc* marker);

    // Guards the three lists; held while their callbacks run, so that a
    // callback never runs after its removal has returned on another thread.
    // Marker creation holds it across adding the marker to the table and
    // telling the listeners.
    Mutex m_CallbackMutex;
    CallbackArray<void(uint16_t, const ProfilerCategory&)> m_CategoryCreated;
    CallbackArray<void(const ProfilerMarkerDesc*)> m_MarkerCreated;
    CallbackArray<void()> m_FrameCallbacks;
};

ProfilerCore* GetProfilerCorePtr();

// Run by the runtime's initialise and clean-up passes (order -20, before the
// plug-in interfaces that listen to the core). Creating an existing core or
// destroying an absent one does nothing. Destroying the core drops its
// listeners; markers and their event chains stay.
void InitializeProfilerCore();
void CleanupProfilerCore();
