#pragma once

#include <cstdint>

// The internal calls of VeltoEngine.CullingGroup, whose managed object holds
// its native group in m_Ptr.
//
// Threads: DisposeInternal on the main thread; FinalizerFailure on the
// managed finalizer's thread.

// The culling module's destruction of one of its groups (the group's
// destructor, then its memory freed under "Culling"); installed by that
// module. Without it no native group exists to be destroyed.
using CullingGroupDestroyFunction = void (*)(void* group);
void SetCullingGroupDestroyFunction(CullingGroupDestroyFunction destroy);

// Destroys the group at once; 0 is ignored.
void CullingGroup_DisposeInternal(intptr_t group);
// A group the script never disposed: logs "Culling group was not disposed.
// You have to call Dispose explicitly from the main thread. This will likely
// result in a crash." on the calling thread, then destroys the group on the
// main thread (at once when called there, else at the main thread's next
// step of queued calls), since the culling state belongs to the main thread.
// Without the queue of main-thread calls (shut-down) the group is left.
void CullingGroup_FinalizerFailure(intptr_t group);
