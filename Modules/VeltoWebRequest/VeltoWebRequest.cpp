#include "Modules/VeltoWebRequest/VeltoWebRequest.h"

#include <chrono>
#include <new>
#include <thread>

#include "Modules/VeltoWebRequest/Handlers/CertificateHandler.h"
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/Transports/TransportVFS.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestManager.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PreloadManager/AsyncOperation.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
template <class T> T* NewWebRequestObject()
{
    return new (VELTO_MALLOC(kMemWebRequest, sizeof(T))) T();
}

template <class T> void DeleteWebRequestObject(T* object)
{
    if (object == nullptr)
        return;
    object->~T();
    VELTO_FREE(kMemWebRequest, object);
}
} // namespace

bool ResolveAbsoluteRedirect(const char*, const char* location, core::string& target)
{
    const char* c = location;
    while ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z'))
        ++c;
    if (c == location || c[0] != ':' || c[1] != '/' || c[2] != '/')
        return false;
    target.assign(location);
    return true;
}

VeltoWebRequest* VeltoWebRequest::Create()
{
    VeltoWebRequest* request = new (VELTO_MALLOC(kMemWebRequest, sizeof(VeltoWebRequest))) VeltoWebRequest();
    GetVeltoWebRequestManager().Register(request);
    return request;
}

VeltoWebRequest::VeltoWebRequest() = default;

VeltoWebRequest::~VeltoWebRequest()
{
    GetVeltoWebRequestManager().Unregister(this);
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    if (m_CertificateHandler != nullptr)
        m_CertificateHandler->Release();
    DeleteWebRequestObject(m_Transport.exchange(nullptr, std::memory_order_acq_rel));
    if (m_AsyncOperation != nullptr)
        m_AsyncOperation->Release();
}

bool VeltoWebRequest::TryAddRef()
{
    int32_t count = m_RefCount.load(std::memory_order_relaxed);
    while (count > 0)
        if (m_RefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

void VeltoWebRequest::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Abort();
    this->~VeltoWebRequest();
    VELTO_FREE(kMemWebRequest, this);
}

VeltoWebRequestTransport* VeltoWebRequest::CreateTransport()
{
    if (IsLocalFileURL(m_Url.c_str()))
        return NewWebRequestObject<TransportVFS>();
    return NewWebRequestObject<TransportiPhone>();
}

void VeltoWebRequest::StoreResult(int64_t code)
{
    if (!IsWebError(code))
        return;
    int64_t current = m_Result.load(std::memory_order_acquire);
    while (!IsWebError(current))
        if (m_Result.compare_exchange_weak(current, code, std::memory_order_acq_rel))
            return;
}

int64_t VeltoWebRequest::CheckModifiable() const
{
    return GetState() == kWebRequestStateModifiable ? kWebErrorNone : kWebErrorCannotModifyRequest;
}

template <class Handler> static int64_t ReplaceHandler(Handler*& slot, Handler* handler)
{
    if (slot == handler)
        return kWebErrorNone;
    if (slot != nullptr)
        slot->Release();
    slot = handler;
    if (handler != nullptr)
        handler->AddRef();
    return kWebErrorNone;
}

int64_t VeltoWebRequest::SetUploadHandler(UploadHandler* handler)
{
    if (int64_t error = CheckModifiable())
        return error;
    return ReplaceHandler(m_UploadHandler, handler);
}

int64_t VeltoWebRequest::SetDownloadHandler(DownloadHandler* handler)
{
    if (int64_t error = CheckModifiable())
        return error;
    return ReplaceHandler(m_DownloadHandler, handler);
}

int64_t VeltoWebRequest::SetCertificateHandler(CertificateHandler* handler)
{
    if (int64_t error = CheckModifiable())
        return error;
    return ReplaceHandler(m_CertificateHandler, handler);
}

int64_t VeltoWebRequest::SetUrl(const char* url)
{
    if (int64_t error = CheckModifiable())
        return error;
    m_Url.assign(url != nullptr ? url : "");
    return kWebErrorNone;
}

int64_t VeltoWebRequest::SetMethod(uint32_t method)
{
    if (int64_t error = CheckModifiable())
        return error;
    m_CustomMethod.assign("");
    m_Method = method;
    return kWebErrorNone;
}

int64_t VeltoWebRequest::SetCustomMethod(const char* method)
{
    if (int64_t error = CheckModifiable())
        return error;
    m_CustomMethod.assign(method != nullptr ? method : "");
    m_Method = kWebRequestMethodCustom;
    return kWebErrorNone;
}

int64_t VeltoWebRequest::SetChunkedTransfer(bool chunked)
{
    if (int64_t error = CheckModifiable())
        return error;
    m_ChunkedTransfer = chunked;
    return kWebErrorNone;
}

int64_t VeltoWebRequest::SetRequestHeader(const char* name, const char* value, bool replace)
{
    if (int64_t error = CheckModifiable())
        return error;
    return ::SetRequestHeader(m_Headers, name != nullptr ? name : "", value != nullptr ? value : "", replace);
}

int64_t VeltoWebRequest::SetRedirectLimit(int limit)
{
    return m_Redirect.SetRedirectLimit(limit);
}

int64_t VeltoWebRequest::GetResponseCode()
{
    Mutex::AutoUnlock lock(m_Mutex);
    const StatusHelper* last = m_Responses.GetLast();
    return last != nullptr ? last->GetStatusCode() : 0;
}

void VeltoWebRequest::SetAsyncOperation(AsyncOperation* operation)
{
    if (operation != nullptr)
        operation->Retain();
    if (m_AsyncOperation != nullptr)
        m_AsyncOperation->Release();
    m_AsyncOperation = operation;
}

JobFence VeltoWebRequest::GetLastJobFence()
{
    Mutex::AutoUnlock lock(m_FenceMutex);
    return m_LastJobFence;
}

float VeltoWebRequest::GetDownloadProgress()
{
    if (IsDone())
        return 1.0f;
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetProgress() : 0.0f;
}

uint64_t VeltoWebRequest::GetDownloadedBytes()
{
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetBytesReceived() : 0;
}

float VeltoWebRequest::GetUploadProgress()
{
    if (IsDone())
        return 1.0f;
    return m_UploadHandler != nullptr ? m_UploadHandler->GetProgress() : 0.0f;
}

uint64_t VeltoWebRequest::GetUploadedBytes()
{
    return m_UploadHandler != nullptr ? m_UploadHandler->GetPosition() : 0;
}

int64_t VeltoWebRequest::Send()
{
    if (GetState() != kWebRequestStateModifiable)
        return kWebErrorAlreadySent;
    const int64_t earlier = GetResult();
    if (IsWebError(earlier))
    {
        // Aborted before sending: nothing goes out and nothing completes.
        SetAsyncOperation(nullptr);
        m_State.store(earlier == kWebErrorGenericHttpError ? kWebRequestStateHttpError : kWebRequestStateNetworkError, std::memory_order_release);
        return earlier;
    }
    {
        Mutex::AutoUnlock lock(m_Mutex);
        m_Steps.push_back(&Finish);
        m_Steps.push_back(&Transfer);
        m_Steps.push_back(&Prepare);
    }
    m_State.store(kWebRequestStateInFlight, std::memory_order_release);
    AddRef();
    ScheduleSteps();
    return kWebErrorNone;
}

void VeltoWebRequest::ScheduleSteps()
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
    {
        RunSteps(this);
        return;
    }
    // The scheduled steps may finish and drop the pipeline's reference
    // before the fence is stored: hold the request until then.
    AddRef();
    JobFence fence = queue->ScheduleJob(&RunSteps, this);
    {
        Mutex::AutoUnlock lock(m_FenceMutex);
        m_LastJobFence = fence;
    }
    Release();
}

void VeltoWebRequest::RunSteps(void* data)
{
    VeltoWebRequest& request = *static_cast<VeltoWebRequest*>(data);
    request.m_Mutex.Lock();
    for (;;)
    {
        if (request.m_Steps.empty())
        {
            request.m_Mutex.Unlock();
            // The pipeline's reference.
            request.Release();
            return;
        }
        const Step step = request.m_Steps.back();
        request.m_Steps.pop_back();
        if (step == nullptr)
        {
            // Suspended until somebody schedules the runner again.
            request.m_Mutex.Unlock();
            return;
        }
        request.StoreResult(step(request));
    }
}

int64_t VeltoWebRequest::Prepare(VeltoWebRequest& request)
{
    if (request.HasError())
        return request.GetResult();
    if (request.m_UploadHandler != nullptr)
        request.m_UploadHandler->ResetPosition();
    ApplyDefaultHeaders(request.m_Headers, request.m_UploadHandler != nullptr ? request.m_UploadHandler->GetContentType().c_str() : nullptr);
    if (request.HasError())
        return request.GetResult();
    if (request.m_DownloadHandler != nullptr)
        if (int64_t error = request.m_DownloadHandler->OnStart())
            return error;
    VeltoWebRequestTransport* transport = request.GetTransport();
    if (transport == nullptr)
    {
        transport = request.CreateTransport();
        request.m_Transport.store(transport, std::memory_order_release);
        // An abort that came before the transport existed reaches it now.
        if (request.HasError())
            transport->Abort();
    }
    return transport->GetResult();
}

int64_t VeltoWebRequest::Transfer(VeltoWebRequest& request)
{
    if (request.GetResult() != kWebErrorNone)
        return kWebErrorNone;
    const StatusHelper* previous = request.m_Responses.GetLast();
    if (previous != nullptr && !previous->IsRedirect() && previous->GetStatusCode() != 100 && previous->GetStatusCode() != 101)
        return kWebErrorNone;

    VeltoWebRequestTransport* transport = request.GetTransport();
    if (request.m_UploadHandler != nullptr)
        request.m_UploadHandler->ResetPosition();
    TransportRequestData data;
    data.url = request.m_Url;
    data.timeout = request.m_Timeout;
    data.method = request.m_Method;
    data.customMethod = request.m_CustomMethod;
    data.chunkedTransfer = request.m_ChunkedTransfer;
    data.headers = &request.m_Headers;
    data.uploadHandler = request.m_SendBody ? request.m_UploadHandler : nullptr;
    data.downloadHandler = request.m_DownloadHandler;
    data.response = &request.m_Responses.Append();
    data.certificateHandler = request.m_CertificateHandler;
    data.request = &request;

    const int64_t sent = transport->Send(data);
    const bool synchronous = transport->IsSynchronous();
    request.StoreResult(sent);
    if (synchronous ? request.HasError() : IsWebError(sent))
    {
        data.response->SetStatusCode(transport->GetResponseCode());
        return kWebErrorNone;
    }
    if (!synchronous)
    {
        request.m_Steps.push_back(nullptr);
        return kWebErrorNone;
    }
    return request.HandleResponse();
}

int64_t VeltoWebRequest::HandleResponse()
{
    VeltoWebRequestTransport* transport = GetTransport();
    StatusHelper* last = m_Responses.GetLast();
    const int64_t code = transport->GetResponseCode();
    last->SetStatusCode(code);
    if (!last->IsRedirect())
        return transport->GetResponseResult();
    if (int64_t error = m_Redirect.CountRedirect(code))
        return error;
    if (last->GetHeaders().GetHeader("Location") == nullptr)
        return kWebErrorInvalidRedirect;
    m_SendBody = code == 307;
    m_Steps.push_back(&Transfer);
    m_Steps.push_back(&Redirect);
    m_Steps.push_back(nullptr);
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue == nullptr)
        ResolveRedirect(this);
    else
        queue->ScheduleJob(&ResolveRedirect, this);
    return kWebErrorNone;
}

void VeltoWebRequest::ResolveRedirect(void* data)
{
    VeltoWebRequest& request = *static_cast<VeltoWebRequest*>(data);
    {
        Mutex::AutoUnlock lock(request.m_Mutex);
        const core::string* location = request.m_Responses.GetLast()->GetHeaders().GetHeader("Location");
        core::string target(kMemWebRequest);
        const auto resolve = GetWebRequestRedirectResolution().resolve;
        const bool resolved = (resolve != nullptr ? resolve : &ResolveAbsoluteRedirect)(request.m_Url.c_str(), location->c_str(), target);
        // Unresolved, the URL is empty and the next transmission fails in
        // the transport.
        request.m_Url = resolved ? target : core::string(kMemWebRequest);
    }
    request.ScheduleSteps();
}

int64_t VeltoWebRequest::Redirect(VeltoWebRequest& request)
{
    const int64_t code = request.m_Responses.GetLast()->GetStatusCode();
    if (code == 302 || code == 303)
    {
        request.m_Method = kWebRequestMethodGet;
        if (request.m_DownloadHandler == nullptr)
            WarningString(Format("Redirect to %s expects a GET, but DownloadHandler is not set", request.m_Url.c_str()).c_str());
    }
    return request.GetTransport()->GetResponseResult();
}

void VeltoWebRequest::OnTransportComplete(int64_t result)
{
    {
        Mutex::AutoUnlock lock(m_Mutex);
        StoreResult(result);
        if (HasError())
            m_Responses.GetLast()->SetStatusCode(GetTransport()->GetResponseCode());
        else
            StoreResult(HandleResponse());
    }
    ScheduleSteps();
}

int64_t VeltoWebRequest::Finish(VeltoWebRequest& request)
{
    if (VeltoWebRequestTransport* transport = request.GetTransport())
    {
        if (!request.HasError())
            transport->CancelConnection();
        transport->ReleaseConnection();
    }
    DownloadHandler* handler = request.m_DownloadHandler;
    if (handler != nullptr)
    {
        while (handler->IsBusy())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (request.HasError())
            handler->RequestAbort();
        else
        {
            handler->OnBeforeComplete();
            if (handler->CompleteOnMainThread())
            {
                request.m_Steps.push_back(&FinishAfterMainThread);
                request.m_Steps.push_back(nullptr);
                BackgroundJobQueue* queue = GetBackgroundJobQueue();
                if (queue == nullptr)
                    CompleteContentOnMainThread(&request);
                else
                    queue->ScheduleMainThreadCallback(&CompleteContentOnMainThread, &request);
                return kWebErrorNone;
            }
            handler->OnCompleteContent();
        }
    }
    request.Finalize();
    return kWebErrorNone;
}

void VeltoWebRequest::CompleteContentOnMainThread(void* data)
{
    VeltoWebRequest& request = *static_cast<VeltoWebRequest*>(data);
    request.m_DownloadHandler->OnCompleteContent();
    request.ScheduleSteps();
}

int64_t VeltoWebRequest::FinishAfterMainThread(VeltoWebRequest& request)
{
    request.Finalize();
    return kWebErrorNone;
}

void VeltoWebRequest::Finalize()
{
    if (m_DownloadHandler != nullptr)
        StoreResult(m_DownloadHandler->GetCompletionError());
    const int64_t result = GetResult();
    const WebRequestState state = !IsWebError(result)                   ? kWebRequestStateDone
                                  : result == kWebErrorGenericHttpError ? kWebRequestStateHttpError
                                                                         : kWebRequestStateNetworkError;
    m_State.store(state, std::memory_order_release);
    if (m_AsyncOperation != nullptr)
    {
        // The operation's completion runs on the main thread and drops the
        // request's reference on it there.
        AsyncOperation* operation = m_AsyncOperation;
        m_AsyncOperation = nullptr;
        if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
            queue->ScheduleMainThreadCallback(&CompleteOperationOnMainThread, operation);
        else
            CompleteOperationOnMainThread(operation);
    }
}

void VeltoWebRequest::CompleteOperationOnMainThread(void* data)
{
    auto* operation = static_cast<AsyncOperation*>(data);
    operation->InvokeCompletion();
    operation->Release();
}

void VeltoWebRequest::Abort()
{
    const WebRequestState state = GetState();
    int64_t previous = m_Result.load(std::memory_order_acquire);
    while (!IsWebError(previous))
        if (m_Result.compare_exchange_weak(previous, kWebErrorAborted, std::memory_order_acq_rel))
            break;
    if (state == kWebRequestStateInFlight)
        if (VeltoWebRequestTransport* transport = GetTransport())
            transport->Abort();
    if ((state == kWebRequestStateModifiable || state == kWebRequestStateInFlight) && previous != kWebErrorAborted && m_DownloadHandler != nullptr)
        m_DownloadHandler->RequestAbort();
}
