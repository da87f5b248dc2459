#pragma once

#include <cstdint>

// Every engine object is known by a 32-bit instance id: objects created at run
// time get negative even ids, objects loaded from files positive even ids from
// the persistent manager; 0 names no object. The registry's map from id to
// object is in InstanceIDMap.h.
using InstanceID = int32_t;
constexpr InstanceID kInstanceIDNone = 0;
