#include "Host/ManagedRuntime/Collector.h"

#include <mutex>

#include "Host/ManagedRuntime/ManagedException.h"
#include "Host/ManagedRuntime/New.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"
#include "Runtime/Logging/LogAssert.h"

namespace managed
{

namespace
{
// Scratch bits of the flags word, set only while a collection runs.
constexpr uint32_t kCandidate = 1u << 30;
constexpr uint32_t kReachable = 1u << 31;

bool HasCollectorBit(const Object* object, uint32_t bit)
{
    return (ObjectInternals::Flags(object).load(std::memory_order_relaxed) & bit) != 0;
}

// Trial deletion over a set of candidates (flagged kCandidate, each with its
// count less what the collector itself holds in collectorCount): the
// references the set's objects hold to each other are taken off, so what is
// left counts the holds from outside (a Ref on a stack, a handle, a statics
// object, an object outside the set); those objects and all they reach in
// the set are flagged reachable. The world is stopped, so counts and fields
// agree.
void MarkHeldFromOutside(const dynamic_array<Object*>& set)
{
    for (Object* object : set)
    {
        ForEachReference(object,
                         [](Object** slot)
                         {
                             Object* target = *slot;
                             if (target && HasCollectorBit(target, kCandidate))
                                 --NodeOf(target)->collectorCount;
                         });
    }
    dynamic_array<Object*> stack(kMemMono);
    for (Object* object : set)
    {
        DebugAssertMsg(NodeOf(object)->collectorCount >= 0, "an object holds fewer counts than the references to it");
        if (NodeOf(object)->collectorCount > 0 && !HasCollectorBit(object, kReachable))
        {
            ObjectInternals::SetFlags(object, kReachable);
            stack.push_back(object);
        }
    }
    while (!stack.empty())
    {
        Object* object = stack.back();
        stack.pop_back();
        ForEachReference(object,
                         [&stack](Object** slot)
                         {
                             Object* target = *slot;
                             if (target && HasCollectorBit(target, kCandidate) && !HasCollectorBit(target, kReachable))
                             {
                                 ObjectInternals::SetFlags(target, kReachable);
                                 stack.push_back(target);
                             }
                         });
    }
}

// The objects of the set no outside hold reaches; every flag is cleared.
dynamic_array<Object*> TakeUnreached(const dynamic_array<Object*>& set)
{
    dynamic_array<Object*> unreached(kMemMono);
    for (Object* object : set)
    {
        if (!HasCollectorBit(object, kReachable))
            unreached.push_back(object);
        ObjectInternals::ClearFlags(object, kCandidate | kReachable);
    }
    return unreached;
}

// With the world stopped: every live object whose only holders are other
// unreachable objects. Each is retained for the collector.
dynamic_array<Object*> FindGarbage()
{
    dynamic_array<Object*> candidates(kMemMono);
    {
        std::lock_guard<std::mutex> registry(GetRegistryMutex());
        ObjectNode& head = GetRegistryHead();
        for (ObjectNode* node = head.next; node != &head; node = node->next)
        {
            Object* object = ObjectOf(node);
            const int32_t count = ObjectInternals::RefCount(object).load(std::memory_order_relaxed);
            // A count of zero: dying on some thread; what it holds counts as held from outside.
            if (count <= 0)
                continue;
            ObjectInternals::SetFlags(object, kCandidate);
            node->collectorCount = count;
            candidates.push_back(object);
        }
    }
    MarkHeldFromOutside(candidates);
    dynamic_array<Object*> garbage = TakeUnreached(candidates);
    for (Object* object : garbage)
        object->Retain();
    return garbage;
}

// With the world stopped again after finalizers ran: takes out of the
// garbage what a finalizer stored somewhere (and all it reaches); those
// stay alive.
void KeepResurrected(dynamic_array<Object*>& garbage, dynamic_array<Object*>& resurrected)
{
    for (Object* object : garbage)
    {
        ObjectInternals::SetFlags(object, kCandidate);
        NodeOf(object)->collectorCount = ObjectInternals::RefCount(object).load(std::memory_order_relaxed) - 1;
    }
    MarkHeldFromOutside(garbage);
    size_t kept = 0;
    for (Object* object : garbage)
    {
        if (HasCollectorBit(object, kReachable))
            resurrected.push_back(object);
        else
            garbage[kept++] = object;
        ObjectInternals::ClearFlags(object, kCandidate | kReachable);
    }
    garbage.resize_uninitialized(kept);
}

bool RunGarbageFinalizers(const dynamic_array<Object*>& garbage)
{
    bool ran = false;
    for (Object* object : garbage)
    {
        if (!object->GetClass()->HasFinalizer() || (object->GetFlags() & kObjectFinalized))
            continue;
        ObjectInternals::SetFlags(object, kObjectFinalized);
        ran = true;
        try
        {
            object->Finalize();
        }
        catch (const ManagedException&)
        {
            ErrorString("A finalizer raised an exception during a collection.");
        }
        catch (...)
        {
            ErrorString("A finalizer threw during a collection.");
        }
    }
    return ran;
}

void ReleaseAll(const dynamic_array<Object*>& objects)
{
    for (Object* object : objects)
        object->Release();
}
} // namespace

size_t CollectGarbage()
{
    if (!IsMainThread())
        return 0;
    RunPendingFinalizers();
    NativeWaitLock world(GetWorldMutex());

    if (!StopTheWorld())
        return 0;
    dynamic_array<Object*> garbage = FindGarbage();
    // Nothing can reach the garbage any more once its weak handles are gone.
    ClearWeakHandles(garbage.data(), garbage.size());
    ResumeTheWorld();

    // Finalizers run while the garbage is whole, with the world running (a
    // finalizer may wait for another thread).
    dynamic_array<Object*> resurrected(kMemMono);
    if (RunGarbageFinalizers(garbage))
    {
        if (!StopTheWorld())
        {
            // What the finalizers stored cannot be told apart now: keep it
            // all; the next collection frees it.
            ReleaseAll(garbage);
            return 0;
        }
        KeepResurrected(garbage, resurrected);
        ResumeTheWorld();
    }

    // Break the cycles: every reference a garbage object holds goes, then the
    // collector's holds; the objects then free in the usual way. Nothing but
    // the collector reaches them, so the world may run meanwhile.
    for (Object* object : garbage)
    {
        ForEachReference(object,
                         [](Object** slot)
                         {
                             Object* target = *slot;
                             *slot = nullptr;
                             if (target)
                                 target->Release();
                         });
    }
    ReleaseAll(resurrected);
    ReleaseAll(garbage);
    return garbage.size();
}

} // namespace managed
