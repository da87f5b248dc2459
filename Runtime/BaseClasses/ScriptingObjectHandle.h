#pragma once

#include <cstdint>

// How an engine object holds its managed wrapper: a GC handle of the managed
// runtime and the wrapper it names. The scripting bridge owns the handles; it
// installs the operations below when the runtime starts.

struct ScriptingObject;
using ScriptingObjectPtr = ScriptingObject*;

enum ScriptingHandleMode : int32_t
{
    kScriptingHandleNone = 0,
    kScriptingHandleWeak = 1,
    kScriptingHandleStrongPinned = 2,
};

constexpr int32_t kScriptingHandleInvalid = -1;

struct ScriptingObjectHandle
{
    int32_t handle = kScriptingHandleInvalid;
    ScriptingHandleMode mode = kScriptingHandleNone;
    ScriptingObjectPtr cachedObject = nullptr;

    bool HasTarget() const { return handle != kScriptingHandleInvalid; }
};

// What an object needs of the scripting bridge to hold its wrapper.
class IScriptingObjectHandles
{
public:
    virtual int32_t NewStrongHandle(ScriptingObjectPtr wrapper) = 0;
    virtual void FreeHandle(int32_t handle) = 0;
    // Marks the wrapper as no longer backed by a native object (its
    // m_CachedPtr becomes 0).
    virtual void ClearCachedPtr(ScriptingObjectPtr wrapper) = 0;

protected:
    ~IScriptingObjectHandles() = default;
};

// Null until the scripting bridge installs its handles (and after it removes
// them); without them no object can hold a wrapper.
IScriptingObjectHandles* GetScriptingObjectHandles();
void SetScriptingObjectHandles(IScriptingObjectHandles* handles);
