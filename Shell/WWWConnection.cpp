#include "Shell/WWWConnection.h"

#include <map>
#include <mutex>

#include "Host/iOS/Assertion.h"
#include "Host/iOS/OperationQueue.h"
#include "Host/iOS/SystemLog.h"

namespace
{
constexpr size_t kUploadChunkSize = 1024;

bool EqualsIgnoringCase(const std::string& a, const char* b)
{
    size_t length = std::char_traits<char>::length(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

VeltoWWWConnectionDelegate* MakeDefaultDelegate(const ios::URL& url, void* udata)
{
    return new VeltoWWWConnectionDelegate(url, udata);
}

constexpr const char kSelfSignedCertDelegateName[] = "VeltoWWWConnectionSelfSignedCertDelegate";

VeltoWWWConnectionDelegate* MakeSelfSignedCertDelegate(const ios::URL& url, void* udata)
{
    return new VeltoWWWConnectionSelfSignedCertDelegate(url, udata);
}

const VeltoWWWRequestProvider kDefaultProvider = {&VeltoWWWRequestDefaultProviderAllocRequest};

struct ClassRegistry
{
    std::mutex mutex;
    std::map<std::string, WWWConnectionDelegateFactory> delegates = {
        {"VeltoWWWConnectionDelegate", &MakeDefaultDelegate},
        {kSelfSignedCertDelegateName, &MakeSelfSignedCertDelegate},
    };
    std::map<std::string, const VeltoWWWRequestProvider*> providers = {{"VeltoWWWRequestDefaultProvider", &kDefaultProvider}};
    // The delegate class the last connection was made with.
    std::string lastDelegateClassName;
};

ClassRegistry& Registry()
{
    static ClassRegistry registry;
    return registry;
}
} // namespace

WWWConnectionClassSettings& GetWWWConnectionClassSettings()
{
    static WWWConnectionClassSettings settings;
    return settings;
}

void RegisterWWWConnectionDelegateClass(const std::string& name, WWWConnectionDelegateFactory factory)
{
    std::lock_guard<std::mutex> lock(Registry().mutex);
    Registry().delegates[name] = factory;
}

void RegisterWWWRequestProviderClass(const std::string& name, const VeltoWWWRequestProvider* provider)
{
    std::lock_guard<std::mutex> lock(Registry().mutex);
    Registry().providers[name] = provider;
}

ios::Ref<ios::URLRequest> VeltoWWWRequestDefaultProviderAllocRequest(const std::string& method, const ios::URL& url, const WebHeaderDictionary& headers)
{
    ios::Ref<ios::URLRequest> request(new ios::URLRequest());
    request->url = url;
    request->httpMethod = method;
    request->headerFields = headers;
    request->cachePolicy = 1;
    return request;
}

ios::OperationQueue* WebOperationQueue()
{
    static ios::Ref<ios::OperationQueue> queue(new ios::OperationQueue("com.velto3d.WebOperationQueue"));
    return queue.Get();
}

ios::Ref<VeltoWWWConnectionDelegate> VeltoWWWConnectionDelegate::newDelegateWithURL(const ios::URL& url, void* udata)
{
    WWWConnectionDelegateFactory factory = nullptr;
    bool selfSignedChosen = false;
    {
        std::lock_guard<std::mutex> lock(Registry().mutex);
        const std::string& name = GetWWWConnectionClassSettings().delegateClassName;
        auto found = Registry().delegates.find(name);
        if (found != Registry().delegates.end())
        {
            factory = found->second;
            // One warning when the setting chooses the delegate that accepts
            // any certificate, not one per connection.
            selfSignedChosen = name == kSelfSignedCertDelegateName && Registry().lastDelegateClassName != name;
            Registry().lastDelegateClassName = name;
        }
    }
    if (selfSignedChosen)
        ios::Log("Web requests accept any server certificate: the connection delegate class is %s.", kSelfSignedCertDelegateName);
    if (factory == nullptr)
    {
        ios::AssertionHandler::Fail(__func__, __FILE__, __LINE__, "You MUST subclass VeltoWWWConnectionDelegate");
        return nullptr;
    }
    return ios::Ref<VeltoWWWConnectionDelegate>(factory(url, udata));
}

ios::Ref<VeltoWWWConnectionDelegate> VeltoWWWConnectionDelegate::newDelegateWithCStringURL(const char* url, void* udata)
{
    // A text that is no URL gives an empty one: its connection fails.
    ios::URL parsed;
    if (url == nullptr || !ios::URL::Parse(url, parsed))
        parsed = ios::URL();
    return newDelegateWithURL(parsed, udata);
}

ios::Ref<ios::URLRequest> VeltoWWWConnectionDelegate::newRequestForHTTPMethod(const std::string& method, const ios::URL& url, const WebHeaderDictionary& headers)
{
    const VeltoWWWRequestProvider* provider = nullptr;
    {
        std::lock_guard<std::mutex> lock(Registry().mutex);
        auto found = Registry().providers.find(GetWWWConnectionClassSettings().requestProviderClassName);
        if (found != Registry().providers.end())
            provider = found->second;
    }
    if (provider == nullptr || provider->allocRequestForHTTPMethod == nullptr)
    {
        ios::AssertionHandler::Fail(__func__, __FILE__, __LINE__, "You MUST implement VeltoWWWRequestProvider protocol");
        return nullptr;
    }
    return provider->allocRequestForHTTPMethod(method, url, headers);
}

VeltoWWWConnectionDelegate::VeltoWWWConnectionDelegate(const ios::URL& url, void* udata) : m_udata(udata)
{
    m_retryCount = 0;
    m_url = url.user.empty() ? url : extractUserPassFromUrl(url);
    if (EqualsIgnoringCase(url.scheme, "http"))
        ios::Log("You are using download over http. Currently Velto adds NSAllowsArbitraryLoads to Info.plist to simplify transition, but it will be "
                 "removed soon. Please consider updating to https.");
}

VeltoWWWConnectionDelegate::~VeltoWWWConnectionDelegate() = default;

ios::URL VeltoWWWConnectionDelegate::extractUserPassFromUrl(const ios::URL& url)
{
    m_user = url.user;
    m_password = url.password;
    // Everything but the credentials stays, the query and fragment included.
    ios::URL rebuilt = url;
    rebuilt.user.clear();
    rebuilt.password.clear();
    rebuilt.hasPassword = false;
    return rebuilt;
}

ios::Ref<ios::URLRequest> VeltoWWWConnectionDelegate::request() const
{
    std::lock_guard<std::mutex> lock(m_PropertyMutex);
    return m_request;
}

void VeltoWWWConnectionDelegate::setRequest(ios::URLRequest* request)
{
    ios::Ref<ios::URLRequest> previous;
    std::lock_guard<std::mutex> lock(m_PropertyMutex);
    previous = m_request;
    m_request = request;
}

ios::Ref<ios::URLConnection> VeltoWWWConnectionDelegate::connection() const
{
    std::lock_guard<std::mutex> lock(m_PropertyMutex);
    return m_connection;
}

void VeltoWWWConnectionDelegate::setConnection(ios::URLConnection* connection)
{
    ios::Ref<ios::URLConnection> previous;
    std::lock_guard<std::mutex> lock(m_PropertyMutex);
    previous = m_connection;
    m_connection = connection;
}

void VeltoWWWConnectionDelegate::startConnection()
{
    if (!m_connectionCancelled.load())
        if (ios::Ref<ios::URLConnection> current = connection())
            current->Start();
    m_connectionStarted.store(true);
}

void VeltoWWWConnectionDelegate::cancelConnection()
{
    if (m_connectionStarted.load())
        if (ios::Ref<ios::URLConnection> current = connection())
            current->Cancel();
    m_connectionCancelled.store(true);
}

void VeltoWWWConnectionDelegate::cleanup()
{
    cancelConnection();
    setConnection(nullptr);
    setRequest(nullptr);
}

void VeltoWWWConnectionDelegate::handleResponse(const ios::URLResponse& response)
{
    TransportiPhoneServices& transport = GetTransportiPhoneServices();
    if (response.isHTTP)
    {
        m_status = response.statusCode;
        transport.OnResponseStatus(m_udata, m_status);
        for (const auto& field : response.headerFields)
            transport.OnResponseHeader(m_udata, field.first.c_str(), field.second.c_str());
    }
    bool redirect = m_status >= 300 && m_status <= 399;
    m_estimatedLength = response.expectedContentLength > 0 && !redirect ? static_cast<uint64_t>(response.expectedContentLength) : 0;
    m_dataRecievd = 0;
    transport.OnResponseDone(m_udata, static_cast<uint32_t>(m_estimatedLength));
}

bool VeltoWWWConnectionDelegate::handleAuthenticationChallenge(ios::URLConnection* connection, ios::URLAuthenticationChallenge& challenge)
{
    (void)connection, (void)challenge;
    return false;
}

ios::Ref<ios::URLRequest> VeltoWWWConnectionDelegate::WillSendRequest(ios::URLConnection* connection, ios::URLRequest* request,
                                                                      const ios::URLResponse* redirectResponse)
{
    if (redirectResponse == nullptr || !manuallyHandleRedirect)
        return ios::Ref<ios::URLRequest>(request);
    if (redirectResponse->isHTTP)
    {
        ios::URLResponse copy;
        copy.url = redirectResponse->url;
        copy.isHTTP = true;
        copy.statusCode = redirectResponse->statusCode;
        copy.expectedContentLength = redirectResponse->expectedContentLength;
        copy.headerFields = redirectResponse->headerFields;
        bool replaced = false;
        for (auto& field : copy.headerFields)
            if (EqualsIgnoringCase(field.first, "Location"))
            {
                field.second = request->url.AbsoluteString();
                replaced = true;
            }
        if (!replaced)
            copy.headerFields.emplace_back("Location", request->url.AbsoluteString());
        handleResponse(copy);
    }
    else
        handleResponse(*redirectResponse);
    (void)connection;
    cancelConnection();
    return nullptr;
}

void VeltoWWWConnectionDelegate::DidReceiveResponse(ios::URLConnection* connection, const ios::URLResponse& response)
{
    (void)connection;
    handleResponse(response);
}

void VeltoWWWConnectionDelegate::DidReceiveData(ios::URLConnection* connection, const uint8_t* bytes, size_t length)
{
    (void)connection;
    GetTransportiPhoneServices().OnReceiveData(m_udata, bytes, static_cast<uint32_t>(length), static_cast<uint32_t>(m_estimatedLength));
}

void VeltoWWWConnectionDelegate::DidFailWithError(ios::URLConnection* connection, int32_t code)
{
    (void)connection;
    GetTransportiPhoneServices().OnFailWithError(m_udata, code);
    GetTransportiPhoneServices().OnFinished(m_udata);
}

void VeltoWWWConnectionDelegate::DidFinishLoading(ios::URLConnection* connection)
{
    (void)connection;
    GetTransportiPhoneServices().OnFinished(m_udata);
}

void VeltoWWWConnectionDelegate::DidSendBodyData(ios::URLConnection* connection, int64_t bytesWritten, int64_t totalBytesWritten,
                                                 int64_t totalBytesExpectedToWrite)
{
    (void)connection, (void)bytesWritten, (void)totalBytesExpectedToWrite;
    TransportiPhoneServices& transport = GetTransportiPhoneServices();
    transport.OnBytesSent(m_udata, static_cast<uint64_t>(totalBytesWritten));
    if (outputStream.Get() == nullptr)
        return;
    size_t count = kUploadChunkSize;
    const uint8_t* chunk = transport.GetUploadChunk(m_udata, &count);
    long written = 0;
    if (chunk != nullptr && count > 0)
    {
        written = outputStream->Write(chunk, count);
        if (written > 0)
            transport.ConsumeUploadBytes(m_udata, static_cast<size_t>(written));
    }
    if (count > kUploadChunkSize - 1 || (chunk != nullptr && written < static_cast<long>(count)))
        return;
    outputStream->CloseOutput();
    outputStream = nullptr;
}

void VeltoWWWConnectionDelegate::WillSendRequestForAuthenticationChallenge(ios::URLConnection* connection, ios::URLAuthenticationChallenge& challenge)
{
    if (challenge.authenticationMethod == ios::kURLAuthenticationMethodServerTrust)
    {
        if (!wantCertificateCallback)
        {
            challenge.PerformDefaultHandling();
            return;
        }
        int result = challenge.serverTrust != nullptr ? challenge.serverTrust->evaluationResult : 7;
        if (result == 1 || result == 4 || result == 5)
        {
            const std::vector<uint8_t>* certificate =
                challenge.serverTrust->certificates.empty() ? nullptr : &challenge.serverTrust->certificates.front();
            if (certificate != nullptr && GetTransportiPhoneServices().OnServerCertificate(m_udata, certificate->data(), certificate->size()) != 0)
                challenge.UseServerTrustCredential();
            else
                challenge.Cancel();
        }
        else
            challenge.PerformDefaultHandling();
        return;
    }
    if (handleAuthenticationChallenge(connection, challenge))
        return;
    ++m_retryCount;
    if (m_retryCount == 1 && !m_user.empty() && !m_password.empty())
        challenge.UseCredential(m_user, m_password);
    else
        challenge.Cancel();
}

bool VeltoWWWConnectionSelfSignedCertDelegate::handleAuthenticationChallenge(ios::URLConnection* connection, ios::URLAuthenticationChallenge& challenge)
{
    if (challenge.authenticationMethod == "NSURLAuthenticationMethodServerTrust")
    {
        challenge.UseServerTrustCredential();
        return true;
    }
    return VeltoWWWConnectionDelegate::handleAuthenticationChallenge(connection, challenge);
}

VeltoWWWConnectionDelegate* VeltoWebConnectionCreate(void* transport, const char* method, const WebHeaderDictionary& headers, const char* url)
{
    ios::Ref<VeltoWWWConnectionDelegate> delegate = VeltoWWWConnectionDelegate::newDelegateWithCStringURL(url, transport);
    if (delegate.Get() == nullptr)
        return nullptr;
    delegate->setRequest(VeltoWWWConnectionDelegate::newRequestForHTTPMethod(method != nullptr ? method : "unknown", delegate->url(), headers).Get());
    // The caller owns the delegate.
    delegate->Retain();
    return delegate.Get();
}

void VeltoWebConnectionSend(VeltoWWWConnectionDelegate* delegate, const void* body, size_t bodyLength, void* ignored, uint32_t timeoutSeconds,
                            bool wantCertificate)
{
    (void)ignored;
    ios::Ref<ios::URLRequest> request = delegate->request();
    if (request.Get() == nullptr)
        return;
    if (bodyLength != 0)
    {
        if (body != nullptr)
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(body);
            request->httpBody.assign(bytes, bytes + bodyLength);
            request->hasBody = true;
            request->SetValueForHTTPHeaderField(std::to_string(static_cast<int>(bodyLength)), "Content-Length");
        }
        else
        {
            TransportiPhoneServices& transport = GetTransportiPhoneServices();
            size_t count = kUploadChunkSize;
            const uint8_t* chunk = transport.GetUploadChunk(delegate->udata(), &count);
            if (chunk != nullptr && count > 0)
            {
                ios::Ref<ios::BoundStreamPair> pair(new ios::BoundStreamPair(kUploadChunkSize));
                request->httpBodyStream = pair;
                request->SetValueForHTTPHeaderField("chunked", "Transfer-Encoding");
                pair->OpenOutput();
                long written = pair->Write(chunk, count);
                if (written > 0)
                    transport.ConsumeUploadBytes(delegate->udata(), static_cast<size_t>(written));
                if (count > kUploadChunkSize - 1 || written < static_cast<long>(count))
                    delegate->outputStream = pair;
                else
                    pair->CloseOutput();
            }
        }
    }
    request->timeoutInterval = static_cast<double>(timeoutSeconds);
    ios::OperationQueue* queue = WebOperationQueue();
    if (wantCertificate)
        delegate->wantCertificateCallback = true;
    ios::Ref<ios::URLConnection> connection(new ios::URLConnection(request.Get(), delegate));
    delegate->setConnection(connection.Get());
    delegate->manuallyHandleRedirect = true;
    connection->SetDelegateQueue(queue);
    delegate->startConnection();
}

void VeltoWebConnectionCancel(VeltoWWWConnectionDelegate* delegate)
{
    delegate->cancelConnection();
}

void VeltoWebConnectionDestroy(VeltoWWWConnectionDelegate* delegate)
{
    delegate->cleanup();
    delegate->Release();
}
