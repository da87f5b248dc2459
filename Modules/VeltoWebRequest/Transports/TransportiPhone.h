#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Modules/VeltoWebRequest/Transports/WebRequestTransport.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Seam.h"

// One request header as the shell's connection takes it (UTF-8 texts).
struct WebConnectionHeader
{
    const char* name;
    const char* value;
};

// The shell's HTTP connection, which the shell installs at its start. A
// connection calls its transport back (the `transport` given at creation) on
// the shell's web operation queue through the TransportiPhone callbacks.
// After `release` returns no callback of that connection runs any more.
struct WebConnectionFunctions
{
    void* (*create)(void* transport, const char* method, const WebConnectionHeader* headers, size_t headerCount, const char* url) = nullptr;
    // A body in memory (bytes and length), a streamed one (null bytes, a
    // length) or none (length 0); timeout in seconds, -1 for none.
    void (*start)(void* connection, const void* body, size_t bodyLength, void* reserved, int64_t timeoutSeconds, bool wantCertificate) = nullptr;
    void (*cancel)(void* connection) = nullptr;
    void (*release)(void* connection) = nullptr;
};
VELTO_SEAM_SHARED(WebConnectionFunctions, GetWebConnectionFunctions, "")

// What the transport needs of the TLS layer to show a server's certificate
// to a certificate handler: the certificate's DER bytes parsed into a
// certificate list (null when they do not parse), and the list freed.
struct ServerCertificateParsing
{
    void* (*parseX509ListDer)(const uint8_t* bytes, size_t length) = nullptr;
    void (*freeX509List)(void* list) = nullptr;
};
VELTO_SEAM_SHARED(ServerCertificateParsing, GetServerCertificateParsing, "")

// The request error of a connection error code (the URL loading numbering).
int64_t MapConnectionErrorCode(int64_t code);

// Drives the shell's HTTP connection for one request: asynchronous, Send
// starts the connection and the shell's callbacks below feed the response
// record and the download handler until the transmission completes; then the
// request is told (TransportCompletion) with the transport's result.
//
// Threads: Send, ReleaseConnection and CancelConnection on the request's
// pipeline thread; the callbacks on the shell's web operation queue; Abort
// from any thread. Exactly one of Fail, a redirect's headers and the
// connection's end completes a transmission (the completion flag is
// exchanged), and Fail runs once (the finished flag is exchanged).
class TransportiPhone : public VeltoWebRequestTransport
{
public:
    ~TransportiPhone() override;

    void Abort() override { Fail(kAbortedResult); }
    void ReleaseConnection() override;
    void CancelConnection() override;
    int64_t GetResult() override { return m_Result.load(std::memory_order_acquire); }
    int64_t Send(const TransportRequestData& data) override;
    // 10 for a response code of 400 or more, else the result.
    int64_t GetResponseResult() override;
    int64_t GetResponseCode() override;
    bool IsSynchronous() override { return false; }

    // Records the code, cancels the connection and completes the
    // transmission; only the first call does anything.
    void Fail(int64_t code);

    // The shell connection's callbacks.
    void OnResponseStatus(int64_t status);
    void OnResponseHeader(const char* name, const char* value);
    void OnResponseHeadersDone(uint64_t expectedLength);
    void OnReceiveData(const uint8_t* bytes, size_t length, uint64_t expectedLength);
    void OnConnectionError(int64_t code);
    void OnConnectionFinished();
    void OnBodyBytesSent(uint64_t totalBytesWritten);
    // In: the room; out: the count offered. Null and 0 when nothing is to go.
    const uint8_t* GetNextBodyChunk(size_t* length);
    void OnBodyChunkWritten(size_t bytesWritten);
    // Non-zero accepts the server's certificate.
    int OnServerCertificate(const uint8_t* certificate, size_t length);

    bool IsFinished() const { return m_Finished.load(std::memory_order_acquire) != 0; }

private:
    static constexpr int64_t kAbortedResult = 17;

    bool IsRedirectResponse() const;
    // Fails with 14 when the timeout has passed; answers whether it did.
    bool TimedOut();
    void CompleteTransmission();

    TransportCompletion* m_Request = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    DownloadHandler* m_DownloadHandler = nullptr;
    StatusHelper* m_Response = nullptr;
    CertificateHandler* m_CertificateHandler = nullptr;
    // Fail cancels it from other threads while the pipeline replaces or
    // releases it: a cancel holds the mutex, so a release takes the
    // connection only after the cancel is through.
    void* m_Connection = nullptr;
    Mutex m_ConnectionMutex;
    std::atomic<int64_t> m_Finished{0};
    bool m_CompleteOnFinish = false;
    std::atomic<int64_t> m_CompletionPending{0};
    std::atomic<int64_t> m_Result{0};
    // Set when the certificate handler turned the server's certificate down;
    // the connection then fails as a refused certificate.
    std::atomic<bool> m_CertificateRefused{false};
    double m_StartTime = 0.0;
    double m_Timeout = 0.0;
};
