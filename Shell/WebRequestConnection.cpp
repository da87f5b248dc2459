#include "Shell/WebRequestConnection.h"

#include <string>

#include "Host/iOS/OperationQueue.h"
#include "Modules/TLS/TLSInterface.h"
#include "Modules/VeltoWebRequest/Transports/TransportiPhone.h"
#include "Shell/WWWConnection.h"

namespace
{
// The connection's time-out: the transport's 0 (no time-out of the request's
// own) and -1 both leave the connection without one.
uint32_t ConnectionTimeout(int64_t seconds)
{
    constexpr uint32_t kNever = 0xFFFFFFFFu;
    if (seconds <= 0 || seconds >= kNever)
        return kNever;
    return static_cast<uint32_t>(seconds);
}

void* Create(void* transport, const char* method, const WebConnectionHeader* headers, size_t headerCount, const char* url)
{
    WebHeaderDictionary dictionary;
    dictionary.reserve(headerCount);
    for (size_t i = 0; i < headerCount; ++i)
        dictionary.emplace_back(headers[i].name, headers[i].value);
    return VeltoWebConnectionCreate(transport, method, dictionary, url);
}

void Start(void* connection, const void* body, size_t bodyLength, void* reserved, int64_t timeoutSeconds, bool wantCertificate)
{
    VeltoWebConnectionSend(static_cast<VeltoWWWConnectionDelegate*>(connection), body, bodyLength, reserved, ConnectionTimeout(timeoutSeconds),
                           wantCertificate);
}

void Cancel(void* connection)
{
    VeltoWebConnectionCancel(static_cast<VeltoWWWConnectionDelegate*>(connection));
}

void Release(void* connection)
{
    VeltoWebConnectionDestroy(static_cast<VeltoWWWConnectionDelegate*>(connection));
    // A message the queue had already begun for this connection still runs
    // after the cancel; the transport may go right after this returns, so
    // the queue's messages so far are let finish first. From the queue's own
    // thread the running message is the only one, and it is the caller.
    if (ios::OperationQueue::Current() != WebOperationQueue())
        WebOperationQueue()->WaitUntilAllOperationsAreFinished();
}

const WebConnectionFunctions kFunctions = {&Create, &Start, &Cancel, &Release};

// A server's certificate as the TLS layer's list, for the certificate
// handler; null when the bytes are no certificate.
void* ParseServerCertificate(const uint8_t* bytes, size_t length)
{
    TlsErrorState state = tls::CreateErrorState();
    return tls::ParseX509ListDer(bytes, length, &state);
}

void FreeServerCertificate(void* list)
{
    tls::FreeX509List(static_cast<TlsX509List*>(list));
}

const ServerCertificateParsing kCertificateParsing = {&ParseServerCertificate, &FreeServerCertificate};

TransportiPhone* Transport(void* udata)
{
    return static_cast<TransportiPhone*>(udata);
}

class ShellTransportServices final : public TransportiPhoneServices
{
public:
    void OnResponseStatus(void* udata, int64_t status) override { Transport(udata)->OnResponseStatus(status); }
    void OnResponseHeader(void* udata, const char* name, const char* value) override { Transport(udata)->OnResponseHeader(name, value); }
    void OnResponseDone(void* udata, uint32_t expectedLength) override { Transport(udata)->OnResponseHeadersDone(expectedLength); }
    void OnReceiveData(void* udata, const uint8_t* bytes, uint32_t length, uint32_t expectedLength) override
    {
        Transport(udata)->OnReceiveData(bytes, length, expectedLength);
    }
    void OnBytesSent(void* udata, uint64_t totalBytesWritten) override { Transport(udata)->OnBodyBytesSent(totalBytesWritten); }
    const uint8_t* GetUploadChunk(void* udata, size_t* count) override { return Transport(udata)->GetNextBodyChunk(count); }
    void ConsumeUploadBytes(void* udata, size_t count) override { Transport(udata)->OnBodyChunkWritten(count); }
    int OnServerCertificate(void* udata, const uint8_t* der, size_t length) override { return Transport(udata)->OnServerCertificate(der, length); }
    void OnFailWithError(void* udata, int32_t code) override { Transport(udata)->OnConnectionError(code); }
    void OnFinished(void* udata) override { Transport(udata)->OnConnectionFinished(); }
};
} // namespace

const WebConnectionFunctions& GetShellWebConnectionFunctions()
{
    return kFunctions;
}

const ServerCertificateParsing& GetShellServerCertificateParsing()
{
    return kCertificateParsing;
}

TransportiPhoneServices& GetShellTransportServices()
{
    static ShellTransportServices s_Services;
    return s_Services;
}

void InstallWebRequestConnection()
{
    Seam<WebConnectionFunctions>::Install(&kFunctions);
    Seam<TransportiPhoneServices>::Install(&GetShellTransportServices());
    Seam<ServerCertificateParsing>::Install(&kCertificateParsing);
}
