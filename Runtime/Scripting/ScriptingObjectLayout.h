#pragma once

#include <atomic>
#include <cstddef>

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;

// Where a managed wrapper of an engine object keeps the native object: its
// first instance field, m_CachedPtr, right after the 16-byte object header.
// It holds the native object's address, or 0 once the native object is gone
// or was never bound. This header is the one place that reads or writes it.
constexpr size_t kCachedPtrOffset = 16;

inline Object*& CachedPtrSlot(ScriptingObjectPtr wrapper)
{
    return *reinterpret_cast<Object**>(reinterpret_cast<unsigned char*>(wrapper) + kCachedPtrOffset);
}

// Wrappers are bound under the object-registry lock and read from any thread
// without it, so the field is accessed atomically.
inline Object* ReadCachedPtr(ScriptingObjectPtr wrapper)
{
    return std::atomic_ref<Object*>(CachedPtrSlot(wrapper)).load(std::memory_order_acquire);
}

inline void WriteCachedPtr(ScriptingObjectPtr wrapper, Object* native)
{
    std::atomic_ref<Object*>(CachedPtrSlot(wrapper)).store(native, std::memory_order_release);
}
