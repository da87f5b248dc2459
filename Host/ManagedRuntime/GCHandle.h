#pragma once

#include <cstddef>
#include <cstdint>

#include "Host/ManagedRuntime/Ref.h"

namespace managed
{

// How native code keeps managed objects: a 32-bit handle id, kNoGCHandle for
// none. A strong handle keeps its object alive (it holds one reference); a
// weak handle reads null once the object's last reference went (before its
// finalizer runs; it does not follow the object if the finalizer stores it).
using GCHandle = uint32_t;
inline constexpr GCHandle kNoGCHandle = 0xFFFFFFFFu;

enum GCHandleType : uint32_t
{
    kGCHandleWeak = 1,
    kGCHandleStrong = 2,
};

// Any thread may make and free handles, inside a native stretch too (for
// the length of the call it may touch objects); reading a target gives a
// Ref, so it takes an attached thread outside native stretches (Thread.h).
//
// kNoGCHandle for a null object.
GCHandle NewGCHandle(Object* object, GCHandleType type);
// Freeing kNoGCHandle, or a handle that is already free, does nothing.
void FreeGCHandle(GCHandle handle);
// The handle's object, or null (a weak handle whose object went, a free handle).
Ref<Object> GetGCHandleTarget(GCHandle handle);
// Number of handles in use.
size_t GetGCHandleCount();

} // namespace managed
