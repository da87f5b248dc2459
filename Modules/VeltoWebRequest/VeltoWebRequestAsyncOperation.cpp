/*
 * Ties an operation that managed code waits on to the web request behind it. The constructor takes
 * a reference on the request, and DropRequest gives it back after the completion has run or at
 * destruction, whichever comes first. Without a request the operation counts as done.
 */
#include "Modules/VeltoWebRequest/VeltoWebRequestAsyncOperation.h"

#include "Modules/VeltoWebRequest/VeltoWebRequest.h"

VeltoWebRequestAsyncOperation* VeltoWebRequestAsyncOperation::Create(VeltoWebRequest* request)
{
    return NewAsyncOperation<VeltoWebRequestAsyncOperation>(kMemWebRequest, request);
}

VeltoWebRequestAsyncOperation::VeltoWebRequestAsyncOperation(MemLabelId label, VeltoWebRequest* request)
    : AsyncOperation(label), m_Request(request)
{
    if (m_Request != nullptr)
        m_Request->AddRef();
}

VeltoWebRequestAsyncOperation::~VeltoWebRequestAsyncOperation()
{
    DropRequest();
}

void VeltoWebRequestAsyncOperation::DropRequest()
{
    if (m_Request == nullptr)
        return;
    VeltoWebRequest* request = m_Request;
    // Cleared before the release, so a second call, as from the destructor after InvokeCompletion,
    // finds null and does nothing.
    m_Request = nullptr;
    request->Release();
}

bool VeltoWebRequestAsyncOperation::IsDone() const
{
    return m_Request == nullptr || m_Request->IsDone();
}

float VeltoWebRequestAsyncOperation::GetProgress() const
{
    // Also covers a null request, so the calls below can dereference it.
    if (IsDone())
        return 1.0f;
    int handlers = 0;
    float progress = 0.0f;
    if (m_Request->GetDownloadHandler() != nullptr)
    {
        ++handlers;
        progress += m_Request->GetDownloadProgress();
    }
    if (m_Request->GetUploadHandler() != nullptr)
    {
        ++handlers;
        progress += m_Request->GetUploadProgress();
    }
    if (handlers == 0)
        return 0.0f;
    // With both handlers present, a download at 0.5 and an upload at 1.0 give 1.5 / 2 = 0.75.
    progress /= static_cast<float>(handlers);
    return progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);
}

void VeltoWebRequestAsyncOperation::InvokeCompletion()
{
    AsyncOperation::InvokeCompletion();
    DropRequest();
}
