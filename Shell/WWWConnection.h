#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Host/iOS/Object.h"
#include "Host/iOS/URLConnection.h"
#include "Runtime/Utilities/Seam.h"

namespace ios
{
class OperationQueue;
}

// The engine transport's side of a web connection: what the connection layer
// reports to the `TransportiPhone` that owns a delegate (its `udata`, passed
// back first). Called on the operation queue "com.velto3d.WebOperationQueue",
// never on the main thread.
class TransportiPhoneServices
{
public:
    virtual ~TransportiPhoneServices() = default;
    virtual void OnResponseStatus(void* udata, int64_t status) { (void)udata, (void)status; }
    virtual void OnResponseHeader(void* udata, const char* name, const char* value) { (void)udata, (void)name, (void)value; }
    virtual void OnResponseDone(void* udata, uint32_t expectedLength) { (void)udata, (void)expectedLength; }
    virtual void OnReceiveData(void* udata, const uint8_t* bytes, uint32_t length, uint32_t expectedLength)
    {
        (void)udata, (void)bytes, (void)length, (void)expectedLength;
    }
    virtual void OnBytesSent(void* udata, uint64_t totalBytesWritten) { (void)udata, (void)totalBytesWritten; }
    // In: the capacity; out: the count offered. The bytes stay the
    // transport's until ConsumeUploadBytes.
    virtual const uint8_t* GetUploadChunk(void* udata, size_t* count)
    {
        (void)udata;
        *count = 0;
        return nullptr;
    }
    virtual void ConsumeUploadBytes(void* udata, size_t count) { (void)udata, (void)count; }
    // Non-zero accepts the server's certificate.
    virtual int OnServerCertificate(void* udata, const uint8_t* der, size_t length)
    {
        (void)udata, (void)der, (void)length;
        return 0;
    }
    virtual void OnFailWithError(void* udata, int32_t code) { (void)udata, (void)code; }
    virtual void OnFinished(void* udata) { (void)udata; }
};
VELTO_SEAM_SHARED(TransportiPhoneServices, GetTransportiPhoneServices, "")

// The header dictionary the engine builds for a request, in its order.
using WebHeaderDictionary = std::vector<std::pair<std::string, std::string>>;

class VeltoWWWConnectionDelegate;

// A request provider class: makes the request for a method, URL and headers.
struct VeltoWWWRequestProvider
{
    ios::Ref<ios::URLRequest> (*allocRequestForHTTPMethod)(const std::string& method, const ios::URL& url, const WebHeaderDictionary& headers);
};

// The two class-name settings, and the classes they may name: a delegate
// class is made by its factory (null for a class that does not descend from
// VeltoWWWConnectionDelegate); a provider class is a provider, or null for a
// class that does not implement the protocol. Unknown names count as neither.
struct WWWConnectionClassSettings
{
    std::string delegateClassName = "VeltoWWWConnectionDelegate";
    std::string requestProviderClassName = "VeltoWWWRequestDefaultProvider";
};
WWWConnectionClassSettings& GetWWWConnectionClassSettings();
using WWWConnectionDelegateFactory = VeltoWWWConnectionDelegate* (*)(const ios::URL& url, void* udata);
void RegisterWWWConnectionDelegateClass(const std::string& name, WWWConnectionDelegateFactory factory);
void RegisterWWWRequestProviderClass(const std::string& name, const VeltoWWWRequestProvider* provider);

// The default provider: the URL, the method, every header field, cache
// policy 1 (reload ignoring local cache data).
ios::Ref<ios::URLRequest> VeltoWWWRequestDefaultProviderAllocRequest(const std::string& method, const ios::URL& url,
                                                                     const WebHeaderDictionary& headers);

// One web request's connection: turns every connection event into a callback
// of the owning transport. Redirects are reported as a response and end the
// connection; credentials in the URL answer one challenge; the server trust
// goes to the transport when it asked for the certificate.
class VeltoWWWConnectionDelegate : public ios::URLConnectionDelegate
{
public:
    static ios::Ref<VeltoWWWConnectionDelegate> newDelegateWithURL(const ios::URL& url, void* udata);
    static ios::Ref<VeltoWWWConnectionDelegate> newDelegateWithCStringURL(const char* url, void* udata);
    static ios::Ref<ios::URLRequest> newRequestForHTTPMethod(const std::string& method, const ios::URL& url, const WebHeaderDictionary& headers);

    VeltoWWWConnectionDelegate(const ios::URL& url, void* udata); // initWithURL:udata:
    ~VeltoWWWConnectionDelegate() override;

    // The URL without user and password; stores them.
    ios::URL extractUserPassFromUrl(const ios::URL& url);
    void startConnection();
    void cancelConnection();
    void abort() { cancelConnection(); }
    void cleanup();
    void handleResponse(const ios::URLResponse& response);
    // A subclass's own answer to a challenge other than the default's.
    virtual bool handleAuthenticationChallenge(ios::URLConnection* connection, ios::URLAuthenticationChallenge& challenge);

    ios::Ref<ios::URLRequest> WillSendRequest(ios::URLConnection* connection, ios::URLRequest* request,
                                              const ios::URLResponse* redirectResponse) override;
    void DidReceiveResponse(ios::URLConnection* connection, const ios::URLResponse& response) override;
    void DidReceiveData(ios::URLConnection* connection, const uint8_t* bytes, size_t length) override;
    void DidFailWithError(ios::URLConnection* connection, int32_t code) override;
    void DidFinishLoading(ios::URLConnection* connection) override;
    void DidSendBodyData(ios::URLConnection* connection, int64_t bytesWritten, int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite) override;
    void WillSendRequestForAuthenticationChallenge(ios::URLConnection* connection, ios::URLAuthenticationChallenge& challenge) override;

    void* udata() const { return m_udata; }
    const ios::URL& url() const { return m_url; }
    const std::string& user() const { return m_user; }
    const std::string& password() const { return m_password; }
    ios::Ref<ios::URLRequest> request() const;
    void setRequest(ios::URLRequest* request);
    ios::Ref<ios::URLConnection> connection() const;
    void setConnection(ios::URLConnection* connection);
    bool manuallyHandleRedirect = false;
    bool wantCertificateCallback = false;
    bool shouldAbort = false;
    ios::Ref<ios::BoundStreamPair> outputStream;
    int64_t status() const { return m_status; }
    int32_t retryCount() const { return m_retryCount; }

private:
    void* m_udata;
    mutable std::mutex m_PropertyMutex; // the atomic properties request and connection
    ios::Ref<ios::URLRequest> m_request;
    ios::Ref<ios::URLConnection> m_connection;
    ios::URL m_url;
    std::string m_user;
    std::string m_password;
    int64_t m_status = 0;
    uint64_t m_estimatedLength = 0;
    uint64_t m_dataRecievd = 0;
    int32_t m_retryCount = 0;
    std::atomic<bool> m_connectionStarted{false};
    std::atomic<bool> m_connectionCancelled{false};
};

// Accepts any server trust. Effective only when the delegate-class setting
// names "VeltoWWWConnectionSelfSignedCertDelegate".
class VeltoWWWConnectionSelfSignedCertDelegate : public VeltoWWWConnectionDelegate
{
public:
    using VeltoWWWConnectionDelegate::VeltoWWWConnectionDelegate;
    bool handleAuthenticationChallenge(ios::URLConnection* connection, ios::URLAuthenticationChallenge& challenge) override;
};

// The operation queue of every connection's callbacks, made on first use.
ios::OperationQueue* WebOperationQueue();

// The engine transport's calls.
VeltoWWWConnectionDelegate* VeltoWebConnectionCreate(void* transport, const char* method, const WebHeaderDictionary& headers, const char* url);
void VeltoWebConnectionSend(VeltoWWWConnectionDelegate* delegate, const void* body, size_t bodyLength, void* ignored, uint32_t timeoutSeconds,
                            bool wantCertificate);
void VeltoWebConnectionCancel(VeltoWWWConnectionDelegate* delegate);
void VeltoWebConnectionDestroy(VeltoWWWConnectionDelegate* delegate);
