#pragma once

#include <cstdint>

#include "Runtime/Camera/CullingGroup/CullingGroup.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// The internal calls of VeltoEngine.CullingGroup, whose managed object holds
// its native group in m_Ptr, and what they do to the native group
// (DestroyCullingGroup: the group's destructor, then its memory freed under
// "Culling").
//
// Threads: main thread. The managed runtime runs finalizers on the main
// thread too; the release below still holds when a group reaches it from
// another thread.

// Destroys the group at once; 0 is ignored.
void DisposeNativeCullingGroup(intptr_t group);
// A group the script never disposed: logs "Culling group was not disposed.
// You have to call Dispose explicitly from the main thread. This will likely
// result in a crash." on the calling thread, then destroys the group on the
// main thread (at once when called there, else at the main thread's next
// step of queued calls), since the culling state belongs to the main thread.
// Without the queue of main-thread calls (shut-down) the group is left.
void ReleaseUndisposedCullingGroup(intptr_t group);

// Both raise System.ArgumentNullException for "_velto_self" when the managed
// object is null or holds no group, before anything else.
void CullingGroup_DisposeInternal(ScriptingObjectPtr self);
void CullingGroup_FinalizerFailure(ScriptingObjectPtr self);
