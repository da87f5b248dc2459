/*
 * Links native asynchronous operations to the managed objects that scripts hold. Wrapping creates
 * the managed object, writes the native pointer into its m_NativeHandle field, records the pair in
 * one shared list and installs a completion hook. When the hook runs, it finds the managed object
 * through that list and invokes its completion method. Destruction drops the pair first and then
 * releases the native operation.
 */
#include "Runtime/Export/AsyncOperation.bindings.h"

#include <cstring>

#include "Runtime/PreloadManager/AsyncOperation.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// The managed object of each wrapped operation, held weakly: the managed
// object owns the operation, not the other way round.
struct ManagedOperationLink
{
    AsyncOperation* operation;
    // Heap allocated by WrapAsyncOperation and deleted in Unbind, so growing or erasing the list
    // moves only this pointer.
    ScriptingObjectHandle* managed;
};

dynamic_array<ManagedOperationLink>& ManagedOperationLinks()
{
    static dynamic_array<ManagedOperationLink> s_Links(kMemScriptManager);
    return s_Links;
}

ScriptingObjectRef ManagedObjectOf(AsyncOperation& operation)
{
    for (const ManagedOperationLink& link : ManagedOperationLinks())
        if (link.operation == &operation)
            return GetScriptingObjectFromHandle(*link.managed);
    return nullptr;
}

void Unbind(AsyncOperation& operation)
{
    dynamic_array<ManagedOperationLink>& links = ManagedOperationLinks();
    for (size_t i = 0; i < links.size(); ++i)
    {
        if (links[i].operation != &operation)
            continue;
        links[i].managed->Release();
        delete links[i].managed;
        links.erase(links.begin() + i);
        return;
    }
}

void InvokeManagedCompletion(AsyncOperation& operation)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingObjectRef managed = ManagedObjectOf(operation);
    if (managed == nullptr || core == nullptr || core->asyncOperationInvokeCompletionEvent == nullptr)
        return;
    ScriptingMethodCall call(managed.Get(), core->asyncOperationInvokeCompletionEvent);
    call.Invoke();
}
} // namespace

ScriptingObjectRef WrapAsyncOperation(AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingClass klass = core != nullptr ? core->asyncOperation : nullptr;
    // Each step runs only if the one before succeeded, so a missing class, missing field or failed
    // creation all end in the single null check below.
    ScriptingField handle = klass != nullptr ? GetScriptingFieldByName(klass, "m_NativeHandle") : nullptr;
    ScriptingObjectRef managed = handle != nullptr ? NewScriptingObject(klass) : nullptr;
    if (managed == nullptr)
    {
        // The caller's reference is consumed even on failure, so the pointer must not be used
        // after a null result.
        operation->Release();
        return nullptr;
    }
    std::memcpy(reinterpret_cast<unsigned char*>(managed.Get()) + GetScriptingFieldOffset(handle), &operation, sizeof(operation));
    auto* link = new ScriptingObjectHandle();
    link->AcquireWeak(managed.Get());
    ManagedOperationLinks().push_back(ManagedOperationLink{operation, link});
    SetAsyncOperationManagedCompletionHook(&InvokeManagedCompletion);
    return managed;
}

void ReleaseAsyncOperation(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    // Links are matched by address, so the entry must go before Release can free the operation.
    Unbind(*operation);
    operation->Release();
}

void AsyncOperation_InternalDestroy(intptr_t operation)
{
    ReleaseAsyncOperation(reinterpret_cast<AsyncOperation*>(operation));
}
