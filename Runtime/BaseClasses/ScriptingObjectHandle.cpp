#include "Runtime/BaseClasses/ScriptingObjectHandle.h"

#include "Runtime/Logging/LogAssert.h"

// The mode goes last when a holder fills and first when it empties, so that an
// unlocked reader that sees mode 2 also sees the object.
void ScriptingObjectHandle::Store(int64_t newHandle, ScriptingHandleMode newMode, ScriptingObjectPtr newCachedObject)
{
    std::atomic_ref<ScriptingHandleMode> modeRef(mode);
    if (newMode == kScriptingHandleNone)
        modeRef.store(newMode, std::memory_order_release);
    std::atomic_ref<ScriptingObjectPtr>(cachedObject).store(newCachedObject, std::memory_order_release);
    std::atomic_ref<int64_t>(handle).store(newHandle, std::memory_order_release);
    if (newMode != kScriptingHandleNone)
        modeRef.store(newMode, std::memory_order_release);
}

void ScriptingObjectHandle::Acquire(ScriptingObjectPtr object, ScriptingHandleMode newMode)
{
    Release();
    if (object == nullptr)
    {
        std::atomic_ref<ScriptingHandleMode>(mode).store(newMode, std::memory_order_release);
        return;
    }
    const bool installed = Seam<IScriptingObjectHandles>::IsInstalled();
    DebugAssertMsg(installed, "a managed object exists only while the scripting bridge is installed");
    if (!installed)
        return;
    const bool weak = newMode == kScriptingHandleWeak;
    const uint32_t newHandle = GetScriptingObjectHandles().NewHandle(object, weak);
    Store(static_cast<int64_t>(newHandle), newMode, weak ? nullptr : object);
}

void ScriptingObjectHandle::Release()
{
    // Emptied first: freeing the last handle of an object can run its
    // finalizer, which may reach this holder again.
    const int64_t current = LoadHandle();
    Store(kScriptingHandleInvalid, kScriptingHandleNone, nullptr);
    if (current == kScriptingHandleInvalid)
        return;
    GetScriptingObjectHandles().FreeHandle(static_cast<uint32_t>(current));
}

void ScriptingObjectHandle::FreeHandle()
{
    const int64_t current = LoadHandle();
    if (current == kScriptingHandleInvalid)
        return;
    GetScriptingObjectHandles().FreeHandle(static_cast<uint32_t>(current));
}
