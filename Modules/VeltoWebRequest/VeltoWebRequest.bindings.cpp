#include "Modules/VeltoWebRequest/VeltoWebRequest.bindings.h"

#include <climits>
#include <cstring>

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/ClassOf.h"
#include "Host/ManagedRuntime/Exception.h"
#include "Modules/VeltoWebRequest/Handlers/CertificateHandler.h"
#include "Modules/VeltoWebRequest/Handlers/DownloadHandler.h"
#include "Modules/VeltoWebRequest/Http/StatusHelper.h"
#include "Modules/VeltoWebRequest/Handlers/UploadHandler.h"
#include "Modules/VeltoWebRequest/VeltoWebRequest.h"
#include "Modules/VeltoWebRequest/VeltoWebRequestAsyncOperation.h"
#include "Modules/VeltoWebRequest/WebRequestErrors.h"
#include "Runtime/Scripting/EngineCallbacks.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingMethodCall.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingPointerHolder.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

static VeltoWebRequest& Self(ScriptingObjectPtr self)
{
    return GetPointerHolderSelf<VeltoWebRequest>(self);
}

static core::string Text(ScriptingStringPtr text)
{
    return text != nullptr ? ScriptingStringToString(text) : core::string();
}

bool ResolveWebRequestRedirect(const char* currentUrl, const char* location, core::string& target)
{
    // Read without filling: the record fills on the main thread as the
    // domain loads.
    const WebRequestScriptingClasses* classes = GetWebRequestScriptingClassesIfPresent();
    if (classes == nullptr || classes->webRequestUtilsRedirectTo == nullptr)
        return ResolveAbsoluteRedirect(currentUrl, location, target);
    ScriptingThreadAttachScope attach(GetScriptingDomain());
    target = InvokeWebRequestRedirectTo(currentUrl, location);
    return !target.empty();
}

void InstallWebRequestRedirectResolution()
{
    static const WebRequestRedirectResolution kResolution{&ResolveWebRequestRedirect};
    Seam<WebRequestRedirectResolution>::Install(&kResolution);
}

intptr_t VeltoWebRequest_Create()
{
    return reinterpret_cast<intptr_t>(VeltoWebRequest::Create());
}

void VeltoWebRequest_Release(ScriptingObjectPtr self)
{
    Self(self).Release();
}

// The managed operation holding `operation` (taking over the reference);
// null without the managed class, the reference then dropped.
static ScriptingObjectRef WrapOperation(VeltoWebRequestAsyncOperation* operation)
{
    ScriptingClass klass = GetWebRequestScriptingClasses().webRequestAsyncOperation;
    ScriptingField handle = klass != nullptr ? GetScriptingFieldByName(klass, "m_NativeHandle") : nullptr;
    ScriptingObjectRef managed = handle != nullptr ? NewScriptingObject(klass) : nullptr;
    if (managed == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    AsyncOperation* base = operation;
    std::memcpy(reinterpret_cast<unsigned char*>(managed.Get()) + GetScriptingFieldOffset(handle), &base, sizeof(base));
    operation->SetScriptingObject(managed.Get());
    return managed;
}

ScriptingObjectRef VeltoWebRequest_BeginWebRequest(ScriptingObjectPtr self)
{
    VeltoWebRequest& request = Self(self);
    if (request.GetState() != kWebRequestStateModifiable)
        RaiseManagedException(CreateInvalidOperationException("VeltoWebRequest has already been sent; cannot begin sending the request again").Get());
    VeltoWebRequestAsyncOperation* operation = VeltoWebRequestAsyncOperation::Create(&request);
    request.SetAsyncOperation(operation);
    const int64_t result = request.Send();
    if (!IsWebError(result))
        return WrapOperation(operation);
    // Nothing will complete the operation: the request lets it go too, so
    // that neither keeps the other alive.
    if (request.GetAsyncOperation() == operation)
        request.SetAsyncOperation(nullptr);
    operation->Release();
    if (result != kWebErrorAborted)
    {
        const char* text = GetWebErrorString(result);
        RaiseManagedException(CreateInvalidOperationException("%s", text != nullptr ? text : "").Get());
    }
    return nullptr;
}

void VeltoWebRequest_Abort(ScriptingObjectPtr self)
{
    Self(self).Abort();
}

int32_t VeltoWebRequest_SetMethod(ScriptingObjectPtr self, int32_t method)
{
    return static_cast<int32_t>(Self(self).SetMethod(static_cast<uint32_t>(method)));
}

int32_t VeltoWebRequest_SetCustomMethod(ScriptingObjectPtr self, ScriptingStringPtr method)
{
    VeltoWebRequest& request = Self(self);
    return static_cast<int32_t>(request.SetCustomMethod(Text(method).c_str()));
}

int32_t VeltoWebRequest_GetError(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(Self(self).GetResult());
}

ScriptingStringRef VeltoWebRequest_GetUrl(ScriptingObjectPtr self)
{
    return NewScriptingStringFromUTF8(Self(self).GetUrl().c_str());
}

int32_t VeltoWebRequest_SetUrl(ScriptingObjectPtr self, ScriptingStringPtr url)
{
    VeltoWebRequest& request = Self(self);
    return static_cast<int32_t>(request.SetUrl(Text(url).c_str()));
}

int64_t VeltoWebRequest_get_responseCode(ScriptingObjectPtr self)
{
    return Self(self).GetResponseCode();
}

bool VeltoWebRequest_get_isModifiable(ScriptingObjectPtr self)
{
    return Self(self).GetState() == kWebRequestStateModifiable;
}

bool VeltoWebRequest_get_isDone(ScriptingObjectPtr self)
{
    return Self(self).IsDone();
}

bool VeltoWebRequest_get_isNetworkError(ScriptingObjectPtr self)
{
    return Self(self).GetState() == kWebRequestStateNetworkError;
}

bool VeltoWebRequest_get_isHttpError(ScriptingObjectPtr self)
{
    return Self(self).GetState() == kWebRequestStateHttpError;
}

int32_t VeltoWebRequest_SetUploadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    VeltoWebRequest& request = Self(self);
    return static_cast<int32_t>(request.SetUploadHandler(reinterpret_cast<UploadHandler*>(ReadPointerHolderField(handler))));
}

int32_t VeltoWebRequest_SetDownloadHandler(ScriptingObjectPtr self, ScriptingObjectPtr handler)
{
    VeltoWebRequest& request = Self(self);
    return static_cast<int32_t>(request.SetDownloadHandler(reinterpret_cast<DownloadHandler*>(ReadPointerHolderField(handler))));
}

ScriptingStringRef VeltoWebRequest_GetWebErrorString(int32_t error)
{
    const char* text = GetWebErrorString(error);
    return text != nullptr ? NewScriptingStringFromUTF8(text) : nullptr;
}

ScriptingStringRef VeltoWebRequest_GetHTTPStatusString(int64_t responseCode)
{
    return NewScriptingStringFromUTF8(GetHttpStatusText(responseCode));
}

void DownloadHandler_Release(ScriptingObjectPtr self)
{
    GetPointerHolderSelf<DownloadHandler>(self).Release();
}

ScriptingStringRef DownloadHandler_GetContentType(ScriptingObjectPtr self)
{
    return NewScriptingStringFromUTF8(GetPointerHolderSelf<DownloadHandler>(self).GetContentType().c_str());
}

ScriptingArrayRef DownloadHandler_InternalGetByteArray(ScriptingObjectPtr handler)
{
    auto* native = reinterpret_cast<DownloadHandler*>(ReadPointerHolderField(handler));
    if (native == nullptr)
        RaiseManagedException(CreateNullReferenceException("DownloadHandler has already been destroyed").Get());
    native->LockData();
    const uint8_t* data = native->GetData();
    const uint64_t length = data != nullptr ? native->GetDataLength() : 0;
    // Past the runtime's array limit there is no array to give.
    ScriptingArrayRef bytes =
        length <= static_cast<uint64_t>(INT32_MAX) ? NewScriptingArray(managed::ClassOf<uint8_t>::Get(), 1, static_cast<int32_t>(length)) : nullptr;
    if (bytes != nullptr && length != 0)
        std::memcpy(ScriptingArrayElementAddress(bytes.Get(), 0, 1), data, static_cast<size_t>(length));
    native->UnlockData();
    return bytes;
}

intptr_t DownloadHandlerBuffer_Create(ScriptingObjectPtr managedHandler)
{
    (void)managedHandler; // the buffer handler calls nothing back
    return reinterpret_cast<intptr_t>(DownloadHandlerBuffer::Create());
}

void CertificateHandler_Release(ScriptingObjectPtr self)
{
    GetPointerHolderSelf<CertificateHandler>(self).Release();
}

void UploadHandler_Release(ScriptingObjectPtr self)
{
    GetPointerHolderSelf<UploadHandler>(self).Release();
}

ScriptingObjectRef WebRequestWWW_InternalCreateAudioClipUsingDH(ScriptingObjectPtr handler, ScriptingStringPtr url, bool streamWhileDownloading,
                                                                bool compressed, int32_t audioType)
{
    auto* native = reinterpret_cast<DownloadHandler*>(ReadPointerHolderField(handler));
    const WebRequestAudioClipCreation& audio = GetWebRequestAudioClipCreation();
    if (native == nullptr || audio.createClip == nullptr)
        return nullptr;
    return audio.createClip(native, Text(url).c_str(), streamWhileDownloading, compressed, audioType);
}
