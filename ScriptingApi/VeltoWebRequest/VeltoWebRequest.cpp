/*
 * Implements web requests and their handlers as managed shells, each forwarding to a native object
 * through internal-call slots. A request is built by creating the native object first and then
 * passing URL, method and handlers through setters, which raise once the request can no longer be
 * modified or when the native side refuses a value. Response text takes a path of its own: the
 * handler's bytes are read, an encoding is chosen from the content type, and the bytes are
 * decoded. Disposal and finalization share the same release steps, and a zero native pointer marks
 * an object already released.
 */
#include <string>

#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/VeltoWebRequest/VeltoWebRequestModule.h"

namespace VeltoEngine
{
namespace Networking
{
using managed::InternalCallSlot;
using managed::Ref;
using managed::String;

namespace
{
// Each slot is looked up by a text of the form type::method(parameter types), joined at compile
// time from adjacent literals. An instance method's text leaves out the receiver although the C++
// signature takes it first: SetUrl lists only System.String. A static method lists every
// parameter, as InternalGetByteArray does. A nested type is written after a slash.
#define VELTO_WR "VeltoEngine.Networking.VeltoWebRequest::"
InternalCallSlot<intptr_t()> s_Create(VELTO_WR "Create()");
InternalCallSlot<void(VeltoWebRequest*)> s_Release(VELTO_WR "Release()");
InternalCallSlot<Ref<managed::Object>(VeltoWebRequest*)> s_BeginWebRequest(VELTO_WR "BeginWebRequest()");
InternalCallSlot<void(VeltoWebRequest*)> s_Abort(VELTO_WR "Abort()");
InternalCallSlot<int32_t(VeltoWebRequest*, VeltoWebRequestMethod)> s_SetMethod(
    VELTO_WR "SetMethod(VeltoEngine.Networking.VeltoWebRequest/VeltoWebRequestMethod)");
InternalCallSlot<int32_t(VeltoWebRequest*, String*)> s_SetCustomMethod(VELTO_WR "SetCustomMethod(System.String)");
InternalCallSlot<int32_t(VeltoWebRequest*)> s_GetError(VELTO_WR "GetError()");
InternalCallSlot<Ref<String>(VeltoWebRequest*)> s_GetUrl(VELTO_WR "GetUrl()");
InternalCallSlot<int32_t(VeltoWebRequest*, String*)> s_SetUrl(VELTO_WR "SetUrl(System.String)");
InternalCallSlot<int64_t(VeltoWebRequest*)> s_GetResponseCode(VELTO_WR "get_responseCode()");
InternalCallSlot<bool(VeltoWebRequest*)> s_GetIsModifiable(VELTO_WR "get_isModifiable()");
InternalCallSlot<bool(VeltoWebRequest*)> s_GetIsDone(VELTO_WR "get_isDone()");
InternalCallSlot<bool(VeltoWebRequest*)> s_GetIsNetworkError(VELTO_WR "get_isNetworkError()");
InternalCallSlot<bool(VeltoWebRequest*)> s_GetIsHttpError(VELTO_WR "get_isHttpError()");
InternalCallSlot<int32_t(VeltoWebRequest*, UploadHandler*)> s_SetUploadHandler(VELTO_WR
                                                                              "SetUploadHandler(VeltoEngine.Networking.UploadHandler)");
InternalCallSlot<int32_t(VeltoWebRequest*, DownloadHandler*)> s_SetDownloadHandler(
    VELTO_WR "SetDownloadHandler(VeltoEngine.Networking.DownloadHandler)");
InternalCallSlot<Ref<String>(VeltoWebRequestError)> s_GetWebErrorString(
    VELTO_WR "GetWebErrorString(VeltoEngine.Networking.VeltoWebRequest/VeltoWebRequestError)");
InternalCallSlot<Ref<String>(int64_t)> s_GetHTTPStatusString(VELTO_WR "GetHTTPStatusString(System.Int64)");
#undef VELTO_WR
#define VELTO_DH "VeltoEngine.Networking.DownloadHandler::"
InternalCallSlot<void(DownloadHandler*)> s_DownloadHandlerRelease(VELTO_DH "Release()");
InternalCallSlot<Ref<String>(DownloadHandler*)> s_DownloadHandlerGetContentType(VELTO_DH "GetContentType()");
InternalCallSlot<Ref<managed::ArrayBase>(DownloadHandler*)> s_DownloadHandlerInternalGetByteArray(
    VELTO_DH "InternalGetByteArray(VeltoEngine.Networking.DownloadHandler)");
#undef VELTO_DH
InternalCallSlot<intptr_t(DownloadHandlerBuffer*)> s_DownloadHandlerBufferCreate(
    "VeltoEngine.Networking.DownloadHandlerBuffer::Create(VeltoEngine.Networking.DownloadHandlerBuffer)");
InternalCallSlot<void(UploadHandler*)> s_UploadHandlerRelease("VeltoEngine.Networking.UploadHandler::Release()");
InternalCallSlot<void(CertificateHandler*)> s_CertificateHandlerRelease("VeltoEngine.Networking.CertificateHandler::Release()");

std::string Utf8(const String* text)
{
    // Null becomes empty text, so callers can pass on a string result without testing it first.
    return text != nullptr ? std::string(String::ToUTF8(text).c_str()) : std::string();
}

// Raises the not-modifiable error of a setter when the request was sent, and
// the web-error text of a native refusal.
void CheckModifiable(VeltoWebRequest& request, const char* message)
{
    if (!request.get_isModifiable())
        managed::RaiseInvalidOperationException(message);
}
void CheckNativeResult(int32_t code)
{
    // Only zero passes; every other code is turned into its error text and raised.
    if (code == 0)
        return;
    Ref<String> text = VeltoWebRequest::GetWebErrorString(static_cast<VeltoWebRequestError>(code));
    // The temporary from Utf8 lives until the end of this full expression, so the pointer stays
    // valid for the whole call.
    managed::RaiseInvalidOperationException(Utf8(text.Get()).c_str());
}

// Replaces only the first occurrence of the key and returns the format unchanged when the key is
// missing. Taking the format by value lets calls be nested, one placeholder per call.
std::string Replace(std::string format, const char* key, const std::string& value)
{
    const size_t at = format.find(key);
    if (at != std::string::npos)
        format.replace(at, std::char_traits<char>::length(key), value);
    return format;
}

// Strips any of the given characters from both ends. Text made up wholly of them gives an empty
// result, and the early return keeps npos out of the length calculation below.
std::string Trim(const std::string& text, const char* characters)
{
    const size_t first = text.find_first_not_of(characters);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

// Changes only the ASCII letters A to Z, byte for byte, so the length and every position stay the
// same. ChooseTextEncoding relies on this.
std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// Unknown is only a lookup result: ChooseTextEncoding replaces it with Utf8 before anything is
// decoded.
enum class TextEncoding
{
    Utf8,
    Utf16LE,
    Utf16BE,
    Ascii,
    Latin1,
    Unknown,
};

// The class library's encodings by name.
TextEncoding EncodingByName(const std::string& name)
{
    const std::string key = Lower(name);
    if (key == "utf-8" || key == "utf8")
        return TextEncoding::Utf8;
    if (key == "utf-16" || key == "utf-16le" || key == "unicode")
        return TextEncoding::Utf16LE;
    if (key == "utf-16be" || key == "unicodefffe")
        return TextEncoding::Utf16BE;
    if (key == "us-ascii" || key == "ascii")
        return TextEncoding::Ascii;
    if (key == "iso-8859-1" || key == "latin1" || key == "iso_8859-1")
        return TextEncoding::Latin1;
    return TextEncoding::Unknown;
}

// Turns bytes into UTF-16 units for the fixed-rule encodings, while UTF-8 returns early and leaves
// the conversion to the string class.
Ref<String> Decode(const uint8_t* bytes, int32_t length, TextEncoding encoding)
{
    std::u16string units;
    switch (encoding)
    {
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
    {
        const bool little = encoding == TextEncoding::Utf16LE;
        int32_t i = 0;
        // A byte-order mark is skipped only when it matches the chosen byte order. For example, FF
        // FE 41 00 read as little-endian starts at index 2 and gives the single unit 0x0041.
        if (length >= 2 && ((little && bytes[0] == 0xFF && bytes[1] == 0xFE) || (!little && bytes[0] == 0xFE && bytes[1] == 0xFF)))
            i = 2;
        for (; i + 1 < length; i += 2)
            units.push_back(static_cast<char16_t>(little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1]));
        // An odd byte count leaves half a unit at the end, which becomes one replacement character
        // instead of being dropped.
        if (i < length)
            units.push_back(u'\xFFFD');
        break;
    }
    case TextEncoding::Ascii:
        // Bytes of 128 and above lie outside ASCII, and each becomes a question mark.
        for (int32_t i = 0; i < length; ++i)
            units.push_back(bytes[i] < 128 ? static_cast<char16_t>(bytes[i]) : u'?');
        break;
    case TextEncoding::Latin1:
        // Latin-1 byte values equal the first 256 Unicode code points, so widening the unsigned
        // byte is the whole conversion.
        for (int32_t i = 0; i < length; ++i)
            units.push_back(static_cast<char16_t>(bytes[i]));
        break;
    default:
    {
        // UTF-8 without its byte-order mark.
        int32_t skip = length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
        return String::Create(reinterpret_cast<const char*>(bytes) + skip, static_cast<size_t>(length - skip));
    }
    }
    return String::CreateFromUTF16(units.data(), static_cast<int32_t>(units.size()));
}

// The charset parameter of `contentType`, UTF-8 without one or for one the
// class library does not know (with a warning).
TextEncoding ChooseTextEncoding(const std::string& contentType)
{
    if (contentType.empty())
        return TextEncoding::Utf8;
    // The search runs on a lower-cased copy but the position is used in the original, which works
    // because Lower keeps the length.
    const size_t charset = Lower(contentType).find("charset");
    if (charset == std::string::npos)
        return TextEncoding::Utf8;
    const size_t equals = contentType.find('=', charset);
    if (equals == std::string::npos)
        return TextEncoding::Utf8;
    const char* kWhite = " \t\r\n";
    // Whitespace is trimmed both outside and inside the quotes, so a value written as " utf-8 "
    // with its quotes still gives utf-8.
    std::string name = Trim(Trim(Trim(contentType.substr(equals + 1), kWhite), "'\""), kWhite);
    // Cuts off any parameter that follows. From text/html; charset=ISO-8859-1; q=1 the name is
    // first "ISO-8859-1; q=1", then "ISO-8859-1", which the lookup matches as Latin1 in any letter
    // case.
    const size_t semicolon = name.find(';');
    if (semicolon != std::string::npos)
        name = name.substr(0, semicolon);
    const TextEncoding encoding = EncodingByName(name);
    if (encoding != TextEncoding::Unknown)
        return encoding;
    const std::string failure = "'" + name + "' is not a supported encoding name.";
    std::string warning = Replace(Replace(WebRequestTexts::kUnknownCharsetFormat, "{0}", name), "{1}", failure);
    Debug::LogWarning(String::Create(warning).Get());
    return TextEncoding::Utf8;
}
} // namespace

// The download handler.

void DownloadHandler::Dispose()
{
    // The zero test makes repeated calls harmless, so an explicit Dispose followed by the
    // finalizer releases the native handler once. The pointer is cleared after the release because
    // the call receives this object, not the pointer itself.
    if (m_Ptr != 0)
    {
        s_DownloadHandlerRelease(this);
        m_Ptr = 0;
    }
}

void DownloadHandler::Finalize()
{
    Dispose();
    Object::Finalize();
}

// The base handler has no body to offer; a derived class overrides this to supply its bytes.
Ref<managed::Array<uint8_t>> DownloadHandler::ReadData()
{
    return nullptr;
}

// Works from the virtual ReadData, so a derived class that overrides only that method gets text
// decoding as well. A missing or empty body gives an empty string, not null, and the content type
// is then not queried.
Ref<String> DownloadHandler::ReadText()
{
    Ref<managed::Array<uint8_t>> data = ReadData();
    if (!data || data->GetLength() == 0)
        return String::Create("");
    const TextEncoding encoding = ChooseTextEncoding(Utf8(s_DownloadHandlerGetContentType(this).Get()));
    return Decode(data->Data(), data->GetLength(), encoding);
}

Ref<managed::Array<uint8_t>> DownloadHandler::InternalGetByteArray(DownloadHandler* handler)
{
    Ref<managed::ArrayBase> bytes = s_DownloadHandlerInternalGetByteArray(handler);
    // The cast does not check the element type, so the internal call has to return a byte array or
    // null; null passes through as an empty reference.
    return Ref<managed::Array<uint8_t>>(static_cast<managed::Array<uint8_t>*>(bytes.Get()));
}

// Has to run after the object is allocated and before it is given to a request. Until then the
// native pointer is zero and Dispose does nothing.
void DownloadHandlerBuffer::Construct()
{
    m_Ptr = s_DownloadHandlerBufferCreate(this);
}

Ref<managed::Array<uint8_t>> DownloadHandlerBuffer::ReadData()
{
    return InternalGetByteArray(this);
}

// The upload and certificate handlers.

void UploadHandler::Dispose()
{
    // Follows the same rule as the download handler: release once, then zero the pointer.
    if (m_Ptr != 0)
    {
        s_UploadHandlerRelease(this);
        m_Ptr = 0;
    }
}

void UploadHandler::Finalize()
{
    Dispose();
    Object::Finalize();
}

void CertificateHandler::Dispose()
{
    // Guarded by the pointer like the other handlers, so a request and the handler's own finalizer
    // can both call it.
    if (m_Ptr != 0)
    {
        s_CertificateHandlerRelease(this);
        m_Ptr = 0;
    }
}

void CertificateHandler::Finalize()
{
    Dispose();
    Object::Finalize();
}

// The request.

void VeltoWebRequest::Construct(String* url, String* method, DownloadHandler* downloadHandler, UploadHandler* uploadHandler)
{
    // The native request must exist before the setters run, since each of them makes internal
    // calls on this object. The setters can raise, for instance on an empty method, in which case
    // the later ones are not reached.
    m_Ptr = s_Create();
    ApplyDefaultOwnership();
    set_url(url);
    set_method(method);
    set_downloadHandler(downloadHandler);
    set_uploadHandler(uploadHandler);
}

// Builds a GET request with a buffering download handler and no upload handler. The buffer is
// constructed first so that its native side exists when the request attaches it.
Ref<VeltoWebRequest> VeltoWebRequest::CreateGet(String* url)
{
    Ref<DownloadHandlerBuffer> buffer = managed::New<DownloadHandlerBuffer>();
    buffer->Construct();
    Ref<VeltoWebRequest> request = managed::New<VeltoWebRequest>();
    request->Construct(url, String::Create("GET").Get(), buffer.Get(), nullptr);
    return request;
}

// The fields start out false; construction turns them on, so a request disposes its handlers
// unless the caller clears a flag afterwards.
void VeltoWebRequest::ApplyDefaultOwnership()
{
    m_OwnsCertificateHandler = true;
    m_OwnsDownloadHandler = true;
    m_OwnsUploadHandler = true;
}

Ref<VeltoWebRequestAsyncOperation> VeltoWebRequest::SendRequest()
{
    Ref<managed::Object> started = s_BeginWebRequest(this);
    // The cast gives null when the native side returns nothing or another type, and the caller
    // then receives a null operation. Otherwise the operation is given a reference back to this
    // request.
    Ref<VeltoWebRequestAsyncOperation> operation(dynamic_cast<VeltoWebRequestAsyncOperation*>(started.Get()));
    if (operation)
        operation->set_webRequest(this);
    return operation;
}

void VeltoWebRequest::Abort()
{
    s_Abort(this);
}

void VeltoWebRequest::set_method(String* method)
{
    if (method == nullptr || method->GetLength() == 0)
        managed::RaiseArgumentException(WebRequestTexts::kEmptyMethod);
    // Upper case by the invariant rules of the current culture.
    std::string upper = Utf8(method);
    // Only ASCII a to z change; bytes of multi-byte UTF-8 characters lie outside that range and
    // are kept.
    for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // The order must match the values of VeltoWebRequestMethod from Get to Head, because the index
    // is cast straight to that enum. For example, "put" becomes "PUT", matches index 2 and is sent
    // as Put, while "patch" matches nothing and goes on as the custom method "PATCH".
    static const char* kNames[4] = {"GET", "POST", "PUT", "HEAD"};
    for (int32_t code = 0; code < 4; ++code)
        if (upper == kNames[code])
        {
            ApplyMethodCode(static_cast<VeltoWebRequestMethod>(code));
            return;
        }
    ApplyCustomMethod(String::Create(upper).Get());
}

void VeltoWebRequest::ApplyMethodCode(VeltoWebRequestMethod code)
{
    CheckModifiable(*this, WebRequestTexts::kMethodNotModifiable);
    CheckNativeResult(s_SetMethod(this, code));
}

void VeltoWebRequest::ApplyCustomMethod(String* method)
{
    CheckModifiable(*this, WebRequestTexts::kMethodNotModifiable);
    CheckNativeResult(s_SetCustomMethod(this, method));
}

Ref<String> VeltoWebRequest::get_url()
{
    return s_GetUrl(this);
}

void VeltoWebRequest::set_url(String* url)
{
    // Normalization comes before the modifiable check, so a URL that cannot be parsed or resolved
    // raises its format error even on a request already sent.
    ApplyUrl(VeltoEngineInternal::WebRequestUtils::NormalizeUrl(Utf8(url), WebRequestTexts::kBaseUrl));
}

void VeltoWebRequest::ApplyUrl(const std::string& url)
{
    CheckModifiable(*this, WebRequestTexts::kUrlNotModifiable);
    CheckNativeResult(s_SetUrl(this, String::Create(url).Get()));
}

// The field is assigned last, so a refused change leaves the previous handler in place and the
// getter agrees with what the native request accepted. Null is passed on to the native side like
// any other value.
void VeltoWebRequest::set_downloadHandler(DownloadHandler* value)
{
    CheckModifiable(*this, WebRequestTexts::kDownloadHandlerNotModifiable);
    CheckNativeResult(s_SetDownloadHandler(this, value));
    m_DownloadHandler = value;
}

// Keeps the same order as the download handler's setter: check, native call, then field. CreateGet
// passes null here.
void VeltoWebRequest::set_uploadHandler(UploadHandler* value)
{
    CheckModifiable(*this, WebRequestTexts::kUploadHandlerNotModifiable);
    CheckNativeResult(s_SetUploadHandler(this, value));
    m_UploadHandler = value;
}

Ref<String> VeltoWebRequest::get_error()
{
    // A network error takes precedence over an HTTP error, and with neither the result is null,
    // not empty text. For an HTTP error with code 404 and status text "Not Found", the result is
    // "HTTP/1.1 404 Not Found".
    if (get_isNetworkError())
        return GetWebErrorString(static_cast<VeltoWebRequestError>(s_GetError(this)));
    if (!get_isHttpError())
        return nullptr;
    const int64_t code = get_responseCode();
    const std::string text = Replace(Replace(WebRequestTexts::kHttpErrorFormat, "{0}", std::to_string(code)), "{1}",
                                     Utf8(GetHTTPStatusString(code).Get()));
    return String::Create(text);
}

int64_t VeltoWebRequest::get_responseCode()
{
    return s_GetResponseCode(this);
}
bool VeltoWebRequest::get_isModifiable()
{
    return s_GetIsModifiable(this);
}
bool VeltoWebRequest::get_isDone()
{
    return s_GetIsDone(this);
}
bool VeltoWebRequest::get_isNetworkError()
{
    return s_GetIsNetworkError(this);
}
bool VeltoWebRequest::get_isHttpError()
{
    return s_GetIsHttpError(this);
}

Ref<String> VeltoWebRequest::GetWebErrorString(VeltoWebRequestError error)
{
    return s_GetWebErrorString(error);
}

Ref<String> VeltoWebRequest::GetHTTPStatusString(int64_t responseCode)
{
    return s_GetHTTPStatusString(responseCode);
}

// Disposes only the handlers whose ownership flag is set, so clearing a flag leaves that handler
// usable after the request is gone. The references are kept, and a second pass is harmless because
// each handler's Dispose checks its own pointer.
void VeltoWebRequest::ReleaseOwnedHandlers()
{
    if (m_OwnsDownloadHandler && m_DownloadHandler)
        m_DownloadHandler->Dispose();
    if (m_OwnsUploadHandler && m_UploadHandler)
        m_UploadHandler->Dispose();
    if (m_OwnsCertificateHandler && m_CertificateHandler)
        m_CertificateHandler->Dispose();
}

void VeltoWebRequest::DestroyNative()
{
    // Lets Dispose and the finalizer both come through here while the native request is aborted
    // and released only once.
    if (m_Ptr == 0)
        return;
    // The abort must come before the release, as it still needs the native request.
    s_Abort(this);
    s_Release(this);
    m_Ptr = 0;
}

void VeltoWebRequest::Dispose()
{
    ReleaseOwnedHandlers();
    // The finalizer finds every native pointer zero and does nothing more.
    DestroyNative();
}

void VeltoWebRequest::Finalize()
{
    // Repeats the steps of Dispose for a request that was never disposed explicitly; the base
    // finalizer runs last, once the native side has been let go.
    ReleaseOwnedHandlers();
    DestroyNative();
    Object::Finalize();
}
} // namespace Networking
} // namespace VeltoEngine
