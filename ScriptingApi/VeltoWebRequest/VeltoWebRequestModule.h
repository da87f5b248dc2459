#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"

// "VeltoEngine.VeltoWebRequestModule.dll": managed web requests. Each request
// and handler is a shell over a native one (m_Ptr, first field), reached
// through the internal calls of Modules/VeltoWebRequest; the managed side
// keeps the handlers' ownership, the setters' checks, the method codes, the
// URL normalisation, the error text and the body's text decoding.
namespace VeltoEngine
{
inline constexpr const char* kVeltoWebRequestModuleAssembly = "VeltoEngine.VeltoWebRequestModule.dll";
extern const managed::AssemblyRegistration kVeltoWebRequestModuleRegistration;

namespace Networking
{
enum class VeltoWebRequestMethod : int32_t
{
    Get = 0,
    Post = 1,
    Put = 2,
    Head = 3,
    Custom = 4,
};
// The native request's result codes: 0 and 1 success, 10 an HTTP error,
// any other a network error.
enum class VeltoWebRequestError : int32_t
{
    OK = 0,
    OKCached = 1,
    Unknown = 2,
    CannotResolveDestinationHost = 7,
    GenericHttpError = 10,
    Aborted = 17,
};
} // namespace Networking
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::Networking::VeltoWebRequestMethod)
MANAGED_ENUM(VeltoEngine::Networking::VeltoWebRequestError)

namespace VeltoEngine
{
namespace Networking
{
// The module's own texts (docs/decisions/scriptingapi-veltowebrequest.md#the-modules-own-texts).
struct WebRequestTexts
{
    static constexpr const char* kUrlNotModifiable = "URL cannot be set once the request has been sent";
    static constexpr const char* kMethodNotModifiable = "Method cannot be set once the request has been sent";
    static constexpr const char* kDownloadHandlerNotModifiable = "Cannot modify the download handler once the request has been sent";
    static constexpr const char* kUploadHandlerNotModifiable = "Cannot modify the upload handler once the request has been sent";
    static constexpr const char* kEmptyMethod = "Cannot set a request's method to a null or empty text";
    // {0} the code, {1} its status text.
    static constexpr const char* kHttpErrorFormat = "HTTP/1.1 {0} {1}";
    // {0} the charset name, {1} the lookup's failure.
    static constexpr const char* kUnknownCharsetFormat = "Unsupported charset \"{0}\" in the content type, decoding as UTF-8: {1}";
    // The base every relative request URL resolves against; it names no
    // outside host.
    static constexpr const char* kBaseUrl = "http://localhost/";
    static constexpr const char* kArchiveScheme = "jar";
};

class DownloadHandler : public managed::Object
{
    MANAGED_CLASS(DownloadHandler, managed::Object)

public:
    void Dispose();
    void Finalize() override;
    managed::Ref<managed::Array<uint8_t>> get_data() { return ReadData(); }
    managed::Ref<managed::String> get_text() { return ReadText(); }
    virtual managed::Ref<managed::Array<uint8_t>> ReadData();
    virtual managed::Ref<managed::String> ReadText();
    static managed::Ref<managed::Array<uint8_t>> InternalGetByteArray(DownloadHandler* handler);
    intptr_t GetNativePointer() const { return m_Ptr; }

protected:
    intptr_t m_Ptr = 0;
};

class DownloadHandlerBuffer final : public DownloadHandler
{
    MANAGED_CLASS(DownloadHandlerBuffer, DownloadHandler)

public:
    void Construct();
    managed::Ref<managed::Array<uint8_t>> ReadData() override;
    managed::Ref<managed::Array<uint8_t>> ReadBufferedData() { return ReadData(); }
};

class UploadHandler : public managed::Object
{
    MANAGED_CLASS(UploadHandler, managed::Object)

public:
    void Dispose();
    void Finalize() override;
    intptr_t GetNativePointer() const { return m_Ptr; }

protected:
    intptr_t m_Ptr = 0;
};

class CertificateHandler : public managed::Object
{
    MANAGED_CLASS(CertificateHandler, managed::Object)

public:
    void Dispose();
    void Finalize() override;
    virtual bool AcceptsCertificate(managed::Array<uint8_t>*) { return false; }
    bool ValidateCertificateNative(managed::Array<uint8_t>* certificate) { return AcceptsCertificate(certificate); }

protected:
    intptr_t m_Ptr = 0;
};

class VeltoWebRequest;

class VeltoWebRequestAsyncOperation final : public AsyncOperation
{
    MANAGED_CLASS(VeltoWebRequestAsyncOperation, AsyncOperation)

public:
    managed::Ref<VeltoWebRequest> get_webRequest() { return m_webRequest; }
    void set_webRequest(VeltoWebRequest* value) { m_webRequest = value; }

private:
    managed::Ref<VeltoWebRequest> m_webRequest;
};

class VeltoWebRequest final : public managed::Object
{
    MANAGED_CLASS(VeltoWebRequest, managed::Object)

public:
    // (url, method, download handler, upload handler).
    void Construct(managed::String* url, managed::String* method, DownloadHandler* downloadHandler, UploadHandler* uploadHandler);
    static managed::Ref<VeltoWebRequest> CreateGet(managed::String* url);
    managed::Ref<VeltoWebRequestAsyncOperation> SendRequest();
    void Abort();
    void Dispose();
    void Finalize() override;

    void set_method(managed::String* method);
    managed::Ref<managed::String> get_url();
    void set_url(managed::String* url);
    managed::Ref<managed::String> get_error();
    int64_t get_responseCode();
    bool get_isModifiable();
    bool get_isDone();
    bool get_isNetworkError();
    bool get_isHttpError();

    managed::Ref<DownloadHandler> get_downloadHandler() { return m_DownloadHandler; }
    void set_downloadHandler(DownloadHandler* value);
    managed::Ref<UploadHandler> get_uploadHandler() { return m_UploadHandler; }
    void set_uploadHandler(UploadHandler* value);
    managed::Ref<CertificateHandler> get_certificateHandler() { return m_CertificateHandler; }
    bool get_ownsCertificateHandler() const { return m_OwnsCertificateHandler; }
    void set_ownsCertificateHandler(bool value) { m_OwnsCertificateHandler = value; }
    bool get_ownsDownloadHandler() const { return m_OwnsDownloadHandler; }
    void set_ownsDownloadHandler(bool value) { m_OwnsDownloadHandler = value; }
    bool get_ownsUploadHandler() const { return m_OwnsUploadHandler; }
    void set_ownsUploadHandler(bool value) { m_OwnsUploadHandler = value; }

    static managed::Ref<managed::String> GetWebErrorString(VeltoWebRequestError error);
    intptr_t GetNativePointer() const { return m_Ptr; }
    static managed::Ref<managed::String> GetHTTPStatusString(int64_t responseCode);

private:
    void ApplyDefaultOwnership();
    void ApplyUrl(const std::string& url);
    void ApplyMethodCode(VeltoWebRequestMethod code);
    void ApplyCustomMethod(managed::String* method);
    void ReleaseOwnedHandlers();
    void DestroyNative();

    intptr_t m_Ptr = 0;
    managed::Ref<DownloadHandler> m_DownloadHandler;
    managed::Ref<UploadHandler> m_UploadHandler;
    managed::Ref<CertificateHandler> m_CertificateHandler;
    managed::Ref<managed::Object> m_Uri;
    bool m_OwnsCertificateHandler = false;
    bool m_OwnsDownloadHandler = false;
    bool m_OwnsUploadHandler = false;
};
} // namespace Networking

// Percent-decoding of URL bytes.
class UrlTranscoder final : public managed::Object
{
    MANAGED_CLASS(UrlTranscoder, managed::Object)

public:
    static std::vector<uint8_t> DecodeBytes(const std::vector<uint8_t>& input, uint8_t escape, const std::string& space);
    static uint8_t HexPairToByte(const std::vector<uint8_t>& bytes, size_t offset);
    static std::vector<uint8_t> DecodeUrlBytes(const std::vector<uint8_t>& input) { return DecodeBytes(input, kUrlEscapeChar, kUrlSpace); }

    static constexpr uint8_t kUrlEscapeChar = '%';
    static constexpr const char* kUrlSpace = "+";
    static std::string DecodeUrlText(const std::string& text);
};
} // namespace VeltoEngine

namespace VeltoEngineInternal
{
class WebRequestUtils final : public managed::Object
{
    MANAGED_CLASS(WebRequestUtils, managed::Object)

public:
    // The absolute URL to follow from `baseUri` to `location`.
    static managed::Ref<managed::String> RedirectTo(managed::String* baseUri, managed::String* location);
    // `target` made absolute against `baseUrl`; a URL neither parses nor
    // resolves raises System.FormatException.
    static std::string NormalizeUrl(const std::string& target, const std::string& baseUrl);
    // Whether `text` is a bare host name (with an optional port and path)
    // lacking only its scheme.
    static bool IsBareHost(const std::string& text);
};
} // namespace VeltoEngineInternal
