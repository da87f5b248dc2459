#pragma once

#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingTypes.h"

// GC handles and the managed wrappers of engine objects. Every engine object
// that managed code sees has exactly one wrapper, an instance of a managed
// class derived from VeltoEngine.Object whose m_CachedPtr points back at it
// (ScriptingObjectLayout.h); the native object holds its wrapper through a
// strong handle (ScriptingObjectHandle).

class Object;
struct ScriptingObjectHandle;

// Gives the holders of managed objects (ScriptingObjectHandle) the runtime's
// GC handles; done once before any engine object takes a wrapper.
void InstallScriptingObjectHandles();

// The object a handle names, or null.
ScriptingObjectRef GetScriptingHandleTarget(int64_t handle);
// A holder's object: the cached one of a strong holder, null without a
// handle, else the handle's target.
ScriptingObjectRef GetScriptingObjectFromHandle(const ScriptingObjectHandle& holder);

// The m_CachedPtr of a wrapper; null for null.
Object* GetCachedNativePointer(ScriptingObjectPtr wrapper);
// The instance id of the native object behind a wrapper; 0 for null and for a
// wrapper whose native object is gone.
InstanceID GetInstanceIDFromScriptingObject(ScriptingObjectPtr wrapper);

// The wrapper of a native object, made on first request with the managed class
// registered for its type (or its nearest base type that has one). Null for
// null, for an object whose managed object the script system makes
// (Object::ManagesOwnScriptingObject) and for a type without any class.
ScriptingObjectRef GetOrCreateScriptingWrapper(Object* native);
// Binds a new wrapper to the native object unless one is bound already (by
// another thread): answers whichever wrapper is bound afterwards.
ScriptingObjectRef BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* native);

// The native object behind the managed reference at `reference`; raises
// System.NullReferenceException with an empty message (and does not return),
// through RaiseNativeObjectMissing out of line, when the reference is null or
// its native object is gone.
[[noreturn]] void RaiseNativeObjectMissing();
inline Object* ScriptingObjectToNativeOrThrow(ScriptingObjectPtr* reference)
{
    Object* native = reference != nullptr && *reference != nullptr ? ReadCachedPtr(*reference) : nullptr;
    if (native == nullptr) [[unlikely]]
        RaiseNativeObjectMissing();
    return native;
}
template <class T> T* ScriptingObjectToNativeOrThrow(ScriptingObjectPtr* reference)
{
    return static_cast<T*>(ScriptingObjectToNativeOrThrow(reference));
}
