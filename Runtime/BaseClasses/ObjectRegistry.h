#pragma once

#include <cstddef>

#include "Runtime/BaseClasses/InstanceID.h"

class Object;

// The object registry: every live engine object by instance id, under one
// recursive mutex that the managed-wrapper binding takes too.
//
// Threads: registration and removal take the lock. The lookups below take no
// registry lock but are safe against registration and removal on other
// threads: the map changes only under a writer lock that they read under. An
// object found may still be destroyed right after by its owner; callers that
// keep using it hold the registry lock or own the object's lifetime.

void LockObjectRegistry();
void UnlockObjectRegistry();

class ObjectRegistryLock
{
public:
    ObjectRegistryLock() { LockObjectRegistry(); }
    ~ObjectRegistryLock() { UnlockObjectRegistry(); }
    ObjectRegistryLock(const ObjectRegistryLock&) = delete;
    ObjectRegistryLock& operator=(const ObjectRegistryLock&) = delete;
};

// The id-to-object map itself is in InstanceIDMap.h; read it only with the
// registry locked.

// The next negative even id: the counter steps by -2 atomically. Scene handles
// are taken from it too.
InstanceID NextLowestInstanceID();

// The registered object, or null; never loads.
Object* InstanceIDToObjectIfLoaded(InstanceID instanceID);
// The registered object; else an object the persistent manager has already
// read but not yet integrated; else null. Never loads, so it is safe while a
// file is being read. It takes the persistent manager's integration lock,
// which comes before the registry lock: never call it with the registry locked.
Object* InstanceIDToObjectNoLoad(InstanceID instanceID);
// The registered object; else, for a positive id, the object the persistent
// manager loads; else null. No shortcut for 0 (which nothing holds).
Object* InstanceIDToObjectUnchecked(InstanceID instanceID);

// Number of registered objects.
size_t GetRegisteredObjectCount();
