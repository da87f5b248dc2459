#pragma once

// Shared by the runtime's own .cpp files only.

#include <type_traits>

#include "Host/ManagedRuntime/Class.h"
#include "Runtime/Threads/Mutex.h"

namespace managed
{

// The runtime's locks. Recursive because a class's description may build the
// classes it names, and a finalizer may allocate.
using RuntimeMutex = ::Mutex;
using RuntimeLock = ::Mutex::AutoUnlock;

// Guards class building, images and the list of described classes.
RuntimeMutex& GetMetadataMutex();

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

// The hidden record in front of every object: its links in the registry of
// live objects and the collector's scratch count.
struct ObjectNode
{
    ObjectNode* prev;
    ObjectNode* next;
    int64_t collectorCount;
    ObjectNode* pendingNext; // the thread's queue of objects whose count reached zero
};
static_assert(sizeof(ObjectNode) == 32, "objects stay 16-byte aligned behind their node");

inline ObjectNode* NodeOf(const Object* object)
{
    return reinterpret_cast<ObjectNode*>(const_cast<Object*>(object)) - 1;
}
inline Object* ObjectOf(ObjectNode* node)
{
    return reinterpret_cast<Object*>(node + 1);
}

// The registry of live objects: a ring through every registered object's
// node, behind its own lock. Holding the lock keeps every listed object from
// being unlisted (so from being freed).
std::mutex& GetRegistryMutex();
ObjectNode& GetRegistryHead();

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

// Weak handles naming the object read null from now on (GCHandle.cpp); the
// cost is in proportion to the object's own weak handles.
void ClearWeakHandles(const Object* object);
// The same for many objects under one hold of the handle table's lock.
void ClearWeakHandles(const Object* const* objects, size_t count);

} // namespace managed
