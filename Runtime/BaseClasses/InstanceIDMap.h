#pragma once

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Utilities/HashMap.h"

// The object registry's map from instance id to object. Find answers end() for
// an id that is not registered; an entry's object is never null while it is
// in the map. Read it only with the registry locked (ObjectRegistry.h), or
// through the registry's lookups, which are safe against concurrent
// registration.
class Object;
using InstanceIDMap = HashMap32<Object*>;
static_assert(sizeof(InstanceIDMap::Bucket) == 16, "instance-id entries are {hash, id, object}");

// The map itself; read it only with the registry locked.
const InstanceIDMap& GetInstanceIDMapLocked();
