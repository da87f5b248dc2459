#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/dynamic_array.h"

// The nine kinds of transform change a system can be told about.
enum TransformChangeKind : uint32_t
{
    kTransformChangePosition = 1,
    kTransformChangeRotation = 2,
    kTransformChangeScale = 4,
    // Moved under another parent.
    kTransformChangeParent = 8,
    // Entered a hierarchy: created, or moved into another root's hierarchy.
    kTransformChangeHierarchyEntered = 16,
    kTransformChangeSiblingOrder = 32,
    kTransformChangeByAnimation = 64,
    // The system's interest in the transform was just turned on.
    kTransformChangeInterestGained = 128,
    // Systems registered with this kind hear every change (the always-on kinds).
    kTransformChangeAnyKind = 256,

    kTransformChangeTRS = kTransformChangePosition | kTransformChangeRotation | kTransformChangeScale,
};
constexpr int kTransformChangeKindCount = 9;

using TransformChangeSystemHandle = int32_t;
constexpr TransformChangeSystemHandle kInvalidTransformChangeSystem = -1;

// Runs as a job over a batch of changed transforms.
using TransformChangeJobCallback = void (*)(void* userData, const TransformAccess* transforms, size_t count);
// The same with each transform's listener of the system asked for (null
// where none is registered).
using TransformListenerJobCallback = void (*)(void* userData, const TransformAccess* transforms, void* const* listeners, size_t count);

// Tells systems (renderers, physics, the canvas, LOD groups) which transforms
// changed. Each of at most 64 systems has one bit of every transform's
// interest and changed masks; a setter sets the changed bits of the interested
// systems for the kinds of its change and queues the hierarchy; a system
// collects its changed transforms, which clears its bits.
//
// Operations take system masks; GetInterestMask turns change kinds into the
// mask of the systems registered for them.
//
// Threads: main thread, except ProcessChangesInJobs's callbacks.
class TransformChangeDispatch
{
public:
    static constexpr int kMaxSystems = 64;

    TransformChangeDispatch();

    // The first free system bit; -1 with an error when all 64 are taken.
    TransformChangeSystemHandle RegisterSystem(const char* name, uint32_t kindMask);
    // Frees the bit in every hierarchy and sets the handle to -1.
    void UnregisterSystem(TransformChangeSystemHandle* handle);
    const char* GetSystemName(TransformChangeSystemHandle system) const;

    // The union of the systems registered for any of the kinds.
    uint64_t GetInterestMask(uint32_t kindMask) const;

    // Turning interest off also forgets the transform's listener of the system.
    void SetSystemInterested(TransformAccess access, TransformChangeSystemHandle system, bool interested);
    bool IsSystemInterested(TransformAccess access, TransformChangeSystemHandle system) const;
    // Turns the system's interest on and registers the object the system
    // handles the transform's changes for (one per transform and system; a
    // transform that has one keeps it). The listener stays with the transform
    // when it moves to another hierarchy and is forgotten with its interest.
    void SetSystemListener(TransformAccess access, TransformChangeSystemHandle system, void* listener);
    void* GetSystemListener(TransformAccess access, TransformChangeSystemHandle system) const;

    // Adds the hierarchy once to the list of hierarchies with pending changes
    // (when it has any).
    void QueueChangedHierarchy(TransformHierarchy& hierarchy);
    void QueueHierarchy(Transform& transform);

    // The transforms changed for one system, appended to out; clears their bit.
    size_t GetChangedTransforms(TransformChangeSystemHandle system, dynamic_array<TransformAccess>& out);
    // The transforms changed for any system of the mask, each with its
    // listener of listenerSystem (null where none is registered) and, when
    // outMasks is given, the bits of the systems it changed for, taken in the
    // same walk; clears those bits.
    size_t GetChangedListeners(uint64_t systemMask, TransformChangeSystemHandle listenerSystem, dynamic_array<TransformAccess>& out,
                               dynamic_array<void*>& outListeners, dynamic_array<uint64_t>* outMasks = nullptr);
    // The transforms changed for any system of the mask, with the bits of the
    // systems each changed for; clears those bits.
    size_t GetChangedTransformsAndMasks(uint64_t systemMask, dynamic_array<TransformAccess>& out, dynamic_array<uint64_t>& outMasks);
    // Whether any transform changed for a system of the mask; the scan clears
    // those bits.
    bool HasChanges(uint64_t systemMask);
    // Runs the callback as jobs over batches of the changed transforms of the
    // mask's systems (a hierarchy's transforms stay in one batch), waits for
    // them, and clears the bits. Where every batch would run on this thread
    // (no job queue, or no workers and no queue dependency), the callback is
    // called here once with all of them.
    void ProcessChangesInJobs(uint64_t systemMask, TransformChangeJobCallback callback, void* userData);
    // The same, handing each batch the listeners listenerSystem registered
    // for its transforms, taken in the same walk as the changes.
    void ProcessListenerChangesInJobs(uint64_t systemMask, TransformChangeSystemHandle listenerSystem,
                                      TransformListenerJobCallback callback, void* userData);

    // Bookkeeping of hierarchies (called by TransformHierarchyOps).
    void AddHierarchy(TransformHierarchy& hierarchy);
    void RemoveHierarchy(TransformHierarchy& hierarchy);

private:
    struct System
    {
        core::string name;
        uint32_t kindMask = 0;
        bool used = false;
    };
    void CopyMasksInto(TransformHierarchy& hierarchy) const;
    void RefreshHierarchyMasks();
    template <class Visit> void ScanQueued(uint64_t systemMask, Visit visit);

    System m_Systems[kMaxSystems];
    uint64_t m_KindMasks[kTransformChangeKindCount] = {};
    List<ListNode<TransformHierarchy>> m_AllHierarchies;
    dynamic_array<TransformHierarchy*> m_Queued;
    Mutex m_HierarchiesMutex;
};

TransformChangeDispatch& GetTransformChangeDispatch();
