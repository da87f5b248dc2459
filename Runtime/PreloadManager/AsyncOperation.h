#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/BaseClasses/ScriptingObjectHandle.h"
#include "Runtime/Utilities/Seam.h"

class Object;

// A reference-counted operation that finishes later (loads, unloading unused
// assets, permission requests). It is allocated under its own memory label
// (NewAsyncOperation) and freed under it by the last release, whichever holder
// that is: the engine, a waiting coroutine or the managed object.
//
// Completion, run once by the operation's owner on the main thread: first the
// waiter (one native callback with its target object and user data, then the
// waiter's clean-up), then the managed VeltoEngine.AsyncOperation's completed
// event, after which the operation lets its managed object go. A waiter
// whose target object is gone is not called, but its clean-up still runs, so
// the waiter's user data is released exactly once (by completion or by
// CancelCompletion).
//
// Threads: the reference count may change on any thread (the loading thread
// holds references); everything else is main-thread only.
class AsyncOperation
{
public:
    // The int the callback returns is the waiter's own; completion ignores it.
    using CompletionCallback = int (*)(Object* target, void* userData);
    using CleanupCallback = void (*)(void* userData);

    explicit AsyncOperation(MemLabelId label) : m_Label(label) {}
    // Releases the managed object when one is still held.
    virtual ~AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    virtual void InvokeCompletion();

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Destroys and frees the operation with the last reference.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // The waiter: a callback, the object it is for (kept by instance id; null
    // for none), its user data and the clean-up that releases that data.
    // Nulls clear the waiter without calling anything.
    void SetCompletionCallback(CompletionCallback callback, Object* target, void* userData, CleanupCallback cleanup);
    bool HasCompletionCallback() const { return m_Completion != nullptr; }
    // An operation that will never complete (dropped at shut-down): only the
    // waiter's clean-up runs. Nothing happens without a waiter.
    void CancelCompletion();

    // Holds the managed object strongly until completion has raised its
    // event (or ReleaseScriptingObject), so that a script that drops the
    // object but listens to its event still hears it.
    void SetScriptingObject(ScriptingObjectPtr object);
    void ReleaseScriptingObject();
    bool HasScriptingObject() const { return m_ScriptingObject.HasTarget(); }
    ScriptingObjectPtr GetScriptingObject() const { return m_ScriptingObject.GetStrongObject(); }

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    CompletionCallback m_Completion = nullptr;
    CleanupCallback m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    InstanceID m_Target = kInstanceIDNone;
    ScriptingObjectHandle m_ScriptingObject;
};

template <class T, class... Args> T* NewAsyncOperation(MemLabelId label, Args&&... args)
{
    void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(T), alignof(T));
    return new (memory) T(label, std::forward<Args>(args)...);
}

// Raises the managed completed event on an operation's managed object;
// installed by the scripting layer (without it completion is native only).
using AsyncOperationManagedCompletionHook = void (*)(ScriptingObjectPtr managedOperation);

// The seam the sources above are installed through (null: the default stated
// there).
struct AsyncOperationCompletionServices
{
    AsyncOperationManagedCompletionHook completeManaged = nullptr;
};
VELTO_SEAM_SHARED(AsyncOperationCompletionServices, GetAsyncOperationCompletionServices, "")
