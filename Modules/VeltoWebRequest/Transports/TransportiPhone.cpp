/*
 * Runs one HTTP request over a connection supplied as a table of functions. Send creates the
 * connection, gathers the body, arms the pending flag and starts the transfer; the callbacks then
 * fill the response record and feed the handlers on another thread. Whoever swaps the pending flag
 * back to 0 ends the transmission, so the request is told at most once per start. The finished
 * flag is set by the first failure or abort and is not reset, so such a transport cannot send
 * again.
 */
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"

#include "Modules/VeltoWebRequest/Handlers/CertificateHandler.h"
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/Http/HeaderHelper.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/WebRequestClock.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Allocator/Memory.h"
#include "Runtime/Utilities/dynamic_array.h"

// Several codes share one request error, for example -1001 and -72007 for a timeout, and an
// unlisted code becomes kWebErrorUnknown.
int64_t MapConnectionErrorCode(int64_t code)
{
    switch (code)
    {
        case -999: return kWebErrorAborted;
        case -1001: return kWebErrorTimeout;
        case -1002: return kWebErrorMalformattedUrl;
        case -1003: return kWebErrorCannotResolveHost;
        case -1004:
        case -1005: return kWebErrorCannotConnectToHost;
        case -1007: return kWebErrorTooManyRedirects;
        case -1009: return kWebErrorNoInternetConnection;
        case -1010: return kWebErrorInvalidRedirect;
        case -1015:
        case -1016: return kWebErrorUnrecognizedContentEncoding;
        case -1102: return kWebErrorReadError;
        case -1200: return kWebErrorSSLCannotConnect;
        case -1201:
        case -1202:
        case -1203:
        case -1204:
        case -1205:
        case -1206: return kWebErrorSSLCertificateError;
        case -3003: return kWebErrorWriteError;
        case -72007: return kWebErrorTimeout;
        default: return kWebErrorUnknown;
    }
}

// For a custom method the result points into data, so it is valid only as long as data is.
static const char* MethodText(const TransportRequestData& data)
{
    switch (data.method)
    {
        case kWebRequestMethodGet: return "GET";
        case kWebRequestMethodPost: return "POST";
        case kWebRequestMethodPut: return "PUT";
        case kWebRequestMethodHead: return "HEAD";
        case kWebRequestMethodCustom: return data.customMethod.c_str();
        default: return "unknown";
    }
}

// The connection holds this object's address for its callbacks, so it must be released before the
// object goes away.
TransportiPhone::~TransportiPhone()
{
    ReleaseConnection();
}

void TransportiPhone::ReleaseConnection()
{
    void* connection = nullptr;
    {
        // The pointer is taken under the lock but released outside it. Release lets no callback
        // run on, and a callback inside Fail may be waiting for this same mutex.
        Mutex::AutoUnlock lock(m_ConnectionMutex);
        connection = m_Connection;
        m_Connection = nullptr;
    }
    if (connection == nullptr)
        return;
    if (const auto release = GetWebConnectionFunctions().release)
        release(connection);
}

void TransportiPhone::CancelConnection()
{
    Mutex::AutoUnlock lock(m_ConnectionMutex);
    if (m_Connection == nullptr)
        return;
    // Cancelling keeps the pointer, so the connection still has to be released later.
    if (const auto cancel = GetWebConnectionFunctions().cancel)
        cancel(m_Connection);
}

int64_t TransportiPhone::GetResponseCode()
{
    return m_Response != nullptr ? m_Response->GetStatusCode() : 0;
}

int64_t TransportiPhone::GetResponseResult()
{
    // The HTTP status wins over the stored result: a 404 that was then aborted still answers
    // kWebErrorGenericHttpError.
    return GetResponseCode() >= 400 ? kWebErrorGenericHttpError : GetResult();
}

int64_t TransportiPhone::Send(const TransportRequestData& data)
{
    // These are borrowed pointers that the callbacks use after Send has returned, so the objects
    // must outlive the transfer.
    m_Request = data.request;
    m_UploadHandler = data.uploadHandler;
    m_DownloadHandler = data.downloadHandler;
    m_Response = data.response;
    m_CertificateHandler = data.certificateHandler;
    m_CertificateRefused.store(false, std::memory_order_relaxed);
    if (IsFinished())
        return kWebErrorAborted;

    const char* method = MethodText(data);
    m_StartTime = GetWebRequestTime();
    m_Timeout = static_cast<double>(data.timeout) / 1000.0;

    dynamic_array<WebConnectionHeader> headers(kMemWebRequest);
    if (data.headers != nullptr)
    {
        headers.reserve(data.headers->GetCount());
        for (size_t i = 0; i < data.headers->GetCount(); ++i)
        {
            const HeaderHelper::Entry& entry = data.headers->GetEntry(i);
            // The header array only points at the entries' texts, which must stay unchanged until
            // create returns.
            headers.push_back(WebConnectionHeader{entry.name.c_str(), entry.value.c_str()});
        }
    }

    const bool noLimit = data.timeout == kWebRequestNoTimeout;
    // The connection gets whole seconds, rounded down, while TimedOut compares fractions: 1500 ms
    // is 1 here and 1.5 in m_Timeout.
    const int64_t shellTimeout = noLimit ? -1 : static_cast<int64_t>(data.timeout / 1000);
    m_CompleteOnFinish = noLimit && m_DownloadHandler != nullptr;

    const WebConnectionFunctions& shell = GetWebConnectionFunctions();
    // A connection left from an earlier Send goes first, so its late callbacks cannot mix with
    // those of the new one.
    ReleaseConnection();
    if (shell.create == nullptr || shell.start == nullptr)
        return kWebErrorSDK;
    void* connection = shell.create(this, method, headers.data(), headers.size(), data.url.c_str());
    if (connection == nullptr)
        return kWebErrorSDK;
    {
        // Stored before the start, so that a Fail on another thread finds something to cancel.
        Mutex::AutoUnlock lock(m_ConnectionMutex);
        m_Connection = connection;
    }

    uint8_t* body = nullptr;
    size_t bodyLength = 0;
    if (m_UploadHandler != nullptr)
    {
        const uint64_t remaining = m_UploadHandler->GetRemaining();
        if (remaining > SIZE_MAX)
            return kWebErrorOutOfMemory;
        bodyLength = static_cast<size_t>(remaining);
        // A chunked upload keeps body null and passes only the length; the connection then fetches
        // the data through GetNextBodyChunk.
        if (!data.chunkedTransfer && bodyLength != 0)
        {
            body = static_cast<uint8_t*>(VELTO_MALLOC_NULL(kMemWebRequest, bodyLength));
            if (body == nullptr)
                return kWebErrorOutOfMemory;
            size_t read = 0;
            while (read < bodyLength)
            {
                const uint32_t count = m_UploadHandler->Read(body + read, 1, bodyLength - read);
                // The failure value is tested before it could be added to read as a count. No
                // completion is pending yet, so the returned error is the only report.
                if (count == UploadHandler::kReadFailed)
                {
                    VELTO_FREE(kMemWebRequest, body);
                    return kWebErrorAborted;
                }
                if (count == 0)
                    break;
                read += count;
            }
            // An upload source that ends early shortens the body to the bytes really read.
            bodyLength = read;
        }
    }
    // From here on exactly one completion follows (or the abort below).
    m_CompletionPending.store(1, std::memory_order_release);
    // The pending flag is set first because a callback may complete the transmission before start
    // returns.
    shell.start(connection, body, bodyLength, nullptr, shellTimeout, m_CertificateHandler != nullptr);
    // The connection keeps its own copy of the body.
    VELTO_FREE(kMemWebRequest, body);
    // An abort while the connection was being made found no transmission
    // to complete yet: this one ends here, and no completion follows.
    if (IsFinished() && m_CompletionPending.exchange(0, std::memory_order_acq_rel) == 1)
    {
        // Winning the exchange means that the request has not been told, so the error goes back as
        // the return value instead.
        CancelConnection();
        return kWebErrorAborted;
    }
    return kWebErrorNone;
}

void TransportiPhone::Fail(int64_t code)
{
    if (m_Finished.exchange(1, std::memory_order_acq_rel) != 0)
        return;
    // The code must be stored before CompleteTransmission, which reports whatever GetResult then
    // holds.
    m_Result.store(code, std::memory_order_release);
    CancelConnection();
    CompleteTransmission();
}

void TransportiPhone::CompleteTransmission()
{
    // Also stops here when nothing has been started yet, as with an abort before or during Send.
    if (m_CompletionPending.exchange(0, std::memory_order_acq_rel) != 1)
        return;
    if (m_Request != nullptr)
        m_Request->OnTransportComplete(GetResult());
}

bool TransportiPhone::TimedOut()
{
    // There is no timer: the limit is checked only when a callback comes in. With a start at 10.0
    // and a limit of 1.5, a callback at 11.4 passes and one at 11.5 fails the request.
    if (m_Timeout <= 0.0 || GetWebRequestTime() - m_StartTime < m_Timeout)
        return false;
    Fail(kWebErrorTimeout);
    return true;
}

bool TransportiPhone::IsRedirectResponse() const
{
    return m_Response != nullptr && m_Response->IsRedirect();
}

void TransportiPhone::OnResponseStatus(int64_t status)
{
    if (IsFinished() || m_Response == nullptr)
        return;
    m_Response->SetStatusCode(status);
    // The error is only noted and the transfer goes on, so the body of a 404 still reaches the
    // download handler.
    if (status >= 400)
        m_Result.store(kWebErrorGenericHttpError, std::memory_order_release);
}

void TransportiPhone::OnResponseHeader(const char* name, const char* value)
{
    if (IsFinished() || TimedOut() || m_Response == nullptr || name == nullptr)
        return;
    m_Response->GetHeaders().SetHeader(name, value != nullptr ? value : "", false);
}

void TransportiPhone::OnResponseHeadersDone(uint64_t expectedLength)
{
    if (IsFinished() || TimedOut())
        return;
    if (m_DownloadHandler != nullptr && m_Response != nullptr)
    {
        m_DownloadHandler->SetHeadersReceived();
        m_DownloadHandler->OnReceiveHeaders(m_Response->GetHeaders());
    }
    // A redirect completes at its headers, after the handler has seen them; OnReceiveData drops
    // any body that follows.
    if (IsRedirectResponse())
    {
        CompleteTransmission();
        return;
    }
    if (expectedLength != 0 && m_DownloadHandler != nullptr)
        m_DownloadHandler->OnReceiveContentLength(expectedLength);
}

void TransportiPhone::OnReceiveData(const uint8_t* bytes, size_t length, uint64_t expectedLength)
{
    if (IsFinished() || TimedOut() || IsRedirectResponse() || m_DownloadHandler == nullptr)
        return;
    m_DownloadHandler->OnReceiveContentLength(expectedLength);
    m_DownloadHandler->OnReceiveData(bytes, length);
    // A handler that cannot keep the data (its buffer could not grow) ends
    // the transfer with its own error.
    const int64_t handlerError = m_DownloadHandler->GetCompletionError();
    if (IsWebError(handlerError))
        Fail(handlerError);
}

void TransportiPhone::OnConnectionError(int64_t code)
{
    // This only records the code; the request is told when OnConnectionFinished follows. A refused
    // certificate overrides the mapping, so even -999 is then reported as a certificate error and
    // not as an abort.
    if (IsFinished())
        return;
    m_Result.store(m_CertificateRefused.load(std::memory_order_acquire) ? kWebErrorSSLCertificateError : MapConnectionErrorCode(code),
                   std::memory_order_release);
}

void TransportiPhone::OnConnectionFinished()
{
    if (m_CompleteOnFinish)
    {
        // Cleared first, so that the handler is told of complete content once at most for each
        // Send.
        m_CompleteOnFinish = false;
        // Content that failed to arrive is not complete.
        if (m_DownloadHandler != nullptr && !IsWebError(GetResult()))
            m_DownloadHandler->OnCompleteContent();
    }
    // Dropped before the request is told, so that a late data callback finds no handler and
    // returns.
    m_DownloadHandler = nullptr;
    CompleteTransmission();
}

void TransportiPhone::OnBodyBytesSent(uint64_t totalBytesWritten)
{
    if (TimedOut() || m_UploadHandler == nullptr)
        return;
    m_UploadHandler->OnBytesSent(totalBytesWritten);
}

const uint8_t* TransportiPhone::GetNextBodyChunk(size_t* length)
{
    if (IsFinished() || TimedOut() || m_UploadHandler == nullptr)
    {
        *length = 0;
        return nullptr;
    }
    // The bytes are only offered here; OnBodyChunkWritten advances by the count that was written,
    // which may be smaller.
    return m_UploadHandler->Peek(length);
}

void TransportiPhone::OnBodyChunkWritten(size_t bytesWritten)
{
    if (m_UploadHandler != nullptr && !IsFinished())
        m_UploadHandler->Advance(bytesWritten);
}

int TransportiPhone::OnServerCertificate(const uint8_t* certificate, size_t length)
{
    if (m_CertificateHandler == nullptr || IsFinished())
        return 0;
    const ServerCertificateParsing& tls = GetServerCertificateParsing();
    // A missing parser, null bytes or bytes that do not parse leave the list null, which refuses
    // the certificate without asking the handler.
    void* list = tls.parseX509ListDer != nullptr && certificate != nullptr ? tls.parseX509ListDer(certificate, length) : nullptr;
    bool accepted = false;
    if (list != nullptr)
    {
        accepted = m_CertificateHandler->ValidateCertificate(list);
        if (tls.freeX509List != nullptr)
            tls.freeX509List(list);
    }
    // Remembered for OnConnectionError, because the connection's own code need not name the
    // certificate as the cause.
    if (!accepted)
        m_CertificateRefused.store(true, std::memory_order_release);
    return accepted ? 1 : 0;
}
