#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/NonCopyable.h"

class RestDownloader;
class VeltoWebRequest;

// A small HTTP client for the analytics services: URL, headers, an optional
// body and the downloader that receives the answer. The body is not owned:
// the caller keeps it alive until the request is sent.
template <class HeaderMap> class RestClient : private NonCopyable
{
public:
    virtual HeaderMap& GetRequestHeaders() = 0;
    virtual HeaderMap& GetResponseHeaders() = 0;
    virtual void SetURL(const char* url) { m_Url.assign(url != nullptr ? url : ""); }
    virtual void SetBody(const void* data, uint64_t length)
    {
        m_BodyData = data;
        m_BodyLength = length;
    }
    virtual void SetDownloader(RestDownloader* downloader) { m_Downloader = downloader; }
    // Replaces a header of the same name.
    virtual void SetRequestHeader(const char* name, const char* value) { GetRequestHeaders().SetHeader(name, value, true); }
    virtual const core::string* GetRequestHeader(const char* name) { return GetRequestHeaders().GetHeader(name); }
    // Tries the name as given, then in upper case (ASCII a to z only).
    virtual const core::string* GetResponseHeader(const char* name)
    {
        HeaderMap& headers = GetResponseHeaders();
        if (const core::string* value = headers.GetHeader(name))
            return value;
        core::string upper(name);
        for (size_t i = 0; i < upper.size(); ++i)
            if (upper[i] >= 'a' && upper[i] <= 'z')
                upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
        return headers.GetHeader(std::string_view(upper.c_str(), upper.size()));
    }

    const core::string& GetURL() const { return m_Url; }
    RestDownloader* GetDownloader() const { return m_Downloader; }

protected:
    RestClient() = default;
    virtual ~RestClient() = default;

    core::string m_Url{kMemWebRequest};
    const void* m_BodyData = nullptr;
    uint64_t m_BodyLength = 0;
    RestDownloader* m_Downloader = nullptr;
};

// The REST client's header list: the web request's rules (names compare
// ASCII case-insensitively, each name once).
class WebRequestRestHeaderMap : public HeaderHelper
{
};

// Passes a web request's answer to a RestDownloader. Detached by its client
// when the client lets the request go, so late callbacks of a request being
// torn down never reach the downloader.
//
// Each call into the downloader is bracketed: it starts only while the
// handler is not detached, and Detach waits until every such call on another
// thread has returned. Once Detach has returned on a thread, no callback is
// running into the downloader (or its listener) on any other thread, and
// none will start, so the owner may destroy them. A call in progress on the
// detaching thread itself (a listener that lets its client go from within
// its notice) is not waited for: it is the caller's own, still on its stack.
//
// Deadlock-free as long as the detaching thread holds no lock that the
// downloader's or its listener's notice takes: the wait is only for calls
// already inside, which depend on nothing but such locks (the brackets
// themselves hold the handler's own lock only to count).
class WebRequestDownloadHandler : public DownloadHandler
{
public:
    // A new handler with one reference, under "WebRequest".
    static WebRequestDownloadHandler* Create(RestDownloader* downloader);

    size_t OnReceiveData(const void* bytes, size_t length) override;
    void OnReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override;
    void RequestAbort() override;
    const uint8_t* GetData() override { return nullptr; }
    uint64_t GetExpectedLength() override { return m_Received.load(std::memory_order_relaxed); }
    uint64_t GetDataLength() override { return m_Received.load(std::memory_order_relaxed); }
    // 1 when done; the share received of a known length; else 0.5.
    float GetProgress() override;
    bool CompleteOnMainThread() override { return false; }
    bool IsDone() const override { return m_DoneFlag.load(std::memory_order_acquire) != 0; }

    // Refuses every later callback and waits for those running on other
    // threads (see above). Any thread, any number of times.
    void Detach();
    bool IsDetached() const { return m_Detached.load(std::memory_order_acquire) != 0; }

protected:
    explicit WebRequestDownloadHandler(RestDownloader* downloader) : m_Downloader(downloader) {}
    ~WebRequestDownloadHandler() override = default;

private:
    // One call into the downloader, for its duration (RestClient.cpp).
    class DownloaderCall;

    RestDownloader* m_Downloader;
    std::atomic<uint64_t> m_ExpectedLength{0};
    std::atomic<uint64_t> m_Received{0};
    std::atomic<uint8_t> m_Detached{0};
    std::atomic<uint8_t> m_DoneFlag{0};
    // The calls inside, on all threads; the detaching thread waits on it.
    std::mutex m_CallMutex;
    std::condition_variable m_CallsEnded;
    uint32_t m_CallsInside = 0;
};

// Serves its own copy of a REST body (16-byte aligned, "Default" label)
// exactly as the raw-bytes upload handler does, with the client's content
// type.
class WebRequestUploadHandler : public UploadHandlerRaw
{
public:
    // A new handler with one reference, under "WebRequest".
    static WebRequestUploadHandler* Create(const void* bytes, uint64_t length, const core::string& contentType);

protected:
    WebRequestUploadHandler() : UploadHandlerRaw(kMemDefault) {}
    ~WebRequestUploadHandler() override = default;
};

// The REST client over the engine's web request. Every Get or Post makes a
// fresh request (the previous one is let go); used from one thread at a time.
class WebRequestRestClient : public RestClient<WebRequestRestHeaderMap>
{
public:
    WebRequestRestClient() = default;
    ~WebRequestRestClient() override;

    WebRequestRestHeaderMap& GetRequestHeaders() override { return m_RequestHeaders; }
    // Once the request is done, or its answer's content has completed (from
    // the downloader's listener on): the first response's headers (after
    // redirects, the first hop's), copied once per request.
    WebRequestRestHeaderMap& GetResponseHeaders() override;
    // "Content-Type" is also kept for the upload handler.
    void SetRequestHeader(const char* name, const char* value) override;

    virtual void ReleaseRequest();
    // 0 when sent, 1 on failure.
    virtual int SendRequest();
    virtual int Get();
    virtual int Post();
    virtual bool IsDone();
    virtual void Abort();
    // The status of the last response, 0 before any (cached once non-zero).
    virtual uint32_t GetResponseCode();

    VeltoWebRequest* GetRequest() const { return m_Request; }
    WebRequestDownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    WebRequestUploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    const core::string& GetContentType() const { return m_ContentType; }

private:
    bool Prepare();
    int Start(uint32_t method);

    VeltoWebRequest* m_Request = nullptr;
    WebRequestUploadHandler* m_UploadHandler = nullptr;
    WebRequestDownloadHandler* m_DownloadHandler = nullptr;
    uint32_t m_ResponseCode = 0;
    WebRequestRestHeaderMap m_RequestHeaders;
    WebRequestRestHeaderMap m_ResponseHeaders;
    core::string m_ContentType{kMemWebRequest};
};
