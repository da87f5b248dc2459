#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Utilities/Seam.h"

// How native code holds a managed object: a GC handle of the managed runtime,
// its mode and, for a strong handle, the object itself. Every engine Object
// holds its managed wrapper through one; other records that keep managed
// objects use the same holder. The scripting bridge owns the runtime's handles
// and installs the operations below (IScriptingObjectHandles); reading a
// holder's object as a counted reference is the bridge's
// (GetScriptingObjectFromHandle).

namespace managed
{
class Object;
}
using ScriptingObjectPtr = managed::Object*;

enum ScriptingHandleMode : int32_t
{
    kScriptingHandleNone = 0,
    kScriptingHandleWeak = 1,
    kScriptingHandleStrongPinned = 2,
};

// The runtime's handles are 32-bit; the holder keeps them zero-extended, and
// all bits set for none.
constexpr int64_t kScriptingHandleInvalid = -1;

// What a holder needs of the scripting bridge.
class IScriptingObjectHandles
{
public:
    virtual ~IScriptingObjectHandles() = default;

    // A weak handle (one that does not follow an object its finalizer keeps
    // alive) or a strong one, which pins its object.
    virtual uint32_t NewHandle(ScriptingObjectPtr /*object*/, bool /*weak*/) { return 0; }
    virtual void FreeHandle(uint32_t /*handle*/) {}
    // Marks the wrapper as no longer backed by a native object (its
    // m_CachedPtr becomes 0).
    virtual void ClearCachedPtr(ScriptingObjectPtr /*wrapper*/) {}
};
// The null default until the scripting bridge installs its handles; without
// them a holder can only be empty. Read on every thread that holds objects.
VELTO_SEAM_SHARED(IScriptingObjectHandles, GetScriptingObjectHandles, "")

// Invariants: handle -1 goes with mode 0 and no cached object once released;
// a weak holder never caches its object (a weak target may vanish); a strong
// holder caches it, and the pinned handle keeps the pointer valid.
//
// Threads: the fields are read without a lock (the mode last written, first
// read), so a reader on another thread sees either the empty holder or the
// complete one. Writers serialise among themselves (wrappers are bound under
// the object-registry lock).
struct ScriptingObjectHandle
{
    int64_t handle = kScriptingHandleInvalid;
    ScriptingHandleMode mode = kScriptingHandleNone;
    ScriptingObjectPtr cachedObject = nullptr;

    ScriptingObjectHandle() = default;
    // A holder owns its handle: it is released, never copied.
    ScriptingObjectHandle(const ScriptingObjectHandle&) = delete;
    ScriptingObjectHandle& operator=(const ScriptingObjectHandle&) = delete;

    // Stores the mode; a null object leaves no handle. Mode 1 takes a weak
    // handle and caches nothing; any other mode a pinned strong handle that
    // caches the object. Releases what the holder held first.
    void Acquire(ScriptingObjectPtr object, ScriptingHandleMode newMode);
    void AcquireWeak(ScriptingObjectPtr object) { Acquire(object, kScriptingHandleWeak); }
    void AcquireStrong(ScriptingObjectPtr object) { Acquire(object, kScriptingHandleStrongPinned); }
    // Empties the holder, then frees the handle (so that a finalizer the
    // freeing runs finds the holder empty); an empty holder stays empty.
    void Release();
    // Frees the handle and leaves the fields as they are: only for a holder
    // that is being destroyed.
    void FreeHandle();

    bool HasTarget() const { return LoadHandle() != kScriptingHandleInvalid; }
    int64_t LoadHandle() const { return std::atomic_ref<int64_t>(const_cast<int64_t&>(handle)).load(std::memory_order_acquire); }
    ScriptingHandleMode LoadMode() const
    {
        return std::atomic_ref<ScriptingHandleMode>(const_cast<ScriptingHandleMode&>(mode)).load(std::memory_order_acquire);
    }
    // The object of a strong holder (borrowed: the handle keeps it alive);
    // null for any other.
    ScriptingObjectPtr GetStrongObject() const
    {
        if (LoadMode() != kScriptingHandleStrongPinned)
            return nullptr;
        return std::atomic_ref<ScriptingObjectPtr>(const_cast<ScriptingObjectPtr&>(cachedObject)).load(std::memory_order_acquire);
    }

private:
    void Store(int64_t newHandle, ScriptingHandleMode newMode, ScriptingObjectPtr newCachedObject);
};
