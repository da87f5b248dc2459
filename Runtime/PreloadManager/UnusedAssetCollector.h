#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/Seam.h"

class Object;
struct Type;
class UnusedAssetCollectorContext;

// Frees every loaded object nothing keeps alive. Roots: objects with hide flag
// 32, components made at run time (and, when asked, every object made at run
// time), and what the roots callbacks mark; everything reached from them
// through persistent pointers stays. The rest is unregistered on the calling
// thread and destroyed on the "BatchDeleteObjects" thread. One collection at a
// time; prints a summary and a timing line.
void CollectUnusedObjects(bool scanManagedHeap, bool keepRuntimeObjects);

// Marks an object reached; for the roots callbacks of other code
// (GlobalCallbacks::unusedAssetCollectionRoots). Never loads anything.
void GarbageCollectorMarkReachable(InstanceID instanceID, UnusedAssetCollectorContext& context);

// The delete thread: started at engine initialisation, stopped at shut-down.
// Without it batches are destroyed on the committing thread.
void StartBatchDeleteThread();
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

constexpr uint32_t kMaxBatchDeleteSlots = 256;

struct BatchDelete
{
    uint32_t capacity;
    uint32_t filled;
    Object** slots;
};
// Reserves min(count, 256) slots; the caller fills them and sets filled.
BatchDelete ReserveBatchDelete(size_t count);
// Unregisters the filled slots' objects and hands them to the thread.
void CommitBatchDelete(BatchDelete& batch);
void DeleteObjectsInBatches(const InstanceID* instanceIDs, size_t count);

// The managed side, filled by the script component module; null until then.
// A collection that scans the managed heap and finds the four walk entries
// set runs one managed live-object walk over the engine objects' wrappers:
// begun once the project managers are marked, taken from the static fields of
// every managed class after the roots callbacks, from each script
// component's managed instance as marking reaches it, and ended when marking
// ends. Without them a script component's references are visited natively.
struct UnusedAssetManagedServices
{
    // The type gives its objects a managed reference to tear down first.
    bool (*isManagedReferenceType)(const Type* type) = nullptr;
    // Runs the managed object's teardown messages while it still exists.
    void (*preDestroy)(Object& object) = nullptr;
    // Stops the managed world and begins the walk: every live wrapper it
    // reports marks its native object reachable in the context (a wrapper
    // whose native object is gone marks nothing). Null when the world could
    // not be stopped; the collection then visits scripts natively.
    void* (*beginWalk)(UnusedAssetCollectorContext& context) = nullptr;
    // Walks from the static fields of every managed class.
    void (*walkFromStatics)(void* walk) = nullptr;
    // Marks a script component's script, then walks from its managed
    // instance (nothing without one).
    void (*walkManagedObjects)(Object& object, UnusedAssetCollectorContext& context, void* walk) = nullptr;
    // Ends the walk and lets the managed world run again.
    void (*endWalk)(void* walk) = nullptr;
};
// Installed by pointer (the table outlives its installation); read by the
// collection on whichever thread runs it.
VELTO_SEAM_SHARED(UnusedAssetManagedServices, GetUnusedAssetManagedServices, "VeltoScriptComponent")
