#pragma once

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/Seam.h"

class DownloadHandler;

// The internal calls of the managed web-request classes of
// "VeltoEngine.VeltoWebRequestModule.dll" (namespace VeltoEngine.Networking).
// Each managed object holds its native request or handler in m_Ptr; every
// instance call raises System.ArgumentNullException for "_velto_self" when
// the object is null or holds nothing, before anything else.
//
// Threads: main thread (managed code).

// The redirect target through the managed WebRequestUtils.RedirectTo, on the
// calling thread attached to the managed domain; false when it raised or gave
// nothing. Before the class library has the method, as without it
// (ResolveAbsoluteRedirect). Any thread.
bool ResolveWebRequestRedirect(const char* currentUrl, const char* location, core::string& target);
// Installs it as the requests' WebRequestRedirectResolution; at the module's
// start-up.
void InstallWebRequestRedirectResolution();

// A new registered request; its address.
intptr_t VeltoWebRequest_Create();
// Drops the managed object's reference.
void VeltoWebRequest_Release(ScriptingObjectPtr self);
// Sends the request; the managed VeltoWebRequestAsyncOperation, or null.
// Raises System.InvalidOperationException "VeltoWebRequest has already been
// sent; cannot begin sending the request again" outside state 1, and with
// the error's text when sending fails otherwise than by an earlier abort.
ScriptingObjectRef VeltoWebRequest_BeginWebRequest(ScriptingObjectPtr self);
void VeltoWebRequest_Abort(ScriptingObjectPtr self);
// 31 unless modifiable; else 0.
int32_t VeltoWebRequest_SetMethod(ScriptingObjectPtr self, int32_t method);
int32_t VeltoWebRequest_SetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method);
int32_t VeltoWebRequest_GetError(ScriptingObjectPtr self);
ScriptingStringRef VeltoWebRequest_GetUrl(ScriptingObjectPtr self);
int32_t VeltoWebRequest_SetUrl(ScriptingObjectPtr self, ScriptingStringPtr url);
// The newest response's status code, 0 before any.
int64_t VeltoWebRequest_get_responseCode(ScriptingObjectPtr self);
bool VeltoWebRequest_get_isModifiable(ScriptingObjectPtr self);
bool VeltoWebRequest_get_isDone(ScriptingObjectPtr self);
bool VeltoWebRequest_get_isNetworkError(ScriptingObjectPtr self);
bool VeltoWebRequest_get_isHttpError(ScriptingObjectPtr self);
// The managed handler's native handler; a null handler (or one holding
// nothing) clears it.
int32_t VeltoWebRequest_SetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler);
int32_t VeltoWebRequest_SetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler);
// Null outside 2 to 38.
ScriptingStringRef VeltoWebRequest_GetWebErrorString(int32_t error);
ScriptingStringRef VeltoWebRequest_GetHTTPStatusString(int64_t responseCode);

void DownloadHandler_Release(ScriptingObjectPtr self);
ScriptingStringRef DownloadHandler_GetContentType(ScriptingObjectPtr self);
// A copy of the handler's data (empty without data); a handler holding
// nothing raises System.NullReferenceException "DownloadHandler has already
// been destroyed".
ScriptingArrayRef DownloadHandler_InternalGetByteArray(ScriptingObjectPtr handler);
// A new buffer handler for the managed object; its address.
intptr_t DownloadHandlerBuffer_Create(ScriptingObjectPtr managedHandler);
void CertificateHandler_Release(ScriptingObjectPtr self);
void UploadHandler_Release(ScriptingObjectPtr self);

// The audio clip of a download: the managed wrapper of a clip fed by the
// handler's data (url, streaming and compressed flags, the managed audio
// type's number), or null when no clip is made. The audio side of web
// requests (Modules/VeltoWebRequestAudio) fills it at its start-up.
struct WebRequestAudioClipCreation
{
    ScriptingObjectRef (*createClip)(DownloadHandler* handler, const char* url, bool streamWhileDownloading, bool compressed, int32_t audioType) = nullptr;
};
VELTO_SEAM(WebRequestAudioClipCreation, GetWebRequestAudioClipCreation, "")

// Static; the clip of the managed handler's native handler, null when it
// holds none (or is null) or without the audio side.
ScriptingObjectRef WebRequestWWW_InternalCreateAudioClipUsingDH(ScriptingObjectPtr handler, ScriptingStringPtr url, bool streamWhileDownloading,
                                                                bool compressed, int32_t audioType);
