#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Host/iOS/Object.h"
#include "Host/iOS/OperationQueue.h"

namespace ios
{

// The URL loading error codes a connection fails with.
enum URLErrorCode : int32_t
{
    kURLErrorUnknown = -1,
    kURLErrorCancelled = -999,
    kURLErrorBadURL = -1000,
    kURLErrorTimedOut = -1001,
    kURLErrorUnsupportedURL = -1002,
    kURLErrorCannotFindHost = -1003,
    kURLErrorCannotConnectToHost = -1004,
    kURLErrorNetworkConnectionLost = -1005,
    kURLErrorHTTPTooManyRedirects = -1007,
    kURLErrorUserCancelledAuthentication = -1012,
    kURLErrorSecureConnectionFailed = -1200,
    kURLErrorServerCertificateUntrusted = -1202,
};

// An absolute URL split into its parts: scheme "://" [user [":" password] "@"]
// host [":" port] path ["?" query] ["#" fragment]. Parse refuses a text
// without scheme or host (a "file" URL has none). AbsoluteString puts the parts back together.
struct URL
{
    std::string scheme;
    std::string user;
    std::string password;
    bool hasPassword = false;
    std::string host;
    int port = -1;
    std::string path;
    std::string query;
    bool hasQuery = false;
    std::string fragment;
    bool hasFragment = false;

    static bool Parse(const std::string& text, URL& out);
    std::string AbsoluteString() const;
};

// A bound stream pair: what the write end writes, the read end reads, through
// a buffer of a fixed size. Writes never block: they take what fits and
// answer the count taken. Any thread.
class BoundStreamPair : public Object
{
public:
    explicit BoundStreamPair(size_t bufferSize) : m_Capacity(bufferSize) {}

    // Write end.
    void OpenOutput();
    long Write(const uint8_t* bytes, size_t length);
    void CloseOutput();
    // Read end: the count read (0 with nothing buffered); Exhausted once the
    // write end is closed and everything was read.
    size_t Read(uint8_t* bytes, size_t capacity);
    bool Exhausted() const;
    bool HasBytes() const;

private:
    mutable std::mutex m_Mutex;
    size_t m_Capacity;
    std::vector<uint8_t> m_Buffer;
    bool m_Open = false;
    bool m_Closed = false;
};

// A mutable URL request: method, header fields in the order set (names
// compared ignoring case), a body in memory or a body stream, the time-out in
// seconds (an interval of 2^32 - 1 seconds or more never expires) and the
// cache policy.
class URLRequest : public Object
{
public:
    URL url;
    std::string httpMethod = "GET";
    std::vector<std::pair<std::string, std::string>> headerFields;
    std::vector<uint8_t> httpBody;
    bool hasBody = false;
    Ref<BoundStreamPair> httpBodyStream;
    double timeoutInterval = 60.0;
    int cachePolicy = 0;

    // A new request with the same fields (the body stream shared).
    Ref<URLRequest> Copy() const;
    void SetValueForHTTPHeaderField(const std::string& value, const std::string& name);
    const std::string* ValueForHTTPHeaderField(const std::string& name) const;
};

// A response: for HTTP the status and the header fields in arrival order;
// the expected content length is -1 when the server gave none.
struct URLResponse
{
    URL url;
    bool isHTTP = false;
    int64_t statusCode = 0;
    std::vector<std::pair<std::string, std::string>> headerFields;
    int64_t expectedContentLength = -1;
};

// The protection space's authentication methods.
extern const char* const kURLAuthenticationMethodServerTrust; // "NSURLAuthenticationMethodServerTrust"
extern const char* const kURLAuthenticationMethodHTTPBasic;   // "NSURLAuthenticationMethodHTTPBasic"

// A server's trust: its certificate chain (DER, leaf first) and the result of
// evaluating it against the system's roots: 1 (proceed) or 5 (recoverable
// trust failure).
struct ServerTrust
{
    std::vector<std::vector<uint8_t>> certificates;
    int evaluationResult = 5;
};

// A challenge the delegate answers exactly once, on the delegate queue.
class URLAuthenticationChallenge
{
public:
    enum class Answer
    {
        kNone,
        kUseCredential,
        kCancel,
        kDefaultHandling,
    };

    std::string authenticationMethod;
    int previousFailureCount = 0;
    const ServerTrust* serverTrust = nullptr; // server-trust challenges only

    // The sender's answers: a credential (user and password, or, for a
    // server trust, the trust itself), cancel, or default handling.
    void UseCredential(const std::string& user, const std::string& password);
    void UseServerTrustCredential();
    void Cancel() { m_Answer = Answer::kCancel; }
    void PerformDefaultHandling() { m_Answer = Answer::kDefaultHandling; }

    Answer GetAnswer() const { return m_Answer; }
    const std::string& User() const { return m_User; }
    const std::string& Password() const { return m_Password; }

private:
    Answer m_Answer = Answer::kNone;
    std::string m_User;
    std::string m_Password;
};

class URLConnection;

// What a connection tells its delegate, on the delegate queue, one message at
// a time in the order of the transfer. After the connection is cancelled no
// further message arrives.
class URLConnectionDelegate : public Object
{
public:
    // Before the first request (redirect null) and before following a
    // redirect: the request to send, or null to stop (the connection then
    // ends without a further message).
    virtual Ref<URLRequest> WillSendRequest(URLConnection* connection, URLRequest* request, const URLResponse* redirectResponse);
    virtual void DidReceiveResponse(URLConnection* connection, const URLResponse& response) { (void)connection, (void)response; }
    virtual void DidReceiveData(URLConnection* connection, const uint8_t* bytes, size_t length) { (void)connection, (void)bytes, (void)length; }
    virtual void DidFailWithError(URLConnection* connection, int32_t code) { (void)connection, (void)code; }
    virtual void DidFinishLoading(URLConnection* connection) { (void)connection; }
    virtual void DidSendBodyData(URLConnection* connection, int64_t bytesWritten, int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite)
    {
        (void)connection, (void)bytesWritten, (void)totalBytesWritten, (void)totalBytesExpectedToWrite;
    }
    // Default: default handling.
    virtual void WillSendRequestForAuthenticationChallenge(URLConnection* connection, URLAuthenticationChallenge& challenge);
};

// A connection over libcurl. Redirects are never followed by the transfer:
// each one asks the delegate (at most 16 followed, then
// kURLErrorHTTPTooManyRedirects). Certificates are checked (peer and host
// name) and every https server's trust goes to the delegate as a server-trust
// challenge; its default handling keeps the system's result. A 401 with
// "WWW-Authenticate" becomes a basic challenge; a credential repeats the
// request with it, a cancel fails with kURLErrorUserCancelledAuthentication,
// default handling delivers the 401. The request's time-out is the longest
// time without any transfer. The transfer runs on a thread of its own; the
// connection keeps itself and its delegate alive until it ends.
class URLConnection : public Object
{
public:
    URLConnection(URLRequest* request, URLConnectionDelegate* delegate);
    ~URLConnection() override;

    // Before Start; without a queue messages go to the transfer's thread.
    void SetDelegateQueue(OperationQueue* queue) { m_Queue = queue; }
    void Start();
    // Any thread; once cancelled, no message reaches the delegate.
    void Cancel();
    bool IsCancelled() const { return m_Cancelled.load(); }

    // Blocks until every connection's transfer thread has ended its transfer
    // and let go of its OpenSSL state, and has been joined (a process may
    // end right after).
    static void WaitForAllTransfers();

    URLRequest* Request() const { return m_Request.Get(); }

private:
    struct Transfer;
    static void* TransferEntry(void* connection);
    void RunTransfers();
    void Deliver(std::function<void()> message);
    template <class Result> Result Ask(std::function<Result()> question, Result whenCancelled);

    Ref<URLRequest> m_Request;
    Ref<URLConnectionDelegate> m_Delegate;
    Ref<OperationQueue> m_Queue;
    std::atomic<bool> m_Cancelled{false};
    std::atomic<bool> m_Started{false};
};

} // namespace ios
