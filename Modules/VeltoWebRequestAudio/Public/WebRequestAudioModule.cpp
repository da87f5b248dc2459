/*
 * Makes audio clips of downloads available to the managed request classes: registration hands over
 * an installer, which puts a clip-making function into the seam, and that function wraps the
 * native clip for managed code.
 */
#include "Modules/VeltoWebRequestAudio/Public/WebRequestAudioModule.h"

#include "Modules/Audio/Clips/AudioClip.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.bindings.h"
#include "Modules/VeltoWebRequestAudio/Public/DownloadHandlerAudioHelper.h"
#include "Runtime/Misc/ModuleRegistration.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

ScriptingObjectRef CreateWebRequestAudioClip(DownloadHandler* handler, const char* url, bool streamWhileDownloading, bool compressed, int32_t audioType)
{
    AudioClip* clip = WebRequestWWW::InternalCreateAudioClipUsingDH(handler, url, streamWhileDownloading, compressed, audioType);
    // A null clip is returned as a null reference and is not wrapped.
    return clip != nullptr ? GetOrCreateScriptingWrapper(clip) : nullptr;
}

static void InstallWebRequestAudioClipCreation()
{
    Seam<WebRequestAudioClipCreation>::Install(WebRequestAudioClipCreation{&CreateWebRequestAudioClip});
}

void RegisterVeltoWebRequestAudioModule(ModuleRegistration& registration)
{
    registration.FillSeam(&InstallWebRequestAudioClipCreation);
}
