#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Streams.h"
#include "Host/ManagedRuntime/Exception.h"

// System.Net's web request, over libcurl: HTTP and HTTPS only, redirects
// followed (HTTP and HTTPS targets only), peers' certificates checked.
namespace managed::Net
{
// The transfer a response stream reads from (WebRequest.cpp).
struct HttpTransfer;

// System.Net.WebException: the request failed (no connection, a time-out, an
// error status). The message names the reason.
class WebException : public InvalidOperationException
{
    MANAGED_EXCEPTION_CLASS(WebException, InvalidOperationException)
protected:
    core::string GetDefaultMessage() override;
};

class WebResponse;

// System.Net.WebRequest: Create picks the request for a URL's scheme.
class WebRequest : public Object
{
    MANAGED_CLASS(WebRequest, Object)

public:
    // A null URL raises System.ArgumentNullException; one that does not begin
    // with "http://" or "https://" (case-insensitive) System.NotSupportedException.
    static Ref<WebRequest> Create(String* url);

    virtual Ref<WebResponse> GetResponse() = 0;
    // Milliseconds; -1 waits for ever. Other negative values raise
    // System.ArgumentOutOfRangeException.
    int32_t GetTimeout() const { return m_Timeout; }
    void SetTimeout(int32_t milliseconds);

protected:
    // System.Net's default: 100 seconds.
    int32_t m_Timeout = 100000;
};

// System.Net.HttpWebRequest: a GET of its URL. The time-out bounds the
// connection and every later stall of the response: no byte for that long
// raises WebException with "The operation has timed out.".
class HttpWebRequest final : public WebRequest
{
    MANAGED_CLASS(HttpWebRequest, WebRequest)

public:
    HttpWebRequest() = default;
    explicit HttpWebRequest(String* url) : m_Url(url) {}

    Ref<String> GetRequestUri() const { return m_Url; }
    Ref<String> GetUserAgent() const { return m_UserAgent; }
    void SetUserAgent(String* userAgent) { m_UserAgent = userAgent; }
    // Connects, sends the request and waits for the response's headers. A
    // status of 400 or above, a failed connection or a time-out raises
    // WebException; an interruption of the calling thread
    // ThreadInterruptedException. A request answers once: a second call
    // raises System.InvalidOperationException.
    Ref<WebResponse> GetResponse() override;

private:
    Ref<String> m_Url;
    Ref<String> m_UserAgent;
    bool m_Sent = false;
};

// System.Net.WebResponse.
class WebResponse : public Object
{
    MANAGED_CLASS(WebResponse, Object)

public:
    virtual Ref<Stream> GetResponseStream() = 0;
    virtual void Close() = 0;
};

class WebResponseStream;

// System.Net.HttpWebResponse: the status and the body as a stream.
class HttpWebResponse final : public WebResponse
{
    MANAGED_CLASS(HttpWebResponse, WebResponse)

public:
    HttpWebResponse() = default;
    int32_t GetStatusCode() const { return m_StatusCode; }
    Ref<Stream> GetResponseStream() override;
    // Closes the body stream.
    void Close() override;

    int32_t m_StatusCode = 0;
    Ref<WebResponseStream> m_Stream;
};

// The body of a response, read as its bytes arrive: a read blocks until at
// least one byte is there and answers 0 at the end of the body. A broken
// connection raises System.IO.IOException, a stall longer than the request's
// time-out WebException, an interruption of the reading thread
// ThreadInterruptedException. Not seekable; no writes.
class WebResponseStream final : public Stream
{
    MANAGED_CLASS(WebResponseStream, Stream)

public:
    WebResponseStream() = default;
    ~WebResponseStream() override;

    bool GetCanSeek() override { return false; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    int64_t GetLength() override;
    void SetLength(int64_t length) override;
    // Ends the transfer and frees the connection; later reads raise
    // System.ObjectDisposedException.
    void Close() override;

    HttpTransfer* m_Transfer = nullptr;

protected:
    int32_t ReadCore(uint8_t* destination, int32_t count) override;
    void WriteCore(const uint8_t* source, int32_t count) override;
};
} // namespace managed::Net
