/*
 * Performs HTTP requests with libcurl's multi interface on the calling thread and exposes the body
 * as a blocking stream. GetResponse configures a transfer and drives it until the headers are in,
 * then hands it to a WebResponseStream, whose reads drive it further. The libcurl callbacks run
 * inside that driving and report back through the shared HttpTransfer, which buffers one body
 * piece at a time. GetResponse owns the transfer and frees it on its failure paths; after the
 * handover the stream frees it, on Close or on destruction.
 */
#include "Host/ManagedRuntime/ClassLibrary/WebRequest.h"

#include <curl/curl.h>
#include <strings.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <new>

#include "Host/ManagedRuntime/ClassLibrary/ClassLibraryExceptions.h"
#include "Host/ManagedRuntime/ClassLibrary/Environment.h"
#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/Image.h"
#include "Host/ManagedRuntime/Thread.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/StringFormat.h"

namespace managed::Net
{
namespace
{
// How often a blocked transfer looks for an interruption of its thread.
constexpr int kInterruptPollMs = 20;
// libcurl's receive buffer; a body piece is at most this large.
constexpr long kReceiveBufferSize = 16384;

void InitializeCurlOnce()
{
    // Concurrent first requests wait here until the one initialization has finished, so no handle
    // is created before it.
    static std::once_flag s_Once;
    std::call_once(s_Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

// One transfer, driven by the thread that reads it. The write callback takes
// one piece of the body at a time and pauses the transfer until the reader
// has taken it, so a reader that falls behind holds at most one piece here.
struct HttpTransfer
{
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // Room for the largest piece libcurl hands over, paused data included.
    uint8_t piece[4 * kReceiveBufferSize] = {};
    // Unread bytes lie from pieceOffset up to pieceLength. Equal values mean the piece is used up,
    // which is also the starting state.
    size_t pieceLength = 0;
    size_t pieceOffset = 0;
    // Set when ReceiveBody turns data away; ReadCore must resume the transfer before more can
    // arrive.
    bool paused = false;
    bool headersDone = false;
    bool done = false;
    // Meaningful only once done is set; until then it merely holds its initial CURLE_OK.
    CURLcode result = CURLE_OK;
    // Copied from the request when it is sent, so a later SetTimeout does not affect a running
    // transfer. A negative value turns the stall check off.
    int32_t timeoutMs = -1;
    std::chrono::steady_clock::time_point lastProgress;
    char error[CURL_ERROR_SIZE] = {};
};

namespace
{
// Runs within libcurl calls made by the reading thread, so the transfer's fields need no lock.
// Returning a number other than length makes libcurl fail the transfer, apart from the special
// pause value.
size_t ReceiveBody(char* data, size_t size, size_t count, void* user)
{
    HttpTransfer* transfer = static_cast<HttpTransfer*>(user);
    const size_t length = size * count;
    // Unread bytes are still in the buffer and copying now would overwrite them. After a pause
    // libcurl keeps the refused data and delivers it again on resumption, so nothing is lost.
    if (transfer->pieceOffset < transfer->pieceLength)
    {
        transfer->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Body data can only follow the headers, so its arrival also ends the wait in GetResponse.
    transfer->headersDone = true;
    transfer->lastProgress = std::chrono::steady_clock::now();
    if (length > sizeof(transfer->piece))
    {
        // libcurl keeps pieces within its receive buffer; a larger one is
        // refused rather than cut.
        return 0;
    }
    std::memcpy(transfer->piece, data, length);
    transfer->pieceLength = length;
    transfer->pieceOffset = 0;
    return length;
}

size_t ReceiveHeader(char* data, size_t size, size_t count, void* user)
{
    HttpTransfer* transfer = static_cast<HttpTransfer*>(user);
    const size_t length = size * count;
    transfer->lastProgress = std::chrono::steady_clock::now();
    // libcurl passes one complete header line per call, so a line holding nothing but its line end
    // closes a header block.
    const bool blankLine = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
    if (blankLine)
    {
        long status = 0;
        // The status decides whether this block counts: after a 100 the wait goes on, while a 200
        // or a 404 ends it. A 304 lies in the 3xx range but is not treated as a redirect.
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        // Interim (1xx) answers and redirects that libcurl follows are not
        // the response.
        const bool redirect = status >= 300 && status < 400 && status != 304;
        char* location = nullptr;
        curl_easy_getinfo(transfer->easy, CURLINFO_REDIRECT_URL, &location);
        if (status >= 200 && !(redirect && location != nullptr))
            transfer->headersDone = true;
    }
    return length;
}

// Accepts null and a transfer with only some handles created, as GetResponse may pass after a
// failed setup. The easy handle leaves the multi handle before either is cleaned up, and both go
// before the memory, because the easy handle points into it for its callbacks and error buffer.
void FreeTransfer(HttpTransfer* transfer)
{
    if (transfer == nullptr)
        return;
    if (transfer->multi != nullptr && transfer->easy != nullptr)
        curl_multi_remove_handle(transfer->multi, transfer->easy);
    if (transfer->easy != nullptr)
        curl_easy_cleanup(transfer->easy);
    if (transfer->multi != nullptr)
        curl_multi_cleanup(transfer->multi);
    if (transfer->headers != nullptr)
        curl_slist_free_all(transfer->headers);
    // The object was built by placement new in separately allocated memory, so it is destroyed and
    // released in two steps.
    transfer->~HttpTransfer();
    VELTO_FREE(kMemMono, transfer);
}

enum class DriveResult
{
    // The condition holds or the transfer has ended, even with an error; callers must look at the
    // transfer to tell which.
    Ready,
    Interrupted,
    TimedOut,
};

// Runs the transfer until `ready` holds or it ends. Waiting is a native
// stretch; between waits the thread looks for an interruption and the stall
// time.
template <class Ready> DriveResult Drive(HttpTransfer* transfer, Ready ready)
{
    for (;;)
    {
        bool finished = false;
        {
            // Covers the libcurl work and the wait only; the scope closes before the interruption
            // check and before returning to callers that may raise.
            NativeCodeScope native;
            int running = 0;
            curl_multi_perform(transfer->multi, &running);
            int queued = 0;
            // Drains the whole message queue and copies the result out, since a message does not
            // stay valid once its handle is removed.
            while (CURLMsg* message = curl_multi_info_read(transfer->multi, &queued))
                if (message->msg == CURLMSG_DONE)
                {
                    transfer->done = true;
                    transfer->result = message->data.result;
                }
            finished = transfer->done || ready();
            // Wakes early on socket activity, otherwise after kInterruptPollMs, which bounds how
            // long an interruption goes unnoticed.
            if (!finished)
                curl_multi_poll(transfer->multi, nullptr, 0, kInterruptPollMs, nullptr);
        }
        if (finished)
            return DriveResult::Ready;
        if (TakeThreadInterrupt())
            return DriveResult::Interrupted;
        // Measures the time since the last progress, not the total. With 100000 ms, a download
        // that takes ten minutes carries on as long as no gap exceeds 100 seconds.
        if (transfer->timeoutMs >= 0 &&
            std::chrono::steady_clock::now() - transfer->lastProgress > std::chrono::milliseconds(transfer->timeoutMs))
            return DriveResult::TimedOut;
    }
}

// Expects a result other than Ready, as everything but Interrupted is reported as a time-out. It
// does not return, so cleanup has to come before the call.
[[noreturn]] void RaiseDriveFailure(DriveResult result)
{
    if (result == DriveResult::Interrupted)
        RaiseThreadInterruptedException();
    Raise<WebException>("The operation has timed out.");
}

core::string TransferErrorText(const HttpTransfer* transfer)
{
    // The error buffer holds the more specific text but can stay empty, in which case the general
    // text for the result code is used.
    return transfer->error[0] != '\0' ? core::string(transfer->error) : core::string(curl_easy_strerror(transfer->result));
}
} // namespace

void WebException::Describe(ClassBuilder<WebException>& d)
{
    d.Name("System.Net", "WebException", kCorlibFileName).Serializable();
}
MANAGED_CLASS_DEFINE(WebException)

core::string WebException::GetDefaultMessage()
{
    return "An error occurred performing a WebClient request.";
}

void WebRequest::Describe(ClassBuilder<WebRequest>& d)
{
    d.Name("System.Net", "WebRequest", kCorlibFileName).Flags(kTypeAbstract);
    d.Field("timeout", &WebRequest::m_Timeout, kFieldPrivate);
    d.Method<&WebRequest::Create>("Create", kMethodPublic | kMethodStatic).Params({"requestUriString"});
    d.Method<&WebRequest::GetResponse>("GetResponse", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Property<&WebRequest::GetTimeout, &WebRequest::SetTimeout>("Timeout");
}
MANAGED_CLASS_DEFINE(WebRequest)

Ref<WebRequest> WebRequest::Create(String* url)
{
    if (url == nullptr)
        RaiseArgumentNullException("requestUriString");
    const core::string text = String::ToUTF8(url);
    if (strncasecmp(text.c_str(), "http://", 7) != 0 && strncasecmp(text.c_str(), "https://", 8) != 0)
        Raise<NotSupportedException>("The URI prefix is not recognized.");
    return New<HttpWebRequest>(url);
}

void WebRequest::SetTimeout(int32_t milliseconds)
{
    // -1 is the lowest value accepted, so -2 raises, while 0 is stored and gets special treatment
    // when connecting.
    if (milliseconds < -1)
        RaiseArgumentOutOfRangeException("value", "Timeout can be only be set to 'System.Threading.Timeout.Infinite' or a value >= 0.");
    m_Timeout = milliseconds;
}

void HttpWebRequest::Describe(ClassBuilder<HttpWebRequest>& d)
{
    d.Name("System.Net", "HttpWebRequest", kCorlibFileName).Flags(kTypeSealed);
    d.Field("requestUri", &HttpWebRequest::m_Url, kFieldPrivate);
    d.Field("userAgent", &HttpWebRequest::m_UserAgent, kFieldPrivate);
    d.Field("sent", &HttpWebRequest::m_Sent, kFieldPrivate);
    d.Property<&HttpWebRequest::GetRequestUri>("RequestUri");
    d.Property<&HttpWebRequest::GetUserAgent, &HttpWebRequest::SetUserAgent>("UserAgent");
}
MANAGED_CLASS_DEFINE(HttpWebRequest)

Ref<WebResponse> HttpWebRequest::GetResponse()
{
    if (m_Sent)
        RaiseInvalidOperationException("This operation cannot be performed after the request has been submitted.");
    // Set before any work is done, so a request that fails cannot be sent again either; a retry
    // needs a new request object.
    m_Sent = true;
    InitializeCurlOnce();
    const core::string url = String::ToUTF8(m_Url.Get());
    const core::string userAgent = m_UserAgent ? String::ToUTF8(m_UserAgent.Get()) : core::string();

    HttpTransfer* transfer = new (VELTO_MALLOC(kMemMono, sizeof(HttpTransfer))) HttpTransfer;
    transfer->timeoutMs = m_Timeout;
    transfer->multi = curl_multi_init();
    transfer->easy = curl_easy_init();
    // Either handle may be missing here; FreeTransfer releases whichever one exists.
    if (transfer->multi == nullptr || transfer->easy == nullptr)
    {
        FreeTransfer(transfer);
        RaiseOutOfMemoryException();
    }
    CURL* easy = transfer->easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Restricts the first URL, and the next option restricts redirect targets, so a server cannot
    // lead the transfer to another protocol.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 50L);
    // Keeps libcurl from using signals for its time-outs, which would be unsuitable in a process
    // with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &ReceiveBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &ReceiveHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer);
    // libcurl reads 0 as its own default connection time-out, so a time-out of 0 is passed as 1
    // ms.
    if (m_Timeout >= 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_Timeout == 0 ? 1 : m_Timeout));
    if (!userAgent.empty())
        curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.c_str());
    curl_multi_add_handle(transfer->multi, easy);
    // Starts the stall clock. Left at its default, the time point would be the clock's epoch and
    // Drive could report a time-out on its first check.
    transfer->lastProgress = std::chrono::steady_clock::now();

    const DriveResult driven = Drive(transfer, [transfer] { return transfer->headersDone; });
    if (driven != DriveResult::Ready)
    {
        // Freed first because the raise leaves this method while no stream owns the transfer yet.
        FreeTransfer(transfer);
        RaiseDriveFailure(driven);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // A transfer that fails after the headers fails the body's reads.
    if (!transfer->headersDone)
    {
        // The text is copied out before the free, as the error buffer is part of the transfer.
        const core::string reason = TransferErrorText(transfer);
        FreeTransfer(transfer);
        Raise<WebException>(Format("Error getting response stream: %s", reason.c_str()).c_str());
    }
    // The body of an error answer is dropped with the transfer; a 404 gives "The remote server
    // returned an error: (404).".
    if (status >= 400)
    {
        FreeTransfer(transfer);
        Raise<WebException>(Format("The remote server returned an error: (%ld).", status).c_str());
    }
    Ref<HttpWebResponse> response = New<HttpWebResponse>();
    response->m_StatusCode = static_cast<int32_t>(status);
    response->m_Stream = New<WebResponseStream>();
    // Ownership passes to the stream here; from now on this method must not free the transfer.
    response->m_Stream->m_Transfer = transfer;
    return response;
}

void WebResponse::Describe(ClassBuilder<WebResponse>& d)
{
    d.Name("System.Net", "WebResponse", kCorlibFileName).Flags(kTypeAbstract);
    d.Method<&WebResponse::GetResponseStream>("GetResponseStream", kMethodPublic | kMethodVirtual | kMethodAbstract);
    d.Method<&WebResponse::Close>("Close", kMethodPublic | kMethodVirtual | kMethodAbstract);
}
MANAGED_CLASS_DEFINE(WebResponse)

void HttpWebResponse::Describe(ClassBuilder<HttpWebResponse>& d)
{
    d.Name("System.Net", "HttpWebResponse", kCorlibFileName).Flags(kTypeSealed);
    d.Field("statusCode", &HttpWebResponse::m_StatusCode, kFieldPrivate);
    d.Field("stream", &HttpWebResponse::m_Stream, kFieldPrivate);
    d.Property<&HttpWebResponse::GetStatusCode>("StatusCode");
}
MANAGED_CLASS_DEFINE(HttpWebResponse)

Ref<Stream> HttpWebResponse::GetResponseStream()
{
    // Repeated calls return the same stream, so its callers share one read position.
    return m_Stream;
}

void HttpWebResponse::Close()
{
    if (m_Stream)
        m_Stream->Close();
}

void WebResponseStream::Describe(ClassBuilder<WebResponseStream>& d)
{
    d.Name("System.Net", "WebResponseStream", kCorlibFileName).Flags(kTypeSealed);
    d.NativeField("transfer", &WebResponseStream::m_Transfer, kFieldPrivate);
}
MANAGED_CLASS_DEFINE(WebResponseStream)

WebResponseStream::~WebResponseStream()
{
    // Covers a stream that was never closed; after Close the pointer is null and nothing is freed
    // twice.
    FreeTransfer(m_Transfer);
}

// Serves what is left of the current piece before touching the network, so a read may return fewer
// bytes than asked for even in mid-body.
int32_t WebResponseStream::ReadCore(uint8_t* destination, int32_t count)
{
    HttpTransfer* transfer = m_Transfer;
    if (transfer == nullptr)
        Raise<ObjectDisposedException>("Cannot access a closed Stream.");
    if (transfer->pieceOffset >= transfer->pieceLength && !transfer->done)
    {
        if (transfer->paused)
        {
            // Cleared before resuming because curl_easy_pause may deliver data at once through
            // ReceiveBody, which can pause again; clearing it afterwards would lose that pause and
            // leave the transfer stuck.
            transfer->paused = false;
            // Time the reader spent away while the transfer was paused must not count as a stall
            // of the connection.
            transfer->lastProgress = std::chrono::steady_clock::now();
            curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
        }
        // On a time-out or interruption the transfer stays with the stream, which frees it later,
        // so it is not released here.
        const DriveResult driven = Drive(transfer, [transfer] { return transfer->pieceOffset < transfer->pieceLength; });
        if (driven != DriveResult::Ready)
            RaiseDriveFailure(driven);
    }
    const size_t available = transfer->pieceLength - transfer->pieceOffset;
    // Nothing is left after driving, so the transfer has ended. Bytes that arrived before a
    // failure have already been handed out, and only now does the error surface; a clean end gives
    // 0.
    if (available == 0)
    {
        if (transfer->result != CURLE_OK)
            RaiseIOException(Format("Unable to read data from the transport connection: %s", TransferErrorText(transfer).c_str()).c_str());
        return 0;
    }
    // With 16384 bytes available and a count of 4096, four reads empty the piece and the fifth
    // drives the transfer again.
    const size_t taken = static_cast<size_t>(count) < available ? static_cast<size_t>(count) : available;
    std::memcpy(destination, transfer->piece + transfer->pieceOffset, taken);
    transfer->pieceOffset += taken;
    return static_cast<int32_t>(taken);
}

void WebResponseStream::WriteCore(const uint8_t*, int32_t)
{
    Raise<NotSupportedException>("The stream does not support writing.");
}

int64_t WebResponseStream::Seek(int64_t, SeekOrigin)
{
    Raise<NotSupportedException>("This stream does not support seek operations.");
}

int64_t WebResponseStream::GetLength()
{
    Raise<NotSupportedException>("This stream does not support seek operations.");
}

void WebResponseStream::SetLength(int64_t)
{
    Raise<NotSupportedException>("This stream does not support seek operations.");
}

void WebResponseStream::Close()
{
    HttpTransfer* transfer = m_Transfer;
    // Detached before the free so that the stream holds no dangling pointer: a second Close passes
    // null to FreeTransfer, and a later read finds null and raises. Closing in mid-body abandons
    // the rest.
    m_Transfer = nullptr;
    FreeTransfer(transfer);
}
} // namespace managed::Net
