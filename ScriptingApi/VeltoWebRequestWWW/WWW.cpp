/*
 * Runs one GET request per object: construction creates and sends it, the accessors read its state
 * and result, and Dispose drops it. The accessors reach the request through Request(), which
 * raises once it is gone, except get_keepWaiting, which tests the reference itself. Text and image
 * reads first pass WaitForLocalCompletion, then check for a network error and a missing handler.
 * Audio clips are made on the engine side, through an internal call that gets the handler and the
 * URL.
 */
#include <string>
#include <thread>

#include "Host/ManagedRuntime/Cast.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "Host/ManagedRuntime/New.h"
#include "ScriptingApi/Core/Debug.h"
#include "ScriptingApi/Core/ImageConversion.h"
#include "ScriptingApi/VeltoWebRequestWWW/WWWModule.h"

namespace VeltoEngine
{
using managed::Ref;
using managed::String;
using Networking::VeltoWebRequest;

namespace
{
// The slot names its target by the full managed signature, so the parameter list in the text and
// the C++ types in the template argument have to change together.
managed::InternalCallSlot<Ref<managed::Object>(Networking::DownloadHandler*, String*, bool, bool, AudioType)>
    s_InternalCreateAudioClipUsingDH("VeltoEngine.Networking.WebRequestWWW::InternalCreateAudioClipUsingDH(VeltoEngine.Networking."
                                     "DownloadHandler,System.String,System.Boolean,"
                                     "System.Boolean,VeltoEngine.AudioType)");

// A null managed string becomes an empty one, so callers can compare or insert the result without
// a check.
std::string Utf8(const String* text)
{
    return text != nullptr ? std::string(String::ToUTF8(text).c_str()) : std::string();
}

// Ordinal, ignoring the case of ASCII letters.
bool StartsWithIgnoringCase(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i] != '\0'; ++i)
    {
        if (i >= text.size())
            return false;
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(text[i]) != fold(prefix[i]))
            return false;
    }
    return true;
}

void LogError(const char* message)
{
    Debug::LogError(String::Create(message).Get());
}
} // namespace

Ref<managed::Object> Networking::WebRequestWWW::InternalCreateAudioClipUsingDH(DownloadHandler* dh, String* url, bool stream,
                                                                               bool compressed, AudioType audioType)
{
    return s_InternalCreateAudioClipUsingDH(dh, url, stream, compressed, audioType);
}

void WWW::Construct(String* url)
{
    m_WebRequest = VeltoWebRequest::CreateGet(url);
    m_WebRequest->SendRequest();
}

VeltoWebRequest& WWW::Request()
{
    // The reference is null after Dispose, so a later access surfaces as a managed exception
    // instead of a native null dereference.
    if (!m_WebRequest)
        managed::RaiseNullReferenceException();
    return *m_WebRequest;
}

bool WWW::get_isDone()
{
    return Request().get_isDone();
}

Ref<String> WWW::get_url()
{
    return Request().get_url();
}

bool WWW::get_keepWaiting()
{
    // Does not go through Request(): a disposed object answers false here, so whoever is yielding
    // on it stops waiting instead of getting an exception.
    return m_WebRequest && !m_WebRequest->get_isDone();
}

bool WWW::WaitForLocalCompletion()
{
    VeltoWebRequest& request = Request();
    // Tested before the URL, so a finished remote download passes without a log entry.
    if (request.get_isDone())
        return true;
    if (StartsWithIgnoringCase(Utf8(request.get_url().Get()), "file://"))
    {
        // The background job queue finishes a local read without the main
        // thread's help.
        while (!request.get_isDone())
            std::this_thread::yield();
        return true;
    }
    LogError(WWWTexts::kNotFinished);
    return false;
}

Ref<String> WWW::get_text()
{
    if (!WaitForLocalCompletion())
        return String::Create("");
    VeltoWebRequest& request = Request();
    // Covers network errors alone: a response with an HTTP error status, such as 404, goes on and
    // gives its body as text, while get_error reports the status.
    if (request.get_isNetworkError())
        return String::Create("");
    Ref<Networking::DownloadHandler> handler = request.get_downloadHandler();
    if (!handler)
        return String::Create("");
    return handler->get_text();
}

void WWW::CopyImageIntoTexture(Texture2D* texture)
{
    if (!WaitForLocalCompletion())
        return;
    VeltoWebRequest& request = Request();
    if (request.get_isNetworkError())
    {
        LogError(WWWTexts::kImageNetworkError);
        return;
    }
    Ref<Networking::DownloadHandler> handler = request.get_downloadHandler();
    if (!handler)
    {
        LogError(WWWTexts::kImageNoHandler);
        return;
    }
    ImageConversion::LoadImage(texture, handler->get_data().Get(), false);
}

Ref<String> WWW::get_error()
{
    VeltoWebRequest& request = Request();
    if (!request.get_isDone())
        return nullptr;
    // Comes before the status test, because a network failure has its own message and need not
    // have an HTTP status.
    if (request.get_isNetworkError())
        return request.get_error();
    // Failure by the status alone, whatever the native side flagged.
    const int64_t code = request.get_responseCode();
    // 399 still counts as success and gives null; 400 is the first code that yields a text.
    if (code < 400)
        return nullptr;
    std::string text = WWWTexts::kHttpErrorFormat;
    // With code 404 and the status text "Not Found", "{0} {1}" becomes "404 {1}" and then "404 Not
    // Found". The format has to keep both placeholders: replace throws std::out_of_range when find
    // returns npos.
    text.replace(text.find("{0}"), 3, std::to_string(code));
    text.replace(text.find("{1}"), 3, Utf8(VeltoWebRequest::GetHTTPStatusString(code).Get()));
    return String::Create(text);
}

Ref<AudioClip> WWW::MakeAudioClip(bool threeD, bool stream, AudioType audioType)
{
    // The engine's clips know no 3D flag of their own: it is not passed on.
    Ref<managed::Object> clip = CreateClipFromDownload(threeD, stream, false, audioType);
    return managed::Cast<AudioClip>(clip.Get());
}

Ref<managed::Object> WWW::CreateClipFromDownload(bool, bool stream, bool compressed, AudioType audioType)
{
    VeltoWebRequest& request = Request();
    // The references returned by the two getters are temporaries that live until the end of this
    // full expression, so the raw pointers stay held throughout the call.
    return Networking::WebRequestWWW::InternalCreateAudioClipUsingDH(request.get_downloadHandler().Get(), request.get_url().Get(), stream,
                                                                     compressed, audioType);
}

void WWW::Dispose()
{
    // Makes a second Dispose do nothing.
    if (!m_WebRequest)
        return;
    // The request is disposed explicitly before the reference goes, since clearing the reference
    // alone would not call its Dispose.
    m_WebRequest->Dispose();
    m_WebRequest = nullptr;
}
} // namespace VeltoEngine
