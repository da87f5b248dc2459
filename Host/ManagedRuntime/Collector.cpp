#include "Host/ManagedRuntime/Collector.h"

#include <algorithm>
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
// Flags-word bit of the garbage while the collector checks what finalizers
// stored.
constexpr uint32_t kGarbage = 1u << 30;
// A scratch count of a candidate found reachable.
constexpr int32_t kReached = -1;

// The marking stack, kept between collections so that a large heap does not
// pay for fresh memory each time.
dynamic_array<Object*>& MarkStack()
{
    alignas(dynamic_array<Object*>) static unsigned char storage[sizeof(dynamic_array<Object*>)];
    static dynamic_array<Object*>* stack = ::new (storage) dynamic_array<Object*>(kMemMono);
    return *stack;
}

// Marks `object` and everything it reaches among the candidates (those
// `scratchOf` answers a count for) as kReached.
template <class ScratchOf> void MarkFrom(Object* object, ScratchOf& scratchOf)
{
    dynamic_array<Object*>& stack = MarkStack();
    stack.push_back(object);
    while (!stack.empty())
    {
        Object* next = stack.back();
        stack.pop_back();
        ForEachReference(next,
                         [&stack, &scratchOf](Object** slot)
                         {
                             int32_t* scratch = *slot ? scratchOf(*slot) : nullptr;
                             if (scratch && *scratch != kReached)
                             {
                                 *scratch = kReached;
                                 stack.push_back(*slot);
                             }
                         });
    }
}

// Takes off each candidate's scratch count the references the candidates
// hold to it (trial deletion).
template <class ScratchOf> void SubtractInnerReferences(Object* object, ScratchOf& scratchOf)
{
    ForEachReference(object,
                     [&scratchOf](Object** slot)
                     {
                         if (int32_t* scratch = *slot ? scratchOf(*slot) : nullptr)
                             --*scratch;
                     });
}

// A candidate's scratch count after the inner references went: what is left
// counts the holds from outside (a Ref on a stack, a handle, a statics
// object, an object that is no candidate).
void CheckScratch(int32_t scratch)
{
    DebugAssertMsg(scratch >= 0 || scratch == kReached, "an object is referred to more often than it is counted");
    (void)scratch;
}

int32_t* CandidateScratch(Object* object)
{
    int32_t* scratch = CollectorScratch(object);
    return scratch && *scratch != kNotCollectorCandidate ? scratch : nullptr;
}

// Trial deletion with the world stopped (counts and fields agree): every
// object with a count is a candidate whose scratch count starts as its count
// (one whose count reached zero is dying on some thread, and what it holds
// counts as held from outside); the candidates' references to each other are
// taken off; what any hold from outside reaches is marked; the rest is
// garbage, retained here for the collector.
bool FindGarbage(dynamic_array<Object*>& garbage)
{
    if (!PrepareCollectorScratch())
    {
        ReleaseCollectorScratch(false);
        ErrorString("A collection was skipped: its working memory could not be had.");
        return false;
    }
    ForEachHeapObject(
        [](Object* object, int32_t* scratch)
        {
            const int32_t count = ObjectInternals::RefCount(object).load(std::memory_order_relaxed);
            if (count > 0)
                *scratch = count;
        });
    auto scratchOf = &CandidateScratch;
    ForEachHeapObject(
        [&scratchOf](Object* object, int32_t* scratch)
        {
            if (*scratch != kNotCollectorCandidate)
                SubtractInnerReferences(object, scratchOf);
        });
    ForEachHeapObject(
        [&scratchOf](Object* object, int32_t* scratch)
        {
            if (*scratch == kNotCollectorCandidate)
                return;
            CheckScratch(*scratch);
            if (*scratch > 0)
            {
                *scratch = kReached;
                MarkFrom(object, scratchOf);
            }
        });
    ForEachHeapObject(
        [&garbage](Object* object, int32_t* scratch)
        {
            if (*scratch == kNotCollectorCandidate || *scratch == kReached)
                return;
            DebugAssertMsg(*scratch == 0, "garbage with holds from outside");
            object->Retain();
            garbage.push_back(object);
        });
    ReleaseCollectorScratch(true);
    return true;
}

// With the world stopped again after finalizers ran: takes out of the
// garbage what a finalizer stored somewhere (and all it reaches); those stay
// alive. The scratch counts are the garbage's own, beside it in a parallel
// array found through a flags bit.
void KeepResurrected(dynamic_array<Object*>& garbage, dynamic_array<Object*>& resurrected)
{
    dynamic_array<int32_t> counts(garbage.size(), 0, kMemMono);
    for (size_t i = 0; i < garbage.size(); ++i)
    {
        ObjectInternals::SetFlags(garbage[i], kGarbage);
        counts[i] = ObjectInternals::RefCount(garbage[i]).load(std::memory_order_relaxed) - 1; // less the collector's hold
    }
    // The garbage is sorted by address, so a target's index is a search away.
    auto scratchOf = [&garbage, &counts](Object* object) -> int32_t*
    {
        if ((ObjectInternals::Flags(object).load(std::memory_order_relaxed) & kGarbage) == 0)
            return nullptr;
        const size_t index = static_cast<size_t>(std::lower_bound(garbage.begin(), garbage.end(), object) - garbage.begin());
        return &counts[index];
    };
    for (Object* object : garbage)
        SubtractInnerReferences(object, scratchOf);
    for (size_t i = 0; i < garbage.size(); ++i)
    {
        CheckScratch(counts[i]);
        if (counts[i] > 0)
        {
            counts[i] = kReached;
            MarkFrom(garbage[i], scratchOf);
        }
    }
    size_t kept = 0;
    for (size_t i = 0; i < garbage.size(); ++i)
    {
        Object* object = garbage[i];
        ObjectInternals::ClearFlags(object, kGarbage);
        if (counts[i] == kReached)
            resurrected.push_back(object);
        else
            garbage[kept++] = object;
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
    dynamic_array<Object*> garbage(kMemMono);
    if (!FindGarbage(garbage))
    {
        ResumeTheWorld();
        return 0;
    }
    // Nothing can reach the garbage any more once its weak handles are gone.
    ClearWeakHandles(garbage.data(), garbage.size());
    ResumeTheWorld();

    // Finalizers run while the garbage is whole, with the world running (a
    // finalizer may wait for another thread).
    dynamic_array<Object*> resurrected(kMemMono);
    if (RunGarbageFinalizers(garbage))
    {
        std::sort(garbage.begin(), garbage.end());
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
