/*
 * Traverses the graph of managed references depth-first while the world is stopped, with an
 * explicit stack in place of recursion, and hands matching objects to the callback in batches.
 * Every walk call between begin and end shares the same marks, so an object reached from one root
 * is not reported again from a later one. A walk that began must be ended, because the world stays
 * stopped and its lock held until then.
 */
#include "Host/ManagedRuntime/LiveWalk.h"

#include "Host/ManagedRuntime/Class.h"
#include "Host/ManagedRuntime/RuntimeInternal.h"

namespace managed
{

struct LiveObjectWalk
{
    const Class* filter;
    LiveObjectReport report;
    void* userData;
    WorldCallback startWorld;
    dynamic_array<Object*> visited{kMemMono};
    dynamic_array<Object*> stack{kMemMono};
    dynamic_array<Object*> batch{kMemMono};
};

static void Flush(LiveObjectWalk* walk)
{
    if (walk->batch.empty())
        return;
    if (walk->report)
        walk->report(walk->batch.data(), walk->batch.size(), walk->userData);
    walk->batch.clear();
}

static void Visit(LiveObjectWalk* walk, Object* object)
{
    // The mark is set when an object is pushed, not when it is popped, so shared objects and
    // cycles enter the stack once.
    if (!object || (object->GetFlags() & kObjectWalkMarked))
        return;
    ObjectInternals::SetFlags(object, kObjectWalkMarked);
    walk->visited.push_back(object);
    walk->stack.push_back(object);
}

static void Drain(LiveObjectWalk* walk)
{
    while (!walk->stack.empty())
    {
        Object* object = walk->stack.back();
        walk->stack.pop_back();
        // The filter decides only what is reported; references of an object that does not match
        // are still followed.
        if (!walk->filter || object->GetClass()->IsSubclassOf(walk->filter))
        {
            walk->batch.push_back(object);
            if (walk->batch.size() == kLiveObjectWalkBatchSize)
                Flush(walk);
        }
        ForEachReference(object, [walk](Object** slot) { Visit(walk, *slot); });
    }
    Flush(walk);
}

LiveObjectWalk* BeginLiveObjectWalk(const Class* filter, size_t expectedCount, LiveObjectReport report, void* userData,
                                    WorldCallback stopWorld, WorldCallback startWorld)
{
    // Stays locked on success until EndLiveObjectWalk; only the failure path unlocks here.
    LockAsNativeCode(GetWorldMutex());
    if (!StopTheWorld())
    {
        GetWorldMutex().Unlock();
        return nullptr;
    }
    if (stopWorld)
        stopWorld();
    LiveObjectWalk* walk = new LiveObjectWalk();
    walk->filter = filter;
    walk->report = report;
    walk->userData = userData;
    walk->startWorld = startWorld;
    walk->visited.reserve(expectedCount);
    walk->batch.reserve(kLiveObjectWalkBatchSize);
    return walk;
}

void WalkLiveObjectsFromStatics(LiveObjectWalk* walk)
{
    if (!walk)
        return;
    for (Object* root : GetStaticRoots())
        Visit(walk, root);
    Drain(walk);
}

void WalkLiveObjectsFromRoot(Object* root, LiveObjectWalk* walk)
{
    if (!walk)
        return;
    Visit(walk, root);
    Drain(walk);
}

void EndLiveObjectWalk(LiveObjectWalk* walk)
{
    if (!walk)
        return;
    // A mark left behind would make a later walk skip the object, so this covers unreported
    // objects too and runs before other threads resume.
    for (Object* object : walk->visited)
        ObjectInternals::ClearFlags(object, kObjectWalkMarked);
    WorldCallback startWorld = walk->startWorld;
    delete walk;
    if (startWorld)
        startWorld();
    ResumeTheWorld();
    GetWorldMutex().Unlock();
}

} // namespace managed
