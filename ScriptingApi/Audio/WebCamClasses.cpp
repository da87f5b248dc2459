/*
 * Connects the managed capture classes to the engine. Each Describe tells the runtime the managed
 * names, flags, fields and parameters of a type, and the methods below it pass their arguments to
 * a file-level internal call slot. The texture's constructors first construct the Texture base and
 * then share one create call, filling in 0 for whatever the caller left out. Results that arrive
 * as a general object or array are cast to their typed form before they are returned.
 */
#include "ScriptingApi/Audio/WebCamClasses.h"

#include "Host/ManagedRuntime/Describe.h"
#include "Host/ManagedRuntime/InternalCall.h"
#include "ScriptingApi/Audio/AudioModule.h"
#include "ScriptingApi/Core/Generics.h"

namespace VeltoEngine
{
namespace
{
using managed::InternalCallSlot;
using managed::Ref;
using ShellPtr = managed::Object*;

// The template argument is the native shape of the call and the string its managed signature. The
// two must change together, parameter by parameter, since the compiler cannot compare them.
InternalCallSlot<Ref<managed::Object>(managed::String*, bool, int32_t, int32_t)>
    s_MicrophoneStart("VeltoEngine.Microphone::Start(System.String,System.Boolean,System.Int32,System.Int32)");
InternalCallSlot<int32_t(managed::String*)> s_MicrophoneGetPosition("VeltoEngine.Microphone::GetPosition(System.String)");
// A static managed method, so the texture is listed as the first parameter in the name as well as
// in the native shape.
InternalCallSlot<void(ShellPtr, managed::String*, int32_t, int32_t, int32_t)> s_WebCamCreate(
    "VeltoEngine.WebCamTexture::Internal_CreateWebCamTexture(VeltoEngine.WebCamTexture,System.String,System.Int32,System.Int32,System.Int32)");
InternalCallSlot<void(ShellPtr)> s_WebCamPlay("VeltoEngine.WebCamTexture::INTERNAL_CALL_Play(VeltoEngine.WebCamTexture)");
InternalCallSlot<void(ShellPtr)> s_WebCamStop("VeltoEngine.WebCamTexture::INTERNAL_CALL_Stop(VeltoEngine.WebCamTexture)");
// An instance member: the name shows empty parentheses, yet the native call still takes the object
// as its first argument.
InternalCallSlot<bool(ShellPtr)> s_WebCamGetIsPlaying("VeltoEngine.WebCamTexture::get_isPlaying()");
InternalCallSlot<float(ShellPtr)> s_WebCamGetRequestedFPS("VeltoEngine.WebCamTexture::get_requestedFPS()");
InternalCallSlot<Ref<managed::ArrayBase>()> s_WebCamGetDevices("VeltoEngine.WebCamTexture::get_devices()");
// The colour array crosses as the untyped ArrayBase in both directions; GetPixels32 restores the
// element type.
InternalCallSlot<Ref<managed::ArrayBase>(ShellPtr, managed::ArrayBase*)>
    s_WebCamGetPixels32("VeltoEngine.WebCamTexture::GetPixels32(VeltoEngine.Color32[])");
InternalCallSlot<int32_t(ShellPtr)> s_WebCamGetVideoRotationAngle("VeltoEngine.WebCamTexture::get_videoRotationAngle()");
InternalCallSlot<bool(ShellPtr)> s_WebCamGetVideoVerticallyMirrored("VeltoEngine.WebCamTexture::get_videoVerticallyMirrored()");
InternalCallSlot<bool(ShellPtr)> s_WebCamGetDidUpdateThisFrame("VeltoEngine.WebCamTexture::get_didUpdateThisFrame()");
} // namespace

// ---- Microphone ----

void Microphone::Describe(managed::ClassBuilder<Microphone>& d)
{
    using namespace managed;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    d.Name("VeltoEngine", "Microphone", kAudioModuleAssembly).Flags(kTypeSealed);
    // The parameter names are matched by position, so they follow the order of the C++ parameters.
    d.Method<&Microphone::Start>("Start", kStatic).Params({"deviceName", "loop", "lengthSec", "frequency"});
    d.Method<&Microphone::GetPosition>("GetPosition", kStatic).Params({"deviceName"});
}
MANAGED_CLASS_DEFINE(Microphone)

Ref<AudioClip> Microphone::Start(managed::String* deviceName, bool loop, int32_t lengthSec, int32_t frequency)
{
    // The slot is typed to return a plain object, so the clip type is put back here.
    return ResultCast<AudioClip>(s_MicrophoneStart(deviceName, loop, lengthSec, frequency));
}

int32_t Microphone::GetPosition(managed::String* deviceName)
{
    return s_MicrophoneGetPosition(deviceName);
}

// ---- WebCamDevice ----

void WebCamDevice::Describe(managed::ClassBuilder<WebCamDevice>& d)
{
    using namespace managed;
    // The fields are described in the order of the struct. With 8-byte references they take 8 + 8
    // + 4 + 4 + 8 = 32 bytes, the record size the header asserts, so a field added or moved here
    // needs the same change there.
    d.Name("VeltoEngine", "WebCamDevice", kAudioModuleAssembly);
    d.Field("m_Name", &WebCamDevice::m_Name, kFieldPrivate);
    d.Field("m_DepthCameraName", &WebCamDevice::m_DepthCameraName, kFieldPrivate);
    d.Field("m_Flags", &WebCamDevice::m_Flags, kFieldPrivate);
    // Held as a plain int32_t in the record rather than as WebCamKind.
    d.Field("m_Kind", &WebCamDevice::m_Kind, kFieldPrivate);
    d.Field("m_Resolutions", &WebCamDevice::m_Resolutions, kFieldPrivate);
    d.Property<&WebCamDevice::get_name>("name");
    d.Property<&WebCamDevice::get_facesUser>("facesUser");
}
MANAGED_CLASS_DEFINE(WebCamDevice)

// ---- WebCamTexture ----

void WebCamTexture::Describe(managed::ClassBuilder<WebCamTexture>& d)
{
    using namespace managed;
    constexpr uint32_t kPublic = kMethodPublic;
    constexpr uint32_t kStatic = kMethodPublic | kMethodStatic;
    constexpr uint32_t kPrivateStatic = kMethodPrivate | kMethodStatic;
    d.Name("VeltoEngine", "WebCamTexture", kAudioModuleAssembly).Flags(kTypeSealed);
    // Three C++ methods share the managed name .ctor; the parameter lists tell them apart, while
    // the C++ names differ.
    d.Method<&WebCamTexture::Construct>(".ctor", kPublic).Params({"deviceName", "requestedWidth", "requestedHeight", "requestedFPS"});
    d.Method<&WebCamTexture::ConstructWithSize>(".ctor", kPublic).Params({"deviceName", "requestedWidth", "requestedHeight"});
    d.Method<&WebCamTexture::ConstructWithName>(".ctor", kPublic).Params({"deviceName"});
    d.Method<&WebCamTexture::PlayCapture>("PlayCapture", kPublic);
    d.Method<&WebCamTexture::StopCapture>("StopCapture", kPublic);
    d.Property<&WebCamTexture::get_isPlaying>("isPlaying");
    d.Property<&WebCamTexture::get_requestedFPS>("requestedFPS");
    // Static because the camera list belongs to no single texture.
    d.Property<&WebCamTexture::get_devices>("devices", kStatic);
    d.Method<&WebCamTexture::GetPixels32>("GetPixels32", kPublic).Params({"colors"});
    // The overload without parameters; in C++ it has its own name and calls the other one with
    // null.
    d.Method<&WebCamTexture::GetPixels32Default>("GetPixels32", kPublic);
    d.Property<&WebCamTexture::get_videoRotationAngle>("videoRotationAngle");
    d.Property<&WebCamTexture::get_videoVerticallyMirrored>("videoVerticallyMirrored");
    d.Property<&WebCamTexture::get_didUpdateThisFrame>("didUpdateThisFrame");
    // The private static entries take the texture as an explicit self, matching the signatures in
    // the slot names.
    d.Method<&WebCamTexture::Internal_CreateWebCamTexture>("Internal_CreateWebCamTexture", kPrivateStatic)
        .Params({"self", "device", "requestedWidth", "requestedHeight", "maxFramerate"});
    d.Method<&WebCamTexture::INTERNAL_CALL_Play>("INTERNAL_CALL_Play", kPrivateStatic).Params({"self"});
    d.Method<&WebCamTexture::INTERNAL_CALL_Stop>("INTERNAL_CALL_Stop", kPrivateStatic).Params({"self"});
}
MANAGED_CLASS_DEFINE(WebCamTexture)

void WebCamTexture::Construct(managed::String* deviceName, int32_t requestedWidth, int32_t requestedHeight, int32_t requestedFPS)
{
    // The base part is constructed before the engine is handed this object; the other two
    // constructors keep the same order.
    ConstructTexture();
    Internal_CreateWebCamTexture(this, deviceName, requestedWidth, requestedHeight, requestedFPS);
}

void WebCamTexture::ConstructWithSize(managed::String* deviceName, int32_t requestedWidth, int32_t requestedHeight)
{
    ConstructTexture();
    // No frame rate was asked for, so 0 goes out: 640 x 480 reaches the engine as 640, 480, 0.
    Internal_CreateWebCamTexture(this, deviceName, requestedWidth, requestedHeight, 0);
}

void WebCamTexture::ConstructWithName(managed::String* deviceName)
{
    ConstructTexture();
    // Only the device is named; width, height and frame rate all go out as 0.
    Internal_CreateWebCamTexture(this, deviceName, 0, 0, 0);
}

void WebCamTexture::Internal_CreateWebCamTexture(WebCamTexture* self, managed::String* device, int32_t requestedWidth, int32_t requestedHeight,
                                                 int32_t maxFramerate)
{
    // The one path to the engine's create call for all three constructors. The requested frame
    // rate arrives here under the name maxFramerate.
    s_WebCamCreate(self, device, requestedWidth, requestedHeight, maxFramerate);
}

void WebCamTexture::INTERNAL_CALL_Play(WebCamTexture* self)
{
    s_WebCamPlay(self);
}

void WebCamTexture::INTERNAL_CALL_Stop(WebCamTexture* self)
{
    s_WebCamStop(self);
}

bool WebCamTexture::get_isPlaying()
{
    return s_WebCamGetIsPlaying(this);
}

float WebCamTexture::get_requestedFPS()
{
    return s_WebCamGetRequestedFPS(this);
}

Ref<managed::Array<WebCamDevice>> WebCamTexture::get_devices()
{
    // The slot gives an ArrayBase, which is narrowed to an array of camera records.
    return managed::As<managed::Array<WebCamDevice>>(s_WebCamGetDevices().Get());
}

Ref<managed::Array<Color32>> WebCamTexture::GetPixels32(managed::Array<Color32>* colors)
{
    // A null colors is passed on as it is and asks for a new array. A null answer stays null
    // through the cast, so callers have to test the result before they index it.
    return managed::As<managed::Array<Color32>>(s_WebCamGetPixels32(this, colors).Get());
}

int32_t WebCamTexture::get_videoRotationAngle()
{
    return s_WebCamGetVideoRotationAngle(this);
}

bool WebCamTexture::get_videoVerticallyMirrored()
{
    return s_WebCamGetVideoVerticallyMirrored(this);
}

bool WebCamTexture::get_didUpdateThisFrame()
{
    return s_WebCamGetDidUpdateThisFrame(this);
}
} // namespace VeltoEngine

void managed::ClassOf<VeltoEngine::WebCamKind>::Describe(ClassBuilder<VeltoEngine::WebCamKind>& d)
{
    // 1 and 3 are the lowest and highest values of the enum, WideAngle and ColorAndDepth; no
    // member has the value 0.
    d.Name("VeltoEngine", "WebCamKind", VeltoEngine::kAudioModuleAssembly).Defines(1, 3);
}
MANAGED_ENUM_DEFINE(VeltoEngine::WebCamKind)
