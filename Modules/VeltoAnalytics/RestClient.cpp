#include "Modules/VeltoAnalytics/RestClient.h"

#include <cstring>
#include <new>

#include "Modules/VeltoAnalytics/RestDownloader.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Allocator/Memory.h"

// One call into the downloader, counted for its duration. The calls a
// thread is inside form a list, innermost first, so that a thread that
// detaches from within one does not wait for itself.
class WebRequestDownloadHandler::DownloaderCall
{
public:
    explicit DownloaderCall(WebRequestDownloadHandler& handler) : m_Handler(handler)
    {
        std::lock_guard<std::mutex> lock(handler.m_CallMutex);
        if (handler.IsDetached())
            return;
        ++handler.m_CallsInside;
        m_Entered = true;
        m_Outer = t_Innermost;
        t_Innermost = this;
    }
    ~DownloaderCall()
    {
        if (!m_Entered)
            return;
        t_Innermost = m_Outer;
        // Told under the lock: the detaching thread cannot return (and its
        // caller free the handler) before this call has let go of it.
        std::lock_guard<std::mutex> lock(m_Handler.m_CallMutex);
        --m_Handler.m_CallsInside;
        if (m_Handler.IsDetached())
            m_Handler.m_CallsEnded.notify_all();
    }
    DownloaderCall(const DownloaderCall&) = delete;
    DownloaderCall& operator=(const DownloaderCall&) = delete;

    bool Entered() const { return m_Entered; }

    // The calls of this handler that this thread is inside.
    static uint32_t CountOnThisThread(const WebRequestDownloadHandler& handler)
    {
        uint32_t count = 0;
        for (const DownloaderCall* call = t_Innermost; call != nullptr; call = call->m_Outer)
            if (&call->m_Handler == &handler)
                ++count;
        return count;
    }

private:
    static thread_local DownloaderCall* t_Innermost;

    WebRequestDownloadHandler& m_Handler;
    DownloaderCall* m_Outer = nullptr;
    bool m_Entered = false;
};

thread_local WebRequestDownloadHandler::DownloaderCall* WebRequestDownloadHandler::DownloaderCall::t_Innermost = nullptr;

WebRequestDownloadHandler* WebRequestDownloadHandler::Create(RestDownloader* downloader)
{
    return new (VELTO_MALLOC(kMemWebRequest, sizeof(WebRequestDownloadHandler))) WebRequestDownloadHandler(downloader);
}

void WebRequestDownloadHandler::Detach()
{
    // No lock of the handler is held while a call runs into the downloader,
    // so the calls waited for here finish whatever this thread holds, unless
    // it holds a lock that a downloader's notice takes. None of the callers
    // does: the dispatcher lets its request go under its request and client
    // locks, which its completion never takes; the dispatcher service and
    // the downloaders' destruction hold none.
    std::unique_lock<std::mutex> lock(m_CallMutex);
    m_Detached.store(1, std::memory_order_release);
    const uint32_t own = DownloaderCall::CountOnThisThread(*this);
    m_CallsEnded.wait(lock, [this, own] { return m_CallsInside <= own; });
}

size_t WebRequestDownloadHandler::OnReceiveData(const void* bytes, size_t length)
{
    DownloaderCall call(*this);
    if (!call.Entered())
        return 0;
    m_Received.fetch_add(length, std::memory_order_relaxed);
    m_BytesReceived += length;
    if (m_Downloader != nullptr)
        m_Downloader->Write(bytes, length);
    return length;
}

void WebRequestDownloadHandler::OnReceiveContentLength(uint64_t length)
{
    DownloaderCall call(*this);
    if (!call.Entered())
        return;
    m_ExpectedLength.store(length, std::memory_order_relaxed);
    if (m_Downloader != nullptr)
        m_Downloader->SetExpectedLength(length);
}

void WebRequestDownloadHandler::OnCompleteContent()
{
    DownloaderCall call(*this);
    if (!call.Entered())
        return;
    m_Done = 1;
    m_DoneFlag.store(1, std::memory_order_release);
    if (m_Downloader != nullptr)
        m_Downloader->Complete();
}

void WebRequestDownloadHandler::RequestAbort()
{
    // The downloader hears of the failure; the base's abort flag stays clear
    // so the transport finishes its own way.
    DownloaderCall call(*this);
    if (!call.Entered())
        return;
    if (m_Downloader != nullptr)
        m_Downloader->Fail();
}

float WebRequestDownloadHandler::GetProgress()
{
    if (IsDone())
        return 1.0f;
    const uint64_t expected = m_ExpectedLength.load(std::memory_order_relaxed);
    if (expected == 0)
        return 0.5f;
    const double share = static_cast<double>(m_Received.load(std::memory_order_relaxed)) / static_cast<double>(expected);
    return share > 1.0 ? 1.0f : static_cast<float>(share);
}

WebRequestUploadHandler* WebRequestUploadHandler::Create(const void* bytes, uint64_t length, const core::string& contentType)
{
    WebRequestUploadHandler* handler = new (VELTO_MALLOC(kMemWebRequest, sizeof(WebRequestUploadHandler))) WebRequestUploadHandler();
    handler->CopyBytes(bytes, length);
    handler->SetContentType(contentType.c_str());
    return handler;
}

WebRequestRestClient::~WebRequestRestClient()
{
    ReleaseRequest();
}

void WebRequestRestClient::SetRequestHeader(const char* name, const char* value)
{
    if (std::strcmp(name, "Content-Type") == 0)
        m_ContentType.assign(value);
    RestClient::SetRequestHeader(name, value);
}

WebRequestRestHeaderMap& WebRequestRestClient::GetResponseHeaders()
{
    // The downloader hears of the end (its listener's only notice) before
    // the request's state turns done; its content is complete by then.
    const bool answered = IsDone() || (m_Request != nullptr && m_DownloadHandler != nullptr && m_DownloadHandler->IsDone());
    if (m_ResponseHeaders.GetCount() == 0 && answered)
    {
        if (const StatusHelper* first = m_Request->GetResponses().GetFirst())
        {
            const HeaderHelper& headers = first->GetHeaders();
            for (size_t i = 0; i < headers.GetCount(); ++i)
            {
                const HeaderHelper::Entry& entry = headers.GetEntry(i);
                const core::string* value = headers.GetHeader(std::string_view(entry.name.c_str(), entry.name.size()));
                const core::string& text = value != nullptr ? *value : entry.value;
                m_ResponseHeaders.SetHeader(std::string_view(entry.name.c_str(), entry.name.size()), std::string_view(text.c_str(), text.size()), true);
            }
        }
    }
    return m_ResponseHeaders;
}

void WebRequestRestClient::ReleaseRequest()
{
    if (m_Request != nullptr)
        m_Request->Release();
    m_Request = nullptr;
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    m_UploadHandler = nullptr;
    if (m_DownloadHandler != nullptr)
    {
        m_DownloadHandler->Detach();
        m_DownloadHandler->Release();
    }
    m_DownloadHandler = nullptr;
}

bool WebRequestRestClient::Prepare()
{
    ReleaseRequest();
    m_ResponseCode = 0;
    m_ResponseHeaders.Clear();
    m_Request = VeltoWebRequest::Create();
    if (m_Request == nullptr)
        return false;
    if (m_Request->GetState() == kWebRequestStateModifiable)
        m_Request->SetUrl(m_Url.c_str());
    if (m_BodyData != nullptr && m_BodyLength != 0)
        m_UploadHandler = WebRequestUploadHandler::Create(m_BodyData, m_BodyLength, m_ContentType);
    if (m_Downloader != nullptr)
        m_DownloadHandler = WebRequestDownloadHandler::Create(m_Downloader);
    m_Request->SetUploadHandler(m_UploadHandler);
    m_Request->SetDownloadHandler(m_DownloadHandler);
    return true;
}

int WebRequestRestClient::Start(uint32_t method)
{
    if (!Prepare())
        return 1;
    if (m_Request->GetState() == kWebRequestStateModifiable)
    {
        m_Request->SetCustomMethod(nullptr);
        m_Request->SetMethod(method);
    }
    return SendRequest();
}

int WebRequestRestClient::Get()
{
    return Start(kWebRequestMethodGet);
}

int WebRequestRestClient::Post()
{
    return Start(kWebRequestMethodPost);
}

int WebRequestRestClient::SendRequest()
{
    if (m_Request == nullptr)
        return 1;
    for (size_t i = 0; i < m_RequestHeaders.GetCount(); ++i)
    {
        if (m_Request->GetState() != kWebRequestStateModifiable)
            break;
        const HeaderHelper::Entry& entry = m_RequestHeaders.GetEntry(i);
        m_Request->SetRequestHeader(entry.name.c_str(), entry.value.c_str(), true);
    }
    return IsWebError(m_Request->Send()) ? 1 : 0;
}

bool WebRequestRestClient::IsDone()
{
    if (m_Request == nullptr)
        return false;
    const WebRequestState state = m_Request->GetState();
    return state == kWebRequestStateDone || state == kWebRequestStateNetworkError || state == kWebRequestStateHttpError;
}

void WebRequestRestClient::Abort()
{
    if (m_Request == nullptr)
        return;
    if (m_Request->GetState() == kWebRequestStateInFlight)
        m_Request->Abort();
    ReleaseRequest();
}

uint32_t WebRequestRestClient::GetResponseCode()
{
    if (m_ResponseCode != 0 || m_Request == nullptr)
        return m_ResponseCode;
    m_ResponseCode = static_cast<uint32_t>(m_Request->GetResponseCode());
    return m_ResponseCode;
}
