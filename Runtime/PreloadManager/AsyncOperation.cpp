#include "Runtime/PreloadManager/AsyncOperation.h"

namespace
{
std::atomic<AsyncOperationManagedCompletionHook> s_AsyncOperationManagedCompletion{nullptr};
}

void SetAsyncOperationManagedCompletionHook(AsyncOperationManagedCompletionHook hook)
{
    s_AsyncOperationManagedCompletion.store(hook, std::memory_order_release);
}

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemLabelId label = m_Label;
    this->~AsyncOperation();
    VELTO_FREE(label, this);
}

void AsyncOperation::InvokeCompletion()
{
    if (m_CompletionInvoked)
        return;
    m_CompletionInvoked = true;
    if (m_Completion != nullptr)
        m_Completion(*this, m_UserData);
    if (AsyncOperationManagedCompletionHook hook = s_AsyncOperationManagedCompletion.load(std::memory_order_acquire))
        hook(*this);
}

void AsyncOperation::InvokeCancellation()
{
    if (m_Cancellation != nullptr)
        m_Cancellation(*this, m_UserData);
}
