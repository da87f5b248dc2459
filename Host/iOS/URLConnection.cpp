/*
 * Runs URL requests over libcurl, each connection on a thread of its own, and reports to a
 * delegate. Start creates the thread; TransferEntry calls RunTransfers, which performs one curl
 * transfer per round and goes round again after a redirect or a login challenge. The curl
 * callbacks share a Transfer and reach the delegate through Deliver, or through Ask when the
 * thread must wait for an answer. Both use the connection's queue if it has one and the transfer
 * thread otherwise. A global list and count of threads let WaitForAllTransfers wait for them all.
 */
#include "Host/iOS/URLConnection.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include "Host/iOS/OperationQueue.h"

namespace ios
{

const char* const kURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";
const char* const kURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";

namespace
{
bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Trimmed(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    // Text of nothing but blanks gives an empty string, which is how OnHeader recognises the empty
    // line that ends the headers.
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// The first field of that name wins. The pointer leads into the given list and is good only until
// that list changes.
const std::string* FindField(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& name)
{
    for (const auto& field : fields)
        if (EqualIgnoringCase(field.first, name))
            return &field.second;
    return nullptr;
}

std::mutex g_TransfersMutex;
std::condition_variable g_TransfersEnded;
// Raised in Start before the thread exists and lowered at the end of TransferEntry, so a started
// transfer is counted at every moment in between. Under g_TransfersMutex.
int g_RunningTransfers = 0;
// Every transfer's thread, joined rather than detached: WaitForAllTransfers
// joins them all, so none still runs (or still unwinds its thread) once it
// returns; Start joins those already ended, so that ended threads do not
// pile up over a run. Under g_TransfersMutex.
struct TransferThread
{
    std::thread thread;
    bool ended = false;
};
// Never destroyed: a process may end with transfers still running, whose
// threads must not be destroyed joinable.
std::list<TransferThread>& g_TransferThreads = *new std::list<TransferThread>();

// The transfer threads that have ended (all of them with `all`), taken out
// of the list to be joined outside the lock.
std::list<TransferThread> TakeTransferThreads(bool all)
{
    std::list<TransferThread> taken;
    for (auto it = g_TransferThreads.begin(); it != g_TransferThreads.end();)
    {
        // The next position is taken first because splice moves the node into the other list. The
        // node itself stays where it is in memory, so the pointer a running thread holds to its
        // entry remains valid.
        auto next = std::next(it);
        if (all || it->ended)
            taken.splice(taken.end(), g_TransferThreads, it);
        it = next;
    }
    return taken;
}

// Must be called without g_TransfersMutex: a thread takes that lock to mark its entry as ended, so
// joining it under the lock would never return.
void JoinTransferThreads(std::list<TransferThread>& threads)
{
    for (TransferThread& entry : threads)
    {
        if (!entry.thread.joinable())
            continue;
        // A transfer's own message that waits for all transfers cannot
        // join its own thread.
        if (entry.thread.get_id() == std::this_thread::get_id())
            entry.thread.detach();
        else
            entry.thread.join();
    }
}

constexpr int kMaxRedirects = 16;
// An interval this long or longer never expires.
constexpr double kNeverExpires = 4294967295.0;
} // namespace

// Cuts the text from the back: of h:81/a?b#c the fragment c goes first, then the query b, then the
// path /a, which leaves h:81 as the authority. A question mark inside the fragment therefore stays
// there. Nothing is unescaped. When the answer is false, out may be partly filled.
bool URL::Parse(const std::string& text, URL& out)
{
    out = URL();
    size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0)
        return false;
    out.scheme = text.substr(0, schemeEnd);
    std::string rest = text.substr(schemeEnd + 3);
    size_t fragment = rest.find('#');
    if (fragment != std::string::npos)
    {
        out.fragment = rest.substr(fragment + 1);
        // The flag tells an empty fragment from none, so a text that ends in # is written back
        // with it. The query and the password have flags for the same reason.
        out.hasFragment = true;
        rest.resize(fragment);
    }
    size_t query = rest.find('?');
    if (query != std::string::npos)
    {
        out.query = rest.substr(query + 1);
        out.hasQuery = true;
        rest.resize(query);
    }
    size_t pathStart = rest.find('/');
    std::string authority = rest.substr(0, pathStart);
    out.path = pathStart == std::string::npos ? std::string() : rest.substr(pathStart);
    // The last @ separates the user from the host, so an earlier one stays part of the user or
    // password.
    size_t at = authority.rfind('@');
    if (at != std::string::npos)
    {
        std::string userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        size_t colon = userInfo.find(':');
        out.user = userInfo.substr(0, colon);
        if (colon != std::string::npos)
        {
            out.password = userInfo.substr(colon + 1);
            out.hasPassword = true;
        }
    }
    size_t portColon = authority.rfind(':');
    // A colon with a closing bracket after it belongs to an IPv6 address: [::1] has no port, while
    // [::1]:81 has port 81.
    if (portColon != std::string::npos && authority.find(']', portColon) == std::string::npos)
    {
        std::string port = authority.substr(portColon + 1);
        authority.resize(portColon);
        // At most five digits pass, so stoi can neither throw nor overflow; 99999 gets through
        // here and fails the range check below.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out.port = std::stoi(port);
        if (out.port > 65535)
            return false;
    }
    out.host = authority;
    // Only a file URL may do without a host.
    return !out.host.empty() || out.scheme == "file";
}

// Puts the parts back together in the order Parse took them apart; a negative port means none is
// written.
std::string URL::AbsoluteString() const
{
    std::string text = scheme + "://";
    if (!user.empty() || hasPassword)
        text += user + (hasPassword ? ":" + password : std::string()) + "@";
    text += host;
    if (port >= 0)
        text += ":" + std::to_string(port);
    text += path;
    if (hasQuery)
        text += "?" + query;
    if (hasFragment)
        text += "#" + fragment;
    return text;
}

void BoundStreamPair::OpenOutput()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Open = true;
}

long BoundStreamPair::Write(const uint8_t* bytes, size_t length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Refused before OpenOutput and after CloseOutput. Otherwise the answer is the number of bytes
    // taken, which may be fewer than offered: with a capacity of 10 and 7 bytes waiting, a write
    // of 5 takes 3, and a full buffer takes 0. The caller has to offer the rest again.
    if (!m_Open || m_Closed)
        return -1;
    size_t taken = std::min(length, m_Capacity - m_Buffer.size());
    m_Buffer.insert(m_Buffer.end(), bytes, bytes + taken);
    return static_cast<long>(taken);
}

void BoundStreamPair::CloseOutput()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Bytes already buffered can still be read; the stream counts as exhausted only once they are
    // gone.
    m_Closed = true;
}

size_t BoundStreamPair::Read(uint8_t* bytes, size_t capacity)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A result of 0 can mean that nothing has been written yet or that the stream is over;
    // Exhausted tells the two apart.
    size_t count = std::min(capacity, m_Buffer.size());
    if (count > 0)
    {
        std::memcpy(bytes, m_Buffer.data(), count);
        m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return count;
}

bool BoundStreamPair::Exhausted() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Closed && m_Buffer.empty();
}

bool BoundStreamPair::HasBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return !m_Buffer.empty();
}

Ref<URLRequest> URLRequest::Copy() const
{
    // Copied field by field, so a field added to the request must be added here too. The body
    // stream is shared: both requests read from the same buffer.
    Ref<URLRequest> copy(new URLRequest());
    copy->url = url;
    copy->httpMethod = httpMethod;
    copy->headerFields = headerFields;
    copy->httpBody = httpBody;
    copy->hasBody = hasBody;
    copy->httpBodyStream = httpBodyStream;
    copy->timeoutInterval = timeoutInterval;
    copy->cachePolicy = cachePolicy;
    return copy;
}

void URLRequest::SetValueForHTTPHeaderField(const std::string& value, const std::string& name)
{
    for (auto& field : headerFields)
        if (EqualIgnoringCase(field.first, name))
        {
            // A field already present keeps its place and the spelling of its name; only its value
            // changes.
            field.second = value;
            return;
        }
    headerFields.emplace_back(name, value);
}

const std::string* URLRequest::ValueForHTTPHeaderField(const std::string& name) const
{
    return FindField(headerFields, name);
}

void URLAuthenticationChallenge::UseCredential(const std::string& user, const std::string& password)
{
    m_Answer = Answer::kUseCredential;
    m_User = user;
    m_Password = password;
}

void URLAuthenticationChallenge::UseServerTrustCredential()
{
    // Leaves the user and password alone, since the certificate check looks only at the answer.
    m_Answer = Answer::kUseCredential;
}

Ref<URLRequest> URLConnectionDelegate::WillSendRequest(URLConnection* connection, URLRequest* request, const URLResponse* redirectResponse)
{
    (void)connection, (void)redirectResponse;
    // Goes on with the request as proposed. An override may return another one, or null, which
    // ends the connection without any further message.
    return Ref<URLRequest>(request);
}

void URLConnectionDelegate::WillSendRequestForAuthenticationChallenge(URLConnection* connection, URLAuthenticationChallenge& challenge)
{
    (void)connection;
    challenge.PerformDefaultHandling();
}

// One request's transfer: what the callbacks of libcurl share.
struct URLConnection::Transfer
{
    enum class Outcome
    {
        kFinished,
        kFailed,
        kCancelled,
        kRedirect,
        kChallenge,
    };

    // Plain pointers, because RunTransfers holds the request, and the thread's own reference holds
    // the connection, for longer than this object lives.
    URLConnection* connection = nullptr;
    URLRequest* request = nullptr;
    bool allowChallenge = true;
    std::string user;
    std::string password;

    // Filled while it runs.
    Outcome outcome = Outcome::kFinished;
    int32_t error = 0;
    URLResponse response;
    // True from a status line to the empty line after its fields.
    bool inHeaders = false;
    std::string location;
    // Set by OnRead when the stream has nothing to give yet, and cleared by the loop in
    // RunTransfers, which then resumes curl.
    bool readPaused = false;
    int64_t bodyBytesSent = 0;
    int64_t reportedUpload = 0;
    // The timeout counts from here, so it limits silence and not the length of the whole transfer.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();
    // Set when the delegate turned the server down, which curl's result alone would not tell from
    // a chain that failed verification.
    bool trustRefused = false;

    void Touch() { lastActivity = std::chrono::steady_clock::now(); }

    // Called by curl once for each header line. Returning anything but the full length makes curl
    // stop the transfer, which is used below to end a round early.
    static size_t OnHeader(char* data, size_t size, size_t count, void* user)
    {
        Transfer& self = *static_cast<Transfer*>(user);
        size_t length = size * count;
        self.Touch();
        std::string line(data, length);
        if (line.compare(0, 5, "HTTP/") == 0)
        {
            size_t space = line.find(' ');
            // Each status line starts a new response, so the fields of an interim reply do not
            // leak into the final one.
            self.response = URLResponse();
            self.response.url = self.request->url;
            self.response.isHTTP = true;
            // For "HTTP/1.1 404 Not Found" the space is at index 8 and atoll reads 404, stopping
            // at the next space.
            self.response.statusCode = space == std::string::npos ? 0 : std::atoll(line.c_str() + space + 1);
            self.inHeaders = true;
            return length;
        }
        // Trailer fields that arrive after the body come through this callback too and are
        // ignored.
        if (!self.inHeaders)
            return length;
        std::string trimmed = Trimmed(line);
        if (!trimmed.empty())
        {
            size_t colon = trimmed.find(':');
            // Split at the first colon, so a value with colons of its own, such as a URL, stays
            // whole.
            if (colon != std::string::npos)
                self.response.headerFields.emplace_back(Trimmed(trimmed.substr(0, colon)), Trimmed(trimmed.substr(colon + 1)));
            return length;
        }
        // End of the headers.
        self.inHeaders = false;
        int64_t status = self.response.statusCode;
        // An interim reply is not reported; the status line of the final one follows.
        if (status >= 100 && status < 200)
            return length;
        const std::string* location = FindField(self.response.headerFields, "Location");
        // Stops before the body, so the delegate sees no data from a redirect. A 3xx reply without
        // a Location, such as a 304, goes on as an ordinary response.
        if (status >= 300 && status < 400 && location != nullptr)
        {
            self.location = *location;
            self.outcome = Outcome::kRedirect;
            return 0;
        }
        if (status == 401 && self.allowChallenge && FindField(self.response.headerFields, "WWW-Authenticate") != nullptr)
        {
            self.outcome = Outcome::kChallenge;
            return 0;
        }
        if (const std::string* contentLength = FindField(self.response.headerFields, "Content-Length"))
            self.response.expectedContentLength = std::atoll(contentLength->c_str());
        // Copied into the message, which may run on the queue after this Transfer is gone.
        URLResponse response = self.response;
        URLConnection* connection = self.connection;
        connection->Deliver([connection, response]() { connection->m_Delegate->DidReceiveResponse(connection, response); });
        return length;
    }

    static size_t OnData(char* data, size_t size, size_t count, void* user)
    {
        Transfer& self = *static_cast<Transfer*>(user);
        size_t length = size * count;
        self.Touch();
        // Curl's buffer is valid only during this call, so the bytes are copied; the shared
        // pointer saves copying them again with the message.
        auto bytes = std::make_shared<std::vector<uint8_t>>(data, data + length);
        URLConnection* connection = self.connection;
        connection->Deliver([connection, bytes]() { connection->m_Delegate->DidReceiveData(connection, bytes->data(), bytes->size()); });
        return length;
    }

    static size_t OnRead(char* buffer, size_t size, size_t count, void* user)
    {
        Transfer& self = *static_cast<Transfer*>(user);
        BoundStreamPair* stream = self.request->httpBodyStream.Get();
        size_t read = stream->Read(reinterpret_cast<uint8_t*>(buffer), size * count);
        if (read == 0)
        {
            // Returning 0 tells curl that the body is complete, so it is returned only for a
            // closed and drained stream. An empty stream that is still open pauses the upload
            // instead.
            if (stream->Exhausted())
                return 0;
            self.readPaused = true;
            return CURL_READFUNC_PAUSE;
        }
        self.Touch();
        self.bodyBytesSent += static_cast<int64_t>(read);
        int64_t total = self.bodyBytesSent;
        URLConnection* connection = self.connection;
        // The total is given as -1 because the length of a stream is not known ahead.
        connection->Deliver([connection, read, total]() { connection->m_Delegate->DidSendBodyData(connection, static_cast<int64_t>(read), total, -1); });
        return read;
    }

    static int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded)
    {
        (void)downloadTotal, (void)downloaded;
        Transfer& self = *static_cast<Transfer*>(user);
        // Any result but 0 makes curl abort the transfer.
        if (self.connection->IsCancelled())
            return 1;
        // An in-memory body reports its progress here (a stream as it is read).
        if (self.request->httpBodyStream.Get() == nullptr && uploaded > self.reportedUpload)
        {
            // Curl reports a running total and the delegate also wants the step: with 1000
            // reported and 1500 now uploaded, it gets 500 sent of 1500 so far.
            int64_t sent = static_cast<int64_t>(uploaded) - self.reportedUpload;
            int64_t total = static_cast<int64_t>(uploaded);
            int64_t expected = static_cast<int64_t>(uploadTotal);
            self.reportedUpload = total;
            self.Touch();
            URLConnection* connection = self.connection;
            connection->Deliver([connection, sent, total, expected]() { connection->m_Delegate->DidSendBodyData(connection, sent, total, expected); });
        }
        return 0;
    }

    // The server's trust: the chain as verified against the system's roots,
    // then the delegate's answer to a server-trust challenge.
    static int OnVerifyCertificate(X509_STORE_CTX* store, void* user)
    {
        Transfer& self = *static_cast<Transfer*>(user);
        // This callback takes the place of OpenSSL's own verification, so the chain has to be
        // verified here explicitly.
        bool systemTrusts = X509_verify_cert(store) == 1;
        auto trust = std::make_shared<ServerTrust>();
        trust->evaluationResult = systemTrusts ? 1 : 5;
        if (X509* leaf = X509_STORE_CTX_get0_cert(store))
        {
            // The first call only measures. The second writes the bytes and moves the pointer it
            // is given, hence the separate cursor.
            int length = i2d_X509(leaf, nullptr);
            if (length > 0)
            {
                std::vector<uint8_t> der(static_cast<size_t>(length));
                unsigned char* cursor = der.data();
                i2d_X509(leaf, &cursor);
                trust->certificates.push_back(std::move(der));
            }
        }
        URLConnection* connection = self.connection;
        // Holds up the handshake until the delegate has answered; a cancelled connection counts as
        // a refusal.
        URLAuthenticationChallenge::Answer answer = connection->Ask<URLAuthenticationChallenge::Answer>(
            [connection, trust]() {
                URLAuthenticationChallenge challenge;
                challenge.authenticationMethod = kURLAuthenticationMethodServerTrust;
                challenge.serverTrust = trust.get();
                connection->m_Delegate->WillSendRequestForAuthenticationChallenge(connection, challenge);
                return challenge.GetAnswer();
            },
            URLAuthenticationChallenge::Answer::kCancel);
        if (answer == URLAuthenticationChallenge::Answer::kUseCredential)
        {
            // Clears the error that a failed verification left in the store, so that the result
            // read after the handshake agrees with the delegate's answer.
            X509_STORE_CTX_set_error(store, X509_V_OK);
            return 1;
        }
        // A delegate that returns without giving an answer is treated as one that cancelled.
        if (answer == URLAuthenticationChallenge::Answer::kCancel || answer == URLAuthenticationChallenge::Answer::kNone)
        {
            self.trustRefused = true;
            return 0;
        }
        return systemTrusts ? 1 : 0;
    }

    static CURLcode OnSSLContext(CURL* curl, void* context, void* user)
    {
        (void)curl;
        // Here user is the Transfer set as CURLOPT_SSL_CTX_DATA, and it is passed on to the
        // verification callback.
        SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(context), &Transfer::OnVerifyCertificate, user);
        return CURLE_OK;
    }
};

namespace
{
// Never sees the error that OnHeader provokes for a redirect or a challenge, since RunTransfers
// acts on the outcome before it looks at curl's result.
int32_t URLErrorForCurl(CURLcode code)
{
    switch (code)
    {
        case CURLE_COULDNT_CONNECT: return kURLErrorCannotConnectToHost;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return kURLErrorCannotFindHost;
        case CURLE_OPERATION_TIMEDOUT: return kURLErrorTimedOut;
        case CURLE_UNSUPPORTED_PROTOCOL: return kURLErrorUnsupportedURL;
        case CURLE_URL_MALFORMAT: return kURLErrorBadURL;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE: return kURLErrorNetworkConnectionLost;
        case CURLE_TOO_MANY_REDIRECTS: return kURLErrorHTTPTooManyRedirects;
        case CURLE_PEER_FAILED_VERIFICATION: return kURLErrorServerCertificateUntrusted;
        case CURLE_SSL_CONNECT_ERROR: return kURLErrorSecureConnectionFailed;
        default: return kURLErrorUnknown;
    }
}

void InitCurlOnce()
{
    // Connections may be started from several threads at once, and the library's global set-up
    // must run a single time before any handle is made.
    static std::once_flag once;
    std::call_once(once, []() { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

URLConnection::URLConnection(URLRequest* request, URLConnectionDelegate* delegate) : m_Request(request), m_Delegate(delegate) {}

URLConnection::~URLConnection() = default;

void URLConnection::Start()
{
    // A connection runs at most once, and one cancelled before its start never runs and sends no
    // message.
    if (m_Cancelled.load() || m_Started.exchange(true))
        return;
    InitCurlOnce();
    std::list<TransferThread> ended;
    {
        std::lock_guard<std::mutex> lock(g_TransfersMutex);
        ++g_RunningTransfers;
        ended = TakeTransferThreads(false);
    }
    // Outside the lock, which the ended threads may have needed a moment ago to mark themselves.
    JoinTransferThreads(ended);
    // The thread's own reference, given back at the end of TransferEntry, so the caller may drop
    // its own while the transfer runs.
    Retain();
    std::lock_guard<std::mutex> lock(g_TransfersMutex);
    g_TransferThreads.emplace_back();
    TransferThread* entry = &g_TransferThreads.back();
    // The thread marks its entry under the lock, which this thread holds
    // until the entry holds the thread.
    entry->thread = std::thread(
        [this, entry]()
        {
            // The connection may be destroyed by the time this returns, so afterwards only the
            // entry is touched.
            TransferEntry(this);
            std::lock_guard<std::mutex> ending(g_TransfersMutex);
            entry->ended = true;
        });
}

void URLConnection::Cancel()
{
    // Only sets a flag. The loop, the progress callback and each message check it, and the
    // delegate is not told that the connection was cancelled.
    m_Cancelled.store(true);
}

void URLConnection::WaitForAllTransfers()
{
    std::list<TransferThread> threads;
    {
        std::unique_lock<std::mutex> lock(g_TransfersMutex);
        // A transfer with a queue finishes only after an operation on that queue has run, so the
        // queue must be served by some other thread while this one waits.
        g_TransfersEnded.wait(lock, []() { return g_RunningTransfers == 0; });
        threads = TakeTransferThreads(true);
    }
    JoinTransferThreads(threads);
}

void* URLConnection::TransferEntry(void* connection)
{
    URLConnection* self = static_cast<URLConnection*>(connection);
    self->RunTransfers();
    // The transfer is done with OpenSSL: this thread's state of the library
    // (its error queue, its random generators) goes now, before the transfer
    // counts as ended. Left to the thread's exit, that release could come
    // after WaitForAllTransfers returned: a process ending then would have
    // the library's clean-up at exit retire the state's key first, and the
    // state would outlive the thread.
    OPENSSL_thread_stop();
    // The delegate goes after every message already handed to the queue.
    if (self->m_Queue.Get() != nullptr)
    {
        std::mutex doneMutex;
        std::condition_variable done;
        bool dropped = false;
        self->m_Queue->AddOperation([&]() {
            self->m_Delegate = nullptr;
            // Notifying under the lock keeps the waiting thread from returning, and so destroying
            // the condition variable on its stack, while it is still in use here.
            std::lock_guard<std::mutex> lock(doneMutex);
            dropped = true;
            done.notify_all();
        });
        std::unique_lock<std::mutex> lock(doneMutex);
        done.wait(lock, [&]() { return dropped; });
    }
    else
        self->m_Delegate = nullptr;
    // Comes before the count goes down, so that the thread's reference is already gone when
    // WaitForAllTransfers returns.
    self->Release();
    {
        std::lock_guard<std::mutex> lock(g_TransfersMutex);
        --g_RunningTransfers;
    }
    g_TransfersEnded.notify_all();
    return nullptr;
}

void URLConnection::Deliver(std::function<void()> message)
{
    if (m_Queue.Get() == nullptr)
    {
        if (!IsCancelled())
            message();
        return;
    }
    // Keeps the connection alive until the message has run; the messages themselves hold only a
    // plain pointer to it.
    Ref<URLConnection> self(this);
    m_Queue->AddOperation([self, message]() {
        // Checked again when the message runs, so one queued before a Cancel is dropped as well.
        if (!self->IsCancelled())
            message();
    });
}

// Puts a question to the delegate and blocks until it is answered. It is meant for the transfer
// thread: called from the queue's only thread, it would wait for itself.
template <class Result> Result URLConnection::Ask(std::function<Result()> question, Result whenCancelled)
{
    if (m_Queue.Get() == nullptr)
        return IsCancelled() ? whenCancelled : question();
    struct Answer
    {
        std::mutex mutex;
        std::condition_variable ready;
        bool answered = false;
        Result value;
    };
    // Owned by both sides, because the operation may still be releasing the mutex when the waiting
    // thread has already returned.
    auto answer = std::make_shared<Answer>();
    answer->value = whenCancelled;
    Ref<URLConnection> self(this);
    m_Queue->AddOperation([self, question, answer, whenCancelled]() {
        // A cancelled connection skips the question but still answers, or the transfer thread
        // would wait for ever.
        Result value = self->IsCancelled() ? whenCancelled : question();
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->value = value;
        answer->answered = true;
        answer->ready.notify_all();
    });
    std::unique_lock<std::mutex> lock(answer->mutex);
    answer->ready.wait(lock, [&]() { return answer->answered; });
    return answer->value;
}

void URLConnection::RunTransfers()
{
    // The delegate may replace even the first request; the null response tells this call from one
    // made for a redirect.
    Ref<URLRequest> request = Ask<Ref<URLRequest>>([this]() { return m_Delegate->WillSendRequest(this, m_Request.Get(), nullptr); }, nullptr);
    int redirects = 0;
    int failures = 0;
    bool allowChallenge = true;
    std::string user, password;
    while (request.Get() != nullptr && !IsCancelled())
    {
        Transfer transfer;
        transfer.connection = this;
        transfer.request = request.Get();
        transfer.allowChallenge = allowChallenge;

        CURL* curl = curl_easy_init();
        std::string urlText = request->url.AbsoluteString();
        curl_easy_setopt(curl, CURLOPT_URL, urlText.c_str());
        // Keeps curl from using signals for its timeouts, which does not work in a process with
        // many threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // Redirects are followed by the loop instead, so that the delegate is asked about each
        // one.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &Transfer::OnSSLContext);
        curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::OnData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        // Curl calls the progress callback only with this set to 0, and that callback reports
        // uploads and notices a Cancel.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        if (!user.empty() || !password.empty())
        {
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        }

        curl_slist* headers = nullptr;
        for (const auto& field : request->headerFields)
            headers = curl_slist_append(headers, (field.first + ": " + field.second).c_str());
        // A name with no value removes the Expect header that curl may add by itself, so a body is
        // sent without waiting for an interim reply.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

        const std::string& method = request->httpMethod;
        bool streamed = request->httpBodyStream.Get() != nullptr;
        if (request->hasBody || streamed)
        {
            // This makes curl send a body; the custom request further down changes only the
            // method's name, for a PUT for instance.
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            if (streamed)
            {
                curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Transfer::OnRead);
                curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
            }
            else
            {
                curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->httpBody.size()));
                // Curl does not copy this buffer, so the request must stay alive and unchanged
                // until the handle is cleaned up. The explicit size lets the body contain zero
                // bytes.
                curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request->httpBody.data());
            }
            if (method != "POST")
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        else if (method == "HEAD")
            curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        else if (method != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());

        // Each round has handles of its own and thus a new connection, so the server-trust
        // question comes up again in every round over TLS.
        CURLM* multi = curl_multi_init();
        curl_multi_add_handle(multi, curl);
        bool timedOut = false;
        CURLcode result = CURLE_OK;
        for (;;)
        {
            int running = 0;
            curl_multi_perform(multi, &running);
            int queued = 0;
            bool done = false;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued))
                if (message->msg == CURLMSG_DONE)
                {
                    result = message->data.result;
                    done = true;
                }
            if (done || running == 0)
                break;
            if (IsCancelled())
                break;
            // With a timeout of 60 s, a transfer that receives a few bytes every 50 s goes on,
            // while one silent for more than 60 s ends.
            double idle = std::chrono::duration<double>(std::chrono::steady_clock::now() - transfer.lastActivity).count();
            if (request->timeoutInterval < kNeverExpires && idle > request->timeoutInterval)
            {
                timedOut = true;
                break;
            }
            if (transfer.readPaused && (request->httpBodyStream->HasBytes() || request->httpBodyStream->Exhausted()))
            {
                transfer.readPaused = false;
                curl_easy_pause(curl, CURLPAUSE_CONT);
                // Lets curl read the waiting bytes at once instead of polling first.
                continue;
            }
            // Neither a Cancel nor new stream bytes wake this poll, so its 20 ms bound how late
            // they are noticed.
            curl_multi_poll(multi, nullptr, 0, 20, nullptr);
        }
        // The easy handle leaves the multi handle before either is cleaned up, and the header list
        // is freed last because the easy handle refers to it.
        curl_multi_remove_handle(multi, curl);
        curl_multi_cleanup(multi);
        curl_easy_cleanup(curl);
        curl_slist_free_all(headers);

        if (IsCancelled())
            return;
        if (timedOut)
        {
            Deliver([this]() { m_Delegate->DidFailWithError(this, kURLErrorTimedOut); });
            return;
        }
        // Looked at before curl's result, which is an error here because OnHeader stopped the
        // transfer.
        if (transfer.outcome == Transfer::Outcome::kRedirect)
        {
            Ref<URLRequest> proposed = request->Copy();
            URL target;
            if (!URL::Parse(transfer.location, target))
            {
                // A relative location keeps the scheme and authority.
                target = request->url;
                target.hasQuery = target.hasFragment = false;
                target.query.clear();
                target.fragment.clear();
                // A query in the location stays inside the path: /b?x=1 is stored whole, and
                // AbsoluteString writes it out unchanged.
                target.path = transfer.location;
            }
            proposed->url = target;
            auto response = std::make_shared<URLResponse>(transfer.response);
            Ref<URLRequest> next = Ask<Ref<URLRequest>>(
                [this, proposed, response]() { return m_Delegate->WillSendRequest(this, proposed.Get(), response.get()); }, nullptr);
            if (next.Get() == nullptr || IsCancelled())
                return;
            // Sixteen redirects are followed and the seventeenth fails, after the delegate has
            // been asked about it.
            if (++redirects > kMaxRedirects)
            {
                Deliver([this]() { m_Delegate->DidFailWithError(this, kURLErrorHTTPTooManyRedirects); });
                return;
            }
            request = next;
            continue;
        }
        if (transfer.outcome == Transfer::Outcome::kChallenge)
        {
            auto answer = std::make_shared<URLAuthenticationChallenge>();
            // The returned number means nothing; Ask is used to wait until the delegate has filled
            // in the shared challenge.
            Ask<int>(
                [this, answer, failures]() {
                    answer->authenticationMethod = kURLAuthenticationMethodHTTPBasic;
                    answer->previousFailureCount = failures;
                    m_Delegate->WillSendRequestForAuthenticationChallenge(this, *answer);
                    return 0;
                },
                0);
            if (IsCancelled())
                return;
            switch (answer->GetAnswer())
            {
                case URLAuthenticationChallenge::Answer::kUseCredential:
                    user = answer->User();
                    password = answer->Password();
                    // The first challenge reports 0 earlier failures; if the server rejects the
                    // credential given, the next one reports 1.
                    ++failures;
                    break;
                case URLAuthenticationChallenge::Answer::kCancel:
                    Deliver([this]() { m_Delegate->DidFailWithError(this, kURLErrorUserCancelledAuthentication); });
                    return;
                default:
                    // The request is repeated with challenges off, so this time the 401 and its
                    // body reach the delegate as an ordinary response.
                    allowChallenge = false;
                    break;
            }
            continue;
        }
        if (transfer.trustRefused)
        {
            Deliver([this]() { m_Delegate->DidFailWithError(this, kURLErrorUserCancelledAuthentication); });
            return;
        }
        // An HTTP error status also ends here as finished, since for curl the transfer succeeded;
        // the delegate has the status from the response.
        if (result == CURLE_OK)
            Deliver([this]() { m_Delegate->DidFinishLoading(this); });
        else
        {
            int32_t code = URLErrorForCurl(result);
            Deliver([this, code]() { m_Delegate->DidFailWithError(this, code); });
        }
        return;
    }
}

} // namespace ios
