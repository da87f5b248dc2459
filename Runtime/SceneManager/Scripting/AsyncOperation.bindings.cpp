/*
 * Ties a native operation to a managed object and gives the script component the functions through
 * which a coroutine waits on it. WrapAsyncOperation takes the caller's reference, stores the
 * pointer in the new object's m_NativeHandle and binds the object to the operation;
 * ReleaseAsyncOperation undoes the binding and drops that reference. The first non-null wrap also
 * installs the bindings, so the slots are filled before a managed operation is returned to be
 * yielded.
 */
#include "Runtime/SceneManager/Scripting/AsyncOperation.bindings.h"

#include <cstring>

#include "Runtime/Mono/ScriptComponent/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponent/ScriptComponentModules.h"
#include "Runtime/PreloadManager/AsyncOperation.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
void InvokeAsyncOperationCompletionEvent(ScriptingObjectPtr managed)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    // Without the core classes or the method there is nothing to raise, and completion goes on
    // quietly.
    if (core == nullptr || core->asyncOperationInvokeCompletionEvent == nullptr)
        return;
    ScriptingMethodCall call(managed, core->asyncOperationInvokeCompletionEvent);
    call.Invoke();
}

void SetAsyncOperationCoroutineCallback(AsyncOperation& operation, int (*callback)(Object*, void*), MonoBehaviour* behaviour, void* record,
                                        void (*cleanup)(void*))
{
    operation.SetCompletionCallback(callback, behaviour, record, cleanup);
}
} // namespace

void InstallAsyncOperationBindings()
{
    // Install is given an address, so the table is static and outlives this call.
    static const AsyncOperationCompletionServices kCompletion{&InvokeAsyncOperationCompletionEvent};
    Seam<AsyncOperationCompletionServices>::Install(&kCompletion);
    ScriptComponentModules& modules = GetScriptComponentModules();
    modules.isAsyncOperationDone = [](AsyncOperation& operation) { return operation.IsDone(); };
    modules.hasCoroutineCallback = [](AsyncOperation& operation) { return operation.HasCompletionCallback(); };
    modules.setCoroutineCallback = &SetAsyncOperationCoroutineCallback;
    modules.clearCoroutineCallback = [](AsyncOperation& operation) { operation.SetCompletionCallback(nullptr, nullptr, nullptr, nullptr); };
    modules.retainAsyncOperation = [](AsyncOperation& operation) { operation.Retain(); };
    modules.releaseAsyncOperation = [](AsyncOperation& operation) { operation.Release(); };
}

ScriptingObjectRef WrapAsyncOperation(AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    const CoreScriptingClasses* core = GetCoreScriptingClassesIfPresent();
    ScriptingClass klass = core != nullptr ? core->asyncOperation : nullptr;
    // Each lookup depends on the one before it, so a missing class or field ends as a null object
    // and one check below covers all the failures. A non-null object also means a non-null handle
    // field.
    ScriptingField handle = klass != nullptr ? GetScriptingFieldByName(klass, "m_NativeHandle") : nullptr;
    ScriptingObjectRef managed = handle != nullptr ? NewScriptingObject(klass) : nullptr;
    // The initializer of a local static runs once, so later wraps skip the installation.
    static const bool s_Installed = (InstallAsyncOperationBindings(), true);
    (void)s_Installed;
    if (managed == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // The size is that of the pointer, not of the operation: the field holds the address itself.
    std::memcpy(reinterpret_cast<unsigned char*>(managed.Get()) + GetScriptingFieldOffset(handle), &operation, sizeof(operation));
    operation->SetScriptingObject(managed.Get());
    return managed;
}

void ReleaseAsyncOperation(AsyncOperation* operation)
{
    if (operation == nullptr)
        return;
    // Unbinding comes first because the release may free the operation.
    operation->ReleaseScriptingObject();
    operation->Release();
}

void AsyncOperation_InternalDestroy(intptr_t operation)
{
    ReleaseAsyncOperation(reinterpret_cast<AsyncOperation*>(operation));
}
