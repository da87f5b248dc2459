#pragma once

#include <atomic>
#include <cstdint>

#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/Transports/WebRequestTransport.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/NonCopyable.h"
#include "Runtime/Utilities/Seam.h"
#include "Runtime/Utilities/dynamic_array.h"

class AsyncOperation;
class CertificateHandler;
class DownloadHandler;
class UploadHandler;

enum WebRequestState : uint32_t
{
    kWebRequestStateModifiable = 1,
    kWebRequestStateInFlight = 2,
    kWebRequestStateDone = 3,
    kWebRequestStateNetworkError = 4,
    kWebRequestStateHttpError = 5,
};

// Where a redirect goes: the "Location" value resolved against the current
// URL. The managed class library does it (`WebRequestUtils.RedirectTo`);
// false when it raised, and the URL then becomes empty. While nothing is
// installed a "Location" with a scheme is taken as it is (the shell's
// connection always gives one) and any other leaves the URL empty.
struct WebRequestRedirectResolution
{
    bool (*resolve)(const char* currentUrl, const char* location, core::string& target) = nullptr;
};
VELTO_SEAM_SHARED(WebRequestRedirectResolution, GetWebRequestRedirectResolution, "")

// The resolution without the managed class library: a "Location" with a
// scheme as it is, false for any other.
bool ResolveAbsoluteRedirect(const char* currentUrl, const char* location, core::string& target);

// One HTTP request: URL, method, headers, the handlers, the responses of its
// transmissions (one per redirect hop) and its result. Sending runs the
// pipeline's steps (prepare, transfer, handle the response, redirect,
// finish) on the background job queue, one at a time under the request's
// mutex; the transport chosen from the URL does the transmission.
//
// Counted: the creator holds one reference, each send in flight one. The
// result is written by compare-exchange and the first error wins; setters
// work only while the request is modifiable (state 1).
class VeltoWebRequest : public TransportCompletion, private NonCopyable
{
public:
    // A new request with one reference, under "WebRequest", registered with
    // the manager.
    static VeltoWebRequest* Create();
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // A reference unless the last one is already gone (the request is being
    // destroyed on another thread); answers whether it took one.
    bool TryAddRef();
    // At zero the request is aborted, destroyed and freed.
    void Release();

    // 0, or 35 when already sent, or the error of an abort before sending.
    int64_t Send();
    void Abort();

    float GetDownloadProgress();
    uint64_t GetDownloadedBytes();
    float GetUploadProgress();
    uint64_t GetUploadedBytes();

    int64_t SetUploadHandler(UploadHandler* handler);
    int64_t SetDownloadHandler(DownloadHandler* handler);
    int64_t SetCertificateHandler(CertificateHandler* handler);
    int64_t SetUrl(const char* url);
    int64_t SetMethod(uint32_t method);
    int64_t SetCustomMethod(const char* method);
    int64_t SetChunkedTransfer(bool chunked);
    int64_t SetRequestHeader(const char* name, const char* value, bool replace);
    int64_t SetRedirectLimit(int limit);

    WebRequestState GetState() const { return static_cast<WebRequestState>(m_State.load(std::memory_order_acquire)); }
    bool IsDone() const { return GetState() >= kWebRequestStateDone; }
    int64_t GetResult() const { return m_Result.load(std::memory_order_acquire); }
    // The status of the newest response, 0 before any.
    int64_t GetResponseCode();
    const core::string& GetUrl() const { return m_Url; }
    uint32_t GetMethod() const { return m_Method; }
    const HeaderHelper& GetRequestHeaders() const { return m_Headers; }
    ResponseHelper& GetResponses() { return m_Responses; }
    const RedirectHelper& GetRedirects() const { return m_Redirect; }
    DownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    UploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    VeltoWebRequestTransport* GetTransport() const { return m_Transport.load(std::memory_order_acquire); }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    // The fence of the last step job scheduled.
    JobFence GetLastJobFence();

    // The operation managed code waits on: the request holds one reference
    // on it until the request ends, then hands it to a main-thread call that
    // runs its completion and drops it. Null detaches it.
    void SetAsyncOperation(AsyncOperation* operation);
    AsyncOperation* GetAsyncOperation() const { return m_AsyncOperation; }

    // The asynchronous transport's end (on its thread).
    void OnTransportComplete(int64_t result) override;

protected:
    VeltoWebRequest();
    virtual ~VeltoWebRequest();
    // A file transport for local "file://" URLs, else the HTTP transport.
    virtual VeltoWebRequestTransport* CreateTransport();

private:
    using Step = int64_t (*)(VeltoWebRequest& request);

    static int64_t Prepare(VeltoWebRequest& request);
    static int64_t Transfer(VeltoWebRequest& request);
    static int64_t Redirect(VeltoWebRequest& request);
    static int64_t Finish(VeltoWebRequest& request);
    static int64_t FinishAfterMainThread(VeltoWebRequest& request);
    static void RunSteps(void* request);
    static void ResolveRedirect(void* request);
    static void CompleteContentOnMainThread(void* request);
    static void CompleteOperationOnMainThread(void* operation);

    // First error wins: stores the code while the result is 0 or 1.
    void StoreResult(int64_t code);
    bool HasError() const { return IsWebError(GetResult()); }
    int64_t HandleResponse();
    void Finalize();
    void ScheduleSteps();
    int64_t CheckModifiable() const;

    std::atomic<int32_t> m_RefCount{1};
    std::atomic<VeltoWebRequestTransport*> m_Transport{nullptr};
    RedirectHelper m_Redirect;
    HeaderHelper m_Headers;
    ResponseHelper m_Responses;
    DownloadHandler* m_DownloadHandler = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    CertificateHandler* m_CertificateHandler = nullptr;
    core::string m_Url{kMemWebRequest};
    uint32_t m_Method = kWebRequestMethodGet;
    core::string m_CustomMethod{kMemWebRequest};
    std::atomic<int64_t> m_Result{0};
    std::atomic<uint32_t> m_State{kWebRequestStateModifiable};
    dynamic_array<Step> m_Steps{kMemWebRequest};
    Mutex m_Mutex;
    JobFence m_LastJobFence;
    Mutex m_FenceMutex;
    uint64_t m_Timeout = 0;
    bool m_ChunkedTransfer = false;
    // The upload goes on the first transmission and after a 307 only.
    bool m_SendBody = true;
    AsyncOperation* m_AsyncOperation = nullptr;
};
