/*
 * Finds loaded objects that nothing reaches and deletes them. A collection lists the registered
 * objects, marks roots on the way, maps the remaining instance IDs to list positions and follows
 * references until nothing new is marked; what is listed and still unmarked goes. The context
 * carries list, map and work stack through these steps, and an object is marked before it is
 * stacked, so cycles end. Deletion comes in batches: the caller begins each unload, and the delete
 * thread finishes it from a ring buffer, or the caller does so when no thread runs.
 */
#include "Runtime/PreloadManager/UnusedAssetCollector.h"

#include <unistd.h>

#include <unordered_map>

#include "Runtime/BaseClasses/AttributeTypeSet.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GlobalCallbacks.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/AssetBundleInterface.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Threads/Time.h"
#include "Runtime/Transform/Transform.h"

// The state of one collection. It is also the functor of its own transfer, so the references an
// object transfers come back to it as instance IDs to mark.
class UnusedAssetCollectorContext : public GenerateIDFunctor
{
public:
    struct Entry
    {
        Object* object;
        // The low 29 bits hold the runtime type index and the top three the flags. A persistent
        // root of type index 5 is 0xC0000005, and 0xE0000005 once marked.
        uint32_t bits;
    };
    static constexpr uint32_t kTypeMask = (1u << 29) - 1;
    static constexpr uint32_t kMarked = 1u << 29;
    static constexpr uint32_t kPersistent = 1u << 30;
    static constexpr uint32_t kRoot = 1u << 31;

    UnusedAssetCollectorContext() : transfer(0x2002000, false) { transfer.SetGenerateIDFunctor(this); }

    int32_t GenerateInstanceID(int32_t instanceID, FieldMetaFlags) override
    {
        MarkReachable(instanceID);
        // Returns the ID unchanged, so visiting an object does not alter its references.
        return instanceID;
    }

    bool IsNoTraversal(uint32_t bits) const;
    // The caller picks the stack: roots found while listing go to the shared one, everything
    // reached later to the local one. A no-traversal object is marked but not stacked, so it
    // survives without keeping alive what it refers to.
    void MarkEntry(uint32_t index, dynamic_array<uint32_t>& stack)
    {
        list[index].bits |= kMarked;
        if (!IsNoTraversal(list[index].bits))
            stack.push_back(index);
    }
    void MarkReachable(InstanceID id)
    {
        if (id == kInstanceIDNone)
            return;
        auto found = idMap.find(id);
        // An ID missing from the map belongs to a root that is already marked, to an object
        // dropped from the list or to one created later. None of them needs a visit.
        if (found == idMap.end() || (list[found->second].bits & kMarked) != 0)
            return;
        MarkEntry(found->second, localStack);
    }
    void MarkObject(const Object* object)
    {
        if (object != nullptr)
            MarkReachable(object->GetInstanceID());
    }
    void Process(uint32_t index);

    dynamic_array<Entry> list{kMemGarbageCollector};
    dynamic_array<uint32_t> localStack{kMemGarbageCollector};
    // Holds positions in the list, so it can be filled only when the list has its final order.
    std::unordered_map<InstanceID, uint32_t> idMap;
    PPtrRemapTransfer transfer;
    const Type* noTraversal[2] = {nullptr, nullptr};
    bool scanManagedHeap = false;
    // The managed live-object walk while marking runs one.
    void* managedWalk = nullptr;
};

namespace
{
Mutex s_CollectorMutex;

double CollectorMs(uint64_t from, uint64_t to)
{
    return TicksToSeconds(static_cast<int64_t>(to - from)) * 1000.0;
}

bool IsIndexOf(uint32_t typeIndex, const Type* type)
{
    // A type that was not found by name stays null and matches nothing.
    return type != nullptr && Type::IsDerivedFromRuntimeTypeIndex(typeIndex, type);
}

// The delete thread and its stream.
struct BatchDeleteThreadState
{
    Thread thread;
    ThreadedStreamBuffer stream{kMemGarbageCollector};
};
// Null while no thread runs. This pointer alone decides whether a batch goes through the stream or
// is finished by the caller.
BatchDeleteThreadState* s_BatchDelete = nullptr;
// Slots of a batch reserved while no thread runs.
Object* s_SynchronousSlots[kMaxBatchDeleteSlots];

// Reads messages made of a count and then that many object pointers, each aligned to 8 as on the
// writing side.
void* BatchDeleteLoop(void* userData)
{
    ThreadedStreamBuffer& stream = *static_cast<ThreadedStreamBuffer*>(userData);
    for (;;)
    {
        const uint32_t count = stream.ReadValueType<uint32_t>(8);
        // A zero count is the sign to end. It is released like any other message before the thread
        // returns.
        if (count == 0)
        {
            stream.ReadReleaseData();
            return nullptr;
        }
        for (uint32_t i = 0; i < count; ++i)
        {
            // The pointer may be null, for a slot that was not filled or an ID without an object.
            Object* object = stream.ReadValueType<Object*>(8);
            Object::FinishDeferredUnload(object);
        }
        // Released only after the whole batch, which then gives its room in the ring back to the
        // writer.
        stream.ReadReleaseData();
    }
}

void FindLiveObjects(UnusedAssetCollectorContext& context, bool keepRuntimeObjects, dynamic_array<uint32_t>& sharedStack)
{
    using Entry = UnusedAssetCollectorContext::Entry;
    {
        // The lock covers only the copying. The sorting below works on the copied entries after
        // the lock is gone.
        ObjectRegistryLock lock;
        for (const auto& item : GetInstanceIDMapLocked())
        {
            Object* object = item.value;
            uint32_t bits = object->GetRuntimeTypeIndex() & UnusedAssetCollectorContext::kTypeMask;
            if (object->IsPersistent())
                bits |= UnusedAssetCollectorContext::kPersistent;
            // When runtime objects are to be kept, each object that is not persistent becomes a
            // root as if it had the flag.
            if ((object->GetHideFlags() & kHideFlagsValue32) != 0 || (keepRuntimeObjects && !object->IsPersistent()))
                bits |= UnusedAssetCollectorContext::kRoot;
            context.list.push_back(Entry{object, bits});
        }
    }
    IAssetBundle* bundles = GetAssetBundleInterface();
    // The index moves on only when an entry stays, because a removal puts another, unexamined
    // entry in its place.
    for (size_t i = 0; i < context.list.size();)
    {
        Entry& entry = context.list[i];
        const uint32_t typeIndex = entry.bits & UnusedAssetCollectorContext::kTypeMask;
        const bool persistent = (entry.bits & UnusedAssetCollectorContext::kPersistent) != 0;
        bool remove = false;
        // Runtime GameObjects and Transforms leave the list, so they can be neither marked nor
        // deleted. Their other components count as roots in the branches below.
        if (!persistent && (IsIndexOf(typeIndex, TypeOf<GameObject>()) || IsIndexOf(typeIndex, TypeOf<Transform>())))
            remove = true;
        else if (!persistent && IsIndexOf(typeIndex, TypeOf<MonoBehaviour>()))
        {
            // Without a GameObject the behaviour is not a root here and lives only if something
            // marked refers to it.
            if (static_cast<Component*>(entry.object)->GetGameObjectPtr() != nullptr)
                context.MarkEntry(static_cast<uint32_t>(i), sharedStack);
        }
        else if (!persistent && IsIndexOf(typeIndex, TypeOf<Component>()))
            context.MarkEntry(static_cast<uint32_t>(i), sharedStack);
        else if (bundles != nullptr && bundles->IsAssetBundleType(entry.object->GetType()))
            remove = true;
        else if ((entry.bits & UnusedAssetCollectorContext::kRoot) != 0)
            context.MarkEntry(static_cast<uint32_t>(i), sharedStack);
        if (remove)
        {
            // The last entry fills the gap. Positions already on the shared stack are all below
            // this one, so they stay right.
            entry = context.list.back();
            context.list.pop_back();
            continue;
        }
        ++i;
    }
}
} // namespace

bool UnusedAssetCollectorContext::IsNoTraversal(uint32_t bits) const
{
    const uint32_t typeIndex = bits & kTypeMask;
    return IsIndexOf(typeIndex, noTraversal[0]) || IsIndexOf(typeIndex, noTraversal[1]);
}

// Marks what one object refers to. New finds go to the local stack and not into a recursive call,
// so a deep hierarchy does not deepen the call stack.
void UnusedAssetCollectorContext::Process(uint32_t index)
{
    Object* object = list[index].object;
    const bool persistent = (list[index].bits & kPersistent) != 0;
    if (object->IsDerivedFrom(TypeOf<GameObject>()))
    {
        if (!persistent)
            return;
        GameObject& gameObject = *static_cast<GameObject*>(object);
        for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
            MarkObject(&gameObject.GetComponentAtIndex(i));
        return;
    }
    if (object->IsDerivedFrom(TypeOf<Transform>()))
    {
        Transform& transform = *static_cast<Transform*>(object);
        if (persistent)
            MarkObject(transform.GetGameObjectPtr());
        for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
            MarkObject(&transform.GetChild(i));
        // With parent and children both marked, reaching one persistent Transform keeps its whole
        // hierarchy: a reference to one child also saves its siblings. A null parent is ignored.
        MarkObject(transform.GetParent());
        return;
    }
    // Without a managed walk, a MonoBehaviour falls through to the transfer below like any other
    // object.
    if (managedWalk != nullptr && object->IsDerivedFrom(TypeOf<MonoBehaviour>()))
    {
        if (persistent)
            MarkObject(static_cast<Component*>(object)->GetGameObjectPtr());
        GetUnusedAssetManagedServices().walkManagedObjects(*object, *this, managedWalk);
        return;
    }
    // Each reference the object transfers arrives in GenerateInstanceID, which marks it.
    object->DispatchTransferRemapPPtrs(transfer);
}

// The context class is defined in this source file, so roots callbacks elsewhere mark through this
// function. An ID that is not listed does nothing.
void GarbageCollectorMarkReachable(InstanceID instanceID, UnusedAssetCollectorContext& context)
{
    context.MarkReachable(instanceID);
}

void CollectUnusedObjects(bool scanManagedHeap, bool keepRuntimeObjects)
{
    Mutex::AutoUnlock collection(s_CollectorMutex);
    const uint64_t t0 = GetTimeStampTicks();
    const size_t before = GetRegisteredObjectCount();

    UnusedAssetCollectorContext context;
    context.scanManagedHeap = scanManagedHeap;
    context.noTraversal[0] = FindTypeByName("ResourceManager");
    context.noTraversal[1] = FindTypeByName("MonoScript");
    dynamic_array<uint32_t> sharedStack(kMemGarbageCollector);

    const uint64_t t1 = GetTimeStampTicks();
    FindLiveObjects(context, keepRuntimeObjects, sharedStack);
    // The number to compare with after marking, when it must not have changed.
    const size_t listed = GetRegisteredObjectCount();
    const uint64_t t2 = GetTimeStampTicks();

    const uint64_t t3 = GetTimeStampTicks();
    context.idMap.reserve(context.list.size() * 2);
    // Roots are left out, as they are marked and on the shared stack already. From here on the
    // list must keep its order, since map and stacks hold positions.
    for (uint32_t i = 0; i < context.list.size(); ++i)
        if ((context.list[i].bits & UnusedAssetCollectorContext::kMarked) == 0)
            context.idMap.emplace(context.list[i].object->GetInstanceID(), i);
    const uint64_t t4 = GetTimeStampTicks();

    const uint64_t t5 = GetTimeStampTicks();
    // The project-wide managers are roots (the resource manager's references
    // stay unfollowed: its type is a no-traversal one).
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
        if (Object* manager = GetManagerFromSlot(slot))
            context.MarkReachable(manager->GetInstanceID());
    const UnusedAssetManagedServices& hooks = GetUnusedAssetManagedServices();
    // All four hooks must be there, or no walk begins: one that was begun has to be continued and
    // ended as well.
    if (scanManagedHeap && hooks.beginWalk != nullptr && hooks.walkFromStatics != nullptr && hooks.walkManagedObjects != nullptr &&
        hooks.endWalk != nullptr)
        context.managedWalk = hooks.beginWalk(context);
    GetGlobalCallbacks().unusedAssetCollectionRoots.Invoke(context);
    if (context.managedWalk != nullptr)
        hooks.walkFromStatics(context.managedWalk);
    auto drainLocalStack = [&context]
    {
        while (!context.localStack.empty())
        {
            // The position is copied and popped first, because Process may push onto the same
            // stack.
            const uint32_t next = context.localStack.back();
            context.localStack.pop_back();
            context.Process(next);
        }
    };
    // What the managers and the roots callbacks marked is followed too, even
    // when no other root exists.
    drainLocalStack();
    // Process pushes only to the local stack, so the shared one does not change under this loop.
    // Draining after each root keeps the local stack small.
    for (uint32_t index : sharedStack)
    {
        context.Process(index);
        drainLocalStack();
    }
    // The walk ends before anything is deleted.
    if (context.managedWalk != nullptr)
    {
        hooks.endWalk(context.managedWalk);
        context.managedWalk = nullptr;
    }
    const uint64_t t6 = GetTimeStampTicks();

    // An object loaded during marking is not in the list, so it is reported but not deleted.
    if (GetRegisteredObjectCount() != listed)
        ErrorString("UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");

    const uint64_t t7 = GetTimeStampTicks();
    dynamic_array<InstanceID> unused(kMemGarbageCollector);
    dynamic_array<InstanceID> managed(kMemGarbageCollector);
    for (const UnusedAssetCollectorContext::Entry& entry : context.list)
    {
        if ((entry.bits & UnusedAssetCollectorContext::kMarked) != 0)
            continue;
        // IDs are collected and not pointers, so an object that goes away before its turn is
        // looked up as null.
        unused.push_back(entry.object->GetInstanceID());
        if (hooks.isManagedReferenceType != nullptr && hooks.isManagedReferenceType(entry.object->GetType()))
            managed.push_back(entry.object->GetInstanceID());
    }
    // Runs for all managed objects before the first deletion, so each hook still finds the other
    // unused objects loaded.
    if (hooks.preDestroy != nullptr)
        for (InstanceID id : managed)
            if (Object* object = InstanceIDToObjectIfLoaded(id))
                hooks.preDestroy(*object);
    // The entries' pointers are about to go stale, and the list's memory is free before the
    // deletion begins.
    context.list.clear_dealloc();
    DeleteObjectsInBatches(unused.data(), unused.size());
    const uint64_t t8 = GetTimeStampTicks();

    const size_t after = GetRegisteredObjectCount();
    // The first number is the drop in registered objects: with 10 before and 7 after, it prints 3
    // and 7.
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n", static_cast<int>(before - after),
                 static_cast<int>(after));
    // The total also covers the set-up and the gaps between the phases, so the four parts can add
    // up to less.
    PrintConsole("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  DeleteObjects: %f ms)\n\n",
                 CollectorMs(t0, GetTimeStampTicks()), CollectorMs(t1, t2), CollectorMs(t3, t4), CollectorMs(t5, t6), CollectorMs(t7, t8));
}

// ---- Batch deletion -------------------------------------------------------------

void StartBatchDeleteThread()
{
    CheckOrReturn(s_BatchDelete == nullptr, "The batch-delete thread runs already");
    // The state is built in memory from the labelled allocator, so stopping must run the
    // destructor by hand and free with the same label.
    void* memory = VELTO_MALLOC_ALIGNED(kMemGarbageCollector, sizeof(BatchDeleteThreadState), alignof(BatchDeleteThreadState));
    s_BatchDelete = new (memory) BatchDeleteThreadState();
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf may answer -1. The size then counts as 0 MB, which selects the smaller ring.
    const uint64_t physicalMB = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / (1024 * 1024) : 0;
    // 524288 pages of 4096 bytes are 2048 MB and get the ring of 0x100000. One page less rounds
    // down to 2047 and gets 0x40000.
    s_BatchDelete->stream.Create(ThreadedStreamBuffer::kModeRing, physicalMB < 2048 ? 0x40000 : 0x100000);
    s_BatchDelete->thread.SetName("BatchDeleteObjects");
    s_BatchDelete->thread.SetPriority(kBelowNormalPriority);
    // Started last, because the loop reads from the stream at once.
    s_BatchDelete->thread.Run(&BatchDeleteLoop, &s_BatchDelete->stream);
}

void StopBatchDeleteThread()
{
    if (s_BatchDelete == nullptr)
        return;
    // The zero count queues up behind the batches already submitted, so the thread finishes those
    // before it ends.
    s_BatchDelete->stream.WriteValueType<uint32_t>(0, 8);
    s_BatchDelete->stream.WriteSubmitData();
    s_BatchDelete->stream.WakeReader();
    // The thread reads the stream inside this state, so it must have ended before the state is
    // destroyed.
    s_BatchDelete->thread.WaitForExit();
    s_BatchDelete->~BatchDeleteThreadState();
    VELTO_FREE(kMemGarbageCollector, s_BatchDelete);
    s_BatchDelete = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return s_BatchDelete != nullptr;
}

// Reserves up to 256 slots, so 1000 gives 256 and the caller comes back for the rest. While the
// thread runs, the count must be above zero, because a zero count ends its loop.
BatchDelete ReserveBatchDelete(size_t count)
{
    const uint32_t slots = static_cast<uint32_t>(count < kMaxBatchDeleteSlots ? count : kMaxBatchDeleteSlots);
    // All such batches share one static array, so a batch must be committed before the next is
    // reserved.
    if (s_BatchDelete == nullptr)
        return BatchDelete{slots, 0, s_SynchronousSlots};
    ThreadedStreamBuffer& stream = s_BatchDelete->stream;
    stream.WriteValueType<uint32_t>(slots, 8);
    // The slots lie in the ring itself, right behind their count. The caller fills them in place,
    // and the reader sees them only after the commit.
    Object** at = static_cast<Object**>(stream.GetWriteDataPointer(slots * sizeof(Object*), 8));
    return BatchDelete{slots, 0, at};
}

void CommitBatchDelete(BatchDelete& batch)
{
    // The first half of the unload runs on the calling thread, before any slot is handed over.
    for (uint32_t i = 0; i < batch.filled && i < batch.capacity; ++i)
        Object::BeginDeferredUnload(batch.slots[i]);
    // The reader takes as many pointers as were reserved, not as many as were filled, so the rest
    // must be null and not leftovers.
    for (uint32_t i = batch.filled; i < batch.capacity; ++i)
        batch.slots[i] = nullptr;
    if (s_BatchDelete == nullptr)
    {
        for (uint32_t i = 0; i < batch.capacity; ++i)
            Object::FinishDeferredUnload(batch.slots[i]);
        return;
    }
    // Comes after all writes to the slots: once submitted, the batch belongs to the reader and
    // must not be touched here.
    s_BatchDelete->stream.WriteSubmitData();
    s_BatchDelete->stream.WakeReader();
}

// Splits the IDs into batches, so 600 go as 256, 256 and 88, and an empty list reserves nothing.
// IDs must not repeat: a whole batch is looked up before any of it is unloaded, so a repeated one
// would fill two slots with the same object.
void DeleteObjectsInBatches(const InstanceID* instanceIDs, size_t count)
{
    size_t next = 0;
    while (next < count)
    {
        BatchDelete batch = ReserveBatchDelete(count - next);
        if (batch.slots == nullptr)
            return;
        for (uint32_t i = 0; i < batch.capacity; ++i)
            batch.slots[i] = InstanceIDToObjectIfLoaded(instanceIDs[next++]);
        batch.filled = batch.capacity;
        CommitBatchDelete(batch);
    }
}
