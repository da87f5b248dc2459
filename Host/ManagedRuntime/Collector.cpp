#include "Host/ManagedRuntime/Collector.h"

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

bool Has(const Object* object, uint32_t bit)
{
    return (ObjectInternals::Flags(object).load(std::memory_order_relaxed) & bit) != 0;
}

// Counts, for each object of the set, the references the set's objects hold
// to it, then marks every object held from outside the set, and all it
// reaches within the set, reachable. `collectorCount` starts as the object's
// count less the collector's own hold.
void MarkHeldFromOutside(const dynamic_array<Object*>& set)
{
    for (Object* object : set)
    {
        ForEachReference(object,
                         [](Object** slot)
                         {
                             Object* target = *slot;
                             if (target && Has(target, kCandidate))
                                 --NodeOf(target)->collectorCount;
                         });
    }
    dynamic_array<Object*> stack(kMemMono);
    for (Object* object : set)
    {
        if (NodeOf(object)->collectorCount > 0 && !Has(object, kReachable))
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
                             if (target && Has(target, kCandidate) && !Has(target, kReachable))
                             {
                                 ObjectInternals::SetFlags(target, kReachable);
                                 stack.push_back(target);
                             }
                         });
    }
}

void ResetCounts(const dynamic_array<Object*>& set)
{
    for (Object* object : set)
        NodeOf(object)->collectorCount = ObjectInternals::RefCount(object).load(std::memory_order_relaxed) - 1;
}
} // namespace

size_t CollectGarbage()
{
    if (!IsMainThread())
        return 0;
    RunPendingFinalizers();
    RuntimeLock world(GetWorldMutex());

    // Hold every live object so that none goes while the collector looks.
    dynamic_array<Object*> held(kMemMono);
    {
        std::lock_guard<std::mutex> registry(GetRegistryMutex());
        ObjectNode& head = GetRegistryHead();
        for (ObjectNode* node = head.next; node != &head; node = node->next)
        {
            Object* object = ObjectOf(node);
            if (!object->TryRetain())
                continue; // dying on another thread
            ObjectInternals::SetFlags(object, kCandidate);
            held.push_back(object);
        }
    }
    ResetCounts(held);
    MarkHeldFromOutside(held);

    dynamic_array<Object*> garbage(kMemMono);
    for (Object* object : held)
    {
        if (!Has(object, kReachable))
            garbage.push_back(object);
        ObjectInternals::ClearFlags(object, kCandidate | kReachable);
    }

    // Finalizers run while the garbage is whole; weak handles go first.
    bool finalized = false;
    ClearWeakHandles(garbage.data(), garbage.size());
    for (Object* object : garbage)
    {
        if (!object->GetClass()->HasFinalizer() || (object->GetFlags() & kObjectFinalized))
            continue;
        ObjectInternals::SetFlags(object, kObjectFinalized);
        finalized = true;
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
    // A finalizer may have stored some garbage somewhere again.
    if (finalized)
    {
        for (Object* object : garbage)
            ObjectInternals::SetFlags(object, kCandidate);
        ResetCounts(garbage);
        MarkHeldFromOutside(garbage);
        size_t kept = 0;
        for (Object* object : garbage)
        {
            bool resurrected = Has(object, kReachable);
            ObjectInternals::ClearFlags(object, kCandidate | kReachable);
            if (!resurrected)
                garbage[kept++] = object;
        }
        garbage.resize_uninitialized(kept);
    }

    // Break the cycles: every reference a garbage object holds goes, then the
    // collector's holds; the objects then free in the usual way.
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
    size_t freed = garbage.size();
    for (Object* object : held)
        object->Release();
    return freed;
}

} // namespace managed
