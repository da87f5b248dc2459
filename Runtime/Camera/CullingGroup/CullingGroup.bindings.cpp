/*
 * Ends native culling groups for their managed objects by two routes. An explicit dispose destroys
 * the group at once, while the finalizer route logs an error and then destroys it here or through
 * a main-thread callback, depending on the calling thread. Both go through one function whose void
 * pointer parameter fits that callback.
 */
#include "Runtime/Camera/CullingGroup/CullingGroup.bindings.h"

#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/MainThread.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"

namespace
{

void DestroyCullingGroupNow(void* group)
{
    DestroyCullingGroup(static_cast<CullingGroup*>(group));
}
} // namespace

void DisposeNativeCullingGroup(intptr_t group)
{
    if (group != 0)
        DestroyCullingGroupNow(reinterpret_cast<void*>(group));
}

void ReleaseUndisposedCullingGroup(intptr_t group)
{
    // Logged before the check for 0, so the script's mistake is reported even when there is
    // nothing to destroy.
    ErrorString(
        "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.");
    if (group == 0)
        return;
    if (CurrentThreadIsMainThread())
    {
        DestroyCullingGroupNow(reinterpret_cast<void*>(group));
        return;
    }
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleMainThreadCallback(&DestroyCullingGroupNow, reinterpret_cast<void*>(group));
}

void CullingGroup_DisposeInternal(ScriptingObjectPtr self)
{
    DisposeNativeCullingGroup(GetPointerHolderSelfAddress(self));
}

void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    ReleaseUndisposedCullingGroup(GetPointerHolderSelfAddress(self));
}
