/*
 * Carries the managed webcam texture's calls to the native side through the services object.
 * Creation binds a new native texture to the managed object, and the later instance calls resolve
 * that object back to the texture before forwarding. Device and pixel results travel the other
 * way, copied into managed arrays whose element size is checked before raw memory is written.
 * Creation and the device query share one merged camera list, so the default name comes from the
 * same order that scripts see.
 */
#include "Runtime/Video/WebCamTexture.bindings.h"

#include "Host/ManagedRuntime/Array.h"
#include "Host/ManagedRuntime/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// The managed WebCamDevice's fields, in their order.
struct WebCamDeviceLayout
{
    managed::Ref<managed::String> name;
    managed::Ref<managed::String> depthCameraName;
    int32_t flags;
    int32_t kind;
    managed::Ref<managed::ArrayBase> resolutions;
};
// With 8-byte references the sum is 8 + 8 + 4 + 4 + 8 = 32. Array elements are written through
// this struct, so a change to the managed fields must be mirrored here.
static_assert(sizeof(WebCamDeviceLayout) == 32, "five fields: two strings, two ints, an array");

Object* WebCamReceiver(ScriptingObjectPtr self)
{
    return ScriptingObjectToNativeOrThrow(&self);
}

ScriptingArrayRef ResolutionArray(const std::vector<int32_t>& pairs)
{
    // (width, height) pairs as managed Resolution records (width, height,
    // refresh rate 0); none while that class is absent.
    struct ResolutionLayout
    {
        int32_t width;
        int32_t height;
        int32_t refreshRate;
    };
    ScriptingClass resolutionClass = GetCoreScriptingClasses().resolution;
    if (resolutionClass == nullptr)
        return ScriptingArrayRef();
    // Two values make one record, so four values give two records and an odd value at the end is
    // dropped.
    const int32_t count = static_cast<int32_t>(pairs.size() / 2);
    ScriptingArrayRef array = NewScriptingArray(resolutionClass, sizeof(ResolutionLayout), count);
    // Each write below stores a whole ResolutionLayout. If the managed element had another size,
    // those writes would hit the wrong bytes, so an empty reference is returned instead.
    if (!array || array->GetElementSize() != sizeof(ResolutionLayout))
        return ScriptingArrayRef();
    // The pairs {1280, 720, 640, 480} become {1280, 720, 0} and {640, 480, 0}.
    for (int32_t i = 0; i < count; ++i)
        *static_cast<ResolutionLayout*>(array->GetElementAddress(i)) = {pairs[2 * static_cast<size_t>(i)], pairs[2 * static_cast<size_t>(i) + 1], 0};
    return array;
}
} // namespace

// Capture devices come first in their reported order, followed by the virtual devices not yet
// listed. The order matters because creation without a name may take the front entry.
std::vector<WebCamTextureServices::Device> CollectWebCamDevices()
{
    WebCamTextureServices& webcams = GetWebCamTextureServices();
    std::vector<WebCamTextureServices::Device> devices = webcams.CaptureDevices();
    for (const WebCamTextureServices::VirtualDevice& device : webcams.VirtualDevices())
    {
        bool listed = false;
        // A virtual device also counts as listed when its name equals a camera's depth name. Since
        // the list grows during the outer loop, two virtual devices sharing a name yield one
        // entry.
        for (const WebCamTextureServices::Device& existing : devices)
            listed = listed || existing.name == device.name || existing.depthCameraName == device.name;
        if (!listed)
            devices.push_back({device.name, device.flags, 1, {}, {}});
    }
    return devices;
}

void WebCamTexture_Internal_CreateWebCamTexture(ScriptingObjectPtr self, ScriptingStringPtr deviceName, int32_t width, int32_t height,
                                                int32_t fps)
{
    // Checked before anything native is made, so a null receiver leaves no unbound texture behind.
    if (self == nullptr)
        RaiseEmptyNullReferenceException();
    WebCamTextureServices& webcams = GetWebCamTextureServices();
    core::string name = ScriptingStringToString(deviceName);
    bool isVirtual = false;
    if (!name.empty())
        for (const WebCamTextureServices::VirtualDevice& device : webcams.VirtualDevices())
            isVirtual = isVirtual || device.name == name;
    // Only a name found among the virtual devices is passed on. Any other name, such as that of a
    // physical camera, asks for an ordinary texture and reaches it through SetDeviceName at the
    // end.
    Object* texture = webcams.CreateTexture(isVirtual ? name : core::string());
    if (texture == nullptr)
        return;
    // The steps are ordered: reset the fresh object, bind it to its managed object, then run the
    // after-load step, which expects the binding. The request and the name come last so that the
    // reset cannot undo them.
    webcams.Reset(texture);
    BindScriptingWrapper(self, texture);
    webcams.AwakeAfterLoad(texture);
    webcams.SetRequest(texture, width, height, static_cast<float>(fps));
    webcams.SetColorSpaceFlag(texture, 1);
    // Without a requested name, the texture's own answer is tried first, then the first listed
    // device. With neither, the message text itself is stored as the device name.
    if (name.empty())
    {
        name = webcams.DeviceName(texture);
        if (name.empty())
        {
            const std::vector<WebCamTextureServices::Device> devices = CollectWebCamDevices();
            name = devices.empty() ? core::string("no camera available.") : devices.front().name;
        }
    }
    webcams.SetDeviceName(texture, name);
}

void WebCamTexture_INTERNAL_CALL_Play(ScriptingObjectPtr self)
{
    GetWebCamTextureServices().Play(WebCamReceiver(self));
}

void WebCamTexture_INTERNAL_CALL_Stop(ScriptingObjectPtr self)
{
    GetWebCamTextureServices().Stop(WebCamReceiver(self));
}

bool WebCamTexture_get_isPlaying(ScriptingObjectPtr self)
{
    return GetWebCamTextureServices().IsPlaying(WebCamReceiver(self));
}

float WebCamTexture_get_requestedFPS(ScriptingObjectPtr self)
{
    return GetWebCamTextureServices().RequestedFPS(WebCamReceiver(self));
}

ScriptingArrayRef WebCamTexture_get_devices()
{
    const std::vector<WebCamTextureServices::Device> devices = CollectWebCamDevices();
    AudioScriptingClasses* audio = GetAudioScriptingClassesIfPresent();
    ScriptingClass elementClass = audio != nullptr ? audio->webCamDevice : nullptr;
    // The device class may be absent, in which case the caller gets an empty reference, not an
    // array of length 0.
    if (elementClass == nullptr)
        return ScriptingArrayRef();
    ScriptingArrayRef array = NewScriptingArray(elementClass, sizeof(WebCamDeviceLayout), static_cast<int32_t>(devices.size()));
    if (!array || array->GetElementSize() != sizeof(WebCamDeviceLayout))
        return ScriptingArrayRef();
    for (size_t i = 0; i < devices.size(); ++i)
    {
        WebCamDeviceLayout& element = *static_cast<WebCamDeviceLayout*>(array->GetElementAddress(static_cast<int32_t>(i)));
        element.name = NewScriptingStringFromUTF8Length(devices[i].name.c_str(), devices[i].name.size());
        element.depthCameraName = NewScriptingStringFromUTF8Length(devices[i].depthCameraName.c_str(), devices[i].depthCameraName.size());
        element.flags = devices[i].flags;
        element.kind = devices[i].kind;
        // A camera without reported sizes, which includes each virtual device, leaves this field
        // as the new array had it.
        if (!devices[i].resolutions.empty())
            element.resolutions = ResolutionArray(devices[i].resolutions);
    }
    return array;
}

ScriptingArrayRef WebCamTexture_GetPixels32(ScriptingObjectPtr self, ScriptingArrayPtr colors)
{
    Object* texture = WebCamReceiver(self);
    WebCamTextureServices& webcams = GetWebCamTextureServices();
    int32_t width = 0;
    int32_t height = 0;
    webcams.DataSize(texture, &width, &height);
    // Widened before multiplying, because a product such as 65536 * 65536 does not fit in 32 bits.
    const int64_t count = static_cast<int64_t>(width) * height;
    ScriptingArrayRef array(colors);
    // A supplied array must match exactly, as a larger one is refused too. The refusal returns an
    // empty reference, not the caller's array.
    if (colors != nullptr && GetScriptingArrayLength(colors) != count)
    {
        ErrorString(Format("Input color array length needs to match width * height, but %d != %d * %d", GetScriptingArrayLength(colors),
                           width, height)
                        .c_str());
        return ScriptingArrayRef();
    }
    if (colors == nullptr)
    {
        array = NewScriptingArray(GetCoreScriptingClasses().color32, 4, static_cast<int32_t>(count));
        if (!array)
            return array;
    }
    // Both failures below only log, and the array is still returned with its contents untouched. A
    // matching length does not settle the byte size, since the caller's elements may be narrower
    // than 4 bytes: 640 x 480 pixels need 1228800 bytes.
    if (!webcams.IsCapturing(texture))
        ErrorString("Cannot get pixels when webcam is not running");
    else if (static_cast<int64_t>(GetScriptingArrayLength(array.Get())) * array->GetElementSize() < count * 4)
        ErrorString("Buffer is too small to get image data");
    else
        webcams.ReadPixelsRGBA32(texture, static_cast<uint8_t*>(array->GetData()), width, height);
    return array;
}

int32_t WebCamTexture_get_videoRotationAngle(ScriptingObjectPtr self)
{
    Object* texture = WebCamReceiver(self);
    WebCamTextureServices& webcams = GetWebCamTextureServices();
    // The rotation is read only once a capture exists. Before that the call logs and answers 0, so
    // a script polling early gets a usable value instead of an exception.
    if (!webcams.IsCaptureInited(texture))
    {
        LogString("Accesing WebCamTexture.videoRotationAngle before it is fully inited. Returning 0");
        return 0;
    }
    return webcams.VideoRotationAngle(texture);
}

bool WebCamTexture_get_videoVerticallyMirrored(ScriptingObjectPtr self)
{
    Object* texture = WebCamReceiver(self);
    WebCamTextureServices& webcams = GetWebCamTextureServices();
    // Same guard as for the rotation angle: false here can mean "not known yet" as well as "not
    // mirrored".
    if (!webcams.IsCaptureInited(texture))
    {
        LogString("Accesing WebCamTexture.videoVerticallyMirrored before it is fully inited. Returning false");
        return false;
    }
    return webcams.VideoVerticallyMirrored(texture);
}

bool WebCamTexture_get_didUpdateThisFrame(ScriptingObjectPtr self)
{
    return GetWebCamTextureServices().DidUpdateThisFrame(WebCamReceiver(self));
}
