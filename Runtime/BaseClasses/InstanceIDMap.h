#pragma once

#include <cstdint>

#include "Runtime/Utilities/HashMap.h"

// Every engine object is known by a 32-bit instance id: objects created at run
// time get negative even ids, objects loaded from files positive even ids from
// the persistent manager; 0 names no object.
using InstanceID = int32_t;
constexpr InstanceID kInstanceIDNone = 0;

// The object registry's map from instance id to object. Find answers end() for
// an id that is not registered; an entry's object is never null while it is
// in the map. Read it only with the registry locked (ObjectRegistry.h), or
// through the registry's lookups, which are safe against concurrent
// registration.
class Object;
using InstanceIDMap = HashMap32<Object*>;
static_assert(sizeof(InstanceIDMap::Bucket) == 16, "instance-id entries are {hash, id, object}");
