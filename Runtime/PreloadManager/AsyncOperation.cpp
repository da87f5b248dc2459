/*
 * Runs the end of an asynchronous operation: reference release, and a completion that is either
 * delivered or cancelled. The callback, target, user data and cleanup are set together and
 * consumed together, so a registration is delivered or cancelled once.
 */
#include "Runtime/PreloadManager/AsyncOperation.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectRegistry.h"

namespace
{
}

// Covers an operation destroyed before completion, which still holds its managed object.
AsyncOperation::~AsyncOperation()
{
    ReleaseScriptingObject();
}

void AsyncOperation::Release()
{
    // Acquire-release: every holder's writes happen before the destructor.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Copied out because the member is gone once the destructor has run.
    const MemLabelId label = m_Label;
    this->~AsyncOperation();
    VELTO_FREE(label, this);
}

void AsyncOperation::SetCompletionCallback(CompletionCallback callback, Object* target, void* userData, CleanupCallback cleanup)
{
    m_Completion = callback;
    // Kept as an id, not a pointer, so that a target destroyed in the meantime is noticed at
    // completion.
    m_Target = target != nullptr ? target->GetInstanceID() : kInstanceIDNone;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCompletion()
{
    if (CompletionCallback completion = m_Completion)
    {
        // Cleared first: the callback may run script code that asks again.
        m_Completion = nullptr;
        CleanupCallback cleanup = std::exchange(m_Cleanup, nullptr);
        void* userData = std::exchange(m_UserData, nullptr);
        const InstanceID target = std::exchange(m_Target, kInstanceIDNone);
        // Without a target object the completion is skipped, but the cleanup still receives the
        // user data.
        if (Object* object = target != kInstanceIDNone ? InstanceIDToObjectUnchecked(target) : nullptr)
            completion(object, userData);
        if (cleanup != nullptr)
            cleanup(userData);
    }
    if (ScriptingObjectPtr managed = m_ScriptingObject.GetStrongObject())
    {
        if (AsyncOperationManagedCompletionHook hook = GetAsyncOperationCompletionServices().completeManaged)
            hook(managed);
        // Letting the managed object go can run its finalizer, whose release
        // may be the last one: the operation stays alive until this returns.
        Retain();
        ReleaseScriptingObject();
        // This may destroy the operation, so no member may be touched after it.
        Release();
    }
}

// Runs the cleanup without the completion; does nothing once InvokeCompletion has consumed the
// callback. The managed object is kept.
void AsyncOperation::CancelCompletion()
{
    if (m_Completion == nullptr)
        return;
    m_Completion = nullptr;
    m_Target = kInstanceIDNone;
    CleanupCallback cleanup = std::exchange(m_Cleanup, nullptr);
    void* userData = std::exchange(m_UserData, nullptr);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::SetScriptingObject(ScriptingObjectPtr object)
{
    m_ScriptingObject.AcquireStrong(object);
}

void AsyncOperation::ReleaseScriptingObject()
{
    // The test lets the destructor call this again after InvokeCompletion has let the object go.
    if (m_ScriptingObject.HasTarget())
        m_ScriptingObject.Release();
}
