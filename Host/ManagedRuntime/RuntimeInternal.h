#pragma once

// Shared by the runtime's own .cpp files only.

#include <climits>
#include <type_traits>

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Threads/Mutex.h"

namespace managed
{

// The runtime's locks. Recursive because a class's description may build the
// classes it names, and a finalizer may allocate.
using RuntimeMutex = ::Mutex;
using RuntimeLock = ::Mutex::AutoUnlock;

// For the calls any thread may make (GC handles): the calling thread may
// touch managed objects for the scope, whether it was attached, detached or
// in a native stretch, and is as it was afterwards.
class ObjectAccessScope
{
public:
    ObjectAccessScope();
    ~ObjectAccessScope();
    ObjectAccessScope(const ObjectAccessScope&) = delete;
    ObjectAccessScope& operator=(const ObjectAccessScope&) = delete;

private:
    uint32_t m_Restore;
};

// Inside it the calling thread never parks at a safe point: it holds a lock
// that a stopped world may need (the metadata lock), so a stop waits for it
// to leave instead.
class NoSafePointScope
{
public:
    NoSafePointScope();
    ~NoSafePointScope();
    NoSafePointScope(const NoSafePointScope&) = delete;
    NoSafePointScope& operator=(const NoSafePointScope&) = delete;
};

// Guards class building, images and the list of described classes. A
// collection may build classes and their reference offsets while the world
// is stopped, so no thread parks while it holds this lock (MetadataLock).
RuntimeMutex& GetMetadataMutex();

class MetadataLock
{
public:
    MetadataLock() : m_Lock(GetMetadataMutex()) {}
    MetadataLock(const MetadataLock&) = delete;
    MetadataLock& operator=(const MetadataLock&) = delete;

private:
    NoSafePointScope m_NoPark;
    RuntimeLock m_Lock;
};

// Takes a lock whose holder may run managed code (and so park): the wait is
// a native stretch, so that a stop never waits for a thread that waits for a
// parked one.
void LockAsNativeCode(RuntimeMutex& mutex);

// Holds such a lock for the life of the scope.
class NativeWaitLock
{
public:
    explicit NativeWaitLock(RuntimeMutex& mutex) : m_Mutex(mutex) { LockAsNativeCode(mutex); }
    ~NativeWaitLock() { m_Mutex.Unlock(); }
    NativeWaitLock(const NativeWaitLock&) = delete;
    NativeWaitLock& operator=(const NativeWaitLock&) = delete;

private:
    RuntimeMutex& m_Mutex;
};

// Stops every attached thread at a safe point or in a native stretch (the
// caller holds the world lock; nests). False, with the world running and an
// error logged, when a thread reached none within kStopTheWorldTimeoutMs.
bool StopTheWorld();
void ResumeTheWorld();

// Every class built so far, in build order.
void AddDescribedClass(const Class* klass);

// The header words, for the heap, the handles and the collector.
struct ObjectInternals
{
    static std::atomic<int32_t>& RefCount(const Object* object) { return object->m_RefCount; }
    static std::atomic<uint32_t>& Flags(const Object* object) { return object->m_Flags; }
    static uint32_t SetFlags(const Object* object, uint32_t flags) { return object->m_Flags.fetch_or(flags, std::memory_order_acq_rel); }
    static uint32_t ClearFlags(const Object* object, uint32_t flags)
    {
        return object->m_Flags.fetch_and(~flags, std::memory_order_acq_rel);
    }
    static void Destroy(Object* object) { object->~Object(); }
};

// The managed heap as the collector sees it (ObjectHeap.cpp). A free slot's
// flags word carries this bit; live objects never do.
constexpr uint32_t kObjectSlotFree = 1u << 29;
// A scratch count that names no candidate of the collection.
constexpr int32_t kNotCollectorCandidate = INT32_MIN;

// Every constructed object the heap holds, dying ones (count zero) included,
// with its scratch count (null before PrepareCollectorScratch). The world
// must be stopped.
void ForEachHeapObject(void (*visit)(Object* object, int32_t* scratch, void* user), void* user);
template <class F> void ForEachHeapObject(F&& visit)
{
    using Visitor = std::remove_reference_t<F>;
    ForEachHeapObject([](Object* object, int32_t* scratch, void* user) { (*static_cast<Visitor*>(user))(object, scratch); }, &visit);
}
// Gives every object a scratch count for the collection, set to
// kNotCollectorCandidate (false when the memory could not be had).
bool PrepareCollectorScratch();
// The object's scratch count; null for an object made after the collection
// prepared them.
int32_t* CollectorScratch(const Object* object);
// Drops the scratch counts and, when asked, gives spans that hold no object
// back to the system (answers how many).
size_t ReleaseCollectorScratch(bool freeEmptySpans);

// The world lock (Thread.h gives it to engine code): held by collections and
// live-object walks.
RuntimeMutex& GetWorldMutex();

// Calls visit(slot, user) for every reference slot of the object (its
// fields, its elements), null slots included.
using ReferenceVisitor = void (*)(Object** slot, void* user);
void ForEachReferenceSlot(Object* object, ReferenceVisitor visit, void* user);
template <class F> void ForEachReference(Object* object, F&& visit)
{
    using Visitor = std::remove_reference_t<F>;
    ForEachReferenceSlot(
        object, [](Object** slot, void* user) { (*static_cast<Visitor*>(user))(slot); }, &visit);
}

// The statics objects made so far, in creation order (Statics.cpp).
dynamic_array<Object*> GetStaticRoots();
// Releases every statics object, the newest first.
void ReleaseStatics();
// Releases the type objects the classes keep (Type.cpp).
void ReleaseTypeObjects();

// Weak handles naming the object read null from now on (GCHandle.cpp); the
// cost is in proportion to the object's own weak handles.
void ClearWeakHandles(const Object* object);
// The same for many objects under one hold of the handle table's lock.
void ClearWeakHandles(const Object* const* objects, size_t count);

} // namespace managed
