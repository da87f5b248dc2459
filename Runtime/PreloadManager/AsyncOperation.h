#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "Runtime/Allocator/Memory.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/CoreString.h"

// A reference-counted operation that finishes later. It is allocated under its
// own memory label (NewAsyncOperation) and freed under it when the last
// reference goes. On completion its native callback runs once, then the
// managed completed event (through the hook the scripting layer installs);
// an operation dropped before it ran hears only its cancellation callback.
class AsyncOperation
{
public:
    using Callback = void (*)(AsyncOperation& operation, void* userData);

    explicit AsyncOperation(MemLabelId label) : m_Label(label) {}
    virtual ~AsyncOperation() = default;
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

    void SetCompletionCallback(Callback callback, void* userData)
    {
        m_Completion = callback;
        m_UserData = userData;
    }
    void SetCancellationCallback(Callback callback) { m_Cancellation = callback; }
    // The plain callback of an operation that will never run.
    void InvokeCancellation();

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    Callback m_Completion = nullptr;
    Callback m_Cancellation = nullptr;
    void* m_UserData = nullptr;
    bool m_CompletionInvoked = false;
};

template <class T, class... Args> T* NewAsyncOperation(MemLabelId label, Args&&... args)
{
    void* memory = VELTO_MALLOC_ALIGNED(label, sizeof(T), alignof(T));
    return new (memory) T(label, std::forward<Args>(args)...);
}

// The managed completed event of an operation, raised by the scripting layer
// once it wraps operations; without it completion is native only.
using AsyncOperationManagedCompletionHook = void (*)(AsyncOperation& operation);
void SetAsyncOperationManagedCompletionHook(AsyncOperationManagedCompletionHook hook);
