/*
 * Ties engine objects to their managed wrappers in both directions: the wrapper stores the native
 * pointer, and the native object holds a handle to the wrapper. A request for a wrapper answers
 * the bound one if there is one, else picks a managed class by native type and makes an instance,
 * which BindScriptingWrapper binds under the object registry lock.
 */
#include "Runtime/Scripting/ScriptingWrappers.h"

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/GCHandle.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectLayout.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
class RuntimeObjectHandles final : public IScriptingObjectHandles
{
public:
    uint32_t NewHandle(ScriptingObjectPtr object, bool weak) override
    {
        return managed::NewGCHandle(object, weak ? managed::kGCHandleWeak : managed::kGCHandleStrong);
    }
    void FreeHandle(uint32_t handle) override { managed::FreeGCHandle(handle); }
    // From here on GetCachedNativePointer answers null for the wrapper, and
    // ScriptingObjectToNativeOrThrow raises.
    void ClearCachedPtr(ScriptingObjectPtr wrapper) override { WriteCachedPtr(wrapper, nullptr); }
};

RuntimeObjectHandles s_RuntimeObjectHandles;
} // namespace

void InstallScriptingObjectHandles()
{
    Seam<IScriptingObjectHandles>::Install(&s_RuntimeObjectHandles);
}

ScriptingObjectRef GetScriptingHandleTarget(int64_t handle)
{
    // Tested before the cast, so the invalid value never reaches the runtime as a handle.
    if (handle == kScriptingHandleInvalid)
        return nullptr;
    return managed::GetGCHandleTarget(static_cast<managed::GCHandle>(handle));
}

ScriptingObjectRef GetScriptingObjectFromHandle(const ScriptingObjectHandle& holder)
{
    if (ScriptingObjectPtr strong = holder.GetStrongObject())
        return strong;
    return GetScriptingHandleTarget(holder.LoadHandle());
}

Object* GetCachedNativePointer(ScriptingObjectPtr wrapper)
{
    return wrapper ? ReadCachedPtr(wrapper) : nullptr;
}

InstanceID GetInstanceIDFromScriptingObject(ScriptingObjectPtr wrapper)
{
    Object* native = GetCachedNativePointer(wrapper);
    return native ? native->GetInstanceID() : kInstanceIDNone;
}

ScriptingObjectRef GetOrCreateScriptingWrapper(Object* native)
{
    if (native == nullptr)
        return nullptr;
    // This look takes no lock; two threads may both find nothing and both make a wrapper, which
    // BindScriptingWrapper settles.
    if (ScriptingObjectRef bound = GetScriptingObjectFromHandle(native->GetScriptingObjectHandle()))
        return bound;
    if (native->ManagesOwnScriptingObject())
        return nullptr;
    ScriptingManager* manager = GetScriptingManager();
    if (manager == nullptr)
        return nullptr;
    const Type* root = TypeOf<Object>();
    // The nearest type with a class wins: for C derived from B, where only B has one, C misses and
    // B answers. The root type is left out, so it never supplies the class.
    for (const Type* type = native->GetType(); type != nullptr && type != root; type = type->GetBaseClass())
    {
        if (ScriptingClass klass = manager->GetClassForNativeType(type->GetRuntimeTypeIndex()))
            return NewScriptingWrapperObject(klass, native);
    }
    return nullptr;
}

namespace
{
// Waiting for the registry lock is a native stretch, so that a collection
// need not wait for a thread that waits for the lock.
class ObjectRegistryLockForBinding
{
public:
    ObjectRegistryLockForBinding()
    {
        // The native stretch covers only the wait and ends with the constructor, before the
        // binding touches managed objects.
        managed::NativeCodeScope waiting;
        LockObjectRegistry();
    }
    ~ObjectRegistryLockForBinding() { UnlockObjectRegistry(); }
    ObjectRegistryLockForBinding(const ObjectRegistryLockForBinding&) = delete;
    ObjectRegistryLockForBinding& operator=(const ObjectRegistryLockForBinding&) = delete;
};
} // namespace

ScriptingObjectRef BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* native)
{
    ObjectRegistryLockForBinding lock;
    // Asked again under the lock: a thread that comes second gets the first one's wrapper, and its
    // own stays unbound.
    if (ScriptingObjectRef bound = GetScriptingObjectFromHandle(native->GetScriptingObjectHandle()))
        return bound;
    // The pointer is written first, so that a wrapper found through the native object's handle
    // already leads back to it.
    WriteCachedPtr(wrapper, native);
    native->SetCachedScriptingObject(wrapper);
    return wrapper;
}

void RaiseNativeObjectMissing()
{
    managed::RaiseNullReferenceException("");
}
