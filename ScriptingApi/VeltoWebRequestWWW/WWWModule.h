#pragma once

#include <cstdint>

#include "Host/ManagedRuntime/ClassLibrary/Enumerable.h"
#include "Host/ManagedRuntime/Object.h"
#include "Host/ManagedRuntime/Ref.h"
#include "Host/ManagedRuntime/Runtime.h"
#include "Host/ManagedRuntime/String.h"
#include "ScriptingApi/Audio/AudioClasses.h"
#include "ScriptingApi/Core/ScriptBehaviours.h"
#include "ScriptingApi/Core/Texture.h"
#include "ScriptingApi/VeltoWebRequest/VeltoWebRequestModule.h"

// "VeltoEngine.VeltoWebRequestWWWModule.dll": the simple download object.
// A WWW owns one GET request with an in-memory download handler, sent at
// construction; it reads the body as text, into a texture or as an audio
// clip. Local files are waited for on the spot; a remote download read too
// early logs an error and gives nothing, it never blocks.
namespace VeltoEngine
{
inline constexpr const char* kVeltoWebRequestWWWModuleAssembly = "VeltoEngine.VeltoWebRequestWWWModule.dll";
extern const managed::AssemblyRegistration kVeltoWebRequestWWWModuleRegistration;

// The clip's container format, passed through to the engine; 0 lets the
// engine take it from the URL.
enum class AudioType : int32_t
{
    Unknown = 0,
};
} // namespace VeltoEngine

MANAGED_ENUM(VeltoEngine::AudioType)

namespace VeltoEngine
{
// The layer's own texts (docs/decisions/scriptingapi-veltowebrequestwww.md#the-download-objects-texts).
struct WWWTexts
{
    static constexpr const char* kNotFinished =
        "WWW: the download has not finished yet; yield the WWW object or wait for isDone before reading it";
    static constexpr const char* kImageNetworkError = "WWW: cannot load the image: the download failed";
    static constexpr const char* kImageNoHandler = "WWW: cannot load the image: the download has no download handler";
    // {0} the response code, {1} its status text.
    static constexpr const char* kHttpErrorFormat = "{0} {1}";
};

namespace Networking
{
class WebRequestWWW final : public managed::Object
{
    MANAGED_CLASS(WebRequestWWW, managed::Object)

public:
    // The clip the engine makes from the handler's data, or null.
    static managed::Ref<managed::Object> InternalCreateAudioClipUsingDH(DownloadHandler* dh, managed::String* url, bool stream,
                                                                        bool compressed, AudioType audioType);
};
} // namespace Networking

class WWW final : public KeepWaitingInstruction, public managed::IDisposable
{
    MANAGED_CLASS(WWW, KeepWaitingInstruction)

public:
    // Exceptions of the URL's normalisation reach the caller.
    void Construct(managed::String* url);

    bool get_isDone();
    managed::Ref<managed::String> get_url();
    // False once disposed; else while the request runs.
    bool get_keepWaiting() override;
    // Null while running and after success below status 400.
    managed::Ref<managed::String> get_error();
    managed::Ref<managed::String> get_text();
    void CopyImageIntoTexture(Texture2D* texture);
    // Whether the body may be read now: waits for a local file, logs the
    // not-finished error for a remote download still under way.
    bool WaitForLocalCompletion();

    // Null when the engine makes no clip from the download.
    managed::Ref<AudioClip> MakeAudioClip(bool threeD, bool stream, AudioType audioType);
    managed::Ref<AudioClip> MakeAudioClipDefault() { return MakeAudioClip(false, false, AudioType::Unknown); }
    managed::Ref<managed::Object> CreateClipFromDownload(bool threeD, bool stream, bool compressed, AudioType audioType);

    void Dispose() override;

    // The request; null after Dispose.
    Networking::VeltoWebRequest* GetWebRequest() const { return m_WebRequest.Get(); }

private:
    // The request, or System.NullReferenceException after Dispose.
    Networking::VeltoWebRequest& Request();

    managed::Ref<Networking::VeltoWebRequest> m_WebRequest;
};
} // namespace VeltoEngine
